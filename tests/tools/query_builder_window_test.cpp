/*
 * Drives the query builder window and its join dialog through their named child widgets on a new
 * general database, with the fixture recording prompts, messages, shown recordset windows and
 * status text. The window gets two callbacks: one appends copied SQL to copied and the other
 * counts refreshes. Criteria sets the field, operator and value boxes and then clicks And or Or,
 * the same path a user takes. The last test checks that ShowNewQueryBuilder closes an open builder
 * in an MDI area and opens an empty one in its place.
 */
#include "tools/query_builder_window.h"

#include "engine/querydef.h"
#include "tests/tools/tools_fixture.h"
#include "tests/tools/window_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace veranth::tools {
namespace {

using testing::Child;

// A missing text fails the test and leaves the helper early, while texts before it stay selected.
void Select(QListWidget* list, const QStringList& texts) {
    for (const QString& text : texts) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        found.front()->setSelected(true);
    }
}

class QueryBuilderWindow : public ::testing::Test {
protected:
    testing::GeneralDatabase d;
    QStringList copied;
    int refreshed = 0;
    // Declared after d, copied and refreshed, so they exist before the window and its callbacks
    // that capture this.
    FrmQuery window{d.s, {[this](const QString& sql) { copied.append(sql); }, [this] { ++refreshed; }}};

    void Click(const char* button) { testing::Click(window, button); }
    // One criteria line by the window's own boxes and buttons.
    void Criteria(const char* field, const char* op, const char* value, const char* button) {
        auto* fieldBox = Child<QComboBox>(window, "cboField");
        // A text not in the box gives index -1, which leaves the box with no current item.
        fieldBox->setCurrentIndex(fieldBox->findText(QLatin1String(field)));
        auto* opBox = Child<QComboBox>(window, "cboOperator");
        opBox->setCurrentIndex(opBox->findText(QLatin1String(op)));
        // The value box is editable, so the value is typed, not picked.
        Child<QComboBox>(window, "cboValue")->setEditText(QString::fromUtf8(value));
        Click(button);
    }
    QString CriteriaText() { return Child<QPlainTextEdit>(window, "txtCriteria")->toPlainText(); }
};

TEST_F(QueryBuilderWindow, TheWorkedExampleRunsShowsCopiesAndSaves) {
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Query Builder"));
    EXPECT_EQ(Child<QComboBox>(window, "cboOperator")->currentText(), QStringLiteral("="));
    auto* tables = Child<QListWidget>(window, "lstTables");
    // Four user tables are listed, with no system tables.
    EXPECT_EQ(tables->count(), 4);
    Select(tables, {QStringLiteral("Orders"), QStringLiteral("Customers")});
    auto* fields = Child<QListWidget>(window, "lstShowFields");
    // Customers' five fields and Orders' five fields give ten.
    ASSERT_EQ(fields->count(), 10);
    EXPECT_EQ(fields->item(0)->text(), QStringLiteral("Customers.CustID")) << "tables in list order, not click order";
    EXPECT_EQ(Child<QComboBox>(window, "cboOrderByField")->itemText(0), QStringLiteral("(none)"));
    EXPECT_EQ(Child<QComboBox>(window, "cboField")->currentText(), QStringLiteral("Customers.CustID"));
    Select(fields, {QStringLiteral("Orders.Amount"), QStringLiteral("Customers.City")});

    Criteria("Orders.Amount", ">", "100", "cmdAnd");
    Criteria("Customers.City", "=", "Paris", "cmdAnd");
    // The box reads back with a plain \n between lines, and Paris is quoted as a Text value.
    EXPECT_EQ(CriteriaText(), QStringLiteral("Orders.Amount > 100\nAnd Customers.City = 'Paris'"));

    {
        // The dialog lists only the two tables chosen in the window; the join it adds is checked
        // in the window once this block has ended.
        FrmJoin join(d.s, window);
        EXPECT_EQ(join.windowTitle(), QStringLiteral("Join Tables"));
        auto* pair = Child<QListWidget>(join, "lstTables");
        EXPECT_EQ(pair->count(), 2);
        Select(pair, {QStringLiteral("Orders"), QStringLiteral("Customers")});
        auto* add = Child<QPushButton>(join, "cmdAddJoin");
        EXPECT_FALSE(add->isEnabled());
        // The pair is shown in list order, so lstFields1 holds Customers (row 0 is CustID) and
        // lstFields2 holds Orders (row 1 is CustID), which gives Customers.CustID=Orders.CustID.
        Child<QListWidget>(join, "lstFields1")->setCurrentRow(0);
        EXPECT_FALSE(add->isEnabled()) << "both fields are needed";
        Child<QListWidget>(join, "lstFields2")->setCurrentRow(1);
        ASSERT_TRUE(add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        // Adding a join clears the table selection, ready for the next pair.
        EXPECT_TRUE(pair->selectedItems().isEmpty());
    }
    EXPECT_EQ(Child<QListWidget>(window, "lstJoinFields")->item(0)->text(), QStringLiteral("Customers.CustID=Orders.CustID"));
    auto* orderBy = Child<QComboBox>(window, "cboOrderByField");
    orderBy->setCurrentIndex(orderBy->findText(QStringLiteral("Customers.City")));
    // The second order button adds Desc to the statement below.
    Child<QRadioButton>(window, "optOrder(1)")->setChecked(true);

    const QString statement = QStringLiteral(
        "Select Customers.City,Orders.Amount From Customers,Orders Where (Orders.Amount > 100 ) And (Customers.City = 'Paris' ) And "
        "Customers.CustID=Orders.CustID Order By Customers.City Desc ");
    // Show SQL puts up one prompt titled "SQL Query" that holds the full statement.
    Click("cmdShowSQL");
    ASSERT_EQ(d.f.prompter.Records().size(), 1);
    EXPECT_EQ(d.f.prompter.Records()[0].title, QStringLiteral("SQL Query"));
    EXPECT_EQ(d.f.prompter.Records()[0].text, statement);

    Click("cmdRunQuery");
    // If no window is shown, the messages are printed to explain why.
    ASSERT_EQ(d.f.windows.shown.size(), 1) << d.f.Messages().join(QLatin1Char('|')).toStdString();
    auto rs = d.f.windows.shown[0].recordset;
    rs->moveLast();
    // Three orders from Paris are over 100.
    EXPECT_EQ(rs->recordCount(), 3);

    Click("cmdCopySQL");
    EXPECT_EQ(copied, QStringList{statement});

    // The "text:" prefix answers the prompt for a name with that text.
    d.f.prompter.AddAnswer(QStringLiteral("text:Paris Orders"));
    Click("cmdSaveQDF");
    EXPECT_EQ(d.s.database->queryDefs().item(QStringLiteral("Paris Orders"))->sql(), statement);
    EXPECT_EQ(refreshed, 1);
    // After saving, the status panel shows Ready again.
    EXPECT_EQ(d.f.status.PanelText(1), QStringLiteral("Ready"));

    // Clear leaves the joins; the statement is gone with the tables.
    Click("cmdClear");
    EXPECT_TRUE(tables->selectedItems().isEmpty());
    EXPECT_EQ(fields->count(), 0);
    EXPECT_TRUE(CriteriaText().isEmpty());
    // The join list is left alone by Clear.
    EXPECT_EQ(Child<QListWidget>(window, "lstJoinFields")->count(), 1);
    d.f.prompter.ClearRecords();
    Click("cmdRunQuery");
    // With no table chosen, running is refused even though a join remains.
    EXPECT_EQ(d.f.Messages(), QStringList{QStringLiteral("No Query Entered!")});
}

TEST_F(QueryBuilderWindow, BadChoicesAreRefusedAndEveryChoiceIsKept) {
    Select(Child<QListWidget>(window, "lstTables"), {QStringLiteral("Orders")});
    // Join needs two tables, so one selected table is refused with a message.
    Click("cmdJoin");
    EXPECT_EQ(d.f.Messages(), QStringList{QStringLiteral("You Must Have at Least 2 Tables Selected!")});

    // "a lot" is no number for Amount, so no line is added and the reason is shown.
    Criteria("Orders.Amount", ">", "a lot", "cmdAnd");
    EXPECT_TRUE(CriteriaText().isEmpty()) << "no number, no line";
    EXPECT_TRUE(d.f.Messages().last().contains(QStringLiteral("'a lot' is not a number")));
    // Or on empty criteria adds no join word.
    Criteria("Orders.CustID", "=", "3", "cmdOr");
    EXPECT_EQ(CriteriaText(), QStringLiteral("Orders.CustID = 3"));

    // A TOP value of "two" is only refused when the engine runs the statement; afterwards every
    // box keeps what was entered.
    Child<QLineEdit>(window, "txtTopNValue")->setText(QStringLiteral("two"));
    d.f.prompter.ClearRecords();
    Click("cmdRunQuery");
    EXPECT_TRUE(d.f.windows.shown.isEmpty());
    EXPECT_EQ(d.f.Messages().size(), 1) << "the engine's refusal is shown";
    EXPECT_EQ(Child<QLineEdit>(window, "txtTopNValue")->text(), QStringLiteral("two"));
    EXPECT_EQ(CriteriaText(), QStringLiteral("Orders.CustID = 3"));
    EXPECT_EQ(Child<QListWidget>(window, "lstTables")->selectedItems().size(), 1);
}

TEST_F(QueryBuilderWindow, PossibleValuesFillTheValueListSorted) {
    Select(Child<QListWidget>(window, "lstTables"), {QStringLiteral("Customers")});
    auto* field = Child<QComboBox>(window, "cboField");
    field->setCurrentIndex(field->findText(QStringLiteral("Customers.City")));
    // Get Values fills the value box with the distinct cities in sorted order and selects the
    // first.
    Click("cmdGetValues");
    auto* values = Child<QComboBox>(window, "cboValue");
    ASSERT_EQ(values->count(), 3);
    EXPECT_EQ(values->itemText(0), QStringLiteral("Leeds"));
    EXPECT_EQ(values->currentText(), QStringLiteral("Leeds"));
    EXPECT_EQ(d.f.status.PanelText(1), QStringLiteral("Ready"));
}

TEST_F(QueryBuilderWindow, SavingOverAStoredQueryAsksFirst) {
    d.s.database->createQueryDef(QStringLiteral("Big Orders"), QStringLiteral("SELECT * FROM Orders WHERE Amount > 200"));
    Select(Child<QListWidget>(window, "lstTables"), {QStringLiteral("Orders")});
    d.f.prompter.AddAnswer(QStringLiteral("text:big orders"));
    // Two answers are queued: the query name first, then "no" to the replace question, which is
    // why Records()[1] is that question.
    d.f.prompter.AddAnswer(QStringLiteral("no"));
    Click("cmdSaveQDF");
    EXPECT_EQ(d.f.prompter.Records()[1].text, QStringLiteral("QueryDef already exists, Delete it?"));
    EXPECT_EQ(d.s.database->queryDefs().item(QStringLiteral("Big Orders"))->sql(), QStringLiteral("SELECT * FROM Orders WHERE Amount > 200"));
    EXPECT_EQ(refreshed, 0);

    d.f.prompter.AddAnswer(QStringLiteral("text:big orders"));
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    Click("cmdSaveQDF");
    // The name is stored as typed in lower case, and the old query is gone, leaving one in all.
    EXPECT_EQ(d.s.database->queryDefs().item(QStringLiteral("big orders"))->sql(), QStringLiteral("Select Orders.* From Orders"));
    EXPECT_EQ(d.s.database->queryDefs().count(), 1);
    EXPECT_EQ(refreshed, 1);
}

TEST(QueryBuilderNewQuery, AnOpenBuilderMakesWayForAnEmptyOne) {
    testing::GeneralDatabase d;
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    QPointer<FrmQuery> current;
    FrmQuery* first = ShowNewQueryBuilder(d.s, &area, current, {});
    Select(Child<QListWidget>(*first, "lstTables"), {QStringLiteral("Orders")});
    QPointer<FrmQuery> firstWatch = first;
    FrmQuery* second = ShowNewQueryBuilder(d.s, &area, current, {});
    // The old builder is deleted later, so posted deferred deletes are run before its QPointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstWatch.isNull()) << "the old builder was unloaded";
    EXPECT_EQ(current.data(), second);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_TRUE(Child<QListWidget>(*second, "lstTables")->selectedItems().isEmpty());
    // The new builder's subwindow sits at the top of the area.
    EXPECT_EQ(area.subWindowList().front()->y(), 0);
}

}  // namespace
}  // namespace veranth::tools
