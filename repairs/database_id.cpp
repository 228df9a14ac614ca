/*
 * Changes the database ID stored in SystemOptions.BranchID, either alone or together with every
 * reference that embeds it. Converted references are those whose text is the old ID followed by
 * six digits; they are moved onto the base built from the new ID, keeping those six digits.
 * DatabaseIdFromPrompts asks for the ID and passes it to DatabaseIdOk, which confirms, validates
 * and dispatches to ChangeDatabaseID or ConvertDatabaseID. ConvertDatabaseID sends ODBC sources to
 * ConvertOnServer and native files to ConvertOnJet. Each run returns a UtilityResult whose
 * failures carry the engine error number and description.
 */
#include "repairs/database_id.h"

#include "db/corvane_databases.h"
#include "db/session.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/dbengine.h"
#include "engine/errors.h"
#include "engine/field.h"
#include "engine/recordset.h"
#include "engine/tabledef.h"
#include "repairs/database_id_server.h"
#include "repairs/sql_text.h"

#include <cmath>
#include <limits>

namespace veranth::repairs {

namespace {

using platform::MessageButtons;
using platform::MessageIcon;

const QString kInvalidId = QStringLiteral("You must enter a valid Database ID!");

// Shows the warning and also returns it as a failure; DatabaseIdOk then adds its own
// not-successful message.
UtilityResult InvalidId(db::Session& session) {
    session.Prompter().Message({kInvalidId, QStringLiteral("Database Warning!"), MessageButtons::Ok, MessageIcon::Exclamation, 1});
    return UtilityResult::Failure(engine::err::kInvalidArgument, kInvalidId);
}

UtilityResult NoDatabase() { return UtilityResult::Failure(91, QStringLiteral("No database is open.")); }

UtilityResult FailureOf(const std::exception& e) {
    const auto [number, description] = ErrorOf(e);
    return UtilityResult::Failure(number, description);
}

// The prefix test ignores case. Any other connect string, including one carrying only a password,
// is treated as a file.
bool IsOdbc(const engine::Database& db) { return db.connect().startsWith(QLatin1String("ODBC"), Qt::CaseInsensitive); }

void CheckAbort(db::Session& session, const AbortRequest& abort) {
    // Lets the event loop run so an abort request can be set. A set request throws kCancelled,
    // which the caller's rollback turns into a failure.
    session.Yield()();
    if (abort.requested) throw engine::EngineError(engine::err::kCancelled);
}

// Every reference column of every table of one database, rewritten from the old ID to the new.
void ConvertReferences(db::Session& session, engine::Database& db, std::int32_t oldId, std::int32_t newBase, const AbortRequest& abort) {
    const QString old = QString::number(oldId);
    const QString length = QString::number(old.size());
    auto& tables = db.tableDefs();
    for (int t = 0; t < tables.count(); ++t) {
        const auto table = tables.item(t);
        // The engine's own catalogue tables hold no references of the firm's.
        if (table->isSystem()) continue;
        const QString name = SqlName(table->name());
        auto& fields = table->fields();
        for (int c = 0; c < fields.count(); ++c) {
            const auto field = fields.item(c);
            if (!IsReferenceColumn(*field)) continue;
            const QString column = SqlName(field->name());
            // For old ID 12 and column value 12000345, FORMAT gives "12000345": its first two
            // characters are "12" and six characters remain. The row therefore becomes newBase +
            // (12000345 - 12000000) = newBase + 345. Values such as 120003456 (seven remaining) or
            // 3000345 are left alone.
            db.execute(QStringLiteral("UPDATE ") + name + QStringLiteral(" SET ") + column + QStringLiteral(" = ") +
                       QString::number(newBase) + QStringLiteral(" + (") + column + QStringLiteral(" - (") + old +
                       QStringLiteral(" * 1000000))") + QStringLiteral(" WHERE LEFT(FORMAT(") + column + QStringLiteral("),") + length +
                       QStringLiteral(") = ") + old + QStringLiteral(" AND LEN(FORMAT(") + column + QStringLiteral(")) - ") + length +
                       QStringLiteral(" = 6"));
        }
        // The cache is refreshed and abort is polled after each table, so an abort stops between
        // tables and the whole run rolls back.
        session.Engine().idle(engine::dbengine_idle::kRefreshCache);
        CheckAbort(session, abort);
    }
}

UtilityResult ConvertOnJet(db::Session& session, std::int16_t newId, const AbortRequest& abort) {
    std::shared_ptr<engine::Database> letters, ctp;
    const auto closeCompanions = [&] {
        // Close errors are swallowed so that cleanup never replaces the result. Each pointer is
        // reset whether or not it was open.
        for (auto* db : {&letters, &ctp}) {
            try {
                if (*db) (*db)->close();
            } catch (...) {
            }
            db->reset();
        }
    };
    try {
        TransactionScope transaction(UtilityWorkspace(session));
        try {
            engine::Database& main = *session.database;
            auto rs = main.openRecordset(QStringLiteral("SELECT BranchID FROM SystemOptions"), engine::RecordsetType::Snapshot);
            // An empty SystemOptions raises kNoCurrentRecord, which becomes the run's failure.
            if (rs->eof()) throw engine::EngineError(engine::err::kNoCurrentRecord);
            const std::int32_t oldId = engine::toLong(rs->fieldValue(0));
            rs->close();
            const std::int32_t newBase = MakeReference(newId, 0);

            ConvertReferences(session, main, oldId, newBase, abort);
            // Companions are opened inside the transaction so they join it; one that cannot be
            // opened is skipped.
            for (auto& [name, db] : {std::pair<QString, std::shared_ptr<engine::Database>*>{QStringLiteral("SLettqor"), &letters},
                                     std::pair<QString, std::shared_ptr<engine::Database>*>{QStringLiteral("CTPqor"), &ctp}}) {
                if (!db::OpenSiblingDatabase(session, name, *db, true)) {
                    db->reset();
                    continue;
                }
                ConvertReferences(session, **db, oldId, newBase, abort);
            }
            // The ID is written only after every reference is converted, in the same transaction,
            // so a failure leaves the old ID with the old references.
            main.execute(QStringLiteral("UPDATE SystemOptions SET BranchID = ") + QString::number(newId));
            transaction.Commit();
        } catch (...) {
            // Rolled back while the companions are still open, so their changes go with the rest.
            transaction.Rollback();
            throw;
        }
        // Companions are closed only after the commit or rollback: here on success, and in the
        // outer handler on failure.
        closeCompanions();
        return UtilityResult::Ok();
    } catch (const std::exception& e) {
        closeCompanions();
        return FailureOf(e);
    }
}

// Rounds a number read from the text box to an integer of the given width; nullopt when it does
// not fit, which the window refuses.
template <class Int>
std::optional<Int> Rounded(double value) {
    // Uses half-even rounding, so 2.5 becomes 2 and 3.5 becomes 4. NaN, infinity or a value
    // outside Int, such as 40000 for int16, gives nullopt.
    const double r = engine::roundHalfEven(value);
    if (!std::isfinite(r) || r < std::numeric_limits<Int>::min() || r > std::numeric_limits<Int>::max()) return std::nullopt;
    return static_cast<Int>(r);
}

}  // namespace

std::int32_t LoadedDatabaseId(engine::Database& db) {
    try {
        auto rs = db.openRecordset(QStringLiteral("SELECT BranchId FROM SystemOptions"), engine::RecordsetType::ForwardOnly);
        // An empty table, or any error while reading it, reports 0, which the prompt then shows as
        // the current ID.
        const std::int32_t id = rs->eof() ? 0 : engine::toLong(rs->fieldValue(0));
        rs->close();
        return id;
    } catch (const std::exception&) {
        return 0;
    }
}

bool IsReferenceColumn(const engine::Field& field) {
    const QString& name = field.name();
    // PRINTEDBY counts whatever its type. Any other column counts only when it is a Long whose
    // name ends in REF in any case, so ConsultantRef qualifies as a Long but not as Text.
    if (name.compare(QLatin1String("PRINTEDBY"), Qt::CaseInsensitive) == 0) return true;
    return field.type() == engine::FieldType::Long && name.right(3).compare(QLatin1String("REF"), Qt::CaseInsensitive) == 0;
}

UtilityResult ChangeDatabaseID(db::Session& session, std::int32_t newId) {
    // Only the stored ID changes; no references are rewritten. ODBC sources receive the statement
    // as pass-through SQL.
    if (newId <= 0) return InvalidId(session);
    if (!session.database) return NoDatabase();
    try {
        TransactionScope transaction(UtilityWorkspace(session));
        engine::Database& db = *session.database;
        db.execute(QStringLiteral("UPDATE SystemOptions SET BranchID = ") + QString::number(newId),
                   IsOdbc(db) ? engine::exec_option::kSqlPassThrough : 0);
        transaction.Commit();
        return UtilityResult::Ok();
    } catch (const std::exception& e) {
        return FailureOf(e);
    }
}

UtilityResult ConvertDatabaseID(db::Session& session, std::int16_t newId, const AbortRequest& abort) {
    if (!session.database) return NoDatabase();
    // A native file opened with its password carries ";pwd=..." as its connect string: it is still
    // a file, converted in one transaction, and only an ODBC source is a server.
    if (IsOdbc(*session.database)) return ConvertOnServer(session, newId, abort);
    return ConvertOnJet(session, newId, abort);
}

QString DatabaseIdCaption(DatabaseIdMode mode) {
    return mode == DatabaseIdMode::Change ? QStringLiteral("Change Database ID") : QStringLiteral("Convert Database ID and References");
}

UtilityResult DatabaseIdOk(db::Session& session, DatabaseIdMode mode, const QString& text, std::int32_t currentId, AbortRequest& abort) {
    abort.requested = false;
    const double value = engine::val(text);
    // Entering the loaded ID again, such as "12" when 12 is loaded, returns DeclinedRun without
    // asking.
    if (value == static_cast<double>(currentId)) return UtilityResult::DeclinedRun();

    // Busy is set before the confirmation and cleared after it, whatever the outcome, since every
    // path below reaches SetBusy(false).
    session.Status().SetBusy(true);
    const QString warning = QStringLiteral("\r\rPlease be aware that this can cause serious corruption to your database if not set "
                                           "correctly.\r\rContinue ?");
    const QString first = mode == DatabaseIdMode::Change
                              ? QStringLiteral("You are about to change the database ID for this database.")
                              : QStringLiteral("You are about to change the database ID for this database, and convert all "
                                               "existing references to use the new ID.");
    UtilityResult result = UtilityResult::DeclinedRun();
    if (session.Prompter().Message({first + warning, QStringLiteral("Database ID Change"), MessageButtons::YesNo,
                                    MessageIcon::Exclamation, 2}) == platform::MessageResult::Yes) {
        if (mode == DatabaseIdMode::Change) {
            const auto id = Rounded<std::int32_t>(value);
            // A value of 0 or below rounds without trouble, but ChangeDatabaseID still refuses it
            // through InvalidId.
            result = id ? ChangeDatabaseID(session, *id) : InvalidId(session);
        } else {
            // References are formed in 32 bits, so only IDs 1 to 32767 are taken; the conversion
            // itself refuses those whose references would not fit.
            const auto id = Rounded<std::int16_t>(value);
            result = id && *id > 0 ? ConvertDatabaseID(session, *id, abort) : InvalidId(session);
        }
    }
    session.Status().SetBusy(false);
    // A decline returns DeclinedRun and shows nothing. Any failure, including an invalid ID, also
    // shows this message.
    if (result.failed())
        session.Prompter().Message({QStringLiteral("The change to the database was NOT successful."), QStringLiteral("Database Change"),
                                    MessageButtons::Ok, MessageIcon::Critical, 1});
    // Cleared again so that an abort raised during this run does not cancel the next one.
    abort.requested = false;
    return result;
}

UtilityResult DatabaseIdFromPrompts(db::Session& session, DatabaseIdMode mode, AbortRequest& abort) {
    if (!session.database) return NoDatabase();
    const std::int32_t current = LoadedDatabaseId(*session.database);
    const std::optional<QString> text =
        session.Prompter().Input({QStringLiteral("Database ID"), DatabaseIdCaption(mode), QString::number(current)});
    if (!text) return UtilityResult::DeclinedRun();
    return DatabaseIdOk(session, mode, *text, current, abort);
}

}  // namespace veranth::repairs
