#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace veranth::db {
class Session;
}
namespace veranth::engine {
class Database;
}

// What the document transfer reads before a run: the client-group tree and whether the database
// has a document store at all.
namespace veranth::wizards {

inline constexpr auto kAllClientsKey = "P1";

// One node of the tree: the root "All Clients" (key and tag "P1") or a client group (tag its
// reference, key its depth and reference).
struct ClientGroupNode {
    QString key;
    QString parentKey;  // empty for the root
    QString tag;
    QString text;
    bool bold = false;
    int depth = 0;  // 0 for the root, 1 for top-level groups

    // The group's reference, -1 for the root.
    std::int32_t Group() const;
    // "North [901]", or "All Clients".
    QString Caption() const;
};

// `ShowClientGroups`: the root, then every group under its parent, depth first, names in order.
// A group already among its own ancestors is left out, so group data that forms a cycle ends.
std::vector<ClientGroupNode> LoadClientGroups(engine::Database& db);

// `DocumanBatchAvailable`: whether the table DocumanBatch opens. A missing table is a plain
// "no" (the engine's 3078, a server's 42S02); any other failure is shown in a box first.
bool DocumanBatchAvailable(db::Session& session);

}  // namespace veranth::wizards
