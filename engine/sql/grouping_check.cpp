/*
 * Refuses a totals query that shows, tests or orders by a field of its own tables that is neither
 * grouped nor inside an aggregate. checkGrouping first decides whether the query is a totals query
 * at all, then builds a GroupingCheck from the GROUP BY list and walks every select item, the
 * HAVING condition and every ORDER BY expression. A GROUP BY entry that is a plain own column is
 * remembered as the resolved column; any other entry is remembered by its printed text in lower
 * case. The first ungrouped column met throws 3122 with its printed expression.
 */
#include "engine/sql/grouping_check.h"

#include "engine/errors.h"
#include "engine/sql/function_library.h"
#include "engine/sql/printer.h"

#include <algorithm>

namespace veranth::engine::sql {

namespace {

constexpr int kNotGroupedOrAggregated = 3122;

EngineError notGrouped(const QString& expression) {
    return EngineError::withDescription(
        kNotGroupedOrAggregated,
        QStringLiteral("You tried to execute a query that does not include the specified expression '%1' as part of an "
                       "aggregate function.")
            .arg(expression));
}

// Declared ahead because containsAggregate and anyAggregate call each other.
bool containsAggregate(const Expression& e);

bool anyAggregate(const std::vector<ExpressionPtr>& list) {
    // Null entries in the list are skipped rather than tested.
    return std::any_of(list.begin(), list.end(), [](const ExpressionPtr& e) { return e && containsAggregate(*e); });
}

// Aggregates at this level only: a subquery's aggregates are its own.
bool containsAggregate(const Expression& e) {
    switch (e.kind) {
    case ExpressionKind::Call: {
        const auto& c = e.as<Call>();
        // A call is aggregate when its own name is one, or any argument holds one: Round(Sum(x),
        // 2) counts.
        return isAggregateName(c.name) || anyAggregate(c.arguments);
    }
    case ExpressionKind::Unary: return containsAggregate(*e.as<Unary>().operand);
    case ExpressionKind::Binary: return containsAggregate(*e.as<Binary>().left) || containsAggregate(*e.as<Binary>().right);
    case ExpressionKind::Like: return containsAggregate(*e.as<Like>().operand) || containsAggregate(*e.as<Like>().pattern);
    case ExpressionKind::Between: {
        const auto& b = e.as<Between>();
        return containsAggregate(*b.operand) || containsAggregate(*b.low) || containsAggregate(*b.high);
    }
    case ExpressionKind::IsNull: return containsAggregate(*e.as<IsNull>().operand);
    case ExpressionKind::InList: return containsAggregate(*e.as<InList>().operand) || anyAggregate(e.as<InList>().values);
    // Only the operand is looked at; the subquery's own aggregates make no difference to this
    // query.
    case ExpressionKind::InSubquery: return containsAggregate(*e.as<InSubquery>().operand);
    default: return false;
    }
}

class GroupingCheck {
public:
    GroupingCheck(const SelectQuery& select, const Scope& scope) : scope_(scope) {
        // A plain column such as Amount is stored as its resolved column; an expression such as
        // Year(OrderDate) is stored as the text "year(orderdate)".
        for (const ExpressionPtr& g : select.groupBy) {
            if (const SourceColumn* c = ownColumn(*g)) columns_.push_back(c);
            else texts_ << printExpression(*g).toLower();
        }
    }

    void expression(const Expression& e) const {
        // A part of the expression that prints like a GROUP BY expression, ignoring case, is
        // grouped as a whole and is not searched further; printing is skipped when there are no
        // such texts.
        if (!texts_.isEmpty() && texts_.contains(printExpression(e).toLower())) return;
        switch (e.kind) {
        case ExpressionKind::Name:
            // Names that are not own columns (outer columns, aliases, parameters) are left alone.
            if (const SourceColumn* c = ownColumn(e); c && !grouped(c)) throw notGrouped(printExpression(e));
            return;
        case ExpressionKind::Call: {
            const auto& c = e.as<Call>();
            // Columns under an aggregate need no grouping, so descent stops here.
            if (isAggregateName(c.name)) return;
            for (const ExpressionPtr& a : c.arguments) expression(*a);
            return;
        }
        case ExpressionKind::Unary: return expression(*e.as<Unary>().operand);
        case ExpressionKind::Binary:
            expression(*e.as<Binary>().left);
            return expression(*e.as<Binary>().right);
        case ExpressionKind::Like:
            expression(*e.as<Like>().operand);
            return expression(*e.as<Like>().pattern);
        case ExpressionKind::Between: {
            const auto& b = e.as<Between>();
            expression(*b.operand);
            expression(*b.low);
            return expression(*b.high);
        }
        case ExpressionKind::IsNull: return expression(*e.as<IsNull>().operand);
        case ExpressionKind::InList:
            expression(*e.as<InList>().operand);
            for (const ExpressionPtr& v : e.as<InList>().values) expression(*v);
            return;
        case ExpressionKind::InSubquery: return expression(*e.as<InSubquery>().operand);
        default: return;  // literals; subqueries answer for themselves
        }
    }

    // SELECT * in a totals query shows every field of its tables.
    void star(const SelectItem& item) const {
        for (const Source& s : scope_.sources()) {
            // A qualified star such as T.* matches only the source whose key equals the joined
            // qualifier, ignoring case.
            if (!item.starQualifier.isEmpty() && s.key.compare(item.starQualifier.join(QLatin1Char('.')), Qt::CaseInsensitive) != 0)
                continue;
            for (const SourceColumn& c : s.columns)
                if (!grouped(&c)) throw notGrouped(s.key + QLatin1Char('.') + c.name);
        }
    }

private:
    // The column of this query's own tables a name stands for; none for an outer query's
    // column, a select-list alias or a parameter.
    const SourceColumn* ownColumn(const Expression& e) const {
        if (e.kind != ExpressionKind::Name) return nullptr;
        const auto r = scope_.resolve(e.as<NameReference>().parts);
        if (!r) return nullptr;
        const auto& own = scope_.sources();
        // A resolved column may belong to an outer query's source; only pointer identity with this
        // scope's own sources counts.
        const bool here = std::any_of(own.begin(), own.end(), [&](const Source& s) { return &s == r->source; });
        return here ? r->column : nullptr;
    }

    // Grouped means a GROUP BY entry resolved to the very same SourceColumn object, so differently
    // written names for one column match.
    bool grouped(const SourceColumn* c) const { return std::find(columns_.begin(), columns_.end(), c) != columns_.end(); }

    const Scope& scope_;
    std::vector<const SourceColumn*> columns_;
    QStringList texts_;
};

}  // namespace

void checkGrouping(const SelectQuery& select, const Scope& scope) {
    // A totals query needs GROUP BY, or an aggregate in HAVING or in a select item; the WHERE
    // clause plays no part.
    bool totals = !select.groupBy.empty() || (select.having && containsAggregate(*select.having));
    // Star items have no expression and cannot make a query a totals query.
    for (const SelectItem& item : select.items) totals = totals || (item.expression && containsAggregate(*item.expression));
    if (!totals) return;
    const GroupingCheck check(select, scope);
    for (const SelectItem& item : select.items) {
        if (item.isStar()) check.star(item);
        else check.expression(*item.expression);
    }
    if (select.having) check.expression(*select.having);
    // The GROUP BY expressions themselves and WHERE are not checked.
    for (const OrderItem& o : select.orderBy) check.expression(*o.expression);
}

}  // namespace veranth::engine::sql
