// Damaged Paradox files: each fault is refused with an engine error naming the file and the
// fault, never read as something else.
#include "isam_fixture.h"
#include "paradox_bytes.h"

using namespace veranth::engine;
using namespace veranth::engine::isam::testing;
namespace pb = veranth::engine::isam::testing::paradox_bytes;

namespace {

class ParadoxDamaged : public IsamFixture {
protected:
    // Opens the folder in a new DBEngine on each call, so no case reuses state left by the
    // fixture's engine or by an earlier case. It reads every row of "test", so faults past the
    // header are reached too, and errorOf hands back what was raised.
    RaisedError readFolder() {
        return errorOf([&] {
            DBEngine fresh;
            auto db = fresh.openDatabase(dir.path(), 0, true, QStringLiteral("Paradox 5.X;"));
            rowsOf(*db, QStringLiteral("test"));
        });
    }
};

// Three records of a name and a number, in one 1K block.
pb::Table goodTable() {
    pb::Table t;
    // An alpha of 8 bytes and a short of 2 make each record 10 bytes; the case that sets the
    // record size to 11 relies on that sum.
    t.fields = {{0x01, 8, "Name"}, {0x03, 2, "N"}};
    // Each record is the same 8-byte name followed by the number 0, 1 or 2.
    for (int i = 0; i < 3; ++i) t.records.push_back(pb::alphaCell("row", 8) + pb::shortCell(static_cast<std::int16_t>(i)));
    return t;
}

// Block 1 starts right after the header, and its first 16 bits link to the next block, so writing
// 1 there makes the chain loop back on itself.
constexpr int kBlock1 = pb::kHeaderSize;
// Where the first field name starts, with two fields: field info at 0x78 takes 2 bytes per field
// (4), then 4 bytes, then 4 per field (8), then the 79-byte table name, so 120 + 4 + 4 + 8 + 79 =
// 215.
constexpr int kNames = 0x78 + 4 + 4 + 8 + 79;  // field info of two fields, the pointers, the table name

TEST_F(ParadoxDamaged, DamagedTableFilesAreRefusedNamingTheFileAndTheFault) {
    // fault is text the error's description must contain, damage edits a good file in place, and
    // number is the error expected.
    struct Case {
        const char* fault;
        std::function<void(QByteArray&)> damage;
        int number;
    };
    // The two name cases work from kNames. Filling from there to the header's end with 'x' leaves
    // a name that no NUL ends. Copying "name" and its NUL to kNames + 5, just past "Name" and its
    // NUL, turns the second name "N" into one that differs from the first only in case.
    const Case cases[] = {
        {"shorter than a Paradox header", [](QByteArray& b) { b.truncate(0x40); }, err::kUnrecognizedFormat},
        {"header is cut short", [](QByteArray& b) { b.truncate(0x200); }, err::kUnrecognizedFormat},
        {"file type 1", [](QByteArray& b) { b[0x04] = 1; }, err::kUnrecognizedFormat},
        {"block size", [](QByteArray& b) { b[0x05] = 5; }, err::kUnrecognizedFormat},
        {"version byte 64", [](QByteArray& b) { b[0x39] = 0x40; }, err::kUnrecognizedFormat},
        {"protected by a password", [](QByteArray& b) { pb::put32(b, 0x25, 0x1234); }, err::kUnrecognizedFormat},
        {"declares 0 fields", [](QByteArray& b) { pb::put16(b, 0x21, 0); }, err::kUnrecognizedFormat},
        {"key has more fields", [](QByteArray& b) { pb::put16(b, 0x23, 3); }, err::kUnrecognizedFormat},
        {"unknown type 0x30", [](QByteArray& b) { b[0x78] = 0x30; }, err::kUnrecognizedFormat},
        {"size 9, which its type cannot have", [](QByteArray& b) { b[0x7B] = 9; }, err::kUnrecognizedFormat},
        {"fields take 10 bytes but its records are 11", [](QByteArray& b) { pb::put16(b, 0, 11); }, err::kUnrecognizedFormat},
        {"code page 9999", [](QByteArray& b) { pb::put16(b, 0x6A, 9999); }, err::kUnrecognizedFormat},
        {"field names are cut short", [](QByteArray& b) { b.replace(kNames, pb::kHeaderSize - kNames, QByteArray(pb::kHeaderSize - kNames, 'x')); }, err::kUnrecognizedFormat},
        {"two fields are named", [](QByteArray& b) { std::memcpy(b.data() + kNames + 5, "name", 5); }, err::kUnrecognizedFormat},
        {"comes back to block 1", [](QByteArray& b) { pb::put16(b, kBlock1, 1); }, err::kUnrecognizedFormat},
        {"block 9, past the end", [](QByteArray& b) { pb::put16(b, 0x0E, 9); }, err::kUnrecognizedFormat},
        {"counts 5 records but its blocks hold 3", [](QByteArray& b) { pb::put32(b, 0x06, 5); }, err::kUnrecognizedFormat},
        {"more records than its header counts", [](QByteArray& b) { pb::put32(b, 0x06, 2); }, err::kUnrecognizedFormat},
        {"says it holds more than its records", [](QByteArray& b) { pb::put16(b, kBlock1 + 4, 7); }, err::kUnrecognizedFormat},
    };
    // Each case starts from a new good file, so damages never add up; test.db is overwritten every
    // time.
    for (const Case& c : cases) {
        // All cases share one set of checks, so the trace puts the fault's text in any failure
        // message.
        SCOPED_TRACE(c.fault);
        QByteArray bytes = pb::dbFile(goodTable());
        c.damage(bytes);
        writeFile(path(QStringLiteral("test.db")), bytes);
        const RaisedError e = readFolder();
        EXPECT_EQ(e.number, c.number) << e.description.toStdString();
        // The description must name the damaged file and also hold the fault's text word for word.
        EXPECT_TRUE(e.description.contains(QStringLiteral("test.db"))) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QLatin1String(c.fault))) << e.description.toStdString();
    }
}

// Bytes that are no value of their field are refused naming the record and the field.
TEST_F(ParadoxDamaged, StoredValuesThatAreNoValueOfTheirFieldAreRefused) {
    // field and bytes make a one-record table, and fault is the text the error must contain.
    struct Case {
        pb::Field field;
        QByteArray bytes;
        const char* fault;
    };
    // Each value has the length of its field but bytes its type cannot hold. 86400000 ms is a full
    // day, one past the last millisecond a time of day allows, and 0xAA has 10 in both nibbles,
    // which is no decimal digit.
    const Case cases[] = {
        {{0x09, 1, "Flag"}, QByteArray(1, '\x42'), "no logical value"},
        {{0x02, 4, "Day"}, pb::longCell(2147483647), "not a date"},
        {{0x14, 4, "At"}, pb::longCell(86400000), "not a time of day"},
        {{0x06, 8, "Ratio"}, QByteArray("\xFF\xF8\0\0\0\0\0\0", 8), "not finite"},
        {{0x17, 2, "Exact"}, QByteArray(1, '\x82') + QByteArray(16, '\xAA'), "not decimal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        pb::Table t;
        t.fields = {c.field};
        t.records = {c.bytes};
        // With one record in the table, the fault is always in record 1, which the description
        // must name.
        writeFile(path(QStringLiteral("test.db")), pb::dbFile(t));
        const RaisedError e = readFolder();
        // A bad value raises kConversionError rather than the header faults' kUnrecognizedFormat.
        EXPECT_EQ(e.number, err::kConversionError) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QStringLiteral("Record 1 of 'test.db'"))) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QString::fromLatin1(c.field.name))) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QLatin1String(c.fault))) << e.description.toStdString();
    }
}

TEST_F(ParadoxDamaged, DamagedBlobFilesAreRefusedNamingTheFileAndTheFault) {
    // Builds a 20-byte cell with a 10-byte leader that is all zero, the .mb pointer at 10 and the
    // length at 14, little endian. As the cases use it, the pointer's low byte is 0xFF for a block
    // of its own or a slot number in a shared block.
    auto blobCell = [](std::uint32_t pointer, std::uint32_t length) {
        QByteArray cell(20, '\0');
        qToLittleEndian<std::uint32_t>(pointer, cell.data() + 10);
        qToLittleEndian<std::uint32_t>(length, cell.data() + 14);
        return cell;
    };
    // goodMb is a header block at 0 followed, at 4096, by a type 2 block of one 4K chunk that
    // declares a length of 100; the cases that point at 4096 with length 100 agree with it.
    QByteArray goodMb(2 * 4096, '\0');
    pb::put16(goodMb, 1, 1);
    goodMb[4096] = 2;
    pb::put16(goodMb, 4097, 1);
    pb::put32(goodMb, 4099, 100);
    struct Case {
        const char* fault;
        QByteArray cell;
        QByteArray mb;  // empty: no .mb file at all
        const char* file;
    };
    QByteArray notHeader = goodMb;
    notHeader[0] = 2;
    QByteArray wrongType = goodMb;
    wrongType[4096] = 5;
    QByteArray cutBlock = goodMb;
    // Declares 3 chunks, which would run past the 8192-byte file to 4096 + 3 * 4096 = 16384.
    pb::put16(cutBlock, 4097, 3);
    // Only the first case writes no .mb, so its error names test.db, the file that points to it;
    // every other case names test.mb. 8 * 4096 lies past the 8192-byte file, 99 disagrees with the
    // block's 100, and slot 7 points into the type 2 block, which has no slots.
    const Case cases[] = {
        {"BLOb file (test.mb) is missing", blobCell(4096 | 0xFF, 100), QByteArray(), "test.db"},
        {"does not start with a BLOb file header", blobCell(4096 | 0xFF, 100), notHeader, "test.mb"},
        {"points outside the file", blobCell(8 * 4096 | 0xFF, 100), goodMb, "test.mb"},
        {"not a BLOb block", blobCell(4096 | 0xFF, 100), wrongType, "test.mb"},
        {"length that its block does not agree with", blobCell(4096 | 0xFF, 99), goodMb, "test.mb"},
        {"cut short", blobCell(4096 | 0xFF, 100), cutBlock, "test.mb"},
        {"slot 7 of no shared block", blobCell(4096 | 7, 100), goodMb, "test.mb"},
        // No block and a length past 2^31: no value held in the record's own leader either.
        {"BLOb of record 1 points outside the file", blobCell(0, 0xFA000016), goodMb, "test.mb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        pb::Table t;
        // Version 9 matches the 4.X connect string in the round-trip test, a version with BLOb
        // fields.
        t.version = 9;
        t.fields = {{0x0C, 20, "Notes"}};
        t.records = {c.cell};
        writeFile(path(QStringLiteral("test.db")), pb::dbFile(t));
        // Removes the .mb left by the previous case so that the missing-file case finds none.
        QFile::remove(path(QStringLiteral("test.mb")));
        if (!c.mb.isEmpty()) writeFile(path(QStringLiteral("test.mb")), c.mb);
        const RaisedError e = readFolder();
        EXPECT_EQ(e.number, err::kUnrecognizedFormat) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QLatin1String(c.file))) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QLatin1String(c.fault))) << e.description.toStdString();
    }
}

}  // namespace
