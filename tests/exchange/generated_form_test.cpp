/*
 * Runs the checked-in generated forms against the orders fixture's database, pressing their
 * buttons and typing into their bound boxes as a user would. The fixture first lets the form's own
 * Refresh fail, then points its data control at the test database and refreshes again, so each
 * test starts on the first row. Results are read back through a separate recordset rather than
 * through the form, and teardown checks that no wait cursor is left behind. A last test covers a
 * form with an OLE box that loads a chosen file's bytes.
 */
#include "tests/exchange/golden/frmDocuments.h"
#include "tests/exchange/golden/frmOrders.h"

#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/recordset.h"
#include "tests/exchange/orders_fixture.h"
#include "views/bound_controls.h"
#include "views/data_control.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace veranth::exchange {
namespace {

// The generated form, driven as a user drives it, on Orders.mdb with rows Adams, Baker, Clarke.
class ExchangeGeneratedForm : public ::testing::Test {
protected:
    testing::OrdersSite site;
    // Held by pointer so that TearDown can destroy the form before checking the cursor.
    std::unique_ptr<FrmOrders> form;
    views::DataControl* data = nullptr;

    void SetUp() override {
        form = std::make_unique<FrmOrders>(site.s);
        data = form->findChild<views::DataControl*>(QStringLiteral("Data1"));
        ASSERT_TRUE(data);
        // The golden form names another machine's file: its first Refresh fails into the Error event.
        ASSERT_FALSE(site.Messages().isEmpty());
        EXPECT_TRUE(site.Messages().back().startsWith(QStringLiteral("Data error event hit err:")));
        // Only the database name changes; the record source from the generated form stays.
        data->SetDatabaseName(site.s.database->name());
        form->show();
        Click("cmdRefresh");
        ASSERT_TRUE(data->Recordset());
    }
    void TearDown() override {
        // Destroying the form first lets any close-time handling finish before the cursor is
        // checked.
        form.reset();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor was restored";
    }

    template <class T>
    T* Box(const char* name) {
        auto* box = form->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(box) << name;
        return box;
    }
    void Click(const char* button) { QTest::mouseClick(Box<QPushButton>(button), Qt::LeftButton); }
    void Type(const char* box, const QString& text) {
        auto* edit = Box<QLineEdit>(box);
        // Selecting all makes the typed text replace the row's value.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    QStringList Names() {
        QStringList names;
        // A fresh recordset ordered by OrderID reads what is stored, independent of the form's own
        // recordset.
        auto rs = site.s.database->openRecordset(QStringLiteral("SELECT CustomerName FROM Orders ORDER BY OrderID"));
        for (; !rs->eof(); rs->moveNext()) names.append(engine::toText(rs->fieldValue(0)));
        return names;
    }
};

TEST_F(ExchangeGeneratedForm, ShowsTheFirstRowInItsBoundControls) {
    EXPECT_EQ(Box<QLineEdit>("txtFields_0")->text(), QStringLiteral("Adams"));
    EXPECT_TRUE(Box<QCheckBox>("chkFields_1")->isChecked());
    EXPECT_EQ(Box<QPlainTextEdit>("txtFields_2")->toPlainText(), QStringLiteral("first"));
    EXPECT_EQ(data->Caption(), QStringLiteral("Record: 1"));
    data->MoveNext();
    EXPECT_EQ(Box<QLineEdit>("txtFields_0")->text(), QStringLiteral("Baker"));
    EXPECT_FALSE(Box<QCheckBox>("chkFields_1")->isChecked());
    EXPECT_EQ(data->Caption(), QStringLiteral("Record: 2"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "Validate's wait cursor goes at Reposition";
}

TEST_F(ExchangeGeneratedForm, UpdateSavesTheTypedValuesAndStaysOnTheRow) {
    Type("txtFields_0", QStringLiteral("Abbott"));
    // Focusing the box and moving to End puts the typed text after the stored memo, which becomes
    // "first note".
    Box<QPlainTextEdit>("txtFields_2")->setFocus();
    Box<QPlainTextEdit>("txtFields_2")->moveCursor(QTextCursor::End);
    QTest::keyClicks(Box<QPlainTextEdit>("txtFields_2"), QStringLiteral(" note"));
    Click("cmdUpdate");
    EXPECT_EQ(Names(), QStringList({"Abbott", "Baker", "Clarke"}));
    EXPECT_EQ(engine::toText(site.s.database->openRecordset(QStringLiteral("SELECT Notes FROM Orders WHERE OrderID = 1"))->fieldValue(0)),
              QStringLiteral("first note"));
    EXPECT_EQ(data->Caption(), QStringLiteral("Record: 1"));
    Click("cmdUpdate");  // nothing changed: nothing saved, no move
    EXPECT_EQ(data->Caption(), QStringLiteral("Record: 1"));
    EXPECT_EQ(Names().size(), 3);
}

TEST_F(ExchangeGeneratedForm, AddThenUpdateAppendsARowAndShowsIt) {
    Click("cmdAdd");
    EXPECT_TRUE(Box<QLineEdit>("txtFields_0")->text().isEmpty());
    Type("txtFields_0", QStringLiteral("Dawson"));
    Click("cmdUpdate");
    EXPECT_EQ(Names(), QStringList({"Adams", "Baker", "Clarke", "Dawson"}));
    EXPECT_EQ(Box<QLineEdit>("txtFields_0")->text(), QStringLiteral("Dawson")) << "the row last modified";
}

TEST_F(ExchangeGeneratedForm, DeleteOfTheLastRowMovesToTheNewLast) {
    data->MoveLast();
    ASSERT_EQ(Box<QLineEdit>("txtFields_0")->text(), QStringLiteral("Clarke"));
    Click("cmdDelete");
    EXPECT_EQ(Names(), QStringList({"Adams", "Baker"}));
    EXPECT_EQ(Box<QLineEdit>("txtFields_0")->text(), QStringLiteral("Baker"));
    // Deleting the first of two rows leaves the following row shown.
    data->MoveFirst();
    Click("cmdDelete");
    EXPECT_EQ(Names(), QStringList({"Baker"}));
    EXPECT_EQ(Box<QLineEdit>("txtFields_0")->text(), QStringLiteral("Baker"));
    // Deleting the only row leaves the boxes empty rather than showing the old values.
    Click("cmdDelete");
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_TRUE(Box<QLineEdit>("txtFields_0")->text().isEmpty());
}

TEST_F(ExchangeGeneratedForm, RefreshShowsWhatOthersChanged) {
    // The change is made directly through the database, outside the form's recordset.
    site.s.database->execute(QStringLiteral("UPDATE Orders SET CustomerName = 'Adamson' WHERE OrderID = 1"));
    Click("cmdRefresh");
    EXPECT_EQ(Box<QLineEdit>("txtFields_0")->text(), QStringLiteral("Adamson"));
}

TEST_F(ExchangeGeneratedForm, AnEngineErrorGoesToTheErrorEvent) {
    // A record source that does not exist makes the next Refresh raise the Error event.
    data->SetRecordSource(QStringLiteral("Orders Gone"));
    const size_t shown = site.Messages().size();
    Click("cmdRefresh");
    ASSERT_EQ(site.Messages().size(), shown + 1) << "shown once, by the form's own handler";
    EXPECT_TRUE(site.Messages().back().startsWith(QStringLiteral("Data error event hit err:")));
}

TEST_F(ExchangeGeneratedForm, ClosingLeavesTheRowThroughValidateAndSavesTheEdit) {
    Type("txtFields_0", QStringLiteral("Adair"));
    // close returns true, so the close was accepted; the pending edit passes through the Validate
    // handler and is stored.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(Names(), QStringList({"Adair", "Baker", "Clarke"}));
}

TEST(ExchangeGeneratedFormWithOle, ADoubleClickLoadsAChosenFilesBytesIntoTheField) {
    testing::OrdersSite site;
    FrmDocuments form(site.s);
    auto* data = form.findChild<views::DataControl*>(QStringLiteral("Data1"));
    ASSERT_TRUE(data);
    data->SetDatabaseName(site.s.database->name());
    form.show();
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdRefresh")), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
    QTest::keyClicks(form.findChild<QLineEdit*>(QStringLiteral("txtFields_0")), QStringLiteral("Scan of a letter"));
    auto* ole = form.findChild<views::BoundOle*>(QStringLiteral("oleFields_1"));
    ASSERT_TRUE(ole);
    // The bytes include non-text values, so the comparison covers binary content.
    const QByteArray bytes("\x89PNG\r\n\x1a\n and the rest");
    // The queued prompter answer names the file written into the fixture's temp dir; the
    // double-click below uses it.
    site.f.prompter.AddAnswer(QStringLiteral("file:") + site.f.dir.Write(QStringLiteral("scan.png"), bytes));
    QTest::mouseDClick(ole, Qt::LeftButton);
    EXPECT_EQ(ole->Bytes(), bytes);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdUpdate")), Qt::LeftButton);
    auto stored = site.s.database->openRecordset(QStringLiteral("SELECT Title, Scan FROM Documents"));
    // On failure, the collected messages explain why no row was stored.
    ASSERT_FALSE(stored->eof()) << site.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(engine::toText(stored->fieldValue(0)), QStringLiteral("Scan of a letter"));
    // rawBinary compares the stored bytes exactly, not as text.
    EXPECT_EQ(stored->fieldValue(1).rawBinary(), bytes);
}

}  // namespace
}  // namespace veranth::exchange
