/*
 * Drives the browser's property editor, database tree window and SQL statement window through real
 * Qt widgets, finding children by object name and clicking or typing as a user would. Property
 * tests bind FrmProperty to a HeldProperty, so the test reads back exactly what OK wrote. The
 * BrowserWindows fixture shares one BrowserDatabase session. Its d.f gives the messages shown and
 * the view windows opened, which is how the tests tell a refusal or an opened view from silent
 * success. An in-place rename starts in any of the kLabelEditStarts ways and ends through
 * EndLabelEdit, which waits out Qt's asynchronous editor before and after typing.
 */
#include "browser/database_window.h"
#include "browser/property_window.h"
#include "browser/sql_window.h"

#include "engine/errors.h"
#include "platform/widgets/form_helpers.h"
#include "tests/browser/browser_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace veranth::browser {
namespace {

// Looks up a descendant by object name; findChild searches recursively by default. A miss records
// a non-fatal failure naming the widget and returns nullptr.
template <class T>
T* Child(const QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A property of its own, kept in a value the test can read.
struct HeldProperty {
    // The store that the property's getter and setter read and write. It is declared before
    // property, so it is built first, and the tests compare it after OK or Cancel.
    engine::Value value;
    engine::Property property;
    // Both lambdas capture this, so a copied or moved HeldProperty would still read and write the
    // original object's value.
    HeldProperty(const char* name, int type, engine::Value initial)
        : value(std::move(initial)), property(QLatin1String(name), type, [this] { return value; }, [this](const engine::Value& v) { value = v; }) {}
};

TEST(BrowserPropertyWindow, BooleanPropertyIsACheckBoxCaptionedWithItsName) {
    platform::ScriptedPrompter prompter;
    HeldProperty held("AllowZeroLength", 1, engine::Value::boolean(true));
    FrmProperty window(prompter);
    window.SetPropObject(&held.property);
    // isVisible is true only when every ancestor is shown, so the visibility checks below depend
    // on this show.
    window.show();
    EXPECT_EQ(window.objectName(), QStringLiteral("frmProperty"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("AllowZeroLength Property Value"));
    EXPECT_EQ(Child<QLabel>(window, "lblLabel")->text(), QStringLiteral("&Enter property value:"));
    // A hidden text box together with a visible check box means the window picked the check box
    // editor for this property.
    EXPECT_FALSE(Child<QLineEdit>(window, "txtPropValue")->isVisible());
    QCheckBox* box = Child<QCheckBox>(window, "chkPropValue");
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("AllowZeroLength"));
    EXPECT_TRUE(box->isChecked());

    // The box started checked, so unchecking it makes the written-back false tell apart from the
    // initial true.
    box->setChecked(false);
    QTest::mouseClick(Child<QPushButton>(window, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(window.OK());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(held.value, engine::Value::boolean(false));
}

// The value "sixty" cannot be read as an integer. The refusal must leave the window open, OK false
// and the held value 60.
TEST(BrowserPropertyWindow, TypeMismatchIsReportedAndTheEditorStaysOpen) {
    platform::ScriptedPrompter prompter;
    HeldProperty held("QueryTimeout", 3, engine::Value::integer(60));
    FrmProperty window(prompter);
    window.SetPropObject(&held.property);
    window.show();
    // hasFocus reports true only inside the active window, so the focus check after the refused OK
    // needs this.
    QApplication::setActiveWindow(&window);
    QLineEdit* text = Child<QLineEdit>(window, "txtPropValue");
    EXPECT_EQ(text->text(), QStringLiteral("60"));
    text->setText(QStringLiteral("sixty"));
    QTest::mouseClick(Child<QPushButton>(window, "cmdOK"), Qt::LeftButton);
    // Exactly one prompt is expected, the refusal, and no confirmation or second message.
    ASSERT_EQ(prompter.Records().size(), 1);
    // The expected text is built from EngineError with the same arguments, so the test follows the
    // engine's wording rather than a copied literal.
    EXPECT_EQ(prompter.Records()[0].text, engine::EngineError(engine::err::kTypeMismatch, QStringLiteral("sixty"), QStringLiteral("Integer")).description());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.OK());
    EXPECT_TRUE(text->hasFocus());
    EXPECT_EQ(held.value, engine::Value::integer(60));

    // A retry in the same open window is accepted without reopening it, and 30 replaces 60.
    text->setText(QStringLiteral("30"));
    QTest::mouseClick(Child<QPushButton>(window, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(window.OK());
    EXPECT_EQ(held.value, engine::Value::integer(30));

    // Reusing the window after a successful OK: Cancel must turn OK back to false and hide the
    // window.
    window.SetPropObject(&held.property);
    window.show();
    QTest::mouseClick(Child<QPushButton>(window, "cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(window.OK());
    EXPECT_FALSE(window.isVisible());
}

// Walks the whole tree depth-first and returns the first item whose column-0 kNodeKeyRole data
// equals key, or nullptr. Nodes are found by this key, not by their label, so a renamed node is
// still found.
QTreeWidgetItem* NodeItem(const FrmDatabase& window, const QString& key) {
    QTreeWidgetItemIterator it(window.TreeWidget());
    for (; *it; ++it)
        if ((*it)->data(0, kNodeKeyRole).toString() == key) return *it;
    return nullptr;
}

class BrowserWindows : public ::testing::Test {
protected:
    testing::BrowserDatabase d;
    // A reference into d, declared after it so d is built first.
    db::Session& s = d.s;

    QTreeWidgetItem* Item(const FrmDatabase& window, const QString& key) { return NodeItem(window, key); }

    // Types a new label into the tree's open label editor and presses Enter, as a user ends a
    // rename. False when no editor came up.
    static bool EndLabelEdit(FrmDatabase& window, const QString& text) {
        QLineEdit* editor = nullptr;
        // A click on the selected node starts its editor only after the double-click time.
        if (!QTest::qWaitFor([&] { return (editor = window.TreeWidget()->viewport()->findChild<QLineEdit*>()) != nullptr; }, 3000))
            return false;
        // Selecting all makes the typed text replace the old label. Empty text is entered as
        // Delete on that selection, because keyClicks with an empty string types nothing.
        editor->selectAll();
        if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
        else QTest::keyClicks(editor, text);
        // The rename itself is queued behind the editor's close.
        const QPointer<QLineEdit> open(editor);
        // Return commits the edit and closes the editor. The QPointer turns null only when the
        // editor object is destroyed.
        QTest::keyClick(editor, Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return open.isNull(); }, 3000)) return false;
        // One more event pass runs what was posted during the close, so the caller's checks see
        // the finished rename.
        QCoreApplication::processEvents();
        return true;
    }
};

using LabelEditStart = std::function<void(FrmDatabase&, const QString& key)>;

// The ways a user starts renaming a node in place.
const struct {
    // Passed to SCOPED_TRACE, so a failure names the way the edit was started.
    const char* how;
    // Receives the window and a node key, and must leave the tree's label editor on its way up for
    // EndLabelEdit to find.
    LabelEditStart start;
} kLabelEditStarts[] = {
    {"F2",
     [](FrmDatabase& w, const QString& key) {
         // F2 acts on the current item, so the node is made current first.
         w.TreeWidget()->setCurrentItem(NodeItem(w, key));
         QTest::keyClick(w.TreeWidget(), Qt::Key_F2);
     }},
    {"a second click on the selected node",
     [](FrmDatabase& w, const QString& key) {
         // Both clicks hit the node's centre in viewport coordinates. The first selects the node,
         // and the second, on an already selected node, is the one that opens the editor.
         const QPoint at = w.TreeWidget()->visualItemRect(NodeItem(w, key)).center();
         QTest::mouseClick(w.TreeWidget()->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseClick(w.TreeWidget()->viewport(), Qt::LeftButton, {}, at);
     }},
    {"the popup's Rename",
     [](FrmDatabase& w, const QString& key) {
         // Opens the node's popup through the window's own hook, then takes Rename from it.
         w.RightClickNode(key);
         w.RenamePopupNode();
     }},
};

TEST_F(BrowserWindows, DoubleClickOnAPropertyEditsItUntilTheValueFits) {
    FrmDatabase window(s, nullptr);
    window.LoadDatabase();
    const QString key = QStringLiteral(">Properties>QueryTimeout");
    ASSERT_NE(Item(window, key), nullptr);
    // The editor is modal: it is answered once its own event loop runs.
    QStringList seen;
    // A zero-delay timer fires at the first event-loop turn, which is the modal editor's own loop
    // once DoubleClickNode opens it. An ASSERT failing inside the lambda only leaves the lambda,
    // and seen then lacks its entries.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<FrmProperty*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        seen.append(editor->windowTitle());
        QLineEdit* text = Child<QLineEdit>(*editor, "txtPropValue");
        // "abc" is refused first, so the lambda records whether the editor stayed open before it
        // enters 25. The 25 closes the editor and lets DoubleClickNode return.
        text->setText(QStringLiteral("abc"));
        QTest::mouseClick(Child<QPushButton>(*editor, "cmdOK"), Qt::LeftButton);
        seen.append(editor->isVisible() ? QStringLiteral("still open") : QStringLiteral("closed"));
        text->setText(QStringLiteral("25"));
        QTest::mouseClick(Child<QPushButton>(*editor, "cmdOK"), Qt::LeftButton);
    });
    // This call returns only after the modal editor has closed, so every check below sees the
    // final state.
    window.DoubleClickNode(key);
    EXPECT_EQ(seen, (QStringList{"QueryTimeout Property Value", "still open"}));
    // Only the refused "abc" adds a message; the accepted 25 adds none.
    EXPECT_EQ(d.f.Messages().size(), 1) << "the type mismatch";
    // The node's label has the form name=value and is refreshed after the edit, here
    // QueryTimeout=25.
    EXPECT_EQ(Item(window, key)->text(0), QStringLiteral("QueryTimeout=25"));
    EXPECT_EQ(s.database->queryTimeout(), 25);
}

TEST_F(BrowserWindows, ALabelEditRenamesTheTableInTheEngineHoweverItStarts) {
    // Under these settings a double-clicked table's view caption is expected to begin "Dynaset:".
    s.connection.recordsetType = db::RecordsetType::Dynaset;
    s.connection.viewMode = db::ViewMode::FieldForm;
    // The name carries from pass to pass: Clients, then Customers1, then Customers2, then
    // Customers3, with k raised before use so the first suffix is 1.
    QString name = QStringLiteral("Clients");
    int k = 0;
    for (const auto& way : kLabelEditStarts) {
        SCOPED_TRACE(way.how);
        const QString renamed = QStringLiteral("Customers%1").arg(++k);
        // Each pass builds a fresh window, so the tree loads the name the previous pass left in
        // the engine.
        FrmDatabase window(s, nullptr);
        window.LoadDatabase();
        window.show();
        QApplication::setActiveWindow(&window);
        // The second-click way needs the item's on-screen rectangle, which is only meaningful once
        // the window is exposed and laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The key a node gets at load stays with it through the rename.
        const QString key = QLatin1Char('T') + name;
        way.start(window, key);
        ASSERT_TRUE(EndLabelEdit(window, renamed));
        EXPECT_TRUE(s.database->tableDefs().contains(renamed));
        EXPECT_FALSE(s.database->tableDefs().contains(name));
        EXPECT_EQ(Item(window, key)->text(0), renamed);
        window.DoubleClickNode(key);
        // The streamed messages explain why no view opened.
        ASSERT_FALSE(d.f.windows.shown.isEmpty()) << d.f.Messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(d.f.windows.shown.last().caption, QStringLiteral("Dynaset:") + renamed) << "the double-click opens the table under its new name";
        name = renamed;
    }
    // None of the three ways may leave a message behind.
    EXPECT_TRUE(d.f.Messages().isEmpty()) << d.f.Messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(BrowserWindows, ARefusedRenameShowsTheEngineMessageAndTheLabelGoesBack) {
    // A second table named Orders makes "Orders" a name that collides with an existing table.
    auto orders = s.database->createTableDef(QStringLiteral("Orders"));
    orders->fields().append(orders->createField(QStringLiteral("OrderRef"), engine::FieldType::Long));
    s.database->tableDefs().append(orders);
    FrmDatabase window(s, nullptr);
    window.LoadDatabase();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Two refused names: empty, and the existing "Orders".
    for (const QString& refused : {QString(), QStringLiteral("Orders")}) {
        SCOPED_TRACE(refused.toStdString());
        d.f.prompter.ClearRecords();
        QString engineMessage;
        // Asks the engine directly for the error the same rename raises, so the expected text is
        // the engine's own. If the engine accepted the name instead, the ASSERT below stops the
        // test.
        try {
            s.database->tableDefs().item(QStringLiteral("Clients"))->setName(refused);
        } catch (const engine::EngineError& e) {
            engineMessage = e.description();
        }
        ASSERT_FALSE(engineMessage.isEmpty()) << "the engine refuses the name";
        // Only the F2 way is used here; the refusal does not depend on how the edit started.
        kLabelEditStarts[0].start(window, QStringLiteral("TClients"));
        ASSERT_TRUE(EndLabelEdit(window, refused));
        // Exactly the engine's message is shown, and the label then returns to Clients.
        EXPECT_EQ(d.f.Messages(), QStringList{engineMessage});
        EXPECT_EQ(Item(window, QStringLiteral("TClients"))->text(0), QStringLiteral("Clients"));
        EXPECT_TRUE(s.database->tableDefs().contains(QStringLiteral("Clients")));
    }
}

TEST_F(BrowserWindows, DeleteFromThePopupRemovesTheNodeAndItsGroups) {
    FrmDatabase window(s, nullptr);
    window.LoadDatabase();
    // The deleted table's node is expected to be a top-level item, so the count falls by exactly
    // one.
    const int before = window.TreeWidget()->topLevelItemCount();
    window.RightClickNode(QStringLiteral("TClients"));
    // The answer is queued before DeletePopupNode asks for confirmation.
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    window.DeletePopupNode();
    EXPECT_EQ(window.TreeWidget()->topLevelItemCount(), before - 1);
    // Its Fields group node goes with it.
    EXPECT_EQ(Item(window, QStringLiteral("Clients>Fields")), nullptr);
    EXPECT_FALSE(s.database->tableDefs().contains(QStringLiteral("Clients")));
    // With the popped-up node gone, this second call is expected to leave the single message
    // counted below.
    window.DeletePopupNode();
    EXPECT_EQ(d.f.Messages().size(), 1) << "with the node gone there is nothing left to delete";
}

// Query nodes are keyed by plain name ("AllClients") and tables by 'T' plus name. Each signal is
// expected exactly once, so neither kind of node fires the other's signal.
TEST_F(BrowserWindows, DesignOnAQueryOffersItsSqlAndOnATableTheDesigner) {
    FrmDatabase window(s, nullptr);
    window.LoadDatabase();
    QSignalSpy sql(&window, &FrmDatabase::QuerySqlRequested);
    QSignalSpy design(&window, &FrmDatabase::TableDesignRequested);
    window.RightClickNode(QStringLiteral("AllClients"));
    window.DesignPopupNode();
    window.RightClickNode(QStringLiteral("TClients"));
    window.DesignPopupNode();
    ASSERT_EQ(sql.count(), 1);
    EXPECT_EQ(sql[0][0].toString(), QStringLiteral("SELECT * FROM Clients"));
    ASSERT_EQ(design.count(), 1);
    EXPECT_EQ(design[0][0].toString(), QStringLiteral("Clients"));
}

TEST_F(BrowserWindows, SqlWindowStartsAtItsDefaultPlaceEmptyAndKeepsItsTextForNextTime) {
    {
        FrmSQL window(s);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("SQL Statement"));
        // The default place is given in twips, x 3850, y 0, width 5370, height 3000, and converted
        // for this window's screen.
        EXPECT_EQ(window.geometry(), QRect(platform::TwipsToPixels(&window, 3850), 0, platform::TwipsToPixels(&window, 5370),
                                           platform::TwipsToPixels(&window, 3000)));
        EXPECT_TRUE(window.Statement().isEmpty());
        // Execute is disabled while the box is empty and enabled once it has text.
        EXPECT_FALSE(Child<QPushButton>(window, "cmdExecuteSQL")->isEnabled());
        Child<QPlainTextEdit>(window, "txtSQLStatement")->setPlainText(QStringLiteral("SELECT Name\nFROM Clients"));
        EXPECT_TRUE(Child<QPushButton>(window, "cmdExecuteSQL")->isEnabled());
        window.close();
    }
    FrmSQL again(s);
    EXPECT_EQ(again.Statement(), QStringLiteral("SELECT Name\nFROM Clients"));
    // Clear empties the box and disables Execute again.
    QTest::mouseClick(Child<QPushButton>(again, "cmdClearSQL"), Qt::LeftButton);
    EXPECT_TRUE(again.Statement().isEmpty());
    EXPECT_FALSE(Child<QPushButton>(again, "cmdExecuteSQL")->isEnabled());
}

TEST_F(BrowserWindows, ExecutedStatementsAreRecalledInAnotherWindowWithCtrlUpAndDown) {
    {
        FrmSQL first(s);
        // The UPDATE runs first and the SELECT last, so the SELECT is the newest history entry.
        for (const char* sql : {"UPDATE Clients SET Name = 'A'", "SELECT * FROM Clients"}) {
            first.SetStatement(QLatin1String(sql));
            QTest::mouseClick(Child<QPushButton>(first, "cmdExecuteSQL"), Qt::LeftButton);
        }
        first.close();
    }
    FrmSQL second(s);
    QPlainTextEdit* box = Child<QPlainTextEdit>(second, "txtSQLStatement");
    second.SetStatement(QStringLiteral("SELECT half typed"));
    QStringList shown;
    // Ctrl+Up steps back from the newest entry: SELECT, then UPDATE. A third Up stays on UPDATE,
    // the oldest. Ctrl+Down returns to SELECT, and one step past the newest brings back the
    // half-typed text.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down}) {
        QTest::keyClick(box, key, Qt::ControlModifier);
        shown.append(box->toPlainText());
    }
    EXPECT_EQ(shown, (QStringList{"SELECT * FROM Clients", "UPDATE Clients SET Name = 'A'", "UPDATE Clients SET Name = 'A'",
                                  "SELECT * FROM Clients", "SELECT half typed"}));
    // Two executions give two entries, each recording the database it ran against.
    ASSERT_EQ(second.History().Entries().size(), 2);
    EXPECT_EQ(second.History().Entries()[0].database, s.database->name());
}

TEST_F(BrowserWindows, ExecuteRunsAnActionWithoutAQuestionAndShowsASelectCaptionedWithItsText) {
    // Inserts ClientRef 1 and 2. The DELETE below should leave one row.
    for (int ref : {1, 2}) s.database->execute(QStringLiteral("INSERT INTO Clients (ClientRef, Name, Notes) VALUES (%1, 'C%1', 'n')").arg(ref));
    s.connection.recordsetType = db::RecordsetType::Dynaset;
    s.connection.viewMode = db::ViewMode::FieldForm;
    FrmSQL window(s);
    window.SetStatement(QStringLiteral("DELETE FROM Clients WHERE ClientRef = 1"));
    QTest::mouseClick(Child<QPushButton>(window, "cmdExecuteSQL"), Qt::LeftButton);
    // An action statement asks no question and opens no view.
    EXPECT_TRUE(d.f.prompter.Records().isEmpty()) << d.f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(d.f.windows.shown.isEmpty()) << "an action opens no view";
    EXPECT_EQ(s.database->tableDefs().item(QStringLiteral("Clients"))->recordCount(), 1);

    // A SELECT opens one view captioned with the statement's text.
    const QString select = QStringLiteral("SELECT Name FROM Clients");
    window.SetStatement(select);
    QTest::mouseClick(Child<QPushButton>(window, "cmdExecuteSQL"), Qt::LeftButton);
    ASSERT_EQ(d.f.windows.shown.size(), 1) << d.f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(d.f.windows.shown[0].caption, select);
    EXPECT_EQ(d.f.windows.shown[0].kind, db::ViewWindowKind::DynaSnap);
}

TEST_F(BrowserWindows, SaveMakesAStoredQueryAndIsHiddenForOtherDatabases) {
    FrmSQL window(s);
    // Shown, so the isVisible checks on the Save button mean something.
    window.show();
    QSignalSpy saved(&window, &FrmSQL::QuerySaved);
    window.SetStatement(QStringLiteral("SELECT Name FROM Clients"));
    // The scripted reply that gives the query's name when Save prompts for it.
    d.f.prompter.AddAnswer(QStringLiteral("text:ClientNames"));
    QTest::mouseClick(Child<QPushButton>(window, "cmdSaveQueryDef"), Qt::LeftButton);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(s.database->queryDefs().item(QStringLiteral("ClientNames"))->sql(), QStringLiteral("SELECT Name FROM Clients"));

    // AfterOpen re-reads s.nonAccessDatabase, so each change of the flag is followed by a call
    // before the button is checked.
    s.nonAccessDatabase = true;
    window.AfterOpen();
    EXPECT_FALSE(Child<QPushButton>(window, "cmdSaveQueryDef")->isVisible());
    s.nonAccessDatabase = false;
    window.AfterOpen();
    EXPECT_TRUE(Child<QPushButton>(window, "cmdSaveQueryDef")->isVisible());
}

TEST_F(BrowserWindows, ADraggedQueryNodePutsItsSqlInTheBoxAndOtherNodesDoNot) {
    FrmDatabase tree(s, nullptr);
    tree.LoadDatabase();
    FrmSQL window(s);
    window.SetStatement(QStringLiteral("typed"));
    // The tree's current item stands in for the dragged node.
    tree.TreeWidget()->setCurrentItem(Item(tree, QStringLiteral("TClients")));
    window.DropFromTree(tree.TreeWidget());
    // A table node leaves the typed text as it was.
    EXPECT_EQ(window.Statement(), QStringLiteral("typed"));
    tree.TreeWidget()->setCurrentItem(Item(tree, QStringLiteral("AllClients")));
    window.DropFromTree(tree.TreeWidget());
    // A query node replaces the text with its SQL.
    EXPECT_EQ(window.Statement(), QStringLiteral("SELECT * FROM Clients"));
}

TEST_F(BrowserWindows, GrabsOfTheDatabaseAndSqlWindows) {
    FrmDatabase tree(s, nullptr);
    tree.LoadDatabase();
    // Clicks select nodes by key, and TClients is expanded so its children appear in the image.
    tree.ClickNode(QStringLiteral("Clients>Fields"));
    tree.ClickNode(QStringLiteral("TClients>Fields>Name"));
    Item(tree, QStringLiteral("TClients"))->setExpanded(true);
    tree.show();
    FrmSQL window(s);
    window.SetStatement(QStringLiteral("SELECT Name, Notes\nFROM Clients\nWHERE Name Like 'A*'"));
    window.show();
    // Lets both windows lay out and paint before they are grabbed.
    QCoreApplication::processEvents();
    // Saves to the working directory, and only the save's success is checked.
    EXPECT_TRUE(tree.grab().save(QDir::currentPath() + QStringLiteral("/browser_database_window.png")));
    EXPECT_TRUE(window.grab().save(QDir::currentPath() + QStringLiteral("/browser_sql_window.png")));
}

}  // namespace
}  // namespace veranth::browser
