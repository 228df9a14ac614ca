/*
 * Starts the program: builds the Qt application, reads an optional database argument, and wires
 * one session to a prompter, a status sink, an engine, a settings store and a keychain secret
 * store. Site configuration and the recent list are loaded before the main window exists. The
 * window's Load decides whether the program runs at all. Only after it succeeds is the add-in
 * started on the session bus and the given database opened, and then the event loop runs.
 */
#include "app/main_window.h"
#include "app/startup.h"
#include "app/tabrix_class.h"
#include "app/status_bar_sink.h"
#include "db/given_database.h"
#include "db/recent_list.h"
#include "db/session.h"
#include "platform/keychain_secret_store.h"
#include "platform/widgets/qt_prompter.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veranth"));
    QCommandLineParser arguments;
    arguments.setApplicationDescription(QStringLiteral("Veranth: a database manager and the Corvane repair utilities."));
    arguments.addHelpOption();
    arguments.addPositionalArgument(QStringLiteral("database"),
                                    QStringLiteral("A database file, table file or folder to open at start-up."), QStringLiteral("[database]"));
    arguments.process(app);

    veranth::platform::QtPrompter prompter;
    veranth::app::StatusBarSink status;
    veranth::engine::DBEngine engine;
    // The yield hook runs pending Qt events each time the session calls it.
    veranth::db::Session session(engine, prompter, status, veranth::platform::SettingsStore(),
                                 veranth::platform::YieldHook([] { QCoreApplication::processEvents(); }));
    veranth::platform::KeychainSecretStore secrets;
    session.SetSecrets(&secrets);
    const QString warning = veranth::app::LoadSiteConfiguration(session);
    // A configuration warning only goes to standard error; start-up carries on.
    if (!warning.isEmpty()) std::fprintf(stderr, "veranth: %s\n", qPrintable(warning));
    veranth::db::LoadRecentList(session);

    veranth::app::FrmMDI window(session, status);
    // From here on, the prompter's message boxes take the main window as their parent.
    prompter.SetParent(&window);
    // A false load ends the program with status 0, before the add-in or the event loop starts.
    if (!window.Load()) return 0;
    // Other programs reach the running program over the session bus; without one it runs alone.
    veranth::app::TabrixClass addIn(session, &window);
    QObject::connect(&window, &veranth::app::FrmMDI::FormBuilt, &addIn, &veranth::app::TabrixClass::FormBuilt);
    addIn.Start(QDBusConnection::sessionBus());
    // Only the first positional argument is opened; any others are ignored.
    if (!arguments.positionalArguments().isEmpty())
        veranth::db::OpenGivenDatabase(session, arguments.positionalArguments().constFirst());
    return QApplication::exec();
}
