/*
 * Tests RunDocumentTransfer end to end on a native database in a TransferFixture. Rows for
 * clients, plans, attachments and batch documents point at files in a temporary share mapped from
 * \\fs\docs. A FaultyFiles layer counts calls, fails chosen ones or runs an action at them. The
 * tests check the files copied or moved, the links rewritten in Images and DocumanBatch, and the
 * log the run writes. They also check that failures, refusals, stops, failed commits and killed
 * processes leave every link naming a file that exists. A dry run through MakeTransferFiles prints
 * each step instead of acting.
 */
#include "wizards/document_transfer.h"

#include "engine/dbengine.h"
#include "engine/workspace.h"
#include "platform/run_output.h"
#include "platform/scripted_prompter.h"
#include "platform/status_sink.h"
#include "tests/wizards/transfer_fixture.h"
#include "wizards/document_transfer_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veranth::wizards {
namespace {

using testing::TransferFixture;

// The Windows form of the new folder under the share, which every rewritten link begins with.
const QString kDestination = QStringLiteral("\\\\fs\\docs\\new\\");

// Two attachments of one plan and a document of no plan, their files in the share.
void AddSmith(TransferFixture& f) {
    // Policy 77 has the number ., so its plan folder falls back to ABC [P77]; document 1003 is in
    // batch 71 and belongs to no plan.
    f.Client(1, QStringLiteral("Smith"));
    f.Policy(77, 1, QStringLiteral("."), QStringLiteral("ABC"));
    f.Attachment(1001, 1, 77, TransferFixture::Win(QStringLiteral("old/client1/")), QStringLiteral("a.doc"));
    f.Attachment(1002, 1, 77, TransferFixture::Win(QStringLiteral("old/client1/")), QStringLiteral("b.doc"));
    f.Document(1003, 1, 0, 71, TransferFixture::Win(QStringLiteral("batch/3.tif")));
    f.PutFile(QStringLiteral("old/client1/a.doc"), "letter a");
    f.PutFile(QStringLiteral("old/client1/b.doc"), "letter b");
    f.PutFile(QStringLiteral("batch/3.tif"), "scan 3");
}

TEST(DocumentTransfer, CopiesIntoAFolderPerClientAndPlanAndWritesTheLog) {
    TransferFixture f;
    AddSmith(f);
    TransferOptions o = f.Options(QStringLiteral("new"));
    o.planSubfolder = true;
    const auto contentsBefore = testing::ContentsOf(f.Main());
    const TransferResult r = f.Run(o);

    ASSERT_TRUE(r.started);
    // Three records and three files placed: the two attachments go into the plan folder, and the
    // document goes straight into the client folder because it has no plan.
    EXPECT_EQ(r.processed, 3);
    EXPECT_EQ(r.transferred, 3);
    EXPECT_EQ(f.Bytes(QStringLiteral("new/Smith J [1]/ABC [P77]/a.doc")), "letter a");
    EXPECT_EQ(f.Bytes(QStringLiteral("new/Smith J [1]/ABC [P77]/b.doc")), "letter b");
    EXPECT_EQ(f.Bytes(QStringLiteral("new/Smith J [1]/3.tif")), "scan 3");
    EXPECT_TRUE(f.Exists(QStringLiteral("old/client1/a.doc"))) << "a copy leaves the original";
    // Two folders are made, the client's and its plan's; the second file bound for a folder must
    // not make that folder again.
    EXPECT_EQ(f.files.calls.value(QStringLiteral("mkdir")), 2) << "each folder is made once";
    EXPECT_EQ(testing::ContentsOf(f.Main()), contentsBefore) << "without links no row changes";
    EXPECT_EQ(QFileInfo(f.Local(QStringLiteral("new/Smith J [1]/3.tif"))).lastModified(),
              QFileInfo(f.Local(QStringLiteral("batch/3.tif"))).lastModified())
        << "copies keep the file time";

    // Today as ddMMMyyyy with English month names, built by hand to match the log name, for
    // example 09Dec2026.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd")) +
                          QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}
                              [QDate::currentDate().month() - 1] +
                          QDate::currentDate().toString(QStringLiteral("yyyy"));
    // Even the first log of a day takes the suffix _1, since UniqueLogName never returns the plain
    // name.
    EXPECT_EQ(r.logPath, f.Local(QStringLiteral("new/PostroomTransfer_%1_1.txt").arg(today)));
    QStringList lines = f.LogLines(r);
    ASSERT_EQ(lines.size(), 22);
    const QRegularExpression stamp(QStringLiteral("^\\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(stamp.match(lines[14].mid(15)).hasMatch()) << lines[14].toStdString();
    EXPECT_TRUE(stamp.match(lines[20].mid(15)).hasMatch()) << lines[20].toStdString();
    lines[14] = lines[14].left(15);
    lines[20] = lines[20].left(15);
    const QString rule(88, QLatin1Char('-'));
    // Records appear in query order, so 1003, which has no plan, sorts before the two plan-77
    // attachments. Targets are shown after ... relative to the destination. A copy is logged as
    // Moved too.
    EXPECT_EQ(lines, (QStringList{rule,
                                  "TRANSFER OF IMAGES AND POSTROOM DOCUMENTS",
                                  rule,
                                  "",
                                  "Parent folder     \t:  " + o.destination,
                                  "Include images    \t:  Yes",
                                  "Include documents \t:  Yes",
                                  "Rename file       \t:  No",
                                  "Client sub-folder \t:  Yes",
                                  "Plan sub-folder   \t:  Yes",
                                  "Maintain links    \t:  No",
                                  "Remove originals  \t:  No",
                                  "",
                                  "Client Group      \t:  All Clients",
                                  "Process begun: ",
                                  "",
                                  "1003 Moved: \\\\fs\\docs\\batch\\3.tif -> ...Smith J [1]\\3.tif",
                                  "1001 Moved: \\\\fs\\docs\\old\\client1\\a.doc -> ...Smith J [1]\\ABC [P77]\\a.doc",
                                  "1002 Moved: \\\\fs\\docs\\old\\client1\\b.doc -> ...Smith J [1]\\ABC [P77]\\b.doc",
                                  "",
                                  "Process ended: ",
                                  ""}));
    EXPECT_EQ(f.Messages().last(), QStringLiteral("[File Move Complete] Done - log file can be found at ") + r.logPath);

    // Run again with the files already in place: the log takes _2, and the identical targets are
    // recorded exactly as before rather than as errors.
    const TransferResult second = f.Run(o);
    EXPECT_EQ(second.logPath, f.Local(QStringLiteral("new/PostroomTransfer_%1_2.txt").arg(today))) << "a second run writes the next log";
    EXPECT_EQ(f.RecordLines(second), f.RecordLines(r)) << "identical files already at the target count as done";
}

TEST(DocumentTransfer, ChecksRejectRecordsWithTheirMessageAndFolder) {
    TransferFixture f;
    f.Client(2, QStringLiteral("Jones"), QStringLiteral("A"));
    const QString old = TransferFixture::Win(QStringLiteral("old/"));
    f.PutFile(QStringLiteral("old/here.doc"), "x");
    // A 129-character name, over the 128 limit before any folder is added.
    const QString longName = QString(125, QLatin1Char('n')) + QStringLiteral(".doc");
    f.PutFile(QStringLiteral("old/") + longName, "x");
    // Record 2001 names a folder missing from the share, 2002 a missing file, 2003 an empty path,
    // 2005 a drive outside the path map, and 2006 a path that climbs with ..; each is logged as an
    // error.
    f.Attachment(2001, 2, 0, TransferFixture::Win(QStringLiteral("gone/")), QStringLiteral("x.doc"));
    f.Attachment(2002, 2, 0, old, QStringLiteral("missing.doc"));
    f.Attachment(2003, 2, 0, QString(), QStringLiteral("x.doc"));
    f.Attachment(2004, 2, 0, old, longName);
    f.Attachment(2005, 2, 0, QStringLiteral("E:\\unmapped\\"), QStringLiteral("here.doc"));
    f.Attachment(2006, 2, 0, TransferFixture::Win(QStringLiteral("old/../old/")), QStringLiteral("here.doc"));
    // A document whose batch row then loses its path.
    f.Document(2007, 2, 0, 72, TransferFixture::Win(QStringLiteral("old/here.doc")));
    f.Sql(QStringLiteral("UPDATE DocumanBatch SET Path = Null WHERE DocumanBatchRef = 72"));
    f.Attachment(2008, 2, 0, old, QStringLiteral("here.doc"));
    // With both the letter date and the diary date null, the record has no date at all.
    f.Sql(QStringLiteral("UPDATE Images SET LetterDate = Null WHERE ImageRef = 2008"));
    f.Sql(QStringLiteral("UPDATE DiaryEntries SET ToDoBy = Null WHERE DiaryRef = 102008"));
    // A folder name past the limit once the destination is added.
    f.Sql(QStringLiteral("INSERT INTO Clients (ClientRef, Surname, Initials) VALUES (3, '%1', 'B')").arg(QString(50, QLatin1Char('S'))));
    // The plan folder adds 52 characters: 20 M, a space, 30 nines and a backslash. These come on
    // top of the 57 characters of the client folder, which is 50 S, then B [3] and a backslash.
    f.Policy(78, 3, QString(30, QLatin1Char('9')), QString(20, QLatin1Char('M')));
    f.Attachment(3001, 3, 78, old, QStringLiteral("here.doc"));

    // The deeper destination lengthens every target path, and only 3001's path crosses the
    // directory limit.
    TransferOptions o = f.Options(QStringLiteral("new/deeper/still"));
    o.planSubfolder = true;
    const TransferResult r = f.Run(o);
    // All nine records fail, and each error line names the folder the record was bound for.
    EXPECT_EQ(r.failed, 9);
    const QString jones = QStringLiteral(": Jones A [2]\\");
    EXPECT_EQ(f.RecordLines(r),
              // The record without a date comes first: a missing date sorts before every date.
              (QStringList{"2008 Error: Missing or invalid document date" + jones,
                           "2001 Error: Cannot navigate to source path provided" + jones,
                           "2002 Error: Cannot find source file at specified location" + jones,
                           "2003 Error: Source path missing from attachment record" + jones,
                           "2004 Error: Revised file and path name exceeds Windows maximum of 128" + jones,
                           "2005 Error: Cannot navigate to source path provided" + jones,
                           "2006 Error: Cannot navigate to source path provided" + jones,
                           "2007 Error: Cannot navigate to source path provided" + jones,
                           "3001 Error: Revised directory path exceeds Windows maximum of 128: " + QString(50, QLatin1Char('S')) +
                               " B [3]\\" + QString(20, QLatin1Char('M')) + " " + QString(30, QLatin1Char('9')) + "\\"}));
}

TEST(DocumentTransfer, ASourceIsNeverCopiedOntoItself) {
    TransferFixture f;
    f.Client(1, QStringLiteral("Smith"));
    f.PutFile(QStringLiteral("docs/a.doc"), "a");
    f.PutFile(QStringLiteral("docs/b.doc"), "b");
    // The same folder under a second name: compared as texts the paths differ, yet the target
    // is the source itself.
    ASSERT_TRUE(QFile::link(f.Local(QStringLiteral("docs")), f.Local(QStringLiteral("alias"))));
    f.Attachment(1001, 1, 0, TransferFixture::Win(QStringLiteral("alias/")), QStringLiteral("a.doc"));
    f.Attachment(1002, 1, 0, TransferFixture::Win(QStringLiteral("docs/")), QStringLiteral("b.doc"));
    // Checked both as a copy and as a move with links; either way, both files must keep their
    // bytes.
    for (const bool move : {false, true}) {
        TransferOptions o = f.Options(QStringLiteral("docs"));
        o.clientSubfolder = false;
        o.maintainLinks = move;
        o.removeOriginals = move;
        const TransferResult r = f.Run(o);
        EXPECT_EQ(f.RecordLines(r),
                  (QStringList{"1001 Error: Source path is the same as Target Path", "1002 Error: Source path is the same as Target Path"}));
        EXPECT_EQ(f.Bytes(QStringLiteral("docs/a.doc")), "a");
        EXPECT_EQ(f.Bytes(QStringLiteral("docs/b.doc")), "b");
    }
}

TEST(DocumentTransfer, ADifferentFileAtTheTargetIsNeverReplaced) {
    for (const bool move : {false, true}) {
        TransferFixture f;
        f.Client(1, QStringLiteral("Smith"));
        f.Attachment(1001, 1, 0, TransferFixture::Win(QStringLiteral("old/")), QStringLiteral("same.doc"));
        f.Attachment(1002, 1, 0, TransferFixture::Win(QStringLiteral("old/")), QStringLiteral("other.doc"));
        f.PutFile(QStringLiteral("old/same.doc"), "same");
        f.PutFile(QStringLiteral("old/other.doc"), "mine");
        // At the target, same.doc matches its source and other.doc does not.
        f.PutFile(QStringLiteral("new/Smith J [1]/same.doc"), "same");
        f.PutFile(QStringLiteral("new/Smith J [1]/other.doc"), "someone else's");
        TransferOptions o = f.Options(QStringLiteral("new"));
        o.maintainLinks = true;
        o.removeOriginals = move;
        const TransferResult r = f.Run(o);
        // The identical file counts as done and its link is rewritten. The different one is an
        // error with code 58 and keeps both its link and its original, even in a move.
        EXPECT_EQ(f.RecordLines(r), (QStringList{"1001 Moved: \\\\fs\\docs\\old\\same.doc -> ...Smith J [1]\\same.doc",
                                                 "1002 Error: File already exists: Smith J [1]\\ (58)"}))
            << move;
        EXPECT_EQ(f.Bytes(QStringLiteral("new/Smith J [1]/other.doc")), "someone else's");
        EXPECT_EQ(f.Bytes(QStringLiteral("old/other.doc")), "mine");
        EXPECT_EQ(f.ImageLink(1002), QStringLiteral("\\\\fs\\docs\\old\\other.doc"));
        EXPECT_EQ(f.ImageLink(1001), kDestination + QStringLiteral("Smith J [1]\\same.doc"));
        EXPECT_EQ(f.Exists(QStringLiteral("old/same.doc")), !move) << "the identical one counts as done";
    }
}

TEST(DocumentTransfer, LinksPointAtTheNewPlaceInTheWindowsFormWithNamesIntact) {
    TransferFixture f;
    AddSmith(f);
    // The name holds characters that CleanName replaces in folder names, yet the file keeps this
    // name both at the target and in its link.
    const QString odd = QStringLiteral("O'Brien's #1 [draft] 100%.doc");
    f.Attachment(1004, 1, 0, TransferFixture::Win(QStringLiteral("old/client1/")), odd);
    f.PutFile(QStringLiteral("old/client1/") + odd, "odd");
    TransferOptions o = f.Options(QStringLiteral("new"));
    o.maintainLinks = true;
    const TransferResult r = f.Run(o);
    EXPECT_EQ(r.transferred, 4);
    EXPECT_EQ(f.ImageLink(1001), kDestination + QStringLiteral("Smith J [1]\\a.doc"));
    // Path alone holds the target folder with its trailing backslash, while the file name stays in
    // DocumentName.
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT Path FROM Images WHERE ImageRef = 1001")), kDestination + QStringLiteral("Smith J [1]\\"));
    EXPECT_EQ(f.ImageLink(1004), kDestination + QStringLiteral("Smith J [1]\\") + odd);
    EXPECT_EQ(f.Bytes(QStringLiteral("new/Smith J [1]/") + odd), "odd");
    // A document's new path goes into its DocumanBatch row, while its Images row keeps the store
    // marker.
    EXPECT_EQ(f.BatchPath(71), kDestination + QStringLiteral("Smith J [1]\\3.tif"));
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT Path FROM Images WHERE ImageRef = 1003")), QStringLiteral("qorDMS"));
    // Every image row gets a LastUpdated stamp.
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM Images WHERE LastUpdated Is Null")), QStringLiteral("0"));
    EXPECT_TRUE(f.Exists(QStringLiteral("old/client1/a.doc")) && f.Exists(QStringLiteral("batch/3.tif"))) << "copies keep originals";
}

TEST(DocumentTransfer, AMoveRemovesTheOriginalOnlyWhenNoOtherRowNamesIt) {
    TransferFixture f;
    AddSmith(f);
    f.Client(2, QStringLiteral("Jones"));
    // Two clients' rows name one file: the first to go gets a copy, the last one moves it.
    f.Attachment(2001, 2, 0, TransferFixture::Win(QStringLiteral("old/client1/")), QStringLiteral("a.doc"));
    TransferOptions o = f.Options(QStringLiteral("new"));
    o.maintainLinks = true;
    o.removeOriginals = true;
    const TransferResult r = f.Run(o);
    // All four records succeed and every original is gone, yet both clients' folders hold the
    // shared letter and each link names its own copy.
    EXPECT_EQ(r.transferred, 4);
    EXPECT_FALSE(f.Exists(QStringLiteral("old/client1/a.doc")));
    EXPECT_FALSE(f.Exists(QStringLiteral("old/client1/b.doc")));
    EXPECT_FALSE(f.Exists(QStringLiteral("batch/3.tif")));
    EXPECT_EQ(f.Bytes(QStringLiteral("new/Smith J [1]/a.doc")), "letter a");
    EXPECT_EQ(f.Bytes(QStringLiteral("new/Jones J [2]/a.doc")), "letter a");
    EXPECT_EQ(f.ImageLink(1001), kDestination + QStringLiteral("Smith J [1]\\a.doc"));
    EXPECT_EQ(f.ImageLink(2001), kDestination + QStringLiteral("Jones J [2]\\a.doc"));
    EXPECT_EQ(f.BatchPath(71), kDestination + QStringLiteral("Smith J [1]\\3.tif"));
}

TEST(DocumentTransfer, EachImageIsHandledOnceWhenItsClientIsInSeveralGroups) {
    TransferFixture f;
    AddSmith(f);
    // Client 1 joins two groups, which doubles its rows in the query's join with
    // ClientGroupEntries.
    f.Group(901, QStringLiteral("North"), 1);
    f.Group(902, QStringLiteral("South"), 1);
    TransferOptions o = f.Options(QStringLiteral("new"));
    const TransferResult r = f.Run(o);
    // Both processed and total stay at 3, so the duplicate rows are dropped whether or not a group
    // is chosen.
    EXPECT_EQ(r.processed, 3);
    EXPECT_EQ(r.total, 3);
    EXPECT_EQ(f.RecordLines(r).size(), 3);
    o.group = 901;
    o.groupCaption = QStringLiteral("North [901]");
    const TransferResult north = f.Run(o);
    EXPECT_EQ(north.processed, 3);
    EXPECT_EQ(f.LogLines(north).value(13), QStringLiteral("Client Group      \t:  North [901]"));
}

TEST(DocumentTransfer, ARunIsRefusedBeforeItTouchesAnything) {
    const struct {
        const char* name;
        std::function<void(TransferFixture&, TransferOptions&)> setUp;
        const char* message;
    } cases[] = {
        {"the user's transaction is open", [](TransferFixture& f, TransferOptions&) { f.session.connection.inTransaction = true; },
         "A transaction is open."},
        {"links to a folder outside the map",
         [](TransferFixture& f, TransferOptions& o) {
             // A real folder that no entry of the path map covers, combined with links being kept.
             o.destination = f.dir.File(QStringLiteral("elsewhere"));
             QDir().mkpath(o.destination);
             o.maintainLinks = true;
         },
         "lies outside every folder of the site's [Path Map]"},
        {"a reference bound that is not digits", [](TransferFixture&, TransferOptions& o) { o.minimumRef = QStringLiteral("1 OR 1=1"); },
         "may hold only the digits"},
        {"no log can be created", [](TransferFixture& f, TransferOptions&) { f.files.FailAt("log", 1); }, "could not be created: Injected failure"},
        {"every log name of the day is taken",
         [](TransferFixture&, TransferOptions& o) {
             // Takes every name from _1 to _1000 for today, the 1000 names UniqueLogName tries, so
             // no log name is left free.
             const QString wanted = QDir(o.destination).filePath(TransferLogFileName(QDate::currentDate()));
             for (int n = 1; n <= 1000; ++n) QFile(QString(wanted).replace(QStringLiteral(".txt"), QStringLiteral("_%1.txt").arg(n))).open(QIODevice::WriteOnly);
         },
         "Every log name of today is taken"},
        {"no destination", [](TransferFixture&, TransferOptions& o) { o.destination.clear(); }, "Choose the destination folder first."},
    };
    // Each case starts from a fresh fixture set up for a move that keeps links and changes one
    // thing. It must leave no file, folder or row changed and must end with a message explaining
    // the refusal.
    for (const auto& c : cases) {
        TransferFixture f;
        AddSmith(f);
        TransferOptions o = f.Options(QStringLiteral("new"));
        o.maintainLinks = true;
        o.removeOriginals = true;
        c.setUp(f, o);
        const auto before = testing::ContentsOf(f.Main());
        // The destination's entries before the run, kept to show that the refusal made no folder
        // or log there.
        const QStringList filesBefore = QDir(f.Local(QStringLiteral("new"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const TransferResult r = f.Run(o);
        EXPECT_FALSE(r.started) << c.name;
        ASSERT_FALSE(f.Messages().isEmpty()) << c.name;
        EXPECT_TRUE(f.Messages().last().contains(QString::fromUtf8(c.message))) << c.name << ": " << f.Messages().last().toStdString();
        EXPECT_EQ(QDir(f.Local(QStringLiteral("new"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore) << c.name;
        EXPECT_TRUE(f.Exists(QStringLiteral("old/client1/a.doc"))) << c.name;
        EXPECT_EQ(testing::ContentsOf(f.Main()), before) << c.name;
    }
}

// Every row names a file that exists, wherever a run stopped.
void ExpectEveryLinkReachable(TransferFixture& f) {
    // Resolves through the map each image link, except rows holding the store marker, and each
    // batch path, and expects a file at every one.
    for (const QString& link : f.Column(QStringLiteral("SELECT Path & DocumentName FROM Images WHERE Path <> 'qorDMS'")))
        EXPECT_TRUE(QFileInfo::exists(*f.map.Resolve(link))) << link.toStdString();
    for (const QString& link : f.Column(QStringLiteral("SELECT Path FROM DocumanBatch")))
        EXPECT_TRUE(QFileInfo::exists(*f.map.Resolve(link))) << link.toStdString();
}

// A record either moved and linked, or untouched: its original where it was and nothing new.
void ExpectUntouched(TransferFixture& f, int imageRef, const QString& relative, const QString& target) {
    // The link still names the original file, the original is present, and no copy exists at the
    // target.
    EXPECT_EQ(f.ImageLink(imageRef), TransferFixture::Win(relative)) << imageRef;
    EXPECT_TRUE(f.Exists(relative)) << imageRef;
    EXPECT_FALSE(f.Exists(target)) << imageRef;
}

TEST(DocumentTransfer, AFailedCopyOrMoveLeavesItsRecordUntouched) {
    // The second copy or link call fails; since 1003 is handled first, that call belongs to 1001.
    for (const char* kind : {"copy", "link"}) {
        TransferFixture f;
        AddSmith(f);
        TransferOptions o = f.Options(QStringLiteral("new"));
        o.maintainLinks = true;
        o.removeOriginals = QLatin1String(kind) == QLatin1String("link");
        f.files.FailAt(kind, 2);
        const TransferResult r = f.Run(o);
        // The error line carries the injected message, the client folder and code 70.
        EXPECT_EQ(f.RecordLines(r).value(1), QStringLiteral("1001 Error: Injected failure: Smith J [1]\\ (70)")) << kind;
        ExpectUntouched(f, 1001, QStringLiteral("old/client1/a.doc"), QStringLiteral("new/Smith J [1]/a.doc"));
        // 1002 still goes through after the failure, and its original is removed only in a move.
        EXPECT_EQ(f.ImageLink(1002), kDestination + QStringLiteral("Smith J [1]\\b.doc")) << kind;
        EXPECT_EQ(f.Exists(QStringLiteral("old/client1/b.doc")), !o.removeOriginals) << kind;
        ExpectEveryLinkReachable(f);
    }
}

TEST(DocumentTransfer, AFailedLinkUpdatePutsTheFileBack) {
    TransferFixture f;
    AddSmith(f);
    // Another user deletes a record's row while the run goes.
    int yields = 0;
    // The first yield deletes 1001's row, so writing its link later finds nothing to update.
    f.onYield = [&] {
        if (++yields == 1) f.Sql(QStringLiteral("DELETE FROM Images WHERE ImageRef = 1001"));
    };
    TransferOptions o = f.Options(QStringLiteral("new"));
    o.maintainLinks = true;
    o.removeOriginals = true;
    const TransferResult r = f.Run(o);
    // The update's error, code 3167, is logged, and the moved file goes back to old with nothing
    // left at the target; 1002's move is unaffected.
    EXPECT_TRUE(f.RecordLines(r).value(1).startsWith(QStringLiteral("1001 Error: The record was changed or deleted by another user")))
        << f.RecordLines(r).value(1).toStdString();
    EXPECT_TRUE(f.RecordLines(r).value(1).endsWith(QStringLiteral(" (3167)")));
    EXPECT_TRUE(f.Exists(QStringLiteral("old/client1/a.doc")));
    EXPECT_FALSE(f.Exists(QStringLiteral("new/Smith J [1]/a.doc")));
    EXPECT_FALSE(f.Exists(QStringLiteral("old/client1/b.doc")));
    ExpectEveryLinkReachable(f);
}

TEST(DocumentTransfer, AFailedCommitLeavesEveryRecordOfItsBatchUntouched) {
    TransferFixture f;
    AddSmith(f);
    TransferOptions o = f.Options(QStringLiteral("new"));
    o.maintainLinks = true;
    o.removeOriginals = true;
    // Batches of two: 1003 and 1001 commit together, and 1002 commits alone.
    o.batchSize = 2;
    // A second workstation reads the file from the second batch on: that commit cannot finish.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(f.paths.main.toUtf8().constData(), &reader), SQLITE_OK);
    int yields = 0;
    f.onYield = [&] {
        if (++yields == 2) {
            // In SQLite, BEGIN alone takes no lock; the SELECT starts the read, and the lock it
            // takes lasts until the COMMIT after the run.
            sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_exec(reader, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        }
    };
    const TransferResult r = f.Run(o);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    const QStringList lines = f.RecordLines(r);
    ASSERT_EQ(lines.size(), 3);
    // The first batch committed and its originals were removed; the second batch's record is left
    // as it was, both its link and its file.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1003 Moved: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1001 Moved: "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1002 Error: "))) << lines[2].toStdString();
    ExpectUntouched(f, 1002, QStringLiteral("old/client1/b.doc"), QStringLiteral("new/Smith J [1]/b.doc"));
    EXPECT_FALSE(f.Exists(QStringLiteral("old/client1/a.doc")));
    ExpectEveryLinkReachable(f);
}

TEST(DocumentTransfer, AKillAtAnyMomentLeavesEveryLinkNamingAFileThatExists) {
    // The moments of a move run in batches of two: placing a file, making a client folder, removing
    // an original after its batch's commit, writing the log.
    const struct {
        const char* kind;
        int at;
    } moments[] = {{"link", 2}, {"link", 3}, {"mkdir", 1}, {"remove", 1}, {"remove", 2}, {"remove", 3}, {"append", 1}};
    for (const auto& moment : moments) {
        TransferFixture f;
        AddSmith(f);
        TransferOptions o = f.Options(QStringLiteral("new"));
        o.maintainLinks = true;
        o.removeOriginals = true;
        o.batchSize = 2;
        // The child process opens the file on its own, as a second workstation would.
        f.session.database->close();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            engine::DBEngine engine;
            platform::ScriptedPrompter prompter;
            platform::NullStatusSink status;
            db::Session session(engine, prompter, status, platform::SettingsStore(f.dir.File(QStringLiteral("child"))));
            session.workspace = engine.defaultWorkspace();
            session.database = session.workspace->openDatabase(f.paths.main);
            testing::FaultyFiles files;
            files.FailAt(moment.kind, moment.at);
            // The chosen call kills the child at once, leaving whatever had been committed and
            // placed up to that moment.
            files.action = [] { raise(SIGKILL); };
            RunDocumentTransfer(session, o, f.map, files);
            // Reached only if no kill happened, a case the parent's signal check then reports.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << moment.kind << moment.at;
        // The parent reopens the file and checks every link. It also checks that the letter and
        // the scan can be read wherever their links now point, old place or new.
        f.session.database = f.session.workspace->openDatabase(f.paths.main);
        ExpectEveryLinkReachable(f);
        // mid strips the share folder and its slash, giving the share-relative path that Bytes
        // expects.
        EXPECT_EQ(f.Bytes(f.map.Resolve(f.ImageLink(1001))->mid(f.share.Path().size() + 1)), "letter a") << moment.kind << moment.at;
        EXPECT_EQ(f.Bytes(f.map.Resolve(f.BatchPath(71))->mid(f.share.Path().size() + 1)), "scan 3") << moment.kind << moment.at;
    }
}

TEST(DocumentTransfer, StopEndsTheRunAfterTheCurrentRecord) {
    TransferFixture f;
    AddSmith(f);
    TransferOptions o = f.Options(QStringLiteral("new"));
    int asked = 0;
    // The stop callback answers true on its third call, so two records are processed and the run
    // is marked stopped.
    const TransferResult r = f.Run(o, {{}, [&asked] { return ++asked > 2; }});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.processed, 2);
    EXPECT_EQ(f.RecordLines(r).size(), 2);
    EXPECT_TRUE(f.LogLines(r).value(19).startsWith(QStringLiteral("Process ended: ")));
}

TEST(DocumentTransfer, ADryRunPrintsWhatItWouldDoAndChangesNothing) {
    TransferFixture f;
    AddSmith(f);
    TransferOptions o = f.Options(QStringLiteral("new"));
    o.maintainLinks = true;
    o.removeOriginals = true;
    o.planSubfolder = true;
    const auto before = testing::ContentsOf(f.Main());
    QStringList printed;
    // Collects each line the dry run would print.
    platform::DryRunOutput output([&printed](const QString& line) { printed.append(line); });
    // A file layer that prints what it would do instead of doing it.
    auto dry = MakeTransferFiles(output);
    // The run's row changes happen inside this transaction and are undone by the rollback below.
    f.session.workspace->beginTrans();
    const TransferResult r = RunDocumentTransfer(f.session, o, f.map, *dry, {});
    f.session.workspace->rollback();
    EXPECT_EQ(testing::ContentsOf(f.Main()), before);
    EXPECT_TRUE(QDir(f.Local(QStringLiteral("new"))).isEmpty());
    EXPECT_TRUE(f.Exists(QStringLiteral("old/client1/a.doc")) && f.Exists(QStringLiteral("batch/3.tif")));

    const TransferResult real = f.Run(o);
    EXPECT_EQ(r.logPath, real.logPath) << "the dry run wrote no log, so the real run takes the same name";
    const QString client = f.Local(QStringLiteral("new/Smith J [1]"));
    // Each folder is announced before the first copy into it: the client folder, then 3.tif, then
    // the plan folder, then a.doc.
    EXPECT_EQ(printed.mid(0, 4), (QStringList{"(dry run: would create the folder " + client + ")",
                                              "(dry run: would copy " + f.Local(QStringLiteral("batch/3.tif")) + " to " + client + "/3.tif)",
                                              "(dry run: would create the folder " + client + "/ABC [P77])",
                                              "(dry run: would copy " + f.Local(QStringLiteral("old/client1/a.doc")) + " to " + client +
                                                  "/ABC [P77]/a.doc)"}));
    // A move shows up as a copy followed by a removal of the original.
    EXPECT_TRUE(printed.contains("(dry run: would remove " + f.Local(QStringLiteral("old/client1/b.doc")) + ")"));
    // Then the log, line for line as the real run wrote it.
    const qsizetype log = printed.indexOf(QRegularExpression(QStringLiteral("^\\(dry run: would write .*PostroomTransfer_.*_1\\.txt, \\d+ bytes\\)$")));
    ASSERT_GE(log, 0) << printed.join(QLatin1Char('\n')).toStdString();
    QStringList logLines;
    for (const QString& line : printed.mid(log + 1)) logLines.append(line.mid(4));
    EXPECT_EQ(logLines.size(), f.LogLines(real).size());
    EXPECT_EQ(logLines.mid(16, 3), f.RecordLines(real));
}

}  // namespace
}  // namespace veranth::wizards
