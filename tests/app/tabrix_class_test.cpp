// Runs on a private session bus (dbus-run-session): the program's side on the test's default
// connection, a caller on a connection of its own, as another program would be.
#include "app/tabrix_class.h"

#include "db/connection.h"
#include "tests/support/session_fixture.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace veranth::app {
namespace {

// The bus names come from the add-in's own constants, so these tests follow any change to its
// service, path and interface.
const QString kService = QLatin1String(kAddInService);
const QString kPath = QLatin1String(kAddInPath);
const QString kInterface = QLatin1String(kAddInInterface);

// Hears a signal on the bus as another program would.
class SignalListener : public QObject {
    Q_OBJECT
public:
    // Arguments of the last signal received. It stays empty until one arrives, which is what the
    // tests wait on.
    QVariantList heard;
public Q_SLOTS:
    void Heard(const QDBusMessage& message) { heard = message.arguments(); }
};

// Each test owns a SessionFixture, a main window and a TabrixClass registered on the default
// session bus. A second, named connection plays the calling program, so calls cross the bus
// instead of staying in process.
class AppTabrixClass : public ::testing::Test {
protected:
    testing::SessionFixture f;
    db::Session& s = f.session;
    QMainWindow window;
    std::unique_ptr<TabrixClass> addIn;
    QString callerName = QStringLiteral("caller");
    // Starts as an unconnected connection; SetUp replaces it with a real one named callerName.
    QDBusConnection caller{QString()};

    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        f.LogIn();
        addIn = std::make_unique<TabrixClass>(s, &window);
        // Start must succeed, so every test body runs with the service name held on the session
        // bus.
        ASSERT_TRUE(addIn->Start(QDBusConnection::sessionBus()));
        caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, callerName);
        ASSERT_TRUE(caller.isConnected());
    }
    void TearDown() override {
        // The add-in is destroyed first so its service is released. The caller's handle is dropped
        // before disconnectFromBus because a named connection stays open while any QDBusConnection
        // still refers to it.
        addIn.reset();
        caller = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(callerName);
    }

    // A call as another program makes it; the event loop runs while the reply is awaited.
    QDBusMessage Call(const QString& method, const QVariantList& args = {}, const QString& interface = kInterface) {
        // The call goes out on the caller connection with a 60 s timeout. qWaitFor spins the event
        // loop so the add-in, on this same thread, can handle the call and reply; a blocking wait
        // would give it no chance to run.
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        m.setArguments(args);
        QDBusPendingCall pending = caller.asyncCall(m, 60000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 60000)) << method.toStdString();
        return pending.reply();
    }
    // Reads a property through the standard Properties interface. The value arrives wrapped in
    // QDBusVariant and is unwrapped here; a failed call yields an invalid QVariant.
    QVariant Property(const char* name) {
        const QDBusMessage reply =
            Call(QStringLiteral("Get"), {kInterface, QLatin1String(name)}, QStringLiteral("org.freedesktop.DBus.Properties"));
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // Formats an error reply for failure output; for a normal reply it gives just ": ".
    static std::string Text(const QDBusMessage& reply) { return (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString(); }
};

// Introspection must list each named method, argument and property, plus the FormBuilt signal. The
// add-in's section must hold exactly four methods and five properties, so any added member fails
// the test.
TEST_F(AppTabrixClass, OffersExactlyTheInterfacesMethodsPropertiesAndSignal) {
    const QDBusMessage reply = Call(QStringLiteral("Introspect"), {}, QStringLiteral("org.freedesktop.DBus.Introspectable"));
    const QString xml = reply.arguments().value(0).toString();
    for (const char* part :
         {"<interface name=\"org.veranth.Veranth.AddIn\">", "<method name=\"OnConnection\">",
          "<arg name=\"projectFolder\" type=\"s\" direction=\"in\"/>", "<method name=\"OnDisconnection\"/>",
          "<method name=\"TabrixOpenDatabase\">", "<arg name=\"databaseName\" type=\"s\" direction=\"in\"/>",
          "<arg name=\"connect\" type=\"s\" direction=\"in\"/>", "<arg name=\"readOnly\" type=\"b\" direction=\"in\"/>",
          "<method name=\"TabrixClose\"/>", "<property name=\"DatabaseOpen\" type=\"b\" access=\"read\"/>",
          "<property name=\"DatabaseName\" type=\"s\" access=\"read\"/>", "<property name=\"DataType\" type=\"s\" access=\"read\"/>",
          "<property name=\"ReadOnlyOpen\" type=\"b\" access=\"read\"/>", "<property name=\"ProjectFolder\" type=\"s\" access=\"read\"/>",
          "<signal name=\"FormBuilt\">", "<arg name=\"formName\" type=\"s\"/>", "<arg name=\"files\" type=\"as\"/>"})
        EXPECT_TRUE(xml.contains(QLatin1String(part))) << part << "\n" << xml.toStdString();
    // section keeps the text after the interface's opening tag, up to the first closing tag. This
    // separates the add-in's members from the standard interfaces in the same XML.
    const QString addInPart = xml.section(QStringLiteral("<interface name=\"org.veranth.Veranth.AddIn\">"), 1).section(QStringLiteral("</interface>"), 0, 0);
    EXPECT_EQ(addInPart.count(QStringLiteral("<method ")), 4) << addInPart.toStdString();
    EXPECT_EQ(addInPart.count(QStringLiteral("<property ")), 5);
}

TEST_F(AppTabrixClass, OnConnectionTakesAWritableFolderAndForgetsItWhenTheCallerLeaves) {
    const QString folder = f.dir.File(QStringLiteral("project"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A folder that does not exist is refused with the failed error and the "Error 76" text, and
    // the user is shown the same message.
    QDBusMessage reply = Call(QStringLiteral("OnConnection"), {f.dir.File(QStringLiteral("nowhere"))});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QLatin1String(kAddInErrorFailed));
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("Error 76: Path not found"));
    EXPECT_EQ(f.Messages().back(), QStringLiteral("Path not found")) << "the user sees it too";

    reply = Call(QStringLiteral("OnConnection"), {folder});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << Text(reply);
    // The folder is kept as an absolute path, and the caller's unique bus name is recorded as the
    // host.
    EXPECT_EQ(Property("ProjectFolder").toString(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(window.isVisible()) << "the main window is raised";
    EXPECT_EQ(s.host.busName, caller.baseService());

    // Dropping the caller's last handle and disconnecting makes the bus report that the name
    // vanished. The add-in must then clear the folder and the connected flag.
    caller = QDBusConnection(QString());  // the last reference: the connection really closes
    QDBusConnection::disconnectFromBus(callerName);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.host.projectFolder.isEmpty(); }, 10000)) << "a vanished host is forgotten";
    EXPECT_FALSE(s.host.connected);
    // A fresh connection is made so TearDown has one to release.
    caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, callerName);
}

TEST_F(AppTabrixClass, OpenDatabaseRepliesWhenTheOpenIsOverAndThePropertiesFollow) {
    const QString path = f.NewDatabase(QStringLiteral("Mainqor.mdb"));
    EXPECT_FALSE(Property("DatabaseOpen").toBool());
    // The reply comes only after the open has finished, so properties read right afterwards
    // already show the database, its type and the read-only flag.
    QDBusMessage reply = Call(QStringLiteral("TabrixOpenDatabase"), {path, QString(), true});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << Text(reply);
    EXPECT_TRUE(Property("DatabaseOpen").toBool());
    EXPECT_EQ(QFileInfo(Property("DatabaseName").toString()), QFileInfo(path));
    EXPECT_EQ(Property("DataType").toString(), QStringLiteral("Microsoft Access"));
    EXPECT_TRUE(Property("ReadOnlyOpen").toBool());

    const struct {
        const char* name;
        QString database;
        int number;
    } failures[] = {{"missing file", f.dir.File(QStringLiteral("missing.mdb")), 3024}, {"empty name", QString(), 5}};
    for (const auto& c : failures) {
        reply = Call(QStringLiteral("TabrixOpenDatabase"), {c.database, QString(), false});
        EXPECT_EQ(reply.errorName(), QLatin1String(kAddInErrorFailed)) << c.name;
        EXPECT_TRUE(reply.errorMessage().startsWith(QStringLiteral("Error %1: ").arg(c.number))) << c.name << " " << Text(reply);
        EXPECT_TRUE(Property("DatabaseOpen").toBool()) << c.name << ": the open database stays";
    }
}

// While a modal dialog is open or the main window is disabled, each of the four methods is refused
// with the busy error and changes nothing. Once the window is enabled again, an open succeeds.
TEST_F(AppTabrixClass, CallsWhileTheUserIsBusyAreRefusedAsBusy) {
    const QString path = f.NewDatabase(QStringLiteral("other.mdb"));
    const auto expectBusy = [&](const char* when) {
        for (const auto& [method, args] : std::vector<std::pair<QString, QVariantList>>{
                 {QStringLiteral("OnConnection"), {QString()}},
                 {QStringLiteral("TabrixOpenDatabase"), {path, QString(), false}},
                 {QStringLiteral("TabrixClose"), {}},
                 {QStringLiteral("OnDisconnection"), {}}}) {
            const QDBusMessage reply = Call(method, args);
            EXPECT_EQ(reply.errorName(), QLatin1String(kAddInErrorBusy)) << when << " " << method.toStdString() << " " << Text(reply);
        }
        EXPECT_FALSE(s.database) << when;
        EXPECT_FALSE(s.host.connected) << when;
    };
    {
        QDialog modal;
        modal.setModal(true);
        modal.show();
        // Waiting here lets the event loop make the dialog the active modal widget before any call
        // is sent.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
        expectBusy("a modal window open");
    }
    window.setEnabled(false);  // as a utility's run leaves it
    expectBusy("a utility running");
    window.setEnabled(true);
    EXPECT_EQ(Call(QStringLiteral("TabrixOpenDatabase"), {path, QString(), false}).type(), QDBusMessage::ReplyMessage);
}

TEST_F(AppTabrixClass, CloseAndDisconnectionReplyThenCloseTheMainWindow) {
    // Each method replies first and closes the window afterwards, so the test waits for the window
    // to hide. The window is shown again before each call.
    for (const char* method : {"TabrixClose", "OnDisconnection"}) {
        window.show();
        const QDBusMessage reply = Call(QLatin1String(method));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method << " " << Text(reply);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000)) << method;
    }
}

TEST_F(AppTabrixClass, FormBuiltReachesListenersOnTheBus) {
    SignalListener listener;
    // The listener subscribes through the caller connection, so the signal must travel over the
    // bus to reach it.
    ASSERT_TRUE(caller.connect(kService, kPath, kInterface, QStringLiteral("FormBuilt"), &listener, SLOT(Heard(QDBusMessage))));
    // The match rule reaches the bus before the signal is sent.
    Call(QStringLiteral("Get"), {kInterface, QStringLiteral("DatabaseOpen")}, QStringLiteral("org.freedesktop.DBus.Properties"));
    // FormBuilt carries the form name and its list of file paths as the signal's two arguments.
    Q_EMIT addIn->FormBuilt(QStringLiteral("frmOrders"), {QStringLiteral("/p/frmOrders.ui"), QStringLiteral("/p/frmOrders.h")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.heard.isEmpty(); }, 10000));
    EXPECT_EQ(listener.heard.value(0).toString(), QStringLiteral("frmOrders"));
    EXPECT_EQ(listener.heard.value(1).toStringList(), QStringList({"/p/frmOrders.ui", "/p/frmOrders.h"}));
}

// A second TabrixClass cannot take the service name while the first holds it. Its Start returns
// false, and the owner stays the first instance's connection. Start also returns false on a
// connection to a bus address that does not exist.
TEST(AppTabrixClassStart, ASecondInstanceOrNoBusRunsWithoutTheInterface) {
    testing::SessionFixture f;
    QMainWindow window;
    TabrixClass first(f.session, &window);
    ASSERT_TRUE(first.Start(QDBusConnection::sessionBus()));
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second instance"));
    TabrixClass second(f.session, &window);
    EXPECT_FALSE(second.Start(other));
    EXPECT_EQ(QDBusConnection::sessionBus().interface()->serviceOwner(kService).value(), QDBusConnection::sessionBus().baseService());

    QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no bus"));
    TabrixClass third(f.session, &window);
    EXPECT_FALSE(third.Start(none));
    // Both named connections are dropped so no later test meets them.
    QDBusConnection::disconnectFromBus(QStringLiteral("second instance"));
    QDBusConnection::disconnectFromBus(QStringLiteral("no bus"));
}

}  // namespace
}  // namespace veranth::app

#include "tabrix_class_test.moc"
