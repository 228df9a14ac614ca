/*
 * Turns a criteria string into a tree of CriteriaNode, then either evaluates that tree against one
 * row or writes it as SQLite text. parsed() runs the dialect's parser, and FromTree converts the
 * resulting sql::Expression into nodes, refusing subqueries, aggregates and Imp/Eqv. evaluateNode
 * walks the tree with a field lookup and applies three-valued logic, so Null flows through most
 * operators. SqlWriter walks the same tree with a field-type lookup. It either appends each value
 * as a bound parameter, in the order its '?' appears, or writes it inline as a storage-form
 * literal. Nodes are held as shared_ptr to const, so copies of a Criteria share one tree.
 */
#include "engine/criteria.h"

#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/like.h"
#include "engine/native/sqlite_db.h"
#include "engine/sql/function_library.h"
#include "engine/sql/parser.h"
#include "engine/sql/statement_context.h"
#include "engine/sql/value_codec.h"
#include "engine/value_ops.h"

namespace veranth::engine {

// Like, Between, In and IsNull carry their own negation in the node's flag instead of being
// wrapped in a Not node.
enum class NodeKind { Literal, Field, Not, Negate, Binary, Like, Between, In, IsNull, Call };

// Child order depends on kind: Binary holds left then right; Between holds operand, low, high; In
// holds the operand followed by the list items; Call holds its arguments in order.
struct CriteriaNode {
    NodeKind kind = NodeKind::Literal;
    Value literal;
    QString name;  // field name, or the binary operator ("=", "And", "+", ...)
    // Read only for Like, Between, In and IsNull; the other kinds ignore it.
    bool negated = false;
    std::vector<std::shared_ptr<const CriteriaNode>> children;
    const sql::FunctionSpec* function = nullptr;  // Call: the dialect's function, shared with statements
};

namespace {

using NodePtr = std::shared_ptr<const CriteriaNode>;

NodePtr makeNode(NodeKind kind, QString name, std::vector<NodePtr> children, bool negated = false) {
    auto n = std::make_shared<CriteriaNode>();
    n->kind = kind;
    n->name = std::move(name);
    n->children = std::move(children);
    n->negated = negated;
    return n;
}

NodePtr literalNode(const Value& v) {
    auto n = std::make_shared<CriteriaNode>();
    n->kind = NodeKind::Literal;
    n->literal = v;
    return n;
}

NodePtr fieldNode(const QString& name) { return makeNode(NodeKind::Field, name, {}); }

// The dialect's expression tree as criteria nodes: Find, Filter and validation rules read with
// the same grammar as statements, and are evaluated row by row or written as bound SQLite text.
class FromTree {
public:
    explicit FromTree(const QString& text) : text_(text) {}

    // Recursive conversion; any expression kind not handled here (such as a subquery) reaches the
    // throw below.
    NodePtr node(const sql::Expression& e) const {
        switch (e.kind) {
        case sql::ExpressionKind::Literal: return literalNode(literal(e.as<sql::Literal>()));
        case sql::ExpressionKind::Name: return fieldNode(e.as<sql::NameReference>().name());
        case sql::ExpressionKind::Unary: {
            const auto& u = e.as<sql::Unary>();
            // Unary plus has no node of its own: "+x" becomes just x.
            if (u.op == sql::UnaryOperator::Plus) return node(*u.operand);
            return makeNode(u.op == sql::UnaryOperator::Not ? NodeKind::Not : NodeKind::Negate, QString(), {node(*u.operand)});
        }
        case sql::ExpressionKind::Binary: {
            const auto& b = e.as<sql::Binary>();
            return makeNode(NodeKind::Binary, binaryName(b.op), {node(*b.left), node(*b.right)});
        }
        case sql::ExpressionKind::Like: {
            const auto& l = e.as<sql::Like>();
            return makeNode(NodeKind::Like, QString(), {node(*l.operand), node(*l.pattern)}, l.negated);
        }
        case sql::ExpressionKind::Between: {
            const auto& b = e.as<sql::Between>();
            return makeNode(NodeKind::Between, QString(), {node(*b.operand), node(*b.low), node(*b.high)}, b.negated);
        }
        case sql::ExpressionKind::IsNull: {
            const auto& n = e.as<sql::IsNull>();
            return makeNode(NodeKind::IsNull, QString(), {node(*n.operand)}, n.negated);
        }
        case sql::ExpressionKind::InList: {
            const auto& in = e.as<sql::InList>();
            // The operand goes at index 0 so the evaluator and writer can treat indices from 1 as
            // list items.
            std::vector<NodePtr> items{node(*in.operand)};
            for (const auto& v : in.values) items.push_back(node(*v));
            return makeNode(NodeKind::In, QString(), std::move(items), in.negated);
        }
        case sql::ExpressionKind::Call: return call(e.as<sql::Call>());
        default: break;
        }
        // Subqueries need a statement: they are refused rather than guessed at.
        throw EngineError::withDescription(
            err::kSyntaxErrorInExpression,
            QStringLiteral("Subqueries cannot be used in '%1'; write a query instead.").arg(text_));
    }

private:
    // A star call or an aggregate needs a set of rows, so it is refused here.
    NodePtr call(const sql::Call& c) const {
        if (c.star || sql::isAggregateName(c.name))
            throw EngineError::withDescription(
                err::kSyntaxErrorInExpression,
                QStringLiteral("%1 works over the rows of a query; it cannot be used in '%2'.").arg(c.name, text_));
        auto n = std::make_shared<CriteriaNode>();
        n->kind = NodeKind::Call;
        n->name = c.name;
        for (const auto& a : c.arguments) n->children.push_back(node(*a));
        // The function is chosen by name and argument count, so the arguments are converted first.
        // The pointer refers to the library's entry and is not owned by the node.
        n->function = &sql::functionForCall(c.name, n->children.size());
        return n;
    }

    static Value literal(const sql::Literal& l) {
        switch (l.literalKind) {
        case sql::LiteralKind::Integer:
            // Integers that fit in 32 bits become Long; wider ones become Double, so 3000000000 is
            // held as 3e9.
            if (l.integer >= INT32_MIN && l.integer <= INT32_MAX) return Value::longValue(static_cast<std::int32_t>(l.integer));
            return Value::doubleValue(static_cast<double>(l.integer));
        case sql::LiteralKind::Decimal: return Value::doubleValue(l.text.toDouble());
        case sql::LiteralKind::String: return Value(l.text);
        case sql::LiteralKind::Date:
            // The time parts are folded in, so a date literal with a time becomes a single serial
            // carrying a fraction.
            return Value::date(dateSerial(l.date.year, l.date.month, l.date.day, l.date.hour, l.date.minute, l.date.second));
        case sql::LiteralKind::Boolean: return Value::boolean(l.boolean);
        case sql::LiteralKind::Null: break;
        }
        return Value::null();
    }

    QString binaryName(sql::BinaryOperator op) const {
        using O = sql::BinaryOperator;
        switch (op) {
        case O::Xor: return QStringLiteral("Xor");
        case O::Or: return QStringLiteral("Or");
        case O::And: return QStringLiteral("And");
        case O::Equal: return QStringLiteral("=");
        case O::NotEqual: return QStringLiteral("<>");
        case O::Less: return QStringLiteral("<");
        case O::LessEqual: return QStringLiteral("<=");
        case O::Greater: return QStringLiteral(">");
        case O::GreaterEqual: return QStringLiteral(">=");
        case O::Concat: return QStringLiteral("&");
        case O::Add: return QStringLiteral("+");
        case O::Subtract: return QStringLiteral("-");
        case O::Mod: return QStringLiteral("Mod");
        case O::IntDivide: return QStringLiteral("\\");
        case O::Multiply: return QStringLiteral("*");
        case O::Divide: return QStringLiteral("/");
        case O::Power: return QStringLiteral("^");
        // Imp and Eqv have no node form; they fall out of the switch to the throw below.
        case O::Imp:
        case O::Eqv: break;
        }
        throw EngineError::withDescription(err::kSyntaxErrorInExpression,
                                           QStringLiteral("Imp and Eqv cannot be used in '%1'.").arg(text_));
    }

    // Held by reference: the FromTree must not outlive the text it was built with, as in parsed(),
    // where it lives only for the call.
    const QString& text_;
};

// An empty implicitField selects the plain expression grammar. Otherwise the rule grammar lets ">
// 0" take the field as its left side. Parser errors are rethrown with the expression error code;
// FromTree's own EngineErrors pass through unchanged.
NodePtr parsed(const QString& text, const QString& implicitField) {
    try {
        const sql::ExpressionPtr tree = implicitField.isEmpty() ? sql::parseExpression(text) : sql::parseRule(text, implicitField);
        return FromTree(text).node(*tree);
    } catch (const sql::SqlSyntaxError& error) {
        throw EngineError::withDescription(err::kSyntaxErrorInExpression, error.message());
    }
}

// Three-valued logic: False And Null is False, True Or Null is True.
enum class Truth { False, True, Unknown };

Truth truthOf(const Value& v) {
    if (v.isNull()) return Truth::Unknown;
    return toBoolean(v) ? Truth::True : Truth::False;
}

Value valueOf(Truth t) { return t == Truth::Unknown ? Value::null() : Value::boolean(t == Truth::True); }

// Xor is the fall-through case. For example, And of False and Null gives False, Or of True and
// Null gives True, and Xor with any Null gives Null.
Value logical(const QString& op, const Value& a, const Value& b) {
    const Truth x = truthOf(a), y = truthOf(b);
    if (op == QLatin1String("And")) {
        if (x == Truth::False || y == Truth::False) return Value::boolean(false);
        return valueOf(x == Truth::Unknown || y == Truth::Unknown ? Truth::Unknown : Truth::True);
    }
    if (op == QLatin1String("Or")) {
        if (x == Truth::True || y == Truth::True) return Value::boolean(true);
        return valueOf(x == Truth::Unknown || y == Truth::Unknown ? Truth::Unknown : Truth::False);
    }
    if (x == Truth::Unknown || y == Truth::Unknown) return Value::null();
    return Value::boolean(x != y);
}

// When compare yields no ordering, the result is Null rather than False. Any op not matched
// earlier is treated as ">=", so callers pass only operators that isComparison accepts.
Value comparisonResult(const QString& op, const Value& a, const Value& b) {
    const auto c = compare(a, b);
    if (!c) return Value::null();
    bool r = false;
    if (op == QLatin1String("=")) r = *c == 0;
    else if (op == QLatin1String("<>")) r = *c != 0;
    else if (op == QLatin1String("<")) r = *c < 0;
    else if (op == QLatin1String(">")) r = *c > 0;
    else if (op == QLatin1String("<=")) r = *c <= 0;
    else r = *c >= 0;
    return Value::boolean(r);
}

bool isComparison(const QString& op) {
    return op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
           op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=");
}

// Children are evaluated on demand through child(i). maybeNot inverts a result only for negated
// nodes and leaves Null as Null.
Value evaluateNode(const CriteriaNode& n, const Criteria::FieldLookup& field) {
    auto child = [&](size_t i) { return evaluateNode(*n.children[i], field); };
    auto maybeNot = [&](const Value& v) {
        if (!n.negated || v.isNull()) return v;
        return Value::boolean(!toBoolean(v));
    };
    switch (n.kind) {
    case NodeKind::Literal: return n.literal;
    case NodeKind::Field: return field(n.name);
    case NodeKind::Not: {
        const Value v = child(0);
        return v.isNull() ? v : Value::boolean(!toBoolean(v));
    }
    case NodeKind::Negate: return negate(child(0));
    case NodeKind::Binary: {
        const Value a = child(0), b = child(1);
        const QString& op = n.name;
        // Any operator not matched below, which in practice is "&", falls through to concatenate.
        if (op == QLatin1String("And") || op == QLatin1String("Or") || op == QLatin1String("Xor"))
            return logical(op, a, b);
        if (isComparison(op)) return comparisonResult(op, a, b);
        if (op == QLatin1String("+")) return add(a, b);
        if (op == QLatin1String("-")) return subtract(a, b);
        if (op == QLatin1String("*")) return multiply(a, b);
        if (op == QLatin1String("/")) return divide(a, b);
        if (op == QLatin1String("\\")) return intDivide(a, b);
        if (op == QLatin1String("Mod")) return modulo(a, b);
        if (op == QLatin1String("^")) return power(a, b);
        return concatenate(a, b);
    }
    case NodeKind::Like: {
        const Value a = child(0), p = child(1);
        // A Null text or pattern gives Null even for Not Like.
        if (a.isNull() || p.isNull()) return Value::null();
        return maybeNot(Value::boolean(likeMatch(toText(a), toText(p))));
    }
    case NodeKind::Between: {
        const Value a = child(0);
        // Built as (a >= low) And (a <= high), so one failing bound decides the result despite a
        // Null. For example, 5 Between 7 And Null gives False, while 8 Between 7 And Null gives
        // Null.
        const Value low = comparisonResult(QStringLiteral(">="), a, child(1));
        const Value high = comparisonResult(QStringLiteral("<="), a, child(2));
        return maybeNot(logical(QStringLiteral("And"), low, high));
    }
    // A Null subject gives Null. Otherwise the first true match wins. When nothing matches, a Null
    // comparison makes the result Null: 1 In (1, Null) is True, but 2 In (1, Null) and 2 Not In
    // (1, Null) are both Null.
    case NodeKind::In: {
        const Value a = child(0);
        if (a.isNull()) return a;
        bool sawNull = false;
        for (size_t i = 1; i < n.children.size(); ++i) {
            const Value r = comparisonResult(QStringLiteral("="), a, child(i));
            if (r.isNull()) sawNull = true;
            else if (r.rawBool()) return maybeNot(Value::boolean(true));
        }
        return sawNull ? Value::null() : maybeNot(Value::boolean(false));
    }
    case NodeKind::IsNull: {
        const bool isNull = child(0).isNull();
        // Is Null never yields Null itself.
        return Value::boolean(n.negated ? !isNull : isNull);
    }
    case NodeKind::Call: {
        sql::Arguments arguments;
        for (size_t i = 0; i < n.children.size(); ++i) arguments.push_back(child(i));
        return n.function->evaluate(arguments);
    }
    }
    return Value::null();
}

// The writer accumulates parameters in sql as it writes text. Each operand must therefore be
// written in the same left-to-right order its '?' appears in the final text. When inline_ is set,
// no parameters are collected.
class SqlWriter {
public:
    SqlWriter(const Criteria::FieldTypeLookup& types, bool inlineValues) : types_(types), inline_(inlineValues) {}
    // toSql fills in text after write returns; the parameters have already been filled during
    // writing.
    Criteria::Sql sql;

    // Gives nullopt for any non-field node. A field the lookup does not know raises the error a
    // query gives for an unknown name.
    std::optional<FieldType> typeOf(const CriteriaNode& n) {
        if (n.kind != NodeKind::Field) return std::nullopt;
        auto t = types_(n.name);
        if (!t) throw EngineError::withDescription(
            err::kTooFewParameters, QStringLiteral("Too few parameters. Expected 1. ('%1' is not a field of the source.)").arg(n.name));
        return t;
    }

    // A value placed beside a field is bound in that field's storage form; a field compared
    // with such values (or with a field of its own type) is used as stored.
    QString operand(const CriteriaNode& n, std::optional<FieldType> partner, bool direct) {
        if (n.kind == NodeKind::Literal) {
            if (inline_) {
                // A literal next to a field takes that field's storage type; otherwise it uses its
                // own type.
                const sql::SqlType storage = partner ? sql::sqlTypeOf(*partner) : sql::sqlTypeOf(n.literal.type());
                return sql::sqliteLiteral(sql::toStorageKind(n.literal, storage));
            }
            // The partner type travels with the value so the binder can convert it to the field's
            // storage form.
            sql.parameters.emplace_back(n.literal, partner);
            return QStringLiteral("?");
        }
        if (n.kind == NodeKind::Field) return field(n, direct);
        return write(n);
    }

    QString field(const CriteriaNode& n, bool comparedDirectly) {
        const auto t = typeOf(n);
        const QString quoted = native::quoteName(n.name);
        // Currency is stored in 1/10000 units: outside a direct comparison it is shown as money.
        if (t == FieldType::Currency && !comparedDirectly) return QStringLiteral("(%1 / 10000.0)").arg(quoted);
        return quoted;
    }

    // Decides whether a text collation is added. Binary and other composite expressions, including
    // "&", count as non-text here.
    bool textual(const CriteriaNode& n) {
        if (n.kind == NodeKind::Literal) return n.literal.isText();
        if (n.kind == NodeKind::Field) return isTextual(*typeOf(n));
        if (n.kind == NodeKind::Call) return resultType(n) == sql::SqlType::Text;
        return false;
    }

    // A function's arguments reach it in their storage form, each with its type, as the
    // statements' calls pass them; its result meets plain values, so Currency comes out as money.
    sql::SqlType argumentType(const CriteriaNode& n) {
        if (n.kind == NodeKind::Literal) return sql::sqlTypeOf(n.literal.type());
        if (n.kind == NodeKind::Field) return sql::sqlTypeOf(*typeOf(n));
        if (n.kind == NodeKind::Call) return resultType(n);
        return sql::SqlType::Variant;
    }

    // A Currency result is reported as Double, matching the money form the result is used in.
    sql::SqlType resultType(const CriteriaNode& n) {
        sql::ArgumentTypes types;
        for (const auto& c : n.children) types.push_back(argumentType(*c));
        const sql::SqlType t = n.function->resultType(types);
        return t == sql::SqlType::Currency ? sql::SqlType::Double : t;
    }

    QString call(const CriteriaNode& n) {
        // Written as name(resultType, arg1, type1, arg2, type2, ...) using the numeric SqlType
        // codes. Field arguments are passed as stored (comparedDirectly true); literals are bound
        // or inlined without a partner type.
        QString text = sql::registeredName(*n.function) + QLatin1Char('(') + QString::number(static_cast<int>(resultType(n)));
        for (const auto& c : n.children) {
            const QString argument = c->kind == NodeKind::Field ? field(*c, true) : operand(*c, std::nullopt, false);
            text += QLatin1Char(',') + argument + QLatin1Char(',') + QString::number(static_cast<int>(argumentType(*c)));
        }
        return text + QLatin1Char(')');
    }

    // Either side being text is enough to add the collation.
    QString collated(const CriteriaNode& a, const CriteriaNode& b) {
        return textual(a) || textual(b) ? QStringLiteral(" COLLATE ") + QLatin1String(native::kCollation) : QString();
    }

    // Each side takes the other's field type as its partner. For example, a Currency field
    // compared with 5 is used raw, and 5 is bound as Currency so it is scaled. A Currency field
    // compared with a Double field is not direct, so the Currency side is divided by 10000.0.
    std::pair<QString, QString> pair(const CriteriaNode& a, const CriteriaNode& b) {
        const auto ta = typeOf(a), tb = typeOf(b);
        const bool direct = a.kind == NodeKind::Literal || b.kind == NodeKind::Literal || (ta && tb && *ta == *tb);
        // Left is written before right so that bound parameters follow the order of the text.
        const QString left = operand(a, tb, direct);
        const QString right = operand(b, ta, direct);
        return {left, right};
    }

    // Between and In: the subject is used as stored when every other operand is a value.
    bool allLiteralsAfterFirst(const CriteriaNode& n) {
        for (size_t i = 1; i < n.children.size(); ++i)
            if (n.children[i]->kind != NodeKind::Literal) return false;
        return true;
    }

    QString write(const CriteriaNode& n) {
        switch (n.kind) {
        // A literal standing alone has no field partner and keeps its own type.
        case NodeKind::Literal: return operand(n, std::nullopt, false);
        case NodeKind::Field: return field(n, false);
        case NodeKind::Not: return QStringLiteral("(NOT %1)").arg(write(*n.children[0]));
        case NodeKind::Negate: return QStringLiteral("(-%1)").arg(write(*n.children[0]));
        case NodeKind::Binary: {
            const CriteriaNode& a = *n.children[0];
            const CriteriaNode& b = *n.children[1];
            const QString& op = n.name;
            if (isComparison(op)) {
                const auto [l, r] = pair(a, b);
                return QStringLiteral("(%1 %2 %3%4)").arg(l, op, r, collated(a, b));
            }
            // Operands are written left to right: the bound values follow the same order.
            const QString l = write(a);
            const QString r = write(b);
            if (op == QLatin1String("And") || op == QLatin1String("Or"))
                return QStringLiteral("(%1 %2 %3)").arg(l, op.toUpper(), r);
            // Xor of two truth values is written as inequality of the two.
            if (op == QLatin1String("Xor")) return QStringLiteral("((%1) <> (%2))").arg(l, r);
            // Null sides are treated as empty text, so 'A' & Null gives 'A', the same as the
            // evaluator's concatenate path.
            if (op == QLatin1String("&")) return QStringLiteral("(IFNULL(%1,'') || IFNULL(%2,''))").arg(l, r);
            // Both sides are truncated to integers before dividing.
            if (op == QLatin1String("\\")) return QStringLiteral("(CAST(%1 AS INTEGER) / CAST(%2 AS INTEGER))").arg(l, r);
            if (op == QLatin1String("Mod")) return QStringLiteral("(%1 % %2)").arg(l, r);
            if (op == QLatin1String("^")) return QStringLiteral("pow(%1, %2)").arg(l, r);
            // The left side is cast to REAL so that 7 / 2 gives 3.5 rather than SQLite's integer
            // result of 3.
            if (op == QLatin1String("/")) return QStringLiteral("(CAST(%1 AS REAL) / %2)").arg(l, r);
            return QStringLiteral("(%1 %2 %3)").arg(l, op, r);
        }
        case NodeKind::Like: {
            const QString text = write(*n.children[0]);
            const QString pattern = write(*n.children[1]);  // after the text: bound in order
            // Written as a call to the engine's registered like function rather than SQL LIKE,
            // with negation placed in front of the call.
            return QStringLiteral("(%1%2(%3, %4))")
                .arg(n.negated ? QStringLiteral("NOT ") : QString(), QLatin1String(native::kLikeFunction), text, pattern);
        }
        case NodeKind::Between: {
            const CriteriaNode& a = *n.children[0];
            const auto ta = typeOf(a);
            const bool direct = allLiteralsAfterFirst(n);
            // The subject is written first, then low and high, matching parameter order. The
            // bounds take the subject's field type as their partner.
            const QString subject = operand(a, std::nullopt, direct);
            const QString low = operand(*n.children[1], ta, direct);
            const QString high = operand(*n.children[2], ta, direct);
            // The collation is decided by the subject and the low bound only.
            return QStringLiteral("(%1 %2BETWEEN %3 AND %4%5)")
                .arg(subject, n.negated ? QStringLiteral("NOT ") : QString(), low, high, collated(a, *n.children[1]));
        }
        case NodeKind::In: {
            const CriteriaNode& a = *n.children[0];
            const auto ta = typeOf(a);
            const bool direct = allLiteralsAfterFirst(n);
            const QString subject = operand(a, std::nullopt, direct);
            QStringList items;
            // Each item is bound in the subject's field type. The collation is decided by the
            // subject and the first item.
            for (size_t i = 1; i < n.children.size(); ++i) items << operand(*n.children[i], ta, direct);
            return QStringLiteral("(%1%2 %3IN (%4))")
                .arg(subject, collated(a, *n.children[1]), n.negated ? QStringLiteral("NOT ") : QString(),
                     items.join(QStringLiteral(", ")));
        }
        case NodeKind::IsNull:
            return QStringLiteral("(%1 IS %2NULL)").arg(write(*n.children[0]), n.negated ? QStringLiteral("NOT ") : QString());
        case NodeKind::Call: return call(n);
        }
        return QString();
    }

private:
    const Criteria::FieldTypeLookup& types_;
    bool inline_;
};

// Depth-first, case-insensitive, with duplicates dropped: the first spelling met is the one
// listed.
void collectNames(const CriteriaNode& n, QStringList& names) {
    if (n.kind == NodeKind::Field && !names.contains(n.name, Qt::CaseInsensitive)) names << n.name;
    for (const auto& c : n.children) collectNames(*c, names);
}

}  // namespace

Criteria Criteria::parse(const QString& text) { return Criteria(parsed(text, QString()), text); }

Criteria Criteria::parseRule(const QString& text, const QString& implicitField) {
    return Criteria(parsed(text, implicitField), text);
}

Value Criteria::evaluate(const FieldLookup& field) const { return evaluateNode(*root_, field); }

// A Null result counts as no match, as does any value that converts to false.
bool Criteria::matches(const FieldLookup& field) const {
    const Value v = evaluate(field);
    return !v.isNull() && toBoolean(v);
}

// parameters come back in the order of the '?' marks in text, ready to bind one by one.
Criteria::Sql Criteria::toSql(const FieldTypeLookup& fieldType) const {
    SqlWriter writer(fieldType, false);
    writer.sql.text = writer.write(*root_);
    return writer.sql;
}

// Values are written into the text, so the result carries no parameters to bind.
QString Criteria::toInlineSql(const FieldTypeLookup& fieldType) const {
    SqlWriter writer(fieldType, true);
    return writer.write(*root_);
}

QStringList Criteria::fieldNames() const {
    QStringList names;
    collectNames(*root_, names);
    return names;
}

}  // namespace veranth::engine
