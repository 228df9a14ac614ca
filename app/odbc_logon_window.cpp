/*
 * A modal ODBC logon dialog with a DSN combo, user, password and database boxes, plus driver and
 * server fields that are enabled only when no DSN is chosen. On construction it fills both combos
 * from the source lists, shows a status prompt, and loads the session's last logon values, driver
 * and server. It then sets the enabled states and fixes its size. OK passes the current values to
 * db::OdbcLogonOk, writes back whatever that call left in them, and then closes or stays open
 * depending on the result. Register registers a source and reloads the lists. However the dialog
 * closes, Unload clears the status text exactly once.
 */
#include "app/odbc_logon_window.h"

#include "db/odbc_sources.h"
#include "db/session.h"
#include "db/status.h"
#include "platform/widgets/form_helpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace veranth::app {
namespace {

// Text shown in the DSN box when no DSN is set; it counts as no DSN, just like empty text.
constexpr auto kNone = "(None)";

QLineEdit* Box(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, QWidget* buddy) {
    auto* label = new QLabel(QLatin1String(caption), parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    // With auto-default off, focusing a button does not make it the default, so Enter keeps
    // meaning OK.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The two driver and server labels start null because they are created only after the group box
// exists.
FrmODBCLogon::FrmODBCLogon(db::Session& session, QWidget* parent)
    : CenteredDialog(parent),
      session_(session),
      cboDSNList_(new QComboBox(this)),
      txtUID_(Box(this, "txtUID")),
      txtPWD_(Box(this, "txtPWD")),
      txtDatabase_(Box(this, "txtDatabase")),
      cboDrivers_(new QComboBox(this)),
      txtServer_(Box(this, "txtServer")),
      lblDriver_(nullptr),
      lblServer_(nullptr) {
    setObjectName(QStringLiteral("frmODBCLogon"));
    setWindowTitle(QStringLiteral("ODBC Logon"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* frame = new QGroupBox(QStringLiteral("Connect Values:"), this);
    frame->setObjectName(QStringLiteral("fraConnection"));
    cboDSNList_->setObjectName(QStringLiteral("cboDSNList"));
    cboDSNList_->setEditable(true);
    cboDSNList_->setInsertPolicy(QComboBox::NoInsert);
    cboDrivers_->setObjectName(QStringLiteral("cboDrivers"));
    txtPWD_->setEchoMode(QLineEdit::Password);
    // These widgets were created with the dialog as parent and are moved into the group box so its
    // grid can lay them out.
    for (QWidget* w : {static_cast<QWidget*>(cboDSNList_), static_cast<QWidget*>(txtUID_), static_cast<QWidget*>(txtPWD_),
                       static_cast<QWidget*>(txtDatabase_), static_cast<QWidget*>(cboDrivers_), static_cast<QWidget*>(txtServer_)})
        w->setParent(frame);
    for (QLineEdit* box : {txtUID_, txtPWD_, txtDatabase_, txtServer_}) SelectAllOnFocus(box);

    lblDriver_ = Label(frame, "lblDriver", "Dri&ver:", cboDrivers_);
    lblServer_ = Label(frame, "lblServer", "&Server:", txtServer_);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(Label(frame, "lblDSN", "&DSN:", cboDSNList_), 0, 0);
    grid->addWidget(cboDSNList_, 0, 1);
    grid->addWidget(Label(frame, "lblUID", "&UID:", txtUID_), 1, 0);
    grid->addWidget(txtUID_, 1, 1);
    grid->addWidget(Label(frame, "lblPassword", "&Password:", txtPWD_), 2, 0);
    grid->addWidget(txtPWD_, 2, 1);
    grid->addWidget(Label(frame, "lblDatabase", "Data&base:", txtDatabase_), 3, 0);
    grid->addWidget(txtDatabase_, 3, 1);
    grid->addWidget(lblDriver_, 4, 0);
    grid->addWidget(cboDrivers_, 4, 1);
    grid->addWidget(lblServer_, 5, 0);
    grid->addWidget(txtServer_, 5, 1);

    auto* cmdRegister = Button(this, "cmdRegister", "&Register");
    auto* cmdOK = Button(this, "cmdOK", "&OK");
    cmdOK->setDefault(true);
    auto* cmdCancel = Button(this, "cmdCancel", "&Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRegister);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    setMinimumWidth(platform::TwipsToPixels(this, 5000));

    connect(cmdOK, &QPushButton::clicked, this, &FrmODBCLogon::OkClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmODBCLogon::reject);
    connect(cmdRegister, &QPushButton::clicked, this, &FrmODBCLogon::RegisterClicked);
    connect(cboDSNList_, &QComboBox::currentTextChanged, this, &FrmODBCLogon::DsnChanged);

    // The lists must load first, so the stored driver can be found in the combo. Fill comes after
    // them, so its DSN text is not replaced by the reset to the first item.
    GetDSNsAndDrivers();
    db::ShowStatus(session_, QStringLiteral("Enter ODBC Connection Parameters"));
    Fill(db::OdbcLogonFromState(session_));
    const QString driver = session_.connection.odbcDriver;
    if (!driver.isEmpty()) {
        // The stored driver is selected only on an exact match; otherwise the first driver stays
        // selected.
        const int at = cboDrivers_->findText(driver, Qt::MatchExactly);
        if (at >= 0) cboDrivers_->setCurrentIndex(at);
    }
    txtServer_->setText(session_.connection.odbcServer);
    // Called directly to set the initial enabled states, since the text may not change after this
    // point.
    DsnChanged();
    // The size is fixed once everything has its final content.
    setFixedSize(sizeHint());
}

// Unload's flag makes this a no-op when done has already run.
FrmODBCLogon::~FrmODBCLogon() { Unload(); }

// Keeps any DSN the user has typed: clearing and refilling the combo would otherwise lose it. A
// typed name is put back after the reset to the first item.
void FrmODBCLogon::GetDSNsAndDrivers() {
    const db::OdbcSourceLists lists = db::GetDSNsAndDrivers();
    const QString typed = cboDSNList_->currentText();
    cboDSNList_->clear();
    cboDSNList_->addItems(lists.dataSources);
    cboDrivers_->clear();
    cboDrivers_->addItems(lists.drivers);
    cboDSNList_->setCurrentIndex(0);
    if (!typed.isEmpty()) cboDSNList_->setEditText(typed);
}

db::OdbcLogonValues FrmODBCLogon::Values() const {
    return {cboDSNList_->currentText(), txtUID_->text(),     txtPWD_->text(),
            txtDatabase_->text(),       cboDrivers_->currentText(), txtServer_->text()};
}

// The boxes the logon refills after an attempt; the driver and server stay as chosen.
void FrmODBCLogon::Fill(const db::OdbcLogonValues& values) {
    // An empty DSN is shown as the none text.
    cboDSNList_->setEditText(values.dsn.isEmpty() ? QLatin1String(kNone) : values.dsn);
    txtDatabase_->setText(values.database);
    txtUID_->setText(values.user);
    txtPWD_->setText(values.password);
}

void FrmODBCLogon::DsnChanged() {
    const QString text = cboDSNList_->currentText();
    // Empty text or the none text means a driver connection, so the driver and server fields are
    // enabled.
    const bool driverConnection = text.isEmpty() || text == QLatin1String(kNone);
    for (QWidget* w : {static_cast<QWidget*>(cboDrivers_), static_cast<QWidget*>(txtServer_), static_cast<QWidget*>(lblDriver_),
                       static_cast<QWidget*>(lblServer_)})
        w->setEnabled(driverConnection);
}

void FrmODBCLogon::OkClicked() {
    if (session_.preferences.openOnStartup) repaint();
    // values is passed by non-const reference, and Fill writes back whatever the logon left in it.
    db::OdbcLogonValues values = Values();
    const db::OdbcLogonResult result = db::OdbcLogonOk(session_, values);
    Fill(values);
    switch (result) {
        case db::OdbcLogonResult::Opened:
            dbOpened_ = true;
            accept();
            break;
        // These results close through QDialog::reject directly, bypassing this class's reject, so
        // OdbcLogonCancel is not called.
        case db::OdbcLogonResult::CloseRefused:
        case db::OdbcLogonResult::Cancelled:
            QDialog::reject();
            break;
        // A new registration reloads the lists and keeps the dialog open; a failure also leaves it
        // open.
        case db::OdbcLogonResult::Registered:
            GetDSNsAndDrivers();
            break;
        case db::OdbcLogonResult::Failed:
            break;
    }
}

void FrmODBCLogon::RegisterClicked() {
    if (db::OdbcLogonRegister(session_, Values(), windowTitle())) GetDSNsAndDrivers();
}

// Reached by the Cancel button and by Escape, since QDialog handles Escape through reject. The
// session is told that the logon was cancelled.
void FrmODBCLogon::reject() {
    db::OdbcLogonCancel(session_);
    dbOpened_ = false;
    QDialog::reject();
}

// Accept and reject both end here, so Unload runs as soon as the dialog closes.
void FrmODBCLogon::done(int result) {
    QDialog::done(result);
    Unload();
}

void FrmODBCLogon::Unload() {
    // The flag keeps the status text from being cleared a second time, whether by the destructor
    // or by a repeated close.
    if (unloaded_) return;
    unloaded_ = true;
    db::ShowStatus(session_, QString());
}

}  // namespace veranth::app
