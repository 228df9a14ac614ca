/*
 * Stateless helpers for the data control's generated form and messages: the widget kind for a
 * field, the form's size and scroll range, field widths, the caption text, index lookups on a
 * table, the Validate question and error texts. Each works only from its arguments, and the engine
 * lookups turn an EngineError into a default answer.
 */
#include "views/data_control_view.h"

#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/errors.h"

#include <cmath>

namespace veranth::views {

// Long binary fields get an OLE box only when the tag is exactly "OLE", compared with case; every
// type but Boolean and LongBinary gets a text box.
BoundKind ControlKindFor(engine::FieldType type, const QString& binaryTag) {
    if (type == engine::FieldType::Boolean) return BoundKind::CheckBox;
    if (type == engine::FieldType::LongBinary)
        return binaryTag == QLatin1String("OLE") ? BoundKind::OleBox : BoundKind::PictureBox;
    return BoundKind::TextBox;
}

// Up to 10 fields the height grows with the count; 4 fields give 4 * kDataFieldRowTwips + 1500.
// Above 10 it is fixed at 4500, a scroll bar is added and the width grows by 260.
DataFormSize DataControlFormSize(int fieldCount) {
    DataFormSize s;
    if (fieldCount > 10) {
        s.height = 4500;
        s.width += 260;
        s.scrollBar = true;
    } else {
        s.height = fieldCount * kDataFieldRowTwips + 1500;
    }
    return s;
}

// The second value falls as fields grow: top 0 with 20 fields gives 3000 - 20 *
// kDataFieldRowTwips.
FieldScroll DataControlScroll(int top, int fieldCount) { return {top, top - fieldCount * kDataFieldRowTwips + 3000}; }

int DataControlLabelWidth(double usable) { return static_cast<int>(usable * 0.3 - 100); }

int DataControlBoxWidth(double usable, engine::FieldType type) {
    // Relies on the enum's order: every type declared at or after Text gets 70% of the usable
    // width minus 270.
    if (static_cast<int>(type) >= static_cast<int>(engine::FieldType::Text)) return static_cast<int>(usable * 0.7 - 270);
    return TypeBoxWidth(type);
}

// BOF and EOF take precedence over every other form, and the not-updatable mark is added to every
// form.
QString DataControlCaption(bool bof, bool eof, double percentPosition, std::int64_t rows, bool countOnly,
                           bool forwardOnly, bool updatable) {
    const QString count = QString::number(rows);
    QString text;
    if (bof) text = QStringLiteral("(BOF)/") + count;
    else if (eof) text = QStringLiteral("(EOF)/") + count;
    else if (countOnly) text = count + QStringLiteral(" Rows");
    else if (forwardOnly) text = count + QStringLiteral(" Rows (Forward Only Recordset)");
    else {
        // Position is percentPosition of rows plus one, rounded half to even: 50 percent of 10
        // rows gives 6, shown as "6/10".
        const double position = engine::roundHalfEven(percentPosition * 0.01 * static_cast<double>(rows) + 1);
        text = QString::number(static_cast<std::int64_t>(position)) + QLatin1Char('/') + count;
    }
    if (!updatable) text += QStringLiteral("  [Not Updatable]");
    return text;
}

// A missing database or a lookup that throws counts as a table with no indexes.
bool TableWithoutIndexes(engine::Database* database, const QString& tableName) {
    if (!database) return true;
    try {
        return database->tableDefs().item(tableName)->indexes().count() == 0;
    } catch (const engine::EngineError&) {
        return true;
    }
}

QString FirstIndexName(engine::Database* database, const QString& tableName) {
    if (!database) return QString();
    try {
        auto& indexes = database->tableDefs().item(tableName)->indexes();
        return indexes.count() > 0 ? indexes.item(0)->name() : QString();
    } catch (const engine::EngineError&) {
        return QString();
    }
}

// Any other action gets an empty string.
QString ValidateQuestion(int action, bool adding) {
    switch (action) {
    case data_action::kMoveFirst:
    case data_action::kMovePrevious:
    case data_action::kMoveNext:
    case data_action::kMoveLast:
        return adding ? QStringLiteral("Save New Record?") : QStringLiteral("Commit Changes?");
    case data_action::kClose:
    case data_action::kUnload:
        return QStringLiteral("Commit Changes before Closing?");
    default:
        return QString();
    }
}

QString ViewErrorMessage(const engine::EngineError& error) {
    return QStringLiteral("Error:") + QString::number(error.number()) + QLatin1Char(' ') + error.description();
}

bool DataErrorShown(int dataError, const QString& description, QString* message) {
    if (dataError == 481) return false;
    *message = QStringLiteral("Data error event hit Err:") + description;
    return true;
}

}  // namespace veranth::views
