#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

namespace veranth::engine::isam {

// Where a BLOb field's data is: the record keeps the first bytes (the leader) and these.
struct ParadoxBlobRef {
    // The offset of its block in the .mb file, in the low byte the slot in a block shared by
    // small BLObs, or 0xFF for a block of its own.
    std::uint32_t pointer = 0;
    std::uint32_t length = 0;
    std::uint16_t modification = 0;
};

ParadoxBlobRef readBlobRef(const char* descriptor);
void writeBlobRef(char* descriptor, const ParadoxBlobRef& ref);

// A table's .mb file, read where records point into it. Damaged pointers and blocks are
// refused (3343 naming the file and the record).
class ParadoxBlobReader {
public:
    static std::unique_ptr<ParadoxBlobReader> open(const QString& path);
    QByteArray read(const ParadoxBlobRef& ref, std::int64_t record);

private:
    QString path_;
    QFile file_;
    qint64 size_ = 0;
};

// A new .mb file built in memory: each BLOb in a block of its own, the whole file written
// at the end.
class ParadoxBlobWriter {
public:
    ParadoxBlobWriter();
    // Adds the data and returns where it is; 3163 for data larger than a .mb file can point to.
    ParadoxBlobRef add(const QByteArray& data, const QString& tablePath, const QString& field);
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

}  // namespace veranth::engine::isam
