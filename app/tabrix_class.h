#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QDBusServiceWatcher;
class QWidget;

namespace veranth::db {
class Session;
}

namespace veranth::app {

inline constexpr auto kAddInService = "org.veranth.Veranth";
inline constexpr auto kAddInPath = "/org/veranth/Veranth";
inline constexpr auto kAddInInterface = "org.veranth.Veranth.AddIn";
inline constexpr auto kAddInErrorFailed = "org.veranth.Veranth.Error.Failed";
inline constexpr auto kAddInErrorBusy = "org.veranth.Veranth.Error.Busy";

// The automation interface on the session bus: another program (a launcher, a support script)
// connects with its project folder, opens or closes a database, and hears of forms the designer
// builds. What each call does is the session's; this class only carries it over the bus, refuses
// calls while the program is busy, and answers failures with an error the caller can read.
class TabrixClass : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.veranth.Veranth.AddIn")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.veranth.Veranth.AddIn\">\n"
                "    <method name=\"OnConnection\"><arg name=\"projectFolder\" type=\"s\" direction=\"in\"/></method>\n"
                "    <method name=\"OnDisconnection\"/>\n"
                "    <method name=\"TabrixOpenDatabase\">\n"
                "      <arg name=\"databaseName\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"connect\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"readOnly\" type=\"b\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"TabrixClose\"/>\n"
                "    <property name=\"DatabaseOpen\" type=\"b\" access=\"read\"/>\n"
                "    <property name=\"DatabaseName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"DataType\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"ReadOnlyOpen\" type=\"b\" access=\"read\"/>\n"
                "    <property name=\"ProjectFolder\" type=\"s\" access=\"read\"/>\n"
                "    <signal name=\"FormBuilt\"><arg name=\"formName\" type=\"s\"/><arg name=\"files\" type=\"as\"/></signal>\n"
                "  </interface>\n")
    Q_PROPERTY(bool DatabaseOpen READ DatabaseOpen)
    Q_PROPERTY(QString DatabaseName READ DatabaseName)
    Q_PROPERTY(QString DataType READ DataType)
    Q_PROPERTY(bool ReadOnlyOpen READ ReadOnlyOpen)
    Q_PROPERTY(QString ProjectFolder READ ProjectFolder)
public:
    // `mainWindow` is raised by OnConnection and closed, as File > Exit closes it, by
    // OnDisconnection and TabrixClose.
    TabrixClass(db::Session& session, QWidget* mainWindow, QObject* parent = nullptr);
    ~TabrixClass() override;

    // Takes the service name and offers the object on `bus`. False when there is no bus or another
    // program holds the name; the reason is written once to standard error and the program goes
    // on without the interface.
    bool Start(QDBusConnection bus);

    bool DatabaseOpen() const;
    QString DatabaseName() const;
    QString DataType() const;
    bool ReadOnlyOpen() const;
    QString ProjectFolder() const;

public Q_SLOTS:
    Q_SCRIPTABLE void OnConnection(const QString& projectFolder);
    Q_SCRIPTABLE void OnDisconnection();
    Q_SCRIPTABLE void TabrixOpenDatabase(const QString& databaseName, const QString& connect, bool readOnly);
    Q_SCRIPTABLE void TabrixClose();

Q_SIGNALS:
    Q_SCRIPTABLE void FormBuilt(const QString& formName, const QStringList& files);

private:
    bool RefusedAsBusy();
    void Fail(const QString& text);
    void WatchHost(const QString& busName);
    void CloseMainWindowLater();

    db::Session& session_;
    QPointer<QWidget> mainWindow_;
    QDBusConnection bus_{QString()};
    QDBusServiceWatcher* hostWatcher_ = nullptr;
    bool inCall_ = false;
};

}  // namespace veranth::app
