#pragma once

#include "engine/field_type.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace veranth::engine {
class Database;
}

// The query builder's logic: the field entries it lists, the criteria lines its buttons add, and
// the SELECT statement its choices make. Nothing here has a window; the statement is a pure
// function of the choices, so the window, the command line and the tests get the same text.
namespace veranth::tools {

// One field as the builder lists it. The table it came from is kept beside the field's own name,
// so a name holding a "." never sends a lookup to the wrong table.
struct FieldEntry {
    QString table;
    QString field;

    // "Orders.Amount", "[Order Details].[Unit Price]".
    QString Text() const;
    bool operator==(const FieldEntry& other) const = default;
};

// The tables the builder offers: every table of the database in collection order, system and
// hidden ones left out.
QStringList BuilderTableNames(engine::Database& database);
// One entry per field of each table, tables in the order given, fields in field order.
std::vector<FieldEntry> ListFieldEntries(engine::Database& database, const QStringList& tables);
// The entry whose text is `text` (as the builder lists it), among `entries`.
std::optional<FieldEntry> FindEntry(const std::vector<FieldEntry>& entries, const QString& text);

// "=", "<>", ">", ">=", "<", "<=", "Like", in the order the operator list shows them.
const QStringList& CriteriaOperators();

// `NextToken`: takes the next token off the front of `text`, with the delimiter after it. Text in
// apostrophes or double quotes and a bracketed name stay whole, quotes and brackets included, so a
// blank inside them never ends the token. The token is trimmed; with no delimiter left the rest of
// the text is the token.
QString NextToken(QString& text, QChar delimiter);

enum class CriteriaJoin { And, Or };

// What And / Or into Criteria makes: the new criteria text, or why the value was refused.
struct CriteriaLineResult {
    QString criteria;
    QString refusal;  // set when nothing was added
};

// Appends one criteria line for `entry` of type `type`: after a line break, "And " or " Or "
// when there is text already. Text, Memo, Date and binary values stand in apostrophes with their
// own apostrophes doubled; a value for a numeric or Boolean field must be one and stands as typed.
CriteriaLineResult AppendCriteriaLine(const QString& criteria, CriteriaJoin join, const FieldEntry& entry, engine::FieldType type,
                                      const QString& op, const QString& value);

// The criteria text as the WHERE clause holds it: every AND outside quotes, brackets and a
// BETWEEN's range puts the terms on either side in parentheses. Empty for empty criteria.
QString CriteriaClause(const QString& criteria);

// Everything the builder's window holds when a statement is made.
struct QueryChoices {
    QStringList tables;               // the selected tables, in list order
    std::vector<FieldEntry> listed;   // every entry of the field list
    std::vector<FieldEntry> shown;    // the selected ones, in list order
    QString criteria;
    QStringList joins;                // in list order
    std::optional<FieldEntry> groupBy;
    std::optional<FieldEntry> orderBy;
    bool descending = false;
    QString topN;
    bool topPercent = false;
};

// "No Query Entered!" when there is nothing to build from; empty otherwise.
QString QueryProblem(const QueryChoices& choices);

// The statement, as Run, Show, Copy and Save use it.
QString AssembleStatement(const QueryChoices& choices);

// The text of a join: "Orders.CustID=Customers.ID".
QString JoinCondition(const QString& table1, const QString& field1, const QString& table2, const QString& field2);

// At most this many values are listed by List Possible Values.
inline constexpr int kPossibleValuesLimit = 1000;

struct PossibleValues {
    QStringList values;  // as text, in the order read
    bool more = false;   // the field holds more distinct values than were read
};
// The distinct values of the field, blank ones left out. Reads no more than the limit (and one to
// know there are more). Engine errors pass.
PossibleValues ReadPossibleValues(engine::Database& database, const FieldEntry& entry, int limit = kPossibleValuesLimit);

// The field's type code, looked up in its own table.
engine::FieldType EntryType(engine::Database& database, const FieldEntry& entry);

}  // namespace veranth::tools
