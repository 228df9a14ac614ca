#pragma once

#include "engine/field_type.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace veranth::db {
class Session;
}
namespace veranth::engine {
class Field;
class Index;
class TableDef;
}  // namespace veranth::engine

// The table structure designer's logic: the field types it offers, the rules of its Add Field and
// Add Index boxes, every change it makes to a table's design, and the printed structure. The three
// designer windows share one TableDesigner; nothing here has a window.
namespace veranth::tools {

struct DesignerFieldType {
    QString name;
    engine::FieldType type;
    int defaultSize;
};
// The eleven types Add Field offers, in the order its list shows them.
const std::vector<DesignerFieldType>& DesignerFieldTypes();
// The name the designer shows and prints for a field's type: its own, also for the types Add
// Field does not offer (Binary, and codes past Memo, which get the engine's name or their code).
QString DesignerTypeName(int typeCode);

// A check box's three states, as the designer's dialogs use them; Greyed is checked and disabled.
enum class Check { Unchecked, Checked, Greyed };

// What Add Field's type-dependent boxes show.
struct AddFieldBoxes {
    QString size = QStringLiteral("50");
    bool sizeEnabled = true;
    Check allowZeroLength = Check::Checked;
    bool allowZeroLengthEnabled = true;
    bool variable = true;
    bool variableEnabled = true;
    bool fixed = false;
    bool fixedEnabled = true;
    Check autoIncrement = Check::Unchecked;
    bool autoIncrementEnabled = false;
    Check required = Check::Unchecked;
    bool requiredEnabled = true;
};
// The boxes after Reset: type Text, size 50, and the native or other defaults.
AddFieldBoxes ResetAddFieldBoxes(bool jet);
// The boxes once `type` is chosen, from what they showed before.
AddFieldBoxes AddFieldTypeChosen(AddFieldBoxes boxes, engine::FieldType type, bool jet);

// Everything Add Field's OK reads.
struct FieldRequest {
    QString name;
    engine::FieldType type = engine::FieldType::Text;
    QString size = QStringLiteral("50");
    AddFieldBoxes boxes;
    QString ordinalPosition;
    QString validationText;
    QString validationRule;
    QString defaultValue;
};
// The new field as the request describes it (not yet appended). 13 for a size or ordinal position
// that is no number.
std::shared_ptr<engine::Field> MakeField(engine::TableDef& table, const FieldRequest& request, bool jet);

// Everything Add Index's OK reads.
struct IndexRequest {
    QString name;
    QString fields;  // "LastName;FirstName"
    Check primary = Check::Checked;
    Check unique = Check::Checked;
    Check ignoreNulls = Check::Unchecked;
};
// The fields text after a click on an available field.
QString AppendIndexField(const QString& fields, const QString& field);

// What the field property boxes show.
struct FieldView {
    QString name;
    QString ordinalPosition;
    QString typeName;
    QString size;
    QString collatingOrder;
    bool fixed = false, variable = false, autoIncrement = false;
    QString validationText, validationRule, defaultValue;  // native files only
    bool required = false, allowZeroLength = false;        // native files only
};
// What the index property boxes show.
struct IndexView {
    QString name;
    QString fields;
    bool required = false, unique = false, ignoreNulls = false;
    bool primary = false, foreign = false;  // native files only
};

// The field properties the designer changes when their box loses the focus.
enum class FieldText { Name, OrdinalPosition, ValidationText, ValidationRule, DefaultValue };
enum class FieldFlag { Required, AllowZeroLength };

// One table's design, new or stored. For a stored table every accepted change is in the database
// at once; a new one reaches it only through Build. Each change answers whether the engine took
// it: a refusal is shown with the standard error message and changes nothing.
class TableDesigner {
public:
    TableDesigner(db::Session& session, std::shared_ptr<engine::TableDef> table, bool newTable);

    // An empty definition for New Table, or the stored table named `name` for Design.
    static std::shared_ptr<engine::TableDef> NewDefinition(db::Session& session);
    static std::shared_ptr<engine::TableDef> StoredDefinition(db::Session& session, const QString& name);

    engine::TableDef& Table() const { return *table_; }
    bool NewTable() const { return newTable_; }
    // A native file: the designer changes names and properties; other kinds it mostly shows.
    bool Jet() const { return jet_; }
    QString TableName() const;
    bool Renamed() const { return renamed_; }

    QStringList FieldNames() const;
    QStringList IndexNames() const;
    FieldView DescribeField(const QString& name) const;
    IndexView DescribeIndex(const QString& name) const;

    // The box's text, applied when it differs from the field's own value and the rules allow it
    // (a name or value that is not empty; validation, default and position on a native file).
    // True when something changed.
    bool ChangeFieldText(const QString& field, FieldText which, const QString& text);
    bool SetFieldFlag(const QString& field, FieldFlag which, bool on);
    bool RenameIndex(const QString& index, const QString& to);
    // A new table takes the name as typed; a stored one on a native file is renamed.
    bool RenameTable(const QString& to);
    // A new table with a name and at least one field.
    bool CanBuild() const;

    enum class AddOutcome { Added, Duplicate, Failed };
    // A duplicate name gets its own message ("'Name' Already exists!") before anything is made.
    AddOutcome AddField(const FieldRequest& request);
    bool AddIndex(const IndexRequest& request);
    // After "Remove Field?" / "Remove Index?"; true when it went.
    bool RemoveField(const QString& name);
    bool RemoveIndex(const QString& name);
    // Appends a new table to the database; a table or query of that name is replaced in the same
    // transaction after its question, so it stays when the build fails.
    bool Build();

private:
    std::shared_ptr<engine::Field> FieldNamed(const QString& name) const;
    std::shared_ptr<engine::Index> IndexNamed(const QString& name) const;
    template <class F>
    bool Apply(F&& change);

    db::Session& session_;
    std::shared_ptr<engine::TableDef> table_;
    bool newTable_;
    bool jet_;
    bool renamed_ = false;
};

// The printed structure, one line each: the database, the table, its fields (name - type - size)
// and its indexes (name - fields - unique), in the designer's list order.
QStringList StructureLines(const QString& databaseName, engine::TableDef& table);

}  // namespace veranth::tools
