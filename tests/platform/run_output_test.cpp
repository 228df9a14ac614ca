/*
 * Checks the two RunOutput implementations that a run writes through. FileSystemOutput changes the
 * disk. DryRunOutput changes nothing: it reports through a callback what it would do, while
 * keeping its own record of the files it would have made, moved or written. Bytes, Tree and
 * ErrorNumber turn file contents, whole folders and thrown FileError numbers into values the tests
 * can compare. That lets a dry run be held to leaving the folder byte for byte as it was, and to
 * refusing each step with the same number as the disk would.
 */
#include "platform/run_output.h"

#include "tests/support/temp_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace veranth::platform {
namespace {

using testing::TempDir;

// Returns a marker instead of the contents when the file cannot be opened, so a missing file never
// compares equal to an empty one.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file and folder under `root` with the bytes of each file.
QStringList Tree(const QString& root) {
    QStringList entries;
    // Hidden is included so dot files are listed too, and Subdirectories walks the whole tree
    // below root.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // A folder appears as its relative path with a trailing slash, and a file as path=hex of
        // its bytes; a file doc.pdf holding "new" becomes doc.pdf=6e6577.
        entries << (it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative + QLatin1Char('=') + QString::fromLatin1(Bytes(path).toHex()));
    }
    // Sorting makes the list independent of the order in which the iterator visits entries.
    entries.sort();
    return entries;
}

// Gives the number of the FileError the step throws, or 0 when it throws none; any other exception
// passes on to the test.
int ErrorNumber(const std::function<void()>& step) {
    try {
        step();
    } catch (const FileError& e) {
        return e.Number();
    }
    return 0;
}

TEST(FileSystemOutput, WritesLinesInWindows1252EndedByCrLf) {
    TempDir dir;
    FileSystemOutput output;
    const QString path = dir.File(QStringLiteral("report.txt"));
    auto file = output.OpenText(path, RunOutput::Replace);
    // In Windows-1252 the ë and the £ take one byte each, and the line ends in CR LF.
    file->WriteLine(QStringLiteral("Brontë owes £5"));
    // Each line is on the disk before the next is written, so a stopped run leaves its log.
    EXPECT_EQ(Bytes(path), QByteArray("Bront\xeb owes \xa3" "5\r\n"));
    // An empty line still writes its CR LF, which shows as the blank line in the appended check
    // below.
    file->WriteLine(QString());
    file->Close();
    // Writing after Close is refused rather than reopening the file.
    EXPECT_THROW(file->WriteLine(QStringLiteral("late")), FileError);

    // The returned file is a temporary that ends with the statement; Append keeps the two earlier
    // lines and adds after them.
    output.OpenText(path, RunOutput::Append)->WriteLine(QStringLiteral("more"));
    EXPECT_EQ(Bytes(path), QByteArray("Bront\xeb owes \xa3" "5\r\n\r\nmore\r\n"));
    // Replace drops everything the file held before.
    output.OpenText(path, RunOutput::Replace)->WriteLine(QStringLiteral("anew"));
    EXPECT_EQ(Bytes(path), QByteArray("anew\r\n"));
}

TEST(FileSystemOutput, CopiesOverATargetAndMovesOntoAFreeOne) {
    TempDir dir;
    FileSystemOutput output;
    const QString doc = dir.Write(QStringLiteral("doc.pdf"), "new");
    const QString folder = dir.File(QStringLiteral("Smith John"));
    output.MakeFolder(folder);
    const QString old = dir.Write(QStringLiteral("Smith John/doc.pdf"), "old");
    // CopyFile overwrites a target that is already there and leaves the source in place.
    output.CopyFile(doc, old);
    EXPECT_EQ(Bytes(old), QByteArray("new"));
    EXPECT_EQ(Bytes(doc), QByteArray("new"));

    const QString scan = dir.Write(QStringLiteral("scan.tif"), "scan");
    // MoveFile onto a free name takes the source away.
    output.MoveFile(scan, folder + QStringLiteral("/scan.tif"));
    EXPECT_FALSE(QFile::exists(scan));
    EXPECT_EQ(Bytes(folder + QStringLiteral("/scan.tif")), QByteArray("scan"));
    // Exactly four entries remain: the copy left doc.pdf at the top, and the move left nothing of
    // scan.tif there.
    EXPECT_EQ(Tree(dir.Path()), (QStringList{"Smith John/", "Smith John/doc.pdf=6e6577", "Smith John/scan.tif=7363616e", "doc.pdf=6e6577"}));
}

TEST(DryRunOutput, LeavesEveryFileAsItWasAndPrintsWhatItWouldDo) {
    TempDir dir;
    dir.Write(QStringLiteral("PolDeDupReport.001"), "earlier run\r\n");
    dir.Write(QStringLiteral("transfer.log"), "old\r\n");
    dir.Write(QStringLiteral("doc.pdf"), "doc");
    dir.Write(QStringLiteral("scan.tif"), "scan");
    // Snapshot compared at the end to show that nothing on the disk changed.
    const QStringList before = Tree(dir.Path());

    QStringList printed;
    DryRunOutput output([&printed](const QString& line) { printed << line; });
    // Picks the lowest three-digit report number that Exists denies; with 001 on the disk, the
    // first pick is 002. It asks the output rather than the disk, so reports the dry run would
    // write count as taken.
    const auto nextReport = [&] {
        int n = 1;
        while (output.Exists(dir.File(QStringLiteral("PolDeDupReport.%1").arg(n, 3, 10, QLatin1Char('0'))))) ++n;
        return dir.File(QStringLiteral("PolDeDupReport.%1").arg(n, 3, 10, QLatin1Char('0')));
    };
    const QString report = nextReport();
    EXPECT_EQ(report, dir.File(QStringLiteral("PolDeDupReport.002")));
    {
        // Appending to a file that is not there is shown as a write of the whole file, not as an
        // append.
        auto file = output.OpenText(report, RunOutput::Append);
        file->WriteLine(QStringLiteral("\tRemoved policy 0012000001"));
        file->WriteLine(QStringLiteral("£"));
    }  // closed by its end, as on every path of a run
    // A second report of the same dry run takes the next number, as it would on the disk.
    EXPECT_EQ(nextReport(), dir.File(QStringLiteral("PolDeDupReport.003")));
    // Here the file exists, so the output reports an append of 9 bytes: "1 Moved" is 7 and CR LF
    // is 2. The temporary is closed at the end of the statement, and its lines come before those
    // of the folder steps.
    output.OpenText(dir.File(QStringLiteral("transfer.log")), RunOutput::Append)->WriteLine(QStringLiteral("1 Moved"));

    // Into a folder that only the dry run made: the later steps find it as a real run would.
    const QString folder = dir.File(QStringLiteral("Smith John"));
    output.MakeFolder(folder);
    output.CopyFile(dir.File(QStringLiteral("doc.pdf")), folder + QStringLiteral("/doc.pdf"));
    output.MoveFile(dir.File(QStringLiteral("scan.tif")), folder + QStringLiteral("/scan.tif"));
    // Exists answers from the dry run's record: the moved source counts as gone and the target as
    // present, though neither changed on the disk.
    EXPECT_FALSE(output.Exists(dir.File(QStringLiteral("scan.tif"))));
    EXPECT_TRUE(output.Exists(folder + QStringLiteral("/scan.tif")));

    EXPECT_EQ(Tree(dir.Path()), before);
    EXPECT_TRUE(output.AnythingShown());
    // The 31 bytes are the tab line's 26 characters plus CR LF, and £ as one byte plus CR LF. The
    // header carrying that total comes before both lines, so a file's lines are shown together
    // once they can be counted.
    EXPECT_EQ(printed, (QStringList{QStringLiteral("(dry run: would write %1, 31 bytes)").arg(report),
                                    QStringLiteral("  | \tRemoved policy 0012000001"), QStringLiteral("  | £"),
                                    QStringLiteral("(dry run: would append 9 bytes to %1)").arg(dir.File(QStringLiteral("transfer.log"))),
                                    QStringLiteral("  | 1 Moved"), QStringLiteral("(dry run: would create the folder %1)").arg(folder),
                                    QStringLiteral("(dry run: would copy %1 to %2/doc.pdf)").arg(dir.File(QStringLiteral("doc.pdf")), folder),
                                    QStringLiteral("(dry run: would move %1 to %2/scan.tif)").arg(dir.File(QStringLiteral("scan.tif")), folder)}));
}

// A dry run refuses what a real run would refuse, with the same number, so it takes the same turns.
TEST(RunOutput, ADryRunMeetsTheRefusalsOfARealOne) {
    // Each case names a step that must fail and the FileError number that both outputs must throw
    // for it.
    struct Case {
        const char* name;
        int number;
        std::function<void(RunOutput&, const TempDir&)> step;
    };
    const std::vector<Case> cases{
        {"a file in a missing folder", FileError::kPathNotFound,
         [](RunOutput& o, const TempDir& d) { o.OpenText(d.File(QStringLiteral("nowhere/log.txt")), RunOutput::Replace); }},
        {"a folder whose parent is missing", FileError::kPathNotFound,
         [](RunOutput& o, const TempDir& d) { o.MakeFolder(d.File(QStringLiteral("nowhere/client"))); }},
        {"a folder that is there", FileError::kPathFileAccess, [](RunOutput& o, const TempDir& d) { o.MakeFolder(d.File(QStringLiteral("in"))); }},
        {"a copy of a missing file", FileError::kFileNotFound,
         [](RunOutput& o, const TempDir& d) { o.CopyFile(d.File(QStringLiteral("gone.pdf")), d.File(QStringLiteral("in/gone.pdf"))); }},
        {"a move onto a file that is there", FileError::kFileAlreadyExists,
         [](RunOutput& o, const TempDir& d) { o.MoveFile(d.File(QStringLiteral("a.pdf")), d.File(QStringLiteral("in/a.pdf"))); }},
        {"a move onto a file the run copied there", FileError::kFileAlreadyExists,
         [](RunOutput& o, const TempDir& d) {
             // The copy succeeds and the move onto its target is then refused, so the dry run must
             // remember its own copy to refuse the move too.
             o.CopyFile(d.File(QStringLiteral("b.pdf")), d.File(QStringLiteral("in/b.pdf")));
             o.MoveFile(d.File(QStringLiteral("b.pdf")), d.File(QStringLiteral("in/b.pdf")));
         }},
        {"a second move of a file the run moved", FileError::kFileNotFound,
         [](RunOutput& o, const TempDir& d) {
             // The first move succeeds, and the second finds its source already gone.
             o.MoveFile(d.File(QStringLiteral("b.pdf")), d.File(QStringLiteral("in/b.pdf")));
             o.MoveFile(d.File(QStringLiteral("b.pdf")), d.File(QStringLiteral("in/c.pdf")));
         }},
    };
    for (const Case& c : cases) {
        for (const bool dry : {false, true}) {
            // Labels any failure with the case and with which output ran.
            SCOPED_TRACE(std::string(c.name) + (dry ? " (dry run)" : ""));
            TempDir dir;
            // A fresh folder for each run: a.pdf and b.pdf to act on, and in/a.pdf so that the
            // folder in and one target already exist.
            dir.Write(QStringLiteral("a.pdf"), "a");
            dir.Write(QStringLiteral("b.pdf"), "b");
            dir.Write(QStringLiteral("in/a.pdf"), "kept");
            const QStringList before = Tree(dir.Path());
            FileSystemOutput disk;
            // The dry run gets an empty callback, since what it prints is not checked here.
            DryRunOutput dryRun({});
            // Casting to the base reference gives the conditional operator one type; the two
            // concrete outputs have no common type without it.
            RunOutput& output = dry ? static_cast<RunOutput&>(dryRun) : disk;
            EXPECT_EQ(ErrorNumber([&] { c.step(output, dir); }), c.number);
            // Only the dry run must leave the tree untouched; the disk run may already have
            // changed it, as when the copy case copies b.pdf.
            if (dry) EXPECT_EQ(Tree(dir.Path()), before);
            // Neither output may overwrite the file that a refused move aimed at.
            EXPECT_EQ(Bytes(dir.File(QStringLiteral("in/a.pdf"))), QByteArray("kept"));
        }
    }
}

}  // namespace
}  // namespace veranth::platform
