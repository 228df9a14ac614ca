/*
 * Runs the Table Structure window: a field list and an index list, each with property boxes for
 * the selected entry, over one TableDesigner it owns and through which every change goes. A change
 * of selection fills the boxes from DescribeField or DescribeIndex; editable boxes apply on
 * editingFinished (check boxes on click) and are then refilled from the designer, so a refused
 * change shows the stored value again. Add Field and Add Index open the modal dialogs with
 * callbacks that add the new name to the list and select it. A new table is written by Build and
 * the window closes; a stored table changes at once and offers Print Structure. ShowTableDesigner
 * makes or loads the definition and runs the window.
 */
#include "tools/table_design_window.h"

#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/errors.h"
#include "engine/tabledef.h"
#include "tools/table_design_dialogs.h"
#include "tools/table_design_layout.h"
#include "tools/table_design_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace veranth::tools {
namespace {

// A box that shows a property the designer cannot change: it looks as usual but takes no input.
void ShowOnly(QWidget* box) {
    // The box cannot be clicked or tabbed into, yet it is not drawn greyed as a disabled one would
    // be.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
}

void SetChecked(QCheckBox* box, bool on) { box->setChecked(on); }

// Renames only the first exact match; with no match the list is left alone.
void ReplaceItem(QListWidget* list, const QString& from, const QString& to) {
    const auto found = list->findItems(from, Qt::MatchExactly);
    if (!found.isEmpty()) found.front()->setText(to);
}

}  // namespace

FrmTblStruct::FrmTblStruct(db::Session& session, std::shared_ptr<engine::TableDef> table, bool newTable,
                           std::function<void()> refreshTableList, QWidget* parent)
    : QDialog(parent),
      session_(session),
      designer_(session, std::move(table), newTable),
      refreshTableList_(std::move(refreshTableList)),
      txtTableName_(Named(new QLineEdit(this), "txtTableName")),
      lstFields_(Named(new QListWidget(this), "lstFields")),
      cmdAddField_(Named(new QPushButton(QStringLiteral("&Add Field"), this), "cmdAddField")),
      cmdRemoveField_(Named(new QPushButton(QStringLiteral("&Remove Field"), this), "cmdRemoveField")),
      txtFieldName_(Named(new QLineEdit(this), "txtFieldName")),
      cboFieldType_(Named(new QComboBox(this), "cboFieldType")),
      txtFieldSize_(Named(new QLineEdit(this), "txtFieldSize")),
      txtCollatingOrder_(Named(new QLineEdit(this), "txtCollatingOrder")),
      chkFixedField_(Named(new QCheckBox(QStringLiteral("FixedLength"), this), "chkFixedField")),
      chkVariable_(Named(new QCheckBox(QStringLiteral("VariableLength"), this), "chkVariable")),
      chkAutoInc_(Named(new QCheckBox(QStringLiteral("AutoIncrement"), this), "chkAutoInc")),
      txtOrdinalPos_(Named(new QLineEdit(this), "txtOrdinalPos")),
      txtValidationText_(Named(new QLineEdit(this), "txtValidationText")),
      txtValidationRule_(Named(new QLineEdit(this), "txtValidationRule")),
      txtDefaultValue_(Named(new QLineEdit(this), "txtDefaultValue")),
      chkRequired_(Named(new QCheckBox(QStringLiteral("Required"), this), "chkRequired")),
      chkAllowZeroLen_(Named(new QCheckBox(QStringLiteral("AllowZeroLength"), this), "chkAllowZeroLen")),
      lstIndexes_(Named(new QListWidget(this), "lstIndexes")),
      cmdAddIndex_(Named(new QPushButton(QStringLiteral("Add &Index"), this), "cmdAddIndex")),
      cmdRemoveIndex_(Named(new QPushButton(QStringLiteral("Re&move Index"), this), "cmdRemoveIndex")),
      txtIndexName_(Named(new QLineEdit(this), "txtIndexName")),
      txtFields_(Named(new QLineEdit(this), "txtFields")),
      chkPrimary_(Named(new QCheckBox(QStringLiteral("Primary"), this), "chkPrimary")),
      chkUnique_(Named(new QCheckBox(QStringLiteral("Unique"), this), "chkUnique")),
      chkRequiredInd_(Named(new QCheckBox(QStringLiteral("Required"), this), "chkRequiredInd")),
      chkIgnoreNull_(Named(new QCheckBox(QStringLiteral("IgnoreNull"), this), "chkIgnoreNull")),
      chkForeign_(Named(new QCheckBox(QStringLiteral("Foreign"), this), "chkForeign")),
      cmdAddTable_(Named(new QPushButton(QStringLiteral("&Build the Table"), this), "cmdAddTable")),
      cmdClose_(Named(new QPushButton(QStringLiteral("&Close"), this), "cmdClose")),
      cmdPrint_(Named(new QPushButton(QStringLiteral("&Print Structure"), this), "cmdPrint")) {
    setObjectName(QStringLiteral("frmTblStruct"));
    setWindowTitle(QStringLiteral("Table Structure"));
    setModal(true);
    session_.Status().SetBusy(true);
    db::ShowStatus(session_, QStringLiteral("Opening Design Form"), true);
    Layout();
    // Items carry no data here; the combo only shows type names.
    for (const DesignerFieldType& t : DesignerFieldTypes()) cboFieldType_->addItem(t.name);
    // No type shown until a field is selected.
    cboFieldType_->setCurrentIndex(-1);

    const bool jet = designer_.Jet();
    // Build is offered only for a new table and Print only for a stored one; Build starts disabled
    // until UpdateBuildButton finds CanBuild true.
    cmdAddTable_->setVisible(designer_.NewTable());
    cmdAddTable_->setEnabled(false);
    cmdPrint_->setVisible(!designer_.NewTable());
    if (!designer_.NewTable()) {
        txtTableName_->setText(designer_.TableName());
        lstFields_->addItems(designer_.FieldNames());
        lstIndexes_->addItems(designer_.IndexNames());
        // A stored non-native table cannot be renamed or lose fields here.
        if (!jet) {
            txtTableName_->setReadOnly(true);
            cmdRemoveField_->setEnabled(false);
        }
    }
    // On a non-native file names can be read but not edited, and the properties the designer sets
    // only on native files are disabled.
    if (!jet) {
        for (QLineEdit* box : {txtFieldName_, txtIndexName_}) box->setReadOnly(true);
        for (QWidget* box : {static_cast<QWidget*>(txtValidationText_), static_cast<QWidget*>(txtValidationRule_),
                             static_cast<QWidget*>(txtDefaultValue_), static_cast<QWidget*>(txtOrdinalPos_),
                             static_cast<QWidget*>(chkRequired_), static_cast<QWidget*>(chkAllowZeroLen_)})
            box->setEnabled(false);
    }
    // Connected after the lists are filled, so the first selection below is what fills the boxes.
    ConnectBoxes();
    // Selecting row 0 emits currentTextChanged, which runs ShowField and ShowIndex for the first
    // entries.
    if (lstFields_->count() > 0) lstFields_->setCurrentRow(0);
    if (lstIndexes_->count() > 0) lstIndexes_->setCurrentRow(0);
    db::ShowStatus(session_, QString());
}

void FrmTblStruct::Layout() {
    // These boxes reflect properties the designer does not change, so they show values but take no
    // input.
    for (QWidget* box : {static_cast<QWidget*>(cboFieldType_), static_cast<QWidget*>(chkFixedField_), static_cast<QWidget*>(chkVariable_),
                         static_cast<QWidget*>(chkAutoInc_), static_cast<QWidget*>(chkPrimary_), static_cast<QWidget*>(chkUnique_),
                         static_cast<QWidget*>(chkRequiredInd_), static_cast<QWidget*>(chkIgnoreNull_), static_cast<QWidget*>(chkForeign_)})
        ShowOnly(box);
    for (QLineEdit* box : {txtFieldSize_, txtCollatingOrder_, txtFields_}) box->setReadOnly(true);
    // Enter in a box applies it; it must not press a button as well.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Table &Name:"), this);
    nameLabel->setBuddy(txtTableName_);
    top->addWidget(nameLabel);
    top->addWidget(txtTableName_, 1);

    auto* fields = new QGroupBox(this);
    auto* fieldsLayout = new QVBoxLayout(fields);
    // The captions are made with this window as parent; their mnemonics focus the lists.
    fieldsLayout->addLayout(ListWithButtons(this, QStringLiteral("&Field List:"), lstFields_, {cmdAddField_, cmdRemoveField_}));
    auto* fieldForm = new QFormLayout;
    AddRows(fieldForm, {{"Name:", txtFieldName_}, {"Type:", cboFieldType_}, {"Size:", txtFieldSize_}, {"CollatingOrder:", txtCollatingOrder_}});
    fieldForm->addRow(Row({chkFixedField_, chkVariable_, chkAutoInc_}));
    AddRows(fieldForm, {{"OrdinalPosition:", txtOrdinalPos_},
                        {"ValidationText:", txtValidationText_},
                        {"ValidationRule:", txtValidationRule_},
                        {"DefaultValue:", txtDefaultValue_}});
    fieldForm->addRow(Row({chkRequired_, chkAllowZeroLen_}, Stretch::After));
    fieldsLayout->addLayout(fieldForm);

    auto* indexes = new QGroupBox(this);
    auto* indexesLayout = new QVBoxLayout(indexes);
    indexesLayout->addLayout(ListWithButtons(this, QStringLiteral("Inde&x List:"), lstIndexes_, {cmdAddIndex_, cmdRemoveIndex_}));
    auto* indexForm = new QFormLayout;
    AddRows(indexForm, {{"Name:", txtIndexName_}, {"Fields:", txtFields_}});
    indexesLayout->addLayout(indexForm);
    indexesLayout->addLayout(Row({chkPrimary_, chkUnique_, chkRequiredInd_}, Stretch::After));
    indexesLayout->addLayout(Row({chkIgnoreNull_, chkForeign_}, Stretch::After));
    indexesLayout->addStretch();

    auto* columns = new QHBoxLayout;
    // The field and index groups share the width in the ratio 3 to 2.
    columns->addWidget(fields, 3);
    columns->addWidget(indexes, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(columns, 1);
    // Build and Print sit at the left, Close at the right after the stretch.
    auto* actions = Row({cmdAddTable_, cmdPrint_}, Stretch::After);
    actions->addWidget(cmdClose_);
    layout->addLayout(actions);
}

void FrmTblStruct::ConnectBoxes() {
    // currentTextChanged also fires with an empty text when the selection is cleared, and
    // ShowField and ShowIndex then clear their boxes.
    connect(lstFields_, &QListWidget::currentTextChanged, this, &FrmTblStruct::ShowField);
    connect(lstIndexes_, &QListWidget::currentTextChanged, this, &FrmTblStruct::ShowIndex);
    const std::pair<QLineEdit*, FieldText> texts[] = {{txtFieldName_, FieldText::Name},
                                                      {txtOrdinalPos_, FieldText::OrdinalPosition},
                                                      {txtValidationText_, FieldText::ValidationText},
                                                      {txtValidationRule_, FieldText::ValidationRule},
                                                      {txtDefaultValue_, FieldText::DefaultValue}};
    // editingFinished fires on Enter or when the box loses focus. The structured bindings are
    // copied through init-captures, since a C++17 lambda cannot capture them directly.
    for (const auto& [box, which] : texts)
        connect(box, &QLineEdit::editingFinished, this, [this, box = box, which = which] { FieldTextLeft(box, which); });
    const std::pair<QCheckBox*, FieldFlag> flags[] = {{chkRequired_, FieldFlag::Required}, {chkAllowZeroLen_, FieldFlag::AllowZeroLength}};
    for (const auto& [box, which] : flags)
        connect(box, &QCheckBox::clicked, this, [this, which = which](bool on) {
            const QString field = CurrentField();
            if (field.isEmpty()) return;
            designer_.SetFieldFlag(field, which, on);
            ShowField(field);
        });
    // On an accepted rename the list item takes the name the designer reports for the new name;
    // the boxes are refilled either way.
    connect(txtIndexName_, &QLineEdit::editingFinished, this, [this] {
        const QString index = CurrentIndex();
        if (index.isEmpty()) return;
        const QString to = txtIndexName_->text();
        if (designer_.RenameIndex(index, to)) ReplaceItem(lstIndexes_, index, designer_.DescribeIndex(to).name);
        ShowIndex(lstIndexes_->currentItem() ? lstIndexes_->currentItem()->text() : QString());
    });
    // textEdited fires for typing only, not for setText. For a new table each keystroke renames
    // the definition and re-evaluates Build.
    connect(txtTableName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!designer_.NewTable()) return;
        designer_.RenameTable(text);
        UpdateBuildButton();
    });
    // A stored table is renamed once editing ends, and the box is reset to the designer's name, so
    // a refused rename shows the old name again.
    connect(txtTableName_, &QLineEdit::editingFinished, this, [this] {
        if (designer_.NewTable()) return;
        designer_.RenameTable(txtTableName_->text());
        txtTableName_->setText(designer_.TableName());
    });
    connect(cmdAddField_, &QPushButton::clicked, this, &FrmTblStruct::AddField);
    connect(cmdRemoveField_, &QPushButton::clicked, this, &FrmTblStruct::RemoveField);
    connect(cmdAddIndex_, &QPushButton::clicked, this, &FrmTblStruct::AddIndex);
    connect(cmdRemoveIndex_, &QPushButton::clicked, this, &FrmTblStruct::RemoveIndex);
    connect(cmdAddTable_, &QPushButton::clicked, this, &FrmTblStruct::BuildTable);
    connect(cmdPrint_, &QPushButton::clicked, this, &FrmTblStruct::PrintStructure);
    connect(cmdClose_, &QPushButton::clicked, this, &FrmTblStruct::CloseDesigner);
}

QString FrmTblStruct::CurrentField() const { return lstFields_->currentItem() ? lstFields_->currentItem()->text() : QString(); }

QString FrmTblStruct::CurrentIndex() const { return lstIndexes_->currentItem() ? lstIndexes_->currentItem()->text() : QString(); }

// MatchFixedString compares case-insensitively, unlike ReplaceItem's MatchExactly.
void FrmTblStruct::SelectField(const QString& name) {
    const auto found = lstFields_->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty()) lstFields_->setCurrentItem(found.front());
}

void FrmTblStruct::SelectIndex(const QString& name) {
    const auto found = lstIndexes_->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty()) lstIndexes_->setCurrentItem(found.front());
}

// An empty name, as when the selection is cleared, clears every field box.
void FrmTblStruct::ShowField(const QString& name) {
    if (name.isEmpty()) return ClearFieldBoxes();
    try {
        const FieldView v = designer_.DescribeField(name);
        txtFieldName_->setText(v.name);
        txtOrdinalPos_->setText(v.ordinalPosition);
        // The type combo emits no signals while its entry is switched.
        const QSignalBlocker block(cboFieldType_);
        // A type that Add Field does not offer is added as an extra entry so it can still be
        // shown; such entries stay for the window's life.
        int entry = cboFieldType_->findText(v.typeName);
        if (entry < 0) {
            cboFieldType_->addItem(v.typeName);
            entry = cboFieldType_->count() - 1;
        }
        cboFieldType_->setCurrentIndex(entry);
        txtFieldSize_->setText(v.size);
        txtCollatingOrder_->setText(v.collatingOrder);
        SetChecked(chkFixedField_, v.fixed);
        SetChecked(chkVariable_, v.variable);
        SetChecked(chkAutoInc_, v.autoIncrement);
        txtValidationText_->setText(v.validationText);
        txtValidationRule_->setText(v.validationRule);
        txtDefaultValue_->setText(v.defaultValue);
        SetChecked(chkRequired_, v.required);
        SetChecked(chkAllowZeroLen_, v.allowZeroLength);
    } catch (const engine::EngineError& e) {
        db::ShowError(session_, e);
    }
}

void FrmTblStruct::ShowIndex(const QString& name) {
    if (name.isEmpty()) return ClearIndexBoxes();
    try {
        const IndexView v = designer_.DescribeIndex(name);
        txtIndexName_->setText(v.name);
        txtFields_->setText(v.fields);
        SetChecked(chkRequiredInd_, v.required);
        SetChecked(chkUnique_, v.unique);
        SetChecked(chkIgnoreNull_, v.ignoreNulls);
        SetChecked(chkPrimary_, v.primary);
        SetChecked(chkForeign_, v.foreign);
    } catch (const engine::EngineError& e) {
        db::ShowError(session_, e);
    }
}

void FrmTblStruct::ClearFieldBoxes() {
    for (QLineEdit* box : {txtFieldName_, txtFieldSize_, txtCollatingOrder_, txtOrdinalPos_, txtValidationText_, txtValidationRule_, txtDefaultValue_})
        box->clear();
    cboFieldType_->setCurrentIndex(-1);
    for (QCheckBox* box : {chkFixedField_, chkVariable_, chkAutoInc_, chkRequired_, chkAllowZeroLen_}) box->setChecked(false);
}

void FrmTblStruct::ClearIndexBoxes() {
    txtIndexName_->clear();
    txtFields_->clear();
    for (QCheckBox* box : {chkPrimary_, chkUnique_, chkRequiredInd_, chkIgnoreNull_, chkForeign_}) box->setChecked(false);
}

// A name change replaces the list text before the boxes are refilled, so CurrentField already
// returns the new name when ShowField asks the designer for it.
void FrmTblStruct::FieldTextLeft(QLineEdit* box, FieldText which) {
    const QString field = CurrentField();
    if (field.isEmpty()) return;
    const QString text = box->text();
    if (designer_.ChangeFieldText(field, which, text) && which == FieldText::Name)
        ReplaceItem(lstFields_, field, designer_.DescribeField(text).name);
    // Whatever was refused or left alone shows the field's own value again.
    ShowField(CurrentField());
}

// A stored table's Build button is hidden, so this keeps it disabled.
void FrmTblStruct::UpdateBuildButton() { cmdAddTable_->setEnabled(cmdAddTable_->isVisible() && designer_.CanBuild()); }

// Selecting the new field fills its boxes; a first field can make the table buildable.
void FrmTblStruct::FieldAdded(const QString& name) {
    lstFields_->addItem(name);
    SelectField(name);
    UpdateBuildButton();
}

void FrmTblStruct::IndexAdded(const QString& name) {
    lstIndexes_->addItem(name);
    SelectIndex(name);
}

void FrmTblStruct::AddField() {
    db::ShowStatus(session_, QStringLiteral("Enter New Field Parameters, Press 'Close' when finished"));
    FrmAddField dialog(session_, designer_, [this](const QString& name) { FieldAdded(name); }, this);
    dialog.exec();
    db::ShowStatus(session_, QString());
}

void FrmTblStruct::AddIndex() {
    db::ShowStatus(session_, QStringLiteral("Enter New Index Parameters, Press 'Close' when finished"));
    FrmAddIndex dialog(session_, designer_, [this](const QString& name) { IndexAdded(name); }, this);
    dialog.exec();
    db::ShowStatus(session_, QString());
}

// After the item goes, row -1 clears the selection, and the box clears follow. Build is
// re-evaluated because the field count may have dropped to zero.
void FrmTblStruct::RemoveField() {
    const QString field = CurrentField();
    if (field.isEmpty()) return;
    if (designer_.RemoveField(field)) {
        ClearFieldBoxes();
        delete lstFields_->takeItem(lstFields_->currentRow());
        lstFields_->setCurrentRow(-1);
        ClearFieldBoxes();
    }
    UpdateBuildButton();
}

// The index boxes are cleared whether or not the designer removed the index.
void FrmTblStruct::RemoveIndex() {
    const QString index = CurrentIndex();
    if (index.isEmpty()) return;
    if (designer_.RemoveIndex(index)) {
        delete lstIndexes_->takeItem(lstIndexes_->currentRow());
        lstIndexes_->setCurrentRow(-1);
    }
    ClearIndexBoxes();
}

// A refused build keeps the window open with the design intact; a successful one refreshes the
// owner's table list and closes as accepted.
void FrmTblStruct::BuildTable() {
    if (!designer_.Build()) return;
    if (refreshTableList_) refreshTableList_();
    accept();
}

void FrmTblStruct::PrintStructure() {
    session_.Status().SetBusy(true);
    db::ShowStatus(session_, QStringLiteral("Printing Table Structure"), true);
    try {
        // The suggested PDF name is the table name followed by " Structure.pdf". Errors from
        // printing are reported here rather than passed to the caller.
        PrintLines(session_, StructureLines(session_.connection.databaseName, designer_.Table()), designer_.TableName() + QStringLiteral(" Structure.pdf"), this);
    } catch (const engine::EngineError& e) {
        db::ShowError(session_, e);
    } catch (const std::exception& e) {
        db::ShowError(session_, e);
    }
    db::ShowStatus(session_, QString());
}

// The table list is refreshed after a rename even when the close is then cancelled. The question
// is asked only while a new table could still be built; any answer but Yes keeps the window open
// and returns false.
bool FrmTblStruct::CloseDesigner() {
    if (designer_.Renamed() && refreshTableList_) refreshTableList_();
    if (cmdAddTable_->isVisible() && cmdAddTable_->isEnabled() &&
        session_.Prompter().Ask(QStringLiteral("Close without saving?"), windowTitle()) != platform::MessageResult::Yes)
        return false;
    // done() is called rather than reject(), because reject() is overridden to call this method.
    done(QDialog::Rejected);
    db::ShowStatus(session_, QString());
    return true;
}

// Escape and the frame's close button go the way of Close.
void FrmTblStruct::reject() { CloseDesigner(); }

// An empty name opens a new definition; otherwise the stored table is loaded. A load error is
// reported and no window opens.
void ShowTableDesigner(db::Session& session, const QString& tableName, std::function<void()> refreshTableList, QWidget* parent) {
    session.Status().SetBusy(true);
    std::shared_ptr<engine::TableDef> table;
    try {
        table = tableName.isEmpty() ? TableDesigner::NewDefinition(session) : TableDesigner::StoredDefinition(session, tableName);
    } catch (const engine::EngineError& e) {
        db::ShowError(session, e);
        db::ShowStatus(session, QString());
        return;
    }
    // The window is modal and lives on the stack; exec returns when it closes.
    FrmTblStruct designer(session, std::move(table), tableName.isEmpty(), std::move(refreshTableList), parent);
    designer.exec();
}

}  // namespace veranth::tools
