/*
 * Implements a native database over a SharedFile: it opens it and checks the password, keeps table
 * and query collections loaded from the engine's catalog tables, opens recordsets, and carries out
 * every design change. Each design change runs inside recorded, checks writability and names,
 * reads the current design through describedTable, then applies the SQLite statement and the
 * matching catalog rows together inside atomically, which undoes both on any exception.
 * Collections are reloaded lazily by reloadIfChanged whenever the file's schema generation differs
 * from the one last loaded. Attached tables come in two forms: other native files, attached to the
 * file's connection, and databases of other kinds, reached through a BridgedDatabase.
 */
#include "engine/native/native_database.h"

#include "engine/connect_string.h"
#include "engine/conversions.h"
#include "engine/criteria.h"
#include "engine/errors.h"
#include "engine/native/catalog.h"
#include "engine/native/file_names.h"
#include "engine/native/password_hash.h"

#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

namespace veranth::engine::native {

namespace {

// Empty or blank names and names holding '[', ']' or '!' are refused, as are names with a leading
// blank; a trailing blank is allowed, so " Orders" fails while "Orders " passes.
void requireName(const QString& name, const char* what) {
    if (name.trimmed().isEmpty())
        throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("a %1 needs a name").arg(QLatin1String(what)));
    if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('!')) ||
        name.startsWith(QLatin1Char(' ')))
        throw EngineError(err::kInvalidArgumentEngine,
                          QStringLiteral("'%1' is not a valid name: names cannot hold '[', ']' or '!' or start with a blank").arg(name));
}

// Catalog names compare without regard to case, so "Orders" and "ORDERS" name the same table.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// An attachment to another native file has a connect of the form ";DATABASE=path".
bool isNativeAttachment(const QString& connect) {
    // ";DATABASE=sales.db" is native; "dBase IV;DATABASE=..." has a prefix before the ';' and so
    // goes through a bridge; a leading ';' without a DATABASE value is not native either.
    return connect.trimmed().startsWith(QLatin1Char(';')) && !connectValue(connect, QStringLiteral("DATABASE")).isEmpty();
}

// The path must resolve to an existing native file; the canonical path is returned, with links and
// "." parts resolved, so one file reached by different spellings gives one path.
QString attachmentPath(const QString& connect) {
    const QString given = connectValue(connect, QStringLiteral("DATABASE"));
    const QString path = resolveDatabaseFile(given);
    if (path.isEmpty()) throw EngineError(err::kFileNotFound, given);
    requireNativeFile(path, path);
    return QFileInfo(path).canonicalFilePath();
}

// Reads the design from the source file's own catalog on a separate connection; a table that is
// itself attached in that file is not followed, so a name found only as such a link gives
// kInputTableNotFound.
TableInfo sourceDesign(const QString& path, const QString& table) {
    auto source = Connection::open(path, true, false);
    for (const TableInfo& t : catalog::loadTables(*source))
        if (sameName(t.name, table) && !t.isAttached()) return t;
    throw EngineError(err::kInputTableNotFound, table);
}

QString columnDefinition(const FieldInfo& f) { return quoteName(f.name) + QLatin1Char(' ') + catalog::storageType(f); }

}  // namespace

// The password is checked before anything else is done: a stored PasswordHash requires the connect
// string's pwd value to match it, else kBadPassword. The hooks route the collections' additions
// and deletions back into createTable, dropTable, saveQuery and the catalog's query deletion.
std::shared_ptr<NativeDatabase> NativeDatabase::open(std::shared_ptr<EngineContext> context,
                                                     std::shared_ptr<SharedFile> file, QString path, QString connect,
                                                     bool readOnly) {
    std::shared_ptr<NativeDatabase> db(new NativeDatabase());
    db->context_ = std::move(context);
    db->file_ = std::move(file);
    db->group_ = db->file_->sharedGroup();
    db->path_ = std::move(path);
    db->connect_ = std::move(connect);
    db->readOnly_ = readOnly;
    const QString hash = catalog::setting(db->connection(), QStringLiteral("PasswordHash"));
    if (!hash.isEmpty()) {
        const QString given = connectValue(db->connect_, QStringLiteral("pwd"));
        if (!verifyPassword(given, hash)) throw EngineError(err::kBadPassword, db->path_);
    }
    db->attachKnownSources();
    // The collections are members of this object, so their hooks hold a weak pointer; a strong one
    // would keep the database alive through its own members.
    std::weak_ptr<NativeDatabase> self = db;
    db->tableDefs_.setHooks(
        [self](const std::shared_ptr<TableDef>& t) {
            auto d = self.lock();
            d->createTable(t->info());
            t->markStored(std::static_pointer_cast<SchemaStore>(d));
        },
        [self](const std::shared_ptr<TableDef>& t) { self.lock()->dropTable(t->name()); });
    // Marks the loaded catalog stale, so the next reloadIfChanged finds a different generation and
    // reads it again.
    db->tableDefs_.setRefresh([self] {
        if (auto d = self.lock()) d->loadedGeneration_ = -1;
    });
    db->queryDefs_.setHooks(
        [self](const std::shared_ptr<QueryDef>& q) {
            auto d = self.lock();
            d->saveQuery(q->info(), q->name());
            q->markStored();
        },
        [self](const std::shared_ptr<QueryDef>& q) {
            auto d = self.lock();
            d->requireWritable();
            d->atomically([&] { catalog::deleteQuery(d->connection(), q->name()); });
        });
    return db;
}

// After close, file_ is null and every operation that reaches the file fails with
// kInvalidOperation.
SharedFile& NativeDatabase::file() const {
    if (!file_) throw EngineError(err::kInvalidOperation, QStringLiteral("The database is closed."));
    return *file_;
}

void NativeDatabase::requireWritable() const {
    // Checked first, so a closed database reports being closed rather than being read-only.
    file();
    if (readOnly_) throw EngineError(err::kReadOnly, path_);
}

QString NativeDatabase::version() const { return QStringLiteral("Veranth %1").arg(catalog::kFormatVersion); }

// Runs change as one unit on the file's group: on an exception the group's change is undone and
// the error rethrown; a failing endChange is rethrown as it is. schemaChanged is called on every
// path, so whatever happened, cached designs are known to be out of date. The design-change
// counter is only bumped when the file has a catalog.
void NativeDatabase::atomically(const std::function<void()>& change) {
    SharedFile& f = file();
    f.beforeWrite();
    FileGroup& group = f.group();
    group.beginChange();
    try {
        change();
        if (catalog::exists(f.connection())) catalog::countDesignChange(f.connection());
    } catch (...) {
        group.undoChange();
        f.schemaChanged();
        throw;
    }
    try {
        group.endChange();
    } catch (...) {
        f.schemaChanged();
        throw;
    }
    f.schemaChanged();
}

// Rebuilds the table definitions, the query definitions and the dialect's static catalog view from
// one reading of the catalog, so all three agree. loadedGeneration_ is set last, so an exception
// part-way leaves it stale and the next call reads again.
void NativeDatabase::reloadIfChanged() {
    SharedFile& f = file();
    f.noticeOtherChanges(false);
    if (loadedGeneration_ == f.schemaGeneration()) return;
    std::vector<std::shared_ptr<TableDef>> tables;
    std::weak_ptr<SchemaStore> store = std::static_pointer_cast<SchemaStore>(shared_from_this());
    auto view = std::make_shared<sql::StaticCatalog>();
    for (const auto& info : catalog::loadTables(f.connection())) {
        tables.push_back(TableDef::load(info, store));
        view->addTable(info);
    }
    tableDefs_.load(std::move(tables));
    std::vector<std::shared_ptr<QueryDef>> queries;
    std::weak_ptr<QueryRunner> runner = std::static_pointer_cast<QueryRunner>(shared_from_this());
    for (const auto& q : catalog::loadQueries(f.connection())) {
        queries.push_back(std::make_shared<QueryDef>(q, runner, true));
        view->addQuery(q.name, q.sql);
    }
    queryDefs_.load(std::move(queries));
    catalogView_ = std::move(view);
    f.catalogRead();
    loadedGeneration_ = f.schemaGeneration();
}

// Picks out the errors naming a missing or already existing object, or a missing parameter, which
// a design read before the file's latest change could produce.
bool NativeDatabase::isCatalogMiss(const EngineError& e) {
    switch (e.number()) {
    case err::kInputTableNotFound:
    case err::kOutputTableNotFound:
    case err::kTooFewParameters:
    case err::kItemNotFound:
    case err::kTableExists: return true;
    default: return false;
    }
}

// Unlike describedTable, asks the file to notice other connections' changes on every access before
// reloading.
Collection<TableDef>& NativeDatabase::tableDefs() {
    recorded([&] {
        file().noticeOtherChanges(true);
        reloadIfChanged();
    });
    return tableDefs_;
}

Collection<QueryDef>& NativeDatabase::queryDefs() {
    recorded([&] {
        file().noticeOtherChanges(true);
        reloadIfChanged();
    });
    return queryDefs_;
}

// Looks in the loaded catalog first; only when the name is missing, and the file then reports
// changes from elsewhere, is the catalog reread and searched once more, so a table made by another
// connection is found without rereading on every hit.
TableInfo NativeDatabase::describedTable(const QString& table) {
    reloadIfChanged();
    auto t = tableDefs_.find(table);
    if (!t && file().noticeOtherChanges(true)) {
        reloadIfChanged();
        t = tableDefs_.find(table);
    }
    if (!t) throw EngineError(err::kInputTableNotFound, table);
    return t->info();
}

// A table another tool made has no catalog rows yet: they are written before its design changes.
void NativeDatabase::adoptTable(const TableInfo& table) {
    // A file with no catalog tables yet gets them; the table's row is inserted only when
    // MSysTables has none with that name.
    Connection& c = connection();
    if (!catalog::exists(c)) catalog::create(c);
    Statement s = c.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE Name = ?").arg(c.qualified(QStringLiteral("MSysTables"))));
    s.bindText(1, table.name);
    if (!s.step()) catalog::insertTable(c, table);
}

// Resolves each key to the field's stored spelling, written back into index so the catalog row
// matches. A primary or required index is refused while any row has a null in any of its fields,
// and a table may hold only one primary key.
void NativeDatabase::createIndexStorage(const TableInfo& table, IndexInfo& index) {
    requireName(index.name, "index");
    if (index.keys.empty()) throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("index '%1' has no fields").arg(index.name));
    if (index.primary && table.primaryIndex() && !sameName(table.primaryIndex()->name, index.name))
        throw EngineError(err::kNameExists, QStringLiteral("%1 (table '%2' already has the primary key '%3')")
                                                .arg(index.name, table.name, table.primaryIndex()->name));
    QStringList columns, notNull;
    for (auto& key : index.keys) {
        const FieldInfo* f = table.field(key.field);
        if (!f) throw EngineError(err::kItemNotFound, key.field);
        key.field = f->name;
        columns << quoteName(f->name) + (key.descending ? QStringLiteral(" DESC") : QString());
        notNull << quoteName(f->name) + QStringLiteral(" IS NOT NULL");
    }
    Connection& c = connection();
    if (index.primary || index.required) {
        Statement s = c.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE NOT (%2) LIMIT 1")
                                    .arg(connection().qualified(table.name), notNull.join(QStringLiteral(" AND "))));
        if (s.step())
            throw EngineError::withDescription(
                err::kRequiredIsNull,
                QStringLiteral("Index '%1' cannot be made: some rows of '%2' have no value in its fields.").arg(index.name, table.name));
    }
    // The stored name is the first 20 characters of the table name, '_', and the first 12 hex
    // digits of a random UUID, for example "Orders_3f2a9c1b7d04", so equal index names on
    // different tables never meet in SQLite's single index namespace.
    index.storageName = QStringLiteral("%1_%2").arg(table.name.left(20), QUuid::createUuid().toString(QUuid::Id128).left(12));
    const bool unique = index.unique || index.primary;
    // SQLite takes the schema on the index name, never on the table in the ON clause, hence
    // qualified for one and only quoteName for the other.
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(unique ? QStringLiteral("UNIQUE ") : QString(), c.qualified(index.storageName), quoteName(table.name),
                           columns.join(QStringLiteral(", ")));
    // Ignoring nulls makes a partial index over only the rows whose key fields all have a value,
    // so such an index can stay unique while many rows leave its fields empty.
    if (index.ignoreNulls) sql += QStringLiteral(" WHERE ") + notNull.join(QStringLiteral(" AND "));
    try {
        c.exec(sql);
    } catch (const EngineError& e) {
        // A duplicate while building a unique index is reworded to name the index and table; every
        // other error passes through unchanged.
        if (e.number() == err::kDuplicateKey)
            throw EngineError::withDescription(
                err::kDuplicateKey,
                QStringLiteral("Index '%1' cannot be made unique: table '%2' already holds duplicate values in its fields.")
                    .arg(index.name, table.name));
        throw;
    }
}

// Joins the files of existing attachments; a source that is missing now is reported when its
// table is opened.
void NativeDatabase::attachKnownSources() {
    // A file without catalog tables has no attachments.
    if (!catalog::exists(connection())) return;
    Statement s = connection().prepare(
        QStringLiteral("SELECT Connect FROM %1 WHERE (Attributes & %2) <> 0")
            .arg(connection().qualified(QStringLiteral("MSysTables")))
            .arg(table_attr::kAttached));
    // The connects are read in full first, so the query is finished before attaching changes the
    // connection.
    QStringList connects;
    while (s.step()) connects << s.text(0);
    for (const QString& connect : connects) {
        // Links to other kinds are not joined here; bridgeOf reaches them when they are used.
        if (!isNativeAttachment(connect)) continue;
        try {
            file().attach(attachmentPath(connect));
        } catch (const EngineError&) {
        }
    }
}

// The file keeps the bridge under the key bridgeKey makes from the source name and connect string;
// the lambda opens the other database from that connect string when the file needs it.
BridgedDatabase& NativeDatabase::bridgeOf(const TableInfo& link) {
    const QString name = connectValue(link.connect, QStringLiteral("DATABASE"));
    return file().bridge(bridgeKey(name, link.connect), [&] { return openOtherKind(context_, name, link.connect); });
}

// Either way the design takes the link's local name, so callers see the link's name while their
// SQL reads the source: for another kind, the place is the bridge's virtual table in the temp
// schema; for a native file, the schema the file attached it under.
NativeDatabase::AttachedSource NativeDatabase::attachedSource(const TableInfo& link) {
    const QString sourceName = link.sourceTableName.isEmpty() ? link.name : link.sourceTableName;
    if (!isNativeAttachment(link.connect)) {
        BridgedDatabase& other = bridgeOf(link);
        const auto def = other.database().tableDefs().find(sourceName);
        if (!def) throw EngineError(err::kInputTableNotFound, sourceName);
        AttachedSource source;
        source.design = def->info();
        source.place = TablePlace{QStringLiteral("temp"), other.virtualTable(sourceName)};
        source.design.name = link.name;
        return source;
    }
    const QString path = attachmentPath(link.connect);
    AttachedSource source;
    source.design = sourceDesign(path, link.sourceTableName.isEmpty() ? link.name : link.sourceTableName);
    source.place = TablePlace{file().attach(path), source.design.name};
    source.design.name = link.name;
    return source;
}

void NativeDatabase::createAttachment(const TableInfo& given) {
    TableInfo link = given;
    // An ODBC connect string gets kAttachedOdbc, every other kind kAttached.
    const bool odbc = connectPrefix(link.connect).compare(QStringLiteral("ODBC"), Qt::CaseInsensitive) == 0;
    link.attributes |= odbc ? table_attr::kAttachedOdbc : table_attr::kAttached;
    if (link.sourceTableName.isEmpty()) link.sourceTableName = link.name;
    // A native link copies the source's fields now and attaches the file at once; the link keeps
    // no indexes of its own in this catalog.
    if (isNativeAttachment(link.connect)) {
        link.fields = sourceDesign(attachmentPath(link.connect), link.sourceTableName).fields;
        file().attach(attachmentPath(link.connect));
    }
    link.indexes.clear();
    atomically([&] {
        if (!catalog::exists(connection())) catalog::create(connection());
        catalog::insertTable(connection(), link);
    });
}

// A non-empty connect string makes an attachment instead of a table. Text fields must hold 1 to
// 255 characters, and each field's position is its place in the given list.
void NativeDatabase::createTable(const TableInfo& given) {
    recorded([&] {
        requireWritable();
        requireName(given.name, "table");
        reloadIfChanged();
        if (tableDefs_.contains(given.name)) throw EngineError(err::kTableExists, given.name);
        if (!given.connect.trimmed().isEmpty()) return createAttachment(given);
        if (given.fields.empty())
            throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("table '%1' has no fields").arg(given.name));
        TableInfo table = given;
        QStringList columns;
        for (size_t i = 0; i < table.fields.size(); ++i) {
            FieldInfo& f = table.fields[i];
            requireName(f.name, "field");
            if (f.type == FieldType::Text && (f.size < 1 || f.size > 255))
                throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("a Text field holds 1 to 255 characters"));
            f.ordinalPosition = static_cast<int>(i);
            columns << columnDefinition(f);
        }
        atomically([&] {
            Connection& c = connection();
            if (!catalog::exists(c)) catalog::create(c);
            c.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(connection().qualified(table.name), columns.join(QStringLiteral(", "))));
            TableInfo withoutIndexes = table;
            withoutIndexes.indexes.clear();
            catalog::insertTable(c, withoutIndexes);
            // Each index is checked against a design holding only the indexes made so far, so a
            // second primary key among the given ones is refused; createIndexStorage also fills in
            // the storage name that insertIndex then records.
            for (auto& index : table.indexes) {
                createIndexStorage(withoutIndexes, index);
                catalog::insertIndex(c, table.name, index);
                withoutIndexes.indexes.push_back(index);
            }
        });
    });
}

void NativeDatabase::dropTable(const QString& name) {
    recorded([&] {
        requireWritable();
        const TableInfo table = describedTable(name);
        // System tables are refused; for an attachment only the catalog row goes, and the source
        // table stays where it is.
        if (table.isSystem()) throw EngineError(err::kReadOnly, name);
        atomically([&] {
            if (!table.isAttached()) connection().exec(QStringLiteral("DROP TABLE %1").arg(connection().qualified(table.name)));
            if (catalog::exists(connection())) catalog::deleteTable(connection(), table.name);
        });
    });
}

void NativeDatabase::renameTable(const QString& from, const QString& to) {
    recorded([&] {
        requireWritable();
        requireName(to, "table");
        const TableInfo table = describedTable(from);
        if (table.isSystem()) throw EngineError(err::kReadOnly, from);
        // A rename that only changes case is allowed, since it would otherwise find the table
        // itself.
        if (!sameName(from, to) && tableDefs_.contains(to)) throw EngineError(err::kTableExists, to);
        atomically([&] {
            // The catalog row is adopted first, so a table another tool made has a row for
            // renameTable to change; an attachment gets only the catalog rename.
            adoptTable(table);
            if (!table.isAttached())
                connection().exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(connection().qualified(table.name), quoteName(to)));
            catalog::renameTable(connection(), table.name, to);
        });
    });
}

void NativeDatabase::updateTable(const TableInfo& changed) {
    recorded([&] {
        requireWritable();
        const TableInfo table = describedTable(changed.name);
        atomically([&] {
            adoptTable(table);
            // Only the catalog rows change; no SQLite statement runs.
            catalog::updateTable(connection(), changed);
        });
    });
}

void NativeDatabase::addField(const QString& tableName, const FieldInfo& given) {
    recorded([&] {
        requireWritable();
        requireName(given.name, "field");
        const TableInfo table = describedTable(tableName);
        if (table.field(given.name)) throw EngineError(err::kFieldDefinedTwice, given.name);
        FieldInfo field = given;
        // The new field goes last: a table with 3 fields gives it position 3.
        field.ordinalPosition = static_cast<int>(table.fields.size());
        if (field.type == FieldType::Text && (field.size < 1 || field.size > 255))
            throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("a Text field holds 1 to 255 characters"));
        atomically([&] {
            adoptTable(table);
            // For a counter field the UPDATE that follows numbers the rows already there, so
            // rowids 4, 9 and 12 get 1, 2 and 3.
            connection().exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(connection().qualified(table.name), columnDefinition(field)));
            // The rows already there are numbered 1..n in their order; the next new row's counter
            // follows on from the highest of them.
            if (field.isAutoIncrement())
                connection().exec(QStringLiteral("UPDATE %1 SET %2 = numbered.n FROM (SELECT rowid AS r, row_number() OVER (ORDER BY rowid) AS n "
                                                 "FROM %1) AS numbered WHERE %1.rowid = numbered.r")
                                      .arg(connection().qualified(table.name), quoteName(field.name)));
            catalog::insertField(connection(), table.name, field);
            catalog::touchTable(connection(), table.name);
        });
    });
}

// Refuses a field used by any index, whose index must be deleted first. The returned pointer
// points into table and is valid only while table lives.
const FieldInfo* NativeDatabase::unindexedField(const TableInfo& table, const QString& fieldName) {
    const FieldInfo* field = table.field(fieldName);
    if (!field) throw EngineError(err::kItemNotFound, fieldName);
    for (const auto& index : table.indexes)
        for (const auto& key : index.keys)
            if (sameName(key.field, fieldName))
                throw EngineError(err::kInvalidOperation,
                                  QStringLiteral("The field '%1' is part of the index '%2'; delete the index first.")
                                      .arg(field->name, index.name));
    return field;
}

void NativeDatabase::changeFieldType(const QString& tableName, const FieldInfo& given) {
    recorded([&] {
        requireWritable();
        const TableInfo table = describedTable(tableName);
        const FieldInfo old = *unindexedField(table, given.name);
        FieldInfo changed = old;
        changed.type = given.type;
        // A size of zero or less takes the new type's default size.
        changed.size = given.size > 0 ? given.size : defaultFieldSize(given.type);
        changed.attributes = given.attributes;
        FieldInfo scratch = changed;
        // The converted values go into a scratch column "vx_altered_" plus the name, which then
        // replaces the old one.
        scratch.name = QStringLiteral("vx_altered_") + old.name;
        atomically([&] {
            adoptTable(table);
            Connection& c = connection();
            c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(connection().qualified(table.name), columnDefinition(scratch)));
            // Every stored value is converted by the new type's rules; one that does not fit fails
            // the whole change, so no value is lost or cut on the way.
            Statement read = c.prepare(QStringLiteral("SELECT rowid, %1 FROM %2").arg(quoteName(old.name), connection().qualified(table.name)));
            Statement write = c.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(connection().qualified(table.name), quoteName(scratch.name)));
            while (read.step()) {
                const Value value = read.value(1, old.type);
                if (value.isNull()) continue;
                // Nulls stay null in the scratch column. A Text field of size 10 receiving a
                // converted value of 11 characters throws kFieldTooSmall, and atomically undoes
                // the added column and every value written.
                const Value converted = coerceForField(value, changed.type, changed.name);
                if ((changed.type == FieldType::Text) && toText(converted).size() > changed.size)
                    throw EngineError(err::kFieldTooSmall, changed.name);
                write.reset();
                write.bind(1, converted, changed.type);
                write.bindInt64(2, read.int64(0));
                write.step();
            }
            // After drop and rename the column sits last in SQLite's column order, while the
            // catalog row keeps the old field's position, since changed started as a copy of old.
            c.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(connection().qualified(table.name), quoteName(old.name)));
            c.exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                       .arg(connection().qualified(table.name), quoteName(scratch.name), quoteName(old.name)));
            catalog::deleteField(c, table.name, old.name);
            catalog::insertField(c, table.name, changed);
            catalog::touchTable(c, table.name);
        });
    });
}

void NativeDatabase::dropField(const QString& tableName, const QString& fieldName) {
    recorded([&] {
        requireWritable();
        const TableInfo table = describedTable(tableName);
        // The pointer refers into table, which outlives the lambda below.
        const FieldInfo* field = unindexedField(table, fieldName);
        atomically([&] {
            adoptTable(table);
            connection().exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(connection().qualified(table.name), quoteName(field->name)));
            catalog::deleteField(connection(), table.name, field->name);
            catalog::touchTable(connection(), table.name);
        });
    });
}

void NativeDatabase::renameField(const QString& tableName, const QString& from, const QString& to) {
    recorded([&] {
        requireWritable();
        requireName(to, "field");
        const TableInfo table = describedTable(tableName);
        const FieldInfo* field = table.field(from);
        if (!field) throw EngineError(err::kItemNotFound, from);
        // A change of case only is allowed.
        if (!sameName(from, to) && table.field(to)) throw EngineError(err::kFieldDefinedTwice, to);
        atomically([&] {
            adoptTable(table);
            connection().exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                                  .arg(connection().qualified(table.name), quoteName(field->name), quoteName(to)));
            catalog::renameField(connection(), table.name, field->name, to);
            // Index field lists name the field too.
            for (IndexInfo index : table.indexes) {
                bool uses = false;
                for (auto& key : index.keys)
                    if (sameName(key.field, from)) {
                        key.field = to;
                        uses = true;
                    }
                if (!uses) continue;
                catalog::deleteIndex(connection(), table.name, index.name);
                catalog::insertIndex(connection(), table.name, index);
            }
        });
    });
}

void NativeDatabase::updateField(const QString& tableName, const FieldInfo& changed) {
    recorded([&] {
        requireWritable();
        const TableInfo table = describedTable(tableName);
        const FieldInfo* current = table.field(changed.name);
        if (!current) throw EngineError(err::kItemNotFound, changed.name);
        const QString column = quoteName(current->name);
        auto anyRow = [&](const QString& condition) {
            Statement s = connection().prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(connection().qualified(table.name), condition));
            return s.step();
        };
        // Checks run only when a rule is tightened: Required is refused while any row is null in
        // the field, and refusing zero-length strings while any row holds "".
        if (changed.required && !current->required && anyRow(column + QStringLiteral(" IS NULL")))
            throw EngineError::withDescription(
                err::kRequiredIsNull,
                QStringLiteral("The field '%1' cannot be made Required: some rows have no value in it. Fill them first.").arg(current->name));
        if (isTextual(current->type) && !changed.allowZeroLength && current->allowZeroLength && anyRow(column + QStringLiteral(" = ''")))
            throw EngineError::withDescription(
                err::kZeroLengthNotAllowed,
                QStringLiteral("Zero-length strings cannot be refused in '%1': some rows hold one.").arg(current->name));
        // Parsed only to reject a malformed rule with its error before anything is stored.
        if (!changed.validationRule.trimmed().isEmpty()) Criteria::parseRule(changed.validationRule, changed.name);
        atomically([&] {
            adoptTable(table);
            // No SQLite statement runs; only the catalog rows change.
            catalog::updateField(connection(), table.name, changed);
            catalog::touchTable(connection(), table.name);
        });
    });
}

void NativeDatabase::addIndex(const QString& tableName, const IndexInfo& given) {
    recorded([&] {
        requireWritable();
        const TableInfo table = describedTable(tableName);
        for (const auto& i : table.indexes)
            if (sameName(i.name, given.name)) throw EngineError(err::kNameExists, given.name);
        IndexInfo index = given;
        atomically([&] {
            adoptTable(table);
            createIndexStorage(table, index);
            catalog::insertIndex(connection(), table.name, index);
            catalog::touchTable(connection(), table.name);
        });
    });
}

void NativeDatabase::dropIndex(const QString& tableName, const QString& indexName) {
    recorded([&] {
        requireWritable();
        const TableInfo table = describedTable(tableName);
        const IndexInfo* found = nullptr;
        for (const auto& i : table.indexes)
            if (sameName(i.name, indexName)) found = &i;
        if (!found) throw EngineError(err::kItemNotFound, indexName);
        atomically([&] {
            adoptTable(table);
            // IF EXISTS lets an index whose storage is already gone still lose its catalog row.
            connection().exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(connection().qualified(found->storageName)));
            catalog::deleteIndex(connection(), table.name, found->name);
            catalog::touchTable(connection(), table.name);
        });
    });
}

void NativeDatabase::renameIndex(const QString& tableName, const QString& from, const QString& to) {
    recorded([&] {
        requireWritable();
        requireName(to, "index");
        const TableInfo table = describedTable(tableName);
        atomically([&] {
            adoptTable(table);
            // Only the catalog changes; the SQLite index keeps its storage name.
            catalog::renameIndex(connection(), table.name, from, to);
            catalog::touchTable(connection(), table.name);
        });
    });
}

std::int64_t NativeDatabase::countRows(const QString& tableName) {
    return recorded([&] {
        const TableInfo table = describedTable(tableName);
        // An attached table is counted at its source place, a local one in the file's schema.
        const QString place = table.isAttached() ? attachedSource(table).place.sql() : connection().qualified(table.name);
        Statement s = connection().prepare(QStringLiteral("SELECT count(*) FROM %1").arg(place));
        s.step();
        return s.int64(0);
    });
}

std::shared_ptr<Recordset> NativeDatabase::openRecordset(const QString& source, RecordsetType type, int options) {
    return recorded([&] { return withCurrentDesign([&] { return openRecordsetNow(source, type, options); }); });
}

// A source is first a table name, then a saved query name, both trimmed; any other text is run as
// an SQL statement. Snapshots and forward-only recordsets read every field through a materialised
// SELECT; others use a keyset backend, changeable only when neither the database nor the options
// are read-only and the table allows updates.
std::shared_ptr<Recordset> NativeDatabase::openRecordsetNow(const QString& source, RecordsetType type, int options) {
    reloadIfChanged();
    const bool readOnly = readOnly_ || (options & rs_option::kReadOnly);
    if (auto table = tableDefs_.find(source.trimmed())) {
        TableInfo info = table->info();
        TablePlace place{file().schema(), info.name};
        if (table->isAttached() && !isNativeAttachment(info.connect)) {
            // Another kind's table opens through its own database, which knows how to page it.
            if (type == RecordsetType::Table)
                throw EngineError(err::kNotSupported,
                                  QStringLiteral("An attached table opens as a dynaset or a snapshot, not as a table."));
            // The bridged database opens the source under its own name; a Default type becomes
            // Dynaset.
            const QString sourceName = info.sourceTableName.isEmpty() ? info.name : info.sourceTableName;
            return bridgeOf(info).database().openRecordset(
                sourceName, type == RecordsetType::Default ? RecordsetType::Dynaset : type, options);
        }
        if (table->isAttached()) {
            if (type == RecordsetType::Table)
                throw EngineError(err::kNotSupported,
                                  QStringLiteral("An attached table opens as a dynaset or a snapshot, not as a table."));
            AttachedSource source = attachedSource(info);
            info = source.design;
            place = source.place;
            if (type == RecordsetType::Default) type = RecordsetType::Dynaset;
        }
        const bool forwardOnly = type == RecordsetType::ForwardOnly || (options & rs_option::kForwardOnly);
        if (type == RecordsetType::Snapshot || forwardOnly) {
            QStringList columns;
            for (const auto& f : info.fields) columns << quoteName(f.name);
            auto backend = std::make_shared<MaterialisedBackend>(
                file_, QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), place.sql()),
                BoundValues{}, info.fields, forwardOnly);
            return Recordset::open(forwardOnly ? RecordsetType::ForwardOnly : RecordsetType::Snapshot, info.name,
                                   backend, true, context_->errors);
        }
        auto backend = std::make_shared<KeysetBackend>(file_, info, WhereOrder{}, !readOnly && table->updatable(),
                                                       QStringLiteral("System tables cannot be changed."), place);
        if (options & rs_option::kAppendOnly) backend->startEmpty();
        // A local table opened with the Default type opens as a Table recordset.
        const RecordsetType actual = type == RecordsetType::Default ? RecordsetType::Table : type;
        return Recordset::open(actual, info.name, backend, readOnly, context_->errors);
    }
    if (auto query = queryDefs_.find(source.trimmed())) return openQuery(*query, type, options);
    return openStatement(source, source, nullptr, type, options);
}

void NativeDatabase::saveQuery(const QueryInfo& info, const QString& previousName) {
    recorded([&] {
        requireWritable();
        requireName(info.name, "query");
        reloadIfChanged();
        if (tableDefs_.contains(info.name)) throw EngineError(err::kTableExists, info.name);
        // A query may not take a table's name; renaming a query to its own name in other case is
        // allowed.
        if (!sameName(info.name, previousName) && queryDefs_.contains(info.name)) throw EngineError(err::kNameExists, info.name);
        atomically([&] {
            if (!catalog::exists(connection())) catalog::create(connection());
            catalog::saveQuery(connection(), info, previousName);
        });
        // Marks the loaded catalog stale, so the next access rereads the saved query.
        loadedGeneration_ = -1;
    });
}

std::shared_ptr<QueryDef> NativeDatabase::createQueryDef(const QString& name, const QString& sql) {
    return recorded([&] {
        QueryInfo info;
        info.name = name;
        info.sql = sql;
        info.dateCreated = currentDateSerial();
        std::weak_ptr<QueryRunner> runner = std::static_pointer_cast<QueryRunner>(shared_from_this());
        auto query = std::make_shared<QueryDef>(info, runner, false);
        // An unnamed query stays a temporary one and is not stored; a named one goes into the
        // collection, whose hook set in open saves it.
        if (!name.isEmpty()) queryDefs().append(query);
        return query;
    });
}

void NativeDatabase::newPassword(const QString& oldPassword, const QString& password) {
    recorded([&] {
        requireWritable();
        const QString hash = catalog::setting(connection(), QStringLiteral("PasswordHash"));
        // The old password is checked only when a hash is stored; an empty new password clears the
        // stored hash.
        if (!hash.isEmpty() && !verifyPassword(oldPassword, hash)) throw EngineError(err::kBadPassword, path_);
        atomically([&] {
            if (!catalog::exists(connection())) catalog::create(connection());
            catalog::setSetting(connection(), QStringLiteral("PasswordHash"), password.isEmpty() ? QString() : hashPassword(password));
        });
        // Keeps this object's own connect string in step with the file, e.g. ";pwd=abc", or empty
        // when the password was cleared.
        connect_ = password.isEmpty() ? QString() : QStringLiteral(";pwd=") + password;
    });
}

void NativeDatabase::beginLevel() { group_->beginLevel(); }
void NativeDatabase::commitLevel() { group_->commitLevel(); }
void NativeDatabase::rollbackLevel() { group_->rollbackLevel(); }
// A database closed outside a transaction has no group left and reports level 0.
int NativeDatabase::transactionLevel() const { return group_ ? group_->level() : 0; }

void NativeDatabase::close() {
    // With file_ gone, file() fails for every later call; the collections are emptied below so no
    // definition reads a closed file.
    file_.reset();
    // Only an open transaction needs the handle after close; without one, holding it would keep
    // the file open, and Compact or Repair would refuse a file nobody uses any more.
    if (group_ && group_->level() == 0) group_.reset();
    tableDefs_.load({});
    queryDefs_.load({});
}

}  // namespace veranth::engine::native
