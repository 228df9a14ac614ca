/*
 * Offers Paradox folders as a kind of database. It recognises connect-string prefixes that name a
 * Paradox version, and opens the named folder as a FolderDatabase that reads its tables through a
 * ParadoxFormat of that version. Every database opened this way shares the registry given at
 * construction.
 */
#include "engine/isam/paradox_kind.h"

#include "engine/isam/folder_database.h"
#include "engine/isam/paradox_format.h"

namespace veranth::engine::isam {

namespace {

class ParadoxKind : public DatabaseKind {
public:
    explicit ParadoxKind(std::shared_ptr<TableFileRegistry> registry) : registry_(std::move(registry)) {}
    bool handles(const QString& prefix) const override { return paradoxVersionOfPrefix(prefix).has_value(); }
    std::shared_ptr<Database> open(const std::shared_ptr<EngineContext>& context, const QString& name, bool, bool readOnly,
                                   const QString& connect) override {
        // The version comes from the text before the first ';' of the connect string, the same
        // prefix that `handles` accepted.
        const auto version = paradoxVersionOfPrefix(connect.section(QLatin1Char(';'), 0, 0));
        return FolderDatabase::open(context, std::make_shared<ParadoxFormat>(*version), registry_, name, connect, readOnly);
    }

private:
    std::shared_ptr<TableFileRegistry> registry_;
};

}  // namespace

std::shared_ptr<DatabaseKind> paradoxKind(std::shared_ptr<TableFileRegistry> registry) {
    return std::make_shared<ParadoxKind>(std::move(registry));
}

}  // namespace veranth::engine::isam
