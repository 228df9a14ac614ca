/*
 * Turns the query builder's choices into text: field entries read from the schema, criteria lines
 * added one value at a time, the WHERE clause made from them, and the full SELECT statement.
 * AppendCriteriaLine quotes or checks each value through Literal. CriteriaClause later splits the
 * whole criteria text again with NextToken, which keeps quoted and bracketed runs whole.
 * AssembleStatement puts the result after the field and table lists. Only ReadPossibleValues and
 * the schema lookups touch the database.
 */
#include "tools/query_builder.h"

#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/recordset.h"
#include "engine/schema.h"
#include "views/name_helpers.h"

#include <QRegularExpression>

namespace veranth::tools {
namespace {

using views::BracketName;

// Compared with upper-cased tokens, so And, and and AND all match it.
const QLatin1String kAnd("AND");

bool IsQuotedType(engine::FieldType type) {
    switch (type) {
    case engine::FieldType::Date:
    case engine::FieldType::Text:
    case engine::FieldType::Memo:
    case engine::FieldType::Binary:
    case engine::FieldType::LongBinary: return true;
    default: return false;
    }
}

// A number as the statement may hold it: digits with an optional sign, point and exponent. What
// else the engine would read as a number (thousands separators, "&H") does not stand in SQL.
bool IsSqlNumber(const QString& text) {
    // Matches "12", "-3.5", "5.", ".5" and "1e3", but not "1,000", "" or ".".
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

// The literal a value of a field of `type` stands as; nullopt when it is no such value.
std::optional<QString> Literal(engine::FieldType type, const QString& value) {
    if (IsQuotedType(type)) {
        // Quoted values are not trimmed, so blanks typed in them stay; O'Brien becomes 'O''Brien'.
        QString text = value;
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
    const QString trimmed = value.trimmed();
    // A number is accepted for any unquoted type, Boolean included, while True and False in any
    // case are accepted only for Boolean.
    if (IsSqlNumber(trimmed)) return trimmed;
    if (type == engine::FieldType::Boolean &&
        (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0))
        return trimmed;
    return std::nullopt;
}

// Where the quoted run starting at `at` ends (just after its closing character), or the end of
// the text when it is never closed.
qsizetype AfterQuoted(const QString& text, qsizetype at) {
    // No escape is looked for: a doubled apostrophe ends one run and starts the next at once, so
    // 'O''Brien' is two runs back to back and still one token.
    const QChar open = text[at];
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    const qsizetype end = text.indexOf(close, at + 1);
    return end < 0 ? text.size() : end + 1;
}

}  // namespace

QString FieldEntry::Text() const { return BracketName(table) + QLatin1Char('.') + BracketName(field); }

QStringList BuilderTableNames(engine::Database& database) {
    QStringList names;
    for (const auto& table : database.tableDefs())
        if ((table->attributes() & (engine::table_attr::kSystem | engine::table_attr::kHidden)) == 0) names.append(table->name());
    return names;
}

std::vector<FieldEntry> ListFieldEntries(engine::Database& database, const QStringList& tables) {
    std::vector<FieldEntry> entries;
    for (const QString& name : tables) {
        const auto table = database.tableDefs().item(name);
        // Stores the table definition's own name, not the name that was passed in.
        for (const auto& field : table->fields()) entries.push_back({table->name(), field->name()});
    }
    return entries;
}

std::optional<FieldEntry> FindEntry(const std::vector<FieldEntry>& entries, const QString& text) {
    for (const FieldEntry& entry : entries)
        if (entry.Text().compare(text, Qt::CaseInsensitive) == 0) return entry;
    return std::nullopt;
}

const QStringList& CriteriaOperators() {
    static const QStringList operators = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"), QStringLiteral(">="),
                                          QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("Like")};
    return operators;
}

// With text "[Unit Price] = 5" and a blank as the delimiter, the token is "[Unit Price]" and text
// becomes "= 5".
QString NextToken(QString& text, QChar delimiter) {
    qsizetype at = 0;
    while (at < text.size() && text[at] != delimiter) {
        const QChar c = text[at];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) at = AfterQuoted(text, at);
        else ++at;
    }
    const QString token = text.left(at).trimmed();
    // When no delimiter was found the text is emptied, so a loop that runs until the text is empty
    // always ends.
    text = at < text.size() ? text.mid(at + 1) : QString();
    return token;
}

CriteriaLineResult AppendCriteriaLine(const QString& criteria, CriteriaJoin join, const FieldEntry& entry, engine::FieldType type,
                                      const QString& op, const QString& value) {
    const std::optional<QString> literal = Literal(type, value);
    // On refusal the criteria come back unchanged and only the refusal is set.
    if (!literal)
        return {criteria, QStringLiteral("%1 holds numbers: '%2' is not a number, so no criteria line was added.").arg(entry.Text(), value)};
    QString out = criteria;
    // An empty criteria text takes the line with no join; otherwise "A = 1" followed by an Or line
    // becomes "A = 1", then CR LF, then " Or B = 'x'".
    if (!out.isEmpty()) out += QStringLiteral("\r\n") + (join == CriteriaJoin::And ? QStringLiteral("And ") : QStringLiteral(" Or "));
    out += entry.Text() + QLatin1Char(' ') + op + QLatin1Char(' ') + *literal;
    return {out, QString()};
}

QString CriteriaClause(const QString& criteria) {
    if (criteria.trimmed().isEmpty()) return QString();
    // The added AND makes the first term open a parenthesis just as every later AND does; each CR
    // becomes a blank and each LF goes, so CR LF turns into one blank.
    QString s = QStringLiteral("AND ") + criteria;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.remove(QLatin1Char('\n'));
    // Only the criteria's own leading blanks go, not the one after the added AND.
    const qsizetype first = s.indexOf(QRegularExpression(QStringLiteral("[^ ]")), 4);
    s.remove(4, (first < 0 ? s.size() : first) - 4);
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);

    QString out;
    bool open = false;
    bool inRange = false;  // between a BETWEEN and the AND of its range
    // Tracing "A = 1", CR LF, "And B = 2": s is "AND A = 1 And B = 2", out grows to "AND (A = 1 )
    // And (B = 2 ", the closing parenthesis is added, and the leading AND is removed, leaving "(A
    // = 1 ) And (B = 2 )".
    while (!s.isEmpty()) {
        const QString token = NextToken(s, QLatin1Char(' '));
        const QString upper = token.toUpper();
        // Only an AND outside a BETWEEN range closes the open group and opens the next one.
        if (upper == kAnd && !inRange) {
            out += open ? QStringLiteral(") ") + token + QStringLiteral(" (") : token + QStringLiteral(" (");
            open = true;
        } else if (upper == QLatin1String("IN")) {
            out += QLatin1Char(' ') + token + QLatin1Char(' ');
        } else {
            // The AND of a range passes through as a plain token and ends the range.
            if (upper == kAnd) inRange = false;
            else if (upper == QLatin1String("BETWEEN")) inRange = true;
            out += token + QLatin1Char(' ');
        }
    }
    out += QLatin1Char(')');
    // The opening parenthesis after that AND stays.
    NextToken(out, QLatin1Char(' '));  // the AND put in front
    return out;
}

QString QueryProblem(const QueryChoices& choices) {
    // Only the listed entries are checked, so chosen tables with an empty field list still count
    // as nothing to build from.
    return choices.listed.empty() ? QStringLiteral("No Query Entered!") : QString();
}

QString AssembleStatement(const QueryChoices& choices) {
    QString where;
    const QString criteria = CriteriaClause(choices.criteria);
    if (!criteria.isEmpty()) where = QStringLiteral(" Where ") + criteria;
    // Joins follow the criteria with And, or start the WHERE when there are no criteria.
    if (!choices.joins.isEmpty())
        where += (where.isEmpty() ? QStringLiteral(" Where ") : QStringLiteral(" And ")) + choices.joins.join(QStringLiteral(" And "));
    if (choices.groupBy) where += QStringLiteral(" Group By ") + choices.groupBy->Text();
    if (choices.orderBy) {
        where += QStringLiteral(" Order By ") + choices.orderBy->Text();
        if (choices.descending) where += QStringLiteral(" Desc ");
    }

    QStringList fields;
    for (const FieldEntry& entry : choices.shown) fields.append(entry.Text());
    // With no field selected, each chosen table's fields are taken with .*, and with no table
    // either the list is a bare *.
    if (fields.isEmpty())
        for (const QString& table : choices.tables) fields.append(BracketName(table) + QStringLiteral(".*"));
    if (fields.isEmpty()) fields.append(QStringLiteral("*"));
    QStringList tables;
    for (const QString& table : choices.tables) tables.append(BracketName(table));

    // The blanks around TOP and PERCENT are the builder's own; statements saved from it keep them.
    QString head = QStringLiteral("Select ");
    // A topN of "10" with percent set gives "Select  TOP 10  PERCENT " before the fields.
    if (!choices.topN.isEmpty()) {
        head += QStringLiteral(" TOP ") + choices.topN + QLatin1Char(' ');
        if (choices.topPercent) head += QStringLiteral(" PERCENT ");
    }
    // Fields and tables are joined by commas with no blank after them.
    return head + fields.join(QLatin1Char(',')) + QStringLiteral(" From ") + tables.join(QLatin1Char(',')) + where;
}

QString JoinCondition(const QString& table1, const QString& field1, const QString& table2, const QString& field2) {
    return BracketName(table1) + QLatin1Char('.') + BracketName(field1) + QLatin1Char('=') + BracketName(table2) + QLatin1Char('.') +
           BracketName(field2);
}

PossibleValues ReadPossibleValues(engine::Database& database, const FieldEntry& entry, int limit) {
    PossibleValues out;
    auto rs = database.openRecordset(QStringLiteral("select Distinct %1 from %2").arg(entry.Text(), BracketName(entry.table)),
                                     engine::RecordsetType::ForwardOnly);
    // Blank values are skipped and do not count toward the limit; the first non-blank value read
    // after the limit is reached only sets more. With limit 2 and values a, b, c the result is a
    // and b with more set, while with only a and b more stays false.
    for (; !rs->eof(); rs->moveNext()) {
        const QString text = engine::toDisplayText(rs->fieldValue(0));
        if (text.trimmed().isEmpty()) continue;
        if (out.values.size() == limit) {
            out.more = true;
            break;
        }
        out.values.append(text);
    }
    rs->close();
    return out;
}

engine::FieldType EntryType(engine::Database& database, const FieldEntry& entry) {
    // Looks the field up through the entry's table, never by splitting its text at a dot.
    return database.tableDefs().item(entry.table)->fields().item(entry.field)->type();
}

}  // namespace veranth::tools
