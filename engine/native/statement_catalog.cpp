/*
 * Answers the SQL translator's catalog lookups for one statement. The lookups fall through in
 * order: the database's own design, attached tables described by their sources, other native files
 * attached to the same connection, and databases of other kinds reached through bridges.
 * Everything a lookup finds is cached in mutable vectors of owning pointers, so a pointer it
 * returns stays valid for the life of the catalog. Repeated lookups return the same object, and
 * storedPlace and placeOf rely on this by comparing addresses. When setOtherHome has been called,
 * unprefixed lookups go to that other database instead of the home file.
 */
#include "engine/native/statement_catalog.h"

#include "engine/connect_string.h"
#include "engine/errors.h"
#include "engine/native/catalog.h"
#include "engine/native/file_names.h"
#include "engine/native/password_hash.h"

#include <QFileInfo>

namespace veranth::engine::native {

namespace {

bool namesOtherKind(const QString& connect) {
    // A connect string with no ';' is a plain path, and one whose connectPrefix is blank is
    // native; only a non-blank prefix before its options names another kind of database.
    return connect.contains(QLatin1Char(';')) && !connectPrefix(connect).trimmed().isEmpty();
}

// The file an external reference names, or empty. `IN 'file'` gives it as the database;
// `IN '' 'text'` and `[text]` give a connect string whose DATABASE is the file, or (with no
// ';' in it) the path itself.
QString namedFile(const QString& database, const QString& connect) {
    const bool isPath = !connect.contains(QLatin1Char(';'));
    // A non-blank database name wins over the connect string. For example, IN 'x.db' gives "x.db"
    // whatever the connect string holds.
    if (!database.trimmed().isEmpty()) return database.trimmed();
    return isPath ? connect.trimmed() : connectValue(connect, QStringLiteral("DATABASE")).trimmed();
}

void requirePassword(Connection& connection, const QString& connect, const QString& path) {
    const QString hash = catalog::setting(connection, QStringLiteral("PasswordHash"));
    // A file with no stored PasswordHash setting is open to anyone; otherwise the pwd value from
    // the connect string has to verify against the hash.
    if (!hash.isEmpty() && !verifyPassword(connectValue(connect, QStringLiteral("pwd")), hash))
        throw EngineError(err::kBadPassword, path);
}

}  // namespace

std::shared_ptr<sql::StaticCatalog> catalogOf(Connection& connection) {
    auto view = std::make_shared<sql::StaticCatalog>();
    // The loaded tables are moved into the view rather than copied.
    for (TableInfo& t : catalog::loadTables(connection)) view->addTable(std::move(t));
    for (const QueryInfo& q : catalog::loadQueries(connection)) view->addQuery(q.name, q.sql);
    return view;
}

StatementCatalog::StatementCatalog(std::shared_ptr<const sql::StaticCatalog> home, SharedFile& file, FileRegistry& files,
                                   SourceOfLink sourceOfLink, OpenOther openOther)
    : home_(std::move(home)), file_(file), files_(files), sourceOfLink_(std::move(sourceOfLink)), openOther_(std::move(openOther)) {}

void StatementCatalog::setOtherHome(QString name, QString connect) {
    otherHomeName_.emplace(std::move(name), std::move(connect));
    // The cached catalog is dropped, so the next otherHome call reaches the new name through
    // external.
    otherHome_ = nullptr;
}

const sql::CatalogView* StatementCatalog::otherHome() const {
    if (!otherHomeName_) return nullptr;
    if (!otherHome_) otherHome_ = external(otherHomeName_->first, otherHomeName_->second);
    return otherHome_;
}

std::optional<QString> StatementCatalog::querySql(const QString& name) const {
    // While another home is set, this file's stored queries are not offered.
    if (otherHomeName_) return std::nullopt;
    return home_->querySql(name);
}

QString StatementCatalog::schemaName() const {
    if (const sql::CatalogView* other = otherHome()) return other->schemaName();
    return {};
}

QString StatementCatalog::newTablePlace(const QString& name) const {
    if (const sql::CatalogView* other = otherHome()) return other->newTablePlace(name);
    return file_.connection().qualified(name);
}

std::optional<std::vector<Value>> StatementCatalog::pivotHeadings(const QString& headingsSql, const sql::BoundValueList& values,
                                                                  sql::SqlType type) const {
    // The headings query runs on this file's connection, and the Statement goes back to the pool
    // when it leaves scope.
    Statement s = file_.connection().prepare(headingsSql);
    bindAll(s, values);
    const auto storage = sql::fieldTypeOf(type);
    std::vector<Value> headings;
    while (s.step()) headings.push_back(storage ? s.value(0, *storage) : s.dynamicValue(0));
    return headings;
}

const TableInfo* StatementCatalog::table(const QString& name) const {
    if (const sql::CatalogView* other = otherHome()) return other->table(name);
    const TableInfo* found = home_->table(name);
    if (!found || !found->isAttached() || !sourceOfLink_) return found;
    // Each attached table's source is made only once per statement, so a repeated lookup returns
    // the same design object.
    for (const auto& link : links_)
        if (link->design.name == found->name) return &link->design;
    // The source is kept behind a unique_ptr, so its address survives the vector growing, which
    // storedPlace and placeOf depend on.
    links_.push_back(std::make_unique<Source>(sourceOfLink_(*found)));
    return &links_.back()->design;
}

std::optional<QString> StatementCatalog::storedPlace(const TableInfo& table) const {
    if (const sql::CatalogView* other = otherHome()) return other->storedPlace(table);
    for (const auto& link : links_)
        if (&link->design == &table) return link->place.sql();
    // The file shares its handle with others that may have tables of the same names.
    return file_.connection().qualified(table.name);
}

TablePlace StatementCatalog::placeOf(const TableInfo& table, const QString& schema) const {
    for (const auto& link : links_)
        if (&link->design == &table) return link->place;
    return TablePlace{schema.isEmpty() ? file_.schema() : schema, table.name};
}

const sql::CatalogView* StatementCatalog::external(const QString& database, const QString& connect) const {
    if (namesOtherKind(connect)) {
        // A statement that names another kind of database, where no opener was given, fails,
        // naming the kind from the connect string's prefix.
        if (!openOther_) throw EngineError(err::kIsamNotFound, connectPrefix(connect).trimmed());
        const QString name = namedFile(database, connect);
        // The bridge is looked up by bridgeKey, so the open callback runs only when this file has
        // no bridge for that key yet.
        BridgedDatabase& other = file_.bridge(bridgeKey(name, connect), [&] { return openOther_(name, connect); });
        bridged_.push_back(other.catalog());
        return bridged_.back().get();
    }
    const QString given = namedFile(database, connect);
    // An empty name is not an external reference, so the caller gets no catalog.
    if (given.isEmpty()) return nullptr;
    const QString resolved = resolveDatabaseFile(given);
    if (resolved.isEmpty()) throw EngineError(err::kFileNotFound, given);
    requireNativeFile(resolved, given);
    // Paths are compared in canonical form, so two spellings of one file count as the same file.
    const QString path = QFileInfo(resolved).canonicalFilePath();
    // A statement that names its own file gets this catalog, and the file is not attached a second
    // time.
    if (path == file_.path()) return this;
    for (const Other& o : others_)
        if (o.file.path == path) return o.catalog.get();
    // The file's catalog is read through the connection that already has it open, if any,
    // so its own uncommitted design changes are seen.
    auto other = files_.open(path, true);
    // The password is checked before the file is attached, so a wrong password leaves the
    // connection as it was.
    requirePassword(other->connection(), connect, given);
    auto catalog = std::make_unique<sql::StaticCatalog>(*catalogOf(other->connection()));
    // The copied catalog takes the schema name the file was attached under, so the tables it
    // describes are found on the shared handle.
    catalog->setSchemaName(file_.attach(path));
    others_.push_back({{path, connect}, std::move(catalog)});
    return others_.back().catalog.get();
}

std::optional<StatementCatalog::AttachedFile> StatementCatalog::fileOfSchema(const QString& schema) const {
    // The search is linear; a statement names only a few other files.
    for (const Other& o : others_)
        if (o.catalog->schemaName() == schema) return o.file;
    return std::nullopt;
}

const sql::CatalogView* StatementCatalog::bySchema(const QString& schema) const {
    for (const Other& o : others_)
        if (o.catalog->schemaName() == schema) return o.catalog.get();
    for (const auto& b : bridged_)
        if (b->schemaName() == schema) return b.get();
    return nullptr;
}

BridgedDatabase* StatementCatalog::bridgeOfSchema(const QString& schema) const {
    // An empty schema means this file's own tables, which are never bridged.
    return schema.isEmpty() ? nullptr : file_.bridgeOfSchema(schema);
}

}  // namespace veranth::engine::native
