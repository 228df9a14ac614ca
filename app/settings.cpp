/*
 * Reads and writes the user's settings store for the main window's placement, the connection state
 * and the preferences. Every value passes through the session's store as text: numbers are read
 * with engine::val, and booleans are written as "-1" or "0". LoadSettings fills session.connection
 * and preferences, hands the login timeout to the engine, scrubs stored passwords, then yields and
 * presses the choice buttons. SaveSettings writes the same keys back, plus the recent list and the
 * placement. Both this file's placement code and SaveSettings keep the position only for state 0.
 */
#include "app/settings.h"

#include "app/toolbar.h"
#include "db/menu_tree.h"
#include "db/recent_list.h"
#include "db/saved_passwords.h"
#include "db/session.h"
#include "engine/conversions.h"
#include "platform/settings_store.h"

namespace veranth::app {
namespace {

using db::RecordsetType;
using db::ViewMode;

// Number values are the leading numeric part of the text, as Val reads it.
double Number(const db::Session& session, const char* key, const char* defaultText) {
    return engine::val(session.Store().GetUserSetting(QLatin1String(key), QLatin1String(defaultText)));
}

QString Text(const db::Session& session, const char* key, const char* defaultText = "") {
    return session.Store().GetUserSetting(QLatin1String(key), QLatin1String(defaultText));
}

void Save(db::Session& session, const char* key, const QString& value) { session.Store().SaveUserSetting(QLatin1String(key), value); }

}  // namespace

WindowPlacement RestoreWindowPlacement(const db::Session& session) {
    WindowPlacement placement;
    // A stored "1" (minimised) becomes 0, so the window opens normal and its position is read; a
    // missing value gives the default "2", and "2.7" truncates to 2.
    placement.state = static_cast<int>(Number(session, "WindowState", "2"));
    if (placement.state == 1) placement.state = 0;
    // Any state other than 0, an unknown 5 included, keeps the struct's default position and size.
    if (placement.state != 0) return placement;
    placement.left = Number(session, "WindowLeft", "0");
    placement.top = Number(session, "WindowTop", "0");
    placement.width = Number(session, "WindowWidth", "9135");
    placement.height = Number(session, "WindowHeight", "6900");
    return placement;
}

void LoadSettings(db::Session& session) {
    db::ConnectionState& c = session.connection;
    // The int cast truncates, so a stored "15.9" gives a 15-second timeout.
    c.queryTimeout = static_cast<int>(Number(session, "QueryTimeout", "15"));
    c.loginTimeout = static_cast<int>(Number(session, "LoginTimeout", "20"));
    // Every logon of the run waits as long as the user chose, not only those after the next exit.
    session.Engine().setLoginTimeout(c.loginTimeout);
    // Any non-zero number counts as true, so both "-1" as SaveSettings writes it and "1" turn the
    // preference on.
    session.preferences.openOnStartup = Number(session, "OpenOnStartup", "0") != 0;
    session.preferences.allowSys = Number(session, "AllowSys", "0") != 0;
    c.dataType = Text(session, "DataType");
    // Earlier versions could leave a password here and in ODBCPassword; it leaves the file at once.
    if (const QString clean = db::ReopenInformation(c.dataType); clean != c.dataType) {
        c.dataType = clean;
        Save(session, "DataType", clean);
    }
    // The key is rewritten only when it actually holds text.
    if (!Text(session, "ODBCPassword").isEmpty()) Save(session, "ODBCPassword", QString());
    c.databaseName = Text(session, "DatabaseName");

    const double viewMode = Number(session, "ViewMode", "1");
    // An unlisted value leaves the field as it was: "3" or "1.5" equals none of 0, 1 or 2 and is
    // ignored.
    if (viewMode == 0 || viewMode == 1 || viewMode == 2) c.viewMode = static_cast<ViewMode>(static_cast<int>(viewMode));
    const double recordsetType = Number(session, "RecordsetType", "1");
    // 8 is accepted, but 3 to 7 are ignored like any other unlisted value.
    if (recordsetType == 0 || recordsetType == 1 || recordsetType == 2 || recordsetType == 8)
        c.recordsetType = static_cast<RecordsetType>(static_cast<int>(recordsetType));

    // Yield() returns something callable, and the second () calls it, before the toolbar buttons
    // are pressed from the values just loaded.
    session.Yield()();
    PressChoiceButtons(session);
}

void SaveSettings(db::Session& session, const WindowPlacement& current) {
    const db::ConnectionState& c = session.connection;
    // Called twice, once after the timeouts and again as the last step, so the final writes of
    // these two keys come after the recent list and placement.
    const auto saveChoices = [&] {
        Save(session, "ViewMode", QString::number(static_cast<int>(c.viewMode)));
        Save(session, "RecordsetType", QString::number(static_cast<int>(c.recordsetType)));
    };
    // Passed through the same ReopenInformation conversion LoadSettings applies to this key.
    Save(session, "DataType", db::ReopenInformation(c.dataType));
    Save(session, "DatabaseName", c.databaseName);
    Save(session, "ODBCDatasource", c.odbcDatasource);
    Save(session, "ODBCDatabase", c.odbcDatabase);
    Save(session, "ODBCUserName", c.odbcUserName);
    Save(session, "ODBCPassword", QString());
    Save(session, "ODBCDriver", c.odbcDriver);
    Save(session, "ODBCServer", c.odbcServer);
    Save(session, "QueryTimeout", QString::number(c.queryTimeout));
    Save(session, "LoginTimeout", QString::number(c.loginTimeout));
    session.Engine().setLoginTimeout(c.loginTimeout);
    saveChoices();
    Save(session, "OpenOnStartup", session.preferences.openOnStartup ? QStringLiteral("-1") : QStringLiteral("0"));
    Save(session, "AllowSys", session.preferences.allowSys ? QStringLiteral("-1") : QStringLiteral("0"));
    // The whole list is written from memory, shown or not, so entries are never lost at exit.
    for (int k = 1; k <= db::kRecentItemCount; ++k) {
        const QString name = db::RecentName(session, k);
        session.Store().SaveUserSetting(QStringLiteral("MRUDatabase%1").arg(k), name);
        session.Store().SaveUserSetting(QStringLiteral("MRUConnect%1").arg(k),
                                        name.isEmpty() ? QString() : db::ReopenInformation(session.menus.Tag(db::RecentItemName(k))));
    }
    Save(session, "WindowState", QString::number(current.state));
    // For a minimised or maximised window the previously stored position is left in place;
    // RestoreWindowPlacement reads it only when state is 0.
    if (current.state == 0) {
        Save(session, "WindowTop", platform::FormatSettingNumber(current.top));
        Save(session, "WindowLeft", platform::FormatSettingNumber(current.left));
        Save(session, "WindowWidth", platform::FormatSettingNumber(current.width));
        Save(session, "WindowHeight", platform::FormatSettingNumber(current.height));
    }
    saveChoices();
}

}  // namespace veranth::app
