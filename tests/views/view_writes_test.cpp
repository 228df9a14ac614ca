/*
 * Checks that each way a view writes to People inside a toolbar transaction marks the connection
 * as having pending changes, so closing asks before committing. Each case builds a window on a
 * fresh three-row fixture, makes one write, answers its prompt and returns the window, which the
 * loop deletes. CloseDatabase is then answered No to commit and Yes to roll back. The reopened
 * file must still hold the three original rows.
 */
#include "tests/views/grid_fixture.h"

#include "db/connection.h"
#include "db/transactions.h"
#include "engine/conversions.h"
#include "views/bound_grid.h"
#include "views/data_control.h"
#include "views/data_control_window.h"
#include "views/data_grid_window.h"
#include "views/lazy_grid_model.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace veranth::views {
namespace {

using testing::GridFixture;

QPushButton* Button(QWidget* window, const char* name) { return window->findChild<QPushButton*>(QLatin1String(name)); }

// selectAll first, so the typed text replaces the box's contents. If the box is missing, the test
// fails and the function returns at once.
void TypeInto(QWidget* window, const char* box, const QString& text) {
    auto* edit = window->findChild<QLineEdit*>(QLatin1String(box));
    ASSERT_NE(edit, nullptr) << box;
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Whatever a view writes inside the toolbar's transaction is noted as pending, so closing the
// database asks about it instead of committing it unseen.
TEST(ViewWrites, EveryWriteOfAViewInATransactionIsAskedAboutAtClose) {
    struct Case {
        const char* what;
        std::function<QWidget*(GridFixture&)> write;  // the window it leaves open
    };
    // Neither window has a parent, so the window each case returns is deleted by the loop.
    const auto dataForm = [](GridFixture& f) { return new FrmDataControl(f.session, f.Open()); };
    // The grid is shown with row 0, column 1 current, so later edits and row moves start from a
    // known cell.
    const auto grid = [](GridFixture& f) {
        auto* w = new FrmDataGrid(f.session, f.Open());
        w->show();
        w->GrdDataGrid()->setCurrentIndex(w->GrdDataGrid()->Model()->index(0, 1));
        return w;
    };
    const Case cases[] = {
        {"data-control view: Update",
         [&](GridFixture& f) {
             QWidget* w = dataForm(f);
             TypeInto(w, "txtFieldData(1)", QStringLiteral("Renamed"));
             f.prompter.AddAnswer(QStringLiteral("yes"));
             Button(w, "cmdUpdate")->click();
             return w;
         }},
        {"data-control view: a changed row moved from",
         [&](GridFixture& f) {
             auto* w = static_cast<FrmDataControl*>(dataForm(f));
             TypeInto(w, "txtFieldData(1)", QStringLiteral("Renamed"));
             f.prompter.AddAnswer(QStringLiteral("yes"));
             w->DatDataCtl()->MoveNext();
             return w;
         }},
        {"data-control view: a new record",
         [&](GridFixture& f) {
             QWidget* w = dataForm(f);
             Button(w, "cmdAdd")->click();
             TypeInto(w, "txtFieldData(0)", QStringLiteral("9"));
             f.prompter.AddAnswer(QStringLiteral("yes"));
             Button(w, "cmdUpdate")->click();
             return w;
         }},
        {"data-control view: Delete",
         [&](GridFixture& f) {
             QWidget* w = dataForm(f);
             f.prompter.AddAnswer(QStringLiteral("yes"));
             Button(w, "cmdDelete")->click();
             return w;
         }},
        {"grid: a changed row left",
         [&](GridFixture& f) {
             // setData on the model buffers the change, and leaving the row raises the commit
             // prompt.
             auto* w = static_cast<FrmDataGrid*>(grid(f));
             w->GrdDataGrid()->Model()->setData(w->GrdDataGrid()->Model()->index(0, 1), QStringLiteral("Renamed"));
             f.prompter.AddAnswer(QStringLiteral("yes"));
             w->GrdDataGrid()->setCurrentIndex(w->GrdDataGrid()->Model()->index(1, 1));
             return w;
         }},
        {"grid: a cell still being typed in as the window closes",
         [&](GridFixture& f) {
             auto* w = static_cast<FrmDataGrid*>(grid(f));
             BoundGrid* g = w->GrdDataGrid();
             g->edit(g->Model()->index(0, 1));
             auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->Model()->index(0, 1)));
             EXPECT_NE(editor, nullptr);
             if (editor) {
                 editor->selectAll();
                 QTest::keyClicks(editor, QStringLiteral("Renamed"));
             }
             f.prompter.AddAnswer(QStringLiteral("yes"));
             w->close();
             return w;
         }},
        {"grid: Delete key",
         [&](GridFixture& f) {
             auto* w = static_cast<FrmDataGrid*>(grid(f));
             f.prompter.AddAnswer(QStringLiteral("yes"));
             QTest::keyClick(w->GrdDataGrid(), Qt::Key_Delete);
             return w;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridFixture f(3);
        // The path is taken now, because CloseDatabase clears session.database and the file is
        // reopened afterwards.
        f.OpenInSessionWorkspace();
        const QString path = f.db->name();
        db::ToolbarBeginTrans(f.session);
        ASSERT_TRUE(f.session.connection.inTransaction);
        // Deleting the window closes it. No queued answer may be left, which shows that each case
        // reached its prompt.
        delete c.write(f);
        EXPECT_EQ(f.prompter.RemainingAnswers(), 0);
        EXPECT_TRUE(f.session.connection.pendingChanges);

        // File > Close: asked to commit (No), then to roll back (Yes).
        f.prompter.ClearRecords();
        f.prompter.AddAnswer(QStringLiteral("no"));
        f.prompter.AddAnswer(QStringLiteral("yes"));
        db::CloseDatabase(f.session);
        EXPECT_EQ(f.Messages(), QStringList({"Data has been changed, Commit it?", "RollBack All changes?"}));
        EXPECT_FALSE(f.session.database);
        // The file is reopened through the engine, outside the session, so the rows read are what
        // it holds after the rollback.
        auto file = f.engine.openDatabase(path);
        auto rs = file->openRecordset(QStringLiteral("SELECT ID, Name FROM People ORDER BY ID"), engine::RecordsetType::Snapshot);
        QStringList rows;
        for (; !rs->eof(); rs->moveNext())
            rows << engine::toDisplayText(rs->field(0)->value()) + QLatin1Char(' ') + engine::toDisplayText(rs->field(1)->value());
        EXPECT_EQ(rows, QStringList({"1 Person 1", "2 Person 2", "3 Person 3"})) << "rolled back, all of it";
    }
}

}  // namespace
}  // namespace veranth::views
