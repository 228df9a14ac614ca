#include "repairs/server_statements.h"

namespace veranth::repairs::server {

namespace {
constexpr std::int64_t kSerials = 1000000;
}

QString Name(const QString& name) {
    QString doubled = name;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString ReferenceCandidates(const QString& table, const QString& column, bool wholeNumbers, std::int32_t oldId) {
    const QString select = QStringLiteral("SELECT ") + Name(column) + QStringLiteral(" FROM ") + Name(table);
    if (!wholeNumbers) return select + QStringLiteral(" WHERE ") + Name(column) + QStringLiteral(" IS NOT NULL");
    // The ID's digits and six more: ID x 1000000 up to the next ID's first reference (for a
    // negative ID, the text's minus sign comes first and the range runs the other way).
    const std::int64_t base = static_cast<std::int64_t>(oldId) * kSerials;
    const std::int64_t low = oldId >= 0 ? base : base - (kSerials - 1);
    const std::int64_t high = oldId >= 0 ? base + (kSerials - 1) : base;
    return select + QStringLiteral(" WHERE ") + Name(column) + QStringLiteral(" BETWEEN ") + QString::number(low) +
           QStringLiteral(" AND ") + QString::number(high);
}

bool BelongsTo(const QString& valueText, std::int32_t id) {
    const QString digits = QString::number(id);
    if (!valueText.startsWith(digits) || valueText.size() != digits.size() + 6) return false;
    for (qsizetype i = digits.size(); i < valueText.size(); ++i)
        if (!valueText[i].isDigit()) return false;
    return true;
}

std::optional<QString> LogTruncation(const QString&) { return std::nullopt; }

}  // namespace veranth::repairs::server
