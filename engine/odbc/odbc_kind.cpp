/*
 * Claims connect strings whose prefix is ODBC and opens a database for them; odbcKindOf finds the
 * registered ODBC kind in an engine context.
 */
#include "engine/odbc/odbc_kind.h"

#include "engine/odbc/local_statements.h"
#include "engine/odbc/odbc_database.h"

namespace veranth::engine::odbc {

bool OdbcKind::handles(const QString& connectPrefix) const {
    return connectPrefix.trimmed().compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0;
}

std::shared_ptr<Database> OdbcKind::open(const std::shared_ptr<EngineContext>& context, const QString& name,
                                         bool noPrompt, bool readOnly, const QString& connect) {
    // When hostedSource yields a database for the connect string, that database is returned and no
    // driver connection is made.
    if (auto hosted = hostedSource(connect)) return hosted;
    QString text = withoutOdbcPrefix(connect);
    // A non-blank name is added as a DSN only when the text names no source: name Sales with text
    // UID=a gives DSN=Sales;UID=a.
    if (!name.trimmed().isEmpty() && !namesSource(text))
        text = QStringLiteral("DSN=") + name.trimmed() + QLatin1Char(';') + text;
    ConnectOptions options;
    options.loginTimeout = loginTimeout_;
    options.readOnly = readOnly;
    if (!noPrompt) options.prompt = prompt_;
    return OdbcDatabase::open(context, text, options);
}

std::shared_ptr<OdbcKind> odbcKindOf(const EngineContext& context) {
    // Searches from the last registered kind backwards, so the latest OdbcKind is the one
    // returned.
    for (auto it = context.kinds.rbegin(); it != context.kinds.rend(); ++it)
        if (auto kind = std::dynamic_pointer_cast<OdbcKind>(*it)) return kind;
    return nullptr;
}

}  // namespace veranth::engine::odbc
