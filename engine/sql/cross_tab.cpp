/*
 * Compiles TRANSFORM ... PIVOT into a plan whose SELECT text is cut in two where the cell columns
 * belong, then finishes that text once the heading values are known. compileCrossTab has the query
 * compiler build the row-heading SELECT and passes it a callback that compiles the pivot and the
 * aggregate and returns a mark; the compiled text is split at that mark into head and tail.
 * crossTabSql repeats the cell once per heading, replacing the heading mark with the text `bind`
 * gives. withHeadings binds each heading as an extra numbered constant and yields a finished
 * Translation.
 */
#include "engine/sql/cross_tab.h"

#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/sql/query_compiler.h"
#include "engine/sql/value_codec.h"

namespace veranth::engine::sql {

namespace {

constexpr int kTransformError = 3129;
// Stands for the cells in the SELECT text, and for a heading's placeholder in a cell's text.
constexpr QChar kCellsMark = QChar(0x3);
constexpr QChar kHeadingMark = QChar(0x2);

EngineError transformError(const QString& why) {
    return EngineError::withDescription(kTransformError, QStringLiteral("Syntax error in TRANSFORM statement: %1").arg(why));
}

// Gives both the alias of a heading's cell column and its ResultColumn name, so a Null pivot value
// yields a column called "<>".
QString headingName(const Value& heading) { return heading.isNull() ? QStringLiteral("<>") : toText(heading); }

}  // namespace

// Refuses a UNION, SELECT INTO, a SELECT with no items and one with no GROUP BY before anything is
// compiled; each refusal carries the TRANSFORM error number.
CompiledCrossTab compileCrossTab(const TransformStatement& transform, QueryCompiler& queries) {
    const SelectQuery* select = transform.select->select();
    if (!select) throw transformError(QStringLiteral("the row headings come from one SELECT, not a UNION."));
    if (select->into) throw transformError(QStringLiteral("a cross-tab cannot make a table itself; select its rows INTO one."));
    if (select->items.empty()) throw transformError(QStringLiteral("a cross-tab needs at least one row heading."));
    if (select->groupBy.empty()) throw transformError(QStringLiteral("a cross-tab groups its rows by its row headings (GROUP BY)."));
    CompiledCrossTab out;
    ExpressionCompiler& ex = queries.expressions();
    // Handed to compileSelect with a scope and the FROM text, both used below; the string it
    // returns is the one the split after compileSelect looks for, and it fills `out` as a side
    // effect.
    const auto cells = [&](const Scope& scope, const QString& from) {
        const Emitted pivot = ex.compile(*transform.pivot, scope);
        if (pivot.aggregate) throw transformError(QStringLiteral("the PIVOT value cannot be an aggregate."));
        CrossTabPlan& plan = out.plan;
        plan.headingType = pivot.type;
        // The headings query repeats the FROM and the WHERE but not the GROUP BY, so headings come
        // from the same rows the cells are taken from; ORDER BY 1 sorts them, which fixes the
        // order of the cell columns.
        plan.headingsSql = QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(ex.collated(pivot), from);
        if (select->where) plan.headingsSql += QStringLiteral(" WHERE ") + ex.condition(ex.compile(*select->where, scope));
        plan.headingsSql += QStringLiteral(" ORDER BY 1");

        Emitted heading;
        heading.sql = kHeadingMark;
        heading.type = pivot.type;
        // Set only while the aggregate compiles, so every aggregate inside it gets FILTER (WHERE
        // pivot IS mark) and the row headings compiled earlier stay unfiltered; IS lets rows whose
        // pivot is Null fall under the Null heading.
        ex.aggregateFilter = ex.sameAs(pivot, heading);
        const Emitted cell = ex.compile(*transform.aggregate, scope);
        if (!cell.aggregate) throw transformError(QStringLiteral("the value of a cross-tab must be an aggregate such as Sum or Count."));
        // A cell stands for the rows with its heading: with none it is empty, whatever the aggregate.
        plan.cell = QStringLiteral("(CASE WHEN count(*) FILTER (WHERE %1) > 0 THEN %2 END)").arg(ex.aggregateFilter, ex.value(cell));
        ex.aggregateFilter.clear();
        plan.cellType = fieldTypeOf(cell.type);

        if (!transform.pivotValues.empty()) {
            std::vector<Value> listed;
            const Scope none;
            for (const ExpressionPtr& v : transform.pivotValues) {
                const Emitted e = ex.compile(*v, none);
                if (!e.constant) throw transformError(QStringLiteral("PIVOT ... IN lists values, not expressions."));
                // Listed values are stored in the pivot's type, so they bind the same way as
                // headings read back from headingsSql would.
                listed.push_back(toStorageKind(*e.constant, pivot.type));
            }
            out.listedHeadings = std::move(listed);
        }
        return QString(kCellsMark);
    };
    const CompiledQuery rows = queries.compileSelect(*select, nullptr, cells);
    // The row SELECT's text holds the mark in place of the cells; for "SELECT a, <mark> FROM t
    // GROUP BY a" head is "SELECT a, " and tail is " FROM t GROUP BY a".
    const qsizetype at = rows.sql.indexOf(kCellsMark);
    out.plan.head = rows.sql.left(at);
    out.plan.tail = rows.sql.mid(at + 1);
    out.rowColumns = rows.columns;
    return out;
}

QString crossTabSql(const CrossTabPlan& plan, const std::vector<Value>& headings,
                    const std::function<QString(const Value&)>& bind, std::vector<ResultColumn>& columns) {
    QStringList cells;
    for (const Value& h : headings) {
        QString cell = plan.cell;
        // QString::replace fills every occurrence of the mark (the count(*) filter and each
        // aggregate's filter) with the one text bind returned, so each heading is bound once.
        cell.replace(kHeadingMark, bind(h));
        cells << cell + QStringLiteral(" AS ") + quoted(headingName(h));
        columns.push_back({headingName(h), plan.cellType, 0});
    }
    QString head = plan.head;
    // The head keeps the ", " that stood before the cells; with no headings it is cut, so "SELECT
    // a, " becomes "SELECT a" and the text stays valid.
    if (cells.isEmpty() && head.endsWith(QStringLiteral(", "))) head.chop(2);
    return head + cells.join(QStringLiteral(", ")) + plan.tail;
}

Translation withHeadings(const Translation& crossTab, const std::vector<Value>& headings) {
    Translation out = crossTab;
    const auto headingField = fieldTypeOf(crossTab.crossTab->headingType);
    // Heading placeholders are numbered after every parameter and constant already in the
    // statement: with 2 parameters and 1 constant, the headings bind as ?4, ?5 and so on, each
    // appended to `constants` in that order.
    qsizetype next = static_cast<qsizetype>(out.parameters.size() + out.constants.size()) + 1;
    out.sql = crossTabSql(*crossTab.crossTab, headings, [&](const Value& h) {
        out.constants.emplace_back(h, headingField);
        return QStringLiteral("?%1").arg(next++);
    }, out.columns);
    // Clearing the plan makes the copy a finished statement, no longer waiting for headings.
    out.crossTab.reset();
    return out;
}

}  // namespace veranth::engine::sql
