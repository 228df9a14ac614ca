/*
 * Tests the pure helpers behind the document transfer. They cover how client, plan and file names
 * are made fit for Windows, how full paths split and how log names are chosen. They also cover how
 * the selection query is built from the wizard's options, which reference bounds are accepted and
 * which image rows count as documents. Most cases are tables checked in a loop. The query test
 * also runs every built statement against sample rows in a RepairFixture database, checking both
 * the statement's text and the ImageRefs it returns.
 */
#include "wizards/document_transfer_names.h"

#include "engine/database.h"
#include "engine/recordset.h"
#include "tests/repairs/repair_fixture.h"

#include <QSet>

#include <gtest/gtest.h>

namespace veranth::wizards {
namespace {

using engine::Value;

// Turn C strings and ints into engine values for TransferRecord fields; a null pointer gives a
// null Value, so cases can tell a missing field from an empty one.
Value S(const char* text) { return text ? Value(QString::fromUtf8(text)) : Value::null(); }
Value L(int v) { return Value::longValue(v); }

TEST(DocumentTransferNames, CleanNameReplacesWhatWindowsRefusesInANameAndDropsTabs) {
    const struct {
        const char* in;
        const char* replacement;
        const char* out;
    } cases[] = {
        {"Smith & Jones", "_", "Smith and Jones"},
        {"A&B", "_", "A_B"},
        {"Smith J & M Smith [12]", "_", "Smith J and M Smith [12]"},
        {"a<b>c\"d/e\\f*g?h|i:j#k%l&m{n}o~p", "_", "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p"},
        {"O'Brien [Jnr].", "_", "O'Brien [Jnr]."},
        {"tab\there", "_", "tabhere"},
        {"x:y", "-", "x-y"},
        {"x:y", "*", "x_y"},  // a replacement Windows refuses itself is not used
        {"x:y", "", "xy"},
        {"", "_", ""},
    };
    // The cases cover several rules. A spaced ampersand becomes and, while a bare one becomes the
    // replacement. Tabs are dropped rather than replaced. A refused replacement such as * falls
    // back to _. An empty replacement deletes the character.
    for (const auto& c : cases)
        EXPECT_EQ(CleanName(QString::fromUtf8(c.in), QString::fromUtf8(c.replacement)), QString::fromUtf8(c.out)) << c.in;
}

TEST(DocumentTransferNames, ClientAndPlanFolderNames) {
    // Builds a record holding only the client fields and returns its folder name.
    const auto client = [](Value ref, const char* surname, const char* initials, const char* partnerSurname, const char* partnerInitials) {
        TransferRecord r;
        r.clientRef = ref, r.surname = S(surname), r.initials = S(initials), r.partnerSurname = S(partnerSurname);
        r.partnerInitials = S(partnerInitials);
        return ClientFolderName(r);
    };
    // Surname and initials are trimmed and joined with a space. A partner adds and, then the
    // partner initials and the partner surname, skipping either one when blank. The ref follows in
    // brackets.
    EXPECT_EQ(client(L(1234), "Smith", "J", "Smith", "M"), QStringLiteral("Smith J and M Smith [1234]"));
    EXPECT_EQ(client(L(1234), " Smith ", " J ", nullptr, nullptr), QStringLiteral("Smith J [1234]"));
    EXPECT_EQ(client(L(7), "Jones", "A", "  ", "K"), QStringLiteral("Jones A and K [7]"));
    EXPECT_EQ(client(L(7), "Jones", "A", "Brown", ""), QStringLiteral("Jones A and Brown [7]"));
    EXPECT_EQ(client(L(8), "Ab:c/d", "E", nullptr, nullptr), QStringLiteral("Ab_c_d E [8]"));
    // All-null names still leave the two separating spaces before the ref; a null client ref gives
    // the fixed [No Client] whatever the names.
    EXPECT_EQ(client(L(9), nullptr, nullptr, nullptr, nullptr), QStringLiteral("  [9]"));
    EXPECT_EQ(client(Value::null(), "Smith", "J", nullptr, nullptr), QStringLiteral("[No Client]"));

    const auto plan = [](Value ref, const char* number, const char* manager) {
        TransferRecord r;
        r.policyRef = ref, r.policyNumber = S(number), r.managerShortName = S(manager);
        return PlanFolderName(r);
    };
    // A plan folder is the manager short name followed by the policy number. A number that is a
    // lone dot, empty or null is replaced by [P77], the policy ref in brackets. A missing or empty
    // manager becomes [No Manager]. Both parts are cleaned with _, as the 12/345 case shows.
    EXPECT_EQ(plan(L(77), ".", "ABC"), QStringLiteral("ABC [P77]"));
    EXPECT_EQ(plan(L(77), " P123 ", "ABC"), QStringLiteral("ABC P123"));
    EXPECT_EQ(plan(L(77), "P123", nullptr), QStringLiteral("[No Manager] P123"));
    EXPECT_EQ(plan(L(77), "", ""), QStringLiteral("[No Manager] [P77]"));
    EXPECT_EQ(plan(L(77), nullptr, "ABC"), QStringLiteral("ABC [P77]"));
    EXPECT_EQ(plan(L(77), "12/345", "A&B"), QStringLiteral("A_B 12_345"));
    // A null policy ref overrides every other field.
    EXPECT_EQ(plan(Value::null(), "P123", "ABC"), QStringLiteral("[No Policy]"));
}

TEST(DocumentTransferNames, PathsSplitAtTheLastBackslash) {
    const struct {
        const char* full;
        const char* folder;
        const char* name;
    } cases[] = {
        {"\\\\fs\\docs\\batch\\3.tif", "\\\\fs\\docs\\batch\\", "3.tif"},
        {"C:\\a.tif", "C:\\", "a.tif"},
        {"C:\\folder\\", "C:\\folder\\", ""},
        {"a.tif", "", ""},
        {"", "", ""},
    };
    // The folder keeps its trailing backslash and the name is whatever follows it. A path with no
    // backslash gives an empty folder and an empty name. In every case here, full is the input
    // unchanged.
    for (const auto& c : cases) {
        const PathTriple t = SplitFullPath(QString::fromUtf8(c.full));
        EXPECT_EQ(t.folder, QString::fromUtf8(c.folder)) << c.full;
        EXPECT_EQ(t.name, QString::fromUtf8(c.name)) << c.full;
        EXPECT_EQ(t.full, QString::fromUtf8(c.full));
    }
    // A backslash is appended only when one is missing; an empty path stays empty rather than
    // becoming a lone backslash.
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("C:\\x")), QStringLiteral("C:\\x\\"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("C:\\x\\")), QStringLiteral("C:\\x\\"));
    EXPECT_EQ(AddTrailingBackslash(QString()), QString());
}

TEST(DocumentTransferNames, LogNamesCarryTheDayAndTheFirstFreeNumber) {
    // The name carries the day as two digits, then an English month abbreviation and a four-digit
    // year.
    EXPECT_EQ(TransferLogFileName(QDate(2026, 12, 9)), QStringLiteral("PostroomTransfer_09Dec2026.txt"));
    EXPECT_EQ(TransferLogFileName(QDate(2004, 1, 15)), QStringLiteral("PostroomTransfer_15Jan2004.txt"));

    QSet<QString> taken;
    const auto exists = [&taken](const QString& path) { return taken.contains(path); };
    const QString wanted = QStringLiteral("/share/new.docs/PostroomTransfer_09Dec2026.txt");
    // Even with nothing taken the first answer is _1, never the wanted name itself; with _1 and _2
    // taken the answer is _3.
    EXPECT_EQ(UniqueLogName(wanted, exists), QStringLiteral("/share/new.docs/PostroomTransfer_09Dec2026_1.txt"));
    taken << QStringLiteral("/share/new.docs/PostroomTransfer_09Dec2026_1.txt") << QStringLiteral("/share/new.docs/PostroomTransfer_09Dec2026_2.txt");
    EXPECT_EQ(UniqueLogName(wanted, exists), QStringLiteral("/share/new.docs/PostroomTransfer_09Dec2026_3.txt"));
    // A dot in a folder's name is not the file's extension.
    EXPECT_EQ(UniqueLogName(QStringLiteral("/share/new.docs/log"), exists), QStringLiteral("/share/new.docs/log_1"));
    EXPECT_EQ(UniqueLogName(QStringLiteral("/x/a.b.txt"), exists), QStringLiteral("/x/a.b_1.txt"));
    int asked = 0;
    // When every probe reports the name as taken, the search gives up after 1000 names and returns
    // an empty string.
    EXPECT_EQ(UniqueLogName(wanted, [&asked](const QString&) { return ++asked > 0; }), QString());
    EXPECT_EQ(asked, 1000);
}

// The expected statement selects images with their diary entry, type, category, client, group
// entry, document batch and plan. These are joined with LEFT JOIN, so rows lacking any of them
// still come back. Only rows with a Path are kept.
const QString kSelect = QStringLiteral(
    "SELECT i.ImageRef, i.Path AS iPath, i.DocumentName AS iDocumentName, i.LetterDate AS iLetterDate, i.Subject AS iSubject, "
    "de.DiaryRef, de.ToDoBy AS deDiaryDate, de.Subject AS deSubject, dt.TypeName AS dtType, dtc.CategoryName AS dtCategory, "
    "c.ClientRef, c.AccountNumber, c.Surname AS cClientSurname, c.Initials AS cClientInitials, "
    "c.PartnerSurname AS cPartnerSurname, c.PartnerInitials AS cPartnerInitials, db.DocumanBatchRef, db.Path AS dbPath, "
    "de.PolicyRef , p.PolicyNumber, s.SchemeRef, s.SchemeName, m.ShortName "
    "FROM ((((((Images AS i LEFT JOIN DiaryEntries AS de ON i.DiaryRef = de.DiaryRef) "
    "LEFT JOIN DiaryTypes AS dt ON de.DiaryTypeRef = dt.DiaryTypeRef) "
    "LEFT JOIN DiaryTypeCategories AS dtc ON dt.DiaryTypeCategoryRef = dtc.DiaryTypeCategoryRef) "
    "LEFT JOIN Clients AS c ON de.ClientRef = c.ClientRef) LEFT JOIN ClientGroupEntries cge ON c.ClientRef = cge.ClientRef) "
    "LEFT JOIN DocumanBatch AS db ON i.DocumentNumber = db.DocumanBatchRef) "
    "LEFT JOIN ((Policies p LEFT JOIN Schemes s ON p.SchemeRef = s.SchemeRef) "
    "LEFT JOIN Managers m ON m.ManagerRef = s.ManagerRef) ON p.PolicyRef = de.PolicyRef WHERE i.Path IS NOT NULL ");
// Rows sort by client, then plan, then letter date; the selection's conditions go between kSelect
// and this clause.
const QString kOrder = QStringLiteral("ORDER BY c.ClientRef ASC, p.PolicyRef ASC, i.LetterDate ASC");

// One selection, paired with the conditions it must add and the rows it must return.
struct QueryCase {
    const char* name;
    TransferSelection selection;
    QString conditions;
    QStringList refs;  // the ImageRefs the sample rows below give, in order
};

TEST(DocumentTransferNames, TheSelectionQueryInEachFormRunsOnANativeFile) {
    testing::RepairFixture f;
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (901, 'North', 0)"));
    f.Sql(QStringLiteral("INSERT INTO Clients (ClientRef, Surname) VALUES (1, 'Smith')"));
    f.Sql(QStringLiteral("INSERT INTO Clients (ClientRef, Surname) VALUES (2, 'Jones')"));
    f.Sql(QStringLiteral("INSERT INTO ClientGroupEntries (ClientRef, ClGroupRef) VALUES (1, 901)"));
    f.Sql(QStringLiteral("INSERT INTO DiaryEntries (DiaryRef, ClientRef) VALUES (11, 1)"));
    f.Sql(QStringLiteral("INSERT INTO DiaryEntries (DiaryRef, ClientRef) VALUES (12, 2)"));
    f.Sql(QStringLiteral("INSERT INTO DocumanBatch (DocumanBatchRef, Path) VALUES (71, 'C:\\b\\1.tif')"));
    f.Sql(QStringLiteral("INSERT INTO Images (ImageRef, Path, DocumentName, DiaryRef, LetterDate) VALUES (100, 'C:\\a\\', 'x.doc', 11, #2004-01-01#)"));
    // Image 200 is a document of store batch 71, image 300 belongs to client 2 who is in no group,
    // and image 400 has no Path and so never appears.
    f.Sql(QStringLiteral("INSERT INTO Images (ImageRef, Path, DocumentName, DiaryRef, DocumentNumber, LetterDate) VALUES (200, 'qorDMS', '', 11, 71, #2004-01-02#)"));
    f.Sql(QStringLiteral("INSERT INTO Images (ImageRef, Path, DocumentName, DiaryRef) VALUES (300, 'C:\\a\\', 'y.doc', 12)"));
    f.Sql(QStringLiteral("INSERT INTO Images (ImageRef, DocumentName, DiaryRef) VALUES (400, 'z.doc', 12)"));

    // The first flag keeps attachments and the second keeps documents, as the documents-only and
    // attachments-only cases show. A group of -1 adds no group condition, and an empty bound adds
    // no ref condition.
    const QueryCase cases[] = {
        {"no condition", {}, QString(), {"100", "200", "300"}},
        {"a group", {true, true, 901, {}, {}}, QStringLiteral("AND cge.ClGroupRef = 901 "), {"100", "200"}},
        {"documents only", {false, true, -1, {}, {}}, QStringLiteral("AND db.DocumanBatchRef IS NOT NULL "), {"200"}},
        {"attachments only", {true, false, -1, {}, {}}, QStringLiteral("AND db.DocumanBatchRef IS NULL "), {"100", "300"}},
        {"a minimum", {true, true, -1, QStringLiteral("200"), {}}, QStringLiteral("AND i.ImageRef => 200 "), {"200", "300"}},
        {"a maximum", {true, true, -1, {}, QStringLiteral("200")}, QStringLiteral("AND i.ImageRef <= 200 "), {"100", "200"}},
        {"all together",
         {true, false, 901, QStringLiteral("50"), QStringLiteral("150")},
         QStringLiteral("AND cge.ClGroupRef = 901 AND db.DocumanBatchRef IS NULL AND i.ImageRef => 50 AND i.ImageRef <= 150 "),
         {"100"}},
    };
    for (const QueryCase& c : cases) {
        const QString sql = BuildTransferQuery(c.selection);
        EXPECT_EQ(sql, kSelect + c.conditions + kOrder) << c.name;
        QStringList refs;
        // Running the text shows the built SQL parses on the native engine, on top of matching the
        // expected text.
        EXPECT_NO_THROW(refs = f.Column(sql)) << c.name;
        EXPECT_EQ(refs, c.refs) << c.name;
    }
}

TEST(DocumentTransferNames, ReferenceBoundsAreDigitsOnly) {
    // Only ASCII digits pass, with the empty string allowed. A sign, a space, an exponent, extra
    // SQL and digits of another script are all refused.
    for (const char* good : {"", "0", "12000001"}) EXPECT_TRUE(IsReferenceBound(QString::fromUtf8(good))) << good;
    for (const char* bad : {"-1", "1 OR 1=1", "1e5", " 1", "١٢"}) EXPECT_FALSE(IsReferenceBound(QString::fromUtf8(bad))) << bad;
}

TEST(DocumentTransferNames, OnlyTheStoreMarkersSpeltExactlyAreDocuments) {
    const auto document = [](Value path) {
        TransferRecord r;
        r.iPath = path;
        return IsDocument(r);
    };
    // Only the two markers, spelt exactly, count as documents; another case, a folder that
    // contains a marker, or a null Path is treated as an attachment.
    EXPECT_TRUE(document(S("qorDMS")));
    EXPECT_TRUE(document(S("AltDMS")));
    EXPECT_FALSE(document(S("QORDMS")));
    EXPECT_FALSE(document(S("C:\\qorDMS\\")));
    EXPECT_FALSE(document(Value::null()));
}

}  // namespace
}  // namespace veranth::wizards
