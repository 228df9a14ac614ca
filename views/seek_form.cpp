/*
 * Builds the modal Seek Parameters dialog: five operator radio buttons, a value box and OK and
 * Cancel. OK copies the checked operator's text and the value into the request. Cancel empties the
 * value, which callers read as no seek. One instance is shared by the whole program and lives
 * until the application quits, so its last choices carry over between seeks.
 */
#include "views/seek_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QPointer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace veranth::views {

FrmSeek::FrmSeek(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSeek"));
    setWindowTitle(QStringLiteral("Seek Parameters"));
    setModal(true);

    auto* operators = new QGroupBox(QStringLiteral("Operator:"), this);
    auto* operatorsLayout = new QHBoxLayout(operators);
    auto* group = new QButtonGroup(this);
    // The array order gives each button its id in the group, and Accept reads the operator text
    // back from the checked button.
    const char* ops[] = {"=", ">=", "<=", ">", "<"};
    txtSeekValue_ = new QLineEdit(this);
    txtSeekValue_->setObjectName(QStringLiteral("txtSeekValue"));
    for (int i = 0; i < 5; ++i) {
        optSeekOperator_[i] = new QRadioButton(QLatin1String(ops[i]), operators);
        optSeekOperator_[i]->setObjectName(QStringLiteral("optSeekOperator(%1)").arg(i));
        group->addButton(optSeekOperator_[i], i);
        operatorsLayout->addWidget(optSeekOperator_[i]);
    }
    optSeekOperator_[0]->setChecked(true);
    // Picking an operator sends focus back to the value box, so typing can go on at once.
    connect(group, &QButtonGroup::idClicked, this, [this] { txtSeekValue_->setFocus(); });

    auto* valueLabel = new QLabel(QStringLiteral("&Value:"), this);
    valueLabel->setBuddy(txtSeekValue_);
    cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    auto* cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(operators);
    layout->addWidget(valueLabel);
    layout->addWidget(txtSeekValue_);
    layout->addLayout(buttons);

    // Once the box has been edited, OK is enabled only while it holds text.
    connect(txtSeekValue_, &QLineEdit::textChanged, this, [this](const QString& text) { cmdOK_->setEnabled(!text.isEmpty()); });
    connect(cmdOK_, &QPushButton::clicked, this, &FrmSeek::Accept);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmSeek::reject);
}

void FrmSeek::Accept() {
    // OK is enabled before anything is typed: an empty value still means "no seek".
    const int chosen = [this] {
        for (int i = 0; i < 5; ++i)
            if (optSeekOperator_[i]->isChecked()) return i;
        return 0;
    }();
    request_.op = optSeekOperator_[chosen]->text();
    request_.value = txtSeekValue_->text();
    txtSeekValue_->setFocus();
    accept();
}

void FrmSeek::reject() {
    // Clearing the value is what marks the request as cancelled; the operator from the last OK
    // stays.
    request_.value.clear();
    txtSeekValue_->setFocus();
    QDialog::reject();
}

FrmSeek& SharedSeekDialog() {
    // QPointer turns null once the dialog is deleted, so a later call builds a new one.
    static QPointer<FrmSeek> dialog;
    if (!dialog) {
        dialog = new FrmSeek;
        // It belongs to no view window, so it goes with the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
    }
    return *dialog;
}

}  // namespace veranth::views
