/*
 * Builds the main MDI window from the shared menu tree. Menu and toolbar entries become QActions
 * keyed by item name, and every click goes through Dispatch to a closure registered under that
 * name, or else to a "not available" message. The session's menu state holds each item's
 * visibility, enabling, check mark and caption. An observer set in the constructor copies that
 * state onto the matching action whenever it changes, and the destructor removes the observer and
 * the session's window pointer. As the session's ShellWindows, the window opens and reuses the
 * database, SQL, errors and view children; each is tracked by a QPointer, so a closed one is
 * created afresh. Load restores placement and prepares the engine, while closeEvent saves
 * placement, resolves pending changes and closes the database.
 */
#include "app/main_window.h"

#include "app/errors_window.h"
#include "browser/database_window.h"
#include "browser/sql_window.h"
#include "app/login_dialogs.h"
#include "app/odbc_logon_window.h"
#include "app/pwd_dialog.h"
#include "app/repair_commands.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/status_bar_sink.h"
#include "app/support_gate.h"
#include "app/toolbar.h"
#include "app/toolbar_icons.h"
#include "db/connection.h"
#include "db/corvane_databases.h"
#include "db/error_report.h"
#include "db/file_maintenance.h"
#include "db/login.h"
#include "db/menu_tree.h"
#include "db/odbc_open.h"
#include "db/session.h"
#include "db/transactions.h"
#include "engine/conversions.h"
#include "exchange/form_designer_window.h"
#include "platform/paths.h"
#include "platform/site_profile.h"
#include "platform/support_password.h"
#include "platform/widgets/form_helpers.h"
#include "tools/query_builder_window.h"
#include "tools/table_design_window.h"
#include "views/view_window_factory.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace veranth::app {
namespace {

// Converts an item's UTF-8 name into the key used by actions_, menus_ and commands_.
QString Name(const db::MenuItemDef& def) { return QString::fromUtf8(def.name); }

// An item becomes a submenu exactly when some tree entry names it as parent; each call scans the
// whole tree.
bool HasChildren(const QString& name) {
    for (const db::MenuItemDef& def : db::MainMenuTree())
        if (QLatin1String(def.parent) == name) return true;
    return false;
}

// Returns the first tree entry with this name, or null when none matches.
const db::MenuItemDef* Definition(const QString& name) {
    for (const db::MenuItemDef& def : db::MainMenuTree())
        if (QLatin1String(def.name) == name) return &def;
    return nullptr;
}

}  // namespace

FrmMDI::FrmMDI(db::Session& session, StatusBarSink& status, QWidget* parent)
    : QMainWindow(parent), session_(session), status_(status), mdiArea_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("frmMDI"));
    setWindowTitle(QStringLiteral("Corvane - Veranth"));
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea_);
    // Design placement, replaced by the stored one at load.
    setGeometry(platform::TwipsToPixels(this, 4140), platform::TwipsToPixels(this, 3075), platform::TwipsToPixels(this, 9990),
                platform::TwipsToPixels(this, 6780));

    // BuildToolbar makes its grouped actions checkable, and the state pass below depends on that,
    // so the build steps must run before it.
    BuildMenus();
    BuildToolbar();
    BuildStatusBar();
    RegisterCommands();
    session_.SetWindows(this);
    // The observer reapplies a single item's state whenever the session changes it; the destructor
    // clears it so no call reaches a destroyed window.
    session_.menus.SetObserver([this](const QString& name, const db::ItemState&) { ApplyState(name); });
    // One initial pass puts the session's current state on every action, including the check marks
    // of the toolbar groups.
    for (const QString& name : actions_.keys()) ApplyState(name);
    // The default support-password window; SetPasswordWindow can replace it.
    passwordWindow_ = [this] { return ShowPasswordWindow(); };
}

FrmMDI::~FrmMDI() {
    // The observer and the window pointer are cleared first, so the session stops calling into
    // this object while its members are being torn down.
    session_.menus.SetObserver({});
    session_.SetWindows(nullptr);
}

// Walks the tree in order, so a parent must come before its children: a child whose parent menu is
// not yet in menus_ gets a null container and is skipped. Entries under the toolbar name are left
// to BuildToolbar. Entries with children become submenus; all others become actions that dispatch
// by their name.
void FrmMDI::BuildMenus() {
    for (const db::MenuItemDef& def : db::MainMenuTree()) {
        const QString name = Name(def);
        const QString parent = QString::fromUtf8(def.parent);
        if (parent == QLatin1String(db::kToolbarName)) continue;
        // An entry with an empty parent goes directly onto the menu bar.
        QWidget* container = parent.isEmpty() ? static_cast<QWidget*>(menuBar()) : menus_.value(parent);
        if (!container) continue;
        QAction* action = nullptr;
        if (HasChildren(name)) {
            auto* menu = new QMenu(QString::fromUtf8(def.caption), container);
            menu->setObjectName(name);
            menus_.insert(name, menu);
            action = menu->menuAction();
            if (parent.isEmpty()) menuBar()->addMenu(menu);
            else menus_.value(parent)->addMenu(menu);
        } else {
            // Separators carry no text: some styles draw a separator's text as a section title.
            action = new QAction(def.IsSeparator() ? QString() : QString::fromUtf8(def.caption), container);
            if (def.IsSeparator()) action->setSeparator(true);
            container->addAction(action);
            connect(action, &QAction::triggered, this, [this, name] { Dispatch(name); });
        }
        // For a submenu this names its menuAction. Submenus and plain items therefore share
        // actions_, and ApplyState can hide or disable a whole submenu.
        action->setObjectName(name);
        actions_.insert(name, action);
    }
    // The list of open children in the Window menu is rebuilt each time that menu is about to
    // show.
    connect(menus_.value(QStringLiteral("mnuWindow")), &QMenu::aboutToShow, this, &FrmMDI::FillWindowMenu);
}

// Toolbar buttons come from the tree entries whose parent is the toolbar name, in tree order. The
// buttons show only icons, so each caption also serves as the button's tooltip.
void FrmMDI::BuildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QLatin1String(db::kToolbarName));
    toolbar_->setMovable(false);
    // The height is fixed at 420 twips, converted to pixels for this window's screen.
    toolbar_->setFixedHeight(platform::TwipsToPixels(this, 420));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    toolbar_->setIconSize(QSize(icon, icon));
    auto* types = new QActionGroup(this);
    auto* views = new QActionGroup(this);
    for (const db::MenuItemDef& def : db::MainMenuTree()) {
        if (QLatin1String(def.parent) != QLatin1String(db::kToolbarName)) continue;
        const QString name = Name(def);
        QAction* action = def.IsSeparator() ? toolbar_->addSeparator() : toolbar_->addAction(ToolbarIcon(name), QString::fromUtf8(def.caption));
        action->setObjectName(name);
        if (!def.IsSeparator()) {
            action->setToolTip(QString::fromUtf8(def.caption));
            connect(action, &QAction::triggered, this, [this, name] { Dispatch(name); });
        }
        actions_.insert(name, action);
    }
    // The four recordset types form one exclusive QActionGroup, and the three view kinds form
    // another. Checking one action therefore unchecks the rest of its group.
    for (const char* key : {"Table", "Dynaset", "Snapshot", "PassThrough"}) types->addAction(actions_.value(QLatin1String(key)));
    for (const char* key : {"DataControl", "NoDataControl", "DBGrid"}) views->addAction(actions_.value(QLatin1String(key)));
    for (QAction* action : types->actions() + views->actions()) action->setCheckable(true);
}

// The first panel stretches on the left, while the progress bar and the second panel stay on the
// right. The sink receives all three widgets and updates them from then on.
void FrmMDI::BuildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("stsStatusBar"));
    auto* panel1 = new QLabel(bar);
    panel1->setObjectName(QStringLiteral("stsPanel1"));
    auto* panel2 = new QLabel(bar);
    panel2->setObjectName(QStringLiteral("stsPanel2"));
    auto* progress = new QProgressBar(bar);
    progress->setObjectName(QStringLiteral("stsProgress"));
    progress->setMaximumWidth(platform::TwipsToPixels(this, 2400));
    bar->addWidget(panel1, 1);
    bar->addPermanentWidget(progress);
    bar->addPermanentWidget(panel2);
    setStatusBar(bar);
    status_.Attach(panel1, panel2, progress);
}

// Does nothing for a name with no action or no state in the session. The check mark reaches only
// checkable actions, which in this window are the grouped toolbar actions. Toolbar actions and
// separators keep their own text.
void FrmMDI::ApplyState(const QString& name) {
    QAction* action = actions_.value(name);
    if (!action || !session_.menus.Has(name)) return;
    const db::ItemState& state = session_.menus.Item(name);
    action->setVisible(state.visible);
    action->setEnabled(state.enabled);
    if (action->isCheckable()) action->setChecked(state.checked);
    if (!action->isSeparator() && action->parent() != toolbar_) action->setText(state.caption);
}

// QHash::insert replaces an existing entry, so when a name is registered twice the later closure
// wins.
void FrmMDI::RegisterCommands() {
    commands_.insert(QStringLiteral("mnu_DU_Display"), [this] { RunSupportPasswordGate(session_, passwordWindow_); });
    commands_.insert(QStringLiteral("mnuDBExit"), [this] { close(); });
    // This item is registered with an empty command, so a click does nothing instead of showing
    // the not-available message.
    commands_.insert(QStringLiteral("mnuDBNMDB2x"), [] {});
    commands_.insert(QStringLiteral("mnuWTile"), [this] { mdiArea_->tileSubWindows(); });
    commands_.insert(QStringLiteral("mnuWCascade"), [this] { mdiArea_->cascadeSubWindows(); });
    // Example: three minimised children, each 160 px wide, go to x = 0, 160 and 320. Each sits at
    // y = viewport height minus its own height.
    commands_.insert(QStringLiteral("mnuWArrange"), [this] {
        // Minimised children line up along the bottom of the area.
        int x = 0;
        for (QMdiSubWindow* child : mdiArea_->subWindowList()) {
            if (!child->isMinimized()) continue;
            child->move(x, mdiArea_->viewport()->height() - child->height());
            x += child->width();
        }
    });
    for (const char* key : {"Table", "Dynaset", "Snapshot", "PassThrough", "DataControl", "NoDataControl", "DBGrid"})
        commands_.insert(QLatin1String(key), [this, key] { ApplyToolbarChoice(session_, QLatin1String(key)); });
    RegisterDatabaseCommands();
    RegisterRepairCommands(commands_, session_, this);
    // The designer opens as a child that is deleted when closed. Its FormBuilt signal is forwarded
    // as this window's own FormBuilt.
    commands_.insert(QStringLiteral("mnuUDataFormDesigner"), [this] {
        auto* designer = new exchange::FrmDFD(session_);
        connect(designer, &exchange::FrmDFD::FormBuilt, this, &FrmMDI::FormBuilt);
        QMdiSubWindow* frame = mdiArea_->addSubWindow(designer);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        designer->show();
        mdiArea_->setActiveSubWindow(frame);
    });
}

void FrmMDI::RegisterDatabaseCommands() {
    db::Session& s = session_;
    // Wraps a command so that it runs through db::Guarded with this session.
    const auto guarded = [this](std::function<void()> command) { return [this, command] { db::Guarded(session_, command); }; };
    // File > Open DataBase > Specify: one type each.
    const struct {
        const char* item;
        const char* dataType;
    } kOpenTypes[] = {{"mnuDBOMDB", "Microsoft Access"}, {"mnuDBOdBASE5", "Dbase 5.0;"},   {"mnuDBOdBASE4", "Dbase IV;"},
                      {"mnuDBOdBASE3", "Dbase III;"},    {"mnuDBOFox30", "FoxPro 3.0;"},   {"mnuDBOFox26", "FoxPro 2.6;"},
                      {"mnuDBOFox25", "FoxPro 2.5;"},    {"mnuDBOFox20", "FoxPro 2.0;"},   {"mnuDBOParadox5", "Paradox 5.X;"},
                      {"mnuDBOParadox4", "Paradox 4.X;"}, {"mnuDBOParadox3", "Paradox 3.X;"}, {"mnuDBOBtrieve", "Btrieve;"},
                      {"mnuDBOExcel", "Excel 5.0;"},     {"mnuDBOText", "Text;"}};
    // The type string reaches the open routine only through the session's connection state, so it
    // must be stored before the call.
    for (const auto& t : kOpenTypes) {
        const QString dataType = QLatin1String(t.dataType);
        commands_.insert(QLatin1String(t.item), [&s, dataType] {
            s.connection.dataType = dataType;
            db::OpenDatabaseByType(s, false);
        });
    }
    // File > New > an ISAM type: the same prefixes as their Open counterparts.
    const struct {
        const char* item;
        const char* dataType;
    } kNewTypes[] = {{"mnuDBNdBASE5", "Dbase 5.0;"},   {"mnuDBNdBASE4", "Dbase IV;"},     {"mnuDBNdBASE3", "Dbase III;"},
                     {"mnuDBNFox30", "FoxPro 3.0;"},   {"mnuDBNFox26", "FoxPro 2.6;"},   {"mnuDBNFox25", "FoxPro 2.5;"},
                     {"mnuDBNFox20", "FoxPro 2.0;"},   {"mnuDBNParadox5", "Paradox 5.X;"}, {"mnuDBNParadox4", "Paradox 4.X;"},
                     {"mnuDBNParadox3", "Paradox 3.X;"}, {"mnuDBNBtrieve", "Btrieve;"},    {"mnuDBNText", "Text;"}};
    for (const auto& t : kNewTypes) {
        const QString dataType = QLatin1String(t.dataType);
        commands_.insert(QLatin1String(t.item), [&s, dataType] { db::NewIsamDatabase(s, dataType); });
    }
    commands_.insert(QStringLiteral("mnuDBNMDB70"), [&s] { db::CreateMdb(s, db::kDbVersion30); });
    commands_.insert(QStringLiteral("mnuDBClose"), [&s] { db::CloseDatabase(s); });
    commands_.insert(QStringLiteral("mnuDBOODBC"), [&s] { db::OpenODBCDatabase(s, true); });
    commands_.insert(QStringLiteral("mnuDBNODBC"), [&s] { db::NewOdbcDataSource(s); });
    // Recent items are numbered from 1 to kRecentItemCount, and each is named by RecentItemName.
    for (int k = 1; k <= db::kRecentItemCount; ++k) commands_.insert(db::RecentItemName(k), [&s, k] { db::OpenRecentItem(s, k); });
    // Compact commands exist for indexes 0 and 2 to 5, and repair commands for 0 to 5. A click on
    // mnu_CompactDB(1) therefore finds no command and shows the not-available message.
    for (int index : {0, 2, 3, 4, 5})
        commands_.insert(QStringLiteral("mnu_CompactDB(%1)").arg(index),
                         [&s, index] { db::CompactMdb(s, db::kDbVersion30, db::CorvaneCompactPath(index)); });
    for (int index = 0; index <= 5; ++index)
        commands_.insert(QStringLiteral("mnu_RepairDB(%1)").arg(index), [&s, index] { db::RepairMdb(s, db::CorvaneRepairPath(index)); });
    const struct {
        const char* item;
        db::CorvaneDatabase which;
    } kProducts[] = {{"mnu_OpenMain", db::CorvaneDatabase::Main},
                     {"mnu_OpenLocal", db::CorvaneDatabase::Local},
                     {"mnu_OpenLetters", db::CorvaneDatabase::Letters},
                     {"mnu_OpenAnnuity", db::CorvaneDatabase::Annuity},
                     {"mnu_OpenCTP", db::CorvaneDatabase::Ctp}};
    // Opening a Corvane product database runs through the guarded wrapper.
    for (const auto& p : kProducts) {
        const db::CorvaneDatabase which = p.which;
        commands_.insert(QLatin1String(p.item), guarded([&s, which] { db::OpenCorvaneDatabase(s, which); }));
    }
    commands_.insert(QStringLiteral("mnuDBWorkspace"), [&s] { db::SwitchWorkspace(s); });
    // The busy state covers only the call to ShowEngineErrors.
    commands_.insert(QStringLiteral("mnuDBErrors"), guarded([&s] {
                         s.Status().SetBusy(true);
                         db::ShowEngineErrors(s);
                         s.Status().SetBusy(false);
                     }));
    // Refreshes the table definitions, then the database window's list; each step is skipped when
    // there is no database or no window.
    commands_.insert(QStringLiteral("mnuDBPURefresh"), guarded([this] {
                         if (session_.database) session_.database->tableDefs().refresh();
                         if (databaseWindow_) databaseWindow_->RefreshTableList();
                     }));
    // The database window's popup acts on its popup node.
    const auto onTree = [this](void (browser::FrmDatabase::*command)()) {
        return [this, command] {
            if (databaseWindow_) (databaseWindow_->*command)();
        };
    };
    commands_.insert(QStringLiteral("mnuDBPURename"), onTree(&browser::FrmDatabase::RenamePopupNode));
    commands_.insert(QStringLiteral("mnuDBPUOpen"), onTree(&browser::FrmDatabase::OpenPopupNode));
    commands_.insert(QStringLiteral("mnuDBPUEdit"), onTree(&browser::FrmDatabase::EditPopupNode));
    commands_.insert(QStringLiteral("mnuDBPUDelete"), onTree(&browser::FrmDatabase::DeletePopupNode));
    commands_.insert(QStringLiteral("mnuDBPUDesign"), onTree(&browser::FrmDatabase::DesignPopupNode));
    const auto refreshTableList = [this] {
        if (databaseWindow_) databaseWindow_->RefreshTableList();
    };
    commands_.insert(QStringLiteral("mnuDBPUNewTable"), [this, refreshTableList] { tools::ShowTableDesigner(session_, QString(), refreshTableList, this); });
    commands_.insert(QStringLiteral("mnuDBPUNewQuery"), [this, refreshTableList] {
        const auto copyToSqlWindow = [this](const QString& sql) {
            // ShowSqlWindow creates sqlWindow_ when it is missing, so it must run before
            // SetStatement uses the pointer.
            ShowSqlWindow();
            sqlWindow_->SetStatement(sql);
        };
        tools::ShowNewQueryBuilder(session_, mdiArea_, queryWindow_, {copyToSqlWindow, refreshTableList});
    });
    // The three transaction buttons each run through the guarded wrapper.
    commands_.insert(QStringLiteral("BeginTrans"), guarded([&s] { db::ToolbarBeginTrans(s); }));
    commands_.insert(QStringLiteral("Commit"), guarded([&s] { db::ToolbarCommit(s); }));
    commands_.insert(QStringLiteral("Rollback"), guarded([&s] { db::ToolbarRollback(s); }));
}

// A window that has unloaded but is not yet deleted counts as absent.
browser::FrmDatabase* FrmMDI::DatabaseWindow() const { return databaseWindow_ && !databaseWindow_->Unloaded() ? databaseWindow_.data() : nullptr; }

browser::FrmSQL* FrmMDI::SqlWindow() const { return sqlWindow_ && !sqlWindow_->Unloaded() ? sqlWindow_.data() : nullptr; }

void FrmMDI::ShowSqlWindow() {
    // A window closed with the last database is deleted only when the event loop runs again.
    if (sqlWindow_ && sqlWindow_->Unloaded()) sqlWindow_ = nullptr;
    // The frame is deleted when closed, which clears the QPointer, so the next call builds a new
    // window.
    if (!sqlWindow_) {
        sqlWindow_ = new browser::FrmSQL(session_);
        QMdiSubWindow* frame = mdiArea_->addSubWindow(sqlWindow_);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        sqlWindow_->RestorePlacement();
        // A saved query refreshes the database window's list.
        connect(sqlWindow_, &browser::FrmSQL::QuerySaved, this, [this] {
            if (databaseWindow_) databaseWindow_->RefreshTableList();
        });
    }
    // AfterOpen runs on every call, whether the window is new or reused.
    sqlWindow_->AfterOpen();
    sqlWindow_->parentWidget()->show();
}

void FrmMDI::ShowDatabaseWindow() {
    if (databaseWindow_ && databaseWindow_->Unloaded()) databaseWindow_ = nullptr;
    if (!databaseWindow_) {
        // The database window receives the mnuDBPopUp menu as its popup.
        databaseWindow_ = new browser::FrmDatabase(session_, menus_.value(QStringLiteral("mnuDBPopUp")));
        connect(databaseWindow_, &browser::FrmDatabase::TableDesignRequested, this, [this](const QString& table) {
            tools::ShowTableDesigner(session_, table, [this] { databaseWindow_->RefreshTableList(); }, this);
        });
        connect(databaseWindow_, &browser::FrmDatabase::QuerySqlRequested, this, [this](const QString& sql) {
            ShowSqlWindow();
            sqlWindow_->SetStatement(sql);
        });
        QMdiSubWindow* frame = mdiArea_->addSubWindow(databaseWindow_);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        // Each stored value is in twips and is read through val. An unset window falls back to 0,
        // 0, 3835 and 3870 twips.
        const auto setting = [this](const char* key, const char* defaultText) {
            return platform::TwipsToPixels(this, engine::val(session_.Store().GetUserSetting(QLatin1String(key), QLatin1String(defaultText))));
        };
        frame->setGeometry(setting("DBWindowLeft", "0"), setting("DBWindowTop", "0"), setting("DBWindowWidth", "3835"),
                           setting("DBWindowHeight", "3870"));
    }
    // LoadDatabase runs on every call, not only when the window is first created.
    databaseWindow_->LoadDatabase();
    databaseWindow_->parentWidget()->show();
}

void FrmMDI::UnloadChildWindows() {
    // Closes the children in reverse creation order, newest first.
    QList<QMdiSubWindow*> children = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->close();
}

void FrmMDI::UnloadRecordsetWindows() {
    // Only children whose widget carries the tag "Recordset" are closed.
    for (QMdiSubWindow* child : mdiArea_->subWindowList())
        if (child->widget() && child->widget()->property("tag").toString() == QLatin1String("Recordset")) child->close();
}

void FrmMDI::ShowRecordsetWindow(const db::RecordsetWindowRequest& request) {
    // A null result means this view kind cannot be built.
    QWidget* window = views::CreateRecordsetWindow(session_, request);
    if (!window) {
        session_.Prompter().Inform(QStringLiteral("This view is not available in this build."), QStringLiteral("Veranth"),
                                   platform::MessageIcon::Information);
        return;
    }
    // The close-all-recordsets routine finds view windows by this tag.
    window->setProperty("tag", QStringLiteral("Recordset"));
    window->setWindowTitle(request.caption);
    QMdiSubWindow* frame = mdiArea_->addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    mdiArea_->setActiveSubWindow(frame);
}

void FrmMDI::ShowErrorsWindow(const QStringList& lines) {
    // Built once and reused while it exists. Its frame is deleted when closed, which clears the
    // QPointer.
    if (!errorsWindow_) {
        errorsWindow_ = new FrmErrors;
        QMdiSubWindow* frame = mdiArea_->addSubWindow(errorsWindow_);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        // The frame is the window that has the size: left alone it takes the list's small hint.
        frame->setGeometry(platform::TwipsToPixels(this, 1000), platform::TwipsToPixels(this, 1000), platform::TwipsToPixels(this, 6750),
                           platform::TwipsToPixels(this, 3105));
        // Refresh asks the session to show the engine errors again.
        connect(errorsWindow_, &FrmErrors::RefreshRequested, this, [this] { db::ShowEngineErrors(session_); });
    }
    errorsWindow_->SetLines(lines);
    errorsWindow_->parentWidget()->show();
    // The parent of a child is its QMdiSubWindow frame, so the cast yields the frame to activate.
    mdiArea_->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(errorsWindow_->parentWidget()));
    errorsWindow_->setFocus();
}

void FrmMDI::CloseErrorsWindow() {
    if (errorsWindow_) errorsWindow_->parentWidget()->close();
}

// Returns whatever the dialog holds after it closes, whether it was accepted or cancelled.
QString FrmMDI::AskDatabasePassword() {
    FrmDBPWD dialog(this);
    dialog.exec();
    return dialog.PWD();
}

// True only when the logon dialog opened a database.
bool FrmMDI::ShowOdbcLogon() {
    FrmODBCLogon logon(session_, this);
    logon.exec();
    return logon.DBOpened();
}

void FrmMDI::ShowLoginWindow() {
    FrmLogin dialog([this](const QString& name, const QString& password) { return db::LoginOk(session_, name, password); }, this);
    // The program ends only when the dialog was not accepted and LoginCancel returns true.
    if (dialog.exec() != QDialog::Accepted && db::LoginCancel(session_)) {
        endRequested_ = true;
        // Before the event loop runs, the load sees the flag; after, the loop is told to end.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

// A name with no registered command falls through to the not-available message.
void FrmMDI::Dispatch(const QString& name) {
    const auto command = commands_.constFind(name);
    if (command != commands_.constEnd()) {
        (*command)();
        return;
    }
    NotAvailable(name);
}

// The message uses the entry's feature text when it has one. Otherwise it uses the caption
// stripped of "&" and "...", so "&Compact..." becomes "Compact". An unknown name leaves the text
// empty.
void FrmMDI::NotAvailable(const QString& name) {
    const db::MenuItemDef* def = Definition(name);
    QString feature = def && def->feature[0] ? QString::fromUtf8(def->feature) : QString();
    if (feature.isEmpty() && def) feature = QString::fromUtf8(def->caption).remove(QLatin1Char('&')).remove(QStringLiteral("..."));
    session_.Prompter().Inform(QStringLiteral("%1 is not available in this build.").arg(feature), QStringLiteral("Veranth"),
                               platform::MessageIcon::Information);
}

// Removes and deletes the previous list actions every time. A separator is added only when
// children exist. Each child is numbered from 1 with a mnemonic, as in "&1 Errors", and the active
// child carries the check mark.
void FrmMDI::FillWindowMenu() {
    QMenu* menu = menus_.value(QStringLiteral("mnuWindow"));
    for (QAction* action : windowListActions_) menu->removeAction(action);
    qDeleteAll(windowListActions_);
    windowListActions_.clear();
    const QList<QMdiSubWindow*> children = mdiArea_->subWindowList();
    if (children.isEmpty()) return;
    windowListActions_.append(menu->addSeparator());
    int k = 1;
    for (QMdiSubWindow* child : children) {
        QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(k++).arg(child->windowTitle()));
        action->setCheckable(true);
        action->setChecked(child == mdiArea_->activeSubWindow());
        connect(action, &QAction::triggered, this, [this, child] { mdiArea_->setActiveSubWindow(child); });
        windowListActions_.append(action);
    }
}

// The checker is built from the site directory and tests each typed password. The result is
// whether the dialog saw a correct one.
bool FrmMDI::ShowPasswordWindow() {
    const platform::SupportPasswordChecker checker(platform::SiteDirectory());
    MdlPwd dialog([&checker](const QString& typed) { return checker.Check(typed); }, this);
    dialog.exec();
    return dialog.PWD_Correct();
}

// Only a stored state of 0 restores the saved rectangle. Any other state, including 1 for
// minimised, opens the window maximised.
bool FrmMDI::Load() {
    const WindowPlacement placement = RestoreWindowPlacement(session_);
    if (placement.state == 0)
        setGeometry(platform::TwipsToPixels(this, placement.left), platform::TwipsToPixels(this, placement.top),
                    platform::TwipsToPixels(this, placement.width), platform::TwipsToPixels(this, placement.height));
    // Preparing the engine can show the login window, and cancelling it sets endRequested_. The
    // flag is therefore checked before the window is ever shown.
    const bool prepared = PrepareEngine(session_);
    if (endRequested_) return false;
    if (placement.state == 0) show();
    else showMaximized();
    // When the engine is not ready, the window stays open with no database.
    if (!prepared) {
        db::ClosedDatabaseState(session_);
        return true;
    }
    LoadSettings(session_);
    const db::ConnectionState& c = session_.connection;
    // The last database is reopened only when the preference is set and a name is stored. The ODBC
    // type takes the ODBC route.
    if (session_.preferences.openOnStartup && !c.databaseName.isEmpty()) {
        if (c.dataType == QLatin1String(db::kOdbcDataType)) db::OpenODBCDatabase(session_, true);
        else db::OpenDatabaseByType(session_, true);
    } else {
        db::ClosedDatabaseState(session_);
    }
    return true;
}

// A close that arrives while this one is still running is accepted at once.
void FrmMDI::closeEvent(QCloseEvent* event) {
    if (ending_) {
        event->accept();
        return;
    }
    ending_ = true;
    // Each step of the end goes on whatever the one before it did, except a commit the user asked
    // for that failed: the program stays so the changes are not lost unseen.
    WindowPlacement current;
    // The state is 2 for maximised, 1 for minimised and 0 otherwise. The geometry is stored in
    // twips.
    current.state = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    current.left = platform::PixelsToTwips(this, geometry().left());
    current.top = platform::PixelsToTwips(this, geometry().top());
    current.width = platform::PixelsToTwips(this, geometry().width());
    current.height = platform::PixelsToTwips(this, geometry().height());
    // Settings are saved before pending changes are resolved, so they are kept even when the close
    // is refused.
    SaveSettings(session_, current);
    // On a refusal ending_ is reset, so a later close runs the whole sequence again.
    if (!db::ResolvePendingChangesAtExit(session_)) {
        ending_ = false;
        event->ignore();
        return;
    }
    // Children close before the database closes.
    UnloadChildWindows();
    if (session_.database) {
        // An exception from close is swallowed, so the database is still released and the close is
        // still accepted.
        try {
            session_.database->close();
        } catch (const std::exception&) {
        }
        session_.database.reset();
    }
    event->accept();
}

}  // namespace veranth::app
