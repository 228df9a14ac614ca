/*
 * Checks the layout step that turns a form name, recordset name, field list and data source into a
 * FormLayout, and the writers that serialize it. The tests pin the twip positions and sizes of
 * labels, bound boxes and the button row, and the box kind and maximum length chosen for each
 * field type. They also pin the 32-character caption and the removal of a password from the
 * connect string before anything is written. The form-name rule and the twip-to-pixel conversion
 * are checked last.
 */
#include "exchange/form_layout.h"
#include "exchange/form_writers.h"

#include <gtest/gtest.h>

namespace veranth::exchange {
namespace {

using engine::FieldType;

// Returns the control with this object name, throwing so that a missing control fails the test
// instead of reading past the list.
const FormControl& Named(const FormLayout& form, const QString& name) {
    for (const FormControl& c : form.controls)
        if (c.name == name) return c;
    throw std::runtime_error("no control " + name.toStdString());
}

// The connect string is empty here, so these layouts involve no password removal.
const DataSourceText kSource{QStringLiteral("/srv/corvane/data/Orders.mdb"), QString(), QStringLiteral("Orders")};

TEST(ExchangeFormLayout, ThreeFieldsOfTextYesNoAndMemoLayOutAsTheDesignSays) {
    const FormLayout form = LayOutForm(QStringLiteral("Orders"), QStringLiteral("Orders"),
                                       {{QStringLiteral("CustomerName"), FieldType::Text, 50},
                                        {QStringLiteral("Shipped"), FieldType::Boolean, 1},
                                        {QStringLiteral("Notes"), FieldType::Memo, 0}},
                                       kSource);
    EXPECT_EQ(form.formName, QStringLiteral("frmOrders"));
    EXPECT_EQ(form.className, QStringLiteral("FrmOrders"));
    EXPECT_EQ(form.heightTwips, 2075);
    EXPECT_EQ(form.widthTwips, 5640);
    // Label tops step by 320 twips per field: 60, 380, 700.
    EXPECT_EQ(Named(form, QStringLiteral("lblLabels_0")).place.top, 60);
    EXPECT_EQ(Named(form, QStringLiteral("lblLabels_1")).place.top, 380);
    EXPECT_EQ(Named(form, QStringLiteral("lblLabels_2")).place.top, 700);
    EXPECT_EQ(Named(form, QStringLiteral("lblLabels_2")).text, QStringLiteral("Notes:"));

    const FormControl& text = Named(form, QStringLiteral("txtFields_0"));
    EXPECT_EQ(text.kind, FormControlKind::LineEdit);
    // Text boxes get the wide 3375; numeric, date and money boxes get 1935.
    EXPECT_EQ(text.place.width, 3375);
    EXPECT_EQ(text.maxLength, 50);
    EXPECT_EQ(text.dataField, QStringLiteral("CustomerName"));
    EXPECT_EQ(Named(form, QStringLiteral("chkFields_1")).kind, FormControlKind::CheckBox);
    const FormControl& memo = Named(form, QStringLiteral("txtFields_2"));
    EXPECT_EQ(memo.kind, FormControlKind::MemoBox);
    // The memo box starts 30 twips above its label at 700 and, at 310 tall, ends at 980; the
    // button row at 1010 sits below it.
    EXPECT_EQ(memo.place.top, 670);
    EXPECT_EQ(memo.place.height, 310);
    for (const char* button : {"cmdAdd", "cmdDelete", "cmdRefresh", "cmdUpdate", "cmdClose"})
        EXPECT_EQ(Named(form, QLatin1String(button)).place.top, 1010) << button;
    EXPECT_FALSE(form.hasOle);
}

TEST(ExchangeFormLayout, BoxWidthAndMaxLengthFollowTheFieldType) {
    const struct {
        const char* name;
        FieldType type;
        int size;
        FormControlKind kind;
        int width;
        int maxLength;
    } cases[] = {
        {"numeric box is narrow", FieldType::Long, 4, FormControlKind::LineEdit, 1935, 0},
        {"date box is narrow", FieldType::Date, 8, FormControlKind::LineEdit, 1935, 0},
        {"money box is narrow", FieldType::Currency, 8, FormControlKind::LineEdit, 1935, 0},
        {"text of one character", FieldType::Text, 1, FormControlKind::LineEdit, 3375, 1},
        {"text of 255", FieldType::Text, 255, FormControlKind::LineEdit, 3375, 255},
        {"text at the limit", FieldType::Text, 32767, FormControlKind::LineEdit, 3375, 32767},
        {"text past the limit", FieldType::Text, 40000, FormControlKind::LineEdit, 3375, 0},
        {"text without a size", FieldType::Text, 0, FormControlKind::LineEdit, 3375, 0},
        {"long binary", FieldType::LongBinary, 0, FormControlKind::OleBox, 3375, 0},
        {"yes/no", FieldType::Boolean, 1, FormControlKind::CheckBox, 3375, 0},
    };
    // Each case lays out a one-field form, and controls.at(1) is that field's box. maxLength keeps
    // a text size from 1 through 32767, while a size of 0 or 40000 gives 0.
    for (const auto& c : cases) {
        const FormLayout form = LayOutForm(QStringLiteral("T"), QStringLiteral("T"), {{QStringLiteral("F"), c.type, c.size}}, kSource);
        const FormControl& box = form.controls.at(1);
        EXPECT_EQ(box.kind, c.kind) << c.name;
        EXPECT_EQ(box.place.width, c.width) << c.name;
        EXPECT_EQ(box.maxLength, c.maxLength) << c.name;
        EXPECT_EQ(box.place.top, 40) << c.name;
        // hasOle is set exactly when an OLE box was laid out.
        EXPECT_EQ(form.hasOle, c.kind == FormControlKind::OleBox) << c.name;
    }
}

TEST(ExchangeFormLayout, CaptionIsTheRecordsetNameCutTo32Characters) {
    const QString longName = QStringLiteral("SELECT CustomerName, Shipped FROM Orders WHERE Shipped");
    const FormLayout form = LayOutForm(QStringLiteral("Long"), longName, {{QStringLiteral("F"), FieldType::Long, 4}}, kSource);
    // left(32) keeps the first 32 characters of the 54-character SQL.
    EXPECT_EQ(form.caption, longName.left(32));
    EXPECT_EQ(form.caption.size(), 32);
}

TEST(ExchangeFormLayout, NoPasswordReachesTheDataControl) {
    const struct {
        const char* connect;
        const char* kept;
    } cases[] = {{";pwd=Dunes", ""}, {"ODBC;DSN=Corvane;UID=sa;PWD=Dunes;", "ODBC;DSN=Corvane;UID=sa;"}, {"", ""}};
    for (const auto& c : cases) {
        const FormLayout form = LayOutForm(QStringLiteral("P"), QStringLiteral("P"), {{QStringLiteral("F"), FieldType::Long, 4}},
                                           {QStringLiteral("/data/P.mdb"), QLatin1String(c.connect), QStringLiteral("P")});
        EXPECT_EQ(form.connect, QLatin1String(c.kept)) << c.connect;
        EXPECT_EQ(form.passwordRemoved, QLatin1String(c.connect) != QLatin1String(c.kept)) << c.connect;
        // All three written files are searched, so the password reaches none of them.
        for (const QByteArray& file : {WriteFormUi(form), WriteFormHeader(form), WriteFormSource(form)})
            EXPECT_FALSE(file.contains("Dunes")) << c.connect;
        // The generated source carries the password notice only when a password was removed.
        EXPECT_EQ(WriteFormSource(form).contains("needs a password"), form.passwordRemoved) << c.connect;
    }
}

TEST(ExchangeFormLayout, FormNamesHoldOnlyLettersDigitsAndUnderscores) {
    // An empty result means the name passes; a leading digit or underscore is allowed.
    for (const char* good : {"Orders", "orders_2", "_x", "2024"}) EXPECT_TRUE(CheckFormName(QLatin1String(good)).isEmpty()) << good;
    // Empty names, spaces, path and dot characters, a non-ASCII letter, a hyphen and a semicolon
    // are each refused.
    for (const char* bad : {"", "My Orders", "../x", "a.b", "Ordérs", "x-y", "a;b"})
        EXPECT_FALSE(CheckFormName(QString::fromUtf8(bad)).isEmpty()) << bad;
}

TEST(ExchangeFormLayout, PixelsAreTwipsOverFifteenRoundedOneByOne) {
    const struct {
        int twips, pixels;
    } cases[] = {{60, 4}, {380, 25}, {700, 47}, {670, 45}, {310, 21}, {1935, 129}, {1010, 67}, {1675, 112}, {5640, 376}};
    // Each value is divided by 15 and rounded to nearest on its own: 380 gives 25.33, so 25; 700
    // gives 46.67, so 47; 1675 gives 111.67, so 112.
    for (const auto& c : cases) EXPECT_EQ(FormPixels(c.twips), c.pixels) << c.twips;
}

}  // namespace
}  // namespace veranth::exchange
