/*
 * Keeps a keyset's rowids in its selection's order. The list is read in one statement the first
 * time a place beyond the known keys, or a rowid's place, is needed. Rows appended beforehand are
 * recorded so the listing skips them, and the rowid-to-place map is built only when indexOf first
 * asks for it.
 */
#include "engine/native/key_lists.h"

namespace veranth::engine::native {

// When both parts are present, each is parenthesized so an OR inside either keeps its meaning: "a
// OR b" and "c" give "(a OR b) AND (c)".
QString andJoin(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return QStringLiteral("(%1) AND (%2)").arg(a, b);
}

void SortedKeys::remember(std::int64_t rowid) {
    // The map is kept current only once it has been built.
    if (positionsBuilt_) positions_.insert(rowid, static_cast<std::int64_t>(keys_.size()));
    keys_.push_back(rowid);
}

void SortedKeys::listAll() {
    const WhereOrder& selection = source_.selection;
    const QString where = selection.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + selection.where;
    Statement s = source_.file->connection().prepare(
        QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3, rowid").arg(source_.place.sql(), where, selection.orderBy));
    bindAll(s, selection.parameters);
    while (s.step())
        if (!added_.count(s.int64(0))) remember(s.int64(0));
    complete_ = true;
}

bool SortedKeys::ensure(std::int64_t index) {
    if (index >= knownCount() && !complete_) listAll();
    return index >= 0 && index < knownCount();
}

std::optional<std::int64_t> SortedKeys::indexOf(std::int64_t rowid) {
    if (!complete_) listAll();
    if (!positionsBuilt_) {
        for (size_t i = 0; i < keys_.size(); ++i) positions_.insert(keys_[i], static_cast<std::int64_t>(i));
        positionsBuilt_ = true;
    }
    if (auto it = positions_.constFind(rowid); it != positions_.constEnd()) return *it;
    return std::nullopt;
}

std::int64_t SortedKeys::append(std::int64_t rowid) {
    if (!complete_) added_.insert(rowid);
    remember(rowid);
    return knownCount() - 1;
}

}  // namespace veranth::engine::native
