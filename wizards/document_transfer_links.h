#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace veranth::engine {
class Database;
class QueryDef;
}  // namespace veranth::engine

namespace veranth::wizards {

// The statements that point a record at its new place. Each must change exactly one row;
// anything else raises error 3167 (another user changed or deleted the record). On a native file
// they are prepared once and run with their values bound, so a run of thousands of records reads
// each statement once; other kinds of database get the same statements with the values written
// in, every quote doubled.
class LinkUpdates {
public:
    explicit LinkUpdates(engine::Database& db);
    ~LinkUpdates();

    // Images.Path (the folder, ending with "\") and DocumentName of an attachment.
    void Attachment(std::int32_t imageRef, const QString& folder, const QString& name);
    // DocumanBatch.Path of a document, then its Images row's LastUpdated.
    void Document(std::int32_t imageRef, std::int32_t documanBatchRef, const QString& path);

    // Whether ImageRef is a unique key of Images: then an attachment's one statement changes one
    // row or none and needs no savepoint of its own to be all-or-nothing.
    bool AttachmentIsOneRow() const { return attachmentKeyed_; }

private:
    void Run(const std::shared_ptr<engine::QueryDef>& bound, const QString& literal);

    engine::Database& db_;
    bool attachmentKeyed_;
    std::shared_ptr<engine::QueryDef> attachment_, batch_, touched_;
};

}  // namespace veranth::wizards
