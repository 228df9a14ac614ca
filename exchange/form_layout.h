#pragma once

#include "engine/field_type.h"

#include <QString>
#include <vector>

namespace veranth::exchange {

// A field chosen for a generated form: its name as stored, its type and its size.
struct DesignField {
    QString name;
    engine::FieldType type = engine::FieldType::Text;
    int size = 0;
};

// The kinds of control a generated form holds.
enum class FormControlKind { Label, CheckBox, OleBox, LineEdit, MemoBox, Button };

// A control's place on the form, in twips.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct FormControl {
    FormControlKind kind = FormControlKind::Label;
    QString name;       // "txtFields_2", "cmdAdd"
    int index = -1;     // the field's position for the field controls and labels
    TwipsRect place;
    QString text;       // a label's or button's caption
    QString dataField;  // bound controls: the field's own name
    int maxLength = 0;  // text boxes of Text fields; 0 for none
};

// The form as the designer lays it out: everything in twips; the writers turn it into files.
struct FormLayout {
    QString formName;   // "frmOrders"
    QString className;  // "FrmOrders"
    QString caption;    // the recordset's name, cut to 32 characters
    int widthTwips = 0;
    int heightTwips = 0;  // outer height, with the caption bar
    std::vector<FormControl> controls;  // labels and field controls by field, then the buttons
    QString databaseName, connect, recordSource;  // Data1's; no password in any of them
    bool passwordRemoved = false;  // the database needs a password the form does not carry
    bool hasOle = false;
};

inline constexpr int kFormWidthTwips = 5640;
inline constexpr int kFieldRowTwips = 320;
inline constexpr int kCaptionCharacters = 32;
// 320 x n + 1115 must stay below the 32767 a form's height can hold.
inline constexpr int kMaxFormFields = 98;
inline constexpr int kMaxTextLength = 32767;

// What Data1 is set to: the database's name and connect string as the program has them open.
struct DataSourceText {
    QString databaseName;
    QString connect;
    QString recordSource;
};

// Lays out a form named "frm" + formName for the fields in order. The caller has checked the
// name and the number of fields (CheckFormName, kMaxFormFields).
FormLayout LayOutForm(const QString& formName, const QString& recordsetName, const std::vector<DesignField>& fields,
                      const DataSourceText& source);

// Empty when the name can be a form's (letters, digits and _, not starting with a digit), else
// the reason it cannot.
QString CheckFormName(const QString& formName);

// The outer height of a form of n fields.
int FormHeightTwips(int fieldCount);

}  // namespace veranth::exchange
