#pragma once

#include "repairs/utility_frame.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace veranth::db {
class Session;
}

// The fund code conversions: provider files that rename Skandia's provider codes to Sedols, and
// that give each fund priced by Sedol its FT code.
namespace veranth::repairs {

// One data record of a Skandia code file: the provider code as Skandia wrote it (its two parts
// joined) and the Sedol that replaces it.
struct SkandiaRecord {
    int line = 0;  // in the file, from 1, for messages
    QString providerCode;
    QString sedol;
};

// One data line of an FT code file.
struct FtRecord {
    int line = 0;
    std::int32_t sedol = 0;
    QString ftCode;
    QString text;  // the line as the file holds it, for the status line
};

// A provider file's text: UTF-8 after a byte-order mark, otherwise Windows-1252.
QString DecodeProviderFile(const QByteArray& bytes);

// The records of a Skandia file after its heading, one comma-separated record per line (a quoted
// field may hold commas; blank lines are skipped). `empty` is set when the file holds no record
// at all, not even a heading. A line that cannot be a record raises an error naming it.
std::vector<SkandiaRecord> ParseSkandiaFile(const QString& text, const QString& fileName, bool* empty);

// The data lines of an FT file, heading, date and status lines passed over. A line that cannot be
// a record raises an error naming it.
std::vector<FtRecord> ParseFtFile(const QString& text, const QString& fileName, bool* empty);

// "Convert Skandia Codes to Sedol...": the file, the question, then the conversion.
UtilityResult SkandiaCodesCommand(db::Session& session);
UtilityResult ConvertSkandiaCodes(db::Session& session, const QString& path, bool updateSedols);

// "Convert Sedol Codes to FTCodes": the file, then the conversion.
UtilityResult FtCodesCommand(db::Session& session);
UtilityResult ConvertFtCodes(db::Session& session, const QString& path);

}  // namespace veranth::repairs
