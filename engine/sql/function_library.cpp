/*
 * Builds the dialect's function registry once, on first use, from five groups of entries, and
 * answers lookups against it. Entries callable from a statement are indexed apart from operators'
 * helpers, so a statement can never reach a helper by name. Name lookups ignore case and drop one
 * trailing '$'. The fn helpers hold checks shared by the groups' evaluate functions.
 */
#include "engine/sql/function_library.h"

#include "engine/conversions.h"
#include "engine/errors.h"

#include <QHash>
#include <QStringList>

namespace veranth::engine::sql {

namespace {

// The hashes point into functions, which is not changed after the hashes are filled, so the
// pointers stay valid.
struct Library {
    std::vector<FunctionSpec> functions;
    QHash<QString, const FunctionSpec*> byName;
    QHash<QString, const FunctionSpec*> internalByName;
};

const Library& library() {
    // Built by the first caller; C++ initializes a function-local static only once, even under
    // concurrent first calls.
    static const Library lib = [] {
        Library l;
        fn::addTextFunctions(l.functions);
        fn::addNumberFunctions(l.functions);
        fn::addDateFunctions(l.functions);
        fn::addOperatorFunctions(l.functions);
        fn::addChoiceFunctions(l.functions);
        for (const FunctionSpec& function : l.functions)
            (function.internal ? l.internalByName : l.byName).insert(function.name, &function);
        return l;
    }();
    return lib;
}

}  // namespace

const std::vector<FunctionSpec>& functionLibrary() { return library().functions; }

const FunctionSpec* findFunction(QStringView name) {
    QString key = name.toString().toLower();
    // For example "LEFT$" becomes the key "left"; only one '$' is removed.
    if (key.endsWith(QLatin1Char('$'))) key.chop(1);
    return library().byName.value(key, nullptr);
}

const FunctionSpec& functionForCall(const QString& name, size_t argumentCount) {
    const FunctionSpec* function = findFunction(name);
    if (!function)
        throw EngineError::withDescription(3085, QStringLiteral("Undefined function '%1' in expression.").arg(name));
    // Counts are checked against the entry's inclusive range; Nz accepts 1 or 2 arguments, so a
    // call with 3 gets 3075.
    if (argumentCount < static_cast<size_t>(function->minArguments) || argumentCount > static_cast<size_t>(function->maxArguments))
        throw EngineError::withDescription(3075, QStringLiteral("Wrong number of arguments used with function %1.").arg(name));
    return *function;
}

bool isAggregateName(QStringView name) {
    static const QStringList aggregates = {QStringLiteral("count"), QStringLiteral("sum"),   QStringLiteral("avg"),
                                           QStringLiteral("min"),   QStringLiteral("max"),   QStringLiteral("first"),
                                           QStringLiteral("last"),  QStringLiteral("stdev"), QStringLiteral("stdevp"),
                                           QStringLiteral("var"),   QStringLiteral("varp")};
    // Normalized as in findFunction, so "SUM" and "Sum$" both count as aggregates.
    QString key = name.toString().toLower();
    if (key.endsWith(QLatin1Char('$'))) key.chop(1);
    return aggregates.contains(key);
}

const FunctionSpec& internalFunction(QStringView name) {
    // Matched exactly, case included, against the internal names; the name must be one an internal
    // entry was added under.
    const FunctionSpec* function = library().internalByName.value(name.toString(), nullptr);
    Q_ASSERT(function);
    return *function;
}

QString registeredName(const FunctionSpec& function) {
    // For example a helper named "divide" is registered as "vx_op_divide", a function named "left"
    // as "vx_left".
    return (function.internal ? QStringLiteral("vx_op_") : QStringLiteral("vx_")) + function.name;
}

namespace fn {

bool anyNull(const Arguments& arguments) {
    for (const Value& v : arguments)
        if (v.isNull()) return true;
    return false;
}

int countArgument(const Value& value, int minimum) {
    // Values below `minimum` throw err::kInvalidArgument; anything at or above it is returned.
    const std::int32_t n = toLong(value);
    if (n < minimum) throw EngineError(err::kInvalidArgument);
    return n;
}

}  // namespace fn

}  // namespace veranth::engine::sql
