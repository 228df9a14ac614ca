#pragma once

// Paradox files made and taken apart byte by byte, apart from the engine's own reader and
// writer, so a test can give the engine a file another program wrote and check the bytes
// the engine writes.
#include <QByteArray>
#include <QDate>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <vector>

namespace veranth::engine::isam::testing::paradox_bytes {

inline std::uint16_t u16(const QByteArray& b, int at) { return qFromLittleEndian<std::uint16_t>(b.constData() + at); }
inline std::uint32_t u32(const QByteArray& b, int at) { return qFromLittleEndian<std::uint32_t>(b.constData() + at); }
inline void put16(QByteArray& b, int at, int v) { qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(v), b.data() + at); }
inline void put32(QByteArray& b, int at, std::uint32_t v) { qToLittleEndian<std::uint32_t>(v, b.data() + at); }

// Field values as a record holds them: big-endian, the sign bit turned, zero bytes blank.
inline QByteArray shortCell(std::int16_t v) {
    QByteArray b(2, '\0');
    qToBigEndian<std::uint16_t>(static_cast<std::uint16_t>(v) ^ 0x8000u, b.data());
    return b;
}
inline QByteArray longCell(std::int32_t v) {
    QByteArray b(4, '\0');
    qToBigEndian<std::uint32_t>(static_cast<std::uint32_t>(v) ^ 0x80000000u, b.data());
    return b;
}
inline QByteArray doubleCell(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    bits = (bits >> 63) ? ~bits : bits | (1ull << 63);
    QByteArray b(8, '\0');
    qToBigEndian<std::uint64_t>(bits, b.data());
    return b;
}
// Days counted from 1 Jan of year 1 as day 1.
inline std::int32_t dayNumber(int y, int m, int d) { return static_cast<std::int32_t>(QDate(y, m, d).toJulianDay() - 1721425); }
inline QByteArray alphaCell(const QByteArray& text, int size) { return text.leftJustified(size, '\0', true); }
inline QByteArray blank(int size) { return QByteArray(size, '\0'); }

struct Field {
    std::uint8_t type;
    std::uint8_t size;  // for BCD: the decimals (the record holds 17 bytes)
    QByteArray name;
    int recordBytes() const { return type == 0x17 ? 17 : size; }
};

struct Table {
    std::uint8_t version = 11;
    std::uint8_t fileType = 2;  // 0 keyed, 2 not
    int keyFields = 0;
    int blockKb = 1;
    std::uint16_t codePage = 1252;
    std::vector<Field> fields;
    std::vector<QByteArray> records;

    int recordSize() const {
        int n = 0;
        for (const auto& f : fields) n += f.recordBytes();
        return n;
    }
    int fieldInfoAt() const { return version >= 5 ? 0x78 : 0x58; }
};

inline constexpr int kHeaderSize = 0x800;

// A whole .db file: the header, then the records in full blocks linked first to last.
inline QByteArray dbFile(const Table& t) {
    const int recordSize = t.recordSize();
    const int blockSize = t.blockKb * 1024;
    const int perBlock = (blockSize - 6) / recordSize;
    const int records = static_cast<int>(t.records.size());
    const int blocks = (records + perBlock - 1) / perBlock;
    QByteArray file(kHeaderSize + blocks * blockSize, '\0');
    put16(file, 0x00, recordSize);
    put16(file, 0x02, kHeaderSize);
    file[0x04] = static_cast<char>(t.fileType);
    file[0x05] = static_cast<char>(t.blockKb);
    put32(file, 0x06, static_cast<std::uint32_t>(records));
    put16(file, 0x0A, blocks);
    put16(file, 0x0C, blocks);
    put16(file, 0x0E, blocks > 0 ? 1 : 0);
    put16(file, 0x10, blocks);
    put16(file, 0x21, static_cast<int>(t.fields.size()));
    put16(file, 0x23, t.keyFields);
    file[0x39] = static_cast<char>(t.version);
    if (t.version >= 5) put16(file, 0x6A, t.codePage);
    int at = t.fieldInfoAt();
    for (const auto& f : t.fields) {
        file[at++] = static_cast<char>(f.type);
        file[at++] = static_cast<char>(f.size);
    }
    at += 4 + 4 * static_cast<int>(t.fields.size());
    std::memcpy(file.data() + at, "test.db", 7);
    at += 79;
    for (const auto& f : t.fields) {
        std::memcpy(file.data() + at, f.name.constData(), static_cast<size_t>(f.name.size()));
        at += static_cast<int>(f.name.size()) + 1;
    }
    for (int b = 0; b < blocks; ++b) {
        const int start = kHeaderSize + b * blockSize;
        const int inBlock = std::min(perBlock, records - b * perBlock);
        put16(file, start, b + 1 < blocks ? b + 2 : 0);
        put16(file, start + 2, b);
        put16(file, start + 4, (inBlock - 1) * recordSize);
        for (int r = 0; r < inBlock; ++r) {
            const QByteArray& rec = t.records[static_cast<size_t>(b * perBlock + r)];
            std::memcpy(file.data() + start + 6 + r * recordSize, rec.constData(), static_cast<size_t>(recordSize));
        }
    }
    return file;
}

// The records of a file as its block chain gives them, read with nothing but the offsets.
inline std::vector<QByteArray> recordsOf(const QByteArray& file) {
    std::vector<QByteArray> out;
    const int recordSize = u16(file, 0), headerSize = u16(file, 2), blockSize = file[5] * 1024;
    for (int block = u16(file, 0x0E); block != 0;) {
        const int start = headerSize + (block - 1) * blockSize;
        const int count = static_cast<std::int16_t>(u16(file, start + 4)) / recordSize + 1;
        for (int r = 0; r < count; ++r) out.push_back(file.mid(start + 6 + r * recordSize, recordSize));
        block = u16(file, start);
    }
    return out;
}

}  // namespace veranth::engine::isam::testing::paradox_bytes
