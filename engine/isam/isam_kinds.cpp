/*
 * Supplies the built-in database kinds, each matching a connect prefix and opening a database for
 * it. The DBF and text kinds open a folder through FolderDatabase with their own TableFormat, and
 * the workbook kind opens a WorkbookDatabase. One kind matches its prefix but only throws
 * kIsamNotFound when opened. The folder kinds and paradoxKind share one TableFileRegistry, made
 * anew on each call to builtInIsamKinds.
 */
#include "engine/isam/isam_kinds.h"

#include "engine/errors.h"
#include "engine/isam/dbf_format.h"
#include "engine/isam/folder_database.h"
#include "engine/isam/paradox_kind.h"
#include "engine/isam/table_file_registry.h"
#include "engine/isam/text_format.h"
#include "engine/isam/workbook_database.h"

namespace veranth::engine::isam {

namespace {

class DbfKind : public DatabaseKind {
public:
    explicit DbfKind(std::shared_ptr<TableFileRegistry> registry) : registry_(std::move(registry)) {}
    bool handles(const QString& prefix) const override { return dbfFlavourOfPrefix(prefix).has_value(); }
    std::shared_ptr<Database> open(const std::shared_ptr<EngineContext>& context, const QString& name, bool, bool readOnly,
                                   const QString& connect) override {
        // The flavour comes from the connect string's text before the first ';'. It is read
        // without a check, so open expects only connect strings whose first part handles accepted.
        const auto flavour = dbfFlavourOfPrefix(connect.section(QLatin1Char(';'), 0, 0));
        return FolderDatabase::open(context, std::make_shared<DbfFormat>(*flavour), registry_, name, connect, readOnly);
    }

private:
    std::shared_ptr<TableFileRegistry> registry_;
};

class TextKind : public DatabaseKind {
public:
    explicit TextKind(std::shared_ptr<TableFileRegistry> registry) : registry_(std::move(registry)) {}
    // The prefix matches with surrounding spaces and case ignored.
    bool handles(const QString& prefix) const override { return prefix.trimmed().compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0; }
    std::shared_ptr<Database> open(const std::shared_ptr<EngineContext>& context, const QString& name, bool, bool readOnly,
                                   const QString& connect) override {
        return FolderDatabase::open(context, std::make_shared<TextFormat>(), registry_, name, connect, readOnly);
    }

private:
    std::shared_ptr<TableFileRegistry> registry_;
};

// "Excel 5.0;": a workbook file, .xls or .xlsx.
class WorkbookKind : public DatabaseKind {
public:
    bool handles(const QString& prefix) const override { return prefix.trimmed().compare(QLatin1String("Excel 5.0"), Qt::CaseInsensitive) == 0; }
    std::shared_ptr<Database> open(const std::shared_ptr<EngineContext>& context, const QString& name, bool, bool readOnly,
                                   const QString& connect) override {
        return WorkbookDatabase::open(context, name, connect, readOnly);
    }
};

// A kind the program can name but this build has no driver for.
class UnavailableKind : public DatabaseKind {
public:
    explicit UnavailableKind(QString prefix) : prefix_(std::move(prefix)) {}
    // The name given at construction is matched the same way as the other kinds, with spaces
    // trimmed and case ignored.
    bool handles(const QString& prefix) const override { return prefix.trimmed().compare(prefix_, Qt::CaseInsensitive) == 0; }
    std::shared_ptr<Database> open(const std::shared_ptr<EngineContext>&, const QString&, bool, bool, const QString&) override {
        throw EngineError(err::kIsamNotFound, prefix_);
    }

private:
    QString prefix_;
};

}  // namespace

std::vector<std::shared_ptr<DatabaseKind>> builtInIsamKinds() {
    // Each folder-based kind gets this one registry, so all of them look up open table files in
    // the same place.
    auto registry = std::make_shared<TableFileRegistry>();
    return {
        std::make_shared<DbfKind>(registry),
        std::make_shared<TextKind>(registry),
        paradoxKind(registry),
        std::make_shared<WorkbookKind>(),
        std::make_shared<UnavailableKind>(QStringLiteral("Btrieve")),
    };
}

}  // namespace veranth::engine::isam
