/*
 * Implements what all file-based databases share. wireTableDefs ties additions to and deletions
 * from TableDefs to creating and dropping table files, and every read of TableDefs rebuilds the
 * definitions from the files. Statements run on a native database created the first time one is
 * needed and released by close. openRecordset opens a table, or a plain SELECT of one, itself and
 * hands every other statement to that host. Public operations run inside the context's recorded
 * wrapper.
 */
#include "engine/isam/file_tables_database.h"

#include "engine/isam/file_recordsets.h"
#include "engine/native/native_database.h"
#include "engine/querydef.h"

namespace veranth::engine::isam {

FileTablesDatabase::FileTablesDatabase(std::shared_ptr<EngineContext> context, QString connect, bool readOnly)
    : context_(std::move(context)), connect_(std::move(connect)), readOnly_(readOnly) {}

void FileTablesDatabase::wireTableDefs() {
    // The hooks keep only a weak pointer, so the collection inside the database does not keep the
    // database alive; shared_from_this needs the database to be owned by a shared pointer already.
    std::weak_ptr<FileTablesDatabase> self = shared_from_this();
    tableDefs_.setHooks(
        [self](const std::shared_ptr<TableDef>& t) {
            auto d = self.lock();
            d->createTable(t->info());
            // The new definition is marked stored only after its file has been created, so a
            // failed create leaves it unmarked.
            t->markStored(std::static_pointer_cast<SchemaStore>(d));
        },
        [self](const std::shared_ptr<TableDef>& t) { self.lock()->dropTable(t->name()); });
    tableDefs_.setRefresh([self] {
        if (auto d = self.lock()) d->reload();
    });
}

void FileTablesDatabase::requireOpen() const {
    if (!open_) throw EngineError(err::kInvalidOperation, QStringLiteral("The database is closed."));
}

void FileTablesDatabase::requireWritable() const {
    // A closed database reports that it is closed before it reports that it is read-only.
    requireOpen();
    if (readOnly_) throw EngineError(err::kReadOnly, name());
}

void FileTablesDatabase::close() {
    // A second close does nothing, so flushFiles runs once.
    if (!open_) return;
    open_ = false;
    // The statement host is closed and released before the files are flushed, and the next
    // statement would create a new one, but requireOpen refuses it first.
    if (statementHost_) statementHost_->close();
    statementHost_.reset();
    // Rows added through recordsets still open are written now, not when the last one goes.
    flushFiles();
}

// Rebuilds every definition from the files each time, so changes made through files or statements
// are seen; each definition takes the name it is listed under.
void FileTablesDatabase::reload() {
    std::vector<std::shared_ptr<TableDef>> tables;
    std::weak_ptr<SchemaStore> store = std::static_pointer_cast<SchemaStore>(shared_from_this());
    for (const QString& name : tableNames()) {
        // A damaged file is still listed, so it can be found and repaired; its design answers
        // with what is wrong with it.
        try {
            TableInfo info = tableFile(name)->design();
            info.name = name;
            tables.push_back(TableDef::load(info, store));
        } catch (const EngineError& e) {
            tables.push_back(TableDef::loadUnreadable(name, e, store));
        }
    }
    tableDefs_.load(std::move(tables));
}

Collection<TableDef>& FileTablesDatabase::tableDefs() {
    recorded([&] {
        requireOpen();
        reload();
    });
    return tableDefs_;
}

Database& FileTablesDatabase::statementHost() {
    requireOpen();
    // Created on first use with the same context, name, connect string and read-only flag, then
    // reused until close.
    if (!statementHost_) statementHost_ = native::NativeDatabase::openStatementHost(context_, name(), connect_, readOnly_);
    return *statementHost_;
}

void FileTablesDatabase::execute(const QString& sql, int options) {
    recorded([&] {
        Database& host = statementHost();
        host.execute(sql, options);
        // The affected-row count is copied from the host so that callers read it from this
        // database.
        setRecordsAffected(host.recordsAffected());
    });
}

std::shared_ptr<QueryDef> FileTablesDatabase::createQueryDef(const QString& name, const QString& sql) {
    return recorded([&]() -> std::shared_ptr<QueryDef> {
        // A temporary query only runs its text, which the statement host does.
        if (name.isEmpty()) return statementHost().createQueryDef(name, sql);
        QString kind = kindDescription();
        // Capitalises the kind for the start of the sentence, so "a workbook" gives "A workbook
        // keeps no queries; ...".
        if (!kind.isEmpty()) kind[0] = kind[0].toUpper();
        throw EngineError(err::kNotSupported, QStringLiteral("%1 keeps no queries; a temporary query (no name) runs its statement.").arg(kind));
    });
}

std::shared_ptr<Recordset> FileTablesDatabase::openRecordset(const QString& source, RecordsetType type, int options) {
    return recorded([&]() -> std::shared_ptr<Recordset> {
        requireOpen();
        QString table = source.trimmed();
        // A name that is not a table may be a plain SELECT of one table, which is opened like the
        // table itself; with no table found, a single word is reported as a missing table, and
        // text with spaces goes to the statement host.
        if (!hasTable(table)) {
            const QString named = tableOfPlainSelect(source);
            if (named.isEmpty()) {
                if (!table.contains(QLatin1Char(' '))) throw EngineError(err::kInputTableNotFound, source);
                return statementHost().openRecordset(source, type, options);
            }
            if (type == RecordsetType::Table)
                throw EngineError(err::kNotSupported, QStringLiteral("A table-type recordset opens a table, not a statement."));
            table = named;
            // A plain SELECT opened with the default type becomes a dynaset, since the table type
            // is refused for statements.
            if (type == RecordsetType::Default) type = RecordsetType::Dynaset;
        }
        return openTableRecordset(table, type, options);
    });
}

std::int64_t FileTablesDatabase::countRows(const QString& table) {
    return recorded([&] {
        auto file = tableFile(table);
        std::int64_t live = 0;
        // Counts the records not marked deleted by checking the flag of every record in the file.
        for (std::int64_t r = 0; r < file->recordCount(); ++r)
            if (!file->isDeleted(r)) ++live;
        return live;
    });
}

}  // namespace veranth::engine::isam
