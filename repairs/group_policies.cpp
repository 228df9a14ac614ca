/*
 * Removes duplicate group policies, then adds missing sub schemes, and records the run in a
 * numbered report file. GroupPolicyDeduplication checks the report folder, opens the report and
 * lists the copies with FindDuplicates. It asks before removing them with RemoveDuplicates in one
 * RunUtility stage, then runs AddSubSchemes in a second stage. Each Removal pairs a copy with the
 * survivor of its client and scheme group, and child rows are pointed at the survivor before the
 * copy is deleted. Every path after the report opens ends with WriteFooter.
 */
#include "repairs/group_policies.h"

#include "db/session.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "engine/recordset.h"
#include "engine/value_ops.h"
#include "platform/cp1252.h"
#include "platform/run_output.h"
#include "platform/site_profile.h"
#include "repairs/sql_text.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace veranth::repairs {

namespace {

using engine::exec_option::kFailOnError;
using platform::MessageButtons;
using platform::MessageIcon;

const QString kTitle = QStringLiteral("Tessaly Group Policy Deduplication");
const QString kSubSchemeTitle = QStringLiteral("Update Sub Schemes");
// Error number returned when the report folder is missing.
constexpr int kPathNotFound = 76;

// removed is the copy's PolicyRef and kept is the survivor's; description is read during the
// search, while the copy still exists.
struct Removal {
    std::int32_t removed = 0;
    std::int32_t kept = 0;
    QString description;
};

// found counts copies; the other three add up recordsAffected from the removal updates.
struct Counts {
    std::int64_t found = 0, diary = 0, premiums = 0, holdings = 0;
};

// The report file, appended to line by line in the code page Corvane's files use. Every write of
// the run goes through here, so that this is the one place to send a dry run's report elsewhere.
// The report goes through the run's output, so a dry run prints it instead of writing a file.
class Report {
public:
    // The report is opened for appending through the run's output.
    Report(platform::RunOutput& output, const QString& path) : file_(output.OpenText(path, platform::RunOutput::Append)) {}
    void Line(const QString& text) { file_->WriteLine(text); }
    // The footer is written whatever went before; a failing disk cannot undo what the run did.
    void LineIgnoringErrors(const QString& text) noexcept {
        try {
            Line(text);
        } catch (...) {
        }
    }

private:
    std::unique_ptr<platform::RunTextFile> file_;
};

// Ten digits, zero padded: 42 becomes 0000000042.
QString Reference(std::int32_t ref) { return QStringLiteral("%1").arg(ref, 10, 10, QLatin1Char('0')); }

platform::MessageRequest RolledBack(int number) {
    return {QStringLiteral("Error ") + QString::number(number) + QStringLiteral(" occurred. Database transaction has been rolled back."), kTitle,
            MessageButtons::Ok, MessageIcon::Critical, 1};
}

// Every footer line ignores write errors, so the footer can be written from an error path without
// throwing again.
void WriteFooter(Report& report, const Counts& c) {
    report.LineIgnoringErrors(QStringLiteral("\tDuplicate policies removed = ") + QString::number(c.found));
    report.LineIgnoringErrors(QStringLiteral("\tDiary entries rereferenced = ") + QString::number(c.diary));
    report.LineIgnoringErrors(QStringLiteral("\tCommission premiums rereferenced = ") + QString::number(c.premiums));
    report.LineIgnoringErrors(QStringLiteral("\tFund holdings rereferenced = ") + QString::number(c.holdings));
    report.LineIgnoringErrors(QStringLiteral("---> End of File <---"));
}

// The group plans without a policy number, most recently updated first within each client and
// scheme; every row after the first of its group is a copy to remove. Equal update times keep the
// highest reference, so a rerun picks the same survivor.
std::vector<Removal> FindDuplicates(engine::Database& db) {
    // Rows come sorted by client and scheme, so each group's rows are adjacent. The first row of a
    // group is kept and every later row becomes a Removal pointing at it. Example: policies 10
    // (newest), 12 and 11 of one client and scheme give removals 12→10 and 11→10.
    auto rs = db.openRecordset(QStringLiteral("SELECT p.PolicyRef, p.ClientRef, p.SchemeRef, p.PolicyNumber, s.SchemeType, p.LastUpdated "
                                              "FROM Policies AS p LEFT JOIN Schemes AS s ON s.SchemeRef=p.SchemeRef "
                                              "WHERE s.SchemeType IN (4,7) AND p.PolicyNumber IS NULL "
                                              "ORDER BY p.ClientRef ASC, p.SchemeRef ASC, p.LastUpdated DESC, p.PolicyRef DESC"),
                               engine::RecordsetType::ForwardOnly);
    std::vector<Removal> removals;
    std::optional<std::pair<QString, QString>> group;
    std::int32_t kept = 0;
    for (; !rs->eof(); rs->moveNext()) {
        const std::int32_t policy = engine::toLong(rs->fieldValue(0));
        // The key is the text of ClientRef and SchemeRef; a change in either one starts a new
        // group.
        const std::pair<QString, QString> key{engine::toText(rs->fieldValue(1)), engine::toText(rs->fieldValue(2))};
        if (group == key) {
            // DescribePolicy runs its own query for each copy while this recordset stays open.
            removals.push_back({policy, kept, DescribePolicy(db, policy)});
        } else {
            group = key;
            kept = policy;
        }
    }
    rs->close();
    return removals;
}

// For each copy, the three child tables are repointed before the delete, so no diary entry,
// premium or holding is left on a deleted policy. recordsAffected is read right after each
// execute, because the next execute replaces it.
void RemoveDuplicates(UtilityRun& run, const std::vector<Removal>& removals, Counts& counts) {
    engine::Database& db = run.Database();
    const auto n = static_cast<std::int64_t>(removals.size());
    for (std::int64_t i = 0; i < n; ++i) {
        const Removal& r = removals[static_cast<size_t>(i)];
        run.Progress(i + 1, n);
        const QString kept = QString::number(r.kept), removed = QString::number(r.removed);
        db.execute(QStringLiteral("UPDATE DiaryEntries SET PolicyRef=%1 WHERE PolicyRef=%2").arg(kept, removed), kFailOnError);
        counts.diary += db.recordsAffected();
        db.execute(QStringLiteral("UPDATE CommnPremiums SET PolicyRef=%1 WHERE PolicyRef=%2").arg(kept, removed), kFailOnError);
        counts.premiums += db.recordsAffected();
        // Only holdings whose FKeyType is 2 are moved; other holdings with the same FKeyRef are
        // left alone.
        db.execute(QStringLiteral("UPDATE FundHoldings SET FKeyRef=%1 WHERE FKeyRef=%2 AND FKeyType=2").arg(kept, removed), kFailOnError);
        counts.holdings += db.recordsAffected();
        db.execute(QStringLiteral("DELETE FROM Policies WHERE PolicyRef=%1").arg(removed), kFailOnError);
    }
}

// Yields the literal NULL for a missing value, otherwise the number as text.
QString NumberOrNull(const engine::Value& v) { return v.isMissing() ? QStringLiteral("NULL") : QString::number(engine::toLong(v)); }

// Adds one PensionSchemes row for each type 4 or 7 scheme that has none, then links that scheme's
// plans that lack a sub scheme to the new row.
void AddSubSchemes(UtilityRun& run) {
    const std::int32_t branch = run.BranchID();
    BatchSerials& serials = run.Batch(counter_id::kPensionSchemes);
    auto schemes = run.Snapshot(QStringLiteral("SELECT SchemeRef, SchemeName, ManagerRef, SchemeType FROM Schemes "
                                               "WHERE (SchemeType = 4 OR SchemeType = 7) AND SchemeRef NOT IN (SELECT SchemeRef FROM PensionSchemes)"));
    std::int64_t n = 0;
    // moveLast then moveFirst so recordCount covers every row before progress starts; an empty
    // result leaves n at 0 and the loop does not run.
    if (!schemes->eof()) {
        schemes->moveLast();
        n = schemes->recordCount();
        schemes->moveFirst();
    }
    const QString now = QLatin1Char('#') + SqlDateText(engine::currentDateSerial()) + QLatin1Char('#');
    for (std::int64_t i = 1; !schemes->eof(); ++i, schemes->moveNext()) {
        run.Progress(i, n);
        // Each new reference combines the branch with the next serial of the pension schemes
        // counter.
        const std::int32_t reference = MakeReference(branch, serials.Next());
        const QString scheme = QString::number(engine::toLong(schemes->fieldValue(0)));
        const engine::Value name = schemes->fieldValue(1);
        const int type = engine::toLong(schemes->fieldValue(3));
        // Type 4 sets EmployerPC and EmployeePC to 3 and 3; every other type here, which is 7,
        // sets DeathBenefit and DisabilityCover to 4 and 75.
        const QString split = type == 4 ? QStringLiteral("EmployerPC, EmployeePC") : QStringLiteral("DeathBenefit, DisabilityCover");
        const QString values = type == 4 ? QStringLiteral("3, 3") : QStringLiteral("4, 75");
        run.Execute(QStringLiteral("INSERT INTO PensionSchemes (PensionSchemeRef, SchemeRef, SubSchemeName, ManagerRef, %1, LastUpdated) "
                                   "VALUES (%2, %3, %4, %5, %6, %7)")
                        .arg(split, QString::number(reference), scheme, name.isNull() ? QStringLiteral("NULL") : SqlText(engine::toText(name)),
                             NumberOrNull(schemes->fieldValue(2)), values, now),
                    kFailOnError);
        const QString plans = QStringLiteral("SELECT p.PolicyRef FROM Policies AS p INNER JOIN Schemes AS s ON s.SchemeRef = p.SchemeRef "
                                             "WHERE s.SchemeRef = ") + scheme;
        // Only plans whose PensionSchemeRef is null or 0 are linked, so links that already exist
        // are kept; type 4 also sets MemberFlexibility.
        if (type == 4)
            run.Execute(QStringLiteral("UPDATE PensionPolicies SET MemberFlexibility = True, PensionSchemeRef = %1 WHERE PolicyRef IN (%2) "
                                       "AND (PensionPolicies.PensionSchemeRef IS NULL OR PensionPolicies.PensionSchemeRef = 0)")
                            .arg(reference)
                            .arg(plans),
                        kFailOnError);
        else
            run.Execute(QStringLiteral("UPDATE SPPolicies SET PensionSchemeRef = %1 WHERE PolicyRef IN (%2) "
                                       "AND (PensionSchemeRef IS NULL OR PensionSchemeRef = 0)")
                            .arg(reference)
                            .arg(plans),
                        kFailOnError);
    }
}

// Adds a separator only when none ends the folder: "reports" gives "reports/x", while "reports/"
// gives "reports/x".
QString FolderPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

}  // namespace

// A missing row or any exception gives the fixed text, so a description never stops the search.
// The annual premium is Premium × PremiumFreq, shown with two decimals, and the dates use
// day-month-year.
QString DescribePolicy(engine::Database& db, std::int32_t policyRef) {
    try {
        auto rs = db.openRecordset(QStringLiteral("SELECT c.AccountNumber, c.Title, c.Forenames, c.Surname, s.SchemeName, p.PremiumFreq, p.Premium, "
                                                  "p.OnRiskDate, p.MaturityDate "
                                                  "FROM (Policies AS p INNER JOIN Clients AS c ON c.ClientRef = p.ClientRef) "
                                                  "INNER JOIN Schemes AS s ON s.SchemeRef = p.SchemeRef WHERE p.PolicyRef = ") +
                                       QString::number(policyRef),
                                   engine::RecordsetType::Snapshot);
        if (rs->eof()) {
            rs->close();
            return QStringLiteral("*** Could not retrieve data ***");
        }
        const auto text = [&](int i) { return engine::formatValue(rs->fieldValue(i)); };
        const QString line = text(0) + QLatin1Char(' ') + text(1) + QLatin1Char(' ') + text(2) + QLatin1Char(' ') + text(3) + QLatin1Char('\t') +
                             text(4) + QLatin1Char('\t') + QStringLiteral("Ann.Premium \u00A3") +
                             engine::formatValue(engine::multiply(rs->fieldValue(6), rs->fieldValue(5)), QStringLiteral("0.00")) +
                             QStringLiteral(" Risk ") + engine::formatValue(rs->fieldValue(7), QStringLiteral("dd-mm-yyyy")) +
                             QStringLiteral(" Matures ") + engine::formatValue(rs->fieldValue(8), QStringLiteral("dd-mm-yyyy"));
        rs->close();
        return line;
    } catch (const std::exception&) {
        return QStringLiteral("*** Could not retrieve data ***");
    }
}

// Tries .001 upward and returns the first name not present; past 999 the suffix grows to four
// digits.
QString NextReportPath(const platform::RunOutput& output, const QString& folder) {
    for (int n = 1;; ++n) {
        const QString path = FolderPath(folder, QStringLiteral("PolDeDupReport.") + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
        if (!output.Exists(path)) return path;
    }
}

UtilityResult GroupPolicyDeduplication(db::Session& session) {
    // Without its folder the report has nowhere to go: stop before anything is changed.
    const QString folder = platform::ReadSiteSetting(QStringLiteral("Database Paths"), QStringLiteral("License"));
    // The folder comes from the site's database paths setting; an empty or missing folder fails
    // here with 76, before any report or database work.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const QString text = QStringLiteral("The report folder \"%1\" (License in the site's QOR32.INI) does not exist.").arg(folder);
        session.Prompter().Message({text, kTitle, MessageButtons::Ok, MessageIcon::Critical, 1});
        return UtilityResult::Failure(kPathNotFound, text);
    }

    Counts counts;
    // Empty until the report opens, so the error paths write to it only if that step succeeded.
    std::optional<Report> report;
    // Adds an error line to the report when one is open, then builds the failure result.
    const auto fail = [&](int number, const QString& description) {
        if (report) report->LineIgnoringErrors(QStringLiteral("\tERROR: ") + QString::number(number) + QStringLiteral(" occured."));
        return UtilityResult::Failure(number, description);
    };

    std::vector<Removal> removals;
    try {
        // The busy indicator covers only opening the report and the search.
        const BusyScope busy(session, QStringLiteral("Processing Records..."), true);
        report.emplace(session.Output(), NextReportPath(session.Output(), folder));
        const engine::Value stamp = engine::Value::date(engine::currentDateSerial());
        report->Line(QStringLiteral("---> Policy deduplication routine ran on ") + engine::formatValue(stamp, QStringLiteral("dd mmm yyyy")) +
                     QStringLiteral(" at ") + engine::formatValue(stamp, QStringLiteral("hh:mm:ss")) + QStringLiteral(" <---"));
        // With no database open, error 91 goes through the same catch, after the report's header
        // is already written.
        if (!session.database) throw engine::EngineError::withDescription(91, QStringLiteral("No database is open."));
        removals = FindDuplicates(*session.database);
    } catch (const std::exception& e) {
        // Any failure during the search shows the message, writes the error line and writes a
        // footer with zero counts.
        const auto [number, description] = ErrorOf(e);
        session.Prompter().Message(RolledBack(number));
        UtilityResult result = fail(number, description);
        if (report) WriteFooter(*report, counts);
        return result;
    }
    counts.found = static_cast<std::int64_t>(removals.size());

    // The count is shown even when it is 0; answering no moves straight on to the sub scheme
    // stage.
    const bool remove = AskToProceed(session,
                                     QStringLiteral("Duplicate policies found: ") + QString::number(counts.found) +
                                         QStringLiteral("\r\nRemove these from the database?"),
                                     kTitle);
    std::optional<std::pair<int, QString>> error;
    if (remove) {
        FrameOptions options;
        options.title = kTitle;
        // Stores the failing error number and description, so the outcome can be read after the
        // stage.
        options.failureMessage = [&error](int number, const QString& description) {
            error.emplace(number, description);
            return RolledBack(number);
        };
        // A separate tally, so a failed stage leaves counts at zero for the footer.
        Counts moved;
        const UtilityResult stage = RunUtility(session, options, [&](UtilityRun& run) { RemoveDuplicates(run, removals, moved); });
        if (stage.failed()) {
            // Nothing was removed: the report says so with zero counts.
            UtilityResult result = fail(stage.number, stage.description);
            // report is always set here, because this point is reached only after the search block
            // succeeded.
            WriteFooter(*report, Counts{});
            return result;
        }
        counts.diary = moved.diary;
        counts.premiums = moved.premiums;
        counts.holdings = moved.holdings;
        // Only now is each removal a fact the report can state.
        try {
            for (const Removal& r : removals)
                report->Line(QStringLiteral("\tRemoved policy ") + Reference(r.removed) + QStringLiteral(". New policy ") + Reference(r.kept) +
                             QLatin1Char('\t') + r.description);
        } catch (const std::exception& e) {
            // A failed write of the removal lines only shows a warning; the database changes stand
            // and the run goes on.
            session.Prompter().Message({ErrorOf(e).second, kTitle, MessageButtons::Ok, MessageIcon::Exclamation, 1});
        }
        session.Prompter().Message({QStringLiteral("Diary Entries Rereferenced: ") + QString::number(counts.diary) +
                                        QStringLiteral("\r\nCommission Premiums Rereferenced:") + QString::number(counts.premiums) +
                                        QStringLiteral("\r\nFund Holdings Rereferenced: ") + QString::number(counts.holdings),
                                    kTitle, MessageButtons::Ok, MessageIcon::Information, 1});
    }

    FrameOptions options;
    options.title = kSubSchemeTitle;
    options.failureMessage = [&error](int number, const QString& description) {
        error.emplace(number, description);
        return RolledBack(number);
    };
    // The sub scheme stage runs whether or not any copies were removed.
    const UtilityResult stage = RunUtility(session, options, AddSubSchemes);
    UtilityResult result = stage;
    // The failure is recorded in the report only when failureMessage stored an error; otherwise
    // the stage's own result is returned unchanged.
    if (stage.failed() && error) result = fail(error->first, error->second);
    else if (stage.status == UtilityResult::Status::Done)
        session.Prompter().Message({QStringLiteral("Sub Schemes added to Group Schemes"), QStringLiteral("Veranth"), MessageButtons::Ok,
                                    MessageIcon::Information, 1});
    // The footer carries found, plus the moved counts when removal ran, and zeros otherwise.
    WriteFooter(*report, counts);
    return result;
}

}  // namespace veranth::repairs
