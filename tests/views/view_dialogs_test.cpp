/*
 * Exercises the find, seek and zoom dialogs as real widgets. Controls are looked up by object name
 * and driven with clicks and keys, and the dialog's Request or Result is read back after it
 * closes. Some dialogs are shown more than once, so each test also checks what one showing leaves
 * for the next, such as the chosen direction or an empty seek value.
 */
#include "views/find_form.h"
#include "views/seek_form.h"
#include "views/zoom_form.h"

#include "platform/widgets/form_helpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace veranth::views {
namespace {

// Records a non-fatal failure that names the missing control, and returns whatever it found, which
// may be nullptr.
template <class T>
T* Control(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// OK stays disabled until a value, a field and an operator are all chosen. The operator list
// starts on row 0, its seventh entry is Like, and optFindType(3) gives FindRequest::Type::Last.
TEST(ViewsFindForm, OkWaitsForFieldOperatorAndValueAndTheDirectionIsKept) {
    FrmFindForm form;
    form.SetFieldNames({QStringLiteral("ID"), QStringLiteral("Last Name")});
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Find Record"));
    auto* ok = Control<QPushButton>(&form, "cmdOK");
    auto* operators = Control<QListWidget>(&form, "lstOperators");
    ASSERT_EQ(operators->count(), 7);
    EXPECT_EQ(operators->item(6)->text(), QStringLiteral("Like"));
    EXPECT_EQ(operators->currentRow(), 0);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(Control<QLineEdit>(&form, "txtExpression"), QStringLiteral("A*"));
    EXPECT_FALSE(ok->isEnabled());  // no field yet
    Control<QListWidget>(&form, "lstFields")->setCurrentRow(1);
    operators->setCurrentRow(6);
    EXPECT_TRUE(ok->isEnabled());
    Control<QRadioButton>(&form, "optFindType(3)")->click();
    ok->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Request().cancelled);
    EXPECT_EQ(form.Request().fieldName, QStringLiteral("Last Name"));
    EXPECT_EQ(form.Request().fieldIndex, 1);
    EXPECT_EQ(form.Request().op, QStringLiteral("Like"));
    EXPECT_EQ(form.Request().value, QStringLiteral("A*"));
    EXPECT_EQ(form.Request().findType, FindRequest::Type::Last);

    // Shown again for the same view: the choices are still there; Cancel says so.
    form.ClearCancelled();
    form.show();
    EXPECT_TRUE(Control<QRadioButton>(&form, "optFindType(3)")->isChecked());
    Control<QPushButton>(&form, "cmdCancel")->click();
    EXPECT_TRUE(form.Request().cancelled);
    EXPECT_EQ(form.Request().findType, FindRequest::Type::Last);
}

// OK is enabled from the start, and OK with no value leaves an empty value, just as Cancel does.
// optSeekOperator(1) gives >=.
TEST(ViewsSeekForm, EmptyValueActsAsCancel) {
    FrmSeek seek;
    seek.show();
    EXPECT_EQ(seek.windowTitle(), QStringLiteral("Seek Parameters"));
    auto* ok = Control<QPushButton>(&seek, "cmdOK");
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_TRUE(seek.Request().value.isEmpty());
    seek.show();
    Control<QRadioButton>(&seek, "optSeekOperator(1)")->click();
    QTest::keyClicks(Control<QLineEdit>(&seek, "txtSeekValue"), QStringLiteral("42"));
    ok->click();
    EXPECT_EQ(seek.Request().op, QStringLiteral(">="));
    EXPECT_EQ(seek.Request().value, QStringLiteral("42"));
    seek.show();
    Control<QPushButton>(&seek, "cmdCancel")->click();
    EXPECT_TRUE(seek.Request().value.isEmpty());
}

// Configure takes a caption, the text, a memo flag and an editable flag. A read-only one-line zoom
// shows only Close, ignores typing, and returns kZoomCancelled on Escape.
TEST(ViewsZoomForm, ReadOnlyZoomIgnoresTypingAndEscSavesNothing) {
    FrmZoom zoom;
    zoom.Configure({QStringLiteral("City"), QStringLiteral("Leeds"), false, false});
    zoom.show();
    auto* box = Control<QLineEdit>(&zoom, "txtZoomData");
    EXPECT_TRUE(Control<QPushButton>(&zoom, "cmdClose")->isVisible());
    EXPECT_FALSE(Control<QPushButton>(&zoom, "cmdSave")->isVisible());
    EXPECT_FALSE(Control<QPlainTextEdit>(&zoom, "txtMemo")->isVisible());
    QTest::keyClicks(box, QStringLiteral("xyz"));
    EXPECT_EQ(box->text(), QStringLiteral("Leeds"));
    QTest::keyClick(&zoom, Qt::Key_Escape);
    EXPECT_EQ(zoom.Result(), QLatin1String(kZoomCancelled));
}

// Saving an untouched memo returns exactly the configured text, CR LF included.
TEST(ViewsZoomForm, SavedMemoKeepsItsLineEndsWhenUnchanged) {
    FrmZoom zoom;
    const QString text = QStringLiteral("first\r\nsecond");
    zoom.Configure({QStringLiteral("Notes"), text, true, true});
    zoom.show();
    EXPECT_TRUE(Control<QPlainTextEdit>(&zoom, "txtMemo")->isVisible());
    EXPECT_FALSE(Control<QLineEdit>(&zoom, "txtZoomData")->isVisible());
    Control<QPushButton>(&zoom, "cmdSave")->click();
    EXPECT_EQ(zoom.Result(), text);
}

// The sizes are in twips. Both kinds are 4600 wide, and they are 1125 or 2205 high.
TEST(ViewsZoomForm, KeepsItsSizeAndSizesItsBoxFromIt) {
    struct Case {
        bool memo;
        int heightTwips;
    };
    for (const Case& c : {Case{false, 1125}, Case{true, 2205}}) {
        FrmZoom zoom;
        zoom.Configure({QStringLiteral("Notes"), QStringLiteral("text"), c.memo, true});
        zoom.show();
        // Several event-loop passes let pending layout and resize events settle before sizes are
        // measured.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const auto px = [&](int twips) { return platform::TwipsToPixels(&zoom, twips); };
        EXPECT_EQ(zoom.width(), px(4600)) << "a shown zoom does not grow by itself";
        EXPECT_EQ(zoom.height(), px(c.heightTwips));
        QWidget* box = c.memo ? static_cast<QWidget*>(Control<QPlainTextEdit>(&zoom, "txtMemo"))
                              : static_cast<QWidget*>(Control<QLineEdit>(&zoom, "txtZoomData"));
        // The box fills the width less 200 twips and, for a memo, the height less 850, which
        // leaves room for the buttons below it.
        EXPECT_EQ(box->width(), zoom.width() - px(200)) << c.memo;
        if (c.memo) {
            EXPECT_EQ(box->height(), zoom.height() - px(850));
        }
        const QRect save = Control<QPushButton>(&zoom, "cmdSave")->geometry();
        EXPECT_TRUE(zoom.rect().contains(save)) << "the buttons stay inside";
        EXPECT_GE(save.top(), box->geometry().bottom()) << "and under the box";
    }
}

}  // namespace
}  // namespace veranth::views
