/*
 * Drives the mail-merge source window through a real session: a fixture writes a tab-separated
 * file, builds and shows the window on it, and clicks rows and buttons by object name. The tests
 * check that the header list and the record list keep the same position when either one is clicked
 * or scrolled. They also cover how Next, Reset and the end of the file behave, that find searches
 * the list it was opened from, the twip layout, and what a header-only or missing file does.
 */
#include "wizards/merge_source_window.h"

#include "engine/errors.h"
#include "platform/widgets/form_helpers.h"
#include "tests/support/session_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace veranth::wizards {
namespace {

using testing::SessionFixture;

// Adds a window that lives as long as the fixture does, so each test calls Open before it touches
// the window.
struct MergeFixture : SessionFixture {
    std::unique_ptr<FrmQorMrg> window;

    // Shows the window so that list geometry, scrolling and mouse clicks act as they would on
    // screen.
    void Open(const QByteArray& bytes) {
        window = std::make_unique<FrmQorMrg>(session, dir.Write(QStringLiteral("qormrg.txt"), bytes));
        window->show();
    }
    QStringList Items(QListWidget* list) const {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text());
        return items;
    }
    // Scrolls the row into view first, because the rect of a row outside the viewport lies outside
    // it and a click there would miss the item.
    void ClickRow(QListWidget* list, int row) {
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    void Press(const char* button) { window->findChild<QPushButton*>(QLatin1String(button))->click(); }
};

// A header of six names and three records: the first record has six values, the second has three
// (fewer than the header), and the third ends with two TABs, so it splits into seven values with
// the last two empty.
const QByteArray kFile = "Title\tForename\tSurname\tAddress1\tPostcode\tPartnerSurname\r\n"
                         "Mr\tJohn\tSmith\t1 High St\tLS1 1AA\tSmith\r\n"
                         "Mrs\tMary\tJones\r\n"
                         "Dr\tPaul\tBrown\t2 Low St\tLS2 2BB\t\t\r\n";

TEST(FrmQorMrg, ShowsTheHeaderBesideTheRecordAndKeepsThemAligned) {
    MergeFixture f;
    f.Open(kFile);
    FrmQorMrg& w = *f.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("CV Mailmerge Source"));
    EXPECT_EQ(f.Items(w.List1()), (QStringList{"Title", "Forename", "Surname", "Address1", "Postcode", "PartnerSurname"}));
    EXPECT_EQ(f.Items(w.List2()), (QStringList{"Mr", "John", "Smith", "1 High St", "LS1 1AA", "Smith"}));
    EXPECT_EQ(f.Items(w.List3()), (QStringList{"Number of TABs in HEADER = 6", "Number of TABs in DATA = 6"}));
    EXPECT_EQ(w.List1()->currentRow(), 0);

    // Clicking header row 4 moves the record list to row 4, and clicking record row 3 moves the
    // header list back to row 3.
    f.ClickRow(w.List1(), 4);
    EXPECT_EQ(w.List2()->currentRow(), 4) << "a click selects the same position in the other list";
    f.ClickRow(w.List2(), 3);
    EXPECT_EQ(w.List1()->currentRow(), 3);
    // Next keeps the field selected from record to record...
    f.Press("cmdNext");
    EXPECT_EQ(f.Items(w.List2()), (QStringList{"Mrs", "Mary", "Jones"}));
    // Row 3 was selected, but the second record has only rows 0 to 2, so the record list falls
    // back to row 0.
    EXPECT_EQ(w.List2()->currentRow(), 0) << "where the record has no such field the first is selected";
    EXPECT_EQ(f.Items(w.List3()).value(2),
              QStringLiteral("There are more HEADER items than DATA items indicating either missing data or a missing TAB in the data"));
    // ...and a click past the record's last value leaves the record's list alone.
    f.ClickRow(w.List1(), 4);
    EXPECT_EQ(w.List2()->currentRow(), 0);
    // Row 2 is picked so that Next can show the third record keeping it, since that record has a
    // value there.
    f.ClickRow(w.List2(), 2);
    f.Press("cmdNext");
    EXPECT_EQ(w.List2()->currentRow(), 2);
    EXPECT_EQ(f.Items(w.List2()).size(), 7) << "a record ending with a TAB has an empty last value";
    EXPECT_EQ(f.Items(w.List2()).last(), QString());

    // Messages gathers the message boxes the session has shown: none so far, and Next on the last
    // record adds one.
    EXPECT_TRUE(f.Messages().isEmpty());
    f.Press("cmdNext");
    EXPECT_EQ(f.Messages(), QStringList{"End of File"});
    EXPECT_EQ(f.Items(w.List2()).value(0), QStringLiteral("Dr")) << "the last record stays";
    f.Press("cmdReset");
    EXPECT_EQ(f.Items(w.List2()).value(0), QStringLiteral("Mr"));
}

// 200 fields make both lists much taller than a 400-pixel window, so each gets a scroll range, and
// setting one bar must set the other to the same value in either direction.
TEST(FrmQorMrg, ScrollingOneListScrollsTheOther) {
    MergeFixture f;
    QByteArray header, record;
    for (int i = 0; i < 200; ++i) {
        header += "Field" + QByteArray::number(i) + "\t";
        record += "Value" + QByteArray::number(i) + "\t";
    }
    f.Open(header + "\r\n" + record + "\r\n");
    f.window->resize(600, 400);
    f.window->List1()->verticalScrollBar()->setValue(40);
    EXPECT_EQ(f.window->List2()->verticalScrollBar()->value(), 40);
    f.window->List2()->verticalScrollBar()->setValue(12);
    EXPECT_EQ(f.window->List1()->verticalScrollBar()->value(), 12);
}

TEST(FrmQorMrg, FindSearchesTheListItIsOpenedFrom) {
    MergeFixture f;
    f.Open(kFile);
    QListWidget* list = f.window->List1();
    QString seen;
    // runFind takes the place of showing the find dialog, so the lambda can drive the dialog and
    // check which list it was given.
    f.window->runFind = [&](FrmFind& find) {
        seen = find.windowTitle();
        EXPECT_EQ(find.ListBx(), list);
        // "surname" matches "Surname" at row 2 and then "PartnerSurname" at row 5, so case is
        // ignored and the text is found inside a longer name.
        find.findChild<QLineEdit*>(QStringLiteral("txt_Find"))->setText(QStringLiteral("surname"));
        find.findChild<QPushButton*>(QStringLiteral("cmdFind"))->click();
        EXPECT_EQ(list->currentRow(), 2);
        find.findChild<QPushButton*>(QStringLiteral("cmdFind"))->click();
        EXPECT_EQ(list->currentRow(), 5) << "searching again continues after the match";
        EXPECT_EQ(list->palette().color(QPalette::Text), QColor(Qt::blue));
        find.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    };
    QTest::keyClick(list, Qt::Key_F3);
    EXPECT_EQ(seen, QStringLiteral("Find text..."));
    // The searched list's text is blue only while the dialog is open.
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(Qt::black));
    seen.clear();
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(seen, QStringLiteral("Find text..."));
}

TEST(FrmQorMrg, TheListsShareTheWindowAsLaidOutInTwips) {
    MergeFixture f;
    f.Open(kFile);
    FrmQorMrg& w = *f.window;
    // The window is sized as 9000 by 6000 twips, and processEvents lets the layout run before
    // positions are read.
    w.resize(platform::TwipsToPixels(&w, 9000), platform::TwipsToPixels(&w, 6000));
    QApplication::processEvents();
    const auto twips = [&w](int pixels) { return platform::PixelsToTwips(&w, pixels); };
    // Each check allows 20 twips for rounding between pixels and twips: a 256-twip left margin,
    // lists half the width less 512, and a 256-twip gap between them.
    EXPECT_NEAR(twips(w.List1()->x()), 256, 20);
    EXPECT_NEAR(twips(w.List1()->width()), 9000 / 2 - 512, 20);
    EXPECT_NEAR(twips(w.List2()->x() - w.List1()->geometry().right() - 1), 256, 20);
    EXPECT_NEAR(twips(w.List3()->width()), 9000 - 512, 20);
    EXPECT_NEAR(twips(w.List3()->height()), 1024, 20);
    auto* close = w.findChild<QPushButton*>(QStringLiteral("cmdClose"));
    auto* next = w.findChild<QPushButton*>(QStringLiteral("cmdNext"));
    // Close lines up with the record list's right edge, Next sits 256 twips to its left, and Reset
    // lines up with the header list.
    EXPECT_EQ(close->geometry().right(), w.List2()->geometry().right());
    EXPECT_NEAR(twips(close->x() - next->geometry().right() - 1), 256, 20);
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("cmdReset"))->x(), w.List1()->x());
}

TEST(FrmQorMrg, AHeaderOnlyFileSaysEndOfFileAndAMissingOneRaises) {
    MergeFixture f;
    // A header with no record and no line ending fills only the header list and shows the message
    // at once.
    f.Open("Title\tSurname");
    EXPECT_EQ(f.Messages(), QStringList{"End Of File"});
    EXPECT_EQ(f.window->List1()->count(), 2);
    EXPECT_EQ(f.window->List2()->count(), 0);
    try {
        // Building the window on a file that was never written must throw an EngineError with
        // number 53.
        FrmQorMrg missing(f.session, f.dir.File(QStringLiteral("gone.txt")));
        ADD_FAILURE() << "a missing file must raise";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.number(), 53);
    }
}

}  // namespace
}  // namespace veranth::wizards
