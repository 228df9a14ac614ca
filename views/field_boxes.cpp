#include "views/field_boxes.h"

#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/conversions.h"
#include "engine/field_type.h"
#include "engine/recordset.h"
#include "views/find_request.h"

#include <limits>

namespace veranth::views {
namespace {

using engine::FieldType;

// Characters of a long Memo fetched for the zoom beyond what the box shows.
constexpr std::int64_t kZoomChunk = 20000;
// A box that stands for all of its field's value, whatever its length.
constexpr std::int64_t kWholeValue = std::numeric_limits<std::int64_t>::max();

}  // namespace

FieldBoxes::FieldBoxes(db::Session& session, FieldBoxesView& view) : session_(session), view_(view) {}

void FieldBoxes::Show(const RecordDisplay& display) {
    if (!display.fieldsWritten) return;
    for (int i = 0; i < display.fieldTexts.size(); ++i) view_.SetFieldText(i, display.fieldTexts[i]);
    shownLengths_ = display.shownLengths;
}

void FieldBoxes::BlankForAdding(int fieldCount) {
    for (int i = 0; i < fieldCount; ++i) view_.SetFieldText(i, QString());
    // The emptied boxes stand for the whole new value, defaults included.
    shownLengths_.assign(static_cast<size_t>(fieldCount), kWholeValue);
}

void FieldBoxes::LostFocus(engine::Recordset& recordset, int index) {
    if (changed_) db::Guarded(session_, [&] { Write(recordset, index, view_.FieldText(index)); });
    changed_ = false;
}

void FieldBoxes::FlushFocused(engine::Recordset& recordset) {
    if (focused_ >= 0 && focused_ < recordset.fields().count()) LostFocus(recordset, focused_);
}

void FieldBoxes::Write(engine::Recordset& recordset, int index, const QString& text) {
    const auto field = recordset.field(index);
    const size_t i = static_cast<size_t>(index);
    if (field->type() == FieldType::Memo && i < shownLengths_.size() && shownLengths_[i] != kWholeValue) {
        // The box shows only the start of a long Memo: what follows it is kept as stored.
        const QString current = engine::toDisplayText(field->value());
        const QString tail = shownLengths_[i] < current.size() ? current.mid(shownLengths_[i]) : QString();
        field->setValue(engine::Value(text + tail));
        shownLengths_[i] = text.size();
        return;
    }
    // An emptied box of a number, date or yes/no field means no value, not an empty text.
    if (text.isEmpty() && !engine::isTextual(field->type())) {
        field->setValue(engine::Value::null());
        return;
    }
    field->setValue(engine::Value(text));
}

void FieldBoxes::Zoom(engine::Recordset& recordset, int index, bool changing) {
    // What was typed into the box is written first, so the zoom continues the value as it now is.
    if (changing) LostFocus(recordset, index);
    db::Guarded(session_, [&] {
        const auto field = recordset.field(index);
        const FieldType type = field->type();
        if (type != FieldType::Text && type != FieldType::Memo) return;
        const size_t i = static_cast<size_t>(index);
        const bool memo = type == FieldType::Memo;
        ZoomRequest request;
        request.caption = field->name();
        request.memo = memo;
        request.editable = changing;
        request.text = view_.FieldText(index);
        std::int64_t covered = i < shownLengths_.size() ? shownLengths_[i] : 0;
        if (memo && covered != kWholeValue && field->fieldSize() > 49) {
            session_.Status().SetBusy(true);
            db::ShowStatus(session_, QStringLiteral("Getting Memo Field Data"), true);
            const QString more = engine::toDisplayText(field->getChunk(covered, kZoomChunk));
            request.text += more;
            covered += more.size();
            session_.Status().SetBusy(false);
            db::ShowStatus(session_, QString());
        }

        QString result = view_.ShowZoom(request);
        if (result == QLatin1String(kZoomCancelled) || !changing) return;
        if (type == FieldType::Text && field->size() < result.size()) {
            session_.Prompter().Beep();
            session_.Prompter().Inform(QStringLiteral("Field Length Exceeded, Data Truncated!"), QStringLiteral("Veranth"),
                                       platform::MessageIcon::Exclamation);
            result = result.left(field->size());
        }
        view_.SetFieldText(index, result);
        if (memo && i < shownLengths_.size()) shownLengths_[i] = covered;
        changed_ = false;
        Write(recordset, index, result);
    });
}

}  // namespace veranth::views
