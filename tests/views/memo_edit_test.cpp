#include "tests/views/grid_fixture.h"

#include "engine/conversions.h"
#include "views/bound_grid.h"
#include "views/data_control.h"
#include "views/data_control_window.h"
#include "views/data_grid_window.h"
#include "views/lazy_grid_model.h"
#include "views/memo_box.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace veranth::views {
namespace {

using testing::GridFixture;
using testing::LongMemo;

constexpr int kNotes = 4;  // People's Memo column

struct MemoCase {
    const char* name;
    QString memo;
    // What a line break typed at the end of it is stored as.
    QString lineEnd;
};

std::vector<MemoCase> Memos() {
    return {{"542 characters in lines ended by CR LF", LongMemo(542, true), QStringLiteral("\r\n")},
            {"40,000 characters in one line", LongMemo(40000, false), QStringLiteral("\n")}};
}

// People's first row holding the Memo, shown in a view window of this kind.
template <class Window>
struct MemoWindow : GridFixture {
    explicit MemoWindow(const QString& memo) : GridFixture(3) {
        StoreNotes(1, memo);
        window = std::make_unique<Window>(session, Open());
        window->show();
    }
    QString Stored() { return engine::toDisplayText(ReadBack(1, QStringLiteral("Notes"))); }
    std::unique_ptr<Window> window;
};

// The grid's Memo cell shows a display copy; its editor holds the stored value, and only a change
// made in it is written.
TEST(MemoEditing, TheGridEditsTheStoredMemoAndAnUntouchedEditorWritesNothing) {
    for (const MemoCase& c : Memos()) {
        SCOPED_TRACE(c.name);
        MemoWindow<FrmDataGrid> f(c.memo);
        BoundGrid* grid = f.window->GrdDataGrid();
        LazyGridModel* model = grid->Model();
        const QModelIndex cell = model->index(0, kNotes);
        EXPECT_LE(model->data(cell).toString().size(), 255) << "the cell shows a display copy";
        EXPECT_FALSE(model->data(cell).toString().contains(QLatin1Char('\n')));

        // Opened and left as it was: no question, nothing written.
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto* editor = qobject_cast<MemoBox*>(grid->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->StoredText(), c.memo);
        grid->setCurrentIndex(model->index(1, kNotes));
        EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(model->HasPendingEdit());
        EXPECT_EQ(f.Stored(), c.memo);

        // A line added at its end: asked, and stored after the whole value.
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        editor = qobject_cast<MemoBox*>(grid->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        editor->moveCursor(QTextCursor::End);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("added"));
        f.prompter.AddAnswer(QStringLiteral("yes"));
        grid->setCurrentIndex(model->index(2, kNotes));
        EXPECT_EQ(f.Messages(), QStringList({"Commit changes?"}));
        EXPECT_EQ(f.Stored(), c.memo + c.lineEnd + QStringLiteral("added"));
    }
}

// Every column: an editor handed back the text it was given leaves nothing to write.
TEST(MemoEditing, AGridCellSetToItsOwnEditTextIsNoChange) {
    GridFixture f(2);
    f.StoreNotes(1, LongMemo(542, true));
    LazyGridModel model;
    model.SetRecordset(f.Open());
    model.FetchAll();
    for (int column : {0, 1, 2, kNotes}) {
        const QModelIndex cell = model.index(0, column);
        EXPECT_TRUE(model.setData(cell, model.data(cell, Qt::EditRole)));
        EXPECT_FALSE(model.HasPendingEdit()) << model.FieldName(column).toStdString();
    }
    // Typed back to what is stored, a changed cell is no change again.
    const QModelIndex name = model.index(0, 1);
    model.setData(name, QStringLiteral("Typed"));
    EXPECT_TRUE(model.HasPendingEdit());
    model.setData(name, QStringLiteral("Person 1"));
    EXPECT_FALSE(model.HasPendingEdit());
}

// The data-control view edits a Memo whole in a multi-line box without a length limit.
TEST(MemoEditing, TheDataControlViewEditsAMemoWhole) {
    for (const MemoCase& c : Memos()) {
        SCOPED_TRACE(c.name);
        MemoWindow<FrmDataControl> f(c.memo);
        FrmDataControl& window = *f.window;
        auto* box = window.findChild<MemoBox*>(QStringLiteral("txtFieldData(4)"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->StoredText(), c.memo);

        // Moving on from an untouched Memo asks nothing.
        window.DatDataCtl()->MoveNext();
        window.DatDataCtl()->MovePrevious();
        EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('|')).toStdString();

        // Ctrl+Enter starts a new line (Enter alone moves on to the next box).
        box->setFocus();
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("added"));
        f.prompter.AddAnswer(QStringLiteral("yes"));
        window.findChild<QPushButton*>(QStringLiteral("cmdUpdate"))->click();
        EXPECT_EQ(f.Messages(), QStringList({"Commit Changes?"}));
        EXPECT_EQ(f.Stored(), c.memo + c.lineEnd + QStringLiteral("added"));
        EXPECT_EQ(box->StoredText(), c.memo + c.lineEnd + QStringLiteral("added"));
    }
}

}  // namespace
}  // namespace veranth::views
