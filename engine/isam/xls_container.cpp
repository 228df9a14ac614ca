/*
 * Pulls the workbook stream out of an Excel 97-2003 compound document held in memory, checking
 * each sector number, chain and directory entry it follows so that damage ends in malformedFile
 * and not in a read past the buffer. The constructor checks the header and loads the sector table
 * (FAT) from the sectors named by the header and its chain of extension sectors. workbook() then
 * follows the directory chain, finds the stream named Workbook or Book, and joins its sectors. For
 * a stream below the small-stream cutoff it instead joins 64-byte small sectors from the root
 * entry's store.
 */
#include "engine/isam/xls_container.h"

#include "engine/isam/isam_errors.h"

#include <vector>

namespace veranth::engine::isam {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
// Sector-table sector numbers that the 512-byte header itself has room for, from offset 76; any
// more are listed in a chain of extension sectors.
constexpr int kHeaderFatEntries = 109;
constexpr int kDirectoryEntrySize = 128;
constexpr int kLongestName = 64;  // bytes of UTF-16, the terminating zero included

std::uint16_t u16(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t u32(const QByteArray& b, qsizetype at) { return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16); }

class Container {
public:
    Container(const QString& path, const QByteArray& file) : path_(path), file_(file) {
        if (file_.size() < 512) fail(QStringLiteral("its container header is cut short"));
        // The header gives the sector size as a power of two: 9 gives 512 bytes, 12 gives 4096.
        const std::uint16_t shift = u16(file_, 30);
        if (shift != 9 && shift != 12) fail(QStringLiteral("its container has an invalid sector size"));
        sectorSize_ = qsizetype{1} << shift;
        if (u16(file_, 32) != 6) fail(QStringLiteral("its container has an invalid small-sector size"));
        // The header takes the first sector-sized block, and a partial last block counts as a
        // sector: a 1,600-byte file with 512-byte sectors gives (1600 - 512 + 511) / 512 = 3
        // sectors.
        sectors_ = (file_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_;
        if (sectors_ <= 0) fail(QStringLiteral("its container holds no sectors"));
        readFat();
    }

    QByteArray workbook() const {
        const QByteArray directory = chain(u32(file_, 48), -1, QStringLiteral("directory"));
        qsizetype found = -1;
        // Every 128-byte entry is checked, not only those before a match, so a damaged entry
        // anywhere refuses the file.
        for (qsizetype at = 0; at + kDirectoryEntrySize <= directory.size(); at += kDirectoryEntrySize) {
            const std::uint16_t nameBytes = u16(directory, at + 64);
            // A longer name runs into the entry's other fields: readers that trust it read past the entry.
            if (nameBytes > kLongestName || nameBytes % 2)
                fail(QStringLiteral("directory entry %1 gives a name of %2 bytes").arg(at / kDirectoryEntrySize).arg(nameBytes));
            // The name is UTF-16 without its terminating zero: a name length of 18 bytes gives 8
            // characters, and a length of 0 gives an empty name.
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + at),
                                                    std::max(0, nameBytes / 2 - 1));
            // Byte 66 is the entry's object type, 2 for a stream; the first stream named Workbook
            // or Book, in any case, is the one taken.
            if (found < 0 && directory[at + 66] == 2 &&
                (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0))
                found = at;
        }
        if (directory.size() < kDirectoryEntrySize) fail(QStringLiteral("its container has no directory"));
        if (found < 0) fail(QStringLiteral("it holds no workbook stream"));
        // Bytes 116 and 120 of an entry hold its first sector and its size.
        const std::uint32_t start = u32(directory, found + 116);
        const qint64 size = u32(directory, found + 120);
        // Streams smaller than the cutoff at header offset 56 live in small sectors inside the
        // store of directory entry 0, the root, whose small-sector table starts at the sector
        // named at header offset 60.
        if (size < u32(file_, 56)) {
            const QByteArray miniStream = chain(u32(directory, 116), u32(directory, 120), QStringLiteral("small-stream store"));
            const QByteArray miniFat = chain(u32(file_, 60), -1, QStringLiteral("small-sector table"));
            return miniChain(miniStream, miniFat, start, size);
        }
        return chain(start, size, QStringLiteral("workbook stream"));
    }

private:
    [[noreturn]] void fail(const QString& fault) const { throw malformedFile(path_, fault); }

    // Sector 0 starts right after the header block: with 512-byte sectors, sector 3 starts at byte
    // 2048.
    qsizetype offsetOf(std::uint32_t sector) const { return (static_cast<qsizetype>(sector) + 1) * sectorSize_; }

    void requireSector(std::uint32_t sector, const QString& of) const {
        // sectors_ is positive by the constructor's check, so widening it for the unsigned
        // comparison keeps its value.
        if (sector >= static_cast<std::uint64_t>(sectors_))
            fail(QStringLiteral("its %1 names sector %2, past the end of the file").arg(of).arg(sector));
    }

    QByteArray sector(std::uint32_t s) const {
        QByteArray bytes = file_.mid(offsetOf(s), sectorSize_);
        bytes.append(QByteArray(sectorSize_ - bytes.size(), '\0'));  // a short last sector reads as zeros
        return bytes;
    }

    void readFat() {
        const std::uint32_t fatSectors = u32(file_, 44);
        // A count above the file's sectors cannot be true and would otherwise drive the loops
        // below.
        if (fatSectors > static_cast<std::uint64_t>(sectors_)) fail(QStringLiteral("its container claims %1 sector-table sectors").arg(fatSectors));
        std::vector<std::uint32_t> listed;
        for (int i = 0; i < kHeaderFatEntries && listed.size() < fatSectors; ++i) listed.push_back(u32(file_, 76 + 4 * i));
        // Offset 68 names the first extension sector, read only when the header's 109 entries fall
        // short of the count.
        std::uint32_t next = u32(file_, 68);
        for (qsizetype hops = 0; listed.size() < fatSectors; ++hops) {
            // The hop limit ends a list whose extension sectors loop back on one another.
            if (next == kEndOfChain || next == kFreeSector || hops > sectors_) fail(QStringLiteral("its list of sector-table sectors is cut short"));
            requireSector(next, QStringLiteral("list of sector-table sectors"));
            const QByteArray s = sector(next);
            // The last four bytes of each extension sector link to the next one rather than naming
            // a sector-table sector, so the loop stops short of them: a 512-byte sector lists 127.
            for (qsizetype at = 0; at + 4 < s.size() && listed.size() < fatSectors; at += 4) listed.push_back(u32(s, at));
            next = u32(s, s.size() - 4);
        }
        fat_.reserve(listed.size() * static_cast<size_t>(sectorSize_ / 4));
        for (std::uint32_t id : listed) {
            requireSector(id, QStringLiteral("sector table"));
            const QByteArray s = sector(id);
            // Each sector-table sector adds sectorSize/4 entries, and entry n gives the sector
            // that follows sector n.
            for (qsizetype at = 0; at < s.size(); at += 4) fat_.push_back(u32(s, at));
        }
    }

    // The sectors of a chain joined; `size` < 0 takes the whole chain. A loop, a sector past
    // the end or a chain shorter than its stream's size is damage.
    QByteArray chain(std::uint32_t first, qint64 size, const QString& of) const {
        QByteArray out;
        std::uint32_t s = first;
        for (qsizetype hops = 0; s != kEndOfChain && (size < 0 || out.size() < size); ++hops) {
            // A chain that takes more hops than the file has sectors must revisit one.
            if (hops >= sectors_) fail(QStringLiteral("its %1 runs in a loop").arg(of));
            requireSector(s, of);
            // Checked apart from requireSector because the table can cover fewer sectors than the
            // file holds, and fat_[s] must stay in range.
            if (s >= fat_.size()) fail(QStringLiteral("its %1 names sector %2, which its sector table does not cover").arg(of).arg(s));
            out.append(sector(s));
            s = fat_[s];
        }
        if (size >= 0 && out.size() < size) fail(QStringLiteral("its %1 is cut short (%2 of %3 bytes)").arg(of).arg(out.size()).arg(size));
        // Sectors come whole, so the slack of the last one past the stream's size is dropped.
        if (size >= 0) out.truncate(size);
        return out;
    }

    QByteArray miniChain(const QByteArray& store, const QByteArray& miniFat, std::uint32_t first, qint64 size) const {
        constexpr qsizetype kMini = 64;
        QByteArray out;
        std::uint32_t s = first;
        const qsizetype entries = miniFat.size() / 4;
        for (qsizetype hops = 0; out.size() < size; ++hops) {
            if (s == kEndOfChain || hops > entries) fail(QStringLiteral("its workbook stream is cut short"));
            // Small sector s occupies bytes 64s to 64s+63 of the store, and its successor is entry
            // s of the small-sector table, so both have to exist.
            if ((static_cast<qsizetype>(s) + 1) * kMini > store.size() || static_cast<qsizetype>(s) >= entries)
                fail(QStringLiteral("its workbook stream names small sector %1, past the end of its store").arg(s));
            out.append(store.mid(static_cast<qsizetype>(s) * kMini, kMini));
            s = u32(miniFat, static_cast<qsizetype>(s) * 4);
        }
        out.truncate(size);
        return out;
    }

    QString path_;
    // A reference to the caller's bytes: the Container must not outlive them, and the single
    // expression in xlsWorkbookStream keeps it so.
    const QByteArray& file_;
    qsizetype sectorSize_ = 512;
    qsizetype sectors_ = 0;
    std::vector<std::uint32_t> fat_;
};

}  // namespace

QByteArray xlsWorkbookStream(const QString& path, const QByteArray& file) { return Container(path, file).workbook(); }

}  // namespace veranth::engine::isam
