/*
 * Puts the File menu's open and new commands behind the site's support password. The gate acts
 * only while the Display item still has its "&Display" caption. It first checks that the site has
 * a password set, then calls the caller-supplied password window and applies its answer to the
 * menus and the session. A separate function builds the notice shown when no password is set, with
 * the site directory filled in.
 */
#include "app/support_gate.h"

#include "db/recent_list.h"
#include "db/session.h"
#include "platform/paths.h"
#include "platform/support_password.h"

namespace veranth::app {

QString NoSupportPasswordMessage(const QString& siteDir) {
    return QStringLiteral(
               "No support password is set for the site in %1, so no password can open the File menu's "
               "Open DataBase and New commands.\r\n\r\n"
               "An administrator sets one with:\r\n    veranth-cli support-password set\r\n\r\n"
               "You do not need a password to attempt a database repair.")
        .arg(siteDir);
}

void RunSupportPasswordGate(db::Session& session, const std::function<bool()>& showPasswordWindow) {
    // Any other caption, for example once the item has been renamed, makes the gate do nothing.
    if (session.menus.Caption(QStringLiteral("mnu_DU_Display")) != QLatin1String("&Display")) return;
    // Asking for a password that nothing can match would only look like a wrong answer.
    const QString siteDir = platform::SiteDirectory();
    if (!platform::SupportPasswordChecker(siteDir).IsSet()) {
        session.Prompter().Inform(NoSupportPasswordMessage(siteDir), QStringLiteral("Veranth"), platform::MessageIcon::Information);
        return;
    }
    const bool correct = showPasswordWindow();
    // Both menus are set to the answer, so a wrong password hides them again even if an earlier
    // call showed them.
    session.menus.SetVisible(QStringLiteral("mnuDBOpen"), correct);
    session.menus.SetVisible(QStringLiteral("mnuDBNew"), correct);
    if (!correct) return;
    session.passwordAccepted = true;
    session.menus.SetVisible(QStringLiteral("mnu_DU_Display"), false);
    session.menus.SetVisible(QStringLiteral("mnuUBar2"), false);
    db::ShowRecentList(session);
}

}  // namespace veranth::app
