/*
 * Upkeep commands for the site's databases: topping up NewCounters with blocks of reference
 * numbers, removing retired tables from the schema catalogue tables, and clearing a user's
 * logged-on flag in both the local and the main database. Each command takes the session and
 * reaches the open database through Current. Any std::exception is turned into a UtilityResult by
 * FailureOf, and messages go through the session's prompter. Counter and catalogue changes run in
 * a TransactionScope on the utility workspace.
 */
#include "repairs/maintenance_utilities.h"

#include "db/session.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/dbengine.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "engine/workspace.h"
#include "platform/site_profile.h"
#include "repairs/sql_text.h"

#include <limits>

namespace veranth::repairs {

namespace {

using platform::MessageButtons;
using platform::MessageIcon;

// Each counter ID owns this many consecutive CounterRef values, ending at ID x 256: ID 3 owns 513
// to 768.
constexpr int kCounterBlock = 256;
constexpr int kNoDriverPrompt = 1;

UtilityResult FailureOf(const std::exception& e) {
    const auto [number, description] = ErrorOf(e);
    return UtilityResult::Failure(number, description);
}

void Say(db::Session& session, const QString& text, const QString& title, MessageIcon icon) {
    session.Prompter().Message({text, title, MessageButtons::Ok, icon, 1});
}

engine::Database& Current(db::Session& session) {
    if (!session.database) throw engine::EngineError::withDescription(91, QStringLiteral("No database is open."));
    return *session.database;
}

// An empty table gives either no row or a null MAX. Both come back as 0, which AddCounters reads
// as no counters at all.
std::int16_t HighestCounterId(engine::Database& db) {
    auto rs = db.openRecordset(QStringLiteral("SELECT MAX(CounterID) AS MAXCounterID FROM NewCounters"), engine::RecordsetType::ForwardOnly);
    const engine::Value highest = rs->eof() ? engine::Value::null() : rs->fieldValue(0);
    rs->close();
    return highest.isMissing() ? 0 : engine::toInteger(highest);
}

// For each ID, the first row carries the ID, a CounterValue of 0 and the block's lowest
// CounterRef. The inner loop then adds the other 255 refs in ascending order, with only CounterRef
// set. For ID 3 that is 513, then 514 up to 768.
void AppendCounters(db::Session& session, engine::Database& db, int first, int last) {
    auto rs = db.openRecordset(QStringLiteral("SELECT * FROM NewCounters"), engine::RecordsetType::Dynaset);
    const auto ref = rs->field(QStringLiteral("CounterRef"));
    const auto id = rs->field(QStringLiteral("CounterID"));
    const auto value = rs->field(QStringLiteral("CounterValue"));
    try {
        for (int i = first; i <= last; ++i) {
            rs->addNew();
            ref->setValue(engine::Value::longValue(i * kCounterBlock - (kCounterBlock - 1)));
            id->setValue(engine::Value::longValue(i));
            value->setValue(engine::Value::longValue(0));
            rs->update();
            for (int k = kCounterBlock - 2; k >= 0; --k) {
                rs->addNew();
                ref->setValue(engine::Value::longValue(i * kCounterBlock - k));
                rs->update();
            }
            session.Yield()();
        }
    } catch (...) {
        rs->close();
        throw;
    }
    rs->close();
}

// A value inside an ODBC connect string: braced when it holds what would end or confuse it.
QString ConnectValue(const QString& value) {
    // A value with no semicolon, no brace and no leading or trailing blanks goes in bare. Anything
    // else is wrapped in braces with each closing brace doubled, so a;b becomes {a;b} and x}y
    // becomes {x}}y}.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) && !value.contains(QLatin1Char('}')) &&
        value.trimmed() == value)
        return value;
    QString doubled = value;
    doubled.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + doubled + QLatin1Char('}');
}

QString PathSetting(const char* key) { return platform::ReadSiteSetting(QStringLiteral("Database Paths"), QLatin1String(key)); }

bool SiteOnServer() { return engine::val(PathSetting("Database Type")) == 1; }

// A server site connects by ODBC to database Mainqor, or Mainqor_X when DBExtension is X, on the
// server named by the Main path setting. The ODBC user name and the password each fall back to the
// site credentials on their own, so a connection with only an ODBC user still sends the site
// password.
std::shared_ptr<engine::Database> OpenSiteMain(db::Session& session) {
    if (!SiteOnServer()) return UtilityWorkspace(session).openDatabase(ClearConnectionMainPath());
    QString database = QStringLiteral("Mainqor");
    const QString extension = PathSetting("DBExtension");
    if (!extension.isEmpty()) database += QLatin1Char('_') + extension;
    const db::ConnectionState& c = session.connection;
    const QString user = c.odbcUserName.isEmpty() ? session.site.credentials.login : c.odbcUserName;
    const QString password = c.odbcPassword.isEmpty() ? session.site.credentials.password : c.odbcPassword;
    const QString connect = QStringLiteral("ODBC;DRIVER={SQL Server};SERVER=") + ConnectValue(PathSetting("Main")) +
                            QStringLiteral(";DATABASE=") + ConnectValue(database) + QStringLiteral(";UID=") + ConnectValue(user) +
                            QStringLiteral(";PWD=") + ConnectValue(password);
    return session.Engine().openDatabase(QString(), kNoDriverPrompt, false, connect);
}

// One entry of the clean list. A version of 0 matches catalogue rows of every DBVersion, and drop
// false keeps the table itself while its catalogue rows go.
struct Retired {
    const char* table;
    float version;  // 0: any
    bool drop;
};

// CapitalEventEntries is the one entry limited to DBVersion 5.4 and left in place. Every other
// entry loses all its catalogue rows and the table.
constexpr Retired kRetiredTables[] = {
    {"FirstPage", 0, true},       {"FirstPageLookUp", 0, true}, {"FirstPageCosts", 0, true}, {"FirstPageCostsLookUp", 0, true},
    {"DEV_ProblemResolution", 0, true}, {"DEV_Lookups", 0, true}, {"DEV_Progress", 0, true}, {"DEV_testing", 0, true},
    {"DEV_TimeBox", 0, true},     {"DEV_Version", 0, true},     {"SUP_DiaryExtension", 0, true}, {"CapitalEventEntries", 5.4f, false},
};

}  // namespace

// Adds howMany counter IDs after the highest one. With a target, a table that already reaches it
// is left alone. For example, UpdateCountersV30 (50 IDs, target 200) on a highest ID of 180 adds
// 181 to 230, and a second run then does nothing. When inCallerTransaction is true no transaction
// is opened here, and the rows stay or go with the caller's transaction.
UtilityResult AddCounters(db::Session& session, std::int16_t howMany, bool inCallerTransaction, std::optional<std::int16_t> target) {
    const BusyScope busy(session, QStringLiteral("Processing Records..."));
    std::optional<TransactionScope> transaction;
    try {
        engine::Database& db = Current(session);
        const std::int16_t highest = HighestCounterId(db);
        if (target && highest >= *target) return UtilityResult::Ok();
        if (highest == 0) {
            const QString text = QStringLiteral("No counters were found in the NewCounters table,") + QStringLiteral("\r\n") +
                                 QStringLiteral("Please contact Varnholt for further assistance");
            Say(session, text, QStringLiteral("Add New Counters"), MessageIcon::Critical);
            return UtilityResult::Failure(engine::err::kNoCurrentRecord, text);
        }
        // The sum is taken in int, so 32760 + 50 is seen as 32810 and refused as an overflow
        // instead of wrapping the 16-bit ID.
        const int last = highest + howMany;
        if (last > std::numeric_limits<std::int16_t>::max()) throw engine::EngineError(engine::err::kOverflow, QString::number(last));
        if (!inCallerTransaction) transaction.emplace(UtilityWorkspace(session));
        AppendCounters(session, db, highest + 1, last);
        if (transaction) transaction->Commit();
        return UtilityResult::Ok();
    } catch (const std::exception& e) {
        // Only a transaction started here is rolled back; inside the caller's transaction the
        // failure is left to the caller.
        if (transaction) transaction->Rollback();
        return FailureOf(e);
    }
}

UtilityResult UpdateCountersV30(db::Session& session) {
    const UtilityResult result = AddCounters(session, 50, false, 200);
    Say(session, result.failed() ? QStringLiteral("Counter Update failed") : QStringLiteral("Counter Update completed"),
        QStringLiteral("Veranth"), MessageIcon::Critical);
    return result;
}

// Deletes the table's rows from the four catalogue tables keyed on TableName and from DBColumns
// keyed on ColumnTableName, all in one transaction, then optionally drops the table. A positive
// version narrows every delete to that DBVersion: 5.4f prints as 5.4, which gives " AND DBVersion
// = 5.4".
UtilityResult CleanDBTable(db::Session& session, const QString& table, float version, bool dropTable) {
    session.Status().SetBusy(true);
    try {
        engine::Database& db = Current(session);
        TransactionScope transaction(UtilityWorkspace(session));
        const QString name = SqlText(table);
        const QString where = version > 0 ? QStringLiteral(" AND DBVersion = ") + QString::number(version) : QString();
        for (const char* catalogue : {"DBTables", "DBJoins", "DBInitialData", "DBIndexes"})
            db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(catalogue) + QStringLiteral(" WHERE TableName = ") + name + where);
        db.execute(QStringLiteral("DELETE FROM DBColumns WHERE ColumnTableName = ") + name + where);
        if (dropTable) {
            try {
                db.execute(QStringLiteral("DROP TABLE ") + SqlName(table));
            } catch (const std::exception&) {
                // A table that is already gone is what the clean wants.
            }
        }
        // The drop's error is swallowed above, so a table that is already missing still lets the
        // catalogue deletes commit.
        transaction.Commit();
        session.Status().SetBusy(false);
        return UtilityResult::Ok();
    } catch (const std::exception& e) {
        session.Status().SetBusy(false);
        const UtilityResult failure = FailureOf(e);
        Say(session, QStringLiteral("Error ") + QString::number(failure.number) + QStringLiteral(" occurred. Database transaction has been rolled back."),
            QStringLiteral("Veranth"), MessageIcon::Critical);
        return failure;
    }
}

// Cleans each list entry in its own transaction, so one failure neither undoes nor stops the
// others. The result keeps the last failure met, and the completion message appears either way.
UtilityResult CleanDBTables(db::Session& session) {
    UtilityResult result = UtilityResult::Ok();
    for (const Retired& retired : kRetiredTables) {
        const UtilityResult one = CleanDBTable(session, QLatin1String(retired.table), retired.version, retired.drop);
        if (one.failed()) result = one;
    }
    Say(session, QStringLiteral("Completed DB Table Clean"), QStringLiteral("Veranth"), MessageIcon::None);
    return result;
}

QString ClearConnectionLocalPath() { return platform::ReadSiteFolder(QStringLiteral("Local")) + QStringLiteral("localqor.mdb"); }
QString ClearConnectionMainPath() { return platform::ReadSiteFolder(QStringLiteral("Main")) + QStringLiteral("Mainqor"); }

// Disables its menu item while it runs and re-enables it after both the normal and the
// std::exception path. The UserRef of the current LocalUser row picks the Users row in the main
// database. On Yes, the main row's LoggedOn is cleared only when that user has a non-blank name,
// while the local flag is cleared in every Yes case. No returns DeclinedRun with nothing changed.
UtilityResult ClearConnection(db::Session& session) {
    const QString item = QStringLiteral("mnu_DU_ClearConn");
    session.menus.SetEnabled(item, false);
    std::shared_ptr<engine::Database> local, main;
    std::shared_ptr<engine::Recordset> localUser, user;
    // Recordsets are closed before the databases they came from; any that never opened or is
    // already closed is skipped.
    const auto closeAll = [&] {
        for (auto* rs : {&user, &localUser})
            if (*rs && (*rs)->isOpen()) (*rs)->close();
        for (auto* db : {&main, &local})
            if (*db && (*db)->isOpen()) (*db)->close();
    };
    UtilityResult result = UtilityResult::Ok();
    try {
        local = UtilityWorkspace(session).openDatabase(ClearConnectionLocalPath());
        localUser = local->openRecordset(QStringLiteral("SELECT * FROM LocalUser"), engine::RecordsetType::Dynaset);
        main = OpenSiteMain(session);
        const int options = SiteOnServer() ? engine::exec_option::kSqlPassThrough : 0;
        const QString userRef = QString::number(engine::toLong(localUser->field(QStringLiteral("UserRef"))->value()));
        user = main->openRecordset(QStringLiteral("SELECT * FROM Users WHERE UserRef = ") + userRef, engine::RecordsetType::Dynaset);
        const QString name = user->eof() ? QString() : engine::toDisplayText(user->field(QStringLiteral("UserName"))->value());
        if (session.Prompter().Ask(QStringLiteral("Are you sure you wish to clear connection for ") + name) == platform::MessageResult::Yes) {
            if (!name.trimmed().isEmpty())
                main->execute(QStringLiteral("UPDATE Users SET LoggedOn = 0 WHERE UserRef= ") + userRef, options);
            localUser->edit();
            localUser->field(QStringLiteral("LoggedOn"))->setValue(engine::Value::boolean(false));
            localUser->update();
        } else {
            result = UtilityResult::DeclinedRun();
        }
        closeAll();
    } catch (const std::exception& e) {
        // A failure while closing is swallowed, so the message and the result report the first
        // error.
        try {
            closeAll();
        } catch (...) {
        }
        result = FailureOf(e);
        Say(session, QStringLiteral("Unable to clear the database connection."), QStringLiteral("Clear Connection"), MessageIcon::Exclamation);
    }
    session.menus.SetEnabled(item, true);
    return result;
}

}  // namespace veranth::repairs
