/*
 * Builds the Query Builder form and its Join Tables dialog, where tables, shown fields, criteria,
 * joins, grouping, order and Top N are picked with the mouse. When the table selection changes,
 * entries_ is refilled from the chosen tables. The field box, the Fields to Show list and the
 * Group By and Order By boxes are all filled from entries_, so a row in any of them leads back to
 * one entry. Choices() turns the controls into a QueryChoices, and Assemble checks it with
 * QueryProblem and builds the statement. FrmJoin reads the builder's selected tables and writes
 * join conditions back through AddJoin and ClearJoins. ShowNewQueryBuilder keeps at most one
 * builder open in the MDI area.
 */
#include "tools/query_builder_window.h"

#include "browser/name_reuse.h"
#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/errors.h"
#include "platform/widgets/form_helpers.h"
#include "tools/table_design_layout.h"
#include "views/open_recordset.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace veranth::tools {
namespace {

// Placeholder put first in the Group By and Order By boxes. Because of it, Choices() subtracts one
// from their index to find the entry.
const QString kNone = QStringLiteral("(none)");

// Gives each label the object name "lblLabels(index)". The index numbers do not follow the layout
// order. The buddy ties the label to the control it names.
QLabel* Label(QWidget* parent, int index, const char* text, QWidget* buddy) {
    auto* label = new QLabel(QLatin1String(text), parent);
    label->setObjectName(QStringLiteral("lblLabels(%1)").arg(index));
    label->setBuddy(buddy);
    return label;
}

// The selected rows of a multi-select list, in list order.
QList<int> SelectedRows(const QListWidget* list) {
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows.append(i);
    return rows;
}

// The text box holds line breaks as "\n"; the criteria are written with CR LF between lines.
QString CriteriaText(const QPlainTextEdit* box) { return box->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }

}  // namespace

// Every control is created with the form as parent, so Qt deletes it with the form.
FrmQuery::FrmQuery(db::Session& session, QueryBuilderHooks hooks, QWidget* parent)
    : QWidget(parent),
      session_(session),
      hooks_(std::move(hooks)),
      lstTables_(Named(new QListWidget(this), "lstTables")),
      lstShowFields_(Named(new QListWidget(this), "lstShowFields")),
      cboField_(Named(new QComboBox(this), "cboField")),
      cboOperator_(Named(new QComboBox(this), "cboOperator")),
      cboValue_(Named(new QComboBox(this), "cboValue")),
      cmdAnd_(Named(new QPushButton(QStringLiteral("&And into Criteria"), this), "cmdAnd")),
      cmdOr_(Named(new QPushButton(QStringLiteral("&Or into Criteria"), this), "cmdOr")),
      cmdGetValues_(Named(new QPushButton(QStringLiteral("List &Possible Values"), this), "cmdGetValues")),
      txtCriteria_(Named(new QPlainTextEdit(this), "txtCriteria")),
      cboGroupByField_(Named(new QComboBox(this), "cboGroupByField")),
      cboOrderByField_(Named(new QComboBox(this), "cboOrderByField")),
      optAsc_(Named(new QRadioButton(QStringLiteral("Asc"), this), "optOrder(0)")),
      optDesc_(Named(new QRadioButton(QStringLiteral("Desc"), this), "optOrder(1)")),
      cmdJoin_(Named(new QPushButton(QStringLiteral("Set Table &Joins"), this), "cmdJoin")),
      lstJoinFields_(Named(new QListWidget(this), "lstJoinFields")),
      txtTopNValue_(Named(new QLineEdit(this), "txtTopNValue")),
      chkTopPercent_(Named(new QCheckBox(QStringLiteral("Top Percent"), this), "chkTopPercent")),
      cmdRunQuery_(Named(new QPushButton(QStringLiteral("&Run"), this), "cmdRunQuery")),
      cmdShowSQL_(Named(new QPushButton(QStringLiteral("&Show"), this), "cmdShowSQL")),
      cmdCopySQL_(Named(new QPushButton(QStringLiteral("Cop&y"), this), "cmdCopySQL")),
      cmdSaveQDF_(Named(new QPushButton(QStringLiteral("Sa&ve"), this), "cmdSaveQDF")),
      cmdClear_(Named(new QPushButton(QStringLiteral("C&lear"), this), "cmdClear")),
      cmdClose_(Named(new QPushButton(QStringLiteral("&Close"), this), "cmdClose")) {
    setObjectName(QStringLiteral("frmQuery"));
    setWindowTitle(QStringLiteral("Query Builder"));
    // The layout is built and the signals wired before any list is filled.
    Build();
    Connect();

    cboOperator_->addItems(CriteriaOperators());
    cboOperator_->setCurrentIndex(0);
    // An editable value box lets a value be typed that is not in the list. A typed entry that is
    // inserted goes in its sorted place.
    cboValue_->setEditable(true);
    cboValue_->setInsertPolicy(QComboBox::InsertAlphabetically);
    // Ascending is the default, so Choices() reports descending only when Desc is picked.
    optAsc_->setChecked(true);
    try {
        // Without an open database the table list stays empty.
        if (session_.database) lstTables_->addItems(BuilderTableNames(*session_.database));
        // NoUpdate makes row 0 current without selecting it. No selection change is signalled, so
        // no fields are loaded until the user selects a table.
        if (lstTables_->count() > 0) lstTables_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    } catch (const engine::EngineError& e) {
        // The names are read before addItems runs, so an engine error leaves the table list empty
        // and the form still opens.
        db::ShowError(session_, e);
    }
}

void FrmQuery::Build() {
    // With MultiSelection each click toggles a row without Ctrl, so several tables or fields can
    // be picked.
    lstTables_->setSelectionMode(QAbstractItemView::MultiSelection);
    lstShowFields_->setSelectionMode(QAbstractItemView::MultiSelection);

    auto* grid = new QGridLayout(this);
    // The builder cannot be resized: it keeps the size its controls need.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(3);
    // Tables and fields fill columns 0 and 1 over rows 1 to 5. Field, operator and value take
    // column 2. Criteria, the Group and Order row, the joins row and the buttons each span all
    // three columns below.
    grid->addWidget(Label(this, 3, "Tables:", lstTables_), 0, 0);
    grid->addWidget(lstTables_, 1, 0, 5, 1);
    grid->addWidget(Label(this, 4, "Fields to Show:", lstShowFields_), 0, 1);
    grid->addWidget(lstShowFields_, 1, 1, 5, 1);

    auto* criteriaBox = new QGridLayout;
    criteriaBox->addWidget(Label(this, 0, "Field Name:", cboField_), 0, 0);
    criteriaBox->addWidget(cboField_, 0, 1);
    criteriaBox->addWidget(Label(this, 1, "Operator:", cboOperator_), 1, 0);
    criteriaBox->addWidget(cboOperator_, 1, 1);
    criteriaBox->addWidget(Label(this, 2, "Value:", cboValue_), 2, 0);
    criteriaBox->addWidget(cboValue_, 2, 1);
    criteriaBox->setColumnStretch(1, 1);
    // The criteria boxes span rows 0 to 2 of column 2. The And/Or row and the possible-values
    // button sit under them in rows 3 and 4.
    grid->addLayout(criteriaBox, 0, 2, 3, 1);
    grid->addLayout(Row({cmdAnd_, cmdOr_}), 3, 2);
    grid->addWidget(cmdGetValues_, 4, 2);

    grid->addWidget(Label(this, 8, "Criteria:", txtCriteria_), 6, 0);
    grid->addWidget(txtCriteria_, 7, 0, 1, 3);

    auto* choices = new QHBoxLayout;
    choices->addWidget(Label(this, 5, "Group By:", cboGroupByField_));
    choices->addWidget(cboGroupByField_, 1);
    choices->addWidget(Label(this, 6, "Order By:", cboOrderByField_));
    choices->addWidget(cboOrderByField_, 1);
    choices->addWidget(optAsc_);
    choices->addWidget(optDesc_);
    grid->addLayout(choices, 8, 0, 1, 3);

    auto* joins = new QHBoxLayout;
    joins->addWidget(cmdJoin_);
    joins->addWidget(lstJoinFields_, 1);
    auto* top = new QVBoxLayout;
    top->addWidget(Label(this, 7, "Top N Value:", txtTopNValue_));
    top->addWidget(txtTopNValue_);
    top->addWidget(chkTopPercent_);
    joins->addLayout(top);
    grid->addLayout(joins, 9, 0, 1, 3);

    grid->addLayout(Row({cmdRunQuery_, cmdShowSQL_, cmdCopySQL_, cmdSaveQDF_, cmdClear_, cmdClose_}), 10, 0, 1, 3);
    // Equal stretch keeps the three columns the same width within the fixed form.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // Entries such as [Order Details].[Unit Price] need room to be read.
    for (QComboBox* box : {cboField_, cboValue_, cboGroupByField_, cboOrderByField_}) {
        // Box width comes from a minimum of 18 characters rather than from the longest entry, so a
        // long field list does not widen the form.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(18);
    }
    // Lists and text boxes would ask for far more room than the form has.
    for (QListWidget* list : {lstTables_, lstShowFields_}) list->setFixedSize(platform::TwipsToPixels(this, 2500), platform::TwipsToPixels(this, 1900));
    txtCriteria_->setFixedHeight(platform::TwipsToPixels(this, 1000));
    lstJoinFields_->setFixedHeight(platform::TwipsToPixels(this, 700));
    txtTopNValue_->setMaximumWidth(platform::TwipsToPixels(this, 1100));
}

void FrmQuery::Connect() {
    // Any change in table selection rebuilds every field list. This includes the change made by
    // Clear.
    connect(lstTables_, &QListWidget::itemSelectionChanged, this, &FrmQuery::TablesChosen);
    // activated is emitted only when the user picks a field, not on programmatic changes. Picking
    // another field drops the values listed for the previous one.
    connect(cboField_, &QComboBox::activated, this, [this] { cboValue_->clear(); });
    connect(cmdGetValues_, &QPushButton::clicked, this, &FrmQuery::ListPossibleValues);
    connect(cmdAnd_, &QPushButton::clicked, this, [this] { AddCriteria(CriteriaJoin::And); });
    connect(cmdOr_, &QPushButton::clicked, this, [this] { AddCriteria(CriteriaJoin::Or); });
    connect(cmdJoin_, &QPushButton::clicked, this, &FrmQuery::SetTableJoins);
    // The four statement buttons share Assemble and differ only in what is done with the
    // statement.
    connect(cmdRunQuery_, &QPushButton::clicked, this, [this] { Assemble(Mode::Run); });
    connect(cmdShowSQL_, &QPushButton::clicked, this, [this] { Assemble(Mode::Show); });
    connect(cmdCopySQL_, &QPushButton::clicked, this, [this] { Assemble(Mode::Copy); });
    connect(cmdSaveQDF_, &QPushButton::clicked, this, [this] { Assemble(Mode::Save); });
    connect(cmdClear_, &QPushButton::clicked, this, &FrmQuery::Clear);
    // Inside the MDI area the form's parent is its subwindow frame, so that frame is closed. A
    // form without a parent closes itself.
    connect(cmdClose_, &QPushButton::clicked, this, [this] { (parentWidget() ? parentWidget() : this)->close(); });
}

// Names come in list order, not click order, because SelectedRows walks the rows top to bottom.
// Clicking C and then A gives A, C.
QStringList FrmQuery::SelectedTables() const {
    QStringList tables;
    for (int row : SelectedRows(lstTables_)) tables.append(lstTables_->item(row)->text());
    return tables;
}

// Rebuilds entries_ and the four field controls from the tables now selected.
void FrmQuery::TablesChosen() {
    session_.Status().SetBusy(true);
    db::ShowStatus(session_, QStringLiteral("Updating Form Fields"), true);
    // Keeps the field box from emitting signals while it is emptied and refilled. The blocker is
    // released when the function returns.
    const QSignalBlocker blockField(cboField_);
    cboField_->clear();
    lstShowFields_->clear();
    cboGroupByField_->clear();
    cboOrderByField_->clear();
    cboValue_->clear();
    // entries_ is emptied before the read. If ListFieldEntries throws, the assignment never
    // happens and the lists stay consistent with an empty entries_.
    entries_.clear();
    // Placing (none) first puts entry i at index i+1 in Group By and Order By, but at index i in
    // the field box and the Fields to Show list.
    cboGroupByField_->addItem(kNone);
    cboOrderByField_->addItem(kNone);
    try {
        if (session_.database) entries_ = ListFieldEntries(*session_.database, SelectedTables());
    } catch (const engine::EngineError& e) {
        db::ShowError(session_, e);
    }
    // All four controls get the same text in the same order, so each row index maps to the same
    // entry.
    for (const FieldEntry& entry : entries_) {
        const QString text = entry.Text();
        cboField_->addItem(text);
        lstShowFields_->addItem(text);
        cboGroupByField_->addItem(text);
        cboOrderByField_->addItem(text);
    }
    // With no entries the field box stays at index -1, and ListPossibleValues and AddCriteria then
    // return at once.
    if (!entries_.empty()) cboField_->setCurrentIndex(0);
    // Group By and Order By go back to (none) after every rebuild.
    cboGroupByField_->setCurrentIndex(0);
    cboOrderByField_->setCurrentIndex(0);
    db::ShowStatus(session_, QString());
}

void FrmQuery::ListPossibleValues() {
    const int row = cboField_->currentIndex();
    // A field index outside entries_, such as -1 from an empty box, or no open database, does
    // nothing.
    if (row < 0 || row >= static_cast<int>(entries_.size()) || !session_.database) return;
    session_.Status().SetBusy(true);
    db::ShowStatus(session_, QStringLiteral("Getting Possible Values"), true);
    try {
        const PossibleValues found = ReadPossibleValues(*session_.database, entries_[static_cast<size_t>(row)]);
        cboValue_->clear();
        cboValue_->addItems(found.values);
        // The box's model is sorted, so the values appear in order whatever order they were read
        // in.
        cboValue_->model()->sort(0);
        // An empty result leaves nothing chosen, so the value must be typed.
        cboValue_->setCurrentIndex(found.values.isEmpty() ? -1 : 0);
        cboValue_->setFocus();
        db::ShowStatus(session_, QString());
        // Clearing the status first and then showing the note leaves only the note. It tells the
        // user the list stops at kPossibleValuesLimit values.
        if (found.more)
            db::ShowStatus(session_, QStringLiteral("The field holds more than %1 values: the first %1 read are listed").arg(kPossibleValuesLimit));
    } catch (const std::exception&) {
        // A field whose values cannot be listed leaves the value to be typed.
        db::ShowStatus(session_, QString());
        // Any exception, not only an engine error, lands here. The status is cleared and the value
        // box is emptied for typing.
        cboValue_->setEditText(QString());
    }
}

void FrmQuery::AddCriteria(CriteriaJoin join) {
    const int row = cboField_->currentIndex();
    // The same guard as ListPossibleValues: a valid field row and an open database are required.
    if (row < 0 || row >= static_cast<int>(entries_.size()) || !session_.database) return;
    const FieldEntry& entry = entries_[static_cast<size_t>(row)];
    engine::FieldType type = engine::FieldType::Text;
    try {
        // The field's type is looked up for AppendCriteriaLine. If the lookup fails, the error is
        // shown and nothing is added.
        type = EntryType(*session_.database, entry);
    } catch (const engine::EngineError& e) {
        db::ShowError(session_, e);
        return;
    }
    // The current criteria go in with CR LF line breaks, and the whole box is replaced by the
    // result.
    const CriteriaLineResult r = AppendCriteriaLine(CriteriaText(txtCriteria_), join, entry, type, cboOperator_->currentText(), cboValue_->currentText());
    // A non-empty refusal means no line was added. Focus goes to the value box so the value can be
    // corrected.
    if (!r.refusal.isEmpty()) {
        session_.Prompter().Inform(r.refusal, QStringLiteral("Veranth"), platform::MessageIcon::Exclamation);
        cboValue_->setFocus();
        return;
    }
    txtCriteria_->setPlainText(r.criteria);
    // Focus returns to the field box, ready for the next criteria line.
    cboField_->setFocus();
}

void FrmQuery::SetTableJoins() {
    // A join needs a pair of tables, so fewer than two selected tables only beeps and warns.
    if (SelectedRows(lstTables_).size() < 2) {
        session_.Prompter().Beep();
        session_.Prompter().Inform(QStringLiteral("You Must Have at Least 2 Tables Selected!"), QStringLiteral("Veranth"),
                                   platform::MessageIcon::Exclamation);
        return;
    }
    db::ShowStatus(session_, QStringLiteral("Choose Joins"), false);
    // The dialog lives on the stack and exec() blocks until it closes. Each join it adds goes
    // straight into lstJoinFields_ through AddJoin.
    FrmJoin dialog(session_, *this, this);
    // Places the dialog 1500 twips from the form's left and 1300 twips below the top of the
    // criteria box, mapped to screen coordinates.
    dialog.move(mapToGlobal(QPoint(platform::TwipsToPixels(this, 1500), txtCriteria_->y() + platform::TwipsToPixels(this, 1300))));
    dialog.exec();
    db::ShowStatus(session_, QString());
}

void FrmQuery::Clear() {
    // Clearing the selection signals a change, so TablesChosen empties entries_ and the field
    // lists. The join list and the Top Percent box are not touched here.
    lstTables_->clearSelection();
    txtCriteria_->clear();
    txtTopNValue_->clear();
}

void FrmQuery::AddJoin(const QString& condition) { lstJoinFields_->addItem(condition); }

void FrmQuery::ClearJoins() { lstJoinFields_->clear(); }

// Takes a snapshot of every control that the statement is built from.
QueryChoices FrmQuery::Choices() const {
    QueryChoices c;
    c.tables = SelectedTables();
    c.listed = entries_;
    // Shown fields follow list order. A row outside entries_ is skipped.
    for (int row : SelectedRows(lstShowFields_))
        if (row < static_cast<int>(entries_.size())) c.shown.push_back(entries_[static_cast<size_t>(row)]);
    c.criteria = CriteriaText(txtCriteria_);
    for (int i = 0; i < lstJoinFields_->count(); ++i) c.joins.append(lstJoinFields_->item(i)->text());
    // The Group By and Order By lists hold "(none)" before the entries.
    const auto chosen = [this](const QComboBox* box) -> std::optional<FieldEntry> {
        // Index 0, which is (none), becomes -1 and gives nullopt. Index 3 gives entries_[2].
        const int row = box->currentIndex() - 1;
        if (row < 0 || row >= static_cast<int>(entries_.size())) return std::nullopt;
        return entries_[static_cast<size_t>(row)];
    };
    c.groupBy = chosen(cboGroupByField_);
    c.orderBy = chosen(cboOrderByField_);
    // Asc and Desc share a parent, so Qt keeps them mutually exclusive and one check is enough.
    c.descending = optDesc_->isChecked();
    // Top N is passed as typed. A number of percent or rows is chosen by the check box.
    c.topN = txtTopNValue_->text();
    c.topPercent = chkTopPercent_->isChecked();
    return c;
}

void FrmQuery::Assemble(Mode mode) {
    const QueryChoices choices = Choices();
    // A non-empty problem text stops here, before any status or busy change.
    const QString problem = QueryProblem(choices);
    if (!problem.isEmpty()) {
        session_.Prompter().Inform(problem, QStringLiteral("Veranth"), platform::MessageIcon::Exclamation);
        return;
    }
    session_.Status().SetBusy(true);
    db::ShowStatus(session_, QStringLiteral("Building Query"), true);
    const QString statement = AssembleStatement(choices);
    switch (mode) {
    case Mode::Run:
        db::ShowStatus(session_, QStringLiteral("Running Query"), true);
        // The view reports its own failures; the builder keeps every choice.
        views::ViewQuery(session_, statement, true);
        break;
    case Mode::Show:
        db::ShowStatus(session_, QString());
        session_.Prompter().Inform(statement, QStringLiteral("SQL Query"));
        break;
    case Mode::Copy:
        // Copy does nothing when no hook was supplied.
        if (hooks_.copyToSqlWindow) hooks_.copyToSqlWindow(statement);
        break;
    case Mode::Save:
        db::ShowStatus(session_, QString());
        // The table list is refreshed only when the save reports success and a refresh hook
        // exists.
        if (browser::SaveStatementAsQuery(session_, statement) && hooks_.refreshTableList) hooks_.refreshTableList();
        break;
    }
    // The status is cleared after every mode, including Run and Copy, which leave it set above.
    db::ShowStatus(session_, QString());
}

void FrmQuery::closeEvent(QCloseEvent* event) {
    // Marks the form as closed before the base handler runs. ShowNewQueryBuilder reads this
    // through Unloaded() and does not close the form again.
    unloaded_ = true;
    QWidget::closeEvent(event);
}

// ---- frmJoin -------------------------------------------------------------------------------------

FrmJoin::FrmJoin(db::Session& session, FrmQuery& builder, QWidget* parent)
    : QDialog(parent),
      session_(session),
      builder_(builder),
      lstTables_(Named(new QListWidget(this), "lstTables")),
      lstFields1_(Named(new QListWidget(this), "lstFields1")),
      lstFields2_(Named(new QListWidget(this), "lstFields2")),
      cmdAddJoin_(Named(new QPushButton(QStringLiteral("&Add Join to Query"), this), "cmdAddJoin")),
      cmdClearJoins_(Named(new QPushButton(QStringLiteral("C&lear All Joins"), this), "cmdClearJoins")),
      cmdClose_(Named(new QPushButton(QStringLiteral("&Close"), this), "cmdClose")) {
    setObjectName(QStringLiteral("frmJoin"));
    setWindowTitle(QStringLiteral("Join Tables"));
    // The dialog is also shown with exec(), which runs it modally in any case.
    setModal(true);
    lstTables_->setSelectionMode(QAbstractItemView::MultiSelection);
    // The tables are copied once, in the builder's list order. Later changes in the builder do not
    // reach the dialog.
    lstTables_->addItems(builder_.SelectedTables());
    for (QListWidget* list : {lstTables_, lstFields1_, lstFields2_})
        list->setFixedSize(platform::TwipsToPixels(this, 2300), platform::TwipsToPixels(this, 2200));
    // Add Join stays disabled until a field is selected on each side.
    cmdAddJoin_->setEnabled(false);

    auto* layout = new QGridLayout(this);
    auto* tablesLabel = new QLabel(QStringLiteral("Select Table Pair:"), this);
    tablesLabel->setBuddy(lstTables_);
    layout->addWidget(tablesLabel, 0, 0);
    layout->addWidget(lstTables_, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Select Fields to Join on:"), this), 0, 1, 1, 2);
    layout->addWidget(lstFields1_, 1, 1);
    layout->addWidget(lstFields2_, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAddJoin_);
    buttons->addWidget(cmdClearJoins_);
    buttons->addStretch();
    buttons->addWidget(cmdClose_);
    layout->addLayout(buttons, 2, 0, 1, 3);

    connect(lstTables_, &QListWidget::itemSelectionChanged, this, &FrmJoin::TablesClicked);
    connect(lstFields1_, &QListWidget::itemSelectionChanged, this, &FrmJoin::FieldsClicked);
    connect(lstFields2_, &QListWidget::itemSelectionChanged, this, &FrmJoin::FieldsClicked);
    connect(cmdAddJoin_, &QPushButton::clicked, this, &FrmJoin::AddJoin);
    connect(cmdClearJoins_, &QPushButton::clicked, this, [this] { builder_.ClearJoins(); });
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::accept);
}

// The first two selected rows in list order become table1_ and table2_. Any further selected row
// is ignored.
void FrmJoin::TablesClicked() {
    const QList<int> rows = SelectedRows(lstTables_);
    table1_ = rows.size() > 0 ? lstTables_->item(rows[0])->text() : QString();
    table2_ = rows.size() > 1 ? lstTables_->item(rows[1])->text() : QString();
    lstFields1_->clear();
    lstFields2_->clear();
    // Field lists are filled only when a pair is chosen. With fewer than two tables they stay
    // empty.
    if (rows.size() >= 2 && session_.database) {
        try {
            // Only the bare field names are listed, not the entries' display text. JoinCondition
            // receives the table names separately.
            for (const FieldEntry& e : ListFieldEntries(*session_.database, {table1_})) lstFields1_->addItem(e.field);
            for (const FieldEntry& e : ListFieldEntries(*session_.database, {table2_})) lstFields2_->addItem(e.field);
        } catch (const engine::EngineError& e) {
            db::ShowError(session_, e);
        }
    }
    // The lists were just cleared, so this recheck disables Add Join until new fields are picked.
    FieldsClicked();
}

void FrmJoin::FieldsClicked() {
    // The current item must also be selected. A row can be current after a click that deselected
    // it.
    cmdAddJoin_->setEnabled(lstFields1_->currentItem() && lstFields1_->currentItem()->isSelected() && lstFields2_->currentItem() &&
                            lstFields2_->currentItem()->isSelected());
}

void FrmJoin::AddJoin() {
    // Guards direct calls, such as from tests, made while no field pair is chosen.
    if (!cmdAddJoin_->isEnabled()) return;
    builder_.AddJoin(JoinCondition(table1_, lstFields1_->currentItem()->text(), table2_, lstFields2_->currentItem()->text()));
    // Clearing the table selection runs TablesClicked, which empties both field lists and disables
    // Add Join, ready for the next pair.
    lstTables_->clearSelection();
}

// ---- New Query -----------------------------------------------------------------------------------

FrmQuery* ShowNewQueryBuilder(db::Session& session, QMdiArea* area, QPointer<FrmQuery>& current, QueryBuilderHooks hooks) {
    // QPointer is null once the old form is deleted. Otherwise the old form's frame, or the form
    // itself, is closed unless it already had its close event.
    if (current && !current->Unloaded()) (current->parentWidget() ? current->parentWidget() : current.data())->close();
    // The new form is made without a parent. addSubWindow places it in a new frame.
    current = new FrmQuery(session, std::move(hooks));
    QMdiSubWindow* frame = area->addSubWindow(current);
    // Closing the frame deletes it and the form inside it, which also nulls current.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // The maximize button is removed because the form has a fixed size.
    frame->setWindowFlags(frame->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    // The form is shown before the frame is measured, so the fixed-size layout has set the form's
    // size.
    current->show();
    // The frame takes the form's fixed size, so it cannot be resized either.
    frame->setFixedSize(frame->sizeHint());
    // Centres the frame horizontally at the top of the area, clamped at 0. A viewport 800 wide
    // with a frame 500 wide gives x = 150.
    frame->move(std::max(0, (area->viewport()->width() - frame->width()) / 2), 0);
    area->setActiveSubWindow(frame);
    return current;
}

}  // namespace veranth::tools
