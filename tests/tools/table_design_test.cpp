/*
 * Checks the table designer without its windows: the free helpers that name field types, set the
 * Add Field boxes and join index fields, and the TableDesigner class run against the general
 * sample database. A designer made from NewDefinition with true collects fields and indexes until
 * Build writes the table. One made from StoredDefinition with false applies accepted changes to
 * the stored table at once, and the tests read them back through s.database. Refusals are read as
 * messages through d.f, and each yes/no question needs its answer queued on d.f.prompter before
 * the call that asks it.
 */
#include "tools/table_design.h"

#include "engine/errors.h"
#include "engine/tabledef.h"
#include "tests/fixtures/corvane_rows.h"
#include "tests/tools/tools_fixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace veranth::tools {
namespace {

using engine::FieldType;

// Gives each test its own general database, plus helpers that open a stored table's designer and
// build field requests.
class TableDesignOnGeneral : public ::testing::Test {
protected:
    testing::GeneralDatabase d;
    // Bound to d's session, so it must stay declared after d: members are initialised in
    // declaration order, and d.s has to exist first.
    db::Session& s = d.s;

    // Opens a designer on the stored definition of the named table; the false argument is where
    // the tests below pass true together with NewDefinition.
    TableDesigner Existing(const char* table) {
        return TableDesigner(s, TableDesigner::StoredDefinition(s, QString::fromUtf8(table)), false);
    }
    // The errors shown so far, by number.
    QStringList Shown() const { return d.f.Messages(); }
    // Builds a request the way the Add Field dialog fills it: the boxes are reset for jet, then
    // adjusted for the type. The size therefore comes from the type unless one is given, e.g. Long
    // yields "4" and Text keeps the reset "50".
    static FieldRequest Field(const char* name, FieldType type, const char* size = nullptr, bool jet = true) {
        FieldRequest r;
        r.name = QString::fromUtf8(name);
        r.type = type;
        r.boxes = AddFieldTypeChosen(ResetAddFieldBoxes(jet), type, jet);
        // A null size keeps the boxes' own value; a given one, even "abc", is passed through for
        // the designer to judge.
        r.size = size ? QString::fromUtf8(size) : r.boxes.size;
        return r;
    }
};

// Codes 9 and 11 both show as Binary, and a code with no name of its own, as 15, shows "Type "
// followed by the number.
TEST(TableDesignTypes, EveryTypeShowsItsOwnName) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{1, "Boolean"}, {4, "Long"}, {8, "Date/Time"}, {9, "Binary"}, {10, "Text"}, {11, "Binary"}, {12, "Memo"}, {15, "Type 15"}};
    // Streaming the code into the failure message tells which case failed.
    for (const auto& c : cases) EXPECT_EQ(DesignerTypeName(c.code), QLatin1String(c.name)) << c.code;
}

// Walks the boxes through a Jet reset, a change to Long, then Memo, and a non-Jet reset, checking
// which boxes open and which values survive each change.
TEST(TableDesignAddFieldBoxes, EachTypeSetsTheBoxesItAllows) {
    AddFieldBoxes jet = ResetAddFieldBoxes(true);
    EXPECT_EQ(jet.size, QStringLiteral("50"));
    EXPECT_TRUE(jet.sizeEnabled && jet.variable && !jet.fixed && jet.allowZeroLength == Check::Checked);
    EXPECT_FALSE(jet.autoIncrementEnabled);

    // Long has a fixed size of 4, so the size box locks and only AutoIncrement opens; zero length
    // and the variable choice are cleared and disabled.
    AddFieldBoxes longBoxes = AddFieldTypeChosen(jet, FieldType::Long, true);
    EXPECT_EQ(longBoxes.size, QStringLiteral("4"));
    EXPECT_FALSE(longBoxes.sizeEnabled);
    EXPECT_TRUE(longBoxes.autoIncrementEnabled);
    EXPECT_FALSE(longBoxes.allowZeroLengthEnabled || longBoxes.variableEnabled || longBoxes.fixedEnabled);
    EXPECT_EQ(longBoxes.allowZeroLength, Check::Unchecked);
    EXPECT_FALSE(longBoxes.variable);
    // A checked AutoIncrement carries over while the type stays Long, but is cleared on a move to
    // Double.
    longBoxes.autoIncrement = Check::Checked;
    EXPECT_EQ(AddFieldTypeChosen(longBoxes, FieldType::Long, true).autoIncrement, Check::Checked) << "Long keeps its AutoIncrement";
    EXPECT_EQ(AddFieldTypeChosen(longBoxes, FieldType::Double, true).autoIncrement, Check::Unchecked);

    // Built from the Long boxes with AutoIncrement checked, so this also proves that Memo clears
    // it; Memo's size reads "0" and cannot be edited.
    const AddFieldBoxes memo = AddFieldTypeChosen(longBoxes, FieldType::Memo, true);
    EXPECT_EQ(memo.size, QStringLiteral("0"));
    EXPECT_FALSE(memo.sizeEnabled);
    EXPECT_TRUE(memo.allowZeroLengthEnabled);
    EXPECT_FALSE(memo.variableEnabled || memo.fixedEnabled || memo.autoIncrementEnabled);
    EXPECT_EQ(memo.autoIncrement, Check::Unchecked);

    // Outside Jet only the size box stays open, and Required is greyed, a third state besides
    // checked and unchecked.
    const AddFieldBoxes other = ResetAddFieldBoxes(false);
    EXPECT_TRUE(other.sizeEnabled);
    EXPECT_FALSE(other.variableEnabled || other.fixedEnabled || other.autoIncrementEnabled || other.requiredEnabled ||
                 other.allowZeroLengthEnabled);
    EXPECT_EQ(other.required, Check::Greyed);
    // Integer fixes the size at 2 outside Jet too.
    EXPECT_FALSE(AddFieldTypeChosen(other, FieldType::Integer, false).sizeEnabled);
    EXPECT_EQ(AddFieldTypeChosen(other, FieldType::Integer, false).size, QStringLiteral("2"));
}

// Starting from an empty string adds no leading semicolon; each later field is joined after one.
TEST(TableDesignIndexFields, ClicksJoinFieldsWithSemicolons) {
    EXPECT_EQ(AppendIndexField(AppendIndexField(QString(), QStringLiteral("LastName")), QStringLiteral("FirstName")),
              QStringLiteral("LastName;FirstName"));
}

TEST_F(TableDesignOnGeneral, ANewTableWithEveryTypeIsBuiltAsDesigned) {
    TableDesigner designer(s, TableDesigner::NewDefinition(s), true);
    EXPECT_TRUE(designer.RenameTable(QStringLiteral("Every Type")));
    // A name alone does not allow Build; at least one field is needed.
    EXPECT_FALSE(designer.CanBuild()) << "a name but no field";
    // Adds one field per designer type, named "F " plus the type name, so the list's order is the
    // field order checked after the build.
    for (const DesignerFieldType& t : DesignerFieldTypes()) {
        FieldRequest r = Field("", t.type);
        r.name = QStringLiteral("F ") + t.name;
        // Only the Long field gets AutoIncrement, and only the Text field carries the size,
        // required flag, validation and default below.
        if (t.type == FieldType::Long) r.boxes.autoIncrement = Check::Checked;
        if (t.type == FieldType::Text) {
            r.size = QStringLiteral("255");
            r.boxes.required = Check::Checked;
            r.boxes.allowZeroLength = Check::Unchecked;
            r.validationRule = QStringLiteral("Len([F Text]) > 1");
            r.validationText = QStringLiteral("Two letters at least");
            r.defaultValue = QStringLiteral("\"ab\"");
        }
        // ASSERT stops at the first refused add and prints the messages joined by '|'.
        ASSERT_EQ(designer.AddField(r), TableDesigner::AddOutcome::Added) << Shown().join(QLatin1Char('|')).toStdString();
    }
    // The name clash is found regardless of case: "f text" matches "F Text", and the message
    // quotes the name as typed.
    EXPECT_EQ(designer.AddField(Field("f text", FieldType::Integer)), TableDesigner::AddOutcome::Duplicate);
    EXPECT_EQ(Shown().last(), QStringLiteral("'f text' Already exists!"));
    // Index requests give the name and fields, then the primary, unique and ignore-nulls checks,
    // as the later reads of primary(), Unique and ignoreNulls show.
    EXPECT_TRUE(designer.AddIndex({QStringLiteral("Key"), QStringLiteral("F Long"), Check::Checked, Check::Checked, Check::Unchecked}));
    EXPECT_TRUE(designer.AddIndex({QStringLiteral("Dropped"), QStringLiteral("F Byte"), Check::Unchecked, Check::Unchecked, Check::Unchecked}));
    // Removing an index asks first, so the yes is queued before the call.
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    EXPECT_TRUE(designer.RemoveIndex(QStringLiteral("Dropped")));
    ASSERT_TRUE(designer.CanBuild());
    ASSERT_TRUE(designer.Build()) << Shown().join(QLatin1Char('|')).toStdString();

    auto built = s.database->tableDefs().item(QStringLiteral("Every Type"));
    // Eleven fields, one per designer type, each stored with the type at the same position in the
    // list.
    ASSERT_EQ(built->fields().count(), 11);
    for (int i = 0; i < 11; ++i) {
        const auto f = built->fields().item(i);
        EXPECT_EQ(f->type(), DesignerFieldTypes()[static_cast<size_t>(i)].type) << f->name().toStdString();
    }
    const auto text = built->fields().item(QStringLiteral("F Text"));
    EXPECT_EQ(text->size(), 255);
    EXPECT_TRUE(text->required());
    EXPECT_FALSE(text->allowZeroLength());
    EXPECT_EQ(text->validationText(), QStringLiteral("Two letters at least"));
    // Masks the attribute bits so that only the AutoIncrement bit is compared.
    EXPECT_EQ(built->fields().item(QStringLiteral("F Long"))->attributes() & engine::field_attr::kAutoIncrement, engine::field_attr::kAutoIncrement);
    EXPECT_EQ(built->indexes().names(), QStringList{QStringLiteral("Key")}) << "a removed index is not built";
    EXPECT_TRUE(built->indexes().item(QStringLiteral("Key"))->primary());
    // Status panel 1 is back to "Ready" once the build ends.
    EXPECT_EQ(d.f.status.PanelText(1), QStringLiteral("Ready"));
}

// Designs an "orders" table whose Text size of 300 the engine refuses; even after yes to deleting
// the old one, Orders must keep its rows, five fields and one index.
TEST_F(TableDesignOnGeneral, AFailedBuildOverAnExistingNameKeepsTheOldTableAndItsRows) {
    const QStringList before = d.Rows(QStringLiteral("SELECT * FROM Orders ORDER BY OrderID"));
    TableDesigner designer(s, TableDesigner::NewDefinition(s), true);
    // Differs from the stored Orders only in case, yet this is what raises the delete question.
    designer.RenameTable(QStringLiteral("orders"));
    ASSERT_EQ(designer.AddField(Field("Code", FieldType::Text, "300")), TableDesigner::AddOutcome::Added);
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    EXPECT_FALSE(designer.Build());
    EXPECT_EQ(d.f.prompter.Records().front().text, QStringLiteral("Table already exists, Delete it?"));
    EXPECT_EQ(Shown().size(), 2) << "the engine's refusal is shown";
    EXPECT_EQ(d.Rows(QStringLiteral("SELECT * FROM Orders ORDER BY OrderID")), before);
    EXPECT_EQ(s.database->tableDefs().item(QStringLiteral("Orders"))->fields().count(), 5);
    EXPECT_EQ(s.database->tableDefs().item(QStringLiteral("Orders"))->indexes().count(), 1);

    // Mended, the same design replaces the old table.
    designer.Table().fields().item(QStringLiteral("Code"))->setSize(10);
    // Size 10 is set straight on the designer's definition, and another yes is queued for the
    // second Build's question.
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    ASSERT_TRUE(designer.Build()) << Shown().join(QLatin1Char('|')).toStdString();
    // The replacement leaves only the designed Code field in Orders.
    EXPECT_EQ(s.database->tableDefs().item(QStringLiteral("Orders"))->fields().names(), QStringList{QStringLiteral("Code")});

    // No at the question builds nothing and deletes nothing.
    TableDesigner again(s, TableDesigner::NewDefinition(s), true);
    again.RenameTable(QStringLiteral("Customers"));
    again.AddField(Field("X", FieldType::Long));
    // With no, Build returns false, and Customers still reads five rows.
    d.f.prompter.AddAnswer(QStringLiteral("no"));
    EXPECT_FALSE(again.Build());
    EXPECT_EQ(d.Rows(QStringLiteral("SELECT CustID FROM Customers")).size(), 5);
}

// Each accepted rename applies to the stored table at once, so the later reads of field names,
// index names and rows use the new names.
TEST_F(TableDesignOnGeneral, RenamesTakeEffectOnlyWhenTheEngineAcceptsThem) {
    TableDesigner designer = Existing("Order Details");
    EXPECT_TRUE(designer.ChangeFieldText(QStringLiteral("Product"), FieldText::Name, QStringLiteral("Item")));
    // "quantity" clashes with Quantity regardless of case.
    EXPECT_FALSE(designer.ChangeFieldText(QStringLiteral("Item"), FieldText::Name, QStringLiteral("quantity")));
    EXPECT_FALSE(designer.ChangeFieldText(QStringLiteral("Item"), FieldText::Name, QString())) << "an empty name is not applied";
    EXPECT_TRUE(designer.RenameIndex(QStringLiteral("ByDiscount"), QStringLiteral("ByRebate")));
    // "primarykey" clashes the same way with PrimaryKey.
    EXPECT_FALSE(designer.RenameIndex(QStringLiteral("ByRebate"), QStringLiteral("primarykey")));
    EXPECT_TRUE(designer.RenameTable(QStringLiteral("Order Lines")));
    // Renamed reports that the table's name was changed through this designer.
    EXPECT_TRUE(designer.Renamed());
    EXPECT_FALSE(designer.RenameTable(QStringLiteral("Customers")));
    // The empty field name is skipped without a message, so only the clashes over quantity,
    // primarykey and Customers count.
    EXPECT_EQ(Shown().size(), 3) << "three refusals, each shown";

    // Item keeps Product's place in the field order.
    EXPECT_EQ(designer.FieldNames(), (QStringList{"OrderID", "Line", "Item", "Unit Price", "Quantity", "Discount"}));
    EXPECT_EQ(designer.IndexNames(), (QStringList{"PrimaryKey", "ByOrderPrice", "ByRebate"}));
    // Rows are read under the new table and field names; the brackets are needed because the table
    // name has a space.
    EXPECT_EQ(d.Rows(QStringLiteral("SELECT Item FROM [Order Lines] WHERE OrderID = 105 ORDER BY Line")), (QStringList{"Cake", "Tea"}));
    EXPECT_FALSE(s.database->tableDefs().contains(QStringLiteral("Order Details")));
}

// Adds customer 6 with an empty-string Notes, which the zero-length refusal below depends on.
TEST_F(TableDesignOnGeneral, RequiredAndZeroLengthAreRefusedOverRowsThatBreakThem) {
    fixtures::addRows(*s.database, QStringLiteral("Customers"), {"CustID", "Name", "Notes"},
                      {{fixtures::longValue(6), fixtures::text("Empty Notes"), fixtures::text("")}});
    TableDesigner designer = Existing("Customers");
    EXPECT_FALSE(designer.SetFieldFlag(QStringLiteral("Notes"), FieldFlag::Required, true)) << "Notes has Nulls";
    EXPECT_FALSE(designer.SetFieldFlag(QStringLiteral("Notes"), FieldFlag::AllowZeroLength, false)) << "a row holds \"\"";
    EXPECT_EQ(Shown().size(), 2);
    // Both refusals leave the field's flags as they were.
    const FieldView notes = designer.DescribeField(QStringLiteral("Notes"));
    EXPECT_FALSE(notes.required);
    EXPECT_TRUE(notes.allowZeroLength);
    // Required on Name is accepted and written straight to the stored field.
    EXPECT_TRUE(designer.SetFieldFlag(QStringLiteral("Name"), FieldFlag::Required, true));
    EXPECT_TRUE(s.database->tableDefs().item(QStringLiteral("Customers"))->fields().item(QStringLiteral("Name"))->required());

    // The boxes apply only a different, non-empty value; a position must be a number.
    EXPECT_TRUE(designer.ChangeFieldText(QStringLiteral("City"), FieldText::ValidationText, QStringLiteral("Say where")));
    EXPECT_FALSE(designer.ChangeFieldText(QStringLiteral("City"), FieldText::ValidationText, QString()));
    EXPECT_FALSE(designer.ChangeFieldText(QStringLiteral("City"), FieldText::DefaultValue, QString()));
    EXPECT_TRUE(designer.ChangeFieldText(QStringLiteral("City"), FieldText::DefaultValue, QStringLiteral("\"Paris\"")));
    EXPECT_FALSE(designer.ChangeFieldText(QStringLiteral("City"), FieldText::OrdinalPosition, QStringLiteral("two")));
    // Only the non-numeric position adds a message, taking the count from 2 to 3; the two empty
    // values are skipped without one.
    EXPECT_EQ(Shown().size(), 3);
    const FieldView city = designer.DescribeField(QStringLiteral("City"));
    EXPECT_EQ(city.validationText, QStringLiteral("Say where"));
    EXPECT_EQ(city.defaultValue, QStringLiteral("\"Paris\""));
}

TEST_F(TableDesignOnGeneral, AnAutoIncrementFieldNumbersTheRowsThereAndGoesOn) {
    TableDesigner designer = Existing("Customers");
    FieldRequest seq = Field("Seq", FieldType::Long);
    seq.boxes.autoIncrement = Check::Checked;
    ASSERT_EQ(designer.AddField(seq), TableDesigner::AddOutcome::Added) << Shown().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(designer.DescribeField(QStringLiteral("Seq")).autoIncrement);
    // Adding the field numbers the five stored rows 1 to 5 in CustID order; each row reads as
    // CustID and Seq joined by '|'.
    EXPECT_EQ(d.Rows(QStringLiteral("SELECT CustID, Seq FROM Customers ORDER BY Seq")), (QStringList{"1|1", "2|2", "3|3", "4|4", "5|5"}));
    fixtures::addRows(*s.database, QStringLiteral("Customers"), {"CustID", "Name"}, {{fixtures::longValue(9), fixtures::text("New")}});
    // A row added afterwards takes the next number, 6.
    EXPECT_EQ(d.Rows(QStringLiteral("SELECT Seq FROM Customers WHERE CustID = 9")), QStringList{QStringLiteral("6")});

    // The same through the SQL statement, on a table whose rows were not added in key order.
    s.database->execute(QStringLiteral("DELETE FROM Orders WHERE OrderID = 102"));
    s.database->execute(QStringLiteral("ALTER TABLE Orders ADD COLUMN Seq COUNTER"));
    EXPECT_EQ(d.Rows(QStringLiteral("SELECT Seq FROM Orders ORDER BY OrderID")), (QStringList{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(TableDesignOnGeneral, IndexesAreAddedAndRemovedAndBadOnesRefused) {
    TableDesigner people(s, TableDesigner::NewDefinition(s), true);
    people.RenameTable(QStringLiteral("People"));
    people.AddField(Field("LastName", FieldType::Text, "30"));
    people.AddField(Field("FirstName", FieldType::Text, "30"));
    ASSERT_TRUE(people.Build());
    // Two identical rows make a unique index over both names impossible.
    fixtures::addRows(*s.database, QStringLiteral("People"), {"LastName", "FirstName"},
                      {{fixtures::text("Adler"), fixtures::text("Zoë")}, {fixtures::text("Adler"), fixtures::text("Zoë")}});

    TableDesigner designer = Existing("People");
    const QString fields = AppendIndexField(AppendIndexField(QString(), QStringLiteral("LastName")), QStringLiteral("FirstName"));
    EXPECT_FALSE(designer.AddIndex({QStringLiteral("ByName"), fields, Check::Checked, Check::Checked, Check::Unchecked}))
        << "a primary index over duplicates";
    // The refused index leaves no index behind.
    EXPECT_EQ(designer.IndexNames(), QStringList());
    // Neither primary nor unique, with ignore-nulls checked, so the duplicate rows are allowed.
    ASSERT_TRUE(designer.AddIndex({QStringLiteral("ByName"), fields, Check::Unchecked, Check::Unchecked, Check::Checked}));
    EXPECT_EQ(designer.DescribeIndex(QStringLiteral("ByName")).fields, QStringLiteral("LastName;FirstName"));
    EXPECT_TRUE(designer.DescribeIndex(QStringLiteral("ByName")).ignoreNulls);

    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    // Even with yes queued, the removal is refused while ByName uses the field.
    EXPECT_FALSE(designer.RemoveField(QStringLiteral("FirstName"))) << "an indexed field stays";
    d.f.prompter.AddAnswer(QStringLiteral("no"));
    // Answering no keeps the index.
    EXPECT_FALSE(designer.RemoveIndex(QStringLiteral("ByName")));
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    EXPECT_TRUE(designer.RemoveIndex(QStringLiteral("ByName")));
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    // With the index gone, the field can be removed, leaving one field and no index in the stored
    // table.
    EXPECT_TRUE(designer.RemoveField(QStringLiteral("FirstName")));
    EXPECT_EQ(s.database->tableDefs().item(QStringLiteral("People"))->fields().names(), QStringList{QStringLiteral("LastName")});
    EXPECT_EQ(s.database->tableDefs().item(QStringLiteral("People"))->indexes().count(), 0);
}

TEST_F(TableDesignOnGeneral, ABadFieldSizeIsRefusedAndTheTableStaysAsItWas) {
    TableDesigner designer = Existing("Customers");
    // A non-number, zero and 300 are each refused with one message, three in all, and the stored
    // Customers keeps its five fields after each.
    for (const char* size : {"abc", "0", "300"}) {
        EXPECT_EQ(designer.AddField(Field("Code", FieldType::Text, size)), TableDesigner::AddOutcome::Failed) << size;
        EXPECT_EQ(s.database->tableDefs().item(QStringLiteral("Customers"))->fields().count(), 5) << size;
    }
    EXPECT_EQ(Shown().size(), 3);
}

TEST_F(TableDesignOnGeneral, StructureLinesListFieldsAndIndexes) {
    TableDesigner designer(s, TableDesigner::NewDefinition(s), true);
    designer.RenameTable(QStringLiteral("Clients"));
    designer.AddField(Field("CustID", FieldType::Long));
    designer.AddField(Field("Name", FieldType::Text));
    designer.AddIndex({QStringLiteral("PrimaryKey"), QStringLiteral("CustID"), Check::Checked, Check::Checked, Check::Unchecked});
    designer.AddIndex({QStringLiteral("ByName"), QStringLiteral("Name"), Check::Unchecked, Check::Unchecked, Check::Unchecked});
    // The '-' before CustID is kept as typed in the structure line below.
    designer.AddIndex({QStringLiteral("ByBoth"), QStringLiteral("Name;-CustID"), Check::Unchecked, Check::Checked, Check::Unchecked});
    ASSERT_TRUE(designer.Build());
    // Rule lines are 60 dashes.
    const QString rule(60, QLatin1Char('-'));
    // Expected layout: three blank lines, the database path, two blanks, the table title and two
    // blanks. Then come the field and index sections, each with a heading, a rule and one line per
    // item. Sizes read Long 4 and Text 50. ByBoth shows True from its unique check alone.
    EXPECT_EQ(StructureLines(QStringLiteral("/data/general.mdb"), *s.database->tableDefs().item(QStringLiteral("Clients"))),
              (QStringList{"", "", "", "Database: /data/general.mdb", "", "", "Table Definition for Clients", "", "",
                           "Fields: (Name - Type - Size)", rule, "CustID - Long - 4", "Name - Text - 50", "", "",
                           "Indexes (Name - Fields - Unique)", rule, "PrimaryKey - CustID - True", "ByName - Name - False",
                           "ByBoth - Name;-CustID - True"}));
    // Uses an empty path; only the AllTypes table's Binary and Date/Time lines are checked.
    const QStringList allTypes = StructureLines(QString(), *s.database->tableDefs().item(QStringLiteral("AllTypes")));
    EXPECT_TRUE(allTypes.contains(QStringLiteral("Raw - Binary - 16")));
    EXPECT_TRUE(allTypes.contains(QStringLiteral("Stamp - Date/Time - 8")));
}

// Opens a folder as a dBase IV database and creates a two-field table there.
TEST_F(TableDesignOnGeneral, ADbaseTableIsShownButItsNamesStay) {
    const QString folder = d.f.dir.File(QStringLiteral("dbf"));
    QDir().mkpath(folder);
    s.database = s.workspace->openDatabase(folder, false, false, QStringLiteral("dBase IV;"));
    s.connection.dataType = QStringLiteral("Dbase IV;");
    auto t = s.database->createTableDef(QStringLiteral("people"));
    t->fields().append(t->createField(QStringLiteral("NAME"), FieldType::Text, 20));
    t->fields().append(t->createField(QStringLiteral("AGE"), FieldType::Integer));
    s.database->tableDefs().append(t);

    TableDesigner designer = Existing("people");
    // Jet reports false for this database.
    EXPECT_FALSE(designer.Jet());
    EXPECT_EQ(designer.FieldNames(), (QStringList{"NAME", "AGE"}));
    EXPECT_EQ(designer.DescribeField(QStringLiteral("NAME")).typeName, QStringLiteral("Text"));
    // Renaming the table and moving a field are both refused without any message, and the table
    // keeps its name.
    EXPECT_FALSE(designer.RenameTable(QStringLiteral("folk")));
    EXPECT_FALSE(designer.ChangeFieldText(QStringLiteral("AGE"), FieldText::OrdinalPosition, QStringLiteral("0")));
    EXPECT_TRUE(s.database->tableDefs().contains(QStringLiteral("people")));
    EXPECT_TRUE(Shown().isEmpty());
}

}  // namespace
}  // namespace veranth::tools
