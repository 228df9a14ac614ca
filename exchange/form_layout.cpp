/*
 * Turns the chosen fields into a FormLayout measured in twips. Each field gets one row of
 * kFieldRowTwips holding a label and a bound control, and five command buttons go below the last
 * control. FieldControl chooses the control's kind, size and length limit from the field's type.
 * LayOutForm builds the whole form and removes any password from the data source strings.
 * CheckFormName tests a name before it is used.
 */
#include "exchange/form_layout.h"

#include "db/host_calls.h"

namespace veranth::exchange {
namespace {

using engine::FieldType;

// Labels start 60 twips into their row and boxes start 40; for field 2 the row is 640, so the
// label top is 700 and the box top is 680.
constexpr int kLabelLeft = 120, kLabelWidth = 1815, kLabelHeight = 255, kLabelTopOffset = 60;
constexpr int kBoxLeft = 2040, kWideBoxWidth = 3375, kNarrowBoxWidth = 1935, kBoxHeight = 285, kBoxTopOffset = 40;
constexpr int kMemoHeight = 310, kMemoTopOffset = 30;
constexpr int kButtonGap = 340, kButtonWidth = 975, kButtonHeight = 300;

// Every type after Binary (Text, Long Binary, Memo) gets the wide box.
bool IsWide(FieldType type) { return static_cast<int>(type) > 9; }

// Check boxes and OLE boxes return early with their own names and the default wide place. Memo
// boxes and line edits fall through to a txtFields_ name. A Memo at i = 3 gets top 960 + 30 = 990
// and height 310. A Text field of size 50 gets a 1935-wide box with maxLength 50. A size of 0, or
// one above 32767, sets no limit.
FormControl FieldControl(const DesignField& field, int i) {
    const int row = kFieldRowTwips * i;
    FormControl c;
    c.index = i;
    c.dataField = field.name;
    c.place = {kBoxLeft, row + kBoxTopOffset, kWideBoxWidth, kBoxHeight};
    switch (field.type) {
    case FieldType::Boolean:
        c.kind = FormControlKind::CheckBox;
        c.name = QStringLiteral("chkFields_%1").arg(i);
        return c;
    case FieldType::LongBinary:
        c.kind = FormControlKind::OleBox;
        c.name = QStringLiteral("oleFields_%1").arg(i);
        return c;
    case FieldType::Memo:
        c.kind = FormControlKind::MemoBox;
        c.place.top = row + kMemoTopOffset;
        c.place.height = kMemoHeight;
        break;
    default:
        c.kind = FormControlKind::LineEdit;
        if (!IsWide(field.type)) c.place.width = kNarrowBoxWidth;
        if (field.type == FieldType::Text && field.size >= 1 && field.size <= kMaxTextLength) c.maxLength = field.size;
        break;
    }
    c.name = QStringLiteral("txtFields_%1").arg(i);
    return c;
}

}  // namespace

// 10 fields give 3200 + 1115 = 4315. 98 fields give 32475, which is below 32767, while 99 would
// give 32795.
int FormHeightTwips(int fieldCount) { return kFieldRowTwips * fieldCount + 1115; }

// Only ASCII letters, digits and _ pass, one character at a time; the first character that fails
// ends the check.
QString CheckFormName(const QString& formName) {
    if (formName.isEmpty()) return QStringLiteral("Form Name cannot be blank!");
    for (const QChar ch : formName) {
        const char16_t u = ch.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!allowed) return QStringLiteral("A form name may hold only letters, digits and _ (no spaces or dots).");
    }
    return QString();
}

// Controls are pushed as a label then its field control for each field, so entry 2i is field i's
// label and entry 2i + 1 its control; the five buttons come last.
FormLayout LayOutForm(const QString& formName, const QString& recordsetName, const std::vector<DesignField>& fields,
                      const DataSourceText& source) {
    FormLayout form;
    form.formName = QStringLiteral("frm") + formName;
    form.className = QStringLiteral("Frm") + formName;
    form.caption = recordsetName.left(kCaptionCharacters);
    form.widthTwips = kFormWidthTwips;
    form.heightTwips = FormHeightTwips(static_cast<int>(fields.size()));
    form.databaseName = db::WithoutPassword(source.databaseName);
    form.connect = db::WithoutPassword(source.connect);
    // The flag is set when WithoutPassword changed either string.
    form.passwordRemoved = form.connect != source.connect || form.databaseName != source.databaseName;
    form.recordSource = source.recordSource;

    // With no fields lastTop stays 0, so the buttons sit at top 340.
    int lastTop = 0;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const DesignField& field = fields[static_cast<size_t>(i)];
        FormControl label;
        label.kind = FormControlKind::Label;
        label.name = QStringLiteral("lblLabels_%1").arg(i);
        label.index = i;
        label.text = field.name + QLatin1Char(':');
        label.place = {kLabelLeft, kFieldRowTwips * i + kLabelTopOffset, kLabelWidth, kLabelHeight};
        form.controls.push_back(label);
        FormControl box = FieldControl(field, i);
        form.hasOle = form.hasOle || box.kind == FormControlKind::OleBox;
        // The buttons go 340 below the last field control's top. With three plain fields that top
        // is 640 + 40 = 680, so the buttons' top is 1020.
        lastTop = box.place.top;
        form.controls.push_back(box);
    }

    const struct {
        const char* name;
        const char* text;
        int left;
    } kButtons[] = {{"cmdAdd", "&Add", 120},
                    {"cmdDelete", "&Delete", 1200},
                    {"cmdRefresh", "&Refresh", 2280},
                    {"cmdUpdate", "&Update", 3360},
                    {"cmdClose", "&Close", 4440}};
    for (const auto& b : kButtons) {
        FormControl button;
        button.kind = FormControlKind::Button;
        button.name = QLatin1String(b.name);
        button.text = QLatin1String(b.text);
        // The buttons' left edges are 1080 apart and each is 975 wide, which leaves a gap of 105
        // twips between them.
        button.place = {b.left, lastTop + kButtonGap, kButtonWidth, kButtonHeight};
        form.controls.push_back(button);
    }
    return form;
}

}  // namespace veranth::exchange
