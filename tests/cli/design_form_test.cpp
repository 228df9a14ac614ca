/*
 * Tests the design-form command, which writes a form as .ui, .h and .cpp files into a project
 * folder, built from a table or a SELECT. Before each test the fixture creates the database file
 * and the empty folder. Cli puts -d and that file in front of the arguments given. Files lists the
 * folder after a run and is the tests' evidence of what was written.
 */
#include "cli/cli_app.h"

#include "engine/database.h"
#include "engine/dbengine.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

namespace veranth::cli {
namespace {

// A file with Users(UserRef Long, UserName Text 50, LoggedOn Boolean) and an empty project folder.
class CliDesignForm : public ::testing::Test {
protected:
    testing::TempDir dir;
    QString file = dir.File(QStringLiteral("Mainqor.mdb"));
    QString folder = dir.File(QStringLiteral("forms"));

    void SetUp() override {
        engine::DBEngine engine;
        auto db = engine.createDatabase(file);
        // BIT is the column type that gives LoggedOn its Boolean type.
        db->execute(QStringLiteral("CREATE TABLE Users (UserRef LONG CONSTRAINT pk PRIMARY KEY, UserName TEXT(50), LoggedOn BIT)"));
        db->close();
        QDir().mkpath(folder);
    }
    using Result = testing::CliRun;
    // The database options come first, and each test supplies the command and its arguments.
    Result Cli(const QStringList& args) { return testing::RunCliCaptured(QStringList{QStringLiteral("-d"), file} + args); }
    QStringList Files() const { return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot); }
};

TEST_F(CliDesignForm, WritesTheThreeFilesWithTheNamedFieldsInAnyCase) {
    // The arguments are the folder, the form name, the source, then the fields. "Users" as form
    // name gives frmUsers files, and the field names match whatever their case.
    const Result r = Cli({QStringLiteral("design-form"), folder, QStringLiteral("Users"), QStringLiteral("users"),
                          QStringLiteral("username"), QStringLiteral("LOGGEDON")});
    ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(Files(), QStringList({"frmUsers.cpp", "frmUsers.h", "frmUsers.ui"}));
    EXPECT_TRUE(r.out.contains(QDir(folder).filePath(QStringLiteral("frmUsers.ui"))));
    QFile ui(QDir(folder).filePath(QStringLiteral("frmUsers.ui")));
    ASSERT_TRUE(ui.open(QIODevice::ReadOnly));
    const QByteArray text = ui.readAll();
    // The field is written under its stored spelling, UserName, not the "username" that was typed.
    EXPECT_TRUE(text.contains("<string notr=\"true\">UserName</string>"));
    EXPECT_TRUE(text.contains("chkFields_1"));
    // UserRef was not named, so it must not appear anywhere in the form.
    EXPECT_FALSE(text.contains("UserRef")) << "only the fields named";
}

TEST_F(CliDesignForm, RefusalsExitWithOneAndWriteNothing) {
    const struct {
        const char* name;
        QStringList args;
        const char* says;
    } cases[] = {
        {"unknown field", {"design-form", folder, "Users", "Users", "Colour"}, "[Veranth] There is no field Colour"},
        {"unknown table", {"design-form", folder, "Users", "Clients"}, "[Veranth] "},
        {"action statement", {"design-form", folder, "Users", "DELETE FROM Users"}, "[Veranth] "},
        {"bad form name", {"design-form", folder, "My Users", "Users"}, "[Veranth] A form name may hold only"},
        {"missing folder", {"design-form", dir.File(QStringLiteral("nowhere")), "Users", "Users"}, "does not exist"},
    };
    // Each refusal exits 1, prints its message on standard output and writes no file.
    for (const auto& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_TRUE(r.out.contains(QLatin1String(c.says))) << c.name << ": " << r.out.toStdString();
        EXPECT_TRUE(Files().isEmpty()) << c.name;
    }
    // The same folder still accepts a valid run, so the empty listings above were not caused by an
    // unusable folder.
    const Result missing = Cli({QStringLiteral("design-form"), folder, QStringLiteral("Users"), QStringLiteral("Users")});
    ASSERT_EQ(missing.status, 0);
}

TEST_F(CliDesignForm, ExistingFilesAreReplacedOnlyWhenTheAnswerIsYes) {
    const QStringList args = {QStringLiteral("design-form"), folder, QStringLiteral("Users"), QStringLiteral("Users")};
    ASSERT_EQ(Cli(args).status, 0);
    QFile h(QDir(folder).filePath(QStringLiteral("frmUsers.h")));
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write("edited by hand");
    h.close();

    // Without --answer the replace question gets "no": status 1 and the hand edit stays.
    Result r = Cli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Replace? -> no"))) << r.out.toStdString();
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    EXPECT_EQ(h.readAll(), QByteArray("edited by hand"));
    h.close();

    r = Cli(QStringList{QStringLiteral("--answer"), QStringLiteral("yes")} + args);
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    EXPECT_TRUE(h.readAll().startsWith("#pragma once"));
}

TEST_F(CliDesignForm, ADryRunPrintsThePathsAndWritesNothing) {
    const Result r = Cli({QStringLiteral("--dry-run"), QStringLiteral("design-form"), folder, QStringLiteral("Users"),
                          QStringLiteral("SELECT UserName FROM Users")});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    // One "would write" line for each of the three files.
    EXPECT_EQ(r.out.count(QStringLiteral("(dry run: would write ")), 3);
    EXPECT_TRUE(Files().isEmpty());
}

TEST(CliDesignFormDatabase, AMissingDatabaseIsAnErrorAndCreatesNothing) {
    testing::TempDir dir;
    const QString missing = dir.File(QStringLiteral("missing.mdb"));
    QString out, err, in;
    QTextStream o(&out), e(&err), i(&in);
    // Calls RunCli directly with its own streams instead of the capture helper.
    const int status = RunCli({QStringLiteral("-d"), missing, QStringLiteral("design-form"), dir.Path(), QStringLiteral("X"),
                               QStringLiteral("T")},
                              o, e, i);
    // QTextStream buffers, so the error text reaches err only after this flush.
    e.flush();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Error "))) << err.toStdString();
    // The failed open creates nothing in the folder, not even the database file.
    EXPECT_TRUE(QDir(dir.Path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace veranth::cli
