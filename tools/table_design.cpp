/*
 * Holds the table designer's logic without its widgets: the type list, the state of the Add Field
 * boxes, the building of an engine field from a request, and a text listing of a table's
 * structure. TableDesigner wraps one TableDef and edits its fields, indexes and name. Every engine
 * change runs through Apply, which reports errors and returns false. jet_, set when the session's
 * data type is the Access one, decides which properties may be set or changed. A new table is made
 * with NewDefinition, filled with AddField and AddIndex, and added to the database by Build once
 * CanBuild holds.
 */
#include "tools/table_design.h"

#include "browser/name_reuse.h"
#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "views/name_helpers.h"

#include <cmath>
#include <limits>

namespace veranth::tools {
namespace {

using engine::EngineError;
using engine::FieldType;

// A whole number typed into a size or position box; 13 when it is none, 6 past an int.
int WholeNumber(const QString& text, const QString& what) {
    // Text that does not parse is reported as a type mismatch naming both the box and what was
    // typed.
    const std::optional<double> number = engine::parseNumber(text);
    if (!number) throw EngineError::withDescription(engine::err::kTypeMismatch, QStringLiteral("Type mismatch: the %1 '%2' is not a number.").arg(what, text));
    // Half-even rounding takes 2.5 to 2 and 3.5 to 4.
    const double rounded = engine::roundHalfEven(*number);
    // The range is checked on the double before the cast, because converting an out-of-range
    // double to int is undefined behaviour.
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        throw EngineError(engine::err::kOverflow);
    return static_cast<int>(rounded);
}

// The attributes Add Field's boxes give a new field of `type`, over the engine's own default.
int AttributesFromBoxes(int defaults, FieldType type, const AddFieldBoxes& boxes) {
    // The result starts from the attributes the engine gave the new field.
    int attributes = defaults;
    if (type == FieldType::Text) {
        const int chosen = (boxes.fixed ? engine::field_attr::kFixed : 0) | (boxes.variable ? engine::field_attr::kVariable : 0);
        // For Text, a checked Fixed or Variable box replaces the defaults outright. If both are
        // checked both bits are set, and if neither is checked the defaults are kept.
        if (chosen != 0) attributes = chosen;
    }
    // Auto increment is added on top of the defaults only for Long and only when fully checked, so
    // Greyed does not count.
    if (type == FieldType::Long && boxes.autoIncrement == Check::Checked) attributes |= engine::field_attr::kAutoIncrement;
    return attributes;
}

QString TrueFalse(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

const std::vector<DesignerFieldType>& DesignerFieldTypes() {
    // Built once on first call. The defaultSize column feeds the Add Field size box: Text gets 50,
    // while Binary and Memo get 0.
    static const std::vector<DesignerFieldType> types = {
        {QStringLiteral("Boolean"), FieldType::Boolean, 1},  {QStringLiteral("Byte"), FieldType::Byte, 1},
        {QStringLiteral("Integer"), FieldType::Integer, 2},  {QStringLiteral("Long"), FieldType::Long, 4},
        {QStringLiteral("Currency"), FieldType::Currency, 8}, {QStringLiteral("Single"), FieldType::Single, 4},
        {QStringLiteral("Double"), FieldType::Double, 8},    {QStringLiteral("Date/Time"), FieldType::Date, 8},
        {QStringLiteral("Text"), FieldType::Text, 50},        {QStringLiteral("Binary"), FieldType::LongBinary, 0},
        {QStringLiteral("Memo"), FieldType::Memo, 0},
    };
    return types;
}

// The designer's own name comes first, so Date gives "Date/Time". Otherwise the engine's name is
// used for a known code, and "Type n" for any other.
QString DesignerTypeName(int typeCode) {
    for (const DesignerFieldType& t : DesignerFieldTypes())
        if (static_cast<int>(t.type) == typeCode) return t.name;
    if (engine::isKnownFieldType(typeCode)) return engine::fieldTypeName(static_cast<FieldType>(typeCode));
    return QStringLiteral("Type %1").arg(typeCode);
}

AddFieldBoxes ResetAddFieldBoxes(bool jet) {
    AddFieldBoxes boxes;
    // Outside Jet, Fixed and Variable are cleared and the three check boxes greyed, and all of
    // them are disabled.
    if (!jet) {
        boxes.variable = boxes.fixed = false;
        boxes.variableEnabled = boxes.fixedEnabled = false;
        boxes.autoIncrement = boxes.required = boxes.allowZeroLength = Check::Greyed;
        boxes.autoIncrementEnabled = boxes.requiredEnabled = boxes.allowZeroLengthEnabled = false;
    }
    // Every reset ends as if Text were just chosen, which sets the size to 50.
    return AddFieldTypeChosen(boxes, FieldType::Text, jet);
}

AddFieldBoxes AddFieldTypeChosen(AddFieldBoxes boxes, FieldType type, bool jet) {
    int size = 0;
    for (const DesignerFieldType& t : DesignerFieldTypes())
        if (t.type == type) size = t.defaultSize;
    boxes.size = QString::number(size);
    // Only Text has an editable size. The other types keep their listed size.
    boxes.sizeEnabled = type == FieldType::Text;
    // Outside Jet only the size changes, and the check boxes keep the state set on reset.
    if (!jet) return boxes;
    const bool text = type == FieldType::Text;
    const bool memo = type == FieldType::Memo;
    const bool isLong = type == FieldType::Long;
    // Each box is enabled only for the types that use it. A disabled box is forced off, so a
    // choice made for the previous type is not carried over.
    boxes.allowZeroLengthEnabled = text || memo;
    if (!boxes.allowZeroLengthEnabled) boxes.allowZeroLength = Check::Unchecked;
    boxes.variableEnabled = boxes.fixedEnabled = text;
    if (!text) boxes.variable = boxes.fixed = false;
    boxes.autoIncrementEnabled = isLong;
    if (!isLong) boxes.autoIncrement = Check::Unchecked;
    return boxes;
}

// Creates the field in the table's definition but does not append it. AddField appends it after
// checking the name.
std::shared_ptr<engine::Field> MakeField(engine::TableDef& table, const FieldRequest& request, bool jet) {
    auto field = table.createField(request.name, request.type);
    // The size is always parsed. Bad text throws, and the caller's Apply reports it.
    field->setSize(WholeNumber(request.size, QStringLiteral("size")));
    // An empty position box leaves the engine's own position.
    if (!request.ordinalPosition.isEmpty()) field->setOrdinalPosition(WholeNumber(request.ordinalPosition, QStringLiteral("ordinal position")));
    // Outside Jet only the name, type, size and position are set.
    if (!jet) return field;
    field->setRequired(request.boxes.required == Check::Checked);
    // Memo offers the box as Text does, so it is taken for both.
    if (engine::isTextual(request.type)) field->setAllowZeroLength(request.boxes.allowZeroLength == Check::Checked);
    // The attributes are taken from the fresh field's defaults before the boxes are applied over
    // them.
    field->setAttributes(AttributesFromBoxes(field->attributes(), request.type, request.boxes));
    field->setValidationText(request.validationText);
    field->setValidationRule(request.validationRule);
    field->setDefaultValue(request.defaultValue);
    return field;
}

QString AppendIndexField(const QString& fields, const QString& field) {
    // Joins index fields with ";". "" plus "ID" gives "ID", and "ID" plus "Name" gives "ID;Name".
    return fields.isEmpty() ? field : fields + QLatin1Char(';') + field;
}

// ---- TableDesigner -----------------------------------------------------------------------------

TableDesigner::TableDesigner(db::Session& session, std::shared_ptr<engine::TableDef> table, bool newTable)
    : session_(session),
      table_(std::move(table)),
      newTable_(newTable),
      jet_(session.connection.dataType == QLatin1String(db::kAccessDataType)) {}

std::shared_ptr<engine::TableDef> TableDesigner::NewDefinition(db::Session& session) {
    // Throws rather than returning null when no database is open.
    if (!session.database) throw EngineError(engine::err::kInvalidOperation, QStringLiteral("No database is open."));
    return session.database->createTableDef();
}

std::shared_ptr<engine::TableDef> TableDesigner::StoredDefinition(db::Session& session, const QString& name) {
    if (!session.database) throw EngineError(engine::err::kInvalidOperation, QStringLiteral("No database is open."));
    // The name has CutAttachSuffix applied before the lookup.
    return session.database->tableDefs().item(views::CutAttachSuffix(name));
}

QString TableDesigner::TableName() const { return table_->name(); }

QStringList TableDesigner::FieldNames() const { return table_->fields().names(); }

QStringList TableDesigner::IndexNames() const { return table_->indexes().names(); }

std::shared_ptr<engine::Field> TableDesigner::FieldNamed(const QString& name) const { return table_->fields().item(name); }

std::shared_ptr<engine::Index> TableDesigner::IndexNamed(const QString& name) const { return table_->indexes().item(name); }

// Runs a change and returns its result. An engine error is reported with its own overload and any
// other std::exception with the general one, and both give false. An exception not derived from
// std::exception is not caught here.
template <class F>
bool TableDesigner::Apply(F&& change) {
    try {
        return change();
    } catch (const EngineError& e) {
        db::ShowError(session_, e);
    } catch (const std::exception& e) {
        db::ShowError(session_, e);
    }
    return false;
}

// The attribute bits are decoded into the three flags. Outside Jet the validation, default,
// required and zero-length values keep FieldView's defaults.
FieldView TableDesigner::DescribeField(const QString& name) const {
    const auto f = FieldNamed(name);
    FieldView v;
    v.name = f->name();
    v.ordinalPosition = QString::number(f->ordinalPosition());
    v.typeName = DesignerTypeName(static_cast<int>(f->type()));
    v.size = QString::number(f->size());
    v.collatingOrder = QString::number(f->collatingOrder());
    v.fixed = (f->attributes() & engine::field_attr::kFixed) != 0;
    v.variable = (f->attributes() & engine::field_attr::kVariable) != 0;
    v.autoIncrement = (f->attributes() & engine::field_attr::kAutoIncrement) != 0;
    if (jet_) {
        v.validationText = f->validationText();
        v.validationRule = f->validationRule();
        v.defaultValue = f->defaultValue();
        v.required = f->required();
        v.allowZeroLength = f->allowZeroLength();
    }
    return v;
}

IndexView TableDesigner::DescribeIndex(const QString& name) const {
    const auto i = IndexNamed(name);
    IndexView v;
    v.name = i->name();
    v.fields = i->fields();
    v.required = i->required();
    v.unique = i->unique();
    v.ignoreNulls = i->ignoreNulls();
    if (jet_) {
        v.primary = i->primary();
        v.foreign = i->foreign();
    }
    return v;
}

// Returns true only when a property really changed. Empty text or text equal to the current value
// changes nothing.
bool TableDesigner::ChangeFieldText(const QString& fieldName, FieldText which, const QString& text) {
    return Apply([&] {
        const auto f = FieldNamed(fieldName);
        switch (which) {
        case FieldText::Name:
            if (!jet_ || text.isEmpty() || text == f->name()) return false;
            // A stored table's engine refuses a second field of one name; a new one is checked here.
            if (!table_->isStored() && text.compare(f->name(), Qt::CaseInsensitive) != 0 && table_->fields().contains(text))
                throw EngineError(engine::err::kFieldDefinedTwice, text);
            f->setName(text);
            return true;
        case FieldText::OrdinalPosition: {
            if (!jet_) return false;
            // Text that is not a whole number throws here, and Apply reports it.
            const int position = WholeNumber(text, QStringLiteral("ordinal position"));
            if (position == f->ordinalPosition()) return false;
            f->setOrdinalPosition(position);
            return true;
        }
        case FieldText::ValidationText:
            if (!jet_ || text.isEmpty() || text == f->validationText()) return false;
            f->setValidationText(text);
            return true;
        case FieldText::ValidationRule:
            if (!jet_ || text.isEmpty() || text == f->validationRule()) return false;
            f->setValidationRule(text);
            return true;
        case FieldText::DefaultValue:
            // Unlike the other properties, the default value may be changed outside Jet.
            if (text.isEmpty() || text == f->defaultValue()) return false;
            f->setDefaultValue(text);
            return true;
        }
        return false;
    });
}

// No Jet check is made. The result is true unless the engine throws.
bool TableDesigner::SetFieldFlag(const QString& fieldName, FieldFlag which, bool on) {
    return Apply([&] {
        const auto f = FieldNamed(fieldName);
        if (which == FieldFlag::Required) f->setRequired(on);
        else f->setAllowZeroLength(on);
        return true;
    });
}

bool TableDesigner::RenameIndex(const QString& indexName, const QString& to) {
    return Apply([&] {
        const auto i = IndexNamed(indexName);
        // The same rules as a field rename, with the duplicate reported as a name that already
        // exists.
        if (!jet_ || to.isEmpty() || to == i->name()) return false;
        if (!table_->isStored() && to.compare(i->name(), Qt::CaseInsensitive) != 0 && table_->indexes().contains(to))
            throw EngineError(engine::err::kNameExists, to);
        i->setName(to);
        return true;
    });
}

bool TableDesigner::RenameTable(const QString& to) {
    return Apply([&] {
        // A new table takes any name, empty included, and is not marked renamed.
        if (newTable_) {
            table_->setName(to);
            return true;
        }
        // A stored table is renamed only under Jet, only to a different non-empty name, and is
        // then marked renamed.
        if (!jet_ || to.isEmpty() || to == table_->name()) return false;
        table_->setName(to);
        renamed_ = true;
        return true;
    });
}

// Only a new table with a name and at least one field can be built.
bool TableDesigner::CanBuild() const { return newTable_ && !table_->name().isEmpty() && table_->fields().count() > 0; }

TableDesigner::AddOutcome TableDesigner::AddField(const FieldRequest& request) {
    AddOutcome outcome = AddOutcome::Failed;
    Apply([&] {
        // The field is made before the duplicate check, so a bad size or position fails even when
        // the name is a duplicate.
        auto field = MakeField(*table_, request, jet_);
        if (table_->fields().contains(request.name)) {
            session_.Prompter().Inform(QLatin1Char('\'') + request.name + QStringLiteral("' Already exists!"));
            // A duplicate is reported and not appended. If the engine throws, the outcome stays
            // Failed.
            outcome = AddOutcome::Duplicate;
            return false;
        }
        table_->fields().append(field);
        outcome = AddOutcome::Added;
        return true;
    });
    return outcome;
}

bool TableDesigner::AddIndex(const IndexRequest& request) {
    return Apply([&] {
        auto index = table_->createIndex(request.name);
        index->setFields(request.fields);
        // Any state but Unchecked, Greyed included, makes the index unique, and the same holds for
        // primary. Ignore nulls needs a full check.
        index->setUnique(request.unique != Check::Unchecked);
        if (jet_) {
            index->setPrimary(request.primary != Check::Unchecked);
            index->setIgnoreNulls(request.ignoreNulls == Check::Checked);
        }
        table_->indexes().append(index);
        return true;
    });
}

bool TableDesigner::RemoveField(const QString& name) {
    // Any answer but Yes leaves the definition untouched and returns false.
    if (session_.Prompter().Ask(QStringLiteral("Remove Field?")) != platform::MessageResult::Yes) return false;
    return Apply([&] {
        table_->fields().remove(name);
        return true;
    });
}

bool TableDesigner::RemoveIndex(const QString& name) {
    if (session_.Prompter().Ask(QStringLiteral("Remove Index?")) != platform::MessageResult::Yes) return false;
    // A new table's index goes from its definition too, so the built table does not get it.
    return Apply([&] {
        table_->indexes().remove(name);
        return true;
    });
}

bool TableDesigner::Build() {
    // Refuses without an open database, and for a stored table, unnamed table or table without
    // fields.
    if (!session_.database || !CanBuild()) return false;
    const bool built = Apply([this] {
        // ReplaceByName receives the table's name and the step that appends it. Its result becomes
        // the return value.
        return browser::ReplaceByName(session_, table_->name(), [this] {
            session_.Status().SetBusy(true);
            db::ShowStatus(session_, QStringLiteral("Adding the New Table to the Database"), true);
            session_.database->tableDefs().append(table_);
        });
    });
    // The status is cleared whether or not the table was added.
    db::ShowStatus(session_, QString());
    return built;
}

QStringList StructureLines(const QString& databaseName, engine::TableDef& table) {
    // The rule is a line of 60 dashes under each heading.
    const QString rule(60, QLatin1Char('-'));
    QStringList lines = {QString(), QString(), QString(), QStringLiteral("Database: ") + databaseName, QString(), QString(),
                         QStringLiteral("Table Definition for ") + table.name(), QString(), QString(),
                         QStringLiteral("Fields: (Name - Type - Size)"), rule};
    for (const auto& f : table.fields())
        lines.append(f->name() + QStringLiteral(" - ") + DesignerTypeName(static_cast<int>(f->type())) + QStringLiteral(" - ") +
                     QString::number(f->size()));
    lines << QString() << QString() << QStringLiteral("Indexes (Name - Fields - Unique)") << rule;
    // One line per index as name, fields and True or False for unique, for example "PK - ID -
    // True".
    for (const auto& i : table.indexes()) lines.append(i->name() + QStringLiteral(" - ") + i->fields() + QStringLiteral(" - ") + TrueFalse(i->unique()));
    return lines;
}

}  // namespace veranth::tools
