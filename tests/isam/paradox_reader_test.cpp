// Tables written byte by byte as another program would, read through the engine.
#include "isam_fixture.h"
#include "paradox_bytes.h"

#include "engine/value_ops.h"

using namespace veranth::engine;
using namespace veranth::engine::isam::testing;
namespace pb = veranth::engine::isam::testing::paradox_bytes;

namespace {

class ParadoxReader : public IsamFixture {
protected:
    // Defaults to the 5.X connect string; the BLOb test passes 4.X.
    std::shared_ptr<Database> openFolder(const char* connect = "Paradox 5.X;") {
        return engine.openDatabase(dir.path(), 0, false, QString::fromLatin1(connect));
    }
    // Writes the bytes pb::dbFile makes for the table, under the given name in the folder.
    void writeTable(const pb::Table& t, const char* name = "test.db") { writeFile(path(QString::fromLatin1(name)), pb::dbFile(t)); }
};

// Builds a 17-byte BCD cell: one leading byte, then 32 decimal digits packed two per byte into
// bytes 1 to 16.
QByteArray bcdCell(bool negative, const char* digits32) {
    QByteArray b(17, '\0');
    // The low bits hold 2, the same number as the field size of the BCD cases. The high bit is set
    // for a positive value and is cleared when a negative cell inverts every byte.
    b[0] = static_cast<char>(0x80 | 2);
    // Even-indexed digits go in the high nibble, odd ones in the low: digits 0 and 1 share byte 1.
    for (int i = 0; i < 32; ++i) b[1 + i / 2] = static_cast<char>(b[1 + i / 2] | ((digits32[i] - '0') << (i % 2 ? 0 : 4)));
    // A negative value is the positive cell with all 17 bytes inverted, the leading byte included.
    if (negative)
        for (auto& c : b) c = static_cast<char>(~c);
    return b;
}

TEST_F(ParadoxReader, EveryStoredTypeReadsAsItsEngineValue) {
    struct Case {
        const char* what;
        pb::Field field;
        QByteArray bytes;
        FieldType type;
        Value expected;
    };
    const double stamp = dateSerial(2004, 4, 16, 13, 45, 30);
    // money 1234.5678 reads as Currency 12345678, four decimal places. A time is milliseconds
    // since midnight, (13 * 3600 + 45 * 60 + 30) * 1000 = 49530000, read on 1899-12-30, and a
    // timestamp is the day number times 86400000 plus those milliseconds. The BCD digits 12345 in
    // a size-2 field read as 123.45.
    const Case cases[] = {
        {"alpha", {0x01, 12, "Name"}, pb::alphaCell("Zo\xEB and Al", 12), FieldType::Text, Value(QStringLiteral("Zoë and Al"))},
        {"short", {0x03, 2, "Small"}, pb::shortCell(-5), FieldType::Integer, Value::integer(-5)},
        {"long", {0x04, 4, "Big"}, pb::longCell(2147483647), FieldType::Long, Value::longValue(2147483647)},
        {"number", {0x06, 8, "Ratio"}, pb::doubleCell(-2.5), FieldType::Double, Value::doubleValue(-2.5)},
        {"zero is not blank", {0x06, 8, "Zero"}, pb::doubleCell(0.0), FieldType::Double, Value::doubleValue(0)},
        {"money", {0x05, 8, "Amount"}, pb::doubleCell(1234.5678), FieldType::Currency, Value::currency(Currency{12345678})},
        {"date", {0x02, 4, "Day"}, pb::longCell(pb::dayNumber(2004, 4, 16)), FieldType::Date, Value::date(dateSerial(2004, 4, 16))},
        {"first date", {0x02, 4, "Old"}, pb::longCell(1), FieldType::Date, Value::date(dateSerial(1, 1, 1))},
        {"time", {0x14, 4, "At"}, pb::longCell((13 * 3600 + 45 * 60 + 30) * 1000), FieldType::Date, Value::date(dateSerial(1899, 12, 30, 13, 45, 30))},
        {"timestamp", {0x15, 8, "Stamp"}, pb::doubleCell(pb::dayNumber(2004, 4, 16) * 86400000.0 + 49530000.0), FieldType::Date, Value::date(stamp)},
        {"true", {0x09, 1, "Yes"}, QByteArray(1, '\x81'), FieldType::Boolean, Value::boolean(true)},
        {"false", {0x09, 1, "No"}, QByteArray(1, '\x80'), FieldType::Boolean, Value::boolean(false)},
        {"counter", {0x16, 4, "Serial"}, pb::longCell(7), FieldType::Long, Value::longValue(7)},
        {"bcd", {0x17, 2, "Exact"}, bcdCell(false, "00000000000000000000000000012345"), FieldType::Double, Value::doubleValue(123.45)},
        {"negative bcd", {0x17, 2, "Owed"}, bcdCell(true, "00000000000000000000000000012345"), FieldType::Double, Value::doubleValue(-123.45)},
        {"bytes", {0x18, 4, "Raw"}, QByteArray("\x01\x00\xFF\x02", 4), FieldType::Binary, Value::binary(QByteArray("\x01\x00\xFF\x02", 4))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pb::Table t;
        // A second field keeps each record from being all blank, so the second record tests a
        // blank value inside a record that still exists.
        t.fields = {c.field, {0x03, 2, "Other"}};
        // Record 1 holds the tested bytes; record 2 has the tested field blank, which must read as
        // Null, whereas a stored 0.0 must not.
        t.records = {c.bytes + pb::shortCell(1), pb::blank(c.field.recordBytes()) + pb::shortCell(2)};
        writeTable(t);
        // Each case overwrites test.db, so a new engine opens every case from disk.
        DBEngine fresh;
        auto db = fresh.openDatabase(dir.path(), 0, true, QStringLiteral("Paradox 5.X;"));
        auto field = db->tableDefs().item(QStringLiteral("test"))->fields().item(QString::fromLatin1(c.field.name));
        EXPECT_EQ(field->type(), c.type);
        const auto rows = rowsOf(*db, QStringLiteral("test"));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][0], c.expected);
        EXPECT_TRUE(rows[1][0].isNull()) << "blank bytes are Null";
    }
}

// The same two bytes read as different text depending on the code page; a 3.x header (version 4)
// names none and reads as the DOS page.
TEST_F(ParadoxReader, TextIsReadInTheCodePageTheHeaderNames) {
    struct Case {
        std::uint8_t version;
        std::uint16_t codePage;
        QString expected;
    } const cases[] = {
        {11, 1252, QStringLiteral("\u201D\u20AC")},
        {9, 437, QStringLiteral("\u00F6\u00C7")},
        {9, 850, QStringLiteral("\u00F6\u00C7")},
        {4, 0, QStringLiteral("\u00F6\u00C7")},  // 3.x names no code page: DOS's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        pb::Table t;
        t.version = c.version;
        t.codePage = c.codePage;
        t.fields = {{0x01, 4, "Word"}};
        t.records = {pb::alphaCell("\x94\x80", 4)};
        writeTable(t);
        DBEngine fresh;
        auto db = fresh.openDatabase(dir.path(), 0, true, QStringLiteral("Paradox 4.X;"));
        EXPECT_EQ(toText(rowsOf(*db, QStringLiteral("test"))[0][0]), c.expected);
    }
}

// A .mb file with one BLOb in a block of its own and one in a block shared by small ones.
TEST_F(ParadoxReader, BlobsAreReadFromTheirOwnAndFromSharedBlocks) {
    // Block 0 of the .mb is the file header: type 0 at byte 0 and 1 at offset 1, as in goodMb in
    // the damaged-files test.
    QByteArray mb(3 * 4096, '\0');
    mb[0] = 0;
    pb::put16(mb, 1, 1);
    const QByteArray big(5000, 'x');
    const QByteArray big2 = big + QByteArray(3000, 'y');
    // Block at 4096: type 2, two 4K chunks, the length, a modification number, the data.
    mb.resize(4096 + 2 * 4096 + 4096);
    mb[4096] = 2;
    // 8000 bytes need two 4K chunks.
    pb::put16(mb, 4097, 2);
    pb::put32(mb, 4099, static_cast<std::uint32_t>(big2.size()));
    // The data starts 9 bytes into the block, after the type, the chunk count, the 4-byte length
    // and the 2-byte modification number.
    std::memcpy(mb.data() + 4096 + 9, big2.constData(), static_cast<size_t>(big2.size()));
    // Block at 12288: type 3, slot 5 holds "short note" at paragraph 30.
    const int shared = 3 * 4096;
    mb[shared] = 3;
    pb::put16(mb, shared + 1, 1);
    const QByteArray note("short note, longer than its leader");
    // Slots are 5 bytes each and start 12 bytes into the shared block, so slot 5 is at shared +
    // 37.
    char* slot = mb.data() + shared + 12 + 5 * 5;
    // The data begins at paragraph 30, which is shared + 30 * 16 = 12768.
    slot[0] = 30;
    // The number of 16-byte paragraphs, rounded up: the 34-byte note gives (34 + 15) / 16 = 3.
    slot[1] = static_cast<char>((note.size() + 15) / 16);
    // Bytes used in the last paragraph: 34 % 16 = 2.
    slot[4] = static_cast<char>(note.size() % 16);
    std::memcpy(mb.data() + shared + 30 * 16, note.constData(), static_cast<size_t>(note.size()));
    writeFile(path(QStringLiteral("test.mb")), mb);

    auto blobCell = [](const QByteArray& data, std::uint32_t pointer) {
        // The leader holds the first 10 bytes of the value, padded with NULs, followed by the
        // pointer at 10, the length at 14 and 2 zero bytes.
        QByteArray cell = data.left(10).leftJustified(10, '\0', true) + QByteArray(10, '\0');
        qToLittleEndian<std::uint32_t>(pointer, cell.data() + 10);
        qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(data.size()), cell.data() + 14);
        return cell;
    };
    pb::Table t;
    t.version = 9;
    t.fields = {{0x0C, 20, "Notes"}, {0x0D, 20, "Data"}};
    // "tiny" has pointer 0 and length 4, so it is read from its leader alone; the fully blank
    // third record reads as Nulls.
    t.records = {blobCell(note, shared | 5) + blobCell(big2, 4096 | 0xFF),
                 blobCell("tiny", 0) + pb::blank(20),  // fits its leader: no .mb block
                 pb::blank(40)};
    writeTable(t);
    auto db = openFolder("Paradox 4.X;");
    const auto rows = rowsOf(*db, QStringLiteral("test"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(toText(rows[0][0]), QString::fromLatin1(note));
    EXPECT_EQ(rows[0][1], Value::binary(big2));
    EXPECT_EQ(toText(rows[1][0]), QStringLiteral("tiny"));
    EXPECT_TRUE(rows[1][1].isNull());
    EXPECT_TRUE(rows[2][0].isNull());
}

TEST_F(ParadoxReader, AKeyedTableShowsItsKeyAsThePrimaryIndexAndItsCounterAsAutoIncrement) {
    pb::Table t;
    // A file type of 0 with 2 key fields makes ID and Code together the primary key.
    t.fileType = 0;
    t.keyFields = 2;
    t.fields = {{0x16, 4, "ID"}, {0x01, 3, "Code"}, {0x06, 8, "Rate"}};
    // Every record is 4 + 3 + 8 = 15 bytes, all with Code "AB", so only ID makes keys differ.
    for (int i = 1; i <= 200; ++i) t.records.push_back(pb::longCell(i) + pb::alphaCell("AB", 3) + pb::doubleCell(i / 4.0));
    writeTable(t);
    auto db = openFolder();
    auto def = db->tableDefs().item(QStringLiteral("test"));
    ASSERT_EQ(def->indexes().count(), 1);
    auto primary = def->indexes().item(0);
    EXPECT_TRUE(primary->primary());
    EXPECT_TRUE(primary->unique());
    EXPECT_EQ(primary->fields(), QStringLiteral("ID;Code"));
    // The counter type 0x16 shows as an auto-increment Long.
    EXPECT_TRUE(def->fields().item(QStringLiteral("ID"))->attributes() & field_attr::kAutoIncrement);
    // The 200 records span many 1K blocks; they come in the chain's order.
    const auto rows = rowsOf(*db, QStringLiteral("test"));
    ASSERT_EQ(rows.size(), 200u);
    EXPECT_EQ(rows[199][0], Value::longValue(200));
    // A new record takes the next number and a duplicate key is refused.
    auto rs = db->openRecordset(QStringLiteral("test"), RecordsetType::Dynaset);
    rs->addNew();
    rs->field(QStringLiteral("Code"))->setValue(Value(QStringLiteral("AB")));
    // ID is left unset, so the counter supplies it: 201, one past the highest stored value.
    rs->update();
    rs->moveLast();
    EXPECT_EQ(rs->field(QStringLiteral("ID"))->value(), Value::longValue(201));
    rs->addNew();
    // ID 5 with Code "AB" is exactly record 5's key.
    rs->field(QStringLiteral("ID"))->setValue(Value::longValue(5));
    rs->field(QStringLiteral("Code"))->setValue(Value(QStringLiteral("AB")));
    EXPECT_EQ(errorOf([&] { rs->update(); }).number, err::kDuplicateKey);
}

}  // namespace
