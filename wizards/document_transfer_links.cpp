/*
 * Holds the three update statements that point moved records at their new place. The constructor
 * notes once whether ImageRef has a unique index and, on a native file, prepares each statement
 * once. Attachment and Document bind their values when the statement was prepared, and always hand
 * Run a literal form too, which Run executes only when nothing was prepared. Run then requires
 * exactly one affected row.
 */
#include "wizards/document_transfer_links.h"

#include "engine/database.h"
#include "engine/errors.h"
#include "engine/index.h"
#include "engine/querydef.h"
#include "engine/tabledef.h"
#include "repairs/sql_text.h"

namespace veranth::wizards {
namespace {

using repairs::SqlText;

// Native files take bound values; a server or a file driver is sent the text.
bool TakesBoundValues(const engine::Database& db) { return db.connect().isEmpty() || db.connect().startsWith(QLatin1Char(';')); }

std::shared_ptr<engine::QueryDef> Prepared(engine::Database& db, const QString& sql) {
    // A null query definition sends Run down the literal-text path.
    if (!TakesBoundValues(db)) return nullptr;
    return db.createQueryDef(QString(), sql);
}

bool IsUniqueKey(engine::Database& db, const QString& table, const QString& field) {
    try {
        const auto def = db.tableDefs().find(table);
        if (!def) return false;
        auto& indexes = def->indexes();
        for (int i = 0; i < indexes.count(); ++i) {
            const auto index = indexes.item(i);
            QString fields = index->fields();
            // An index field list may begin with a sort sign, which is stripped so that
            // "+ImageRef" matches. Only a single-field unique index counts; a compound list does
            // not match the bare field name.
            if (fields.startsWith(QLatin1Char('+')) || fields.startsWith(QLatin1Char('-'))) fields.remove(0, 1);
            if (index->unique() && fields.compare(field, Qt::CaseInsensitive) == 0) return true;
        }
    } catch (const engine::EngineError&) {
        // A catalog that cannot be read promises nothing.
    }
    return false;
}

void Bind(const std::shared_ptr<engine::QueryDef>& query, const char* name, const engine::Value& value) {
    // The name must be one declared in the statement's PARAMETERS clause.
    query->parameters().item(QLatin1String(name))->setValue(value);
}

}  // namespace

// The members are initialised in declaration order, and the unique-key check runs only here, once
// per LinkUpdates.
LinkUpdates::LinkUpdates(engine::Database& db)
    : db_(db),
      attachmentKeyed_(IsUniqueKey(db, QStringLiteral("Images"), QStringLiteral("ImageRef"))),
      attachment_(Prepared(db, QStringLiteral("PARAMETERS [pFolder] Text, [pName] Text, [pImage] Long; "
                                              "UPDATE Images SET Path = [pFolder], DocumentName = [pName], LastUpdated = NOW() "
                                              "WHERE ImageRef = [pImage]"))),
      batch_(Prepared(db, QStringLiteral("PARAMETERS [pPath] Text, [pBatch] Long; "
                                         "UPDATE DocumanBatch SET Path = [pPath] WHERE DocumanBatchRef = [pBatch]"))),
      touched_(Prepared(db, QStringLiteral("PARAMETERS [pImage] Long; UPDATE Images SET LastUpdated = NOW() WHERE ImageRef = [pImage]"))) {}

LinkUpdates::~LinkUpdates() = default;

void LinkUpdates::Attachment(std::int32_t imageRef, const QString& folder, const QString& name) {
    // With no prepared statement nothing is bound, and the literal built below is the one that
    // runs.
    if (attachment_) {
        Bind(attachment_, "pFolder", engine::Value(folder));
        Bind(attachment_, "pName", engine::Value(name));
        Bind(attachment_, "pImage", engine::Value::longValue(imageRef));
    }
    Run(attachment_, QStringLiteral("UPDATE Images SET Path = ") + SqlText(folder) + QStringLiteral(", DocumentName = ") + SqlText(name) +
                         QStringLiteral(", LastUpdated = NOW() WHERE ImageRef = ") + QString::number(imageRef));
}

void LinkUpdates::Document(std::int32_t imageRef, std::int32_t documanBatchRef, const QString& path) {
    if (batch_) {
        Bind(batch_, "pPath", engine::Value(path));
        Bind(batch_, "pBatch", engine::Value::longValue(documanBatchRef));
        // The same TakesBoundValues test governs touched_ and batch_, so checking batch_ also
        // covers touched_.
        Bind(touched_, "pImage", engine::Value::longValue(imageRef));
    }
    // The batch path is updated first; if that update raises, the Images row's LastUpdated is
    // never touched.
    Run(batch_, QStringLiteral("UPDATE DocumanBatch SET Path = ") + SqlText(path) + QStringLiteral(" WHERE DocumanBatchRef = ") +
                    QString::number(documanBatchRef));
    Run(touched_, QStringLiteral("UPDATE Images SET LastUpdated = NOW() WHERE ImageRef = ") + QString::number(imageRef));
}

void LinkUpdates::Run(const std::shared_ptr<engine::QueryDef>& bound, const QString& literal) {
    // kFailOnError makes an engine failure raise instead of passing silently.
    if (bound) bound->execute(engine::exec_option::kFailOnError);
    else db_.execute(literal, engine::exec_option::kFailOnError);
    // Anything but one row means the record changed under the run: its link is not this run's to set.
    if (db_.recordsAffected() != 1)
        throw engine::EngineError::withDescription(
            engine::err::kRecordDeleted,
            QStringLiteral("The record was changed or deleted by another user (%1 rows matched)").arg(db_.recordsAffected()));
}

}  // namespace veranth::wizards
