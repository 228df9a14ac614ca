// Tables written by the engine in each Paradox version and read back, by the engine and byte
// by byte.
#include "isam_fixture.h"
#include "paradox_bytes.h"

#include "engine/value_ops.h"

using namespace veranth::engine;
using namespace veranth::engine::isam::testing;
namespace pb = veranth::engine::isam::testing::paradox_bytes;

namespace {

// One Paradox version under test: its connect string, its version byte, and which field kinds it
// can hold.
struct Version {
    const char* connect;
    std::uint8_t versionByte;
    bool blobs;     // 4.x and later: memos and binary data
    bool extended;  // 5.x: logical, long, timestamp
};

// Lets googletest print a parameter as its connect string in test names and failures.
void PrintTo(const Version& v, std::ostream* os) { *os << v.connect; }

const Version kVersions[] = {
    {"Paradox 3.X;", 4, false, false},
    {"Paradox 4.X;", 9, true, false},
    {"Paradox 5.X;", 11, true, true},
};

// Each TEST_P runs once for every entry of kVersions.
class ParadoxRoundTrip : public IsamFixture, public ::testing::WithParamInterface<Version> {
protected:
    QString connect() const { return QString::fromLatin1(GetParam().connect); }
    std::shared_ptr<Database> openParadox(DBEngine& e, const QString& folderPath) { return e.openDatabase(folderPath, 0, false, connect()); }

    // One field of every type the version can hold, keyed by ID, and rows at the edges of each.
    void makeNativeTable(Database& db) {
        // Builds a native table whose fields the version can hold, keyed on ID, and fills it with
        // rows at the edge of each type.
        auto t = db.createTableDef(QStringLiteral("AllTypes"));
        const std::pair<const char*, FieldType> fields[] = {
            {"ID", FieldType::Long},         {"Flag", FieldType::Boolean},   {"Small", FieldType::Byte},
            {"Count", FieldType::Integer},   {"Amount", FieldType::Currency}, {"Ratio", FieldType::Single},
            {"Measure", FieldType::Double},  {"Stamp", FieldType::Date},      {"Name", FieldType::Text},
            {"Notes", FieldType::Memo},      {"Picture", FieldType::LongBinary}, {"Bits", FieldType::Binary},
        };
        for (const auto& [name, type] : fields) {
            // Memo, LongBinary and Binary are the last three fields, so skipping them keeps every
            // other field at the same index as its value in rows.
            if (!GetParam().blobs && (type == FieldType::Memo || type == FieldType::LongBinary || type == FieldType::Binary)) continue;
            // Text gets 40 characters and Binary 16 bytes; every other type takes size 0.
            auto f = t->createField(QString::fromLatin1(name), type, type == FieldType::Text ? 40 : type == FieldType::Binary ? 16 : 0);
            t->fields().append(f);
        }
        auto key = t->createIndex(QStringLiteral("PrimaryKey"));
        key->setFields(QStringLiteral("ID"));
        key->setPrimary(true);
        t->indexes().append(key);
        db.tableDefs().append(t);
        QByteArray allBytes;
        // All 256 byte values, so no byte is lost or changed on the way through.
        for (int b = 0; b < 256; ++b) allBytes.append(static_cast<char>(b));
        QString longNote;
        // About 25,000 characters over 700 lines with commas, quotes and CR LF, far more than a
        // cell's leader holds.
        for (int i = 0; i < 700; ++i) longNote += QStringLiteral("line %1, with a comma and \"quotes\"\r\n").arg(i);
        // Times of day only where the version has a field for them.
        const double withTime = GetParam().extended ? dateSerial(2004, 4, 16, 13, 45, 30) : dateSerial(2004, 4, 16);
        // Row 2 is Null everywhere but ID. -32767 is used rather than -32768, which the refusal
        // test shows a short cannot keep.
        const std::vector<std::vector<Value>> rows = {
            {Value::longValue(1), Value::boolean(true), Value::byte(255), Value::integer(-32767), Value::currency(Currency{-9999999999999}),
             Value::single(1.5f), Value::doubleValue(12345.6789), Value::date(withTime), Value(QStringLiteral("Zoë Ångström «façade»")),
             Value(longNote), Value::binary(allBytes), Value::binary(QByteArray("\x00\x01\x02", 3))},
            {Value::longValue(2), Value::null(), Value::null(), Value::null(), Value::null(), Value::null(), Value::null(),
             Value::null(), Value::null(), Value::null(), Value::null(), Value::null()},
            {Value::longValue(3), Value::boolean(false), Value::byte(0), Value::integer(32767), Value::currency(Currency{123456789012}),
             Value::single(-2.5f), Value::doubleValue(-0.00001), Value::date(dateSerial(9999, 12, 31)),
             Value(QStringLiteral("  leading blanks kept")), Value(QStringLiteral("x")), Value::binary(QByteArray("\x1A\x00\x1A", 3)),
             Value::binary(QByteArray(16, '\xFF'))},
            {Value::longValue(2147483647), Value::boolean(true), Value::byte(7), Value::integer(0), Value::currency(Currency{1}),
             Value::single(0), Value::doubleValue(0), Value::date(dateSerial(100, 1, 1)), Value(QString(40, QLatin1Char('w'))),
             Value(QString(5000, QChar(0x00E9))), Value::binary(QByteArray(3000, 'b')), Value::binary(QByteArray(1, '\0'))},
        };
        auto rs = db.openRecordset(QStringLiteral("AllTypes"), RecordsetType::Dynaset);
        for (const auto& row : rows) {
            rs->addNew();
            // Sets only as many values as the table has fields, so the 3.x table leaves out the
            // last three values of each row.
            for (int i = 0; i < rs->fields().count(); ++i) rs->field(i)->setValue(row[static_cast<size_t>(i)]);
            rs->update();
        }
    }
};

TEST_P(ParadoxRoundTrip, NativeToParadoxToNativeKeepsEveryValueOfEveryType) {
    auto native = engine.createDatabase(path(QStringLiteral("source.mdb")));
    makeNativeTable(*native);
    const auto original = rowsOf(*native, QStringLiteral("AllTypes"));

    // A separate folder, so the file list checked next holds only this table's files.
    const QString folderPath = folder(QStringLiteral("export"));
    {
        auto paradox = openParadox(engine, folderPath);
        copyTable(*native, QStringLiteral("AllTypes"), *paradox, QStringLiteral("alltypes"));
        paradox->close();
    }
    // The .mb is written only for versions with BLObs; the list is sorted before it is compared.
    QStringList expected = {QStringLiteral("alltypes.db"), QStringLiteral("alltypes.px"), QStringLiteral("alltypes.vxi")};
    if (GetParam().blobs) expected << QStringLiteral("alltypes.mb");
    expected.sort();
    EXPECT_EQ(filesIn(folderPath), expected) << "no temporary file is left behind";

    // A new engine reads the table back from the files alone.
    DBEngine fresh;
    auto paradox = openParadox(fresh, folderPath);
    auto def = paradox->tableDefs().item(QStringLiteral("alltypes"));
    // The types must match field by field, so every native type must come back as itself, not just
    // as a value that compares equal.
    for (int i = 0; i < def->fields().count(); ++i)
        EXPECT_EQ(def->fields().item(i)->type(), native->tableDefs().item(QStringLiteral("AllTypes"))->fields().item(i)->type());
    EXPECT_EQ(rowsOf(*paradox, QStringLiteral("alltypes")), original);

    // The second copy goes Paradox to native and must also give back the original rows exactly.
    auto back = fresh.createDatabase(path(QStringLiteral("back.mdb")));
    copyTable(*paradox, QStringLiteral("alltypes"), *back, QStringLiteral("AllTypes"));
    EXPECT_EQ(rowsOf(*back, QStringLiteral("AllTypes")), original);
}

// Values a field of the version cannot keep as they are are refused, and the table keeps
// what it had.
TEST_P(ParadoxRoundTrip, ValuesTheFileCannotKeepAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        FieldType type;
        Value value;
        bool refused;
    };
    // Only the time-of-day case depends on the version: 3.x and 4.x have no timestamp field, so a
    // date with a time cannot be kept.
    const Case cases[] = {
        {"-32768 has the bytes of a blank short", FieldType::Integer, Value::integer(-32768), true},
        {"an amount a double rounds", FieldType::Currency, Value::currency(Currency{9223372036854775807}), true},
        {"the largest exact amount", FieldType::Currency, Value::currency(Currency{900719925474099}), false},
        {"a time of day in a date field", FieldType::Date, Value::date(dateSerial(2004, 4, 16, 12, 0, 0)), !GetParam().extended},
        {"a character the code page lacks", FieldType::Text, Value(QStringLiteral("\u4E2D")), true},
        {"a NUL in alpha text", FieldType::Text, Value(QString(QChar(0)) + QStringLiteral("x")), true},
    };
    auto db = openParadox(engine, dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Names each case's table t0 to t5 by its index in cases, so each case gets its own file.
        const QString name = QStringLiteral("t%1").arg(static_cast<int>(&c - cases));
        auto t = db->createTableDef(name);
        // Size 10 applies to the Text field; the other types in these cases ignore it.
        t->fields().append(t->createField(QStringLiteral("V"), c.type, 10));
        db->tableDefs().append(t);
        auto rs = db->openRecordset(name, RecordsetType::Dynaset);
        rs->addNew();
        rs->field(0)->setValue(c.value);
        const RaisedError e = errorOf([&] { rs->update(); });
        // A refused value must raise kFieldTooSmall naming the table's file, and the pending
        // record is cancelled before the recordset closes.
        if (c.refused) {
            EXPECT_EQ(e.number, err::kFieldTooSmall) << e.description.toStdString();
            EXPECT_TRUE(e.description.contains(name + QStringLiteral(".db"))) << e.description.toStdString();
            rs->cancelUpdate();
        } else {
            // A number of 0 means update raised nothing.
            EXPECT_EQ(e.number, 0) << e.description.toStdString();
        }
        rs->close();
        // A refused value leaves the table empty; a kept one leaves one row.
        EXPECT_EQ(rowsOf(*db, name).size(), c.refused ? 0u : 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(EachVersion, ParadoxRoundTrip, ::testing::ValuesIn(kVersions));

// A plain fixture for the header test, which picks its version per case rather than by parameter.
class ParadoxWriter : public IsamFixture {};

// The header of a new table, read at the offsets Paradox keeps its fields at.
TEST_F(ParadoxWriter, TheHeaderHoldsEachFieldWhereTheVersionKeepsIt) {
    struct Case {
        const char* connect;
        std::uint8_t version;
        int fieldInfo;
        std::vector<std::pair<int, int>> typesAndSizes;  // ID, Name, Amount, Flag, Day
        QByteArray firstRecord;
    };
    const QByteArray name = pb::alphaCell("Ann", 10);
    // 12.5 is Currency 125000 at four decimal places, stored as an 8-byte double.
    const QByteArray amount = pb::doubleCell(12.5);
    const std::int32_t day = pb::dayNumber(2004, 4, 16);
    // 3.x headers keep field info at 0x58, later ones at 0x78. Before 5.x, the Long ID is stored
    // as an 8-byte number, the flag as a short with -1 for true and the day as a 4-byte day
    // number. 5.x has a long, a logical with 0x81 for true and a timestamp of the day number times
    // 86400000.
    const Case cases[] = {
        {"Paradox 3.X;", 4, 0x58, {{0x06, 8}, {0x01, 10}, {0x05, 8}, {0x03, 2}, {0x02, 4}},
         pb::doubleCell(1) + name + amount + pb::shortCell(-1) + pb::longCell(day)},
        {"Paradox 4.X;", 9, 0x78, {{0x06, 8}, {0x01, 10}, {0x05, 8}, {0x03, 2}, {0x02, 4}},
         pb::doubleCell(1) + name + amount + pb::shortCell(-1) + pb::longCell(day)},
        {"Paradox 5.X;", 11, 0x78, {{0x04, 4}, {0x01, 10}, {0x05, 8}, {0x09, 1}, {0x15, 8}},
         pb::longCell(1) + name + amount + QByteArray(1, '\x81') + pb::doubleCell(day * 86400000.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        // Each version writes into its own folder, named by its version byte.
        const QString folderPath = folder(QString::number(c.version));
        {
            auto db = engine.openDatabase(folderPath, 0, false, QString::fromLatin1(c.connect));
            auto t = db->createTableDef(QStringLiteral("people"));
            const std::pair<const char*, FieldType> fields[] = {
                {"ID", FieldType::Long}, {"Name", FieldType::Text}, {"Amount", FieldType::Currency}, {"Flag", FieldType::Boolean}, {"Day", FieldType::Date}};
            for (const auto& [fieldName, type] : fields) t->fields().append(t->createField(QString::fromLatin1(fieldName), type, 10));
            db->tableDefs().append(t);
            auto rs = db->openRecordset(QStringLiteral("people"), RecordsetType::Dynaset);
            rs->addNew();
            const Value values[] = {Value::longValue(1), Value(QStringLiteral("Ann")), Value::currency(Currency{125000}), Value::boolean(true),
                                    Value::date(dateSerial(2004, 4, 16))};
            for (int i = 0; i < 5; ++i) rs->field(i)->setValue(values[i]);
            rs->update();
            db->close();
        }
        const QByteArray file = readFile(QDir(folderPath).filePath(QStringLiteral("people.db")));
        ASSERT_GE(file.size(), pb::kHeaderSize);
        // 3.x and 4.x records take 8 + 10 + 8 + 2 + 4 = 32 bytes, 5.x records 4 + 10 + 8 + 1 + 8 =
        // 31.
        EXPECT_EQ(pb::u16(file, 0x00), c.firstRecord.size()) << "record size";
        // The header size is a whole number of 2048-byte units.
        EXPECT_EQ(pb::u16(file, 0x02) % 0x800, 0) << "header size";
        EXPECT_EQ(file[0x04], 2) << "not keyed";
        EXPECT_EQ(file[0x05], 2) << "2K blocks";
        EXPECT_EQ(pb::u32(file, 0x06), 1u) << "record count";
        EXPECT_EQ(pb::u16(file, 0x0E), 1) << "first block";
        EXPECT_EQ(pb::u16(file, 0x21), 5) << "field count";
        EXPECT_EQ(pb::u16(file, 0x23), 0) << "key fields";
        EXPECT_EQ(pb::u32(file, 0x25), 0u) << "not encrypted";
        EXPECT_EQ(static_cast<std::uint8_t>(file[0x39]), c.version);
        // Skips only the 3.x file (version 4), whose header names no code page.
        if (c.version >= 5) {
            EXPECT_EQ(pb::u16(file, 0x6A), 1252) << "code page";
        }
        // Each field has its type byte followed by its size byte, starting at fieldInfo.
        for (size_t i = 0; i < c.typesAndSizes.size(); ++i) {
            EXPECT_EQ(file[c.fieldInfo + 2 * static_cast<int>(i)], c.typesAndSizes[i].first) << "type of field " << i;
            EXPECT_EQ(file[c.fieldInfo + 2 * static_cast<int>(i) + 1], c.typesAndSizes[i].second) << "size of field " << i;
        }
        // The table name follows 2 bytes per field, 4 bytes, then 4 bytes per field: 0x78 + 10 + 4
        // + 20 = 154, or 0x58 + 34 = 122 for 3.x.
        const int names = c.fieldInfo + 2 * 5 + 4 + 4 * 5;
        // Reading with a NUL-ended constructor checks that the name ends where it should.
        EXPECT_EQ(QByteArray(file.constData() + names), QByteArray("people.db"));
        // The field names start 79 bytes after the table name; each ends with a NUL, so "Name"
        // starts 3 bytes after "ID".
        EXPECT_EQ(QByteArray(file.constData() + names + 79), QByteArray("ID"));
        EXPECT_EQ(QByteArray(file.constData() + names + 79 + 3), QByteArray("Name"));
        const auto records = pb::recordsOf(file);
        ASSERT_EQ(records.size(), 1u);
        // Comparing the hex makes a mismatch show which bytes differ.
        EXPECT_EQ(records[0].toHex(), c.firstRecord.toHex());
    }
}

}  // namespace
