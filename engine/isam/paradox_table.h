#pragma once

#include "engine/isam/code_page.h"
#include "engine/isam/paradox_blob_file.h"
#include "engine/isam/paradox_header.h"
#include "engine/isam/paradox_version.h"
#include "engine/isam/table_file.h"

#include <memory>

namespace veranth::engine::isam {

// One Paradox table: NAME.db with NAME.px (the primary index of a keyed table) and NAME.mb
// (the BLObs). The records are read at open and kept here; changes are held until flush,
// which writes all three files anew, each to a temporary file renamed over the old one, the
// .db last. A keyed table is written in the order of its key.
class ParadoxTable : public TableFile {
public:
    // `recorded` is what the side catalogue knows of the table (engine types of the fields,
    // indexes, rules); fields the file no longer matches are read by their stored type.
    static std::shared_ptr<ParadoxTable> open(const QString& path, bool readOnly, const TableInfo& recorded);
    // Writes a new, empty table of the version, keyed when the design's primary index is on
    // its leading fields.
    static void create(const QString& path, ParadoxVersion version, const TableInfo& design);
    // The number of leading fields a design's primary index keys, 0 when it keys others (the
    // side catalogue then keeps it and the file stays unkeyed).
    static int leadingKeyOf(const TableInfo& design);
    ~ParadoxTable() override;

    // Writes the table keyed by the first `keyFields` fields (0: unkeyed), when that differs.
    void rekey(int keyFields);

    const QString& path() const override { return path_; }
    const TableInfo& design() const override { return design_; }
    std::int64_t recordCount() override { return static_cast<std::int64_t>(slots_.size()); }
    bool isDeleted(std::int64_t record) override { return slot(record).deleted; }
    void read(std::int64_t record, std::vector<Value>& out) override;
    bool canChangeRecords() const override { return true; }
    std::int64_t append(const std::vector<Value>& values) override;
    void overwrite(std::int64_t record, const std::vector<Value>& values) override;
    void markDeleted(std::int64_t record) override;
    void flush() override;

    const ParadoxHeader& header() const { return header_; }

private:
    struct Slot {
        qsizetype raw = -1;  // offset of the record as read from the file, or -1: `values` hold it
        std::vector<Value> values;
        bool deleted = false;
    };

    ParadoxTable(QString path, ParadoxHeader header);
    Slot& slot(std::int64_t record);
    void requireWritable() const;
    void decode(const char* raw, const std::vector<QByteArray>* blobData, std::int64_t record, std::vector<Value>& out);
    // The record's bytes, and the data of each BLOb field apart (its descriptor left blank).
    void encode(const std::vector<Value>& values, char* raw, std::vector<QByteArray>& blobData, std::int64_t record) const;
    // The values as the file will give them back (empty text as Null, numbers in their kind).
    std::vector<Value> normalized(const std::vector<Value>& values, std::int64_t record);
    void writeFiles();
    QString companion(const QString& extension) const;
    // Refuses a change when the file on disk is no longer the one this object read or last
    // wrote (another program, or another object on a stale copy, rewrote it): writing would
    // throw away what that writer put there.
    void requireCurrent() const;

    QString path_;
    bool readOnly_ = false;
    bool dirty_ = false;
    ParadoxHeader header_;
    CodePage codePage_;
    TableInfo design_;
    QByteArray raw_;                  // the records as read
    std::vector<Slot> slots_;
    std::unique_ptr<ParadoxBlobReader> blobs_;
    std::int64_t liveRecords_ = 0;
    QByteArray diskStamp_;  // identity, size and time of the .db as read or last written
};

}  // namespace veranth::engine::isam
