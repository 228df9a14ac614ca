#pragma once

#include "repairs/utility_frame.h"

#include <QString>

#include <optional>

namespace veranth::db {
class Session;
}

// The objectives rotation: for clients whose extra details were last updated on or before a cut-off
// date, every objective moves one column down (the first into the ninth).
namespace veranth::repairs {

inline const QString kObjectivesTitle = QStringLiteral("Objectives Fix");

// The cut-off a run starts from: [Customise] ObjectivesFixDate (dd-mm-yyyy) of the site profile,
// else 01-01-1999.
double DefaultObjectivesCutOff();
// "dd-mm-yyyy" as the date box shows it, and back; nullopt for anything that is not such a date.
QString CutOffText(double serial);
std::optional<double> ParseCutOff(const QString& text);

// The one statement of the rotation, for a server (pass-through, ODBC date escapes) or a native file.
QString ObjectivesStatement(bool server, double today, double cutOff);

// One transaction; "Updated all objectives successfully." or "Failed to update the objectives.".
// The query time-out is restored on every path.
UtilityResult RotateObjectives(db::Session& session, double cutOff);

// The command without its window: an input box holding the default cut-off. No answer runs
// nothing; a text that is no date is refused before anything begins.
UtilityResult ObjectivesCommand(db::Session& session);

}  // namespace veranth::repairs
