/*
 * Implements the bound data control: four arrow buttons around a caption, an owned recordset, and
 * a list of widget-to-field bindings plus row editors whose pending changes it tracks. A user move
 * runs UserMove: LeaveRow finishes typing, raises Validate and then saves or cancels; Move
 * repositions the recordset; Repositioned reloads every bound widget and emits Reposition. Refresh
 * and SetRecordset replace the recordset and end in the same Repositioned step. Binding flags are
 * set by the widgets' edit signals and cleared whenever rows are reloaded or saved. A session must
 * be given before any call that reaches SessionOrFail.
 */
#include "views/data_control.h"

#include "db/session.h"
#include "db/transactions.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "views/memo_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>

namespace veranth::views {

using engine::EngineError;
using engine::Value;

namespace {

// Maps the RecordsetType property (0 Table, 2 Snapshot) to the engine type; any other value,
// including 1 and out-of-range numbers, opens a Dynaset.
engine::RecordsetType EngineType(int recordsetType) {
    switch (recordsetType) {
    case 0: return engine::RecordsetType::Table;
    case 2: return engine::RecordsetType::Snapshot;
    default: return engine::RecordsetType::Dynaset;
    }
}

// The reverse of EngineType. ForwardOnly reports as 2 because the property has no forward-only
// value; SetRecordset keeps forward-only in the options bit instead.
int ControlType(engine::RecordsetType type) {
    switch (type) {
    case engine::RecordsetType::Table: return 0;
    case engine::RecordsetType::Snapshot:
    case engine::RecordsetType::ForwardOnly: return 2;
    default: return 1;
    }
}

// With no focus policy, clicking an arrow leaves focus in the bound widget being edited.
QToolButton* ArrowButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

bool IsTextual(engine::FieldType type) { return type == engine::FieldType::Text || type == engine::FieldType::Memo; }

}  // namespace

// Only the session's address is kept, so the session must outlive the control.
DataControl::DataControl(db::Session& session, QWidget* parent) : DataControl(parent) { session_ = &session; }

DataControl::DataControl(QWidget* parent) : QWidget(parent), caption_(new QLabel(this)) {
    first_ = ArrowButton(this, "cmdMoveFirst", QStringLiteral("|<"));
    previous_ = ArrowButton(this, "cmdMovePrevious", QStringLiteral("<"));
    next_ = ArrowButton(this, "cmdMoveNext", QStringLiteral(">"));
    last_ = ArrowButton(this, "cmdMoveLast", QStringLiteral(">|"));
    caption_->setObjectName(QStringLiteral("lblCaption"));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFrameShape(QFrame::StyledPanel);
    // Right-button releases belong to the control, not to its caption.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(first_);
    layout->addWidget(previous_);
    layout->addWidget(caption_, 1);
    layout->addWidget(next_);
    layout->addWidget(last_);
    // The buttons go through the public Move methods, so a click runs the full Validate, save,
    // move and reposition cycle.
    connect(first_, &QToolButton::clicked, this, &DataControl::MoveFirst);
    connect(previous_, &QToolButton::clicked, this, &DataControl::MovePrevious);
    connect(next_, &QToolButton::clicked, this, &DataControl::MoveNext);
    connect(last_, &QToolButton::clicked, this, &DataControl::MoveLast);
}

// A control built for uic without SetSession throws an engine error naming itself here instead of
// dereferencing null.
db::Session& DataControl::SessionOrFail() const {
    if (!session_)
        throw EngineError::withDescription(91, QStringLiteral("The data control %1 was given no session.").arg(objectName()));
    return *session_;
}

// The recordset is closed even if other holders still share the pointer.
DataControl::~DataControl() {
    if (recordset_) recordset_->close();
}

// Either the options bit or the recordset's own type is enough; SetRecordset uses this to disable
// first, previous and last, leaving only next.
bool DataControl::ForwardOnly() const {
    return (options_ & engine::rs_option::kForwardOnly) ||
           (recordset_ && recordset_->type() == engine::RecordsetType::ForwardOnly);
}

int DataControl::EditMode() const { return recordset_ ? static_cast<int>(recordset_->editMode()) : 0; }

QString DataControl::Caption() const { return caption_->text(); }

void DataControl::SetCaption(const QString& caption) { caption_->setText(caption); }

// The old recordset is closed only when a different one arrives, so passing the same pointer again
// just rereads its properties and reloads the widgets.
void DataControl::SetRecordset(std::shared_ptr<engine::Recordset> recordset) {
    if (recordset_ && recordset_ != recordset) recordset_->close();
    recordset_ = std::move(recordset);
    if (recordset_) {
        // The recordset's name, type and database overwrite the control's properties, so a later
        // Refresh reopens what is shown now rather than what was designed.
        recordSource_ = recordset_->name();
        recordsetType_ = ControlType(recordset_->type());
        // The forward-only bit is only added here, never cleared; Refresh restores the options it
        // had before the call.
        if (recordset_->type() == engine::RecordsetType::ForwardOnly) options_ |= engine::rs_option::kForwardOnly;
        // The session's database is used only when the control has none, as when the caller opened
        // the recordset itself.
        if (!database_ && session_ && session_->database) database_ = session_->database;
        if (database_) {
            databaseName_ = database_->name();
            connect_ = database_->connect();
        }
    }
    const bool scrolls = !ForwardOnly();
    first_->setEnabled(scrolls);
    previous_->setEnabled(scrolls);
    last_->setEnabled(scrolls);
    // Grids hear RecordsetReplaced before Repositioned refills the widgets and emits Reposition.
    for (Binding& b : bindings_) b.changed = false;
    Q_EMIT RecordsetReplaced();
    Repositioned();
}

// Reuses an open database whose name and connect string match the properties, first the control's
// own, then the session's. Otherwise it opens one in the session's workspace, or the engine's
// default workspace if the session has none, with the Exclusive and ReadOnly properties. Changing
// DatabaseName or Connect therefore forces a fresh open.
std::shared_ptr<engine::Database> DataControl::DatabaseFor() {
    auto same = [&](const std::shared_ptr<engine::Database>& db) {
        return db && db->isOpen() && db->name() == databaseName_ && db->connect() == connect_;
    };
    if (same(database_)) return database_;
    db::Session& session = SessionOrFail();
    if (same(session.database)) return session.database;
    auto workspace = session.workspace ? session.workspace : session.Engine().defaultWorkspace();
    return workspace->openDatabase(databaseName_, exclusive_, readOnly_, connect_);
}

// Any throw comes before the control changes, so the old recordset stays until the new one is
// open.
void DataControl::Refresh() {
    auto database = DatabaseFor();
    int options = options_;
    engine::RecordsetType type = EngineType(recordsetType_);
    // A Snapshot with the forward-only option opens as ForwardOnly; Table or Dynaset keep their
    // type and only pass the bit in options.
    if (type == engine::RecordsetType::Snapshot && (options & engine::rs_option::kForwardOnly))
        type = engine::RecordsetType::ForwardOnly;
    auto fresh = database->openRecordset(recordSource_, type, options);
    database_ = database;
    // The options stay exactly as set, even if the engine returned a forward-only recordset and
    // SetRecordset added the bit.
    const int keepOptions = options_;
    SetRecordset(std::move(fresh));
    options_ = keepOptions;
}

// Only edited bindings whose widget still exists are written, so untouched fields keep the row's
// values.
void DataControl::WriteChangedFields() {
    for (const Binding& b : bindings_) {
        if (!b.changed || !b.control) continue;
        auto field = recordset_->field(b.field);
        field->setValue(BoundValue(b.control, IsTextual(field->type())));
    }
}

DataControlSource DataControl::Source() const {
    return {databaseName_, connect_, recordSource_, tag_, exclusive_, readOnly_, recordsetType_, options_, bofAction_, eofAction_};
}

// Only stores the properties; nothing reopens until Refresh.
void DataControl::SetSource(const DataControlSource& source) {
    databaseName_ = source.databaseName;
    connect_ = source.connect;
    recordSource_ = source.recordSource;
    tag_ = source.tag;
    exclusive_ = source.exclusive;
    readOnly_ = source.readOnly;
    recordsetType_ = source.recordsetType;
    options_ = source.options;
    bofAction_ = source.bofAction;
    eofAction_ = source.eofAction;
}

void DataControl::UpdateRecord() {
    if (!recordset_) return;
    // Each write is noted at once: inside the user's transaction it stays pending even when a
    // later step of the same update fails.
    for (RowEditor* e : editors_)
        if (e->RowEdited()) {
            e->SaveRow();
            db::NoteDataChanged(SessionOrFail());
        }
    // A row not yet in Edit or Add enters Edit only if some binding changed, so a save from
    // editors alone leaves the recordset alone. A row already in Edit or Add is always updated,
    // even with nothing changed, which commits a row started by EOFAction 2.
    if (recordset_->editMode() == engine::EditMode::None) {
        if (!BindingsChanged()) return;
        recordset_->edit();
    }
    WriteChangedFields();
    recordset_->update();
    db::NoteDataChanged(SessionOrFail());
    // Skipped on any throw, so the flags stay set and the changes can be saved again. Clearing
    // also makes every editor DropRow, after they saved above.
    SetDataChanged(false);
}

// The current row is left deleted; moving off it and calling Repositioned is the caller's job.
void DataControl::DeleteRecord() {
    if (!recordset_) return;
    recordset_->remove();
    db::NoteDataChanged(SessionOrFail());
}

void DataControl::UpdateControls() {
    const bool adding = recordset_ && recordset_->editMode() == engine::EditMode::Add;
    // Widgets show null when the recordset is missing, closed, at BOF or at EOF, except while a
    // new row is being added.
    const bool onRow = recordset_ && recordset_->isOpen() && !recordset_->bof() && !recordset_->eof();
    for (Binding& b : bindings_) {
        b.changed = false;
        if (!b.control) continue;
        Value v = Value::null();
        if (adding || onRow) {
            try {
                v = recordset_->field(b.field)->value();
            } catch (const EngineError&) {
                // A row deleted by someone else shows blank.
            }
        }
        // QPlainTextEdit's textChanged also fires on programmatic changes; blocking signals keeps
        // the reload from marking the binding changed again.
        const QSignalBlocker quiet(b.control);
        ShowBoundValue(b.control, v);
    }
}

void DataControl::Repositioned() {
    UpdateControls();
    Q_EMIT Reposition();
}

// The handler may set response to kDataErrContinue to suppress the message; without a session
// nothing is shown.
void DataControl::RaiseError(const EngineError& error) {
    int response = kDataErrDisplay;
    Q_EMIT Error(error.number(), error.description(), &response);
    if (response != kDataErrContinue && session_)
        session_->Prompter().Inform(error.description(), QStringLiteral("Veranth"), platform::MessageIcon::Exclamation);
}

// Nothing open means true with no Validate. FinishTyping comes first so a half-typed cell counts
// in DataChanged. A handler that sets save with nothing changed still saves nothing. When not
// saving, a pending Edit or Add is cancelled, so a row from AddNew disappears. A failed save is
// reported through RaiseError and returns false with the flags untouched.
bool DataControl::LeaveRow(int action) {
    if (!recordset_ || !recordset_->isOpen()) return true;
    for (RowEditor* e : editors_) e->FinishTyping();
    bool save = DataChanged();
    Q_EMIT Validate(action, &save);
    try {
        if (save && DataChanged()) {
            UpdateRecord();
        } else if (recordset_->editMode() != engine::EditMode::None) {
            recordset_->cancelUpdate();
        }
    } catch (const EngineError& e) {
        RaiseError(e);
        return false;
    }
    SetDataChanged(false);
    return true;
}

void DataControl::Move(int action) {
    engine::Recordset& rs = *recordset_;
    const bool empty = rs.bof() && rs.eof();
    switch (action) {
    case data_action::kMoveFirst:
        rs.moveFirst();
        break;
    case data_action::kMoveLast:
        rs.moveLast();
        break;
    case data_action::kMovePrevious:
        // With BOFAction 0, MovePrevious on the first row steps to BOF and moveFirst brings it
        // back, so the user stays on row 1. With 1 it stays at BOF, and a further MovePrevious
        // does nothing.
        if (empty || rs.bof()) break;
        rs.movePrevious();
        if (rs.bof() && bofAction_ == 0) rs.moveFirst();
        break;
    case data_action::kMoveNext:
        if (!empty && !rs.eof()) rs.moveNext();
        // Past the last row, EOFAction 0 returns to it, and 2 starts a new row if the recordset is
        // updatable; otherwise it stays at EOF. An empty recordset never moves here, but EOFAction
        // 2 can still add a row.
        if (rs.eof()) {
            if (eofAction_ == 0 && !empty) rs.moveLast();
            else if (eofAction_ == 2 && rs.updatable()) rs.addNew();
        }
        break;
    default:
        break;
    }
}

// A failed save stops the move. A failed move is reported, but Repositioned still runs, so the
// widgets show wherever the recordset ended up.
void DataControl::UserMove(int action) {
    if (!recordset_ || !recordset_->isOpen()) return;
    if (!LeaveRow(action)) return;
    try {
        Move(action);
    } catch (const EngineError& e) {
        RaiseError(e);
    }
    Repositioned();
}

void DataControl::MoveFirst() { UserMove(data_action::kMoveFirst); }
void DataControl::MovePrevious() { UserMove(data_action::kMovePrevious); }
void DataControl::MoveNext() { UserMove(data_action::kMoveNext); }
void DataControl::MoveLast() { UserMove(data_action::kMoveLast); }

void DataControl::Bind(QWidget* control, const QString& dataField) {
    if (!control) return;
    // Rebinding a widget only changes its field, since its edit signal is already connected.
    for (Binding& b : bindings_)
        if (b.control == control) {
            b.field = dataField;
            control->setProperty("DataField", dataField);
            return;
        }
    bindings_.push_back({control, dataField, false});
    control->setProperty("DataField", dataField);
    // The lambda looks the binding up by widget on each call because push_back may move the
    // vector's elements. Widgets of unlisted types are shown but never marked, so they are never
    // written back.
    auto mark = [this, control] {
        for (Binding& b : bindings_)
            if (b.control == control) b.changed = true;
    };
    if (auto* box = qobject_cast<QLineEdit*>(control)) connect(box, &QLineEdit::textEdited, this, mark);
    else if (auto* memo = qobject_cast<MemoBox*>(control)) connect(memo, &MemoBox::Edited, this, mark);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) connect(memo, &QPlainTextEdit::textChanged, this, mark);
    else if (auto* check = qobject_cast<QCheckBox*>(control)) connect(check, &QCheckBox::clicked, this, mark);
    else if (auto* picture = qobject_cast<BoundPicture*>(control)) connect(picture, &BoundPicture::Changed, this, mark);
    else if (auto* ole = qobject_cast<BoundOle*>(control)) connect(ole, &BoundOle::Changed, this, mark);
}

void DataControl::BindChildren(QWidget* root) {
    if (!root) return;
    // Searches all descendants, not just direct children, and compares DataSource with the object
    // name without regard to case.
    for (QWidget* child : root->findChildren<QWidget*>()) {
        const QVariant source = child->property("DataSource");
        if (source.isValid() && source.toString().compare(objectName(), Qt::CaseInsensitive) == 0)
            Bind(child, child->property("DataField").toString());
    }
}

void DataControl::UnbindAll() {
    for (Binding& b : bindings_)
        if (b.control) {
            // Drops every connection from the widget to this control, not only the edit signal
            // Bind made; destroyed widgets fail the QPointer check and are skipped.
            disconnect(b.control, nullptr, this, nullptr);
            b.control->setProperty("DataField", QString());
        }
    bindings_.clear();
}

QString DataControl::DataField(const QWidget* control) const {
    for (const Binding& b : bindings_)
        if (b.control == control) return b.field;
    return QString();
}

bool DataControl::DataChanged() const {
    for (const Binding& b : bindings_)
        if (b.changed && b.control) return true;
    for (const RowEditor* e : editors_)
        if (e->RowEdited()) return true;
    return false;
}

// Removes every occurrence, so an editor attached twice is fully detached.
void DataControl::DetachRowEditor(RowEditor* editor) { editors_.erase(std::remove(editors_.begin(), editors_.end(), editor), editors_.end()); }

// True marks every binding, so the next save writes all bound fields; only false reaches the
// editors, which drop their pending changes.
void DataControl::SetDataChanged(bool changed) {
    for (Binding& b : bindings_) b.changed = changed;
    if (!changed)
        for (RowEditor* e : editors_) e->DropRow();
}

// Unlike DataChanged, row editors are ignored; UpdateRecord uses this after the editors have
// saved.
bool DataControl::BindingsChanged() const {
    for (const Binding& b : bindings_)
        if (b.changed && b.control) return true;
    return false;
}

void DataControl::mouseReleaseEvent(QMouseEvent* event) {
    Q_EMIT MouseUp(event->button(), event->modifiers());
    QWidget::mouseReleaseEvent(event);
}

}  // namespace veranth::views
