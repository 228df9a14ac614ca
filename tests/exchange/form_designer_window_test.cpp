/*
 * Drives the Data Form Designer window through its named child controls, as a user would, on the
 * orders fixture's session. The fixture shows and activates the window before each test, finds
 * controls by object name, and reads list contents back as text. The tests cover the record-source
 * box filling the field list when focus leaves it, moving fields between the two lists, building a
 * form into the host's project folder, and refusing a blank form name.
 */
#include "exchange/form_designer_window.h"

#include "tests/exchange/orders_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace veranth::exchange {
namespace {

// frmDFD driven by its controls' names, as a user drives it.
class ExchangeFrmDFD : public ::testing::Test {
protected:
    testing::OrdersSite site;
    // Declared after site, so the session it is given exists first and is destroyed last.
    FrmDFD window{site.s};

    void SetUp() override {
        window.show();
        window.activateWindow();
        // Later focus assertions need the window active; without this wait, hasFocus can read
        // false.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    template <class T>
    T* Control(const QString& name) {
        // The lookup is by object name; on a miss the expectation fails, but null is still
        // returned.
        auto* c = window.findChild<T*>(name);
        EXPECT_TRUE(c) << name.toStdString();
        return c;
    }
    QComboBox* Source() { return Control<QComboBox>(QStringLiteral("cboRecordSource")); }
    QStringList Items(const char* list) {
        QStringList items;
        auto* l = Control<QListWidget>(QLatin1String(list));
        for (int i = 0; i < l->count(); ++i) items.append(l->item(i)->text());
        return items;
    }
    void Click(const QString& name) { QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton); }
    void ChooseSource(const QString& text) {
        Source()->setFocus();
        // Selecting all first makes the typed text replace what the box held rather than add to
        // it.
        Source()->lineEdit()->selectAll();
        QTest::keyClicks(Source()->lineEdit(), text);
        Control<QLineEdit>(QStringLiteral("txtFormName"))->setFocus();  // leaves the box
    }
};

TEST_F(ExchangeFrmDFD, TheSourceListHoldsTablesAndQueriesAndLeavingTheBoxListsTheFields) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Data Form Designer"));
    EXPECT_GE(Source()->findText(QStringLiteral("Orders")), 0);
    EXPECT_GE(Source()->findText(QStringLiteral("Shipped Orders")), 0);
    ChooseSource(QStringLiteral("Orders"));
    EXPECT_EQ(Items("lstAll"), QStringList({"OrderID", "CustomerName", "Shipped", "Notes", "Amount"}));
    // The first field is made current, so a single-move click acts on it.
    EXPECT_EQ(Control<QListWidget>(QStringLiteral("lstAll"))->currentRow(), 0);

    Click(QStringLiteral("cmdMoveFields(1)"));  // >>
    EXPECT_TRUE(Items("lstAll").isEmpty());
    EXPECT_EQ(Items("lstSelected").size(), 5);
    QTest::keyClick(Source()->lineEdit(), Qt::Key_Backspace);  // any edit empties both lists
    EXPECT_TRUE(Items("lstAll").isEmpty());
    EXPECT_TRUE(Items("lstSelected").isEmpty());
}

TEST_F(ExchangeFrmDFD, BuildWritesIntoTheHostsProjectAndStartsAfresh) {
    site.s.host.projectFolder = site.folder;
    QSignalSpy built(&window, &FrmDFD::FormBuilt);
    QTest::keyClicks(Control<QLineEdit>(QStringLiteral("txtFormName")), QStringLiteral("Orders"));
    ChooseSource(QStringLiteral("Orders"));
    Control<QListWidget>(QStringLiteral("lstAll"))->setCurrentRow(1);
    Click(QStringLiteral("cmdMoveFields(0)"));  // > CustomerName
    // The current row stays 1 while the list shrinks, so this click takes the field that followed.
    Click(QStringLiteral("cmdMoveFields(0)"));  // > Shipped, now at the same position
    // cmdUp moves the selected list's current item, which is the last field moved.
    Click(QStringLiteral("cmdUp"));
    EXPECT_EQ(Items("lstSelected"), QStringList({"Shipped", "CustomerName"}));
    Click(QStringLiteral("cmdBuildForm"));
    ASSERT_EQ(built.count(), 1) << site.Messages().join(QLatin1Char('|')).toStdString();
    // The typed name comes back with the frm prefix.
    EXPECT_EQ(built[0][0].toString(), QStringLiteral("frmOrders"));
    // Building leaves three entries in the project folder.
    EXPECT_EQ(site.FolderContents().size(), 3);
    EXPECT_TRUE(Control<QLineEdit>(QStringLiteral("txtFormName"))->text().isEmpty());
    EXPECT_TRUE(Source()->currentText().isEmpty());
    EXPECT_TRUE(Items("lstSelected").isEmpty());
    EXPECT_TRUE(Control<QLineEdit>(QStringLiteral("txtFormName"))->hasFocus());
}

TEST_F(ExchangeFrmDFD, ABlankNameIsRefusedAndTheFocusGoesToIt) {
    ChooseSource(QStringLiteral("Orders"));
    Click(QStringLiteral("cmdMoveFields(1)"));
    // Focus is put elsewhere first, so the check below proves that the refusal moves it to the
    // name box.
    Source()->setFocus();
    Click(QStringLiteral("cmdBuildForm"));
    ASSERT_FALSE(site.Messages().isEmpty());
    EXPECT_EQ(site.Messages().back(), QStringLiteral("Form Name cannot be blank!"));
    EXPECT_TRUE(Control<QLineEdit>(QStringLiteral("txtFormName"))->hasFocus());
    EXPECT_EQ(Items("lstSelected").size(), 5) << "the choice stays";
}

}  // namespace
}  // namespace veranth::exchange
