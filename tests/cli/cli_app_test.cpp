/*
 * Runs the command-line app in process through RunCliCaptured, which returns the exit status and
 * the captured output and error text, and once as the built binary through QProcess. The tests
 * expect status 0 for success, 2 for a usage error and 1 for a command that failed, with failures
 * written as "Error N: ..." lines. Site tests work in temporary folders and check the result
 * through the platform's site-setting and support-password readers, not only the printed output.
 */
#include "cli/cli_app.h"

#include "platform/site_profile.h"
#include "platform/support_password.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_env.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <gtest/gtest.h>

namespace veranth::cli {
namespace {

using testing::CliRun;

// input is fed to the app as its standard input, one reply per line; it is empty by default.
CliRun RunIn(const QStringList& args, const QString& input = QString()) { return testing::RunCliCaptured(args, input); }

TEST(CliApp, HelpVersionAndUsageErrors) {
    CliRun r = RunIn({QStringLiteral("--help")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: veranth-cli")));

    r = RunIn({QStringLiteral("--version")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("veranth-cli "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("SQLite")));

    // No command at all is a usage error.
    r = RunIn({});
    EXPECT_EQ(r.status, 2);
    r = RunIn({QStringLiteral("frobnicate")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("unknown command 'frobnicate'")));
    // An --answer value must be a recognised reply; "maybe" is rejected with status 2.
    r = RunIn({QStringLiteral("--answer"), QStringLiteral("maybe"), QStringLiteral("run")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("'maybe' is not an answer")));
}

TEST(CliApp, SupportPasswordSetFromAnswersOrInput) {
    testing::TempDir site;
    // The two scripted text replies give the password and its confirmation.
    CliRun r = RunIn({QStringLiteral("--site"), site.Path(), QStringLiteral("support-password"), QStringLiteral("set"),
                   QStringLiteral("--answer"), QStringLiteral("text:Open Sesame"), QStringLiteral("--answer"),
                   QStringLiteral("text:Open Sesame")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(platform::SupportPasswordChecker(site.Path()).Check(QStringLiteral("Open Sesame")));

    // Typed twice on standard input, the second time differently: nothing changes.
    r = RunIn({QStringLiteral("--site"), site.Path(), QStringLiteral("support-password"), QStringLiteral("set")},
              QStringLiteral("first\nsecond\n"));
    // A mismatch fails with status 1 and leaves the earlier password in force.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Error 5: The two passwords differ"))) << r.err.toStdString();
    EXPECT_TRUE(platform::SupportPasswordChecker(site.Path()).Check(QStringLiteral("Open Sesame")));

    r = RunIn({QStringLiteral("--site"), site.Path(), QStringLiteral("support-password"), QStringLiteral("set")}, QStringLiteral("new\nnew\n"));
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(platform::SupportPasswordChecker(site.Path()).Check(QStringLiteral("new")));

    // "clear" is not a support-password subcommand, so it is a usage error.
    r = RunIn({QStringLiteral("--site"), site.Path(), QStringLiteral("support-password"), QStringLiteral("clear")});
    EXPECT_EQ(r.status, 2);
}

TEST(CliApp, DemoSiteWritesAProfileAndNeverOverwritesOne) {
    testing::TempDir root;
    const QString dir = root.File(QStringLiteral("demo"));
    CliRun r = RunIn({QStringLiteral("demo-site"), dir});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Reads a key from the "Database Paths" section of the profile written into dir.
    const auto read = [&](const char* key) {
        return platform::ReadSiteSetting(QStringLiteral("Database Paths"), QLatin1String(key), dir);
    };
    EXPECT_EQ(read("Database Type"), QStringLiteral("0"));
    EXPECT_EQ(read("Main"), dir + QStringLiteral("/data/"));
    EXPECT_EQ(read("Local"), dir + QStringLiteral("/local/"));
    EXPECT_EQ(read("Letters"), QString());
    // A new user can open the File menu's commands at once: the site has its own support password.
    EXPECT_TRUE(platform::SupportPasswordChecker(dir).Check(QStringLiteral("demo")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("support password (Veranth > Display): demo"))) << r.out.toStdString();
    for (const char* file : {"/data/Mainqor.mdb", "/data/SLettqor.mdb", "/data/Annuity.mdb", "/data/CTPqor.mdb", "/local/localqor.mdb",
                             "/local/qor.mdw"})
        EXPECT_TRUE(QFile::exists(dir + QLatin1String(file))) << file;
    // The main database holds a sample firm the utilities can work on.
    r = RunIn({QStringLiteral("-d"), dir + QStringLiteral("/data/Mainqor"), QStringLiteral("sql"), QStringLiteral("SELECT Count(*) AS N FROM Clients")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The first output line is the column header N. section(..., 1, 1) takes the second line, so
    // "N\n123\n" gives 123.
    EXPECT_GT(r.out.section(QLatin1Char('\n'), 1, 1).toInt(), 100) << r.out.toStdString();

    // A second demo-site on the same folder is refused with error 58.
    r = RunIn({QStringLiteral("demo-site"), dir});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Error 58: "))) << r.err.toStdString();
}

TEST(CliApp, TheInstalledBinaryKeepsTheExitStatusContract) {
    // The binary's directory comes from a build-time macro.
    const QString bin = QStringLiteral(VERANTH_TEST_BIN_DIR "/veranth-cli");
    ASSERT_TRUE(QFile::exists(bin)) << bin.toStdString();
    testing::TempDir root;
    QProcess process;
    process.start(bin, {QStringLiteral("demo-site"), root.File(QStringLiteral("s"))});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // The same QProcess is started again once the first run has finished.
    process.start(bin, {QStringLiteral("demo-site"), root.File(QStringLiteral("s"))});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().startsWith("Error 58: "));
}

}  // namespace
}  // namespace veranth::cli
