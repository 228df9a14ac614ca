/*
 * Drives the table-object view: one table-type recordset shown a row at a time in field boxes. The
 * form moves with keys, seeks on the current index, filters into a new dynaset window, and adds,
 * edits, updates, cancels and deletes rows. rowCount_ is taken from the recordset at Load and then
 * adjusted by hand on each add and delete. Add and Edit remember a bookmark so Cancel can return
 * to it, and RecordChange tracks a change in progress, which stops key navigation. Free helpers
 * build index-list entries, key moves and layout sizes.
 */
#include "views/table_obj_view.h"

#include "db/error_report.h"
#include "db/session.h"
#include "db/shell_windows.h"
#include "db/status.h"
#include "db/transactions.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "engine/tabledef.h"
#include "views/display_record.h"
#include "views/name_helpers.h"

#include <Qt>

#include <algorithm>
#include <limits>
#include <optional>

namespace veranth::views {
namespace {

using engine::EngineError;
using platform::MessageIcon;
using platform::MessageResult;

// A negative count becomes 0, and one beyond the int32 range becomes its maximum.
std::int32_t ClampRowCount(std::int64_t n) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

QStringList IndexListEntries(engine::TableDef& table) {
    QStringList entries;
    for (int i = 0; i < table.indexes().count(); ++i) {
        auto index = table.indexes().item(i);
        // An entry reads name:fields:Unique or Non-Unique, with :Primary added for the primary
        // index. IndexNameOfEntry takes back the text before the first colon.
        QString entry = index->name() + QLatin1Char(':') + index->fields() +
                        (index->unique() ? QStringLiteral(":Unique") : QStringLiteral(":Non-Unique"));
        if (index->primary()) entry += QStringLiteral(":Primary");
        entries << entry;
    }
    return entries;
}

QString IndexNameOfEntry(const QString& entry) { return entry.section(QLatin1Char(':'), 0, 0); }

// Ctrl turns Up and Down into jumps to the first and last row. Every other key gives None, so the
// caller leaves it alone.
TableMove TableKeyMove(int key, bool control) {
    switch (key) {
    case Qt::Key_Up: return control ? TableMove::First : TableMove::Previous;
    case Qt::Key_Down: return control ? TableMove::Last : TableMove::Next;
    case Qt::Key_Home: return TableMove::First;
    case Qt::Key_End: return TableMove::Last;
    default: return TableMove::None;
    }
}

TableFormSize TableObjFormSize(int fieldCount) {
    TableFormSize s;
    // More than ten fields fix the height and add a scroll bar. With fewer, the height is 340 per
    // field plus one, over a 1600 base: 5 fields give 6*340+1600 = 3640. With 12 fields scrollMax
    // is 3400-4080 = -680.
    if (fieldCount > 10) {
        s.height = 4668;
        s.scrollBar = true;
        s.scrollMin = 900;
        s.scrollMax = 3400 - fieldCount * 340;
    } else {
        s.height = (fieldCount + 1) * 340 + 1600;
    }
    return s;
}

TableStripLayout TableObjStripLayout(int formWidth, int formHeight) {
    TableStripLayout strip;
    // The strip sits 650 units above the form's bottom. A width of 6000 gives a status width of
    // 4400, Next at 5145 and Last at 5515.
    strip.stripTop = formHeight - 650;
    strip.statusWidth = formWidth - 1600;
    strip.nextLeft = strip.statusWidth + 745;
    strip.lastLeft = strip.nextLeft + 370;
    return strip;
}

QString TableFilterStatement(const QString& tableName, const QString& expression) {
    return QStringLiteral("select * from ") + BracketName(tableName) + QStringLiteral(" where ") + expression;
}

TableObjForm::TableObjForm(db::Session& session, std::shared_ptr<engine::Recordset> recordset, TableObjView& view)
    : session_(session), recordset_(std::move(recordset)), view_(view), boxes_(session, view), change_(view, boxes_) {
    if (recordset_) tableName_ = recordset_->name();
}

int TableObjForm::FieldCount() const { return recordset_->fields().count(); }

QStringList TableObjForm::IndexEntries() const {
    if (!session_.database) return {};
    try {
        return IndexListEntries(*session_.database->tableDefs().item(tableName_));
    } catch (const EngineError&) {
        return {};
    }
}

bool TableObjForm::Load(const QString& firstIndexEntry) {
    try {
        session_.Status().SetBusy(true);
        db::ShowStatus(session_, QStringLiteral("Opening Table"), true);
        // Pessimistic locking where the file supports it, so two users never both edit a row.
        if (session_.connection.dataType == QLatin1String(db::kAccessDataType)) recordset_->setLockEdits(true);
        // Counted once here; Update and Delete keep it in step afterwards.
        rowCount_ = ClampRowCount(recordset_->recordCount());
        // The first index, when there is one, orders the rows from the start.
        if (!firstIndexEntry.isEmpty() && IndexNameOfEntry(firstIndexEntry) != recordset_->index())
            recordset_->setIndex(IndexNameOfEntry(firstIndexEntry));
        Display();
        boxes_.ClearChanged();
        session_.Status().SetBusy(false);
        db::ShowStatus(session_, QString());
        return true;
    } catch (const EngineError& e) {
        session_.Status().SetBusy(false);
        db::ShowError(session_, e);
    } catch (const std::exception& e) {
        session_.Status().SetBusy(false);
        db::ShowError(session_, e);
    }
    return false;
}

void TableObjForm::Unload() {
    // A second call returns at once, so the recordset is closed only once.
    if (unloaded_) return;
    unloaded_ = true;
    db::IgnoringErrors([&] {
        recordset_->close();
        session_.Engine().idle(engine::dbengine_idle::kFreeLocks);
        db::ShowStatus(session_, QString());
    });
}

void TableObjForm::Display() {
    // The status text comes from the same display result, so it matches the shown row.
    const RecordDisplay display = DisplayRecord(session_, *recordset_, rowCount_, change_.Adding());
    boxes_.Show(display);
    view_.SetStatusText(display.status);
}

void TableObjForm::ApplyIndex(const QString& entry) {
    const QString name = IndexNameOfEntry(entry);
    // Choosing the current index again leaves the row, the boxes and their changed flags as they
    // are.
    if (name == recordset_->index()) return;
    recordset_->setIndex(name);
    Display();
    boxes_.ClearChanged();
}

void TableObjForm::IndexChosen(const QString& entry) {
    if (!recordset_ || unloaded_) return;
    db::Guarded(session_, [&] { ApplyIndex(entry); });
}

void TableObjForm::Navigate(TableMove move) {
    db::Guarded(session_, [&] {
        switch (move) {
        case TableMove::First: recordset_->moveFirst(); break;
        case TableMove::Previous: recordset_->movePrevious(); break;
        case TableMove::Next: recordset_->moveNext(); break;
        case TableMove::Last: recordset_->moveLast(); break;
        case TableMove::None: return;
        }
        Display();
        boxes_.ClearChanged();
        if (move == TableMove::First) {
            session_.Status().SetBusy(false);
            db::ShowStatus(session_, QString());
        }
    });
}

bool TableObjForm::Key(int key, bool control) {
    // While a row is being added or edited, navigation keys are not used, and false tells the
    // caller so.
    if (Changing()) return false;
    const TableMove move = TableKeyMove(key, control);
    if (move == TableMove::None) return false;
    Navigate(move);
    return true;
}

void TableObjForm::Seek() {
    try {
        // An empty table has nothing to seek, so the dialog is not shown.
        if (recordset_->recordCount() == 0) return;
        for (;;) {
            db::ShowStatus(session_, QStringLiteral("Enter Seek Parameters"));
            const SeekRequest request = view_.ShowSeekDialog();
            if (request.value.isEmpty()) break;
            QByteArray back;
            // The bookmark is taken only on a real row; at BOF or EOF there is none to go back to.
            if (!recordset_->bof() && !recordset_->eof()) back = recordset_->bookmark();
            session_.Status().SetBusy(true);
            recordset_->seek(request.op, {engine::Value(request.value)});
            session_.Status().SetBusy(false);
            // A match, or a miss with no row to go back to, ends the loop and shows where the
            // recordset now is. A miss from a real row beeps, informs, restores that row and
            // reopens the dialog.
            if (!recordset_->noMatch() || back.isEmpty()) {
                Display();
                boxes_.ClearChanged();
                break;
            }
            session_.Prompter().Beep();
            session_.Prompter().Inform(QStringLiteral("Record Not Found"), QStringLiteral("Veranth"), MessageIcon::Exclamation);
            recordset_->setBookmark(back);
        }
    } catch (const EngineError& e) {
        session_.Status().SetBusy(false);
        session_.Prompter().Inform(e.description(), QStringLiteral("Veranth"), MessageIcon::None);
    }
    db::ShowStatus(session_, QString());
}

void TableObjForm::Filter() {
    const std::optional<QString> answer =
        session_.Prompter().Input({QStringLiteral("Enter Filter Expression:"), QStringLiteral("Veranth"), QString()});
    if (!answer || answer->isEmpty()) return;
    db::Guarded(session_, [&] {
        if (!session_.database) throw EngineError(engine::err::kInvalidOperation, QStringLiteral("No database is open."));
        const QString sql = TableFilterStatement(tableName_, *answer);
        db::RecordsetWindowRequest request;
        request.kind = db::ViewWindowKind::DynaSnap;
        // The filtered rows open in a new dynaset window; this form's recordset stays as it is.
        request.recordset = session_.database->openRecordset(sql, engine::RecordsetType::Dynaset);
        request.caption = sql.size() <= 50 ? sql : QStringLiteral("SQL Statement");
        session_.Windows().ShowRecordsetWindow(request);
    });
}

void TableObjForm::Add() {
    db::Guarded(session_, [&] {
        // The bookmark is taken before addNew, while the recordset still sits on the row. An empty
        // table, BOF or EOF leaves it empty.
        const bool onRow = recordset_->recordCount() > 0 && !recordset_->bof() && !recordset_->eof();
        const QByteArray mark = onRow ? recordset_->bookmark() : QByteArray();
        recordset_->addNew();
        bookmark_ = mark;
        change_.BeginAdding(FieldCount());
    });
}

void TableObjForm::Edit() {
    db::Guarded(session_, [&] {
        session_.Status().SetBusy(true);
        // The bookmark is read after edit, so it marks the row being edited. Busy is cleared
        // outside Guarded, so it is cleared even when edit fails.
        recordset_->edit();
        bookmark_ = recordset_->bookmark();
        change_.BeginEditing();
    });
    session_.Status().SetBusy(false);
}

void TableObjForm::Update() {
    // Flushed before update, so the focused box's value is part of the row written.
    boxes_.FlushFocused(*recordset_);
    db::Guarded(session_, [&] {
        session_.Status().SetBusy(true);
        recordset_->update();
        db::NoteDataChanged(session_);
        // A new row adds one to rowCount_ and is shown by moving to the last row.
        if (change_.Adding()) {
            ++rowCount_;
            recordset_->moveLast();
        }
        change_.End();
        Display();
        boxes_.ClearChanged();
        session_.Engine().idle(engine::dbengine_idle::kFreeLocks);
    });
    session_.Status().SetBusy(false);
}

void TableObjForm::Cancel() {
    // The change ends before the engine calls, whose errors are ignored, so Display always shows
    // the browsing state.
    change_.End();
    db::IgnoringErrors([&] {
        // Going back to the remembered row abandons the change; a new row in an empty table has
        // no row to go back to and is dropped all the same.
        if (recordset_->editMode() != engine::EditMode::None) recordset_->cancelUpdate();
        // An empty bookmark, from an add in an empty table or at BOF or EOF, leaves the recordset
        // where cancelUpdate put it.
        if (!bookmark_.isEmpty()) recordset_->setBookmark(bookmark_);
    });
    Display();
    boxes_.ClearChanged();
    db::IgnoringErrors([&] { session_.Engine().idle(engine::dbengine_idle::kFreeLocks); });
}

void TableObjForm::Delete() {
    if (session_.Prompter().Ask(QStringLiteral("Delete Current Record?")) != MessageResult::Yes) return;
    db::Guarded(session_, [&] {
        recordset_->remove();
        db::NoteDataChanged(session_);
        // After the delete the recordset moves on to the next row unless it is already at EOF.
        if (!recordset_->eof()) recordset_->moveNext();
        --rowCount_;
        Display();
        boxes_.ClearChanged();
    });
}

void TableObjForm::BoxLostFocus(int index) { boxes_.LostFocus(*recordset_, index); }

void TableObjForm::Zoom(int index) { boxes_.Zoom(*recordset_, index, Changing()); }

}  // namespace veranth::views
