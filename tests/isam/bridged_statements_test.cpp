// Statements on a native file that read and write tables of other kinds: imports, exports and
// attached dBase or text tables, the way the import and export windows and the utilities use them.
#include "isam_fixture.h"

using namespace veranth::engine;
using namespace veranth::engine::isam::testing;

namespace {

// A native database plus a dBase IV folder holding cust with three rows: IDs 1 to 3, where Jones
// (ID 3) has a Null Joined date.
class BridgedStatements : public IsamFixture {
protected:
    // Cust is written through its own connection and closed, so the tests reach its rows only
    // through bridged statements or a fresh open.
    void SetUp() override {
        native = engine.createDatabase(path(QStringLiteral("main.mdb")));
        dbfFolder = folder(QStringLiteral("dbf"));
        auto dbf = engine.openDatabase(dbfFolder, 0, false, QStringLiteral("dBase IV;"));
        auto t = dbf->createTableDef(QStringLiteral("cust"));
        t->fields().append(t->createField(QStringLiteral("ID"), FieldType::Long));
        t->fields().append(t->createField(QStringLiteral("Name"), FieldType::Text, 20));
        t->fields().append(t->createField(QStringLiteral("Joined"), FieldType::Date));
        t->fields().append(t->createField(QStringLiteral("Balance"), FieldType::Double));
        dbf->tableDefs().append(t);
        auto rs = dbf->openRecordset(QStringLiteral("cust"), RecordsetType::Dynaset);
        const std::vector<std::vector<Value>> rows = {
            {Value::longValue(1), Value(QStringLiteral("O'Brien")), Value::date(toDate(Value(QStringLiteral("2004-01-05")))), Value::doubleValue(12.5)},
            {Value::longValue(2), Value(QStringLiteral("Smith")), Value::date(toDate(Value(QStringLiteral("2010-06-30")))), Value::doubleValue(-3)},
            {Value::longValue(3), Value(QStringLiteral("Jones")), Value::null(), Value::doubleValue(0)},
        };
        for (const auto& row : rows) {
            rs->addNew();
            // Values are set by position, so each row must follow the order in which the fields
            // were appended: ID, Name, Joined, Balance.
            for (size_t i = 0; i < row.size(); ++i) rs->field(static_cast<int>(i))->setValue(row[i]);
            rs->update();
        }
        rs->close();
        dbf->close();
    }
    // Text placed before a table name, so that "%1.cust" becomes [dBase IV;database=<folder>].cust
    // in a statement run on native.
    QString dbfPrefix() const { return QStringLiteral("[dBase IV;database=%1]").arg(dbfFolder); }
    // Opens the folder anew on each call, so the rows are read from the dBase file as it now
    // stands and not through native.
    std::vector<std::vector<Value>> dbfRows(const QString& table) {
        auto dbf = engine.openDatabase(dbfFolder, 0, false, QStringLiteral("dBase IV;"));
        return rowsOf(*dbf, table);
    }

    std::shared_ptr<Database> native;
    QString dbfFolder;
};

TEST_F(BridgedStatements, ImportCopiesRowsAndTypesFromAnotherKind) {
    // SELECT INTO creates Imported in native; its field types come from the dBase fields, and the
    // test checks Long and Date.
    native->execute(QStringLiteral("SELECT * INTO Imported FROM %1.cust").arg(dbfPrefix()));
    EXPECT_EQ(native->recordsAffected(), 3);
    auto imported = native->tableDefs().item(QStringLiteral("Imported"));
    EXPECT_EQ(imported->fields().item(QStringLiteral("ID"))->type(), FieldType::Long);
    EXPECT_EQ(imported->fields().item(QStringLiteral("Joined"))->type(), FieldType::Date);
    // ORDER BY ID fixes the row order: index 0 is O'Brien, whose quote must survive, and index 2
    // is Jones, whose Null date must stay Null.
    const auto rows = rowsOf(*native, QStringLiteral("SELECT ID, Name, Joined FROM Imported ORDER BY ID"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(toText(rows[0][1]), QStringLiteral("O'Brien"));
    EXPECT_EQ(rows[0][2], Value::date(toDate(Value(QStringLiteral("2004-01-05")))));
    EXPECT_TRUE(rows[2][2].isNull());
}

TEST_F(BridgedStatements, ReadsJoinAndFilterAcrossKinds) {
    native->execute(QStringLiteral("CREATE TABLE Orders (OrderID LONG, CustID LONG, Amount CURRENCY)"));
    native->execute(QStringLiteral("INSERT INTO Orders VALUES (10, 2, 5.25)"));
    native->execute(QStringLiteral("INSERT INTO Orders VALUES (11, 2, 1.5)"));
    native->execute(QStringLiteral("INSERT INTO Orders VALUES (12, 1, 7)"));
    // Joins native Orders with cust. Like 'S*' keeps only Smith (ID 2), so orders 10 and 11 are
    // summed: 5.25 + 1.5 = 6.75.
    const auto rows = rowsOf(*native, QStringLiteral("SELECT c.Name, SUM(o.Amount) AS Total FROM Orders AS o INNER JOIN "
                                                     "%1.cust AS c ON c.ID = o.CustID WHERE c.Name Like 'S*' GROUP BY c.Name")
                                          .arg(dbfPrefix()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(toText(rows[0][0]), QStringLiteral("Smith"));
    // Currency counts ten-thousandths, so 6.75 is Currency{67500}.
    EXPECT_EQ(rows[0][1], Value::currency(Currency{67500}));
}

TEST_F(BridgedStatements, ExportMakesTheTableInTheOtherKind) {
    native->execute(QStringLiteral("CREATE TABLE Rates (Code TEXT(4), Rate DOUBLE)"));
    native->execute(QStringLiteral("INSERT INTO Rates VALUES ('A', 1.5)"));
    native->execute(QStringLiteral("INSERT INTO Rates VALUES ('B', 2.25)"));
    native->execute(QStringLiteral("SELECT * INTO %1.rates FROM Rates").arg(dbfPrefix()));
    EXPECT_EQ(native->recordsAffected(), 2);
    // The name is compared without regard to case because the driver chooses the case of the file
    // name.
    EXPECT_TRUE(filesIn(dbfFolder).contains(QStringLiteral("RATES.DBF"), Qt::CaseInsensitive));
    const auto rows = dbfRows(QStringLiteral("rates"));
    ASSERT_EQ(rows.size(), 2u);
    // Rows read back in the order they were inserted, so index 1 is code B.
    EXPECT_EQ(toText(rows[1][0]), QStringLiteral("B"));
    EXPECT_DOUBLE_EQ(toDouble(rows[1][1]), 2.25);
    // The table is there now, so a second export is refused rather than doubling its rows.
    EXPECT_EQ(errorOf([&] { native->execute(QStringLiteral("SELECT * INTO %1.rates FROM Rates").arg(dbfPrefix())); }).number,
              err::kTableExists);
    // The row count is still 2, which shows that the refused export added nothing.
    EXPECT_EQ(dbfRows(QStringLiteral("rates")).size(), 2u);
}

TEST_F(BridgedStatements, InsertUpdateAndDeleteWriteTheOtherKindsRows) {
    // Joined is left out, so Khan's date is not set; Khan becomes the fourth record.
    native->execute(QStringLiteral("INSERT INTO %1.cust (ID, Name, Balance) VALUES (4, 'Khan', 0)").arg(dbfPrefix()));
    native->execute(QStringLiteral("UPDATE %1.cust SET Balance = Balance + 1 WHERE ID >= 2").arg(dbfPrefix()));
    // The update matches IDs 2, 3 and 4, so it affects 3 rows; Jones is still present because the
    // delete comes after.
    EXPECT_EQ(native->recordsAffected(), 3);
    native->execute(QStringLiteral("DELETE FROM %1.cust WHERE Name = 'Jones'").arg(dbfPrefix()));
    const auto rows = dbfRows(QStringLiteral("cust"));
    // After the delete: O'Brien keeps 12.5 (ID 1 is not matched), Smith has -3 + 1 = -2, and Khan
    // has 0 + 1 = 1 and reads last at index 2.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(toDouble(rows[0][3]), 12.5);
    EXPECT_DOUBLE_EQ(toDouble(rows[1][3]), -2);
    EXPECT_EQ(toText(rows[2][1]), QStringLiteral("Khan"));
    EXPECT_DOUBLE_EQ(toDouble(rows[2][3]), 1);
}

TEST_F(BridgedStatements, WorksInsideAnOpenTransaction) {
    // The transaction is opened on the engine, so it covers native; Kept is made inside it and
    // must be gone after the rollback.
    engine.beginTrans();
    const auto rows = rowsOf(*native, QStringLiteral("SELECT Name FROM %1.cust WHERE ID = 3").arg(dbfPrefix()));
    ASSERT_EQ(rows.size(), 1u);
    native->execute(QStringLiteral("SELECT ID INTO Kept FROM %1.cust").arg(dbfPrefix()));
    engine.rollback();
    // The table list is reloaded before the check, so a stale cached entry for Kept cannot make
    // the test pass.
    native->tableDefs().refresh();
    EXPECT_FALSE(native->tableDefs().contains(QStringLiteral("Kept")));
    // The rolled-back transaction took the virtual tables with it; the next statement makes them again.
    EXPECT_EQ(rowsOf(*native, QStringLiteral("SELECT * FROM %1.cust").arg(dbfPrefix())).size(), 3u);
}

TEST_F(BridgedStatements, AnAttachedDbfTableOpensAndTakesPartInStatements) {
    auto link = native->createTableDef(QStringLiteral("Customers"));
    // The connect string names the folder and the source table maps the local name Customers to
    // cust; the UPDATE through the link must reach the dBase file.
    link->setConnect(QStringLiteral("dBase IV;DATABASE=%1").arg(dbfFolder));
    link->setSourceTableName(QStringLiteral("cust"));
    native->tableDefs().append(link);
    auto rs = native->openRecordset(QStringLiteral("Customers"), RecordsetType::Dynaset);
    EXPECT_EQ(toText(rs->field(QStringLiteral("Name"))->value()), QStringLiteral("O'Brien"));
    native->execute(QStringLiteral("UPDATE Customers SET Name = 'Smyth' WHERE ID = 2"));
    const auto rows = rowsOf(*native, QStringLiteral("SELECT Name FROM Customers WHERE ID = 2"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(toText(rows[0][0]), QStringLiteral("Smyth"));
}

// Each statement must raise the listed engine error: a kind with no driver, an ODBC source that
// does not exist, a table absent from a real folder, and a folder that does not exist.
TEST_F(BridgedStatements, UnknownKindsAndMissingTablesAreTheEnginesErrors) {
    struct Case {
        QString statement;
        int number;
    } cases[] = {
        {QStringLiteral("SELECT * FROM [Btrieve;database=%1].cust").arg(path(QStringLiteral("x.ddf"))), err::kIsamNotFound},
        {QStringLiteral("SELECT * FROM [ODBC;DSN=NoSuchSource;].dbo.Funds"), err::kOdbcConnectionFailed},
        {QStringLiteral("SELECT * FROM %1.nothere").arg(dbfPrefix()), err::kInputTableNotFound},
        {QStringLiteral("SELECT * FROM [dBase IV;database=%1].cust").arg(path(QStringLiteral("missing"))), err::kFileNotFound},
    };
    // The statement is streamed into the failure message, so a failed case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { rowsOf(*native, c.statement); }).number, c.number) << c.statement.toStdString();
}

// A damaged file is still listed, and every road to its rows or its design answers with the
// driver's own words: which file and what is wrong with it, never a name the engine made up.
TEST_F(BridgedStatements, ADamagedFileIsReportedInTheDriversWordsOnEveryRoad) {
    // Writes a two-row table named broken through the given driver and closes it, so the file is
    // complete before it is damaged.
    const auto makeTable = [&](const QString& where, const QString& connect) {
        auto db = engine.openDatabase(where, 0, false, connect);
        db->execute(QStringLiteral("CREATE TABLE broken (ID LONG, Name TEXT(20))"));
        db->execute(QStringLiteral("INSERT INTO broken VALUES (1, 'a')"));
        db->execute(QStringLiteral("INSERT INTO broken VALUES (2, 'b')"));
        db->close();
    };
    // Rewrites the file without its last bytes.
    const auto cut = [&](const QString& file, int bytes) { writeFile(file, readFile(file).chopped(bytes)); };
    struct Case {
        QString connect, where;
        std::function<void()> damage;
        QString description;
    };
    const QString paradox = folder(QStringLiteral("paradox")), text = folder(QStringLiteral("text"));
    // Each case pairs a driver and folder with one kind of damage and the exact description the
    // driver must give; the dBase case reuses dbfFolder so that broken sits beside cust.
    const std::vector<Case> cases{
        {QStringLiteral("dBase IV;"), dbfFolder, [&] { cut(dbfFolder + QStringLiteral("/broken.dbf"), 6); },
         QStringLiteral("Cannot read 'broken.dbf': the header counts 2 records but the file holds only 1.")},
        {QStringLiteral("Paradox 4.X;"), paradox, [&] { cut(paradox + QStringLiteral("/broken.db"), 1500); },
         QStringLiteral("Cannot read 'broken.db': its block chain points to block 1, past the end of the file.")},
        {QStringLiteral("Text;"), text,
         [&] { writeFile(text + QStringLiteral("/schema.ini"), "[broken.txt]\r\nFormat=CSVDelimited\r\nColNameHeader=True\r\nCol1=ID Frobnicate\r\n"); },
         QStringLiteral("Cannot read 'schema.ini': line 4 names the unknown type 'Frobnicate'.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect.toStdString());
        makeTable(c.where, c.connect);
        c.damage();
        // Reopened after the damage: listing the tables must still work and must still show
        // broken.
        auto db = engine.openDatabase(c.where, 0, false, c.connect);
        EXPECT_TRUE(db->tableNames().contains(QStringLiteral("broken")));
        // The connect string ends in ';', so database= follows it directly inside the brackets.
        const QString prefix = QStringLiteral("[%1database=%2]").arg(c.connect, c.where);
        // Four roads go through the folder's own database (statement, open, fields, indexes) and
        // three through native (prefix, import, insert).
        const std::vector<std::pair<const char*, std::function<void()>>> roads{
            {"a statement on the folder", [&] { rowsOf(*db, QStringLiteral("SELECT * FROM broken")); }},
            {"the table opened", [&] { rowsOf(*db, QStringLiteral("broken")); }},
            {"its fields", [&] { db->tableDefs().item(QStringLiteral("broken"))->fields().count(); }},
            {"its indexes", [&] { db->tableDefs().item(QStringLiteral("broken"))->indexes().count(); }},
            {"a prefix", [&] { rowsOf(*native, QStringLiteral("SELECT * FROM %1.broken").arg(prefix)); }},
            {"an import", [&] { native->execute(QStringLiteral("SELECT * INTO Imported FROM %1.broken").arg(prefix)); }},
            {"an export into it", [&] { native->execute(QStringLiteral("INSERT INTO %1.broken (ID) VALUES (3)").arg(prefix)); }},
        };
        for (const auto& [road, step] : roads) {
            SCOPED_TRACE(road);
            const RaisedError e = errorOf(step);
            // Every road must give the same error number and exactly the same description as the
            // case, not just text that contains it.
            EXPECT_EQ(e.number, err::kUnrecognizedFormat);
            EXPECT_EQ(e.description, c.description);
        }
        // The other tables of the folder are not spoilt by it.
        if (c.where == dbfFolder) EXPECT_EQ(rowsOf(*native, QStringLiteral("SELECT ID FROM %1.cust").arg(prefix)).size(), 3u);
        // Closed before the next case, so each case starts from its own open.
        db->close();
    }
}

}  // namespace
