// Files whose headers claim far more than they hold (a sheet of billions of cells, a string
// table of billions of strings, a zip part of gigabytes): each is refused as damaged, naming
// the file, before anything of the claimed size is set aside.
#include "dbf_bytes.h"
#include "isam_fixture.h"
#include "workbook_files.h"

#include <functional>

using namespace veranth::engine;
using namespace veranth::engine::isam::testing;

namespace {

// Writes v as two little-endian bytes.
void put16(QByteArray& b, qsizetype at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Writes v as four little-endian bytes, low half first.
void put32(QByteArray& b, qsizetype at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
// Reads two bytes at offset at as a little-endian unsigned value.
unsigned get16(const QByteArray& b, qsizetype at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8);
}

// The offset of the first BIFF record of a type in a workbook whose stream starts at the first
// sector, as the engine's writer lays it out.
qsizetype recordOf(const QByteArray& file, unsigned type) {
    // Each record is a 2-byte type and a 2-byte body length followed by the body, so the walk
    // steps 4 + length bytes from offset 512. It returns -1 if no record of the type is found.
    for (qsizetype at = 512; at + 4 <= file.size(); at += 4 + get16(file, at + 2))
        if (get16(file, at) == type) return at;
    return -1;
}

// The directory entry of the workbook stream.
qsizetype workbookEntry(const QByteArray& file) {
    // The stream name is stored as UTF-16LE, so each character is followed by a zero byte.
    return file.indexOf(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
}

// Each case pairs a description, a change made to a good file, and a part of the message expected.
struct Hostile {
    const char* what;
    std::function<void(QByteArray&)> damage;
    const char* fault;
};

class HostileSizes : public IsamFixture {
protected:
    // The database is closed inside its own block, so the whole file is written before its bytes
    // are read.
    QByteArray smallXls() {
        const QString file = path(QStringLiteral("good.xls"));
        {
            auto db = engine.openDatabase(file, 0, false, QStringLiteral("Excel 5.0;"));
            auto t = db->createTableDef(QStringLiteral("Names"));
            t->fields().append(t->createField(QStringLiteral("Name"), FieldType::Text, 20));
            db->tableDefs().append(t);
            auto rs = db->openRecordset(QStringLiteral("Names"), RecordsetType::Dynaset);
            for (const char* name : {"Adams", "Baker"}) {
                rs->addNew();
                rs->field(0)->setValue(Value(QString::fromLatin1(name)));
                rs->update();
            }
            rs->close();
            db->close();
        }
        return readFile(file);
    }
    // Excel connect strings open the file itself, while the other flavours open the folder. The
    // optional read callback forces reading that opening alone does not do.
    void expectRefused(const QString& connect, const QString& name, const QByteArray& bytes, const char* fault,
                       const std::function<void(Database&)>& read = {}) {
        writeFile(path(name), bytes);
        DBEngine fresh;
        const RaisedError e = errorOf([&] {
            auto db = fresh.openDatabase(connect.startsWith(QLatin1String("Excel")) ? path(name) : dir.path(), 0, true, connect);
            if (read) read(*db);
        });
        // Each damaged file must be refused with kUnrecognizedFormat, and the message must name
        // both the file and the fault.
        EXPECT_EQ(e.number, err::kUnrecognizedFormat) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(name)) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QString::fromLatin1(fault))) << e.description.toStdString();
    }
};

TEST_F(HostileSizes, XlsClaimsBeyondTheFileAreRefused) {
    const QByteArray good = smallXls();
    ASSERT_GE(recordOf(good, 0x00FC), 0);
    ASSERT_GE(recordOf(good, 0x0200), 0);
    ASSERT_GE(workbookEntry(good), 0);
    const Hostile cases[] = {
        {"a string table of two billion strings", [](QByteArray& b) { put32(b, recordOf(b, 0x00FC) + 8, 0x7FFFFFFF); }, "claims 2147483647 strings"},
        {"a sheet of four billion rows", [](QByteArray& b) { put32(b, recordOf(b, 0x0200) + 8, 0xFFFFFFFF); }, "sheet 1 claims 4294967295 rows"},
        {"a sheet of four billion empty rows", [](QByteArray& b) {
             put32(b, recordOf(b, 0x0200) + 8, 0xFFFFFFFF);
             put16(b, recordOf(b, 0x0200) + 14, 0);
         }, "sheet 1 claims 4294967295 rows of 0 columns"},
        {"a sheet that gives its size twice", [](QByteArray& b) { put16(b, recordOf(b, 0x00FD), 0x0200); }, "sheet 1 gives its size twice"},
        {"a cell past the last column", [](QByteArray& b) { put16(b, recordOf(b, 0x00FD) + 4 + 2, 15618); },
         "sheet 1 has a cell at row 1, column 15619, beyond the last column"},
        {"a sheet name longer than its record", [](QByteArray& b) { b[recordOf(b, 0x0085) + 4 + 6] = '\xFF'; }, "sheet entry record"},
        {"a directory name longer than its entry", [](QByteArray& b) { put16(b, workbookEntry(b) + 64, 0x2000); }, "name of 8192 bytes"},
        {"a stream larger than the file", [](QByteArray& b) { put32(b, workbookEntry(b) + 120, 0x7FFFFFF0); }, "cut short"},
        {"a sector table of a billion sectors", [](QByteArray& b) { put32(b, 44, 1000000000); }, "claims 1000000000"},
        {"a directory that runs in a loop", [](QByteArray& b) {
             // The header's 512 bytes come before sector 0, so sector n starts at (n + 1) * 512.
             const qsizetype fatSector = static_cast<qsizetype>(static_cast<unsigned char>(b[76])) + 1;
             const unsigned directory = get16(b, 48);
             put32(b, fatSector * 512 + 4 * directory, directory);  // the directory's sector leads back to itself
         }, "loop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy of the good file.
        QByteArray bytes = good;
        c.damage(bytes);
        expectRefused(QStringLiteral("Excel 5.0;"), QStringLiteral("bad.xls"), bytes, c.fault);
    }
}

TEST_F(HostileSizes, XlsxPartClaimingGigabytesIsRefused) {
    const QString file = path(QStringLiteral("good.xlsx"));
    ASSERT_TRUE(writeXlsx(file, "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    QByteArray bytes = readFile(file);
    // The sheet's uncompressed size, in its local header and in the central directory.
    const QByteArray name("xl/worksheets/sheet1.xml");
    // The file name follows a local header at offset 30, and the uncompressed size is at offset
    // 22.
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4))
        if (bytes.mid(at + 30, name.size()) == name) put32(bytes, at + 22, 400u * 1024 * 1024);
    // The file name follows a central-directory entry at offset 46, and its uncompressed size is
    // at offset 24.
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4))
        if (bytes.mid(at + 46, name.size()) == name) put32(bytes, at + 24, 400u * 1024 * 1024);
    // 400 * 1024 * 1024 bytes is 419430400, the number the message must report.
    expectRefused(QStringLiteral("Excel 5.0;"), QStringLiteral("bad.xlsx"), bytes, "sheet1.xml' claims 419430400 bytes");
}

TEST_F(HostileSizes, MemoBlockClaimingGigabytesIsRefused) {
    DbfBytes t;
    t.version = 0xF5;
    t.fields = {{"NOTES", 'M', 10}};
    // The record is a blank deletion flag followed by block number 8 right-aligned in 10
    // characters. With 64-byte blocks, block 8 starts at byte 512, just after the memo header.
    t.records = {QByteArray("          8")};
    writeFile(path(QStringLiteral("notes.dbf")), t.build());
    QByteArray memo(512, '\0');
    put16(memo, 6, 0x4000);  // 64-byte blocks, big-endian
    // The block's header gives type 1 and then a length of 0xFFFFFFF0, both big-endian, yet only
    // 56 bytes follow.
    memo += QByteArray("\0\0\0\x01\xFF\xFF\xFF\xF0", 8) + QByteArray(56, 'x');
    // Opening the database alone may not read the memo, so reading the rows forces the block to be
    // read and refused.
    expectRefused(QStringLiteral("FoxPro 2.6;"), QStringLiteral("notes.fpt"), memo, "beyond the end of the memo file",
                  [](Database& db) { rowsOf(db, QStringLiteral("notes")); });
}

}  // namespace
