#pragma once

#include <QString>

namespace veranth::db {

class Session;

// The outcome of a call a host program makes over the automation interface: number 0 when it
// succeeded, else the error the user was also shown.
struct HostCallResult {
    int number = 0;
    QString description;

    bool Ok() const { return number == 0; }
    // "Error 76: Path not found", as a caller's error text.
    QString Text() const;
    static HostCallResult Failure(int number, const QString& description) { return {number, description}; }
};

// What a host can read of the connection: no value here ever carries a password.
struct HostProperties {
    bool databaseOpen = false;
    QString databaseName;
    QString dataType;
    bool readOnlyOpen = false;
    QString projectFolder;
};

// A host connects, naming its project folder ("" for none) and its own bus name. The folder must
// exist and be writable; a refusal is shown in an OK box and leaves the connection as it was.
HostCallResult HostConnect(Session& session, const QString& projectFolder, const QString& busName);

// The host said goodbye or left the bus: its project folder no longer applies.
void HostForget(Session& session);

// Opens a database for a host. A connect string starting "ODBC;" goes through the ODBC logon with
// its parts, silently, and shows the filled-in logon window when that fails; anything else is the
// engine's connect prefix (empty for a native file) and goes through the general open routine.
// The host's read-only choice applies to this open only; the file dialog's own box is untouched.
// Failures are shown to the user as every open shows them, and returned.
HostCallResult HostOpenDatabase(Session& session, const QString& databaseName, const QString& connect, bool readOnly);

HostProperties HostView(const Session& session);

// The text with every "PWD=..." part (any case) taken out: what may be shown or written of a
// database name or connect string.
QString WithoutPassword(const QString& text);

}  // namespace veranth::db
