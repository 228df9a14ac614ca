/*
 * Opens, adopts and closes the session's current database, and keeps the menus, caption and
 * connection state in step with it. OpenDatabaseByType is the main path: unless a name is given it
 * picks a file through the prompter, then opens it in the session's workspace, retrying after a
 * repair or with a password. It then hands the result to Adopt, which closes the previous
 * database, and to AfterOpenUpdate, which sets the menus and the recordset type. ODBC types skip
 * the file dialog: their connect-string parts are parsed into ConnectionState and the logon takes
 * over. New ISAM folders and recent-list entries end up in the same open path.
 */
#include "db/connection.h"

#include "db/error_report.h"
#include "db/menu_tree.h"
#include "db/odbc_open.h"
#include "db/recent_list.h"
#include "db/saved_passwords.h"
#include "db/session.h"
#include "db/status.h"
#include "db/transactions.h"
#include "engine/errors.h"
#include "platform/paths.h"

#include <QDir>

namespace veranth::db {
namespace {

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

bool IsAccess(const QString& dataType) { return dataType == QLatin1String(kAccessDataType); }
// Compares only the first five characters, uppercased, with kOdbcDataType. An ODBC data type can
// therefore carry connect-string parts after its prefix, which OpenDatabaseByType and
// OpenRecentItem then parse.
bool IsOdbc(const QString& dataType) { return dataType.left(5).toUpper() == QLatin1String(kOdbcDataType); }

// The types whose database is a file; the others open the folder of the file picked.
bool OpensAFile(const QString& dataType) {
    // Consulted only when the name came from the file dialog; for any type not listed here, the
    // picked file is replaced by its folder.
    return dataType == QLatin1String("Btrieve;") || IsAccess(dataType) || dataType == QLatin1String("Excel 5.0;");
}

// Clears the data type, the name and the ODBC parts, so a failed attempt leaves no half-filled
// connection. Both catch paths of OpenDatabaseByType call it.
void ResetAfterFailedOpen(Session& session) {
    ConnectionState& c = session.connection;
    c.databaseOpen = session.database != nullptr;  // an open database that was not replaced stays the current one
    c.dataType.clear();
    c.databaseName.clear();
    c.odbcDatabase.clear();
    c.odbcUserName.clear();
    c.odbcPassword.clear();
    c.odbcDriver.clear();
    c.odbcServer.clear();
}

// Makes a freshly opened database the current one, closing the old one first.
bool Adopt(Session& session, std::shared_ptr<engine::Database> opened) {
    // CloseDatabase can leave the old database open, either when pending changes are not resolved
    // or when it shows an error. If databaseOpen is still true afterwards, the new database is
    // closed and the user is told to close first.
    if (session.connection.databaseOpen) {
        // The close forgets the name and read-only choice the new database was opened with.
        const QString name = session.connection.databaseName;
        const bool readOnly = session.connection.readOnlyOpen;
        CloseDatabase(session);
        session.connection.databaseName = name;
        session.connection.readOnlyOpen = readOnly;
        if (session.connection.databaseOpen) {
            opened->close();
            session.Prompter().Beep();
            session.Prompter().Inform(QStringLiteral("You must Close First!"), QStringLiteral("Veranth"), MessageIcon::Exclamation);
            return false;
        }
    }
    // The caption uses the name restored above, which is the name the new database was opened
    // with.
    session.Windows().SetMainCaption(QStringLiteral("Corvane - Veranth (") + session.connection.databaseName + QLatin1Char(')'));
    session.database = std::move(opened);
    session.connection.databaseOpen = true;
    return true;
}

}  // namespace

// Scans back to the last separator and returns what precedes it: C:/data/main.mdb gives C:/data,
// and a path with no separator gives an empty string.
QString GetFolderOfPath(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (platform::IsPathSeparator(path[i])) return path.left(i);
    return QString();
}

void ParseConnectString(Session& session, const QString& connect) {
    // Text without any '=' is not treated as a connect string, and no field changes.
    if (!connect.contains(QLatin1Char('='))) return;
    ConnectionState& c = session.connection;
    const struct {
        const char* key;
        QString ConnectionState::* field;
    } kKeys[] = {{"DSN", &ConnectionState::odbcDatasource}, {"DATABASE", &ConnectionState::odbcDatabase},
                 {"DBQ", &ConnectionState::odbcDatabase},   {"UID", &ConnectionState::odbcUserName},
                 {"PWD", &ConnectionState::odbcPassword},   {"Driver", &ConnectionState::odbcDriver},
                 {"Server", &ConnectionState::odbcServer}};
    // Example: ODBC;DSN=Sales;UID=u1 skips ODBC, sets odbcDatasource to Sales and sets
    // odbcUserName to u1. Keys match case-sensitively and fields not named keep their values. For
    // a repeated key, or when both DATABASE and DBQ appear, the later value wins.
    for (const QString& segment : connect.split(QLatin1Char(';'))) {
        const qsizetype equals = segment.indexOf(QLatin1Char('='));
        if (equals < 0) continue;
        const QString key = segment.left(equals);
        for (const auto& k : kKeys)
            if (key == QLatin1String(k.key)) c.*k.field = segment.mid(equals + 1);
    }
}

// Returns the file dialog's filter and title for a data type. An unknown type gets empty strings,
// which OpenDatabaseByType takes as a cue to reuse the last dialog's text.
OpenDialogText OpenDialogTextFor(const QString& t) {
    const auto any = [&](std::initializer_list<const char*> types) {
        for (const char* type : types)
            if (t == QLatin1String(type)) return true;
        return false;
    };
    if (IsAccess(t)) return {QStringLiteral("Microsoft Access MDBs (*.mdb)|*.mdb"), QStringLiteral("Open Microsoft Access Database")};
    if (any({"Dbase III;", "Dbase IV;", "Dbase 5.0;"})) return {QStringLiteral("Dbase DBs (*.dbf)|*.dbf"), QStringLiteral("Open Dbase Database")};
    if (any({"FoxPro 2.0;", "FoxPro 2.5;", "FoxPro 2.6;", "FoxPro 3.0;"}))
        return {QStringLiteral("FoxPro DBs (*.dbf)|*.dbf"), QStringLiteral("Open FoxPro Database")};
    if (any({"Paradox 3.X;", "Paradox 4.X;", "Paradox 5.X;"}))
        return {QStringLiteral("Paradox DBs (*.db)|*.db"), QStringLiteral("Open Paradox Database")};
    if (t == QLatin1String("Excel 5.0;")) return {QStringLiteral("Excel Files (*.xls)|*.xls"), QStringLiteral("Open Excel File")};
    if (t == QLatin1String("Btrieve;")) return {QStringLiteral("Btrieve DBs (FILE.DDF)|FILE.DDF"), QStringLiteral("Open Btrieve Database")};
    if (t == QLatin1String("Text;")) return {QStringLiteral("Text Files (*.txt)|*.txt"), QStringLiteral("Open Text Database")};
    return {};
}

void OpenDatabaseByType(Session& session, bool nameGiven) {
    ConnectionState& c = session.connection;
    // An ODBC source has no file to pick: its parts are completed in the logon.
    if (IsOdbc(c.dataType)) {
        // Here c.dataType itself holds the connect string, so its parts fill ConnectionState
        // before the logon.
        ParseConnectString(session, c.dataType);
        OpenODBCDatabase(session, true);
        return;
    }
    try {
        if (!nameGiven) {
            const OpenDialogText text = OpenDialogTextFor(c.dataType);
            platform::FileDialogRequest request;
            // The chosen title and filter are remembered, so a later type without text of its own
            // repeats them.
            request.title = text.title.isEmpty() ? session.lastDialogTitle : text.title;
            request.filter = text.title.isEmpty() ? session.lastDialogFilter : text.filter + QStringLiteral("|All Files (*.*)|*.*");
            session.lastDialogTitle = request.title;
            session.lastDialogFilter = request.filter;
            request.fileName = c.databaseName;
            request.flags = platform::FileDialogFlags::FileMustExist;
            const platform::FileDialogResult chosen = session.Prompter().FileDialog(request);
            // Cancel is raised as an error and caught at the end of this method, where it only
            // clears the status.
            if (!chosen.accepted)
                throw engine::EngineError::withDescription(program_error::kDialogCancelled, QStringLiteral("Cancel was selected."));
            session.dialogReadOnly = chosen.readOnly;
            // An accepted dialog with no file name ends the open quietly, with databaseName
            // unchanged.
            if (chosen.fileName.isEmpty()) return;
            c.databaseName = chosen.fileName;
        }
        if (c.databaseName.isEmpty()) {
            ShowStatus(session, QString());
            return;
        }
        ShowStatus(session, QStringLiteral("Opening Database"), true);
        session.Status().SetBusy(true);
        // Access files take an empty connect string, and other types pass their data type as the
        // connect string. A password found later replaces the connect string entirely with ;pwd=.
        QString connect = IsAccess(c.dataType) ? QString() : c.dataType;
        if (!nameGiven && !OpensAFile(c.dataType)) c.databaseName = GetFolderOfPath(c.databaseName);

        std::shared_ptr<engine::Database> opened;
        bool rememberedTried = false;
        // Repeats until an open succeeds. A repair or a new password starts another try; any other
        // error, or a refused repair, leaves through the throw.
        for (;;) {
            try {
                c.readOnlyOpen = session.dialogReadOnly;
                // This error 91 is raised here and reaches the outer handler like any other engine
                // error.
                if (!session.workspace)
                    throw engine::EngineError::withDescription(91, QStringLiteral("There is no current workspace; log in again (File > Workspace...)."));
                opened = session.workspace->openDatabase(c.databaseName, false, c.readOnlyOpen, connect);
                break;
            } catch (const engine::EngineError& e) {
                session.Status().SetBusy(false);
                if (e.number() == engine::err::kDamagedDatabase) {
                    const MessageResult answer = session.Prompter().Message(
                        {e.description() + QStringLiteral("\r\n\r\nAttempt to Repair it?"), QStringLiteral("Veranth"), MessageButtons::YesNo,
                         MessageIcon::Exclamation, 1});
                    // The outer handler does not show a refused repair as an error; it only clears
                    // the status.
                    if (answer != MessageResult::Yes) throw;
                    session.Status().SetBusy(true);
                    ShowStatus(session, QStringLiteral("Repairing ") + c.databaseName, true);
                    session.Engine().repairDatabase(c.databaseName);
                    session.Status().SetBusy(false);
                    continue;
                }
                if (e.number() == engine::err::kBadPassword) {
                    // A password remembered from an earlier open is tried once before the user is asked.
                    if (!rememberedTried) {
                        rememberedTried = true;
                        if (const auto remembered = RememberedPassword(session, c.databaseName, c.dataType); remembered && !remembered->isEmpty()) {
                            connect = QStringLiteral(";pwd=") + *remembered;
                            session.Status().SetBusy(true);
                            continue;
                        }
                    }
                    // Once the remembered password has failed, or there was none, each further bad
                    // password asks again. An empty answer abandons the open without an error.
                    const QString password = session.Windows().AskDatabasePassword();
                    if (password.isEmpty()) {
                        ShowStatus(session, QString());
                        return;
                    }
                    connect = QStringLiteral(";pwd=") + password;
                    ShowStatus(session, QStringLiteral("Opening Database"), true);
                    session.Status().SetBusy(true);
                    continue;
                }
                throw;
            }
        }

        // If the previous database could not be closed, Adopt has already closed the new one, and
        // the open ends here.
        if (!Adopt(session, opened)) {
            session.Status().SetBusy(false);
            return;
        }
        AfterOpenUpdate(session);
        session.database->setQueryTimeout(c.queryTimeout);
        // The recent list is given the opened database's connect string.
        AddToRecentList(session, session.database->connect());
        if (!IsAccess(c.dataType)) ShowStatus(session, QStringLiteral("NOTE: Use of Attached Tables is the Recommended Method"));
        else ShowStatus(session, QString());
        session.Status().SetBusy(false);
    } catch (const engine::EngineError& e) {
        session.Status().SetBusy(false);
        // Both handlers reset the connection and clear the busy state. Only the engine handler
        // keeps cancels and refused repairs silent.
        ResetAfterFailedOpen(session);
        if (e.number() != program_error::kDialogCancelled && e.number() != engine::err::kDamagedDatabase) ShowError(session, e);
        else ShowStatus(session, QString());
    } catch (const std::exception& e) {
        session.Status().SetBusy(false);
        ResetAfterFailedOpen(session);
        ShowError(session, e);
    }
}

// Matches by name only: any name containing MAINQOR, in any letter case, counts.
bool IsCorvaneMainDatabase(const QString& databaseName) { return databaseName.toUpper().contains(QLatin1String("MAINQOR")); }

void AfterOpenUpdate(Session& session) {
    MenuState& m = session.menus;
    m.SetEnabled(QStringLiteral("mnuDBClose"), true);
    m.SetEnabled(QStringLiteral("mnuDBImpExp"), true);
    m.SetEnabled(QStringLiteral("mnuUtil"), true);
    m.SetEnabled(QStringLiteral("mnuUDataFormDesigner"), true);
    m.SetVisible(QStringLiteral("mnu_Dummy"), false);
    const bool corvane = session.database && IsCorvaneMainDatabase(session.database->name());
    // The repair items are shown for a main database by that name test and hidden otherwise; this
    // method shows the counter update item whatever the name.
    for (const QString& item : RepairItemNames()) m.SetVisible(item, corvane);
    m.SetVisible(QStringLiteral("mnu_DU_CounterUPD"), true);
    SetTransactionButtonsIdle(session, true);

    ConnectionState& c = session.connection;
    session.nonAccessDatabase = !IsAccess(c.dataType);
    // PassThrough is offered only for ODBC and Table only for other types. A current choice the
    // new type lacks falls back to Dynaset, and the loop below checks the current type and
    // unchecks the other three.
    if (!IsOdbc(c.dataType)) {
        if (c.recordsetType == RecordsetType::PassThrough) c.recordsetType = RecordsetType::Dynaset;
        m.SetVisible(QStringLiteral("PassThrough"), false);
        m.SetVisible(QStringLiteral("Table"), true);
    } else {
        if (c.recordsetType == RecordsetType::Table) c.recordsetType = RecordsetType::Dynaset;
        m.SetVisible(QStringLiteral("PassThrough"), true);
        m.SetVisible(QStringLiteral("Table"), false);
    }
    for (const auto& [key, type] : {std::pair{"Table", RecordsetType::Table}, std::pair{"Dynaset", RecordsetType::Dynaset},
                                    std::pair{"Snapshot", RecordsetType::Snapshot}, std::pair{"PassThrough", RecordsetType::PassThrough}})
        m.SetChecked(QLatin1String(key), type == c.recordsetType);
    session.Windows().ShowDatabaseWindow();
    session.Windows().ShowSqlWindow();
}

void ClosedDatabaseState(Session& session) {
    session.menus.SetEnabled(QStringLiteral("mnuDBClose"), false);
    session.menus.SetEnabled(QStringLiteral("mnuDBImpExp"), false);
    session.menus.SetEnabled(QStringLiteral("mnuUDataFormDesigner"), false);
    SetTransactionButtonsIdle(session, false);
}

void CloseDatabase(Session& session) {
    if (!session.database) return;
    try {
        // When pending changes are not resolved, the database stays open with its state intact;
        // Adopt relies on databaseOpen still being true to detect this.
        if (!ResolvePendingChangesAtClose(session)) return;
        ConnectionState& c = session.connection;
        // A transaction begun but with nothing noted as changed is ended with a commit, so work no
        // view reported (a utility's, say) is not thrown away by the close.
        if (c.inTransaction && session.workspace && session.workspace->transactionLevel() > 0) session.workspace->commitTrans();
        session.Windows().SetMainCaption(QStringLiteral("Tabrix"));
        ClosedDatabaseState(session);
        c.databaseOpen = false;
        c.inTransaction = false;
        c.pendingChanges = false;
        c.databaseName.clear();
        c.readOnlyOpen = false;
        // session.database is emptied before close is called, so the session no longer refers to
        // the database even if close throws.
        std::shared_ptr<engine::Database> database = std::move(session.database);
        session.database.reset();
        database->close();
        session.Windows().UnloadChildWindows();
    } catch (const engine::EngineError& e) {
        ShowError(session, e);
    } catch (const std::exception& e) {
        ShowError(session, e);
    }
}

void NewIsamDatabase(Session& session, const QString& dataType) {
    session.connection.dataType = dataType;
    Guarded(session, [&] {
        for (;;) {
            const std::optional<QString> answer = session.Prompter().Input(
                {QStringLiteral("Enter Directory Name for New ISAM Database:"), QStringLiteral("Veranth"), session.lastIsamDirectory});
            // Cancel or an empty answer ends with nothing opened. An unusable folder asks again,
            // with the last answer as the default.
            if (!answer || answer->isEmpty()) return;
            session.lastIsamDirectory = *answer;
            QString name = *answer;
            // The name gets a trailing separator and the folder check uses it without one: D:/data
            // gives the name D:/data/ and the folder D:/data.
            if (!platform::IsPathSeparator(name.back())) name += QLatin1Char('/');
            const QString folder = name.left(name.size() - 1);
            if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
                session.Prompter().Inform(QStringLiteral("Invalid Directory Name!"), QStringLiteral("Veranth"), MessageIcon::Exclamation);
                continue;
            }
            session.connection.databaseName = name;
            OpenDatabaseByType(session, true);
            if (session.connection.databaseOpen) AfterOpenUpdate(session);
            return;
        }
    });
}

void OpenRecentItem(Session& session, int k) {
    Guarded(session, [&] {
        ConnectionState& c = session.connection;
        c.databaseName = RecentName(session, k);
        // The data type comes from the menu item's tag, so an ODBC entry carries its connect
        // string there.
        c.dataType = ReopenInformation(session.menus.Tag(RecentItemName(k)));
        if (!IsOdbc(c.dataType)) {
            OpenDatabaseByType(session, true);
            return;
        }
        ParseConnectString(session, c.dataType);
        // The list keeps no password: the logon is filled with the remembered one, or asks for it.
        c.odbcPassword = RememberedPassword(session, c.databaseName, c.dataType).value_or(QString());
        OpenODBCDatabase(session, true);
    });
}

}  // namespace veranth::db
