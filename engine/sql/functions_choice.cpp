// IIf and Nz. Statements write them as CASE and COALESCE so SQLite can see through them;
// these entries serve expressions evaluated row by row (Find, validation rules, filters).
#include "engine/sql/function_library.h"

#include "engine/conversions.h"

namespace veranth::engine::sql::fn {

namespace {

SqlType chosen(const ArgumentTypes& a) { return commonType(a[1], a[2]); }
SqlType nonNull(const ArgumentTypes& a) { return a.size() == 2 ? commonType(a[0], a[1]) : a[0]; }

// A Null test counts as False, as in a statement's IIf.
Value iif(const Arguments& a) { return !a[0].isNull() && toBoolean(a[0]) ? a[1] : a[2]; }

// With no fallback a Null becomes Empty, which compares as 0 with numbers and "" with text.
Value nz(const Arguments& a) {
    if (!a[0].isNull()) return a[0];
    return a.size() == 2 ? a[1] : Value();
}

}  // namespace

void addChoiceFunctions(std::vector<FunctionSpec>& out) {
    out.push_back({QStringLiteral("iif"), 3, 3, chosen, iif});
    out.push_back({QStringLiteral("nz"), 1, 2, nonNull, nz});
}

}  // namespace veranth::engine::sql::fn
