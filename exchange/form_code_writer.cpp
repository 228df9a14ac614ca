/*
 * Generates the header and source text of a Qt widget class for a data-entry form from fixed
 * templates, filling in the class and form names. The pieces are appended in a set order so each
 * lands in its place: the OLE declaration goes before the private helper members, and the optional
 * password note and the per-box connect lines go inside the constructor, before kConstructorEnd
 * closes it with the first Refresh. Both the declaration and the definition of the OLE handler are
 * chosen by form.hasOle.
 */
#include "exchange/form_writers.h"

#include <QStringList>

namespace veranth::exchange {
namespace {

// Fills @CLASS@ and @FORM@ into a piece of the generated code.
QString Fill(const char* text, const FormLayout& form) {
    // Every occurrence of each placeholder is replaced; the template text is read as UTF-8.
    return QString::fromUtf8(text).replace(QStringLiteral("@CLASS@"), form.className).replace(QStringLiteral("@FORM@"), form.formName);
}

// Boxes come in the order of form.controls, which sets the order of their connect lines.
std::vector<const FormControl*> OleBoxes(const FormLayout& form) {
    std::vector<const FormControl*> boxes;
    for (const FormControl& c : form.controls)
        if (c.kind == FormControlKind::OleBox) boxes.push_back(&c);
    return boxes;
}

// The header up to the event handlers; the class stays open so the optional OLE declaration and
// kHeaderBottom can follow.
constexpr const char* kHeaderTop = R"(#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
namespace Ui {
class @FORM@;
}
QT_END_NAMESPACE

namespace veranth::db {
class Session;
}

// A data-entry form bound to Veranth's data control, as the Data Form Designer made it.
class @CLASS@ : public QWidget {
    Q_OBJECT

public:
    explicit @CLASS@(veranth::db::Session& session, QWidget* parent = nullptr);
    ~@CLASS@() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdRefresh_Click();
    void cmdUpdate_Click();
    void cmdClose_Click();
    void Data1_Error(int dataErr, const QString& description, int* response);
    void Data1_Reposition();
    void Data1_Validate(int action, bool* save);
)";

constexpr const char* kHeaderOle = R"(    void oleFields_DblClick(int index);
)";

// The generated class keeps the session as a reference, and the waitCursor flag pairs each
// override cursor it sets with one restore.
constexpr const char* kHeaderBottom = R"(    void RestoreCursor();

    veranth::db::Session& session;
    bool waitCursor = false;
    Ui::@FORM@* ui;
};
)";

// The source starts with the constructor open after setupUi, so whatever is appended next runs
// inside it.
constexpr const char* kSourceTop = R"(#include "@FORM@.h"
#include "ui_@FORM@.h"

#include "db/session.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "views/bound_controls.h"
#include "views/data_control.h"
#include "views/data_control_types.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>

using veranth::engine::EngineError;
namespace data_action = veranth::views::data_action;

@CLASS@::@CLASS@(veranth::db::Session& session, QWidget* parent) : QWidget(parent), session(session), ui(new Ui::@FORM@) {
    ui->setupUi(this);
)";

// The session is set and the children bound before the signals are connected and before the first
// Refresh at the top of kConstructorEnd.
constexpr const char* kConstructorBody = R"(    ui->Data1->SetSession(session);
    ui->Data1->BindChildren(this);
    connect(ui->cmdAdd, &QPushButton::clicked, this, &@CLASS@::cmdAdd_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &@CLASS@::cmdDelete_Click);
    connect(ui->cmdRefresh, &QPushButton::clicked, this, &@CLASS@::cmdRefresh_Click);
    connect(ui->cmdUpdate, &QPushButton::clicked, this, &@CLASS@::cmdUpdate_Click);
    connect(ui->cmdClose, &QPushButton::clicked, this, &@CLASS@::cmdClose_Click);
    connect(ui->Data1, &veranth::views::DataControl::Error, this, &@CLASS@::Data1_Error);
    connect(ui->Data1, &veranth::views::DataControl::Reposition, this, &@CLASS@::Data1_Reposition);
    connect(ui->Data1, &veranth::views::DataControl::Validate, this, &@CLASS@::Data1_Validate);
)";

// Opens with the first Refresh, whose failure goes to RaiseError instead of leaving the
// constructor, then closes the constructor. cmdDelete clears the changed flag and cancels a
// pending edit before removing, then moves to the next row, or to the last when it ran past the
// end. cmdUpdate reads whether there is anything to save before UpdateRecord and only then jumps
// to the last modified row. Data1_Validate sets the wait cursor once; Data1_Reposition and
// Data1_Error take it back, and the caption adds 1 to the position so the first row reads "Record:
// 1".
constexpr const char* kConstructorEnd = R"(    try {
        ui->Data1->Refresh();
    } catch (const EngineError& e) {
        ui->Data1->RaiseError(e);
    }
}

@CLASS@::~@CLASS@() { delete ui; }

void @CLASS@::cmdAdd_Click() {
    const auto recordset = ui->Data1->Recordset();
    if (!recordset) return;
    try {
        if (!ui->Data1->LeaveRow(data_action::kAddNew)) return;
        recordset->addNew();
    } catch (const EngineError& e) {
        ui->Data1->RaiseError(e);
    }
    ui->Data1->Repositioned();
}

void @CLASS@::cmdDelete_Click() {
    // this may produce an error if you delete the last
    // record or the only record in the recordset
    const auto recordset = ui->Data1->Recordset();
    if (!recordset) return;
    try {
        ui->Data1->SetDataChanged(false);
        if (recordset->editMode() != veranth::engine::EditMode::None) recordset->cancelUpdate();
        recordset->remove();
        recordset->moveNext();
        if (recordset->eof()) recordset->moveLast();
    } catch (const EngineError& e) {
        ui->Data1->RaiseError(e);
    }
    ui->Data1->Repositioned();
}

void @CLASS@::cmdRefresh_Click() {
    // this is really only needed for multi user apps
    try {
        ui->Data1->Refresh();
    } catch (const EngineError& e) {
        ui->Data1->RaiseError(e);
    }
}

void @CLASS@::cmdUpdate_Click() {
    try {
        const bool saving = ui->Data1->DataChanged() || ui->Data1->EditMode() != 0;
        ui->Data1->UpdateRecord();
        if (!saving) return;
        const auto recordset = ui->Data1->Recordset();
        recordset->setBookmark(recordset->lastModified());
    } catch (const EngineError& e) {
        ui->Data1->RaiseError(e);
    }
    ui->Data1->Repositioned();
}

void @CLASS@::cmdClose_Click() { close(); }

void @CLASS@::Data1_Error(int dataErr, const QString& description, int* response) {
    // This is where you would put error handling code
    // If you want to ignore errors, comment out the next line
    // If you want to trap them, add code here to handle them
    Q_UNUSED(dataErr);
    RestoreCursor();
    session.Prompter().Inform(QStringLiteral("Data error event hit err:") + description);
    *response = 0;  // throw away the error
}

void @CLASS@::Data1_Reposition() {
    RestoreCursor();
    const auto recordset = ui->Data1->Recordset();
    if (!recordset) return;
    try {
        // This will display the current record position
        // for dynasets and snapshots
        ui->Data1->SetCaption(QStringLiteral("Record: ") + QString::number(recordset->absolutePosition() + 1));
        // for the table object you must set the index property when
        // the recordset gets created and use the following line
        // ui->Data1->SetCaption(QStringLiteral("Record: ") + QString::number(recordset->percentPosition() * 0.01 * recordset->recordCount()));
    } catch (const EngineError&) {
        // resume: the caption stays as it was
    }
}

void @CLASS@::Data1_Validate(int action, bool* save) {
    // This is where you put validation code
    // This event gets called when the following actions occur
    Q_UNUSED(save);
    switch (action) {
    case data_action::kMoveFirst:
        break;
    case data_action::kMovePrevious:
        break;
    case data_action::kMoveNext:
        break;
    case data_action::kMoveLast:
        break;
    case data_action::kAddNew:
        break;
    case data_action::kUpdate:
        break;
    case data_action::kDelete:
        break;
    case data_action::kFind:
        break;
    case data_action::kBookmark:
        break;
    case data_action::kClose:
        break;
    }
    if (!waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor = true;
    }
}

)";

// Reads the whole chosen file and hands the bytes to the box named "oleFields_" followed by the
// index; when no box has that name, nothing is loaded. An unreadable file is raised as an
// EngineError with the file's error text.
constexpr const char* kOleFunction = R"(void @CLASS@::oleFields_DblClick(int index) {
    // this loads a chosen file's bytes into the field, as the object
    // the box holds; Update writes it to the database
    veranth::platform::FileDialogRequest request;
    request.title = QStringLiteral("Insert Object");
    const veranth::platform::FileDialogResult chosen = session.Prompter().FileDialog(request);
    if (!chosen.accepted || chosen.fileName.isEmpty()) return;
    QFile file(chosen.fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ui->Data1->RaiseError(EngineError::withDescription(75, file.errorString()));
        return;
    }
    if (auto* box = findChild<veranth::views::BoundOle*>(QStringLiteral("oleFields_%1").arg(index))) box->LoadBytes(file.readAll());
}

)";

// closeEvent keeps the form open when LeaveRow with kUnload fails and restores the cursor in
// either case; RestoreCursor does nothing unless a wait cursor is set, so calls from several
// handlers stay balanced.
constexpr const char* kSourceBottom = R"(void @CLASS@::closeEvent(QCloseEvent* event) {
    const bool left = ui->Data1->LeaveRow(data_action::kUnload);
    RestoreCursor();
    if (!left) {
        // the changes could not be saved: the form stays open with them
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void @CLASS@::RestoreCursor() {
    if (!waitCursor) return;
    QApplication::restoreOverrideCursor();
    waitCursor = false;
}
)";

}  // namespace

QByteArray WriteFormHeader(const FormLayout& form) {
    QString text = Fill(kHeaderTop, form);
    // The OLE handler's declaration follows form.hasOle, as its definition does in
    // WriteFormSource.
    if (form.hasOle) text += Fill(kHeaderOle, form);
    text += Fill(kHeaderBottom, form);
    return text.toUtf8();
}

QByteArray WriteFormSource(const FormLayout& form) {
    QString text = Fill(kSourceTop, form);
    // The note has no placeholders, so it goes in unfilled; it lands after setupUi, inside the
    // constructor.
    if (form.passwordRemoved)
        text += QStringLiteral(
            "    // The database needs a password, which generated files never hold: add it to Data1's\n"
            "    // Connect here (\";pwd=...\" for a Veranth file, \"PWD=...;\" for an ODBC source).\n");
    text += Fill(kConstructorBody, form);
    // One connect line per OLE box, each calling the handler with that box's index; they must come
    // before kConstructorEnd, which closes the constructor.
    for (const FormControl* box : OleBoxes(form))
        text += QStringLiteral("    connect(ui->%1, &veranth::views::BoundOle::DoubleClicked, this, [this] { oleFields_DblClick(%2); });\n")
                    .arg(box->name)
                    .arg(box->index);
    text += Fill(kConstructorEnd, form);
    if (form.hasOle) text += Fill(kOleFunction, form);
    text += Fill(kSourceBottom, form);
    return text.toUtf8();
}

}  // namespace veranth::exchange
