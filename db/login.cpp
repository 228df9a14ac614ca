/*
 * Handles engine logins and workspace changes for the session. LoginOk sets the engine's default
 * user and password, points the engine at the security file in the site's Local folder and creates
 * the workspace; LoginCancel then reports whether a workspace exists. SwitchWorkspace shows the
 * login window and, when the user has really changed, closes the recordset windows and reopens the
 * current database under the new workspace. If the reopen fails, it closes the database.
 * ChooseSecurityFile stores a chosen security file in the engine settings.
 */
#include "db/login.h"

#include "db/connection.h"
#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/errors.h"
#include "platform/site_profile.h"

namespace veranth::db {

// The Local value is joined without a separator, so it must carry its own.
QString CorvaneSecurityFile() {
    return platform::ReadSiteFolder(QStringLiteral("Local")) + QStringLiteral("qor.mdw");
}

QString LoginOk(Session& session, const QString& loginName, const QString& password) {
    // Logging in again as the current user, compared without case, keeps the existing workspace
    // and returns success.
    if (session.workspace && loginName.toUpper() == session.workspace->userName().toUpper()) return QString();
    try {
        session.Engine().setDefaultUser(loginName);
        session.Engine().setDefaultPassword(password);
    } catch (const engine::EngineError& e) {
        // A refused default user or password comes back as text and leaves the current workspace
        // in place.
        return e.description();
    }
    // From this point the old workspace is gone, whether or not the new one can be created.
    session.workspace.reset();
    try {
        session.Engine().setSystemDB(CorvaneSecurityFile());
        session.workspace = session.Engine().createWorkspace(QStringLiteral("MainWS"), loginName, password);
    } catch (const std::exception&) {
        // A refused login leaves no workspace; the next engine operation says so.
    }
    // Empty text lets the dialog close. Whether a user is actually logged in is then read through
    // LoginCancel.
    return QString();
}

// True when no workspace exists, so a refused login reads as a cancel.
bool LoginCancel(const Session& session) { return !session.workspace; }

void ShowUserPanel(Session& session) {
    session.Status().SetPanelText(2, QStringLiteral(" User: ") + (session.workspace ? session.workspace->userName() : QString()) +
                                         QStringLiteral(" "));
}

void SwitchWorkspace(Session& session) {
    const bool wasOpen = session.database != nullptr;
    try {
        QString name, connect, user;
        // The name, connect string and user are captured before the login window can replace the
        // workspace.
        if (wasOpen) {
            name = session.database->name();
            connect = session.database->connect();
            user = session.workspace ? session.workspace->userName() : QString();
        }
        session.Windows().ShowLoginWindow();
        ShowUserPanel(session);
        const QString newUser = session.workspace ? session.workspace->userName() : QString();
        // There is nothing to reopen when no database was open, or when the same user logged in
        // again (compared without case).
        if (!wasOpen || newUser.toUpper() == user.toUpper()) return;
        ShowStatus(session, QStringLiteral("Closing Recordsets"), true);
        session.Windows().UnloadRecordsetWindows();
        ShowStatus(session, QString());
        if (!session.workspace)
            throw engine::EngineError::withDescription(91, QStringLiteral("There is no current workspace; log in again (File > Workspace...)."));
        // The reopen happens before the old database is released. A failed reopen therefore leaves
        // the old database current, and the handler below then closes it.
        std::shared_ptr<engine::Database> reopened = session.workspace->openDatabase(name, false, session.connection.readOnlyOpen, connect);
        std::shared_ptr<engine::Database> old = std::move(session.database);
        session.database = std::move(reopened);
        // Non-null because wasOpen held and nothing earlier in this block replaced the database.
        old->close();
    } catch (const std::exception& e) {
        if (const auto* engineError = dynamic_cast<const engine::EngineError*>(&e)) ShowError(session, *engineError);
        else ShowError(session, e);
        if (session.database) {
            session.Prompter().Inform(QStringLiteral("Current Database must be closed due to the error!"), QStringLiteral("Veranth"),
                                      platform::MessageIcon::Exclamation);
            // Nothing can be committed as a user who is gone.
            session.connection.pendingChanges = false;
            CloseDatabase(session);
        }
    }
}

void ChooseSecurityFile(Session& session) {
    platform::FileDialogRequest request;
    request.title = QStringLiteral("Select SYSTEM.MD? (Microsoft Access Security File)");
    request.filter = QStringLiteral("System Databases|SYSTEM.MD?");
    request.fileName = QStringLiteral("SYSTEM.MDW");
    request.flags = platform::FileDialogFlags::FileMustExist | platform::FileDialogFlags::HideReadOnly;
    const platform::FileDialogResult chosen = session.Prompter().FileDialog(request);
    // A cancelled dialog or an empty name changes nothing.
    if (!chosen.accepted || chosen.fileName.isEmpty()) return;
    session.Store().Set(QLatin1String(platform::kAddInsEnginesApplication), QStringLiteral("Engines"), QStringLiteral("SystemDB"),
                        chosen.fileName);
    // The file is stored under the engines key, alongside a LoadSystemDB setting of Yes.
    session.Store().SaveUserSetting(QStringLiteral("LoadSystemDB"), QStringLiteral("Yes"));
}

}  // namespace veranth::db
