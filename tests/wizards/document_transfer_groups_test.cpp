/*
 * Tests the client group tree the transfer wizard offers, the check for the document store table,
 * and the harness that lays placeholder files where the attachment and document rows say they are.
 * The group tests insert ClientGroups rows into a RepairFixture database and compare the output of
 * LoadClientGroups after Tree flattens it. The harness tests build rows and a path map in a
 * TransferFixture and run MakeDocsForTest against its scripted file layer. They then read back the
 * files it created, its counts and the messages shown to the user.
 */
#include "wizards/document_transfer_groups.h"

#include "engine/database.h"
#include "tests/wizards/transfer_fixture.h"
#include "wizards/document_transfer_harness.h"

#include <QDir>

#include <gtest/gtest.h>

namespace veranth::wizards {
namespace {

using testing::RepairFixture;
using testing::TransferFixture;

// Flattens the nodes into one line each so a whole tree compares in one assertion: two spaces per
// depth, then text|key|parentKey, with |bold added for bold nodes; a bold depth-1 node North with
// key D1R900 under P1 becomes "  North|D1R900|P1|bold".
QStringList Tree(const std::vector<ClientGroupNode>& nodes) {
    QStringList lines;
    for (const ClientGroupNode& n : nodes)
        lines.append(QString(2 * n.depth, QLatin1Char(' ')) + n.text + QLatin1Char('|') + n.key + QLatin1Char('|') + n.parentKey +
                     (n.bold ? QStringLiteral("|bold") : QString()));
    return lines;
}

TEST(DocumentTransferGroups, TheTreeHoldsEveryGroupUnderItsParentInNameOrder) {
    RepairFixture f;
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (900, 'North', Null)"));
    // A parent of 0 and a Null parent both make a top-level group, as North and South show below.
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (901, 'South', 0)"));
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (902, 'Leeds', 900)"));
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (903, 'Bradford', 900)"));
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (904, 'Headingley', 902)"));
    // Groups that are each other's parents, and one that is its own: no top-level group leads to them.
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (905, 'Loop A', 906)"));
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (906, 'Loop B', 905)"));
    const auto nodes = LoadClientGroups(f.Main());
    // The root All Clients comes first. Top-level groups are bold and deeper ones are not.
    // Siblings sort by name, so Bradford precedes Leeds despite its higher ref. Keys carry depth
    // and ref, as in D2R903. Neither loop group appears.
    EXPECT_EQ(Tree(nodes), (QStringList{"All Clients|P1||bold", "  North|D1R900|P1|bold", "    Bradford|D2R903|D1R900",
                                        "    Leeds|D2R902|D1R900", "      Headingley|D3R904|D2R902", "  South|D1R901|P1|bold"}));
    // The root stands for no group, reported as -1 and captioned without a ref; index 3 is Leeds
    // in the order above, and its caption adds its ref in brackets.
    EXPECT_EQ(nodes[0].Group(), -1);
    EXPECT_EQ(nodes[0].Caption(), QStringLiteral("All Clients"));
    EXPECT_EQ(nodes[3].Group(), 902);
    EXPECT_EQ(nodes[3].Caption(), QStringLiteral("Leeds [902]"));
}

TEST(DocumentTransferGroups, AGroupAmongItsOwnAncestorsIsLeftOut) {
    // Without a key on ClientGroups (as on some servers) one group can have two rows, one of
    // them under its own descendant: the tree stops there instead of recursing for ever.
    RepairFixture f;
    // Recreated without a primary key so that the duplicate ref 900 can be inserted.
    f.Main().execute(QStringLiteral("DROP TABLE ClientGroups"));
    f.Sql(QStringLiteral("CREATE TABLE ClientGroups (ClGroupRef Long, ClGroupName Text(50), ParentGroupRef Long)"));
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (900, 'North', 0)"));
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (902, 'Leeds', 900)"));
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (900, 'North again', 902)"));
    // The North again row would put 900 under its own child 902; it is dropped rather than
    // repeating the North subtree beneath Leeds.
    EXPECT_EQ(Tree(LoadClientGroups(f.Main())), (QStringList{"All Clients|P1||bold", "  North|D1R900|P1|bold", "    Leeds|D2R902|D1R900"}));
}

TEST(DocumentTransferGroups, AMissingDocumentStoreIsASilentNo) {
    RepairFixture f;
    // The table exists in a fresh fixture; once it is dropped the check returns false without
    // showing the user any message.
    EXPECT_TRUE(DocumanBatchAvailable(f.session));
    f.Main().execute(QStringLiteral("DROP TABLE DocumanBatch"));
    EXPECT_FALSE(DocumanBatchAvailable(f.session));
    EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('\n')).toStdString();
}

TEST(DocumentTransferHarness, MakesOnlyMissingFilesAndFoldersBelowTheMappedFolder) {
    TransferFixture f;
    f.Client(1, QStringLiteral("Smith"));
    f.Attachment(1001, 1, 0, TransferFixture::Win(QStringLiteral("old/client1/")), QStringLiteral("a.doc"));
    // Win turns a share-relative path into its Windows form below \\fs\docs, as the expected file
    // contents show; this folder differs from the first only in case.
    f.Attachment(1002, 1, 0, TransferFixture::Win(QStringLiteral("OLD/Client1")), QStringLiteral("b.doc"));
    f.Attachment(1003, 1, 0, TransferFixture::Win(QStringLiteral("old/client1/")), QStringLiteral("real.doc"));
    f.Document(1004, 1, 0, 71, TransferFixture::Win(QStringLiteral("batch/2004/3.tif")));
    // A document row whose Path holds the store marker rather than a folder, so no folder of that
    // name may be made.
    f.Sql(QStringLiteral("INSERT INTO Images (ImageRef, Path, DocumentName) VALUES (1005, 'AltDMS', 'x.doc')"));
    // An existing file, which the harness must count as present and leave alone.
    f.PutFile(QStringLiteral("old/client1/real.doc"), "a firm's document");

    const HarnessResult r = MakeDocsForTest(f.session, f.map, f.files);
    // The created count covers a.doc, b.doc and 3.tif; the present count covers only real.doc.
    EXPECT_EQ(r.created, 3);
    EXPECT_EQ(r.present, 1);
    EXPECT_FALSE(r.cancelled);
    // Each placeholder holds Test, the row's Windows path and a CRLF line end.
    EXPECT_EQ(f.Bytes(QStringLiteral("old/client1/a.doc")), "Test \\\\fs\\docs\\old\\client1\\a.doc\r\n");
    EXPECT_EQ(f.Bytes(QStringLiteral("old/client1/b.doc")), "Test \\\\fs\\docs\\OLD\\Client1\\b.doc\r\n")
        << "a folder spelt in another case is the same folder";
    EXPECT_EQ(f.Bytes(QStringLiteral("batch/2004/3.tif")), "Test \\\\fs\\docs\\batch\\2004\\3.tif\r\n");
    EXPECT_EQ(f.Bytes(QStringLiteral("old/client1/real.doc")), "a firm's document") << "an existing file is never replaced";
    EXPECT_FALSE(QDir(f.share.Path()).exists(QStringLiteral("AltDMS"))) << "document rows name the store, not a folder";
    EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('\n')).toStdString();
}

TEST(DocumentTransferHarness, AFailureAsksRetryOrCancel) {
    TransferFixture f;
    f.Client(1, QStringLiteral("Smith"));
    f.Attachment(1001, 1, 0, TransferFixture::Win(QStringLiteral("old/")), QStringLiteral("b.doc"));
    f.Attachment(1002, 1, 0, TransferFixture::Win(QStringLiteral("old/")), QStringLiteral("c.doc"));
    f.Attachment(1003, 1, 0, QStringLiteral("E:\\unmapped\\"), QStringLiteral("a.doc"));
    // The first create call fails. The scripted answers below are consumed in order: ok retries
    // that file, and cancel ends the run at the unmapped path.
    f.files.FailAt("create", 1);
    // Retry after the first failure of b.doc succeeds; the unmapped folder is cancelled.
    f.Answer("ok");
    f.Answer("cancel");
    const HarnessResult r = MakeDocsForTest(f.session, f.map, f.files);
    const QStringList messages = f.Messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("[Err 70] Injected failure")));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("[Err 76] Path not found: E:\\unmapped\\")));
    EXPECT_TRUE(r.cancelled);
    // Both old files exist after the retry, so created is 2 while the run is still marked
    // cancelled.
    EXPECT_EQ(r.created, 2);
    EXPECT_TRUE(f.Exists(QStringLiteral("old/b.doc")) && f.Exists(QStringLiteral("old/c.doc")));
}

TEST(DocumentTransferHarness, AMappedFolderThatIsMissingIsNeverMade) {
    TransferFixture f;
    f.Client(1, QStringLiteral("Smith"));
    // The share is mapped onto a folder that does not exist, as when the share is not mounted.
    const platform::PathMap unmounted({{QStringLiteral("\\\\fs\\docs"), f.share.Path() + QStringLiteral("/not-mounted")}});
    f.Attachment(1001, 1, 0, TransferFixture::Win(QStringLiteral("old/")), QStringLiteral("a.doc"));
    const HarnessResult r = MakeDocsForTest(f.session, unmounted, f.files);
    EXPECT_TRUE(r.cancelled);
    // The harness cancels with a single message instead of creating the mapped folder.
    EXPECT_FALSE(QFileInfo::exists(f.share.Path() + QStringLiteral("/not-mounted")));
    ASSERT_EQ(f.Messages().size(), 1);
    EXPECT_TRUE(f.Messages()[0].contains(QStringLiteral("is missing (is the share mounted?)"))) << f.Messages()[0].toStdString();
}

}  // namespace
}  // namespace veranth::wizards
