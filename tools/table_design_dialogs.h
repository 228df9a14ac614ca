/*
 * Declares the two modal dialogs the table designer opens from its Add Field and Add Index
 * buttons. Each holds references to the session and to the TableDesigner it was opened with, so
 * both must outlive the dialog. Each reports every name it adds through the `added` callback,
 * which may be empty. The widget pointers are children of the dialog and go with it.
 */
#pragma once

#include "tools/table_design.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace veranth::tools {

// frmAddField, "Add Field": one field at a time is added to the designer's table until Close.
class FrmAddField : public QDialog {
    Q_OBJECT
public:
    FrmAddField(db::Session& session, TableDesigner& designer, std::function<void(const QString&)> added, QWidget* parent = nullptr);

    void TypeChosen();
    void Ok();
    void Reset();
    FieldRequest Request() const;

private:
    void ShowBoxes(const AddFieldBoxes& boxes);

    db::Session& session_;
    TableDesigner& designer_;
    // Called with the name after each successful add; Ok checks that it is set before calling it.
    std::function<void(const QString&)> added_;
    QLineEdit* txtFieldName_;
    QComboBox* cboFieldType_;
    QLineEdit* txtFieldSize_;
    QRadioButton* optFixedField_;
    QRadioButton* optVariable_;
    QCheckBox* chkAutoInc_;
    QCheckBox* chkAllowZeroLen_;
    QCheckBox* chkRequired_;
    QLineEdit* txtOrdinalPos_;
    QLineEdit* txtValidationText_;
    QLineEdit* txtValidationRule_;
    QLineEdit* txtDefaultValue_;
    QPushButton* cmdOK_;
    QPushButton* cmdClose_;
};

// frmAddIndex, "Add Index": an index over fields picked from the table's, one at a time.
class FrmAddIndex : public QDialog {
    Q_OBJECT
public:
    FrmAddIndex(db::Session& session, TableDesigner& designer, std::function<void(const QString&)> added, QWidget* parent = nullptr);

    void FieldClicked(const QString& field);
    void Ok();
    void Reset();

private:
    void UpdateOk();

    db::Session& session_;
    TableDesigner& designer_;
    std::function<void(const QString&)> added_;
    QLineEdit* txtIndexName_;
    QPlainTextEdit* txtFields_;
    QListWidget* lstFields_;
    QCheckBox* chkPrimary_;
    QCheckBox* chkUnique_;
    QCheckBox* chkIgnoreNulls_;
    QPushButton* cmdOK_;
    QPushButton* cmdClose_;
};

}  // namespace veranth::tools
