/*
 * Builds and runs the objectives rotation. A dd-mm-yyyy cut-off is taken from the site profile or
 * the user, checked, and turned into one UPDATE whose date literals suit the backend.
 * RotateObjectives runs that statement through RunUtility, raising the query time-out for an ODBC
 * source and restoring it through QueryTimeoutScope when the run ends. ObjectivesCommand is the
 * input-box entry, which refuses a bad date before calling it.
 */
#include "repairs/objectives.h"

#include "db/session.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "platform/site_profile.h"
#include "repairs/server_kind.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace veranth::repairs {

namespace {

constexpr int kServerQueryTimeout = 30;

// Year, month and day are zero-padded to 4, 2 and 2 digits, so the default cut-off gives
// 1999-01-01.
QString IsoDay(double serial) {
    const engine::DateParts p = engine::splitDate(serial);
    return QStringLiteral("%1-%2-%3").arg(p.year, 4, 10, QLatin1Char('0')).arg(p.month, 2, 10, QLatin1Char('0')).arg(p.day, 2, 10, QLatin1Char('0'));
}

// Year first in both forms: a day-first text reads differently on a server set to another
// language, and a native literal of 05-01 would be one reading among two.
QString DayLiteral(bool server, double serial) {
    // The server form is the ODBC escape {d '1999-01-01'}; the native form is #1999-01-01#.
    return server ? QStringLiteral("{d '%1'}").arg(IsoDay(serial)) : QStringLiteral("#%1#").arg(IsoDay(serial));
}

// Restores the current database's query time-out when the run ends, however it ends.
class QueryTimeoutScope {
public:
    // The time-out is captured at construction, so the scope must exist before the time-out is
    // changed.
    explicit QueryTimeoutScope(engine::Database& db) : db_(db), saved_(db.queryTimeout()) {}
    // A destructor may run while an exception unwinds, and throwing then would end the program, so
    // a failed restore is dropped.
    ~QueryTimeoutScope() {
        try {
            db_.setQueryTimeout(saved_);
        } catch (...) {
        }
    }
    QueryTimeoutScope(const QueryTimeoutScope&) = delete;
    QueryTimeoutScope& operator=(const QueryTimeoutScope&) = delete;

private:
    engine::Database& db_;
    int saved_;
};

}  // namespace

// Day first, the form ParseCutOff accepts, so the input box default 01-01-1999 parses back to the
// same day.
QString CutOffText(double serial) {
    const engine::DateParts p = engine::splitDate(serial);
    return QStringLiteral("%1-%2-%3").arg(p.day, 2, 10, QLatin1Char('0')).arg(p.month, 2, 10, QLatin1Char('0')).arg(p.year, 4, 10, QLatin1Char('0'));
}

// Single-digit day and month are allowed, so 5-1-1999 is 5 January 1999. The year must have four
// digits and be at least 100. QDate rejects impossible days such as 31-02-2000 or month 13.
std::optional<double> ParseCutOff(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d{4})$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const int day = m.captured(1).toInt(), month = m.captured(2).toInt(), year = m.captured(3).toInt();
    if (year < 100 || !QDate::isValid(year, month, day)) return std::nullopt;
    return engine::dateSerial(year, month, day);
}

double DefaultObjectivesCutOff() {
    const QString configured = platform::ReadSiteSetting(QStringLiteral("Customise"), QStringLiteral("ObjectivesFixDate"));
    if (const auto date = ParseCutOff(configured)) return *date;
    return engine::dateSerial(1999, 1, 1);
}

// In a single UPDATE every right-hand side reads the row as it was before the statement, so
// Objectives9 receives the old first objective rather than the newly copied second. Each rotated
// row's LastUpdated becomes today, so a later run with a cut-off before today leaves that row out.
QString ObjectivesStatement(bool server, double today, double cutOff) {
    return QStringLiteral("UPDATE ClientExtraDetails "
                          "SET Objectives1 = Objectives2, Objectives2 = Objectives3, "
                          "Objectives3 = Objectives4, Objectives4 = Objectives5, "
                          "Objectives5 = Objectives6, Objectives6 = Objectives7, "
                          "Objectives7 = Objectives8, Objectives8 = Objectives9, "
                          "Objectives9 = Objectives1, LastUpdated = %1 "
                          "WHERE LastUpdated <= %2")
        .arg(DayLiteral(server, today), DayLiteral(server, cutOff));
}

UtilityResult RotateObjectives(db::Session& session, double cutOff) {
    FrameOptions options;
    options.title = kObjectivesTitle;
    options.disableMainWindow = false;
    // The same text is shown for every error, whatever its number.
    options.failureMessage = [](int, const QString&) {
        return platform::MessageRequest{QStringLiteral("Failed to update the objectives."), kObjectivesTitle, platform::MessageButtons::Ok,
                                        platform::MessageIcon::Exclamation, 1};
    };
    const UtilityResult result = RunUtility(session, options, [&](UtilityRun& run) {
        engine::Database& db = run.Database();
        const QueryTimeoutScope timeout(db);
        const bool server = IsOdbc(db);
        if (server) db.setQueryTimeout(kServerQueryTimeout);
        const double today = std::floor(engine::currentDateSerial());
        run.Execute(ObjectivesStatement(server, today, cutOff),
                    engine::exec_option::kFailOnError | (server ? engine::exec_option::kSqlPassThrough : 0));
    });
    // A declined or failed run shows no success message here.
    if (result.status == UtilityResult::Status::Done)
        session.Prompter().Inform(QStringLiteral("Updated all objectives successfully."), kObjectivesTitle, platform::MessageIcon::Information);
    return result;
}

UtilityResult ObjectivesCommand(db::Session& session) {
    platform::InputRequest request;
    request.prompt = QStringLiteral("Date up to which fix should be applied");
    request.title = QStringLiteral("Objectives Upgrade Fix");
    request.defaultText = CutOffText(DefaultObjectivesCutOff());
    const std::optional<QString> answer = session.Prompter().Input(request);
    if (!answer) return UtilityResult::DeclinedRun();
    const std::optional<double> cutOff = ParseCutOff(*answer);
    // The text is echoed back and returned as a type-mismatch failure without calling
    // RotateObjectives.
    if (!cutOff) {
        const QString text = QStringLiteral("'%1' is not a date: give the cut-off as dd-mm-yyyy.").arg(*answer);
        session.Prompter().Inform(text, kObjectivesTitle, platform::MessageIcon::Exclamation);
        return UtilityResult::Failure(engine::err::kTypeMismatch, text);
    }
    return RotateObjectives(session, *cutOff);
}

}  // namespace veranth::repairs
