/*
 * Runs the Add Field and Add Index dialogs over a TableDesigner they are given, turning their
 * boxes into a FieldRequest or IndexRequest and passing it to the designer's AddField or AddIndex.
 * Add Field keeps its type-dependent boxes in step in a loop: Request reads them back as
 * AddFieldBoxes, ResetAddFieldBoxes or AddFieldTypeChosen computes the new state, and ShowBoxes
 * paints it. After each accepted add the `added` callback gets the new name and the dialog resets,
 * so one opening can add many fields or indexes before Close. When the designer's Jet() is false
 * the constructors disable the boxes for properties the designer does not set there.
 */
#include "tools/table_design_dialogs.h"

#include "db/session.h"
#include "tools/table_design_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace veranth::tools {
namespace {

// Tristate is switched on only for Greyed, so a Checked or Unchecked box toggles between just two
// states when the user clicks it.
void SetCheck(QCheckBox* box, Check state) {
    box->setTristate(state == Check::Greyed);
    box->setCheckState(state == Check::Checked ? Qt::Checked : state == Check::Greyed ? Qt::PartiallyChecked : Qt::Unchecked);
}

// The inverse of SetCheck: PartiallyChecked reads back as Greyed, so a greyed box goes through
// Request into the designer unchanged.
Check CheckOf(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked: return Check::Checked;
    case Qt::PartiallyChecked: return Check::Greyed;
    case Qt::Unchecked: break;
    }
    return Check::Unchecked;
}

}  // namespace

// ---- frmAddField ---------------------------------------------------------------------------------

FrmAddField::FrmAddField(db::Session& session, TableDesigner& designer, std::function<void(const QString&)> added, QWidget* parent)
    : QDialog(parent),
      session_(session),
      designer_(designer),
      added_(std::move(added)),
      txtFieldName_(Named(new QLineEdit(this), "txtFieldName")),
      cboFieldType_(Named(new QComboBox(this), "cboFieldType")),
      txtFieldSize_(Named(new QLineEdit(this), "txtFieldSize")),
      optFixedField_(Named(new QRadioButton(QStringLiteral("FixedField"), this), "optFixedField")),
      optVariable_(Named(new QRadioButton(QStringLiteral("VariableField"), this), "optVariable")),
      chkAutoInc_(Named(new QCheckBox(QStringLiteral("AutoIncrField"), this), "chkAutoInc")),
      chkAllowZeroLen_(Named(new QCheckBox(QStringLiteral("AllowZeroLength"), this), "chkAllowZeroLen")),
      chkRequired_(Named(new QCheckBox(QStringLiteral("Required"), this), "chkRequired")),
      txtOrdinalPos_(Named(new QLineEdit(this), "txtOrdinalPos")),
      txtValidationText_(Named(new QLineEdit(this), "txtValidationText")),
      txtValidationRule_(Named(new QLineEdit(this), "txtValidationRule")),
      txtDefaultValue_(Named(new QLineEdit(this), "txtDefaultValue")),
      cmdOK_(Named(new QPushButton(QStringLiteral("&OK"), this), "cmdOK")),
      cmdClose_(Named(new QPushButton(QStringLiteral("&Close"), this), "cmdClose")) {
    setObjectName(QStringLiteral("frmAddField"));
    setWindowTitle(QStringLiteral("Add Field"));
    setModal(true);
    // Each entry carries its FieldType code as item data; Request and TypeChosen read the type
    // from that data, never from the shown name.
    for (const DesignerFieldType& t : DesignerFieldTypes()) cboFieldType_->addItem(t.name, static_cast<int>(t.type));
    // OK is the default button, so Enter in any line box runs Ok once OK is enabled.
    cmdOK_->setDefault(true);
    cmdClose_->setAutoDefault(false);

    auto* form = new QFormLayout;
    AddRows(form, {{"Name:", txtFieldName_}, {"Type:", cboFieldType_}, {"Size:", txtFieldSize_}});
    form->addRow(Row({optFixedField_, optVariable_}));
    form->addRow(Row({chkAutoInc_, chkAllowZeroLen_, chkRequired_}));
    AddRows(form, {{"OrdinalPosition:", txtOrdinalPos_},
                   {"ValidationText:", txtValidationText_},
                   {"ValidationRule:", txtValidationRule_},
                   {"DefaultValue:", txtDefaultValue_}});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(Row({cmdOK_, cmdClose_}, Stretch::Before));

    // activated fires only when the user picks an entry, not on setCurrentIndex, so Reset
    // selecting Text does not rerun the type rules; Reset sets the boxes itself through
    // ResetAddFieldBoxes.
    connect(cboFieldType_, &QComboBox::activated, this, &FrmAddField::TypeChosen);
    // OK follows the name box: disabled while it is empty.
    connect(txtFieldName_, &QLineEdit::textChanged, this, [this](const QString& text) { cmdOK_->setEnabled(!text.isEmpty()); });
    connect(cmdOK_, &QPushButton::clicked, this, &FrmAddField::Ok);
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::accept);

    // Reset runs before the disabling below; ShowBoxes returns before touching enabled states when
    // Jet() is false, so these boxes stay disabled for the dialog's whole life.
    Reset();
    if (!designer_.Jet())
        for (QWidget* box : std::initializer_list<QWidget*>{optFixedField_, chkAutoInc_, optVariable_, txtValidationText_, txtValidationRule_,
                                                            txtDefaultValue_, chkRequired_, chkAllowZeroLen_})
            box->setEnabled(false);
}

// Values (size, the three checks, the two options) are always shown; the enabled flags for zero
// length, auto-increment and the two options are applied only on a native file.
void FrmAddField::ShowBoxes(const AddFieldBoxes& boxes) {
    txtFieldSize_->setText(boxes.size);
    txtFieldSize_->setEnabled(boxes.sizeEnabled);
    SetCheck(chkAllowZeroLen_, boxes.allowZeroLength);
    SetCheck(chkAutoInc_, boxes.autoIncrement);
    SetCheck(chkRequired_, boxes.required);
    // Neither option may be on: the two buttons are not left to Qt's exclusive group.
    for (QRadioButton* option : {optFixedField_, optVariable_}) option->setAutoExclusive(false);
    optFixedField_->setChecked(boxes.fixed);
    optVariable_->setChecked(boxes.variable);
    // Exclusivity is restored so a later click on one option still clears the other.
    for (QRadioButton* option : {optFixedField_, optVariable_}) option->setAutoExclusive(true);
    if (!designer_.Jet()) return;
    chkAllowZeroLen_->setEnabled(boxes.allowZeroLengthEnabled);
    chkAutoInc_->setEnabled(boxes.autoIncrementEnabled);
    optVariable_->setEnabled(boxes.variableEnabled);
    optFixedField_->setEnabled(boxes.fixedEnabled);
}

// Only the values are read back: the *Enabled members of boxes keep AddFieldBoxes' defaults. The
// size is copied into both r.size and r.boxes.size, so AddFieldTypeChosen starts from the size as
// typed.
FieldRequest FrmAddField::Request() const {
    FieldRequest r;
    r.name = txtFieldName_->text();
    r.type = static_cast<engine::FieldType>(cboFieldType_->currentData().toInt());
    r.size = txtFieldSize_->text();
    r.boxes.size = r.size;
    r.boxes.fixed = optFixedField_->isChecked();
    r.boxes.variable = optVariable_->isChecked();
    r.boxes.autoIncrement = CheckOf(chkAutoInc_);
    r.boxes.allowZeroLength = CheckOf(chkAllowZeroLen_);
    r.boxes.required = CheckOf(chkRequired_);
    r.ordinalPosition = txtOrdinalPos_->text();
    r.validationText = txtValidationText_->text();
    r.validationRule = txtValidationRule_->text();
    r.defaultValue = txtDefaultValue_->text();
    return r;
}

// The new box state is derived from what the boxes show now, which lets AddFieldTypeChosen carry
// the user's earlier choices over to the new type.
void FrmAddField::TypeChosen() {
    AddFieldBoxes boxes = Request().boxes;
    ShowBoxes(AddFieldTypeChosen(boxes, static_cast<engine::FieldType>(cboFieldType_->currentData().toInt()), designer_.Jet()));
}

// Text is selected before ShowBoxes so the combo agrees with the reset state (type Text, size 50).
// The ordinal position box is not among those cleared, so its text stays as typed.
void FrmAddField::Reset() {
    txtFieldName_->clear();
    // Set directly because clear() on an already empty name emits no textChanged, as happens when
    // the constructor calls Reset.
    cmdOK_->setEnabled(false);
    cboFieldType_->setCurrentIndex(cboFieldType_->findText(QStringLiteral("Text")));
    ShowBoxes(ResetAddFieldBoxes(designer_.Jet()));
    for (QLineEdit* box : {txtValidationText_, txtValidationRule_, txtDefaultValue_}) box->clear();
}

// Added: the owner is told the name, then the form resets for the next field. Duplicate: the
// designer has already shown its message, and the name is selected so typing replaces it. Failed:
// every box keeps what the user typed so it can be corrected. In each case focus returns to the
// name.
void FrmAddField::Ok() {
    const FieldRequest request = Request();
    // A guard for callers that reach Ok other than through the enabled button.
    if (request.name.isEmpty()) return;
    switch (designer_.AddField(request)) {
    case TableDesigner::AddOutcome::Added:
        if (added_) added_(request.name);
        Reset();
        break;
    case TableDesigner::AddOutcome::Duplicate: txtFieldName_->selectAll(); break;
    case TableDesigner::AddOutcome::Failed: break;
    }
    txtFieldName_->setFocus();
}

// ---- frmAddIndex ---------------------------------------------------------------------------------

FrmAddIndex::FrmAddIndex(db::Session& session, TableDesigner& designer, std::function<void(const QString&)> added, QWidget* parent)
    : QDialog(parent),
      session_(session),
      designer_(designer),
      added_(std::move(added)),
      txtIndexName_(Named(new QLineEdit(this), "txtIndexName")),
      txtFields_(Named(new QPlainTextEdit(this), "txtFields")),
      lstFields_(Named(new QListWidget(this), "lstFields")),
      chkPrimary_(Named(new QCheckBox(QStringLiteral("Primary"), this), "chkPrimary")),
      chkUnique_(Named(new QCheckBox(QStringLiteral("Unique"), this), "chkUnique")),
      chkIgnoreNulls_(Named(new QCheckBox(QStringLiteral("IgnoreNulls"), this), "chkIgnoreNulls")),
      cmdOK_(Named(new QPushButton(QStringLiteral("&OK"), this), "cmdOK")),
      cmdClose_(Named(new QPushButton(QStringLiteral("&Close"), this), "cmdClose")) {
    setObjectName(QStringLiteral("frmAddIndex"));
    // The table name is read once, when the dialog opens.
    setWindowTitle(QStringLiteral("Add Index") + QStringLiteral(" to ") + designer_.TableName());
    setModal(true);
    // Available fields appear in alphabetical order whatever their order in the table.
    lstFields_->setSortingEnabled(true);
    lstFields_->addItems(designer_.FieldNames());
    chkPrimary_->setChecked(true);
    chkUnique_->setChecked(true);
    // Neither button is default or auto-default, so Enter presses no button here; in the
    // multi-line fields box it starts a new line.
    for (QPushButton* b : {cmdOK_, cmdClose_}) b->setAutoDefault(false);
    // Keeps the fields box to about four lines of the dialog's font.
    txtFields_->setMaximumHeight(fontMetrics().lineSpacing() * 4);

    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    nameLabel->setBuddy(txtIndexName_);
    auto* fieldsLabel = new QLabel(QStringLiteral("Indexed Fields:"), this);
    fieldsLabel->setBuddy(txtFields_);
    auto* availableLabel = new QLabel(QStringLiteral("Available Fields:"), this);
    availableLabel->setBuddy(lstFields_);
    auto* left = new QVBoxLayout;
    left->addWidget(nameLabel);
    left->addWidget(txtIndexName_);
    left->addWidget(fieldsLabel);
    left->addWidget(txtFields_);
    left->addWidget(chkPrimary_);
    left->addWidget(chkUnique_);
    left->addWidget(chkIgnoreNulls_);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(availableLabel);
    right->addWidget(lstFields_);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(Row({cmdOK_, cmdClose_}, Stretch::Before));

    // Each click appends that field to the fields text through AppendIndexField.
    connect(lstFields_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { FieldClicked(item->text()); });
    // OK needs both a name and at least one field; both boxes re-evaluate it on every change.
    connect(txtIndexName_, &QLineEdit::textChanged, this, &FrmAddIndex::UpdateOk);
    connect(txtFields_, &QPlainTextEdit::textChanged, this, &FrmAddIndex::UpdateOk);
    connect(cmdOK_, &QPushButton::clicked, this, &FrmAddIndex::Ok);
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::accept);

    // On a non-native file Primary and IgnoreNulls show greyed (partially checked and disabled),
    // overriding the Checked state set above; CheckOf then sends them as Greyed in every request.
    if (!designer_.Jet())
        for (QCheckBox* box : {chkPrimary_, chkIgnoreNulls_}) {
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
            box->setEnabled(false);
        }
    // Reset comes last so OK starts disabled.
    Reset();
}

void FrmAddIndex::UpdateOk() { cmdOK_->setEnabled(!txtIndexName_->text().isEmpty() && !txtFields_->toPlainText().isEmpty()); }

void FrmAddIndex::FieldClicked(const QString& field) { txtFields_->setPlainText(AppendIndexField(txtFields_->toPlainText(), field)); }

// On a native file the fields text is cleared and Unique is checked again; otherwise the fields
// text stays, so the next index starts from the same fields. Primary and IgnoreNulls are never
// reset here.
void FrmAddIndex::Reset() {
    txtIndexName_->clear();
    if (designer_.Jet()) {
        txtFields_->clear();
        chkUnique_->setChecked(true);
    }
    // Re-evaluated directly because clearing boxes that are already empty may emit no change
    // signal.
    UpdateOk();
}

// The status shows busy around the designer call. On success the owner gets the new name and the
// form resets; on a refusal every box keeps its text so the request can be corrected.
void FrmAddIndex::Ok() {
    if (!cmdOK_->isEnabled()) return;
    session_.Status().SetBusy(true);
    IndexRequest request;
    request.name = txtIndexName_->text();
    request.fields = txtFields_->toPlainText();
    request.primary = CheckOf(chkPrimary_);
    request.unique = CheckOf(chkUnique_);
    request.ignoreNulls = CheckOf(chkIgnoreNulls_);
    if (designer_.AddIndex(request)) {
        if (added_) added_(request.name);
        Reset();
    }
    txtIndexName_->setFocus();
    session_.Status().SetBusy(false);
}

}  // namespace veranth::tools
