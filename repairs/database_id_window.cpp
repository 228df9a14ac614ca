/*
 * Builds the modal database ID box and runs its one operation. The constructor lays out the
 * warnings, the ID field and the two buttons, and hides the backup and wait notices in Change
 * mode. It fills the field from the open database's ID, or 0 when none is open. OK hands the
 * field's text, the mode, the current ID and the shared AbortRequest to DatabaseIdOk and keeps
 * what it returns. Cancel and reject only set the abort flag while running_ is set, so the window
 * stays open until OK's call returns and accept() closes it.
 */
#include "repairs/database_id_window.h"

#include "db/session.h"
#include "platform/widgets/form_helpers.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace veranth::repairs {

MdlDBID::MdlDBID(db::Session& session, DatabaseIdMode mode, AbortRequest& abort, QWidget* parent)
    : CenteredDialog(parent), session_(session), mode_(mode), abort_(abort), txtDbId_(new QLineEdit(this)),
      command1_(new QPushButton(QStringLiteral("&OK"), this)), command2_(new QPushButton(QStringLiteral("&Cancel"), this)) {
    setObjectName(QStringLiteral("mdl_DBID"));
    setWindowTitle(DatabaseIdCaption(mode));
    setModal(true);
    // With CustomizeWindowHint only the listed hints apply, so the title bar shows the title
    // without the usual window buttons, and the fixed-size hint stops resizing.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    auto* label1 = platform::NamedLabel(this, "Label1",
                         QStringLiteral("Using this utility except under strict guidance from Varnholt can, and probably will, invalidate "
                                        "your database. Please do not proceed with the change unless you are sure you know what you "
                                        "are doing."));
    auto* label3 = platform::NamedLabel(this, "Label3",
                         QStringLiteral("The changes which you are going to implement are irreversible, do not continue unless you have "
                                        "made a backup of your data."));
    auto* label2 = platform::NamedLabel(this, "Label2", QStringLiteral("Database ID"));
    auto* label4 = platform::NamedLabel(this, "Label4", QStringLiteral("This process will take some time, please be patient..."));
    txtDbId_->setObjectName(QStringLiteral("txt_DBID"));
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setDefault(true);
    command2_->setObjectName(QStringLiteral("Command2"));
    // Change mode shows only the first warning; the backup and patience notices are kept for the
    // conversion mode.
    if (mode == DatabaseIdMode::Change) {
        label3->hide();
        label4->hide();
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(label1, 0, 0, 1, 3);
    grid->addWidget(label3, 1, 0, 1, 3);
    grid->addWidget(label2, 2, 0);
    grid->addWidget(txtDbId_, 2, 1, 1, 2);
    grid->addWidget(label4, 3, 0, 1, 3);
    grid->addWidget(command1_, 4, 1);
    grid->addWidget(command2_, 4, 2);
    // The width is given in twips and converted to pixels for this widget; the height is left to
    // the grid.
    setFixedWidth(platform::TwipsToPixels(this, 5400));

    // Without an open database currentId_ stays 0, which the field then shows and which
    // DatabaseIdOk receives as the current ID.
    if (session_.database) currentId_ = LoadedDatabaseId(*session_.database);
    txtDbId_->setText(QString::number(currentId_));

    connect(command1_, &QPushButton::clicked, this, &MdlDBID::Ok);
    connect(command2_, &QPushButton::clicked, this, &MdlDBID::Cancel);
}

void MdlDBID::Ok() {
    // A second OK during a run is ignored; the button is disabled as well, and it is never enabled
    // again because the window closes afterwards.
    if (running_) return;
    command1_->setEnabled(false);
    running_ = true;
    // Runs to completion here; a Cancel arriving meanwhile finds running_ true and only sets the
    // abort flag for the run to see.
    result_ = DatabaseIdOk(session_, mode_, txtDbId_->text(), currentId_, abort_);
    running_ = false;
    // The window closes whatever the outcome; callers read Result() to learn whether the run
    // finished, failed or was stopped.
    accept();
}

void MdlDBID::Cancel() {
    abort_.requested = true;
    // A running conversion sees the request at its next check; OK closes the window after it.
    if (!running_) QDialog::reject();
}

void MdlDBID::reject() {
    // Esc and the window's close come here: they are Cancel. Hiding the window while a run goes on
    // would free the main window under it, and the database could be closed beneath the run.
    Cancel();
}

}  // namespace veranth::repairs
