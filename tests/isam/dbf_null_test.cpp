/*
 * Builds a one-record dBase table byte by byte and clears all five of its fields to Null, either
 * through a recordset or through an UPDATE from a native database. A fresh engine then reads the
 * table back, and the test checks both the Null values and the blank bytes now in the file. Each
 * NullWrite gives a case name, the version byte, the connect string and the way of clearing; four
 * such cases are run.
 */
#include "dbf_bytes.h"
#include "isam_fixture.h"

using namespace veranth::engine;
using namespace veranth::engine::isam::testing;

namespace {

// Another program's table: COUNT N(6), RATE N(8,2), SEEN D, PAID L, NAME C(6); one full record.
DbfBytes filledRecord(unsigned char version) {
    DbfBytes t;
    t.version = version;
    t.fields = {{"COUNT", 'N', 6}, {"RATE", 'N', 8, 2}, {"SEEN", 'D', 8}, {"PAID", 'L', 1}, {"NAME", 'C', 6}};
    // The record is 30 bytes: a space as the deleted flag, then "    42" (6), "  120.50" (8),
    // "20040416" (8), "T" (1) and "Adams " (6).
    t.records = {QByteArray("     42  120.5020040416TAdams ")};
    return t;
}

struct NullWrite {
    const char* name;
    unsigned char version;
    const char* connect;
    std::function<void(DBEngine&, const QString& folder, const QString& connect)> clear;
};

// Gives gtest the case name to print instead of the struct's bytes.
void PrintTo(const NullWrite& w, std::ostream* os) { *os << w.name; }

void clearByRecordset(DBEngine& engine, const QString& folder, const QString& connect) {
    auto db = engine.openDatabase(folder, 0, false, connect);
    auto rs = db->openRecordset(QStringLiteral("T"), RecordsetType::Dynaset);
    // Edits the current record, which is the only one in the table.
    rs->edit();
    for (const char* name : {"COUNT", "RATE", "SEEN", "PAID", "NAME"}) rs->field(QString::fromLatin1(name))->setValue(Value::null());
    rs->update();
    rs->close();
    db->close();
}

// From a native database, as the utilities and the SQL window reach another program's table.
void clearBySql(DBEngine& engine, const QString& folder, const QString& connect) {
    // The native database is created in the parent directory, beside the tables folder and not
    // inside it.
    auto native = engine.createDatabase(folder + QStringLiteral("/../main.mdb"));
    // The connect string ends in ';', so database= follows it directly.
    native->execute(QStringLiteral("UPDATE [%1database=%2].T SET COUNT = Null, RATE = Null, SEEN = Null, PAID = Null, NAME = Null")
                        .arg(connect, folder));
    native->close();
}

class IsamDbfNull : public IsamFixture, public ::testing::WithParamInterface<NullWrite> {};

// A blank numeric, date or logical field reads as Null, so writing Null stores that blank
// rather than refusing: other programs' tables are edited like any other.
TEST_P(IsamDbfNull, NullIsStoredAsTheFormatsBlankAndReadsBackAsNull) {
    const NullWrite& w = GetParam();
    const QString tables = folder(QStringLiteral("tables"));
    writeFile(tables + QStringLiteral("/T.dbf"), filledRecord(w.version).build());
    w.clear(engine, tables, QString::fromLatin1(w.connect));
    // A separate engine does the read, so nothing left from the write answers it.
    DBEngine fresh;
    auto db = fresh.openDatabase(tables, 0, true, QString::fromLatin1(w.connect));
    const auto rows = rowsOf(*db, QStringLiteral("T"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::vector<Value>(5, Value::null()));
    const QByteArray bytes = readFile(tables + QStringLiteral("/T.dbf"));
    // A 32-byte file header, 32 bytes for each of the five field descriptors, and a one-byte
    // terminator: 193 bytes.
    const int headerLength = 32 + 5 * 32 + 1;
    // Room for the header and all 30 bytes of the single record.
    ASSERT_GE(bytes.size(), headerLength + 30);
    // Skips the deleted flag; COUNT, RATE and SEEN (6 + 8 + 8 = 22 bytes) must all be spaces.
    EXPECT_EQ(bytes.mid(headerLength + 1, 6 + 8 + 8), QByteArray(22, ' '));
    // PAID sits at offset 1 + 22 = 23 in the record; either '?' or a space is accepted as its
    // blank. NAME is not checked.
    EXPECT_TRUE(bytes[headerLength + 23] == '?' || bytes[headerLength + 23] == ' ') << bytes[headerLength + 23];
}

// All four cases write version 0x03 bytes; they differ only in the connect string used and in
// whether the recordset or the UPDATE clears the fields.
INSTANTIATE_TEST_SUITE_P(Writes, IsamDbfNull,
                         ::testing::Values(NullWrite{"dBase III, recordset", 0x03, "dBase III;", clearByRecordset},
                                           NullWrite{"dBase IV, recordset", 0x03, "dBase IV;", clearByRecordset},
                                           NullWrite{"dBase IV, UPDATE", 0x03, "dBase IV;", clearBySql},
                                           NullWrite{"FoxPro 2.6, UPDATE", 0x03, "FoxPro 2.6;", clearBySql}));

}  // namespace
