/*
 * Reads provider code files and applies them to the ProviderCodes and UnitPrices tables. Each
 * command asks for a file, and the provider-code command also asks whether to update Sedols, then
 * runs its conversion through RunUtility, whose lambda does the work on a UtilityRun. The file's
 * bytes go through DecodeProviderFile, then a parser that turns lines into records or throws via
 * BadLine, then one set of SQL statements per record. An error thrown inside the lambda leaves it,
 * and the outcome comes back in RunUtility's result. The Sedol conversion builds a SedolIndex once
 * so that each line updates unit prices by key.
 */
#include "repairs/fund_codes.h"

#include "db/session.h"
#include "db/status.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "platform/cp1252.h"
#include "repairs/sql_text.h"

#include <QFile>
#include <QStringList>

#include <limits>
#include <unordered_map>

namespace veranth::repairs {

namespace {

using engine::exec_option::kFailOnError;
using platform::MessageButtons;
using platform::MessageIcon;

const QString kSkandiaTitle = QStringLiteral("Skandia Code Conversion");
const QString kFtTitle = QStringLiteral("FT Sedol Code Conversion");

// The language's numbers for a missing file, a missing field and a value that is no number.
constexpr int kFileNotFound = 53;
constexpr int kSubscriptOutOfRange = 9;

[[noreturn]] void BadLine(int number, const QString& fileName, int line, const QString& why) {
    throw engine::EngineError::withDescription(number, QStringLiteral("Line %1 of %2: %3").arg(line).arg(fileName, why));
}

// The whole file is read at once; a failure to open it becomes error 53 with the system's reason
// appended.
QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw engine::EngineError::withDescription(kFileNotFound,
                                                   QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Lines without their CR, numbered from 1; blank ones are left for the caller to pass over.
QStringList LinesOf(const QString& text) {
    // Splitting on LF and then chopping one trailing CR handles both CRLF and LF files; list index
    // i is file line i + 1.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

bool Blank(const QString& line) { return line.trimmed().isEmpty(); }

// Comma-separated fields of one line: quotes around a field are removed (a doubled quote inside
// stands for one), blanks around an unquoted field are dropped. nullopt for an unclosed quote.
std::optional<QStringList> CsvFields(const QString& line) {
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        while (i < n && line[i] == QLatin1Char(' ')) ++i;
        QString field;
        if (i < n && line[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    // A doubled quote inside a quoted field gives one quote: `"a""b"` yields a"b.
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (!closed) return std::nullopt;
            // Anything between the closing quote and the next comma belongs to no field.
            while (i < n && line[i] != QLatin1Char(',')) ++i;
        } else {
            const qsizetype start = i;
            while (i < n && line[i] != QLatin1Char(',')) ++i;
            field = line.mid(start, i - start).trimmed();
        }
        fields.append(field);
        // A trailing comma yields one more empty field: "a," gives "a" and "", and an empty line
        // gives a single empty field.
        if (i >= n) break;
        ++i;  // the comma
    }
    return fields;
}

// Any line holding one of these markers anywhere, in any case, counts as a heading, date or status
// line and is skipped together with blank lines.
bool FtSkipped(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.contains(QLatin1String("PPPPPPPP"), Qt::CaseInsensitive) ||
           trimmed.contains(QLatin1String("DATE"), Qt::CaseInsensitive) || trimmed.contains(QLatin1String("FINSTAT"), Qt::CaseInsensitive);
}

// A whole number with an optional sign, blanks around it allowed.
std::optional<std::int64_t> WholeNumber(const QString& text) {
    const QString t = text.trimmed();
    // More than 18 characters is refused before conversion, which keeps any accepted text within a
    // 64-bit value; a sign counts toward the 18.
    if (t.isEmpty() || t.size() > 18) return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

platform::MessageRequest Info(const QString& text, const QString& title) {
    return {text, title, MessageButtons::Ok, MessageIcon::Information, 1};
}

}  // namespace

// The three byte-order-mark bytes are dropped before decoding, so the first field does not begin
// with U+FEFF.
QString DecodeProviderFile(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    return platform::DecodeCp1252(bytes);
}

// empty stays true only when every line is blank; a file holding just a heading gives no records
// yet is not empty.
std::vector<SkandiaRecord> ParseSkandiaFile(const QString& text, const QString& fileName, bool* empty) {
    std::vector<SkandiaRecord> records;
    bool heading = true;
    *empty = true;
    const QStringList lines = LinesOf(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (Blank(line)) continue;
        *empty = false;
        // The first non-blank line is the heading and is never parsed, so even a malformed heading
        // raises no error.
        if (heading) {
            heading = false;
            continue;
        }
        const int number = static_cast<int>(i + 1);
        const std::optional<QStringList> fields = CsvFields(line);
        if (!fields) BadLine(kSubscriptOutOfRange, fileName, number, QStringLiteral("a quote is not closed."));
        if (fields->size() < 3) BadLine(kSubscriptOutOfRange, fileName, number, QStringLiteral("fewer than three fields."));
        // The provider code is fields 0 and 1 joined with no separator: "AB,123,X" gives provider
        // code AB123 and Sedol X; fields after the third are ignored.
        SkandiaRecord r{number, (*fields)[0] + (*fields)[1], (*fields)[2]};
        if (r.providerCode.isEmpty()) BadLine(kSubscriptOutOfRange, fileName, number, QStringLiteral("the provider code is empty."));
        if (r.sedol.isEmpty()) BadLine(kSubscriptOutOfRange, fileName, number, QStringLiteral("the Sedol is empty."));
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<FtRecord> ParseFtFile(const QString& text, const QString& fileName, bool* empty) {
    std::vector<FtRecord> records;
    *empty = true;
    const QStringList lines = LinesOf(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // empty is cleared by any non-blank line, including lines FtSkipped passes over, so a file
        // of only heading lines returns no records but is not empty.
        if (!Blank(line)) *empty = false;
        if (FtSkipped(line)) continue;
        const int number = static_cast<int>(i + 1);
        // Plain split with no quoting: field 0 is the Sedol, field 1 the FT code, and later fields
        // are ignored.
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < 2) BadLine(kSubscriptOutOfRange, fileName, number, QStringLiteral("there is no comma before the FT code."));
        const std::optional<std::int64_t> sedol = WholeNumber(fields[0]);
        if (!sedol) BadLine(engine::err::kTypeMismatch, fileName, number, QStringLiteral("the Sedol \"%1\" is not a whole number.").arg(fields[0]));
        // The record stores the Sedol as int32, so a value such as 2147483648 passes WholeNumber
        // but is refused here with an overflow error.
        if (*sedol < std::numeric_limits<std::int32_t>::min() || *sedol > std::numeric_limits<std::int32_t>::max())
            BadLine(engine::err::kOverflow, fileName, number, QStringLiteral("the Sedol %1 is too large.").arg(fields[0].trimmed()));
        // 0 is what every unit price without a Sedol reads as: such a line would stamp them all.
        if (*sedol == 0) BadLine(engine::err::kTypeMismatch, fileName, number, QStringLiteral("the Sedol is 0."));
        // The untouched line is kept as well, so the status text shows it exactly as the file
        // holds it.
        records.push_back({number, static_cast<std::int32_t>(*sedol), fields[1], line});
    }
    return records;
}

// ---- Skandia ---------------------------------------------------------------------------------

UtilityResult ConvertSkandiaCodes(db::Session& session, const QString& path, bool updateSedols) {
    FrameOptions options;
    options.title = kSkandiaTitle;
    options.busyText = QStringLiteral("Processing Records");
    std::int64_t converted = 0;
    // converted is captured by reference, so the total is still readable after RunUtility returns;
    // it is reported only when the status is Done.
    const UtilityResult result = RunUtility(session, options, [&](UtilityRun& run) {
        bool empty = false;
        const std::vector<SkandiaRecord> records = ParseSkandiaFile(DecodeProviderFile(ReadWholeFile(path)), path, &empty);
        // A file with only blank lines gets its message and the lambda returns normally without
        // touching the database.
        if (empty) {
            session.Prompter().Message({QStringLiteral("No Information found in Skandia File"), kSkandiaTitle, MessageButtons::Ok,
                                        MessageIcon::Critical, 1});
            return;
        }
        const auto n = static_cast<std::int64_t>(records.size());
        for (std::int64_t i = 0; i < n; ++i) {
            const SkandiaRecord& r = records[static_cast<size_t>(i)];
            // Progress counts records, not matched rows, so it goes from 1 to n.
            run.Progress(i + 1, n);
            // Both values pass through SqlText before they are placed into the statements.
            const QString code = SqlText(r.providerCode), sedol = SqlText(r.sedol);
            // Every row matching the old code both adds one to converted and repeats the rename;
            // with three rows, the first UPDATE renames all three and the later two match nothing,
            // while converted still grows by 3.
            auto rs = run.Snapshot(QStringLiteral("SELECT UnitPriceRef FROM ProviderCodes WHERE ProviderCode = %1").arg(code));
            for (; !rs->eof(); rs->moveNext()) {
                ++converted;
                run.Execute(QStringLiteral("UPDATE ProviderCodes SET ProviderCode = %1 WHERE ProviderCode = %2").arg(sedol, code),
                            kFailOnError);
                const engine::Value unitPrice = rs->fieldValue(0);
                // A unit price's Sedol changes only when the user asked for it and the provider
                // row carries a UnitPriceRef.
                if (updateSedols && !unitPrice.isMissing())
                    run.Execute(QStringLiteral("UPDATE UnitPrices SET Sedol = %1 WHERE UnitPriceRef = %2")
                                    .arg(sedol, QString::number(engine::toLong(unitPrice))),
                                kFailOnError);
            }
            rs->close();
        }
    });
    if (result.status == UtilityResult::Status::Done)
        session.Prompter().Message(Info(QStringLiteral("Number of unit prices converted ") + QString::number(converted), kSkandiaTitle));
    return result;
}

// Cancelling the file dialog returns DeclinedRun before the second question is asked.
UtilityResult SkandiaCodesCommand(db::Session& session) {
    const std::optional<QString> path =
        AskInputFile(session, QStringLiteral("Comma Separated (*.csv)|*.csv|All Files (*.*)|*.*"), QStringLiteral("Open Skandia Code File"));
    if (!path) return UtilityResult::DeclinedRun();
    const bool updateSedols = AskToProceed(
        session, QStringLiteral("Do you wish to update sedol codes to Skandia sedols as well as updating the provider codes?"), kSkandiaTitle);
    return ConvertSkandiaCodes(session, *path, updateSedols);
}

// ---- FT --------------------------------------------------------------------------------------

namespace {

// The unit prices each Sedol number reaches, worked out once per run by the rule the statement
// states (an empty Sedol is 0, otherwise Val of the trimmed text), so that each line updates by key
// instead of reading every unit price again. The FT conversion never changes a Sedol, so the map
// holds for the whole run.
class SedolIndex {
public:
    // Reads every unit price once, forward only. Keys are doubles because the Sedol's value comes
    // from val; an int32 Sedol converts exactly to double, so a stored " 123 " and a file Sedol of
    // 123 meet at key 123.0.
    explicit SedolIndex(UtilityRun& run) {
        auto rs = run.ForwardOnly(QStringLiteral("SELECT UnitPriceRef, Sedol FROM UnitPrices"));
        for (; !rs->eof(); rs->moveNext()) {
            const engine::Value ref = rs->fieldValue(0), sedol = rs->fieldValue(1);
            // A row without a key cannot be reached by key: the run then uses the statement as it stands.
            if (ref.isMissing()) {
                // The scan stops at the first row without a key; the partly filled map is then
                // never used, because Apply checks byKey_ first.
                byKey_ = false;
                break;
            }
            // A null Sedol is filed under 0, the same rule as the IIf in the fallback statement.
            const double number = sedol.isNull() ? 0.0 : engine::val(engine::toText(sedol).trimmed());
            refs_[number].push_back(engine::toLong(ref));
        }
        rs->close();
    }

    void Apply(UtilityRun& run, const FtRecord& r) const {
        const QString code = SqlText(r.ftCode);
        if (!byKey_) {
            run.Execute(QStringLiteral("UPDATE UnitPrices SET ProviderReference = %1 WHERE IIf(Sedol Is Null, 0, Val(Trim(Sedol))) = %2")
                            .arg(code)
                            .arg(r.sedol),
                        kFailOnError);
            return;
        }
        const auto found = refs_.find(static_cast<double>(r.sedol));
        // A Sedol that no unit price carries runs no statement at all.
        if (found == refs_.end()) return;
        QStringList keys;
        for (std::int32_t ref : found->second) keys.append(QString::number(ref));
        // One UPDATE per file line covers every unit price with that Sedol; references 5 and 9
        // give IN (5,9).
        run.Execute(QStringLiteral("UPDATE UnitPrices SET ProviderReference = %1 WHERE UnitPriceRef IN (%2)").arg(code, keys.join(QLatin1Char(','))),
                    kFailOnError);
    }

private:
    bool byKey_ = true;
    std::unordered_map<double, std::vector<std::int32_t>> refs_;
};

}  // namespace

UtilityResult ConvertFtCodes(db::Session& session, const QString& path) {
    FrameOptions options;
    options.title = kFtTitle;
    const UtilityResult result = RunUtility(session, options, [&](UtilityRun& run) {
        bool empty = false;
        const std::vector<FtRecord> records = ParseFtFile(DecodeProviderFile(ReadWholeFile(path)), path, &empty);
        if (empty) {
            session.Prompter().Message(
                {QStringLiteral("No Information found in FT Code File"), kFtTitle, MessageButtons::Ok, MessageIcon::Critical, 1});
            return;
        }
        // When every line was skipped, the run ends here without reading the unit prices.
        if (records.empty()) return;
        // Built only after parsing, so a bad file fails before the table scan.
        const SedolIndex index(run);
        for (const FtRecord& r : records) {
            // The status line shows the raw line before its update runs, and Yield is called once
            // per line.
            db::ShowStatus(session, QStringLiteral("Processing: ") + r.text);
            run.Yield();
            index.Apply(run, r);
        }
    });
    if (result.status == UtilityResult::Status::Done)
        session.Prompter().Message(Info(QStringLiteral("Conversion completed successfuly."), kFtTitle));
    return result;
}

// The filter lists the .fin and .csv types first, with all files as the last choice.
UtilityResult FtCodesCommand(db::Session& session) {
    const std::optional<QString> path =
        AskInputFile(session, QStringLiteral("FT File (*.fin)|*.fin|Comma Separated (*.csv)|*.csv|All Files (*.*)|*.*"),
                     QStringLiteral("Open FT Code File"));
    if (!path) return UtilityResult::DeclinedRun();
    return ConvertFtCodes(session, *path);
}

}  // namespace veranth::repairs
