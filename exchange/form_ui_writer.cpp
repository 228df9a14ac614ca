/*
 * Writes a FormLayout as a Qt Designer .ui document. UiWriter wraps one QXmlStreamWriter that
 * writes into the caller's byte array and supplies helpers for property, widget and customwidget
 * elements. Each helper closes the elements it opens, except StartWidget, whose widget the caller
 * must end. WriteFormUi converts each twips value to pixels at 96 dpi. It places every control at
 * a fixed geometry on a picFields panel, sets Data1 below it in a vertical layout, and declares
 * the custom classes the form uses.
 */
#include "exchange/form_writers.h"

#include "platform/twips.h"
#include "views/form_frame.h"

#include <QXmlStreamWriter>

namespace veranth::exchange {
namespace {

// A fixed design resolution makes the written pixel values the same on whatever screen writes the
// file.
constexpr double kDesignDpi = 96.0;

// The switch names every kind; the QWidget fallback is reached only for a value outside the enum.
const char* ClassOf(FormControlKind kind) {
    switch (kind) {
    case FormControlKind::Label: return "QLabel";
    case FormControlKind::CheckBox: return "QCheckBox";
    case FormControlKind::OleBox: return "veranth::views::BoundOle";
    case FormControlKind::LineEdit: return "QLineEdit";
    case FormControlKind::MemoBox: return "QPlainTextEdit";
    case FormControlKind::Button: return "QPushButton";
    }
    return "QWidget";
}

class UiWriter {
public:
    explicit UiWriter(QByteArray* out) : xml_(out) {
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(1);
    }

    QXmlStreamWriter& Xml() { return xml_; }

    void Geometry(int x, int y, int width, int height) {
        xml_.writeStartElement(QStringLiteral("property"));
        xml_.writeAttribute(QStringLiteral("name"), QStringLiteral("geometry"));
        xml_.writeStartElement(QStringLiteral("rect"));
        xml_.writeTextElement(QStringLiteral("x"), QString::number(x));
        xml_.writeTextElement(QStringLiteral("y"), QString::number(y));
        xml_.writeTextElement(QStringLiteral("width"), QString::number(width));
        xml_.writeTextElement(QStringLiteral("height"), QString::number(height));
        xml_.writeEndElement();
        xml_.writeEndElement();
    }

    // Text that comes from the database is not for translators; the form's own words are.
    void String(const QString& name, const QString& value, bool fromDatabase, bool dynamic = false) {
        xml_.writeStartElement(QStringLiteral("property"));
        xml_.writeAttribute(QStringLiteral("name"), name);
        // stdset="0" marks a dynamic property, which uic sets through setProperty because the
        // class has no setter for it.
        if (dynamic) xml_.writeAttribute(QStringLiteral("stdset"), QStringLiteral("0"));
        xml_.writeStartElement(QStringLiteral("string"));
        // notr="true" keeps the string out of translation; field names, captions and Data1's
        // settings come from the database.
        if (fromDatabase) xml_.writeAttribute(QStringLiteral("notr"), QStringLiteral("true"));
        xml_.writeCharacters(value);
        xml_.writeEndElement();
        xml_.writeEndElement();
    }

    void Typed(const QString& name, const QString& type, const QString& value) {
        xml_.writeStartElement(QStringLiteral("property"));
        xml_.writeAttribute(QStringLiteral("name"), name);
        xml_.writeTextElement(type, value);
        xml_.writeEndElement();
    }

    void StartWidget(const QString& className, const QString& name) {
        xml_.writeStartElement(QStringLiteral("widget"));
        xml_.writeAttribute(QStringLiteral("class"), className);
        xml_.writeAttribute(QStringLiteral("name"), name);
    }

    // Every control opens and closes its own widget element, so it nests directly in whatever
    // widget is open.
    void Control(const FormControl& c) {
        StartWidget(QLatin1String(ClassOf(c.kind)), c.name);
        // Each value is converted on its own: at 96 dpi a pixel is 15 twips, so the box left 2040
        // becomes 136 and the label width 1815 becomes 121.
        Geometry(FormPixels(c.place.left), FormPixels(c.place.top), FormPixels(c.place.width), FormPixels(c.place.height));
        switch (c.kind) {
        case FormControlKind::Label: String(QStringLiteral("text"), c.text, true); break;
        case FormControlKind::Button: String(QStringLiteral("text"), c.text, false); break;
        case FormControlKind::LineEdit:
            if (c.maxLength > 0) Typed(QStringLiteral("maxLength"), QStringLiteral("number"), QString::number(c.maxLength));
            break;
        case FormControlKind::MemoBox:
            Typed(QStringLiteral("verticalScrollBarPolicy"), QStringLiteral("enum"), QStringLiteral("Qt::ScrollBarAlwaysOn"));
            break;
        case FormControlKind::CheckBox:
        case FormControlKind::OleBox: break;
        }
        // Only field controls carry a dataField, so labels and buttons are not bound; bound
        // controls name Data1 as their DataSource.
        if (!c.dataField.isEmpty()) {
            String(QStringLiteral("DataSource"), QStringLiteral("Data1"), true, true);
            String(QStringLiteral("DataField"), c.dataField, true, true);
        }
        xml_.writeEndElement();
    }

    void CustomWidget(const char* className, const char* extends, const char* header) {
        xml_.writeStartElement(QStringLiteral("customwidget"));
        xml_.writeTextElement(QStringLiteral("class"), QLatin1String(className));
        xml_.writeTextElement(QStringLiteral("extends"), QLatin1String(extends));
        xml_.writeTextElement(QStringLiteral("header"), QLatin1String(header));
        xml_.writeEndElement();
    }

private:
    QXmlStreamWriter xml_;
};

}  // namespace

int FormPixels(int twips) { return platform::TwipsToPixels(twips, kDesignDpi); }

QByteArray WriteFormUi(const FormLayout& form) {
    QByteArray out;
    UiWriter w(&out);
    QXmlStreamWriter& xml = w.Xml();
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("ui"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("4.0"));
    xml.writeTextElement(QStringLiteral("class"), form.formName);

    w.StartWidget(QStringLiteral("QWidget"), form.formName);
    // The form's height is its client area's: the caption bar is the window system's.
    w.Geometry(0, 0, FormPixels(form.widthTwips), FormPixels(form.heightTwips - views::kNominalCaptionTwips));
    w.String(QStringLiteral("windowTitle"), form.caption, true);

    // The fields and buttons keep their places on a panel at the top left; Data1 spans the bottom.
    xml.writeStartElement(QStringLiteral("layout"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("QVBoxLayout"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("verticalLayout"));
    // Stretch "1,0" gives all extra height to the field panel, and Data1 keeps its own height at
    // the bottom.
    xml.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1,0"));
    // Zero spacing and margins put the panel's origin at the window's top-left corner, so control
    // positions match the twips layout.
    w.Typed(QStringLiteral("spacing"), QStringLiteral("number"), QStringLiteral("0"));
    for (const char* margin : {"leftMargin", "topMargin", "rightMargin", "bottomMargin"})
        w.Typed(QLatin1String(margin), QStringLiteral("number"), QStringLiteral("0"));

    xml.writeStartElement(QStringLiteral("item"));
    w.StartWidget(QStringLiteral("QWidget"), QStringLiteral("picFields"));
    // The controls are children of picFields, which has no layout, so each keeps the fixed
    // geometry written for it.
    for (const FormControl& c : form.controls) w.Control(c);
    xml.writeEndElement();  // picFields
    xml.writeEndElement();  // item

    xml.writeStartElement(QStringLiteral("item"));
    w.StartWidget(QStringLiteral("veranth::views::DataControl"), QStringLiteral("Data1"));
    w.String(QStringLiteral("DatabaseName"), form.databaseName, true, true);
    w.String(QStringLiteral("Connect"), form.connect, true, true);
    w.String(QStringLiteral("RecordSource"), form.recordSource, true, true);
    xml.writeEndElement();  // Data1
    xml.writeEndElement();  // item
    xml.writeEndElement();  // layout
    xml.writeEndElement();  // form

    xml.writeStartElement(QStringLiteral("customwidgets"));
    // DataControl is declared for every form because Data1 is always written; BoundOle is declared
    // only when an OLE box was laid out.
    w.CustomWidget("veranth::views::DataControl", "QWidget", "views/data_control.h");
    if (form.hasOle) w.CustomWidget("veranth::views::BoundOle", "QLabel", "views/bound_controls.h");
    xml.writeEndElement();
    // The empty resources and connections elements finish the standard .ui structure.
    xml.writeEmptyElement(QStringLiteral("resources"));
    xml.writeEmptyElement(QStringLiteral("connections"));
    xml.writeEndElement();  // ui
    xml.writeEndDocument();
    return out;
}

}  // namespace veranth::exchange
