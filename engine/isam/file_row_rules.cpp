/*
 * Checks and completes a row before it is written to a table file. prepareFileRow first pads the
 * values to the design's field count, then fills auto-increment counters when the row is new, then
 * runs the full row rules or, for tables without rules, only the Text size checks, and finally
 * checks unique and primary indexes. self is the record being replaced, or empty for an insert.
 * Counters and uniqueness are found by scanning every live record of the file.
 */
#include "engine/isam/file_row_rules.h"

#include "engine/errors.h"
#include "engine/isam/row_selection.h"
#include "engine/write_rules.h"

namespace veranth::engine::isam {

namespace {

// Matches index key names to fields without regard to case; an unknown name throws kItemNotFound.
int columnOf(const TableInfo& design, const QString& name) {
    for (size_t i = 0; i < design.fields.size(); ++i)
        if (design.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    throw EngineError(err::kItemNotFound, name);
}

// Each null auto-increment field gets one more than the highest value among live records: stored
// values 3 and 7 give 8, and an empty table gives 1. A value the caller supplied is kept.
void fillCounters(TableFile& file, std::vector<Value>& values) {
    const TableInfo& design = file.design();
    std::vector<Value> row;
    for (size_t c = 0; c < design.fields.size(); ++c) {
        if (!design.fields[c].isAutoIncrement() || !values[c].isNull()) continue;
        std::int64_t highest = 0;
        for (std::int64_t r = 0; r < file.recordCount(); ++r) {
            if (file.isDeleted(r)) continue;
            file.read(r, row);
            if (!row[c].isNull()) highest = std::max<std::int64_t>(highest, row[c].rawInteger());
        }
        values[c] = Value::longValue(static_cast<std::int32_t>(highest + 1));
    }
}

// Primary and required indexes refuse a key with any null part. Non-unique indexes, all-null keys,
// and partly null keys of indexes that ignore nulls are not checked; the rest are compared field
// by field against every live record except self.
void checkUnique(TableFile& file, const std::vector<Value>& values, std::optional<std::int64_t> self) {
    const TableInfo& design = file.design();
    std::vector<Value> row;
    for (const IndexInfo& index : design.indexes) {
        std::vector<int> columns;
        bool anyNull = false, allNull = true;
        for (const auto& key : index.keys) {
            columns.push_back(columnOf(design, key.field));
            const bool isNull = values[static_cast<size_t>(columns.back())].isNull();
            anyNull = anyNull || isNull;
            allNull = allNull && isNull;
        }
        if ((index.primary || index.required) && anyNull) throw EngineError(err::kRequiredIsNull, index.keys.front().field);
        if (!(index.unique || index.primary) || allNull || (anyNull && index.ignoreNulls)) continue;
        for (std::int64_t r = 0; r < file.recordCount(); ++r) {
            if (r == self || file.isDeleted(r)) continue;
            file.read(r, row);
            bool same = true;
            for (int c : columns) same = same && compareForOrder(row[static_cast<size_t>(c)], values[static_cast<size_t>(c)]) == 0;
            if (same) throw EngineError(err::kDuplicateKey, design.name);
        }
    }
}

// A rule made only of whitespace counts as no rule.
bool isRule(const QString& rule) { return !rule.isEmpty() && !rule.trimmed().isEmpty(); }

// Whether any field or the table has a rule beyond the sizes of its Text fields.
bool hasRules(const TableInfo& design) {
    if (isRule(design.validationRule)) return true;
    for (const auto& f : design.fields)
        if (f.required || (isTextual(f.type) && !f.allowZeroLength) || isRule(f.validationRule)) return true;
    return false;
}

}  // namespace

void prepareFileRow(TableFile& file, std::vector<Value>& values, std::optional<std::int64_t> self) {
    const TableInfo& design = file.design();
    values.resize(design.fields.size());
    // Counters are filled before the checks so that checkRow and checkUnique see the values that
    // will be stored.
    if (!self) fillCounters(file, values);
    // Most tables read from other programs' files have no rules: only the sizes are checked.
    if (hasRules(design)) {
        checkRow(design, values);
    } else {
        for (size_t i = 0; i < design.fields.size(); ++i)
            if (design.fields[i].type == FieldType::Text) checkFits(design.fields[i], values[i]);
    }
    checkUnique(file, values, self);
}

}  // namespace veranth::engine::isam
