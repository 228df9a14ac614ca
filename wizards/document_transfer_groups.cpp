/*
 * Builds the client-group tree for the transfer's group picker and checks whether the document
 * table can be opened. LoadClientGroups reads the top-level groups, then AddSubGroups recurses
 * through ParentGroupRef, one snapshot query per node through Groups, so every node follows its
 * parent in depth-first order. A set holding the references on the current path is passed down and
 * restored after each child, which stops cycles while still letting a group appear under two
 * unrelated parents.
 */
#include "wizards/document_transfer_groups.h"

#include "db/session.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/recordset.h"

#include <QSet>

namespace veranth::wizards {
namespace {

const QString kGroupQuery = QStringLiteral("SELECT ClGroupName AS ListName, ClGroupRef AS Ref FROM ClientGroups ");

struct Group {
    QString name;
    engine::Value ref;
};

std::vector<Group> Groups(engine::Database& db, const QString& where) {
    std::vector<Group> groups;
    auto rs = db.openRecordset(kGroupQuery + where + QStringLiteral(" ORDER BY ClGroupName"), engine::RecordsetType::Snapshot);
    // Field 0 is the name and field 1 the reference, in the order kGroupQuery selects them.
    for (; !rs->eof(); rs->moveNext()) groups.push_back({engine::toText(rs->fieldValue(0)), rs->fieldValue(1)});
    rs->close();
    return groups;
}

// The reference as the tree keys and the statements write it: a whole number.
QString RefText(const engine::Value& ref) { return ref.isMissing() ? QString() : QString::number(engine::toLong(ref)); }

// `AddSubGroups`: the children of one node, each followed by its own.
void AddSubGroups(engine::Database& db, std::vector<ClientGroupNode>& nodes, const ClientGroupNode& parent, QSet<QString>& ancestors) {
    // The parent's tag is the digit text made by RefText, so it can stand in the statement without
    // quotes.
    for (const Group& g : Groups(db, QStringLiteral("WHERE ParentGroupRef = ") + parent.tag)) {
        const QString ref = RefText(g.ref);
        // A null reference gives an empty text and is dropped; a reference already on the path
        // back to the root would recurse forever.
        if (ref.isEmpty() || ancestors.contains(ref)) continue;
        // For example, group 901 under top-level group 12 gets key "D2R901" and parent key
        // "D1R12".
        ClientGroupNode node{QStringLiteral("D%1R%2").arg(parent.depth + 1).arg(ref), parent.key, ref, g.name, false, parent.depth + 1};
        nodes.push_back(node);
        ancestors.insert(ref);
        AddSubGroups(db, nodes, node, ancestors);
        // Taking the reference out again keeps the set to the current path only, so sibling
        // branches are unaffected.
        ancestors.remove(ref);
    }
}

}  // namespace

std::int32_t ClientGroupNode::Group() const {
    if (tag == QLatin1String(kAllClientsKey)) return -1;
    // The tag holds the reference's digits, so "901" gives 901.
    return static_cast<std::int32_t>(engine::val(tag));
}

QString ClientGroupNode::Caption() const {
    if (tag == QLatin1String(kAllClientsKey)) return text;
    return text + QStringLiteral(" [") + tag + QLatin1Char(']');
}

std::vector<ClientGroupNode> LoadClientGroups(engine::Database& db) {
    const QString root = QLatin1String(kAllClientsKey);
    std::vector<ClientGroupNode> nodes{{root, QString(), root, QStringLiteral("All Clients"), true, 0}};
    // Top-level groups have a parent below 1 or none at all; only these and the root are marked
    // bold.
    for (const Group& g : Groups(db, QStringLiteral("WHERE (ParentGroupRef < 1 OR ParentGroupRef IS NULL)"))) {
        const QString ref = RefText(g.ref);
        if (ref.isEmpty()) continue;
        ClientGroupNode node{QStringLiteral("D1R%1").arg(ref), root, ref, g.name, true, 1};
        nodes.push_back(node);
        // Each top-level branch starts its own path set holding only itself.
        QSet<QString> ancestors{ref};
        AddSubGroups(db, nodes, node, ancestors);
    }
    return nodes;
}

bool DocumanBatchAvailable(db::Session& session) {
    if (!session.database) return false;
    try {
        auto rs = session.database->openRecordset(QStringLiteral("SELECT * FROM DocumanBatch"), engine::RecordsetType::Snapshot);
        rs->close();
        return true;
    } catch (const engine::EngineError& e) {
        // A missing table is reported as 3078 by the engine, or as an ODBC failure whose text
        // carries the 42S02 state.
        const bool missing = e.number() == engine::err::kInputTableNotFound ||
                             (e.number() == engine::err::kOdbcCallFailed && e.description().contains(QLatin1String("[42S02]")));
        if (!missing)
            session.Prompter().Message({e.description(), QStringLiteral("Error ") + QString::number(e.number()),
                                        platform::MessageButtons::Ok, platform::MessageIcon::None, 1});
        return false;
    }
}

}  // namespace veranth::wizards
