#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "engine/sql/ast.h"
#include "engine/sql/sql_type.h"
#include "engine/sql/translation.h"

namespace veranth::engine::sql {

class QueryCompiler;

// A cross-tab's statement in pieces: its column headings are only known once the rows are
// there (or once PIVOT ... IN has been read), so the cells are put in when they are.
struct CrossTabPlan {
    QString headingsSql;  // the distinct pivot values in order, bound as the statement is
    SqlType headingType = SqlType::Variant;
    QString head;  // SELECT and the row headings, up to the cells
    QString cell;  // one cell: the aggregate over the rows whose pivot is the heading's value
    QString tail;  // FROM ... to the end
    std::optional<FieldType> cellType;
};

// What compiling TRANSFORM ... PIVOT gives: the plan (its texts still to be finished by the
// statement's context) and, with PIVOT ... IN, the listed headings in the pivot's type.
struct CompiledCrossTab {
    CrossTabPlan plan;
    std::vector<ResultColumn> rowColumns;
    std::optional<std::vector<Value>> listedHeadings;
};

CompiledCrossTab compileCrossTab(const TransformStatement& transform, QueryCompiler& queries);

// The cross-tab's SELECT text with one cell per heading; `bind` gives the text standing for a
// heading's value. The cells' columns are added to `columns`.
QString crossTabSql(const CrossTabPlan& plan, const std::vector<Value>& headings,
                    const std::function<QString(const Value&)>& bind, std::vector<ResultColumn>& columns);

// The cross-tab with one cell column per heading, in the order given, each named by its
// heading's text ("<>" for Null). The heading values are bound after the statement's own.
Translation withHeadings(const Translation& crossTab, const std::vector<Value>& headings);

}  // namespace veranth::engine::sql
