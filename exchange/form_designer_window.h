#pragma once

#include "exchange/form_designer.h"

#include <QWidget>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace veranth::db {
class Session;
}

namespace veranth::exchange {

// frmDFD, the Data Form Designer: a form name, a record source and the fields to include; Build
// writes the form's .ui, .h and .cpp into the host's project folder or a folder the user picks.
// It belongs to the open database: closing the database closes it.
class FrmDFD : public QWidget {
    Q_OBJECT
public:
    explicit FrmDFD(db::Session& session, QWidget* parent = nullptr);

    FormDesigner& Designer() { return designer_; }
    // cmdBuildForm's click.
    void BuildForm();

Q_SIGNALS:
    void FormBuilt(const QString& formName, const QStringList& files);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowLists();
    void TakeSelections();
    void Move(void (FieldLists::*move)());
    void SourceLeft();

    FormDesigner designer_;
    QLineEdit* txtFormName_;
    QComboBox* cboRecordSource_;
    QListWidget* lstAll_;
    QListWidget* lstSelected_;
    QPushButton* cmdBuildForm_;
    bool showing_ = false;
};

}  // namespace veranth::exchange
