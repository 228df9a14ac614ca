#pragma once

#include "tools/query_builder.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace veranth::db {
class Session;
}

namespace veranth::tools {

// What the builder asks of the rest of the program.
struct QueryBuilderHooks {
    // Copy: the statement into the SQL window, shown.
    std::function<void(const QString&)> copyToSqlWindow;
    // Save: the database window's list, after a query was stored.
    std::function<void()> refreshTableList;
};

// frmQuery, "Query Builder": tables, fields, criteria, joins, grouping, order and Top N chosen
// with the mouse; the statement comes from AssembleStatement.
class FrmQuery : public QWidget {
    Q_OBJECT
public:
    FrmQuery(db::Session& session, QueryBuilderHooks hooks, QWidget* parent = nullptr);

    // Everything chosen now, as the statement is made from it.
    QueryChoices Choices() const;
    // The list's entries as the builder shows them.
    const std::vector<FieldEntry>& Entries() const { return entries_; }

    // The buttons' work (also for tests).
    void TablesChosen();
    void ListPossibleValues();
    void AddCriteria(CriteriaJoin join);
    void SetTableJoins();
    void Clear();
    enum class Mode { Run, Show, Copy, Save };
    void Assemble(Mode mode);

    // The join list, as frmJoin fills it.
    void AddJoin(const QString& condition);
    void ClearJoins();
    QStringList SelectedTables() const;

    bool Unloaded() const { return unloaded_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void Connect();

    db::Session& session_;
    QueryBuilderHooks hooks_;
    std::vector<FieldEntry> entries_;
    bool unloaded_ = false;

    QListWidget* lstTables_;
    QListWidget* lstShowFields_;
    QComboBox* cboField_;
    QComboBox* cboOperator_;
    QComboBox* cboValue_;
    QPushButton* cmdAnd_;
    QPushButton* cmdOr_;
    QPushButton* cmdGetValues_;
    QPlainTextEdit* txtCriteria_;
    QComboBox* cboGroupByField_;
    QComboBox* cboOrderByField_;
    QRadioButton* optAsc_;
    QRadioButton* optDesc_;
    QPushButton* cmdJoin_;
    QListWidget* lstJoinFields_;
    QLineEdit* txtTopNValue_;
    QCheckBox* chkTopPercent_;
    QPushButton* cmdRunQuery_;
    QPushButton* cmdShowSQL_;
    QPushButton* cmdCopySQL_;
    QPushButton* cmdSaveQDF_;
    QPushButton* cmdClear_;
    QPushButton* cmdClose_;
};

// frmJoin, "Join Tables": a pair of the builder's tables and a field of each make one join.
class FrmJoin : public QDialog {
    Q_OBJECT
public:
    FrmJoin(db::Session& session, FrmQuery& builder, QWidget* parent = nullptr);

    void TablesClicked();
    void AddJoin();

private:
    void FieldsClicked();

    db::Session& session_;
    FrmQuery& builder_;
    QString table1_, table2_;
    QListWidget* lstTables_;
    QListWidget* lstFields1_;
    QListWidget* lstFields2_;
    QPushButton* cmdAddJoin_;
    QPushButton* cmdClearJoins_;
    QPushButton* cmdClose_;
};

// New Query: an open builder is closed and a new, empty one shown in the work area, left-centred
// at its top. `current` tracks the one builder there is.
FrmQuery* ShowNewQueryBuilder(db::Session& session, QMdiArea* area, QPointer<FrmQuery>& current, QueryBuilderHooks hooks);

}  // namespace veranth::tools
