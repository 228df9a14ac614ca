/*
 * Tests the CLI wizards as a user would try them from a shell on a freshly built demo site.
 * `DemoSite` builds the site through the CLI and passes `--site` on every run. Its `Files` helper
 * lists a site folder recursively, as sorted relative paths, so the file trees before and after a
 * run can be compared. The tests cover the merge-source reader, how the demo site lays out its
 * shared files, and the document-transfer wizard in both dry and real runs, reading the database
 * through the engine to check the links it rewrites.
 */
#include "cli/cli_app.h"

#include "engine/conversions.h"
#include "engine/dbengine.h"
#include "engine/recordset.h"
#include "platform/site_profile.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

namespace veranth::cli {
namespace {

using testing::CliRun;

// The demo site, as a user would try the wizards on it from a shell.
struct DemoSite {
    testing::TempDir dir;
    // Initialised from `dir`, so it must stay declared after it.
    QString site = dir.Path() + QStringLiteral("/site");

    // A failed build is only an `EXPECT`, so the checks that follow report it too.
    DemoSite() {
        const CliRun r = Run({QStringLiteral("demo-site"), site});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
    }
    CliRun Run(const QStringList& args) { return testing::RunCliCaptured(QStringList{QStringLiteral("--site"), site} + args); }
    QStringList Files(const QString& folder) const {
        QStringList files;
        // The `+ 2` strips both separators around `folder`. E.g. with site `/t/site` (7 chars) and
        // folder `share` (5), `/t/site/share/batch/3.tif` loses 14 chars and becomes
        // `batch/3.tif`.
        for (QDirIterator it(site + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files.append(it.next().mid(site.size() + folder.size() + 2));
        // Sorting removes any dependence on the order the iterator visits files, so two listings
        // compare equal when they hold the same files.
        files.sort();
        return files;
    }
};

TEST(CliMergeSource, PrintsTheSummaryAndOneLinePerFieldOfARecord) {
    DemoSite demo;
    CliRun r = demo.Run({QStringLiteral("merge-source")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QStringList lines = r.out.split(QLatin1Char('\n'));
    // With no record number the first record is read. Two summary lines come before the fields,
    // each printed as `index\tname\tvalue`.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Number of TABs in HEADER = 8", "Number of TABs in DATA = 8", "1\tTitle\tMr"}));
    EXPECT_EQ(lines.value(9), QStringLiteral("8\tAmount\t£1,250.00")) << "the file is read as Windows-1252";

    r = demo.Run({QStringLiteral("merge-source"), QStringLiteral("3")});
    ASSERT_EQ(r.status, 0);
    lines = r.out.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(1), QStringLiteral("Number of TABs in DATA = 9"));
    EXPECT_EQ(lines.value(2),
              QStringLiteral("There are more DATA items than HEADER items indicating either a missing header or an extra TAB in the data"));
    EXPECT_EQ(lines.value(7), QStringLiteral("5\tTown\t"));
    EXPECT_EQ(lines.value(11), QStringLiteral("9\t\t£75.50")) << "a value past the header has an empty name";

    // Record 5 is past the end: the output is just `End of File` with status 0, while a
    // non-numeric record argument is a usage error with status 2.
    r = demo.Run({QStringLiteral("merge-source"), QStringLiteral("5")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, QStringLiteral("End of File\n"));
    EXPECT_EQ(demo.Run({QStringLiteral("merge-source"), QStringLiteral("x")}).status, 2);

    // The local folder setting is joined straight onto the file name, so it is expected to end
    // with a separator.
    const QString local = platform::ReadSiteSetting(QStringLiteral("Database Paths"), QStringLiteral("Local"), demo.site);
    // Renaming to upper case shows the file is found whatever its case. After it is removed,
    // `Error 53` names the lower-case path.
    ASSERT_TRUE(QFile::rename(local + QStringLiteral("qormrg.txt"), local + QStringLiteral("QORMRG.TXT")));
    EXPECT_EQ(demo.Run({QStringLiteral("merge-source")}).status, 0) << "found without regard to case";
    ASSERT_TRUE(QFile::remove(local + QStringLiteral("QORMRG.TXT")));
    r = demo.Run({QStringLiteral("merge-source")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Error 53: File not found: ") + local + QStringLiteral("qormrg.txt"))) << r.err.toStdString();
}

TEST(CliDemoSite, HoldsWindowsPathsMappedToItsShareWithAFewFilesMissing) {
    DemoSite demo;
    // Windows1 and Local1 pair the server share with the site's `share` folder, which the transfer
    // log uses to print Windows paths.
    EXPECT_EQ(platform::ReadSiteSetting(QStringLiteral("Path Map"), QStringLiteral("Windows1"), demo.site), QStringLiteral("\\\\fileserver\\corvane"));
    EXPECT_EQ(platform::ReadSiteSetting(QStringLiteral("Path Map"), QStringLiteral("Local1"), demo.site), demo.site + QStringLiteral("/share"));
    const QStringList files = demo.Files(QStringLiteral("share"));
    // The file with a quote and a `#` in its name is kept on purpose, so path handling and SQL
    // quoting are both exercised.
    EXPECT_TRUE(files.contains(QStringLiteral("batch/3.tif"))) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("docs/client8/O'Brien letter #7.doc"))) << files.join(QLatin1Char(' ')).toStdString();
    engine::DBEngine engine;
    auto db = engine.openDatabase(demo.site + QStringLiteral("/data/Mainqor.mdb"));
    auto rs = db->openRecordset(QStringLiteral("SELECT COUNT(*) FROM Images WHERE Path <> 'qorDMS'"), engine::RecordsetType::Snapshot);
    const int attachments = engine::toLong(rs->fieldValue(0));
    rs->close();
    rs = db->openRecordset(QStringLiteral("SELECT COUNT(*) FROM DocumanBatch"), engine::RecordsetType::Snapshot);
    const int documents = engine::toLong(rs->fieldValue(0));
    rs->close();
    db->close();
    // The share must hold more than three quarters of the attachment and document rows but fewer
    // than all of them, so a few files are missing. E.g. 40 rows need between 31 and 39 files.
    EXPECT_GT(files.size(), (attachments + documents) * 3 / 4);
    EXPECT_LT(files.size(), attachments + documents);
}

TEST(CliDocumentTransfer, ADryRunPrintsTheLogAndTheRealRunMovesAndLinks) {
    DemoSite demo;
    const QString destination = demo.site + QStringLiteral("/share/new");
    ASSERT_TRUE(QDir().mkpath(destination));
    QStringList args{QStringLiteral("-d"), demo.site + QStringLiteral("/data/Mainqor.mdb"), QStringLiteral("run"), QStringLiteral("document-transfer")};
    // Harness, destination, attachments, documents, group, per client, per plan, links, remove, minimum, maximum.
    for (const QString& answer : {QStringLiteral("no"), QStringLiteral("file:") + destination, QStringLiteral("yes"), QStringLiteral("yes"),
                                  QStringLiteral("choose:-1"), QStringLiteral("yes"), QStringLiteral("no"), QStringLiteral("yes"),
                                  QStringLiteral("yes"), QStringLiteral("text:"), QStringLiteral("text:")})
        args << QStringLiteral("--answer") << answer;
    // Taken before either run, so the dry run can be checked to leave the tree exactly as it was.
    const QStringList shareBefore = demo.Files(QStringLiteral("share"));

    // `--dry-run` goes ahead of `-d` and `run` as a global option, while the same answers are
    // reused for the real run.
    CliRun r = demo.Run(QStringList{QStringLiteral("--dry-run")} + args);
    ASSERT_EQ(r.status, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("  | TRANSFER OF IMAGES AND POSTROOM DOCUMENTS\n"))) << r.out.toStdString();
    // The log shows source paths through the path map, in Windows form.
    EXPECT_TRUE(r.out.contains(QStringLiteral(" Moved: \\\\fileserver\\corvane\\docs\\client"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(" Error: Cannot find source file at specified location: "))) << "a few files are missing";
    EXPECT_TRUE(r.out.contains(QStringLiteral("(dry run: would remove "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("(dry run: every change was rolled back)")));
    EXPECT_EQ(demo.Files(QStringLiteral("share")), shareBefore) << "a dry run copies, moves and writes nothing";

    r = demo.Run(args);
    ASSERT_EQ(r.status, 0) << r.err.toStdString() << r.out.toStdString();
    // The real run writes exactly one `PostroomTransfer_*_1.txt` log into the chosen destination.
    const QStringList logs = QDir(destination).entryList({QStringLiteral("PostroomTransfer_*_1.txt")});
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("[File Move Complete] Done - log file can be found at ") + destination + QLatin1Char('/') + logs[0]))
        << r.out.toStdString();
    EXPECT_FALSE(demo.Files(QStringLiteral("share/docs")).contains(QStringLiteral("client8/O'Brien letter #7.doc")));
    engine::DBEngine engine;
    auto db = engine.openDatabase(demo.site + QStringLiteral("/data/Mainqor.mdb"));
    // The doubled quote escapes the apostrophe in the SQL literal.
    auto rs = db->openRecordset(QStringLiteral("SELECT Path & DocumentName FROM Images WHERE DocumentName = 'O''Brien letter #7.doc'"),
                                engine::RecordsetType::Snapshot);
    const QString link = engine::toText(rs->fieldValue(0));
    rs->close();
    db->close();
    // The link is rewritten to the Windows form of the destination, then a folder ending in `]`,
    // then the file name.
    EXPECT_TRUE(link.startsWith(QStringLiteral("\\\\fileserver\\corvane\\new\\"))) << link.toStdString();
    EXPECT_TRUE(link.endsWith(QStringLiteral("]\\O'Brien letter #7.doc"))) << link.toStdString();
}

}  // namespace
}  // namespace veranth::cli
