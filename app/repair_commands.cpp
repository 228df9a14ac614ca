/*
 * Binds each repair and wizard menu command name in the command table to a lambda that runs it
 * against the session. Most commands open a modal window or make a direct call. The lambdas hold
 * the session by reference and the main window as a raw pointer, so neither may be gone when a
 * command runs. One AbortRequest is shared through a shared_ptr by every database ID window. The
 * postroom transfer and merge commands run inside db::Guarded, and the merge window alone opens
 * modeless as an MDI child.
 */
#include "app/repair_commands.h"

#include "db/error_report.h"
#include "db/session.h"
#include "platform/site_profile.h"
#include "repairs/branch_credits_window.h"
#include "repairs/branches_window.h"
#include "repairs/database_id_window.h"
#include "repairs/fund_codes.h"
#include "repairs/group_policies.h"
#include "repairs/maintenance_utilities.h"
#include "repairs/objectives_window.h"
#include "repairs/time_fees.h"
#include "wizards/document_transfer_window.h"
#include "wizards/merge_source_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

namespace veranth::app {

void RegisterRepairCommands(CommandTable& commands, db::Session& session, QWidget* mainWindow) {
    // Cancel in mdl_DBID asks a running conversion to stop; the request outlives each window.
    auto abort = std::make_shared<repairs::AbortRequest>();
    // Both mnu_ChangeDBID commands hold copies of this lambda, and each copy holds the shared_ptr,
    // so *abort stays valid for every window built here; each call builds a fresh modal window on
    // the stack.
    const auto showDatabaseId = [&session, mainWindow, abort](repairs::DatabaseIdMode mode) {
        repairs::MdlDBID window(session, mode, *abort, mainWindow);
        window.exec();
    };
    commands.insert(QStringLiteral("mnu_ChangeDBID(0)"), [showDatabaseId] { showDatabaseId(repairs::DatabaseIdMode::Change); });
    // Any other stored value, a missing setting included, makes the menu command return with no
    // message.
    commands.insert(QStringLiteral("mnu_ChangeDBID(1)"), [showDatabaseId] {
        // Converting the database ID is offered only where the site asks for it, in exactly this case.
        if (platform::ReadSiteSetting(QStringLiteral("Customise"), QStringLiteral("AllowConvertDBID")) != QLatin1String("True"))
            return;
        showDatabaseId(repairs::DatabaseIdMode::Convert);
    });
    commands.insert(QStringLiteral("mnu_DU_TimeFeeCharges"), [&session] { repairs::TimeFeeChargesCommand(session); });
    commands.insert(QStringLiteral("mnu_DU_CounterUPD"), [&session] { repairs::UpdateCountersV30(session); });
    commands.insert(QStringLiteral("MNU_DU_CleanDBTables"), [&session] { repairs::CleanDBTables(session); });
    commands.insert(QStringLiteral("mnu_DU_ClearConn"), [&session] { repairs::ClearConnection(session); });
    commands.insert(QStringLiteral("mnu_DU_BranchCredits"), [&session, mainWindow] {
        // The window's second argument is worked out from the session and main window each time
        // the command runs, not once at registration.
        repairs::FrmReAllocateBranch window(session, repairs::BranchWindowOn(session, mainWindow), mainWindow);
        window.exec();
    });
    commands.insert(QStringLiteral("mnu_DU_Objectives"), [&session, mainWindow] { repairs::ShowObjectivesFix(session, mainWindow); });
    commands.insert(QStringLiteral("mnuGroupPolicies"), [&session] { repairs::GroupPolicyDeduplication(session); });
    commands.insert(QStringLiteral("mnu_DU_SkandiaCodes"), [&session] { repairs::SkandiaCodesCommand(session); });
    commands.insert(QStringLiteral("mnu_DU_FTCodes"), [&session] { repairs::FtCodesCommand(session); });
    commands.insert(QStringLiteral("mnu_DU_PostroomTransfer"), [&session, mainWindow] {
        // Construction and exec both happen inside the lambda handed to db::Guarded, not only the
        // exec.
        db::Guarded(session, [&] {
            wizards::FrmPostroomTransfer window(session, mainWindow);
            window.exec();
        });
    });
    commands.insert(QStringLiteral("mnu_Openqormrg"), [&session, mainWindow] {
        db::Guarded(session, [&] {
            // Takes the first QMdiArea found among the main window's descendants; with none, the
            // command silently does nothing.
            auto* area = mainWindow->findChild<QMdiArea*>();
            if (!area) return;
            // The window is created without a parent; addSubWindow puts it in the frame, and
            // WA_DeleteOnClose on the frame deletes frame and window together when the subwindow
            // closes. Unlike the other commands, this returns at once.
            auto* window = new wizards::FrmQorMrg(session, wizards::MergeSourcePath());
            QMdiSubWindow* frame = area->addSubWindow(window);
            frame->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            area->setActiveSubWindow(frame);
        });
    });
}

}  // namespace veranth::app
