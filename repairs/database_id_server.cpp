/*
 * Converts the database ID and its references on an ODBC source. It opens a direct environment
 * with one connection to the current database and one to each companion that opens. Tables and
 * columns are read from the engine view, and candidate rows are rewritten through an editable
 * resultset on the direct connection. All rewrites and the BranchID update run in one
 * environment-wide transaction, which is committed at the end or rolled back and closed on any
 * exception.
 */
#include "repairs/database_id_server.h"

#include "db/corvane_databases.h"
#include "db/session.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/direct/direct.h"
#include "engine/errors.h"
#include "engine/field.h"
#include "engine/recordset.h"
#include "engine/tabledef.h"
#include "repairs/database_id.h"
#include "repairs/server_statements.h"

#include <QLoggingCategory>

#include <limits>
#include <vector>

namespace veranth::repairs {

namespace {

Q_LOGGING_CATEGORY(conversionLog, "veranth.repairs.dbid")

namespace direct = engine::direct;

constexpr int kRowsPerYield = 25;
constexpr std::int64_t kSerials = 1000000;

// A database of the conversion: the engine's view of it, for its tables and columns, and the
// direct connection its rows are rewritten through.
struct ServerDatabase {
    std::shared_ptr<engine::Database> engine;  // null for the current database, held by the session
    // Where tables and columns are read from: the session's database for the current entry, and
    // the companion itself otherwise.
    engine::Database* design = nullptr;
    std::shared_ptr<direct::Connection> connection;
};

QString WithoutOdbcPrefix(const QString& connect) {
    // Only the prefix "ODBC;", in any case, is removed, so "odbc;rest" becomes "rest". A string
    // without it passes through unchanged.
    return connect.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive) ? connect.mid(5) : connect;
}

void CheckAbort(db::Session& session, const AbortRequest& abort) {
    session.Yield()();
    if (abort.requested) throw engine::EngineError(engine::err::kCancelled);
}

// The value that carries the new ID instead of the old, keeping the serial.
engine::Value Converted(const engine::Value& old, std::int32_t oldId, std::int32_t newBase, bool wholeNumbers) {
    // For old ID 7 and value "7000042", v is 7000042 and the result is newBase + 42, so the serial
    // is kept.
    const std::int64_t v = static_cast<std::int64_t>(engine::val(engine::toText(old)));
    const std::int64_t converted = newBase + v - static_cast<std::int64_t>(oldId) * kSerials;
    if (!wholeNumbers) return engine::Value(QString::number(converted));
    // Whole-number columns must stay within 32 bits; otherwise kOverflow is thrown with the value
    // and the transaction rolls back. Other columns receive the number as text.
    if (converted < std::numeric_limits<std::int32_t>::min() || converted > std::numeric_limits<std::int32_t>::max())
        throw engine::EngineError(engine::err::kOverflow, QString::number(converted));
    return engine::Value::longValue(static_cast<std::int32_t>(converted));
}

void ConvertColumn(db::Session& session, direct::Connection& connection, const QString& table, const engine::Field& field,
                   std::int32_t oldId, std::int32_t newBase) {
    // Long, Integer and Byte columns are rewritten as numbers, and any other type as text.
    const bool wholeNumbers = field.type() == engine::FieldType::Long || field.type() == engine::FieldType::Integer ||
                              field.type() == engine::FieldType::Byte;
    auto rs = connection.openResultset(server::ReferenceCandidates(table, field.name(), wholeNumbers, oldId), direct::cursor::kDynamic,
                                       direct::lock::kValues);
    int rows = 0;
    for (; !rs->eof(); rs->moveNext()) {
        const engine::Value value = rs->value(0);
        // Rows whose value is missing, or which BelongsTo rejects for the old ID, are skipped
        // unchanged.
        if (value.isMissing() || !server::BelongsTo(engine::toText(value).trimmed(), oldId)) continue;
        rs->edit();
        rs->setValue(0, Converted(value, oldId, newBase, wholeNumbers));
        rs->update();
        // Yields to the event loop after every 25 rewritten rows; abort itself is checked only
        // between columns.
        if (++rows % kRowsPerYield == 0) session.Yield()();
    }
    rs->close();
}

void ConvertDatabase(db::Session& session, ServerDatabase& db, std::int32_t oldId, std::int32_t newBase, const AbortRequest& abort) {
    auto& tables = db.design->tableDefs();
    for (int t = 0; t < tables.count(); ++t) {
        const auto table = tables.item(t);
        if (table->isSystem()) continue;
        auto& fields = table->fields();
        for (int c = 0; c < fields.count(); ++c) {
            const auto field = fields.item(c);
            if (!IsReferenceColumn(*field)) continue;
            ConvertColumn(session, *db.connection, table->name(), *field, oldId, newBase);
            // Abort is checked after each column and again after each table.
            CheckAbort(session, abort);
        }
        CheckAbort(session, abort);
    }
}

std::int32_t StoredDatabaseId(engine::Database& main) {
    auto rs = main.openRecordset(QStringLiteral("SELECT BranchID FROM SystemOptions"), engine::RecordsetType::Snapshot);
    // Read through the engine view before the transaction starts. An empty SystemOptions fails the
    // run with kNoCurrentRecord.
    if (rs->eof()) throw engine::EngineError(engine::err::kNoCurrentRecord);
    const std::int32_t id = engine::toLong(rs->fieldValue(0));
    rs->close();
    return id;
}

}  // namespace

UtilityResult ConvertOnServer(db::Session& session, std::int16_t newId, const AbortRequest& abort) {
    // Expects session.database to be set; ConvertDatabaseID checks it before calling.
    engine::Database& main = *session.database;
    std::shared_ptr<direct::Environment> environment;
    std::vector<ServerDatabase> databases;
    const auto cleanUp = [&] {
        if (environment) environment->close();  // rolls back what is still open
        for (ServerDatabase& db : databases) {
            try {
                // The current database's entry has a null engine, so only companions are closed
                // here, and errors closing them are ignored.
                if (db.engine) db.engine->close();
            } catch (const std::exception&) {
            }
        }
    };
    try {
        environment = DirectEnvironment(session, QStringLiteral("SQLServer"), session.connection.odbcUserName,
                                        session.connection.odbcPassword);
        databases.push_back({nullptr, &main,
                             environment->openConnection(QString(), direct::prompt::kNoPrompt, false, WithoutOdbcPrefix(main.connect()))});
        // Each companion is converted on a connection to its own database; one that cannot be
        // opened is skipped, as on the files.
        for (const QString& name : {QStringLiteral("SLettqor"), QStringLiteral("CTPqor")}) {
            std::shared_ptr<engine::Database> companion;
            // A companion must open through the engine and then over a direct connection. If the
            // direct open fails, its engine view is closed and the companion is skipped.
            if (!db::OpenSiblingDatabase(session, name, companion, false) || !companion) continue;
            try {
                auto connection =
                    environment->openConnection(QString(), direct::prompt::kNoPrompt, false, WithoutOdbcPrefix(companion->connect()));
                databases.push_back({companion, companion.get(), connection});
            } catch (const engine::EngineError&) {
                companion->close();
            }
        }

        const std::int32_t oldId = StoredDatabaseId(main);
        const std::int32_t newBase = MakeReference(newId, 0);
        // The truncation statement, when there is one, runs on the main connection before
        // beginTrans, outside the conversion's transaction.
        if (const auto truncation = server::LogTruncation(session.connection.odbcDatabase))
            databases.front().connection->execute(*truncation);
        else
            qCInfo(conversionLog) << "The transaction log is not truncated during the conversion: it runs as one transaction,"
                                     " whose log the server keeps until it ends.";

        // One transaction over every connection of the environment, BranchID included, so the
        // references and the ID never disagree.
        environment->beginTrans();
        for (ServerDatabase& db : databases) ConvertDatabase(session, db, oldId, newBase, abort);
        // BranchID is written through the main connection after every database is converted.
        databases.front().connection->execute(QStringLiteral("UPDATE SystemOptions SET BranchID = ") + QString::number(newId));
        environment->commitTrans();
        cleanUp();
        return UtilityResult::Ok();
    } catch (const std::exception& e) {
        try {
            // Rolls back only when a transaction was begun; a failure before beginTrans goes
            // straight to cleanup.
            if (environment && environment->inTransaction()) environment->rollbackTrans();
        } catch (const std::exception&) {
            // The close below rolls back what the rollback could not.
        }
        cleanUp();
        const auto [number, description] = ErrorOf(e);
        return UtilityResult::Failure(number, description);
    }
}

}  // namespace veranth::repairs
