/*
 * Enforces the write-time rules on a row of values kept in the order of the table's fields, and
 * turns a field's DefaultValue text into a typed value. checkRow and checkAssigned run checkFits,
 * the Required and zero-length tests and checkRule for each field, then the table rule; each
 * refusal is thrown as an EngineError. Rules are parsed and evaluated through Criteria, with a
 * lookup that reads any field of the same row by name. hasRulesFor lets a caller skip those checks
 * when no rule can refuse.
 */
#include "engine/write_rules.h"

#include "engine/conversions.h"
#include "engine/criteria.h"
#include "engine/errors.h"
#include "engine/field_type.h"


#include <cmath>

namespace veranth::engine {

namespace {

// A default written as an expression ("Date() + 30", "UCase('x')"): it stands on its own, so a
// field name in it has no value to give.
Value expressionValue(const QString& text) {
    // Any EngineError, from parsing or from the lookup below, makes the whole text a plain text
    // value; defaultValueFor then coerces it to the field's type or falls back to Null.
    try {
        return Criteria::parse(text).evaluate([&](const QString& name) -> Value {
            throw EngineError::withDescription(err::kSyntaxErrorInExpression,
                                               QStringLiteral("A default value cannot use the field '%1'.").arg(name));
        });
    } catch (const EngineError&) {
        return Value(text);
    }
}

void checkRule(const QString& rule, const QString& text, const QString& subject, const QString& implicitField,
               const Criteria::FieldLookup& lookup) {
    if (rule.trimmed().isEmpty()) return;
    // The field's own name goes to parseRule as the implicit field; the table rule passes an empty
    // string.
    const Criteria criteria = Criteria::parseRule(rule, implicitField);
    const Value result = criteria.evaluate(lookup);
    // Like a query's WHERE, a rule that comes out Null (a Null value) does not refuse.
    if (result.isNull() || toBoolean(result)) return;
    // With a ValidationText the user sees only that text; without one the error carries the rule
    // and the "Table.Field" or table name.
    if (!text.trimmed().isEmpty()) throw EngineError::withDescription(err::kValidationRuleViolated, text);
    throw EngineError(err::kValidationRuleViolated, rule, subject);
}

}  // namespace

void checkFits(const FieldInfo& field, const Value& value) {
    // Only Text fields with a positive Size are measured, and Null never fails: with Size 5,
    // "abcdef" (6 UTF-16 units as QString counts them) throws and "abcde" passes.
    if (field.type != FieldType::Text || value.isNull() || field.size <= 0) return;
    const QString text = toText(value);
    if (text.size() > field.size) throw EngineError(err::kFieldTooSmall, field.name, QString::number(field.size));
}

void checkRow(const TableInfo& table, const std::vector<Value>& values) {
    checkAssigned(table, values, std::vector<bool>(table.fields.size(), true));
}

bool hasRulesFor(const TableInfo& table, const std::vector<bool>& assigned) {
    if (!table.validationRule.trimmed().isEmpty()) return true;
    for (size_t i = 0; i < table.fields.size(); ++i) {
        const FieldInfo& f = table.fields[i];
        if (!assigned[i]) continue;
        // A Text field always counts, since its Size is checked even when it has no other rule.
        if (f.type == FieldType::Text || f.required || (isTextual(f.type) && !f.allowZeroLength) ||
            !f.validationRule.trimmed().isEmpty())
            return true;
    }
    return false;
}

void checkAssigned(const TableInfo& table, const std::vector<Value>& values, const std::vector<bool>& assigned) {
    // The lookup searches every field, assigned or not, so a rule sees the whole row; an unknown
    // name throws kItemNotFound from inside the evaluation.
    auto lookup = [&](const QString& name) -> Value {
        for (size_t i = 0; i < table.fields.size(); ++i)
            if (table.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return values[i];
        throw EngineError(err::kItemNotFound, name);
    };
    for (size_t i = 0; i < table.fields.size(); ++i) {
        if (!assigned[i]) continue;
        const FieldInfo& f = table.fields[i];
        const Value& v = values[i];
        checkFits(f, v);
        // Null is tested for Required only, and auto-increment fields may stay Null; the
        // zero-length test applies only to non-Null values.
        if (v.isNull()) {
            if (f.required && !f.isAutoIncrement()) throw EngineError(err::kRequiredIsNull, f.name);
        } else if (isTextual(f.type) && !f.allowZeroLength && toText(v).isEmpty()) {
            throw EngineError(err::kZeroLengthNotAllowed, f.name);
        }
        checkRule(f.validationRule, f.validationText, table.name + QLatin1Char('.') + f.name, f.name, lookup);
    }
    // The table rule runs last, once, after every assigned field passed, whatever `assigned`
    // holds.
    checkRule(table.validationRule, table.validationText, table.name, QString(), lookup);
}

Value defaultValueFor(const FieldInfo& field) {
    if (field.defaultValue.isEmpty()) return Value::null();  // most fields: spares the parsing below on every new row
    const QString text = field.defaultValue.trimmed();
    if (text.isEmpty()) return Value::null();
    const QString upper = text.toUpper();
    Value raw;
    // Date() keeps only the whole-day part of the serial; Now() keeps the time fraction too.
    if (upper == QLatin1String("DATE()")) raw = Value::date(std::trunc(currentDateSerial()));
    else if (upper == QLatin1String("NOW()")) raw = Value::date(currentDateSerial());
    else if (upper == QLatin1String("NULL")) return Value::null();
    else if (text.size() >= 2 && (text.startsWith(QLatin1Char('"')) || text.startsWith(QLatin1Char('\''))) &&
             text.endsWith(text[0]))
        raw = Value(text.mid(1, text.size() - 2));
    else if (text.size() >= 2 && text.startsWith(QLatin1Char('#')) && text.endsWith(QLatin1Char('#')))
        raw = Value(text.mid(1, text.size() - 2));
    else if (text.contains(QLatin1Char('(')))
        raw = expressionValue(text);
    else
        raw = Value(text);
    try {
        return coerceForField(raw, field.type, field.name);
    } catch (const EngineError&) {
        // An expression this engine does not evaluate: leave the field empty rather than
        // refusing every new row.
        return Value::null();
    }
}

}  // namespace veranth::engine
