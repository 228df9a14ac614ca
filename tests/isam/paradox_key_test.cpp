// The primary key of a Paradox table: the file's record order, its .px index, and keys made
// and dropped through the object model and through statements in the dialect.
#include "isam_fixture.h"
#include "paradox_bytes.h"

using namespace veranth::engine;
using namespace veranth::engine::isam::testing;
namespace pb = veranth::engine::isam::testing::paradox_bytes;

namespace {

class ParadoxKey : public IsamFixture {
protected:
    // Names the folder as a Paradox 4.X database inside a statement, so SQL run on a native
    // database can reach its tables.
    QString prefix() const { return QStringLiteral("[Paradox 4.X;database=%1]").arg(dir.path()); }
    // Reads the current bytes on every call, so each check sees the file as it stands after the
    // step before it.
    QByteArray tableBytes(const char* name) const { return readFile(path(QString::fromLatin1(name))); }

    // Makes `name` keyed by its first field, a text of `keyWidth`, and adds the keys in the
    // order given.
    void makeKeyedTable(const QString& name, int keyWidth, const QStringList& keys) {
        // Uses the fixture's engine, not a fresh one, and closes the database at the end so the
        // caller reads the .db and .px bytes on disk.
        auto db = engine.openDatabase(dir.path(), 0, false, QStringLiteral("Paradox 5.X;"));
        auto t = db->createTableDef(name);
        t->fields().append(t->createField(QStringLiteral("Code"), FieldType::Text, keyWidth));
        t->fields().append(t->createField(QStringLiteral("N"), FieldType::Long));
        auto key = t->createIndex(QStringLiteral("ByCode"));
        key->setFields(QStringLiteral("Code"));
        // The key is on the first field, which is what lets the file itself be keyed; the last
        // test covers a key on a later field.
        key->setPrimary(true);
        t->indexes().append(key);
        db->tableDefs().append(t);
        auto rs = db->openRecordset(name, RecordsetType::Dynaset);
        // Records are added in the order given, which is not key order, so the writer must place
        // each one; N keeps its position in the input.
        for (int i = 0; i < keys.size(); ++i) {
            rs->addNew();
            rs->field(0)->setValue(Value(keys[i]));
            rs->field(1)->setValue(Value::longValue(i));
            rs->update();
        }
        db->close();
    }
};

QStringList scrambledKeys(int count) {
    QStringList keys;
    // 7919 and 1000 share no factor, so i * 7919 % 1000 visits 0 to 999 once each: for example, i
    // = 1 gives K00919 and i = 2 gives 15838 % 1000, which is K00838.
    for (int i = 0; i < count; ++i) keys << QStringLiteral("K%1").arg((i * 7919) % count, 5, 10, QLatin1Char('0'));
    return keys;
}

// Keys small and wide: the wide ones need an index of more than one level.
TEST_F(ParadoxKey, RecordsAreWrittenInKeyOrderAndTheIndexPointsToEachBlock) {
    struct Case {
        int keyWidth;
        int leastLevels;
    } const cases[] = {{8, 1}, {200, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyWidth);
        // k8 and k200 get their own files, so the second case does not overwrite the first.
        const QString name = QStringLiteral("k%1").arg(c.keyWidth);
        makeKeyedTable(name, c.keyWidth, scrambledKeys(1000));
        const QByteArray db = readFile(path(name + QStringLiteral(".db")));
        const QByteArray px = readFile(path(name + QStringLiteral(".px")));
        // 0 marks a keyed table, where the unkeyed tables in the other tests have 2.
        EXPECT_EQ(db[0x04], 0) << "a keyed table";
        EXPECT_EQ(pb::u16(db, 0x23), 1) << "one key field";

        const auto records = pb::recordsOf(db);
        ASSERT_EQ(records.size(), 1000u);
        // The keys are unique, so file order must be strictly ascending on the key bytes.
        for (size_t i = 1; i < records.size(); ++i)
            ASSERT_LT(records[i - 1].left(c.keyWidth), records[i].left(c.keyWidth)) << "record " << i;

        // Down from the root, the entries at the lowest level name every data block in
        // turn with the key of its first record and its record count.
        ASSERT_EQ(px[0x04], 1) << "a primary index";
        // The .px header holds the entry size at 0 and the header size at 2, and byte 5 gives the
        // block size in units of 1024.
        const int entrySize = pb::u16(px, 0), headerSize = pb::u16(px, 2), blockSize = px[5] * 1024;
        const int levels = px[0x20];
        EXPECT_GE(levels, c.leastLevels);
        // Each entry is the key followed by three 16-bit values: the child block at keyWidth, the
        // record count at keyWidth + 2, and two bytes that are not checked.
        EXPECT_EQ(entrySize, c.keyWidth + 6);
        // The walk starts from the root block number at 0x1E and goes down one level per pass,
        // gathering every child in order.
        std::vector<int> blocks = {pb::u16(px, 0x1E)};
        for (int level = 0; level < levels; ++level) {
            std::vector<int> below;
            for (int block : blocks) {
                // Blocks are numbered from 1 after the header: block 3 with a 2048-byte header and
                // 1K blocks starts at 2048 + 2 * 1024 = 4096.
                const int start = headerSize + (block - 1) * blockSize;
                // The signed value at 4 is the offset of the last entry, so a block of three
                // 206-byte entries holds 412 and 412 / 206 + 1 = 3, while -206 would give 0.
                const int count = static_cast<std::int16_t>(pb::u16(px, start + 4)) / entrySize + 1;
                for (int e = 0; e < count; ++e) {
                    // Entries start 6 bytes into a block, after the link and count words.
                    const int at = start + 6 + e * entrySize;
                    const int child = pb::u16(px, at + c.keyWidth);
                    if (level + 1 == levels) {
                        // In the .db, the header size is at 2, block numbers start at 1, and byte
                        // 5 times 1024 is the block size.
                        const int dataStart = pb::u16(db, 2) + (child - 1) * db[5] * 1024;
                        // Counts records the same way as the .px entries, with the record size
                        // taken from offset 0 of the .db.
                        const int inBlock = static_cast<std::int16_t>(pb::u16(db, dataStart + 4)) / pb::u16(db, 0) + 1;
                        // A leaf entry's key must equal the key of the first record in the data
                        // block it names, which starts 6 bytes into that block.
                        EXPECT_EQ(px.mid(at, c.keyWidth), db.mid(dataStart + 6, c.keyWidth)) << "block " << child;
                        EXPECT_EQ(pb::u16(px, at + c.keyWidth + 2), inBlock) << "block " << child;
                    }
                    below.push_back(child);
                }
            }
            blocks = below;
        }
        std::vector<int> inChain;
        // The data chain runs from the first block at 0x0E through the link in each block's first
        // 16 bits and ends at 0.
        for (int block = pb::u16(db, 0x0E); block != 0; block = pb::u16(db, pb::u16(db, 2) + (block - 1) * db[5] * 1024)) inChain.push_back(block);
        // The leaves, read left to right, must name the same data blocks in the same order as the
        // chain.
        EXPECT_EQ(blocks, inChain);

        // A fresh engine reads back from disk, and since the rows come in file order, the first is
        // K00000 and the last K00999.
        DBEngine fresh;
        auto again = fresh.openDatabase(dir.path(), 0, true, QStringLiteral("Paradox 5.X;"));
        const auto rows = rowsOf(*again, name);
        ASSERT_EQ(rows.size(), 1000u);
        EXPECT_EQ(toText(rows.front()[0]), QStringLiteral("K00000"));
        EXPECT_EQ(toText(rows.back()[0]), QStringLiteral("K00999"));
    }
}

TEST_F(ParadoxKey, ChangedAndDeletedRecordsAreWrittenInKeyOrderToo) {
    // Inserted m, c, x; the edit turns x into a and the delete removes m, so only a and c remain.
    makeKeyedTable(QStringLiteral("t"), 4, {QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("x")});
    {
        auto db = engine.openDatabase(dir.path(), 0, false, QStringLiteral("Paradox 5.X;"));
        auto rs = db->openRecordset(QStringLiteral("t"), RecordsetType::Dynaset);
        rs->findFirst(QStringLiteral("Code = 'x'"));
        rs->edit();
        rs->field(0)->setValue(Value(QStringLiteral("a")));
        rs->update();
        rs->findFirst(QStringLiteral("Code = 'm'"));
        rs->remove();
        db->close();
    }
    const auto records = pb::recordsOf(readFile(path(QStringLiteral("t.db"))));
    ASSERT_EQ(records.size(), 2u);
    // The edited record now comes before c, so a changed key moves its record to its key's place
    // in the file.
    EXPECT_EQ(records[0].left(4), pb::alphaCell("a", 4));
    EXPECT_EQ(records[1].left(4), pb::alphaCell("c", 4));
}

// The export window's road: the rows go out first, the indexes are made on the new table after.
TEST_F(ParadoxKey, APrimaryIndexMadeAfterTheRowsKeysTheFileAndDroppingItUnkeysIt) {
    auto native = engine.createDatabase(path(QStringLiteral("main.mdb")));
    native->execute(QStringLiteral("CREATE TABLE Rates (Code TEXT(4), Rate DOUBLE)"));
    for (const char* code : {"B", "A", "C"})
        native->execute(QStringLiteral("INSERT INTO Rates VALUES ('%1', 1.5)").arg(QLatin1String(code)));
    // Copying into the Paradox folder by statement makes an unkeyed table, with 2 at 0x04 and no
    // .px.
    native->execute(QStringLiteral("SELECT * INTO %1.rates FROM Rates").arg(prefix()));
    EXPECT_EQ(native->recordsAffected(), 3);
    EXPECT_EQ(tableBytes("rates.db")[0x04], 2);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("rates.px"))));

    auto paradox = engine.openDatabase(dir.path(), 0, false, QStringLiteral("Paradox 4.X;"));
    auto def = paradox->tableDefs().item(QStringLiteral("rates"));
    auto index = def->createIndex(QStringLiteral("PrimaryKey"));
    index->setFields(QStringLiteral("Code"));
    index->setPrimary(true);
    index->setUnique(true);
    // Appending the index to a table that already holds rows rewrites the file at once: the next
    // lines check the keyed bytes and the .px without closing anything.
    def->indexes().append(index);
    EXPECT_EQ(tableBytes("rates.db")[0x04], 0);
    EXPECT_EQ(pb::u16(tableBytes("rates.db"), 0x23), 1);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("rates.px"))));
    // No ORDER BY is given, so ABC out of rows inserted as B, A, C shows that the file itself was
    // reordered.
    auto rows = rowsOf(*native, QStringLiteral("SELECT Code FROM %1.rates").arg(prefix()));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(toText(rows[0][0]) + toText(rows[1][0]) + toText(rows[2][0]), QStringLiteral("ABC"));
    auto rs = paradox->openRecordset(QStringLiteral("rates"), RecordsetType::Dynaset);
    rs->addNew();
    rs->field(0)->setValue(Value(QStringLiteral("A")));
    // A second A collides with the new unique key.
    EXPECT_EQ(errorOf([&] { rs->update(); }).number, err::kDuplicateKey);
    // Cancels the refused record so the recordset closes with nothing pending.
    rs->cancelUpdate();
    rs->close();
    // The statement's connection still writes through the copy it read before the key was
    // made: writing it back would drop the key, so the write is refused.
    const RaisedError stale = errorOf([&] { native->execute(QStringLiteral("INSERT INTO %1.rates VALUES ('D', 2)").arg(prefix())); });
    EXPECT_EQ(stale.number, err::kLocked);
    EXPECT_TRUE(stale.description.contains(QStringLiteral("rates.db"))) << stale.description.toStdString();
    // The refused write left the file keyed.
    EXPECT_EQ(tableBytes("rates.db")[0x04], 0);

    // Dropping the key restores the unkeyed flag and deletes the .px while keeping all three rows.
    paradox->tableDefs().item(QStringLiteral("rates"))->indexes().remove(QStringLiteral("PrimaryKey"));
    EXPECT_EQ(tableBytes("rates.db")[0x04], 2);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("rates.px"))));
    EXPECT_EQ(rowsOf(*native, QStringLiteral("SELECT * FROM %1.rates").arg(prefix())).size(), 3u);
}

TEST_F(ParadoxKey, StatementsReadAndWriteRowsThroughTheDialectsPrefix) {
    auto native = engine.createDatabase(path(QStringLiteral("main.mdb")));
    native->execute(QStringLiteral("CREATE TABLE Cust (ID LONG, Name TEXT(20), Joined DATETIME, Notes MEMO)"));
    native->execute(QStringLiteral("INSERT INTO Cust VALUES (1, 'O''Brien', #2004-01-05#, 'first')"));
    native->execute(QStringLiteral("INSERT INTO Cust VALUES (2, 'Smith', Null, Null)"));
    // Joined and Notes go out as well, so the Paradox table holds a date and a memo.
    native->execute(QStringLiteral("SELECT * INTO %1.cust FROM Cust").arg(prefix()));
    // Joined is left out, so row 3 has a Null date; its note is longer than the cell's leader, so
    // the text must also live outside the record.
    native->execute(QStringLiteral("INSERT INTO %1.cust (ID, Name, Notes) VALUES (3, 'Khan', 'a longer note than its leader holds')").arg(prefix()));
    native->execute(QStringLiteral("UPDATE %1.cust SET Name = 'Smyth' WHERE ID = 2").arg(prefix()));
    native->execute(QStringLiteral("DELETE FROM %1.cust WHERE ID = 1").arg(prefix()));
    // Copying back into the native database lets the checks read the Paradox rows through native
    // types.
    native->execute(QStringLiteral("SELECT * INTO Back FROM %1.cust").arg(prefix()));
    const auto rows = rowsOf(*native, QStringLiteral("SELECT ID, Name, Joined, Notes FROM Back ORDER BY ID"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(toText(rows[0][1]), QStringLiteral("Smyth"));
    // Row 2 went out with Nulls and must come back with Nulls, not with zero or empty values.
    EXPECT_TRUE(rows[0][2].isNull());
    EXPECT_TRUE(rows[0][3].isNull());
    EXPECT_EQ(toText(rows[1][3]), QStringLiteral("a longer note than its leader holds"));
    // The note field comes back as a Memo in both directions.
    EXPECT_EQ(native->tableDefs().item(QStringLiteral("Back"))->fields().item(QStringLiteral("Notes"))->type(), FieldType::Memo);
}

// A primary key that is not on the leading fields cannot be the file's key: the side
// catalogue keeps it, so the engine still enforces it.
TEST_F(ParadoxKey, APrimaryKeyOnLaterFieldsIsKeptBesideAnUnkeyedFile) {
    auto db = engine.openDatabase(dir.path(), 0, false, QStringLiteral("Paradox 5.X;"));
    auto t = db->createTableDef(QStringLiteral("t"));
    t->fields().append(t->createField(QStringLiteral("Name"), FieldType::Text, 10));
    t->fields().append(t->createField(QStringLiteral("ID"), FieldType::Long));
    auto key = t->createIndex(QStringLiteral("PrimaryKey"));
    key->setFields(QStringLiteral("ID"));
    key->setPrimary(true);
    t->indexes().append(key);
    db->tableDefs().append(t);
    // ID is the second field, so the file stays unkeyed, with 2 at 0x04.
    EXPECT_EQ(tableBytes("t.db")[0x04], 2);
    auto rs = db->openRecordset(QStringLiteral("t"), RecordsetType::Dynaset);
    for (int round = 0; round < 2; ++round) {
        rs->addNew();
        // Name is left unset; only the ID collides on the second round.
        rs->field(1)->setValue(Value::longValue(1));
        if (round == 0) rs->update();
        else EXPECT_EQ(errorOf([&] { rs->update(); }).number, err::kDuplicateKey);
    }
    // A fresh engine finds the key again from what was written beside the file.
    DBEngine fresh;
    auto again = fresh.openDatabase(dir.path(), 0, false, QStringLiteral("Paradox 5.X;"));
    EXPECT_TRUE(again->tableDefs().item(QStringLiteral("t"))->indexes().item(QStringLiteral("PrimaryKey"))->primary());
}

}  // namespace
