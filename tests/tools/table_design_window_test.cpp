/*
 * Drives the table structure window and its Add Field and Add Index dialogs through their named
 * child widgets, checking that typing and clicks reach the same results as direct TableDesigner
 * calls. The fixture opens a shown FrmTblStruct on a new or stored table and counts calls of the
 * refresh callback it hands over. Each dialog works on the window's Designer() and reports what it
 * added through FieldAdded or IndexAdded, so the window's lists follow. Questions are answered by
 * queueing on d.f.prompter before the click that asks, and messages are read from d.f.
 */
#include "tools/table_design_dialogs.h"
#include "tools/table_design_window.h"

#include "engine/tabledef.h"
#include "tests/fixtures/corvane_rows.h"
#include "tests/tools/tools_fixture.h"
#include "tests/tools/window_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace veranth::tools {
namespace {

using testing::Child;
using testing::Click;
using testing::Items;

// Types into a box and leaves it, as the user does.
void TypeAndLeave(const QWidget& window, const char* box, const QString& text) {
    // setText does not emit editingFinished, so the signal is emitted by hand; the window reacts
    // to it as when the user leaves the box.
    auto* edit = Child<QLineEdit>(window, box);
    edit->setText(text);
    Q_EMIT edit->editingFinished();
}

// Holds the general database and counts how often the window calls the caller's refresh.
class TableDesignWindow : public ::testing::Test {
protected:
    testing::GeneralDatabase d;
    int refreshed = 0;

    // An empty name opens a new design; any other name opens that stored table.
    std::unique_ptr<FrmTblStruct> Designer(const QString& table) {
        auto def = table.isEmpty() ? TableDesigner::NewDefinition(d.s) : TableDesigner::StoredDefinition(d.s, table);
        auto window = std::make_unique<FrmTblStruct>(d.s, def, table.isEmpty(), [this] { ++refreshed; });
        // The window is shown so that isVisible reflects what the window itself hides or shows.
        window->show();
        return window;
    }
};

// Add Field's dialog, driven by its controls.
struct AddFieldDialog {
    FrmAddField dialog;
    // Captures the window by reference, so the dialog must not outlive it; the window is also the
    // dialog's parent.
    AddFieldDialog(db::Session& s, FrmTblStruct& designer)
        : dialog(s, designer.Designer(), [&designer](const QString& added) { designer.FieldAdded(added); }, &designer) {}

    // Qt sends activated only for user choices, not for setCurrentIndex, so it is emitted by hand
    // to make the dialog react to the type.
    void Type(const QString& type) {
        auto* box = Child<QComboBox>(dialog, "cboFieldType");
        box->setCurrentIndex(box->findText(type));
        Q_EMIT box->activated(box->currentIndex());
    }
    // An empty size keeps whatever the type put in the size box.
    void Add(const QString& name, const QString& type, const QString& size = QString(), bool autoIncrement = false) {
        Child<QLineEdit>(dialog, "txtFieldName")->setText(name);
        Type(type);
        if (!size.isEmpty()) Child<QLineEdit>(dialog, "txtFieldSize")->setText(size);
        if (autoIncrement) Child<QCheckBox>(dialog, "chkAutoInc")->setChecked(true);
        Click(dialog, "cmdOK");
    }
};

TEST_F(TableDesignWindow, ANewTableWithEveryTypeIsBuiltFromTheWindows) {
    auto designer = Designer(QString());
    // cmdAddTable is the Build button; a new design shows it and hides Print.
    auto* build = Child<QPushButton>(*designer, "cmdAddTable");
    EXPECT_TRUE(build->isVisible());
    EXPECT_FALSE(Child<QPushButton>(*designer, "cmdPrint")->isVisible());
    QTest::keyClicks(Child<QLineEdit>(*designer, "txtTableName"), QStringLiteral("Every Type"));
    EXPECT_FALSE(build->isEnabled()) << "a name but no field";

    {
        // The dialog lives only in this block and is destroyed before the checks on the window.
        AddFieldDialog add(d.s, *designer);
        EXPECT_EQ(add.dialog.windowTitle(), QStringLiteral("Add Field"));
        EXPECT_FALSE(Child<QPushButton>(add.dialog, "cmdOK")->isEnabled()) << "no name yet";
        add.Type(QStringLiteral("Long"));
        EXPECT_TRUE(Child<QCheckBox>(add.dialog, "chkAutoInc")->isEnabled());
        add.Type(QStringLiteral("Memo"));
        EXPECT_FALSE(Child<QLineEdit>(add.dialog, "txtFieldSize")->isEnabled());
        EXPECT_EQ(Child<QLineEdit>(add.dialog, "txtFieldSize")->text(), QStringLiteral("0"));
        // '/' is removed from type names, so Date/Time's field is "F DateTime"; only Long gets
        // AutoIncrement.
        for (const DesignerFieldType& t : DesignerFieldTypes())
            add.Add(QStringLiteral("F ") + QString(t.name).remove(QLatin1Char('/')), t.name, QString(), t.type == engine::FieldType::Long);
        // A duplicate of F Long in another case gives one message and leaves the name selected in
        // the box.
        add.Add(QStringLiteral("f long"), QStringLiteral("Integer"));
        EXPECT_EQ(d.f.Messages(), QStringList{QStringLiteral("'f long' Already exists!")});
        EXPECT_EQ(Child<QLineEdit>(add.dialog, "txtFieldName")->selectedText(), QStringLiteral("f long"));
    }
    auto* fields = Child<QListWidget>(*designer, "lstFields");
    EXPECT_EQ(fields->count(), 11);
    // The last field added stays selected; the refused duplicate changes nothing.
    EXPECT_EQ(fields->currentItem()->text(), QStringLiteral("F Memo"));
    EXPECT_TRUE(build->isEnabled());
    // Row 3 holds the Long field, the fourth type, and the type and AutoIncrement boxes follow the
    // selection.
    fields->setCurrentRow(3);
    EXPECT_EQ(Child<QComboBox>(*designer, "cboFieldType")->currentText(), QStringLiteral("Long"));
    EXPECT_TRUE(Child<QCheckBox>(*designer, "chkAutoInc")->isChecked());

    Click(*designer, "cmdAddTable");
    // Building accepts the window and calls the refresh callback once.
    EXPECT_EQ(designer->result(), QDialog::Accepted);
    EXPECT_EQ(refreshed, 1);
    const auto table = d.s.database->tableDefs().item(QStringLiteral("Every Type"));
    EXPECT_EQ(table->fields().count(), 11);
    EXPECT_TRUE(table->fields().item(QStringLiteral("F Long"))->info().isAutoIncrement());
}

TEST_F(TableDesignWindow, CloseAsksBeforeADesignIsThrownAway) {
    auto designer = Designer(QString());
    QTest::keyClicks(Child<QLineEdit>(*designer, "txtTableName"), QStringLiteral("Draft"));
    // A temporary dialog adds one Text field and is destroyed at the end of the statement.
    AddFieldDialog(d.s, *designer).Add(QStringLiteral("Only"), QStringLiteral("Text"));
    d.f.prompter.AddAnswer(QStringLiteral("no"));
    // Closing with an unbuilt design asks first, and no keeps the window open.
    Click(*designer, "cmdClose");
    EXPECT_TRUE(designer->isVisible());
    EXPECT_EQ(d.f.prompter.Records().last().text, QStringLiteral("Close without saving?"));
    EXPECT_EQ(d.f.prompter.Records().last().title, QStringLiteral("Table Structure"));

    // Removing the last field disables Build again, and Close then asks nothing.
    Child<QListWidget>(*designer, "lstFields")->setCurrentRow(0);
    // Removing the field asks too, so a yes is queued.
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    Click(*designer, "cmdRemoveField");
    EXPECT_FALSE(Child<QPushButton>(*designer, "cmdAddTable")->isEnabled());
    // The records are cleared so that an empty list proves Close asked nothing.
    d.f.prompter.ClearRecords();
    Click(*designer, "cmdClose");
    EXPECT_FALSE(designer->isVisible());
    EXPECT_TRUE(d.f.prompter.Records().isEmpty());
    // Closing threw the design away without building it.
    EXPECT_FALSE(d.s.database->tableDefs().contains(QStringLiteral("Draft")));
}

TEST_F(TableDesignWindow, AnExistingTableChangesAsItsBoxesAreLeft) {
    auto designer = Designer(QStringLiteral("Customers"));
    // A stored table shows Print instead of Build, with CustID and PrimaryKey selected.
    EXPECT_FALSE(Child<QPushButton>(*designer, "cmdAddTable")->isVisible());
    EXPECT_TRUE(Child<QPushButton>(*designer, "cmdPrint")->isVisible());
    EXPECT_EQ(Child<QLineEdit>(*designer, "txtTableName")->text(), QStringLiteral("Customers"));
    auto* fields = Child<QListWidget>(*designer, "lstFields");
    EXPECT_EQ(fields->currentItem()->text(), QStringLiteral("CustID"));
    EXPECT_EQ(Child<QListWidget>(*designer, "lstIndexes")->currentItem()->text(), QStringLiteral("PrimaryKey"));

    fields->setCurrentRow(1);
    // City is already a field, so the rename is refused and the box returns to the old name.
    TypeAndLeave(*designer, "txtFieldName", QStringLiteral("City"));
    EXPECT_EQ(Items(fields), (QStringList{"CustID", "Name", "City", "Joined", "Notes"})) << "a refused name stays off the list";
    EXPECT_EQ(Child<QLineEdit>(*designer, "txtFieldName")->text(), QStringLiteral("Name"));
    TypeAndLeave(*designer, "txtFieldName", QStringLiteral("FullName"));
    EXPECT_EQ(Items(fields), (QStringList{"CustID", "FullName", "City", "Joined", "Notes"}));

    fields->setCurrentRow(4);
    auto* required = Child<QCheckBox>(*designer, "chkRequired");
    // The check is undone; the two messages are City's refusal and this one.
    QTest::mouseClick(required, Qt::LeftButton);
    EXPECT_FALSE(required->isChecked()) << "Notes has rows without a value";
    EXPECT_EQ(d.f.Messages().size(), 2);

    // Index and table renames also apply on leaving their box, and the table is found under its
    // new name at once.
    TypeAndLeave(*designer, "txtIndexName", QStringLiteral("CustKey"));
    EXPECT_EQ(Items(Child<QListWidget>(*designer, "lstIndexes")), QStringList{QStringLiteral("CustKey")});
    TypeAndLeave(*designer, "txtTableName", QStringLiteral("Clients"));
    EXPECT_TRUE(d.s.database->tableDefs().contains(QStringLiteral("Clients")));
    // The table rename makes Close call refresh once.
    Click(*designer, "cmdClose");
    EXPECT_EQ(refreshed, 1) << "a renamed table refreshes the database window on close";
}

TEST_F(TableDesignWindow, FieldsAndIndexesAreAddedAndRemovedOnAStoredTable) {
    auto designer = Designer(QStringLiteral("Customers"));
    // Seq is selected once added, and the five stored rows are numbered 1 to 5 in CustID order.
    AddFieldDialog(d.s, *designer).Add(QStringLiteral("Seq"), QStringLiteral("Long"), QString(), true);
    EXPECT_EQ(Child<QListWidget>(*designer, "lstFields")->currentItem()->text(), QStringLiteral("Seq"));
    EXPECT_EQ(d.Rows(QStringLiteral("SELECT Seq FROM Customers ORDER BY CustID")), (QStringList{"1", "2", "3", "4", "5"}));
    AddFieldDialog(d.s, *designer).Add(QStringLiteral("LastName"), QStringLiteral("Text"), QStringLiteral("30"));
    AddFieldDialog(d.s, *designer).Add(QStringLiteral("FirstName"), QStringLiteral("Text"), QStringLiteral("30"));

    {
        // The index dialog reports to the window through IndexAdded and names the table in its
        // title.
        FrmAddIndex add(d.s, designer->Designer(), [&](const QString& name) { designer->IndexAdded(name); }, designer.get());
        add.show();
        EXPECT_EQ(add.windowTitle(), QStringLiteral("Add Index to Customers"));
        // Primary starts checked, so both boxes are cleared for a plain index.
        EXPECT_TRUE(Child<QCheckBox>(add, "chkPrimary")->isChecked());
        Child<QCheckBox>(add, "chkPrimary")->setChecked(false);
        Child<QCheckBox>(add, "chkUnique")->setChecked(false);
        auto* available = Child<QListWidget>(add, "lstFields");
        EXPECT_EQ(available->item(0)->text(), QStringLiteral("City")) << "sorted";
        for (const char* name : {"LastName", "FirstName"}) {
            QListWidgetItem* item = available->findItems(QLatin1String(name), Qt::MatchExactly).front();
            // Clicking each item's centre on the viewport, as a user does, appends its name to the
            // field box with a semicolon between.
            QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, available->visualItemRect(item).center());
        }
        EXPECT_EQ(Child<QPlainTextEdit>(add, "txtFields")->toPlainText(), QStringLiteral("LastName;FirstName"));
        auto* ok = Child<QPushButton>(add, "cmdOK");
        // OK waits for an index name even once fields are chosen.
        EXPECT_FALSE(ok->isEnabled());
        Child<QLineEdit>(add, "txtIndexName")->setText(QStringLiteral("ByName"));
        ASSERT_TRUE(ok->isEnabled());
        Click(add, "cmdOK");
        // After adding, the dialog clears its name box.
        EXPECT_TRUE(Child<QLineEdit>(add, "txtIndexName")->text().isEmpty());
    }
    // The window shows the new index's fields, and the stored index holds the same.
    EXPECT_EQ(Child<QLineEdit>(*designer, "txtFields")->text(), QStringLiteral("LastName;FirstName"));
    EXPECT_EQ(d.s.database->tableDefs().item(QStringLiteral("Customers"))->indexes().item(QStringLiteral("ByName"))->fields(),
              QStringLiteral("LastName;FirstName"));

    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    // Removes the selected ByName index after the queued yes; the name box is left empty.
    Click(*designer, "cmdRemoveIndex");
    EXPECT_EQ(Items(Child<QListWidget>(*designer, "lstIndexes")), QStringList{QStringLiteral("PrimaryKey")});
    EXPECT_TRUE(Child<QLineEdit>(*designer, "txtIndexName")->text().isEmpty());
    // FirstName can be removed now that ByName is gone.
    designer->SelectField(QStringLiteral("FirstName"));
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    Click(*designer, "cmdRemoveField");
    EXPECT_FALSE(Items(Child<QListWidget>(*designer, "lstFields")).contains(QStringLiteral("FirstName")));
    EXPECT_FALSE(d.s.database->tableDefs().item(QStringLiteral("Customers"))->fields().contains(QStringLiteral("FirstName")));
}

TEST_F(TableDesignWindow, ADbaseTableIsAViewer) {
    const QString folder = d.f.dir.File(QStringLiteral("dbf"));
    QDir().mkpath(folder);
    d.s.database = d.s.workspace->openDatabase(folder, false, false, QStringLiteral("dBase IV;"));
    d.s.connection.dataType = QStringLiteral("Dbase IV;");
    auto t = d.s.database->createTableDef(QStringLiteral("people"));
    t->fields().append(t->createField(QStringLiteral("NAME"), engine::FieldType::Text, 20));
    d.s.database->tableDefs().append(t);

    auto designer = Designer(QStringLiteral("people"));
    EXPECT_EQ(Items(Child<QListWidget>(*designer, "lstFields")), QStringList{QStringLiteral("NAME")});
    // A dBase table opens read-only: the name boxes cannot be edited, and the remove and property
    // controls are disabled.
    EXPECT_TRUE(Child<QLineEdit>(*designer, "txtTableName")->isReadOnly());
    EXPECT_TRUE(Child<QLineEdit>(*designer, "txtFieldName")->isReadOnly());
    EXPECT_TRUE(Child<QLineEdit>(*designer, "txtIndexName")->isReadOnly());
    EXPECT_FALSE(Child<QPushButton>(*designer, "cmdRemoveField")->isEnabled());
    for (const char* box : {"txtValidationText", "txtValidationRule", "txtDefaultValue", "txtOrdinalPos"})
        EXPECT_FALSE(Child<QLineEdit>(*designer, box)->isEnabled()) << box;
    for (const char* box : {"chkRequired", "chkAllowZeroLen"}) EXPECT_FALSE(Child<QCheckBox>(*designer, box)->isEnabled()) << box;
    // The Add Field dialog shows the non-Jet boxes: AutoIncrement disabled, and Required partly
    // checked for the greyed state.
    AddFieldDialog add(d.s, *designer);
    EXPECT_FALSE(Child<QCheckBox>(add.dialog, "chkAutoInc")->isEnabled());
    EXPECT_EQ(Child<QCheckBox>(add.dialog, "chkRequired")->checkState(), Qt::PartiallyChecked);
}

TEST_F(TableDesignWindow, PrintStructureWritesAPdfWithoutAPrinter) {
    auto designer = Designer(QStringLiteral("Order Details"));
    const QString pdf = d.f.dir.File(QStringLiteral("structure.pdf"));
    // Answering with "file:" and a path makes Print write to that path.
    d.f.prompter.AddAnswer(QStringLiteral("file:") + pdf);
    Click(*designer, "cmdPrint");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << d.f.Messages().join(QLatin1Char('|')).toStdString();
    // A PDF file begins with the bytes "%PDF-".
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_EQ(d.f.status.PanelText(1), QStringLiteral("Ready"));

    // Cancel is queued and the earlier file deleted, so any file found afterwards would come from
    // this print.
    d.f.prompter.AddAnswer(QStringLiteral("cancel"));
    QFile::remove(pdf);
    Click(*designer, "cmdPrint");
    EXPECT_FALSE(QFile::exists(pdf)) << "no file named, nothing printed";
}

}  // namespace
}  // namespace veranth::tools
