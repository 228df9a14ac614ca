/*
 * A modal dialog for picking the rotation's cut-off. It opens on the given date, and its Fix
 * button reads the date box, runs RotateObjectives and closes the window. ShowObjectivesFix builds
 * it with the site default, runs it with exec, and reports success through CancelPressed, which
 * only a Done rotation clears.
 */
#include "repairs/objectives_window.h"

#include "db/session.h"
#include "engine/conversions.h"
#include "platform/widgets/form_helpers.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace veranth::repairs {

namespace {

// Converts the engine's date serial through its parts, so the box shows the same day the cut-off
// text would.
QDate ToQDate(double serial) {
    const engine::DateParts p = engine::splitDate(serial);
    return QDate(p.year, p.month, p.day);
}

}  // namespace

MdlObjectivesFix::MdlObjectivesFix(db::Session& session, double cutOff, QWidget* parent)
    : CenteredDialog(parent), session_(session), edDate_(new QDateEdit(this)), fix_(new QPushButton(QStringLiteral("&Fix"), this)) {
    setObjectName(QStringLiteral("mdl_ObjectivesFix"));
    setWindowTitle(QStringLiteral("Objectives Upgrade Fix"));
    setModal(true);

    edDate_->setObjectName(QStringLiteral("edDate"));
    edDate_->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    // Lets the box go down to year 100, the same lower bound ParseCutOff keeps for typed dates.
    edDate_->setMinimumDate(QDate(100, 1, 1));
    edDate_->setDate(ToQDate(cutOff));
    fix_->setObjectName(QStringLiteral("Command3D1"));
    fix_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("Command3D2"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(platform::NamedLabel(this, "lblDate", QStringLiteral("Date up to which fix should be applied")), 0, 0);
    grid->addWidget(edDate_, 0, 1);
    grid->addWidget(platform::NamedLabel(this, "Label1", QStringLiteral("This date should ideally be the date on which the upgrade to 32-bit was undertaken.")),
                    1, 0, 1, 2);
    grid->addWidget(platform::NamedLabel(this, "Label2",
                          QStringLiteral("This fix should only be run if you have upgraded your system from the 16-bit version of QOR For "
                                         "Windows, and if you were running Version 7 Release 1 Build 21, or earlier, at the time of the "
                                         "upgrade.")),
                    2, 0, 1, 2);
    grid->addWidget(platform::NamedLabel(this, "Label3", QStringLiteral("This fix should only ever be run ONCE.")), 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(fix_);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    setFixedWidth(platform::TwipsToPixels(this, 5600));

    connect(fix_, &QPushButton::clicked, this, &MdlObjectivesFix::Fix);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The button is disabled first, so a second click cannot start another rotation while this one
// runs. The window is accepted whatever the result, and only a Done run clears cancelPressed_.
void MdlObjectivesFix::Fix() {
    fix_->setEnabled(false);
    const QDate d = edDate_->date();
    const UtilityResult result = RotateObjectives(session_, engine::dateSerial(d.year(), d.month(), d.day()));
    if (result.status == UtilityResult::Status::Done) cancelPressed_ = false;
    accept();
}

// exec blocks until the window closes. The function returns true only when the rotation finished,
// so a failed run and a cancel both give false.
bool ShowObjectivesFix(db::Session& session, QWidget* parent) {
    MdlObjectivesFix window(session, DefaultObjectivesCutOff(), parent);
    window.exec();
    return !window.CancelPressed();
}

}  // namespace veranth::repairs
