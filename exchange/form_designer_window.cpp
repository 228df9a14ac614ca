/*
 * Builds the Data Form Designer window and passes each user action to the FormDesigner in
 * designer_, which holds the two field lists and their current indexes. Most actions follow the
 * same order: TakeSelections copies the widgets' current rows into the designer's FieldLists, the
 * designer changes its state, and ShowLists redraws both list widgets from that state. Editing the
 * record source text calls SourceEdited. Picking an entry or leaving the box calls SourceChosen. A
 * successful build emits FormBuilt and clears the name and source for the next form.
 */
#include "exchange/form_designer_window.h"

#include "db/session.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace veranth::exchange {
namespace {

// Auto-default is turned off so a button that takes the focus does not become the button Enter
// presses.
QPushButton* Button(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// One selection per list matches FieldLists, which keeps a single current index for each list.
QListWidget* List(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

}  // namespace

FrmDFD::FrmDFD(db::Session& session, QWidget* parent)
    : QWidget(parent), designer_(session), txtFormName_(new QLineEdit(this)),
      cboRecordSource_(new QComboBox(this)), lstAll_(List(this, "lstAll")), lstSelected_(List(this, "lstSelected")),
      cmdBuildForm_(Button(this, QStringLiteral("cmdBuildForm"), QStringLiteral("&Build the Form"))) {
    setObjectName(QStringLiteral("frmDFD"));
    setWindowTitle(QStringLiteral("Data Form Designer"));
    txtFormName_->setObjectName(QStringLiteral("txtFormName"));
    cboRecordSource_->setObjectName(QStringLiteral("cboRecordSource"));
    // The box is editable so a SQL statement can be typed; NoInsert keeps typed text out of the
    // item list, which holds only the designer's Sources.
    cboRecordSource_->setEditable(true);
    cboRecordSource_->setInsertPolicy(QComboBox::NoInsert);
    cboRecordSource_->setMaxVisibleItems(20);
    const QString hint = QStringLiteral("Select a Table/QueryDef from the list or enter a SQL statement.");
    cboRecordSource_->setToolTip(hint);
    cboRecordSource_->lineEdit()->setPlaceholderText(hint);
    cboRecordSource_->addItems(designer_.Sources());
    // Starting with no entry chosen leaves the text empty, so SourceLeft returns early until the
    // user picks or types something.
    cboRecordSource_->setCurrentIndex(-1);
    // Focus-out is watched on the box's line edit, where the typing happens; eventFilter turns it
    // into SourceLeft.
    cboRecordSource_->lineEdit()->installEventFilter(this);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Form Name (w/o Extension):"), this), 0, 0);
    top->addWidget(txtFormName_, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("RecordSource:"), this), 1, 0);
    top->addWidget(cboRecordSource_, 1, 1);
    top->setColumnStretch(1, 1);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    // Each button's name comes from its position in this table, so ">" is cmdMoveFields(0) and "<"
    // is cmdMoveFields(3); reordering the table renames the buttons.
    const struct {
        const char* text;
        void (FieldLists::*move)();
    } kMoves[] = {{">", &FieldLists::MoveOne}, {">>", &FieldLists::MoveAll}, {"<<", &FieldLists::RemoveAll}, {"<", &FieldLists::RemoveOne}};
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = Button(this, QStringLiteral("cmdMoveFields(%1)").arg(i), QLatin1String(kMoves[i].text));
        // The member pointer is copied into the lambda by value because kMoves lives only until
        // the constructor returns.
        const auto move = kMoves[i].move;
        connect(b, &QPushButton::clicked, this, [this, move] { Move(move); });
        moves->addWidget(b);
    }
    moves->addStretch();

    auto* order = new QVBoxLayout;
    order->addStretch();
    QPushButton* up = Button(this, QStringLiteral("cmdUp"), QString());
    up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    up->setToolTip(QStringLiteral("Move the field up"));
    QPushButton* down = Button(this, QStringLiteral("cmdDown"), QString());
    down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    down->setToolTip(QStringLiteral("Move the field down"));
    connect(up, &QPushButton::clicked, this, [this] { Move(&FieldLists::Up); });
    connect(down, &QPushButton::clicked, this, [this] { Move(&FieldLists::Down); });
    order->addWidget(up);
    order->addWidget(down);
    order->addStretch();

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Available Fields:"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Included Fields:"), this), 0, 2);
    lists->addWidget(lstAll_, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(lstSelected_, 1, 2);
    lists->addLayout(order, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBuildForm_);
    QPushButton* close = Button(this, QStringLiteral("cmdClose"), QStringLiteral("&Close"));
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(520, 360);

    // editTextChanged also fires when the code sets the text; showing_ stops that case so
    // BuildForm can call SourceEdited and ShowLists itself.
    connect(cboRecordSource_, &QComboBox::editTextChanged, this, [this] {
        if (showing_) return;
        designer_.SourceEdited();
        ShowLists();
    });
    // Choosing an entry from the list commits it at once, without waiting for the box to lose
    // focus.
    connect(cboRecordSource_, &QComboBox::activated, this, [this] { SourceLeft(); });
    connect(lstAll_, &QListWidget::itemDoubleClicked, this, [this] { Move(&FieldLists::MoveOne); });
    connect(lstSelected_, &QListWidget::itemDoubleClicked, this, [this] { Move(&FieldLists::RemoveOne); });
    connect(cmdBuildForm_, &QPushButton::clicked, this, &FrmDFD::BuildForm);
    // Close is the window's Cancel: Escape presses it. In the work area the frame is what closes.
    const auto closeWindow = [this] { (qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : static_cast<QWidget*>(this))->close(); };
    connect(close, &QPushButton::clicked, this, closeWindow);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, closeWindow);
}

// The event is always passed on, so the line edit still handles its own focus change after
// SourceLeft runs.
bool FrmDFD::eventFilter(QObject* watched, QEvent* event) {
    // The list dropping down takes the focus too, but the user has not left the box.
    if (watched == cboRecordSource_->lineEdit() && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        SourceLeft();
    return QWidget::eventFilter(watched, event);
}

// An empty box means there is no source to choose, so the lists are left as they are. The rows on
// screen are stored first so the designer has them when it takes the new source.
void FrmDFD::SourceLeft() {
    const QString text = cboRecordSource_->currentText();
    if (text.isEmpty()) return;
    TakeSelections();
    designer_.SourceChosen(text);
    ShowLists();
}

// currentRow gives -1 when no row is current, and that value goes into the indexes unchanged.
void FrmDFD::TakeSelections() {
    designer_.Lists().allIndex = lstAll_->currentRow();
    designer_.Lists().selectedIndex = lstSelected_->currentRow();
}

void FrmDFD::ShowLists() {
    const FieldLists& l = designer_.Lists();
    // The blocker keeps clear, addItems and setCurrentRow from emitting the list's signals while
    // it is refilled; an index of -1 leaves no row current.
    const auto fill = [](QListWidget* list, const QStringList& names, int index) {
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(names);
        list->setCurrentRow(index);
    };
    fill(lstAll_, l.all, l.allIndex);
    fill(lstSelected_, l.selected, l.selectedIndex);
}

// The member acts on the indexes stored by TakeSelections, so the user's current rows must be
// copied in before the call.
void FrmDFD::Move(void (FieldLists::*move)()) {
    TakeSelections();
    (designer_.Lists().*move)();
    ShowLists();
}

// Check gets the rows as they stand, and the lists are redrawn after Check fails and after Build,
// to show whatever the designer's lists then hold.
void FrmDFD::BuildForm() {
    TakeSelections();
    const QString name = txtFormName_->text();
    const QString source = cboRecordSource_->currentText();
    if (!designer_.Check(name, source)) {
        // A failed check with an empty name moves the focus to the name box; other failures leave
        // the focus where it is.
        if (name.isEmpty()) txtFormName_->setFocus();
        ShowLists();
        return;
    }
    const std::optional<QString> folder = designer_.TargetFolder();
    // With no target folder the build stops before Build and nothing on screen changes.
    if (!folder) return;
    const std::optional<BuiltForm> built = designer_.Build(name, source, *folder);
    ShowLists();
    // A failed build keeps the name and source so the user can change them and build again.
    if (!built) return;
    Q_EMIT FormBuilt(built->formName, built->files);
    txtFormName_->clear();
    // showing_ mutes the editTextChanged handler for this clear, and SourceEdited and ShowLists
    // then run once here instead.
    showing_ = true;
    cboRecordSource_->setEditText(QString());
    showing_ = false;
    designer_.SourceEdited();
    ShowLists();
    txtFormName_->setFocus();
}

}  // namespace veranth::exchange
