/*
 * Holds a record-at-a-time form's logic over one recordset: the current row's boxes (FieldBoxes),
 * the browse, add or edit state (RecordChange), and a row count with a slider scaled to it. Most
 * commands run inside db::Guarded, which reports engine errors; steps whose failure should not
 * stop the command run inside IgnoringErrors. The row count starts from recordCount at Load,
 * widens as slider moves reach new rows, is counted in full on the first percent jump over a set
 * of 100 or more rows, and is reset when Sort or Filter opens a new set. Each command that lands
 * on a row calls Display and then ClearChanged, so the boxes show that row with no pending change.
 */
#include "views/dyna_snap.h"

#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "db/transactions.h"
#include "engine/conversions.h"
#include "engine/recordset.h"

#include <limits>

namespace veranth::views {
namespace {

using engine::EngineError;
using engine::FieldType;
using platform::MessageIcon;
using platform::MessageResult;

// An error of the language's own searches that means "nothing there".
constexpr int kSearchNotFound = 626;
// Rows read between two looks at the window's events while a long set is counted.
constexpr std::int64_t kCountingStep = 50000;

// Caps the engine's 64-bit count, e.g. 3,000,000,000 becomes 2,147,483,647; smaller values pass
// through unchanged.
std::int32_t ClampRowCount(std::int64_t n) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

DynaSnapForm::DynaSnapForm(db::Session& session, std::shared_ptr<engine::Recordset> recordset, DynaSnapView& view)
    : session_(session), recordset_(std::move(recordset)), view_(view), boxes_(session, view), change_(view, boxes_) {}

int DynaSnapForm::FieldCount() const { return recordset_->fields().count(); }

QStringList DynaSnapForm::FieldNames() const { return recordset_->fields().names(); }

bool DynaSnapForm::Load() {
    try {
        // Pessimistic locking where the file supports it, so two users never both edit a row.
        if (session_.connection.dataType == QLatin1String(db::kAccessDataType) &&
            recordset_->type() != engine::RecordsetType::Snapshot)
            recordset_->setLockEdits(true);
        // A step forward and back returns to the same row; the count read after it sizes the
        // slider. An empty set leaves rowCount_ at 0 and the scale as it was.
        if (recordset_->recordCount() > 0) {
            recordset_->moveNext();
            recordset_->movePrevious();
            rowCount_ = ClampRowCount(recordset_->recordCount());
            Rescale();
        }
        Display();
        boxes_.ClearChanged();
        db::ShowStatus(session_, QString());
        return true;
    } catch (const EngineError& e) {
        db::ShowError(session_, e);
    } catch (const std::exception& e) {
        db::ShowError(session_, e);
    }
    // Reached only after an error has been shown, so the caller unloads the window.
    return false;
}

// Every step ignores failures, so an unload never throws; engine locks are freed only after the
// set is closed.
void DynaSnapForm::Unload() {
    db::IgnoringErrors([&] {
        recordset_->close();
        session_.Engine().idle(engine::dbengine_idle::kFreeLocks);
        db::ShowStatus(session_, QString());
    });
}

void DynaSnapForm::Display() { ApplyDisplay(DisplayRecord(session_, *recordset_, rowCount_, change_.Adding())); }

void DynaSnapForm::ApplyDisplay(const RecordDisplay& display) {
    boxes_.Show(display);
    view_.SetStatusText(display.status);
}

// When the new maximum is below the slider's value, the value drops to that maximum and is shown
// without running the change handling.
void DynaSnapForm::Rescale() {
    scale_ = ScaleRowSlider(rowCount_);
    view_.SetSliderScale(scale_);
    if (sliderValue_ > scale_.max) {
        sliderValue_ = scale_.max;
        view_.ShowSliderValue(sliderValue_);
    }
    db::IgnoringErrors([&] {
        view_.FocusFirstBox();
        view_.FocusSlider();
    });
}

// Clamped to the scale, e.g. 140 with a maximum of 100 becomes 100; a value equal to the current
// one does nothing.
void DynaSnapForm::SetSlider(int value) {
    value = std::clamp(value, 0, scale_.max);
    if (value == sliderValue_) return;
    view_.ShowSliderValue(value);
    SliderChanged(value);
}

bool DynaSnapForm::CountAllRows() {
    // The flag is set before the count starts, so a second call returns false even when the first
    // one threw.
    if (allRowsKnown_) return false;
    allRowsKnown_ = true;
    counting_ = true;
    view_.SetCounting(true);
    session_.Status().SetBusy(true);
    try {
        // A clone is read, so the form's own position in the set does not move.
        auto probe = recordset_->clone();
        probe->moveFirst();
        while (!probe->eof()) {
            probe->move(kCountingStep);
            db::ShowStatus(session_, QStringLiteral("Counting Rows (%1)").arg(recordset_->recordCount()), true);
            session_.Yield()();
        }
    } catch (...) {
        counting_ = false;
        view_.SetCounting(false);
        throw;
    }
    counting_ = false;
    view_.SetCounting(false);
    return true;
}

void DynaSnapForm::JumpToPercent(double percent) {
    // The slider's scale is the rows known so far; the percentage is taken of them all once
    // they are counted, and the slider follows the count.
    if (CountAllRows()) {
        rowCount_ = ClampRowCount(recordset_->recordCount());
        Rescale();
        recordset_->setPercentPosition(percent);
        // The slider is placed at the position reached among all the rows, clamped to the new
        // scale.
        sliderValue_ = std::clamp(SliderValueForRecord(recordset_->percentPosition(), rowCount_), 0, scale_.max);
        view_.ShowSliderValue(sliderValue_);
        return;
    }
    recordset_->setPercentPosition(percent);
}

void DynaSnapForm::SliderChanged(int value) {
    // Changes while the rows are counted are the same drag: its end is shown once counted.
    if (counting_) return;
    sliderValue_ = value;
    // Rows reached since the last change widen the slider.
    db::IgnoringErrors([&] {
        auto probe = recordset_->clone();
        probe->moveNext();
        if (recordset_->recordCount() > rowCount_) {
            rowCount_ = ClampRowCount(recordset_->recordCount());
            Rescale();
        }
    });
    db::Guarded(session_, [&] {
        // A set with no rows has nothing to move to and is only displayed again.
        if (rowCount_ > 0) {
            const SliderMove move = MoveForSliderChange(value, previousSlider_, rowCount_);
            switch (move.kind) {
            case SliderMove::Kind::Next: recordset_->moveNext(); break;
            case SliderMove::Kind::Previous: recordset_->movePrevious(); break;
            case SliderMove::Kind::Percent:
                // Below 100 rows the percentage is set at once; larger sets go through
                // JumpToPercent, which counts every row on the first jump.
                if (rowCount_ < 100) recordset_->setPercentPosition(move.percent);
                else JumpToPercent(move.percent);
                break;
            case SliderMove::Kind::None: break;
            }
            // Recorded only after the move, so the next change is measured from the row actually
            // reached.
            previousSlider_ = sliderValue_;
        }
        Display();
        boxes_.ClearChanged();
        // Clears the busy pointer that CountAllRows may have set.
        session_.Status().SetBusy(false);
        db::ShowStatus(session_, QString());
    });
}

void DynaSnapForm::BoxEdited(int index) { boxes_.Edited(index); }

void DynaSnapForm::BoxFocused(int index) { boxes_.Focused(index); }

void DynaSnapForm::BoxLostFocus(int index) { boxes_.LostFocus(*recordset_, index); }

void DynaSnapForm::Zoom(int index) { boxes_.Zoom(*recordset_, index, Changing()); }

void DynaSnapForm::Add() {
    db::Guarded(session_, [&] {
        recordset_->addNew();
        // The field count lets the change state size its view of the new row's boxes.
        change_.BeginAdding(FieldCount());
    });
}

void DynaSnapForm::Edit() {
    db::Guarded(session_, [&] {
        session_.Status().SetBusy(true);
        recordset_->edit();
        change_.BeginEditing();
    });
    // Also after a failure: the busy pointer never outlives the command.
    session_.Status().SetBusy(false);
}

void DynaSnapForm::Update() {
    // The focused box writes its text into the field first, otherwise its last edit would be left
    // out of the update.
    boxes_.FlushFocused(*recordset_);
    db::Guarded(session_, [&] {
        session_.Status().SetBusy(true);
        recordset_->update();
        db::NoteDataChanged(session_);
        if (change_.Adding()) {
            // A new row adds one to the count, and the bookmark moves to it so that it becomes the
            // current row.
            ++rowCount_;
            Rescale();
            recordset_->setBookmark(recordset_->lastModified());
        }
        change_.End();
        Display();
        boxes_.ClearChanged();
        session_.Engine().idle(engine::dbengine_idle::kFreeLocks);
    });
    session_.Status().SetBusy(false);
}

void DynaSnapForm::Cancel() {
    // The change state ends first, so the boxes show browsing even when cancelUpdate fails.
    change_.End();
    db::IgnoringErrors([&] {
        recordset_->cancelUpdate();
        session_.Engine().idle(engine::dbengine_idle::kFreeLocks);
    });
    Display();
    boxes_.ClearChanged();
}

void DynaSnapForm::Delete() {
    if (session_.Prompter().Ask(QStringLiteral("Delete Current Record?")) != MessageResult::Yes) return;
    db::Guarded(session_, [&] {
        recordset_->remove();
        db::NoteDataChanged(session_);
        // After the delete the next row is shown. Past the end with more rows left it falls back
        // to the last: deleting row 5 of 5 reaches EOF, rowCount_ 5 is above 1, and row 4 is
        // shown.
        if (!recordset_->eof()) {
            recordset_->moveNext();
            if (recordset_->eof() && rowCount_ > 1) recordset_->moveLast();
        }
        --rowCount_;
        Rescale();
        // After the decrement and rescale, the count is read again from the engine.
        rowCount_ = ClampRowCount(recordset_->recordCount());
        Display();
        boxes_.ClearChanged();
    });
}

void DynaSnapForm::Move() {
    const std::optional<QString> answer = session_.Prompter().Input(
        {QStringLiteral("Enter number of Rows to Move:\r\n(Use negative value to move backwards)"), QStringLiteral("Veranth"), QString()});
    if (!answer || answer->isEmpty()) return;
    db::Guarded(session_, [&] {
        recordset_->move(engine::toLong(engine::Value(*answer)));
        // An overshoot stops at the last or the first row, e.g. -5 from row 3 hits BOF and lands
        // on row 1.
        if (recordset_->eof()) recordset_->moveLast();
        if (recordset_->bof()) recordset_->moveFirst();
        // SetSlider's change handling moves the recordset itself, so the bookmark brings it back
        // to the row that Move reached.
        const QByteArray mark = recordset_->bookmark();
        SetSlider(SliderValueForRecord(recordset_->percentPosition(), rowCount_));
        recordset_->setBookmark(mark);
        Display();
        boxes_.ClearChanged();
    });
}

void DynaSnapForm::Find() {
    if (!findFilled_) {
        view_.FillFindFields(FieldNames());
        findFilled_ = true;
    }
    // A search that finds nothing shows the dialog again; a cancel or any other error ends the
    // loop.
    for (;;) {
        notFound_ = false;
        db::ShowStatus(session_, QStringLiteral("Enter Search Parameters"));
        const FindRequest request = view_.ShowFindDialog();
        db::ShowStatus(session_, QStringLiteral("Searching for New Record"), true);
        if (request.cancelled) {
            Display();
            db::ShowStatus(session_, QString());
            return;
        }
        bool again = false;
        db::Guarded(session_, [&] {
            session_.Status().SetBusy(true);
            // An empty set or a position past the end has no row to come back to.
            std::optional<QByteArray> start;
            if (!recordset_->bof() && !recordset_->eof()) start = recordset_->bookmark();
            // A negative index means that the field is chosen by name.
            const auto field = request.fieldIndex >= 0 ? recordset_->field(request.fieldIndex) : recordset_->field(request.fieldName);
            const QString criteria = FindCriteria(field->name(), field->type(), request.op, request.value);
            try {
                switch (request.findType) {
                case FindRequest::Type::First: recordset_->findFirst(criteria); break;
                case FindRequest::Type::Next: recordset_->findNext(criteria); break;
                case FindRequest::Type::Previous: recordset_->findPrevious(criteria); break;
                case FindRequest::Type::Last: recordset_->findLast(criteria); break;
                }
                notFound_ = recordset_->noMatch();
            } catch (const EngineError& e) {
                // Only the not-found error counts as no match; any other is rethrown to Guarded,
                // which shows it and ends the search.
                if (e.number() != kSearchNotFound) throw;
                notFound_ = true;
            }
            session_.Status().SetBusy(false);
            if (notFound_) {
                session_.Prompter().Beep();
                session_.Prompter().Inform(QStringLiteral("Record Not Found"), QStringLiteral("Veranth"), MessageIcon::Exclamation);
                if (start) recordset_->setBookmark(*start);
                again = true;
                return;
            }
            // The bookmark is kept for the same reason as in Move: SetSlider may move the
            // recordset away from the found row.
            const QByteArray found = recordset_->bookmark();
            SetSlider(SliderValueForRecord(recordset_->percentPosition(), rowCount_));
            recordset_->setBookmark(found);
            Display();
            boxes_.ClearChanged();
            db::ShowStatus(session_, QString());
        });
        if (!again) return;
    }
}

void DynaSnapForm::Sort() { Reorder(false); }

void DynaSnapForm::Filter() { Reorder(true); }

void DynaSnapForm::Reorder(bool filter) {
    // An empty set is neither sorted nor filtered.
    if (recordset_->recordCount() == 0) return;
    const std::shared_ptr<engine::Recordset> previous = recordset_;
    std::optional<QByteArray> mark;
    db::IgnoringErrors([&] {
        if (!previous->bof() && !previous->eof()) mark = previous->bookmark();
    });
    const std::optional<QString> answer = session_.Prompter().Input(
        {filter ? QStringLiteral("Enter Filter Expression:") : QStringLiteral("Enter Sort Column:"), QStringLiteral("Veranth"), QString()});
    if (!answer || answer->isEmpty()) return;
    // Kept so that a failure can put the old set's own Sort or Filter back.
    const QString oldSetting = filter ? previous->filter() : previous->sort();
    try {
        session_.Status().SetBusy(true);
        db::ShowStatus(session_, filter ? QStringLiteral("Setting New Filter") : QStringLiteral("Setting New Sort Order"), true);
        if (filter) previous->setFilter(*answer);
        else previous->setSort(*answer);
        // The new set is opened from the old one with its new setting, and keeps the old set's
        // type.
        std::shared_ptr<engine::Recordset> fresh = previous->openRecordset(previous->type());
        if (filter) {
            // After a filter the set is read to its end, so the count is complete; the slider is
            // rescaled and no later count is needed.
            fresh->moveLast();
            fresh->moveFirst();
        }
        const std::int32_t count = ClampRowCount(fresh->recordCount());
        recordset_ = fresh;
        rowCount_ = count;
        // After a sort the count may be partial: the next percent jump counts again, and the scale
        // is left as it was.
        allRowsKnown_ = filter;
        if (filter) Rescale();
        sliderValue_ = 0;
        previousSlider_ = 0;
        view_.ShowSliderValue(0);
        db::IgnoringErrors([&] { previous->close(); });
        Display();
        boxes_.ClearChanged();
        session_.Status().SetBusy(false);
        db::ShowStatus(session_, QString());
    } catch (const std::exception& error) {
        // Engine errors go to their own ShowError overload; any other exception is shown by its
        // text.
        if (const auto* e = dynamic_cast<const EngineError*>(&error)) db::ShowError(session_, *e);
        else db::ShowError(session_, error);
        // The old set comes back as it was, its own Sort or Filter too, so the next try starts clean.
        recordset_ = previous;
        db::IgnoringErrors([&] {
            if (filter) previous->setFilter(oldSetting);
            else previous->setSort(oldSetting);
            if (mark) previous->setBookmark(*mark);
        });
    }
}

}  // namespace veranth::views
