/*
 * Lists the selectable branches or fund managers and asks for one, either through a supplied
 * window or through the session's prompter. Both paths return a row only when its reference is
 * positive.
 */
#include "repairs/branches.h"

#include "db/session.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/recordset.h"

namespace veranth::repairs {

QString BranchListSource(BranchList list) {
    // ManagerRef is renamed ConsultantRef, so both sources share the reference-then-name shape
    // that readers index by position.
    if (list == BranchList::Managers) return QStringLiteral("SELECT ManagerRef AS ConsultantRef, FullName FROM Managers ORDER By FullName");
    return QStringLiteral("SELECT ConsultantRef, FullName FROM Consultants WHERE Type = 3");
}

std::vector<BranchChoice> ReadBranchList(engine::Database& db, BranchList list) {
    auto rs = db.openRecordset(BranchListSource(list), engine::RecordsetType::Snapshot);
    std::vector<BranchChoice> rows;
    for (; !rs->eof(); rs->moveNext()) {
        const engine::Value ref = rs->fieldValue(0);
        if (ref.isMissing()) continue;
        const engine::Value name = rs->fieldValue(1);
        // A missing name becomes an empty string, and the row stays selectable.
        rows.push_back({engine::toLong(ref), name.isMissing() ? QString() : engine::toText(name)});
    }
    rs->close();
    return rows;
}

std::optional<BranchChoice> ChooseBranch(db::Session& session, BranchList list, const QString& caption, const BranchWindow& window) {
    if (window) {
        auto chosen = window(list, caption);
        if (chosen && chosen->ref > 0) return chosen;
        return std::nullopt;
    }
    if (!session.database) throw engine::EngineError::withDescription(91, QStringLiteral("No database is open."));
    const std::vector<BranchChoice> rows = ReadBranchList(*session.database, list);
    platform::ChoiceRequest request;
    request.title = caption;
    request.prompt = list == BranchList::Managers ? QStringLiteral("Managers") : QStringLiteral("Branches");
    // Keys are the reference as text, so ref 42 is offered as "42" and the returned key is matched
    // back to it. With duplicate references, the first matching row wins.
    for (const BranchChoice& row : rows) request.choices.append({QString::number(row.ref), row.name});
    const std::optional<QString> key = session.Prompter().Choose(request);
    if (!key) return std::nullopt;
    for (const BranchChoice& row : rows)
        if (QString::number(row.ref) == *key && row.ref > 0) return row;
    return std::nullopt;
}

}  // namespace veranth::repairs
