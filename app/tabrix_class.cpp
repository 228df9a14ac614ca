/*
 * Serves the automation interface declared in the header on a D-Bus connection. Start registers
 * the service name and then the object, and keeps the bus only when both succeed. Each remotely
 * callable slot first asks RefusedAsBusy, then hands the work to the db host calls, and turns a
 * failed result into a D-Bus error reply through Fail. inCall_, held by CallGuard, marks a call in
 * progress, so another call arriving while the first is still running is refused as busy. A
 * service watcher on the connecting caller's bus name makes the session forget the host when that
 * name leaves the bus.
 */
#include "app/tabrix_class.h"

#include "db/host_calls.h"
#include "db/session.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QWidget>

#include <cstdio>

namespace veranth::app {
namespace {

// Marks the object as serving a call for the life of the guard.
class CallGuard {
public:
    // The destructor sets false rather than the earlier value; nesting is avoided because
    // RefusedAsBusy refuses any call while the flag is set.
    explicit CallGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~CallGuard() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

TabrixClass::TabrixClass(db::Session& session, QWidget* mainWindow, QObject* parent)
    : QObject(parent), session_(session), mainWindow_(mainWindow) {}

TabrixClass::~TabrixClass() {
    // bus_ is assigned only at the end of a successful Start; until then it is an unnamed,
    // unconnected connection, so nothing is unregistered when Start failed or never ran.
    if (bus_.isConnected()) {
        bus_.unregisterObject(QLatin1String(kAddInPath));
        bus_.unregisterService(QLatin1String(kAddInService));
    }
}

bool TabrixClass::Start(QDBusConnection bus) {
    const auto off = [](const QString& why) {
        std::fprintf(stderr, "veranth: the automation interface (D-Bus) is off: %s\n", qPrintable(why));
        return false;
    };
    if (!bus.isConnected()) {
        const QString reason = bus.lastError().message();
        // Some failures leave no error text, so a fixed reason is printed instead.
        return off(reason.isEmpty() ? QStringLiteral("there is no session bus.") : reason);
    }
    if (!bus.registerService(QLatin1String(kAddInService))) {
        // Asks the bus for the name's current owner; arg fills %1 with the owner and %2 with the
        // service name. If that query fails, the bus's last error is printed instead.
        const QDBusReply<QString> owner = bus.interface()->serviceOwner(QLatin1String(kAddInService));
        return off(owner.isValid() ? QStringLiteral("the name %2 is taken (by %1: another Veranth, or another program).").arg(owner.value(), QLatin1String(kAddInService))
                                   : bus.lastError().message());
    }
    if (!bus.registerObject(QLatin1String(kAddInPath), this,
                            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals |
                                QDBusConnection::ExportAllProperties)) {
        // The name is released when the object cannot be exported, so the name is not left held
        // with no object behind it.
        bus.unregisterService(QLatin1String(kAddInService));
        return off(bus.lastError().message());
    }
    // Storing the bus last marks success; WatchHost and the destructor test it.
    bus_ = bus;
    return true;
}

bool TabrixClass::DatabaseOpen() const { return db::HostView(session_).databaseOpen; }
QString TabrixClass::DatabaseName() const { return db::HostView(session_).databaseName; }
QString TabrixClass::DataType() const { return db::HostView(session_).dataType; }
bool TabrixClass::ReadOnlyOpen() const { return db::HostView(session_).readOnlyOpen; }
QString TabrixClass::ProjectFolder() const { return db::HostView(session_).projectFolder; }

bool TabrixClass::RefusedAsBusy() {
    // A utility disables the main window for its run; a modal window (a question, a dialog, a
    // call still being served) waits for the user. Either way the caller must try again later.
    const bool busy = inCall_ || QApplication::activeModalWidget() || (mainWindow_ && !mainWindow_->isEnabled());
    // When called directly from C++ rather than over the bus, no error reply is sent and only the
    // returned bool reports the refusal.
    if (busy && calledFromDBus())
        sendErrorReply(QLatin1String(kAddInErrorBusy), QStringLiteral("Veranth is busy: a window or a utility is waiting for the user."));
    return busy;
}

void TabrixClass::Fail(const QString& text) {
    if (calledFromDBus()) sendErrorReply(QLatin1String(kAddInErrorFailed), text);
}

void TabrixClass::WatchHost(const QString& busName) {
    // The old watcher is deleted first, so at most one host is watched; an empty name or a missing
    // bus leaves none.
    delete hostWatcher_;
    hostWatcher_ = nullptr;
    if (busName.isEmpty() || !bus_.isConnected()) return;
    hostWatcher_ = new QDBusServiceWatcher(busName, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
    // The name is compared with the session's host at the moment the signal fires, so a watcher
    // for a host since replaced forgets nothing.
    connect(hostWatcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
        if (name == session_.host.busName) db::HostForget(session_);
    });
}

void TabrixClass::CloseMainWindowLater() {
    // The reply goes first; the program then ends as File > Exit ends it, questions and all.
    if (mainWindow_) QMetaObject::invokeMethod(mainWindow_.data(), &QWidget::close, Qt::QueuedConnection);
}

void TabrixClass::OnConnection(const QString& projectFolder) {
    if (RefusedAsBusy()) return;
    CallGuard guard(inCall_);
    // The caller's unique bus name, or empty for a direct C++ call, which later leaves no watcher.
    const QString caller = calledFromDBus() ? message().service() : QString();
    const db::HostCallResult result = db::HostConnect(session_, projectFolder, caller);
    if (!result.Ok()) {
        Fail(result.Text());
        return;
    }
    // Reached only after HostConnect succeeds; a failed connect keeps the previous watcher.
    WatchHost(caller);
    if (mainWindow_) {
        // showNormal first restores a minimised window, then raise and activateWindow bring it to
        // the front.
        if (mainWindow_->isMinimized()) mainWindow_->showNormal();
        mainWindow_->show();
        mainWindow_->raise();
        mainWindow_->activateWindow();
    }
}

void TabrixClass::OnDisconnection() {
    if (RefusedAsBusy()) return;
    // No CallGuard here: the host is forgotten, its watcher dropped, and only then is the window's
    // close queued.
    db::HostForget(session_);
    WatchHost(QString());
    CloseMainWindowLater();
}

void TabrixClass::TabrixOpenDatabase(const QString& databaseName, const QString& connect, bool readOnly) {
    if (RefusedAsBusy()) return;
    CallGuard guard(inCall_);
    // The open may ask the user something: the caller waits for the answer, with a long timeout.
    const db::HostCallResult result = db::HostOpenDatabase(session_, databaseName, connect, readOnly);
    // Fail sends the error only to a D-Bus caller; a direct caller gets no report.
    if (!result.Ok()) Fail(result.Text());
}

void TabrixClass::TabrixClose() {
    if (RefusedAsBusy()) return;
    CloseMainWindowLater();
}

}  // namespace veranth::app
