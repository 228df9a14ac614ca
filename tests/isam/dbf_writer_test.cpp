/*
 * Checks that a database opened on a folder writes real dBase and FoxPro files that another engine
 * can read back. The fixture helpers build a Clients table with a primary key on ID and a unique
 * index on Name, and add rows one at a time. addClients must run before addClient, because
 * addClient opens a recordset on Clients. Most tests close the database, open the folder again
 * through a second DBEngine, and then check the rows, the raw header bytes and the companion files
 * left in the folder.
 */
#include "dbf_bytes.h"
#include "isam_fixture.h"

using namespace veranth::engine;
using namespace veranth::engine::isam::testing;

namespace {

class IsamDbfWriter : public IsamFixture {
protected:
    // The connect string picks the file flavour that new tables are written in. Without one,
    // tables are written as dBase IV.
    std::shared_ptr<Database> openFolder(const QString& connect = QStringLiteral("dBase IV;")) {
        return engine.openDatabase(dir.path(), 0, false, connect);
    }
    // Clients: ID Long (primary key), Name Text 12 (unique), Joined Date, Notes Memo.
    void addClients(Database& db) {
        auto t = db.createTableDef(QStringLiteral("Clients"));
        t->fields().append(t->createField(QStringLiteral("ID"), FieldType::Long));
        t->fields().append(t->createField(QStringLiteral("Name"), FieldType::Text, 12));
        t->fields().append(t->createField(QStringLiteral("Joined"), FieldType::Date));
        t->fields().append(t->createField(QStringLiteral("Notes"), FieldType::Memo));
        // Making ID the primary key also makes it required: a row added without an ID fails with
        // kRequiredIsNull, as the index test shows.
        auto pk = t->createIndex(QStringLiteral("PrimaryKey"));
        pk->setFields(QStringLiteral("ID"));
        pk->setPrimary(true);
        t->indexes().append(pk);
        // The test that adds "ADAMS" after "Adams" shows that this unique index compares names
        // without regard to case.
        auto byName = t->createIndex(QStringLiteral("ByName"));
        byName->setFields(QStringLiteral("Name"));
        byName->setUnique(true);
        t->indexes().append(byName);
        db.tableDefs().append(t);
    }
    // Each call opens its own dynaset and adds one row. Joined is never set here, so it stays null
    // in every row added this way.
    void addClient(Database& db, int id, const QString& name, const Value& notes = Value::null()) {
        auto rs = db.openRecordset(QStringLiteral("Clients"), RecordsetType::Dynaset);
        rs->addNew();
        rs->field(QStringLiteral("ID"))->setValue(Value::longValue(id));
        rs->field(QStringLiteral("Name"))->setValue(Value(name));
        rs->field(QStringLiteral("Notes"))->setValue(notes);
        rs->update();
    }
};

TEST_F(IsamDbfWriter, NewTablesAreRealDbfFiles) {
    auto db = openFolder();
    addClients(*db);
    addClient(*db, 1, QStringLiteral("Adams"), Value("a note"));
    addClient(*db, 2, QStringLiteral("Baker"));
    db->close();
    DBEngine second;  // the first engine's files are flushed when its objects go
    const QByteArray bytes = readFile(path(QStringLiteral("Clients.dbf")));
    ASSERT_GE(bytes.size(), 32);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x8B);  // dBase IV with a memo file
    EXPECT_EQ(bytes[4], 2);                                 // records
    // The header length and the record length are little-endian 16-bit values at offsets 8 and 10.
    const int headerLength = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    const int recordLength = static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
    // The 32-byte file header, plus one 32-byte descriptor for each of the four fields, plus the
    // 0x0D terminator, gives 161 bytes.
    EXPECT_EQ(headerLength, 32 + 4 * 32 + 1);
    // One deletion-flag byte, the Long as 11 characters, Name as 12, the date as 8 and the memo
    // block reference as 10 give 42 bytes.
    EXPECT_EQ(recordLength, 1 + 11 + 12 + 8 + 10);
    EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x57);  // Windows-1252
    // Field descriptors start at offset 32, and their names are padded with zero bytes.
    EXPECT_EQ(bytes.mid(32, 3), QByteArray("ID\0", 3));
    // The type letter sits at byte 11 of the descriptor; the Long field is stored as a numeric 'N'
    // field.
    EXPECT_EQ(bytes[32 + 11], 'N');
    EXPECT_EQ(bytes[headerLength - 1], '\x0D');
    // The first record is a blank deletion flag, then ID 1 right-aligned in 11 characters, then
    // "Adams" padded to 12, then a null date written as 8 spaces.
    EXPECT_EQ(bytes.mid(headerLength, 1 + 11 + 12 + 8), QByteArray("           1Adams       ") + QByteArray(8, ' '));
    // The file holds exactly the header, two records and a single end-of-file byte.
    EXPECT_EQ(bytes.size(), headerLength + 2 * recordLength + 1);
    EXPECT_EQ(bytes.back(), '\x1A');
    // Besides the table, the folder holds a .dbt memo file and a .vxi file, which the index test
    // shows keeps the index definitions.
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"Clients.dbf", "Clients.dbt", "Clients.vxi"}));
}

TEST_F(IsamDbfWriter, EditsAndDeletesAreWrittenToTheFile) {
    auto db = openFolder(QStringLiteral("FoxPro 2.6;"));
    addClients(*db);
    for (int i = 1; i <= 4; ++i) addClient(*db, i, QStringLiteral("Client %1").arg(i), Value(QStringLiteral("note %1").arg(i)));
    auto rs = db->openRecordset(QStringLiteral("Clients"), RecordsetType::Dynaset);
    rs->findFirst(QStringLiteral("ID = 2"));
    rs->edit();
    // The note is 3000 characters long, far more than the 10-character memo field can hold, so it
    // must be stored in the memo file.
    rs->field(QStringLiteral("Notes"))->setValue(Value(QString(3000, QLatin1Char('n'))));
    // The date is given as text and must be converted when it is stored. The check after reopening
    // expects 16 April 2004.
    rs->field(QStringLiteral("Joined"))->setValue(Value("16/Apr/2004"));
    rs->update();
    rs->findFirst(QStringLiteral("ID = 3"));
    rs->remove();
    rs->close();
    db->close();

    DBEngine second;
    auto reopened = second.openDatabase(dir.path(), 0, true, QStringLiteral("FoxPro 2.6;"));
    const auto rows = rowsOf(*reopened, QStringLiteral("Clients"));
    // The deleted row is hidden when the table is read back, leaving 3 of the 4 rows.
    ASSERT_EQ(rows.size(), 3u);
    // Rows come back in file order, so rows[1] is ID 2 and column 2 is its Joined date.
    EXPECT_EQ(rows[1][2], Value::date(dateSerial(2004, 4, 16)));
    EXPECT_EQ(rows[1][3], Value(QString(3000, QLatin1Char('n'))));
    // The row after ID 2 is now ID 4, because ID 3 was deleted.
    EXPECT_EQ(rows[2][0], Value::longValue(4));
    EXPECT_EQ(reopened->tableDefs().item(QStringLiteral("Clients"))->recordCount(), 3);
    const QByteArray bytes = readFile(path(QStringLiteral("Clients.dbf")));
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xF5);  // FoxPro 2 with a memo file
    const int headerLength = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    const int recordLength = static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
    // The third record starts at headerLength + 2 * recordLength, and its flag byte is checked
    // there.
    EXPECT_EQ(bytes[headerLength + 2 * recordLength], '*');  // still there, marked deleted
}

TEST_F(IsamDbfWriter, ValuesTheFieldCannotHoldAreRefusedAndNothingIsWritten) {
    auto db = openFolder(QStringLiteral("dBase III;"));
    auto t = db->createTableDef(QStringLiteral("Ledger"));
    t->fields().append(t->createField(QStringLiteral("Amount"), FieldType::Currency));
    t->fields().append(t->createField(QStringLiteral("Day"), FieldType::Date));
    t->fields().append(t->createField(QStringLiteral("Payee"), FieldType::Text, 10));
    t->fields().append(t->createField(QStringLiteral("Memo"), FieldType::Memo));
    db->tableDefs().append(t);
    struct Case {
        const char* name;
        const char* field;
        Value value;
        int error;
        const char* fault;
    };
    // Each case sets one field to a value that field cannot hold, and gives the error number and a
    // part of the message expected.
    const Case cases[] = {
        {"number wider than its field", "Amount", Value::currency(Currency{INT64_MIN}), err::kFieldTooSmall,
         "The field 'Amount' of 'Ledger.dbf' cannot hold the value: the number -922337203685477.5808 needs 21 characters"},
        {"time of day in a date field", "Day", Value::date(dateSerial(2004, 4, 16, 9, 30, 0)), err::kFieldTooSmall,
         "'Day' of 'Ledger.dbf' cannot hold the value: 16/04/2004 09:30:00 has a time of day"},
        {"character outside the code page", "Payee", Value(QString::fromUtf8("Ωmega")), err::kConversionError,
         "cannot hold the character 'Ω' (U+03a9): code page 1252"},
        {"text longer than its field", "Payee", Value(QStringLiteral("eleven char")), err::kFieldTooSmall, "'Payee'"},
        {"end marker inside a dBase III memo", "Memo", Value(QStringLiteral("a\x1A" "b")), err::kConversionError,
         "A dBase III memo"},
    };
    auto rs = db->openRecordset(QStringLiteral("Ledger"), RecordsetType::Dynaset);
    // The same recordset is used for every case, so a failed addNew must not carry over into the
    // next case.
    for (const auto& c : cases) {
        rs->addNew();
        const RaisedError e = errorOf([&] {
            rs->field(QString::fromLatin1(c.field))->setValue(c.value);
            rs->update();
        });
        EXPECT_EQ(e.number, c.error) << c.name;
        EXPECT_TRUE(e.description.contains(QString::fromUtf8(c.fault))) << c.name << ": " << e.description.toStdString();
        // The check is made because a failed update may already have left edit mode; cancelling
        // clears any pending new row.
        if (rs->editMode() != EditMode::None) rs->cancelUpdate();
    }
    // All the updates failed, so the table must still be empty.
    EXPECT_EQ(db->tableDefs().item(QStringLiteral("Ledger"))->recordCount(), 0);
}

TEST_F(IsamDbfWriter, DesignsTheFlavourCannotHoldAreRefusedWithoutLeavingFiles) {
    struct Case {
        const char* name;
        const char* connect;
        const char* field;
        FieldType type;
        int size;
        const char* fault;
    };
    // Each case breaks one limit of its flavour: a field name longer than 10 characters, a field
    // name outside ASCII, a FoxPro text field wider than 254, or a binary field that dBase III
    // cannot hold.
    const Case cases[] = {
        {"name longer than 10 characters", "dBase IV;", "CustomerRef", FieldType::Long, 0, "longer than 10 characters"},
        {"name outside ASCII", "dBase IV;", "Größe", FieldType::Long, 0, "the character 'ö'"},
        {"text longer than a character field", "FoxPro 2.6;", "Wide", FieldType::Text, 255, "at most 254"},
        {"binary data in dBase III", "dBase III;", "Photo", FieldType::LongBinary, 0, "no field for"},
    };
    for (const auto& c : cases) {
        // A new engine and database are opened for each case, over the same folder, which must
        // still be empty after every refusal.
        DBEngine fresh;
        auto db = fresh.openDatabase(dir.path(), 0, false, QString::fromLatin1(c.connect));
        auto t = db->createTableDef(QStringLiteral("Design"));
        t->fields().append(t->createField(QString::fromUtf8(c.field), c.type, c.size));
        const RaisedError e = errorOf([&] { db->tableDefs().append(t); });
        EXPECT_EQ(e.number, err::kNotSupported) << c.name;
        EXPECT_TRUE(e.description.contains(QString::fromUtf8(c.fault))) << c.name << ": " << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QStringLiteral("Design.dbf"))) << c.name << ": " << e.description.toStdString();
        // A refused design must not leave a partial .dbf or any companion file behind.
        EXPECT_EQ(filesIn(dir.path()), QStringList()) << c.name;
    }
}

TEST_F(IsamDbfWriter, EditingTextStoredAsUtf8CountsBytes) {
    DbfBytes t;
    // With language driver 0, the code page comes from the names.cpg companion file, which names
    // UTF-8.
    t.languageDriver = 0;
    t.fields = {{"NAME", 'C', 4}};
    // The record is a blank deletion flag followed by the 4 bytes of NAME.
    t.records = {QByteArray(" abcd")};
    writeFile(path(QStringLiteral("names.dbf")), t.build());
    writeFile(path(QStringLiteral("names.cpg")), "UTF-8");
    auto db = openFolder();
    auto rs = db->openRecordset(QStringLiteral("names"), RecordsetType::Dynaset);
    rs->edit();
    // "éé" is 2 characters but 4 UTF-8 bytes, which exactly fills the 4-byte field.
    rs->field(0)->setValue(Value(QString::fromUtf8("éé")));  // 4 bytes: fits
    rs->update();
    rs->edit();
    rs->field(0)->setValue(Value(QString::fromUtf8("ééé")));  // 3 characters, 6 bytes
    const RaisedError e = errorOf([&] { rs->update(); });
    EXPECT_EQ(e.number, err::kFieldTooSmall);
    EXPECT_TRUE(e.description.contains(QStringLiteral("'NAME' of 'names.dbf'"))) << e.description.toStdString();
    EXPECT_TRUE(e.description.contains(QStringLiteral("takes 6 bytes and the field holds 4"))) << e.description.toStdString();
    rs->cancelUpdate();
    // Requerying reads the file again, showing that the refused update left the earlier "éé" in
    // place.
    rs->requery();
    EXPECT_EQ(rs->field(0)->value(), Value(QString::fromUtf8("éé")));
}

TEST_F(IsamDbfWriter, IndexesLiveInTheSideCatalogueAndAreKept) {
    auto db = openFolder();
    addClients(*db);
    // Rows are added out of key order, so the seeks below depend on the index order and not on the
    // file order.
    addClient(*db, 2, QStringLiteral("Baker"));
    addClient(*db, 1, QStringLiteral("Adams"));
    addClient(*db, 3, QStringLiteral("Carter"));
    const RaisedError duplicate = errorOf([&] { addClient(*db, 4, QStringLiteral("ADAMS")); });
    EXPECT_EQ(duplicate.number, err::kDuplicateKey);
    const RaisedError noKey = errorOf([&] {
        auto rs = db->openRecordset(QStringLiteral("Clients"), RecordsetType::Dynaset);
        rs->addNew();
        rs->field(QStringLiteral("Name"))->setValue(Value("Nobody"));
        rs->update();
    });
    EXPECT_EQ(noKey.number, err::kRequiredIsNull);

    // The index definitions must come back from the .vxi file when a new engine opens the folder.
    DBEngine second;
    auto reopened = second.openDatabase(dir.path(), 0, false, QStringLiteral("dBase IV;"));
    auto table = reopened->tableDefs().item(QStringLiteral("Clients"));
    ASSERT_EQ(table->indexes().count(), 2);
    EXPECT_TRUE(table->indexes().item(QStringLiteral("PrimaryKey"))->primary());
    auto rs = reopened->openRecordset(QStringLiteral("Clients"), RecordsetType::Table);
    rs->setIndex(QStringLiteral("ByName"));
    // The seek finds "Baker" as the first name not below "b", which again shows that names compare
    // without regard to case.
    rs->seek(QStringLiteral(">="), {Value("b")});
    ASSERT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->field(QStringLiteral("Name"))->value(), Value("Baker"));
    rs->moveNext();
    EXPECT_EQ(rs->field(QStringLiteral("Name"))->value(), Value("Carter"));
    rs->setIndex(QStringLiteral("PrimaryKey"));
    // The key is given as the text "3", yet it matches the Long ID 3.
    rs->seek(QStringLiteral("="), {Value("3")});
    EXPECT_EQ(rs->field(QStringLiteral("Name"))->value(), Value("Carter"));
    rs->seek(QStringLiteral("="), {Value("9")});
    EXPECT_TRUE(rs->noMatch());

    // An index the rows already break is refused and not kept.
    auto byJoined = table->createIndex(QStringLiteral("ByJoined"));
    byJoined->setFields(QStringLiteral("Joined"));
    byJoined->setPrimary(true);
    // Every row has a null Joined, so a primary index on Joined cannot be built and is refused.
    EXPECT_EQ(errorOf([&] { table->indexes().append(byJoined); }).number, err::kNameExists);
    auto byNotes = table->createIndex(QStringLiteral("ByDay"));
    byNotes->setFields(QStringLiteral("Joined"));
    byNotes->setRequired(true);
    // A required index on a column that is null in every row is refused with kRequiredIsNull.
    EXPECT_EQ(errorOf([&] { table->indexes().append(byNotes); }).number, err::kRequiredIsNull);
    table->indexes().remove(QStringLiteral("ByName"));
    // A third engine shows that removing ByName was written to disk, and that the two refused
    // indexes were never kept.
    DBEngine third;
    auto again = third.openDatabase(dir.path(), 0, false, QStringLiteral("dBase IV;"));
    EXPECT_EQ(again->tableDefs().item(QStringLiteral("Clients"))->indexes().names(), QStringList{QStringLiteral("PrimaryKey")});
}

TEST_F(IsamDbfWriter, DesignChangesRewriteTheTableKeepingItsRows) {
    auto db = openFolder(QStringLiteral("FoxPro 3.0;"));
    addClients(*db);
    for (int i = 1; i <= 3; ++i) addClient(*db, i, QStringLiteral("Client %1").arg(i), Value(QStringLiteral("note %1").arg(i)));
    auto table = db->tableDefs().item(QStringLiteral("Clients"));
    // Adding a field and renaming another make the engine rewrite the table; the checks below show
    // that the existing rows survive both changes.
    table->fields().append(table->createField(QStringLiteral("Balance"), FieldType::Currency));
    table->fields().item(QStringLiteral("Joined"))->setName(QStringLiteral("Since"));
    const auto rows = rowsOf(*db, QStringLiteral("Clients"));
    ASSERT_EQ(rows.size(), 3u);
    // The renamed Joined column is still null, as addClient never set it, and the new Balance
    // column is null for the old rows.
    EXPECT_EQ(rows[2], (std::vector<Value>{Value::longValue(3), Value("Client 3"), Value::null(), Value("note 3"), Value::null()}));
    EXPECT_EQ(db->tableDefs().item(QStringLiteral("Clients"))->fields().names(),
              (QStringList{"ID", "Name", "Since", "Notes", "Balance"}));
    // FoxPro keeps its memos in a .fpt file. The temporary copy used for the rewrite must be gone.
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"Clients.dbf", "Clients.fpt", "Clients.vxi"}));  // no temporary left
}

TEST_F(IsamDbfWriter, TablesAreCreatedRenamedAndDroppedWithTheirCompanions) {
    auto db = openFolder();
    addClients(*db);
    // "CLIENTS" differs from "Clients" only in case, and it is still refused as an existing table.
    auto again = db->createTableDef(QStringLiteral("CLIENTS"));
    again->fields().append(again->createField(QStringLiteral("X"), FieldType::Long));
    EXPECT_EQ(errorOf([&] { db->tableDefs().append(again); }).number, err::kTableExists);
    // Renaming the table renames the .dbt memo file and the .vxi index file together with the
    // .dbf.
    db->tableDefs().item(QStringLiteral("Clients"))->setName(QStringLiteral("Customers"));
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"Customers.dbf", "Customers.dbt", "Customers.vxi"}));
    EXPECT_EQ(db->tableDefs().item(QStringLiteral("Customers"))->indexes().count(), 2);
    // The name is given in lower case, and all three files are deleted.
    db->tableDefs().remove(QStringLiteral("customers"));
    EXPECT_EQ(filesIn(dir.path()), QStringList());
}

TEST_F(IsamDbfWriter, ClosingTheDatabaseWritesRowsOfRecordsetsStillOpen) {
    auto db = openFolder();
    addClients(*db);
    auto rs = db->openRecordset(QStringLiteral("Clients"), RecordsetType::Dynaset);
    for (int i = 1; i <= 3; ++i) {
        rs->addNew();
        rs->field(QStringLiteral("ID"))->setValue(Value::longValue(i));
        rs->update();
    }
    // The recordset rs is still open when the database closes, and its three rows must still reach
    // the file.
    db->close();
    DBEngine second;
    auto reopened = second.openDatabase(dir.path(), 0, true, QStringLiteral("dBase IV;"));
    EXPECT_EQ(reopened->tableDefs().item(QStringLiteral("Clients"))->recordCount(), 3);
}

TEST_F(IsamDbfWriter, SnapshotsStayAsTheyWereOpened) {
    auto db = openFolder();
    addClients(*db);
    addClient(*db, 1, QStringLiteral("Adams"));
    auto snapshot = db->openRecordset(QStringLiteral("Clients"), RecordsetType::Snapshot);
    auto dynaset = db->openRecordset(QStringLiteral("Clients"), RecordsetType::Dynaset);
    dynaset->edit();
    dynaset->field(QStringLiteral("Name"))->setValue(Value("Changed"));
    dynaset->update();
    addClient(*db, 2, QStringLiteral("Baker"));
    // The snapshot still shows the name it had when it was opened, even after the dynaset changed
    // it.
    EXPECT_EQ(snapshot->field(QStringLiteral("Name"))->value(), Value("Adams"));
    snapshot->moveLast();
    // Moving to the end first means the count covers the whole snapshot, which still sees only the
    // one row it was opened with.
    EXPECT_EQ(snapshot->recordCount(), 1);
    dynaset->requery();
    dynaset->moveLast();
    EXPECT_EQ(dynaset->recordCount(), 2);
    EXPECT_FALSE(snapshot->updatable());
}

TEST_F(IsamDbfWriter, FilterSortAndFindWorkOverFiles) {
    auto db = openFolder();
    addClients(*db);
    addClient(*db, 1, QStringLiteral("Carter"));
    addClient(*db, 2, QStringLiteral("abbott"));
    addClient(*db, 3, QStringLiteral("Baker"));
    auto rs = db->openRecordset(QStringLiteral("Clients"), RecordsetType::Dynaset);
    // The filter and the sort take effect in the recordset opened from rs, not in rs itself.
    rs->setFilter(QStringLiteral("ID >= 2"));
    rs->setSort(QStringLiteral("Name"));
    auto sorted = rs->openRecordset();
    std::vector<Value> names;
    for (; !sorted->eof(); sorted->moveNext()) names.push_back(sorted->field(QStringLiteral("Name"))->value());
    // The filter leaves out ID 1, and the sort puts "abbott" before "Baker" regardless of case.
    EXPECT_EQ(names, (std::vector<Value>{Value("abbott"), Value("Baker")}));
    // The search looks through rs itself: "abbott" does not begin with b, so the only match is
    // "Baker", with ID 3.
    rs->findFirst(QStringLiteral("Name Like 'b*'"));
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->field(QStringLiteral("ID"))->value(), Value::longValue(3));
    EXPECT_EQ(rowsOf(*db, QStringLiteral("SELECT Name FROM Clients WHERE ID = 1")), (std::vector<std::vector<Value>>{{Value("Carter")}}));
    auto plain = db->openRecordset(QStringLiteral("select * from [Clients]"));
    // A SELECT statement given without a type opens as a dynaset.
    EXPECT_EQ(plain->type(), RecordsetType::Dynaset);
    EXPECT_EQ(errorOf([&] { db->openRecordset(QStringLiteral("Nowhere")); }).number, err::kInputTableNotFound);
}

}  // namespace
