#pragma once

#include "tools/table_design.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace veranth::tools {

// frmTblStruct, "Table Structure": one table's fields and indexes with their properties. A stored
// table changes as each box is left; a new one is built at the end with "&Build the Table".
class FrmTblStruct : public QDialog {
    Q_OBJECT
public:
    // `table` is shared with Add Field and Add Index; `newTable` says which of the two modes.
    // `refreshTableList` brings the database window up to date after a build or a rename.
    FrmTblStruct(db::Session& session, std::shared_ptr<engine::TableDef> table, bool newTable, std::function<void()> refreshTableList,
                 QWidget* parent = nullptr);

    TableDesigner& Designer() { return designer_; }

    void SelectField(const QString& name);
    void SelectIndex(const QString& name);
    // After Add Field and Add Index.
    void FieldAdded(const QString& name);
    void IndexAdded(const QString& name);

    void AddField();
    void AddIndex();
    void RemoveField();
    void RemoveIndex();
    void BuildTable();
    void PrintStructure();
    // Close: false when the user keeps the designer open.
    bool CloseDesigner();

protected:
    void reject() override;

private:
    void Layout();
    void ConnectBoxes();
    void ShowField(const QString& name);
    void ShowIndex(const QString& name);
    void ClearFieldBoxes();
    void ClearIndexBoxes();
    void FieldTextLeft(QLineEdit* box, FieldText which);
    void UpdateBuildButton();
    QString CurrentField() const;
    QString CurrentIndex() const;

    db::Session& session_;
    TableDesigner designer_;
    std::function<void()> refreshTableList_;

    QLineEdit* txtTableName_;
    QListWidget* lstFields_;
    QPushButton* cmdAddField_;
    QPushButton* cmdRemoveField_;
    QLineEdit* txtFieldName_;
    QComboBox* cboFieldType_;
    QLineEdit* txtFieldSize_;
    QLineEdit* txtCollatingOrder_;
    QCheckBox* chkFixedField_;
    QCheckBox* chkVariable_;
    QCheckBox* chkAutoInc_;
    QLineEdit* txtOrdinalPos_;
    QLineEdit* txtValidationText_;
    QLineEdit* txtValidationRule_;
    QLineEdit* txtDefaultValue_;
    QCheckBox* chkRequired_;
    QCheckBox* chkAllowZeroLen_;
    QListWidget* lstIndexes_;
    QPushButton* cmdAddIndex_;
    QPushButton* cmdRemoveIndex_;
    QLineEdit* txtIndexName_;
    QLineEdit* txtFields_;
    QCheckBox* chkPrimary_;
    QCheckBox* chkUnique_;
    QCheckBox* chkRequiredInd_;
    QCheckBox* chkIgnoreNull_;
    QCheckBox* chkForeign_;
    QPushButton* cmdAddTable_;
    QPushButton* cmdClose_;
    QPushButton* cmdPrint_;
};

// New Table and Design: the designer, modal, on a new definition (empty `tableName`) or on the
// stored table of that name. A table that cannot be opened is reported and nothing is shown.
void ShowTableDesigner(db::Session& session, const QString& tableName, std::function<void()> refreshTableList, QWidget* parent);

}  // namespace veranth::tools
