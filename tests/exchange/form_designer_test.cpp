/*
 * Tests the form designer: the two field lists and their moves, choosing a record source, which
 * fills the lists or reports why it cannot, and Build, which checks its inputs and writes a form's
 * .ui, .h and .cpp files. The designer works on the OrdersSite's session: SourceChosen opens a
 * source, IncludeFields picks columns, and Build then writes or refuses. Every refusal adds one
 * message and leaves the project folder exactly as before, including a replace the user declines
 * and a write that fails partway. A dry run and the choice of target folder are checked too.
 */
#include "exchange/form_designer.h"

#include "engine/conversions.h"
#include "engine/database.h"
#include "exchange/files_together.h"
#include "tests/exchange/orders_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace veranth::exchange {
namespace {

// The lists as "all|selected", the selected entries in brackets.
QString Show(const FieldLists& l) {
    // Prints a list joined by commas, with the entry at index in brackets; an index of -1 brackets
    // nothing.
    const auto side = [](const QStringList& list, int index) {
        QStringList shown;
        for (int i = 0; i < list.size(); ++i) shown.append(i == index ? QLatin1Char('[') + list[i] + QLatin1Char(']') : list[i]);
        return shown.join(QLatin1Char(','));
    };
    return side(l.all, l.allIndex) + QLatin1Char('|') + side(l.selected, l.selectedIndex);
}

// Each case fills FieldLists, runs one move through a member pointer and compares the printed
// lists.
TEST(ExchangeFieldLists, MovesKeepASelectionWhereTheUserExpectsIt) {
    const struct {
        const char* name;
        QStringList all, selected;
        int allIndex, selectedIndex;
        void (FieldLists::*move)();
        const char* after;
    } cases[] = {
        {"> from the middle", {"A", "B", "C"}, {}, 1, -1, &FieldLists::MoveOne, "A,[C]|[B]"},
        {"> of the last", {"A", "B", "C"}, {"X"}, 2, 0, &FieldLists::MoveOne, "A,[B]|X,[C]"},
        {"> of the only one", {"A"}, {}, 0, -1, &FieldLists::MoveOne, "|[A]"},
        {"> with nothing selected", {"A"}, {}, -1, -1, &FieldLists::MoveOne, "A|"},
        {">> appends in order", {"A", "B"}, {"X"}, 0, 0, &FieldLists::MoveAll, "|[X],A,B"},
        {"<< appends and selects the last", {"A"}, {"X", "Y"}, 0, 1, &FieldLists::RemoveAll, "A,X,[Y]|"},
        {"< from the middle", {"A"}, {"X", "Y", "Z"}, 0, 1, &FieldLists::RemoveOne, "A,[Y]|X,[Z]"},
        {"< of the last", {}, {"X", "Y"}, -1, 1, &FieldLists::RemoveOne, "[Y]|[X]"},
        {"Up", {}, {"X", "Y", "Z"}, -1, 2, &FieldLists::Up, "|X,[Z],Y"},
        {"Up at the top", {}, {"X", "Y"}, -1, 0, &FieldLists::Up, "|[X],Y"},
        {"Down", {}, {"X", "Y", "Z"}, -1, 0, &FieldLists::Down, "|Y,[X],Z"},
        {"Down at the bottom", {}, {"X", "Y"}, -1, 1, &FieldLists::Down, "|X,[Y]"},
    };
    for (const auto& c : cases) {
        // Trace of the first case: B is selected in A,B,C; MoveOne sends it to the selected list,
        // selects it there, and the selection on the left passes to C, the next entry, or to the
        // one before when the last entry left.
        FieldLists l{c.all, c.selected, c.allIndex, c.selectedIndex};
        (l.*c.move)();
        EXPECT_EQ(Show(l), QLatin1String(c.after)) << c.name;
    }
}

class ExchangeFormDesigner : public ::testing::Test {
protected:
    testing::OrdersSite site;
    // Works on the site's session, so the messages, prompter and folder used below are the site's.
    FormDesigner designer{site.s};

    // Yields nullopt when the source cannot be opened or a field is refused, so a failure shows in
    // the messages and not as a half-built form.
    std::optional<BuiltForm> BuildOrders(const QStringList& fields = {QStringLiteral("CustomerName"), QStringLiteral("Shipped"),
                                                                        QStringLiteral("Notes")}) {
        if (!designer.SourceChosen(QStringLiteral("Orders")) || !designer.IncludeFields(fields)) return std::nullopt;
        return designer.Build(QStringLiteral("Orders"), QStringLiteral("Orders"), site.folder);
    }
};

TEST_F(ExchangeFormDesigner, SourcesAreTheTablesAndStoredQueriesWithoutSystemTables) {
    const QStringList sources = designer.Sources();
    EXPECT_TRUE(sources.contains(QStringLiteral("Orders")));
    EXPECT_TRUE(sources.contains(QStringLiteral("Shipped Orders")));
    EXPECT_TRUE(sources.contains(QStringLiteral("Orders By Name")));
    // System tables, named with an MSys prefix, are never offered as sources.
    for (const QString& name : sources) EXPECT_FALSE(name.startsWith(QStringLiteral("MSys"))) << name.toStdString();
}

TEST_F(ExchangeFormDesigner, ChoosingASourceFillsTheFieldsAndAnEditEmptiesBothLists) {
    ASSERT_TRUE(designer.SourceChosen(QStringLiteral("Orders")));
    EXPECT_EQ(designer.Lists().all,
              QStringList({"OrderID", "CustomerName", "Shipped", "Notes", "Amount"}));
    // Choosing a source selects the first available field.
    EXPECT_EQ(designer.Lists().allIndex, 0);
    designer.Lists().MoveOne();
    // Editing the source text empties both lists and closes the source, so the fields of the old
    // source cannot be built against new text.
    designer.SourceEdited();
    EXPECT_TRUE(designer.Lists().all.isEmpty());
    EXPECT_TRUE(designer.Lists().selected.isEmpty());
    EXPECT_FALSE(designer.SourceOpen());
}

TEST_F(ExchangeFormDesigner, TheSourceIsComparedWithTheTextOpenedNotTheStoredName) {
    ASSERT_TRUE(designer.SourceChosen(QStringLiteral("orders")));
    ASSERT_TRUE(designer.IncludeFields({QStringLiteral("customername")}));
    // Leaving the box again with the same text keeps the choice, though the table is "Orders".
    ASSERT_TRUE(designer.SourceChosen(QStringLiteral("orders")));
    EXPECT_EQ(designer.Lists().selected, QStringList{QStringLiteral("CustomerName")});
    const auto built = designer.Build(QStringLiteral("Lower"), QStringLiteral("orders"), site.folder);
    ASSERT_TRUE(built) << site.Messages().join(QLatin1Char('|')).toStdString();
    QFile ui(built->files[0]);
    ASSERT_TRUE(ui.open(QIODevice::ReadOnly));
    const QByteArray text = ui.readAll();
    // The field is written under its stored case, while the record source keeps the case as typed.
    EXPECT_TRUE(text.contains("<string notr=\"true\">CustomerName</string>")) << "the field's own name, as stored";
    EXPECT_TRUE(text.contains("<string notr=\"true\">orders</string>")) << "the record source as typed";
}

TEST_F(ExchangeFormDesigner, BadSourcesAreShownAndOpenNothing) {
    const struct {
        const char* name;
        const char* source;
    } cases[] = {
        {"missing table", "NoSuchTable"},
        {"parameter query", "Orders By Name"},
        {"action statement", "DELETE FROM Orders"},
        {"not SQL at all", "SELECT FROM WHERE"},
    };
    for (const auto& c : cases) {
        // Each bad source must add exactly one message.
        const size_t shown = site.Messages().size();
        EXPECT_FALSE(designer.SourceChosen(QLatin1String(c.source))) << c.name;
        EXPECT_EQ(site.Messages().size(), shown + 1) << c.name;
        EXPECT_TRUE(designer.Lists().all.isEmpty()) << c.name;
        EXPECT_FALSE(designer.SourceOpen()) << c.name;
    }
    // Counting back four finds the message for the first case, the missing table.
    EXPECT_TRUE(site.Messages()[site.Messages().size() - 4].contains(QStringLiteral("NoSuchTable")));
    // Orders still has its three rows, so the DELETE text was only checked, not run.
    EXPECT_EQ(engine::toLong(site.s.database->openRecordset(QStringLiteral("SELECT COUNT(*) FROM Orders"))->fieldValue(0)), 3)
        << "the action statement was not run";
    EXPECT_EQ(site.FolderContents().size(), 0);
}

TEST_F(ExchangeFormDesigner, EveryRefusalIsShownAndLeavesTheFolderAsItWas) {
    // A file of the user's own in the project folder, so the check that nothing changed has
    // something to compare.
    site.f.dir.Write(QStringLiteral("project/keep.txt"), "mine");
    const auto before = site.FolderContents();
    // One column more than kMaxFormFields, each an alias of OrderID, for the too-many-fields case.
    const QString many = [] {
        QStringList columns;
        for (int i = 0; i < kMaxFormFields + 1; ++i) columns.append(QStringLiteral("OrderID AS F%1").arg(i));
        return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Orders");
    }();
    const struct {
        const char* name;
        QString formName, source;
        bool include;
        QString folder;
        const char* message;
    } cases[] = {
        {"blank name", "", "Orders", true, site.folder, "Form Name cannot be blank!"},
        {"blank source", "Orders", "", true, site.folder, "You must enter a RecordSource!"},
        {"no columns", "Orders", "Orders", false, site.folder, "You must include some Columns!"},
        {"name with a space", "My Orders", "Orders", true, site.folder, "only letters, digits and _"},
        {"name with a path", "../Orders", "Orders", true, site.folder, "only letters, digits and _"},
        {"99 fields", "Many", many, true, site.folder, "at most 98 fields"},
        {"missing folder", "Orders", "Orders", true, site.f.dir.File(QStringLiteral("nowhere")), "does not exist"},
        {"a file for a folder", "Orders", "Orders", true, site.f.dir.Write(QStringLiteral("file.txt"), "x"), "does not exist"},
    };
    for (const auto& c : cases) {
        // Each case starts from an emptied designer, so the lists of the previous case cannot
        // carry over.
        designer.SourceEdited();
        if (c.include && !c.source.isEmpty()) {
            ASSERT_TRUE(designer.SourceChosen(c.source)) << c.name;
            // The no-columns case skips this step, which is what leaves its selection empty.
            designer.IncludeFields({});
        }
        const size_t shown = site.Messages().size();
        EXPECT_FALSE(designer.Build(c.formName, c.source, c.folder)) << c.name;
        ASSERT_EQ(site.Messages().size(), shown + 1) << c.name;
        EXPECT_TRUE(site.Messages().back().contains(QLatin1String(c.message))) << c.name << ": " << site.Messages().back().toStdString();
        // A refusal writes nothing, not even a partial file.
        EXPECT_EQ(site.FolderContents(), before) << c.name;
    }
}

TEST_F(ExchangeFormDesigner, NinetyEightFieldsAreBuilt) {
    QStringList columns;
    // Exactly kMaxFormFields columns, the largest source Build accepts.
    for (int i = 0; i < kMaxFormFields; ++i) columns.append(QStringLiteral("OrderID AS F%1").arg(i));
    const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Orders");
    ASSERT_TRUE(designer.SourceChosen(sql));
    designer.IncludeFields({});
    EXPECT_TRUE(designer.Build(QStringLiteral("Wide"), sql, site.folder)) << site.Messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(ExchangeFormDesigner, ABuildWritesThreeFilesAndNamesThemOnTheStatusLine) {
    const auto built = BuildOrders();
    ASSERT_TRUE(built) << site.Messages().join(QLatin1Char('|')).toStdString();
    // The form is named with an frm prefix before the name given.
    EXPECT_EQ(built->formName, QStringLiteral("frmOrders"));
    EXPECT_EQ(site.FolderContents().keys(), QStringList({"frmOrders.cpp", "frmOrders.h", "frmOrders.ui"}));
    // Status panel 1 names the files in the order .ui, .h, .cpp, followed by the folder.
    EXPECT_EQ(site.f.status.PanelText(1), QStringLiteral("frmOrders.ui, frmOrders.h, frmOrders.cpp written in ") + site.folder);
    EXPECT_TRUE(site.Messages().isEmpty());
}

TEST_F(ExchangeFormDesigner, ReplacingAsksFirstAndNoKeepsTheOldFiles) {
    ASSERT_TRUE(BuildOrders());
    for (const QString& name : {QStringLiteral("frmOrders.ui"), QStringLiteral("frmOrders.h"), QStringLiteral("frmOrders.cpp")})
        site.f.dir.Write(QStringLiteral("project/") + name, "hand-edited");
    const auto before = site.FolderContents();

    // The queued "no" answers the question whether to replace the existing files.
    site.f.prompter.AddAnswer(QStringLiteral("no"));
    EXPECT_FALSE(designer.Build(QStringLiteral("Orders"), QStringLiteral("Orders"), site.folder));
    EXPECT_EQ(site.FolderContents(), before);
    const auto& asked = site.f.prompter.Records().back();
    EXPECT_TRUE(asked.text.contains(QStringLiteral("Replace?")));
    EXPECT_EQ(asked.buttons, platform::MessageButtons::YesNo);

    // With no answer left in the prompter, the question is taken as No and nothing is replaced.
    EXPECT_FALSE(designer.Build(QStringLiteral("Orders"), QStringLiteral("Orders"), site.folder)) << "no answer counts as No";
    EXPECT_EQ(site.FolderContents(), before);

    site.f.prompter.AddAnswer(QStringLiteral("yes"));
    EXPECT_TRUE(designer.Build(QStringLiteral("Orders"), QStringLiteral("Orders"), site.folder));
    // After "yes", none of the three files still holds the marker.
    for (const QByteArray& bytes : site.FolderContents()) EXPECT_NE(bytes, QByteArray("hand-edited"));
}

TEST_F(ExchangeFormDesigner, AFailureAtTheSecondFileLeavesNothingOfTheForm) {
    // A new form: the second file cannot be written at all.
    site.f.dir.Write(QStringLiteral("project/frmOrders.h/inside"), "x");
    site.f.prompter.AddAnswer(QStringLiteral("yes"));
    auto before = site.FolderContents();
    EXPECT_FALSE(BuildOrders());
    EXPECT_EQ(site.FolderContents(), before);
    EXPECT_TRUE(site.Messages().back().contains(QStringLiteral("No file of the form was written")));
    // Removes the blocking directory so the second half starts from a clean folder.
    QFile::remove(site.f.dir.File(QStringLiteral("project/frmOrders.h/inside")));
    QDir(site.folder).rmdir(QStringLiteral("frmOrders.h"));

    // Replacing a form: putting the second file in place fails after the first was replaced.
    ASSERT_TRUE(designer.Build(QStringLiteral("Orders"), QStringLiteral("Orders"), site.folder));
    for (const QString& name : {QStringLiteral("frmOrders.ui"), QStringLiteral("frmOrders.h"), QStringLiteral("frmOrders.cpp")})
        site.f.dir.Write(QStringLiteral("project/") + name, "old " + name.toUtf8());
    before = site.FolderContents();
    // Makes putting the file at index 1 in place fail, after the first file has already been
    // replaced.
    FailPlacingFileForTesting(1);
    site.f.prompter.AddAnswer(QStringLiteral("yes"));
    EXPECT_FALSE(designer.Build(QStringLiteral("Orders"), QStringLiteral("Orders"), site.folder));
    // Turned off right after the Build, so the later builds are not affected.
    FailPlacingFileForTesting(-1);
    EXPECT_EQ(site.FolderContents(), before);
}

TEST_F(ExchangeFormDesigner, ADryRunChecksEverythingAndWritesNothing) {
    ASSERT_TRUE(designer.SourceChosen(QStringLiteral("Orders")));
    designer.IncludeFields({});
    // The fourth argument asks for a dry run: Build checks everything and returns the three file
    // paths but writes nothing.
    const auto built = designer.Build(QStringLiteral("Orders"), QStringLiteral("Orders"), site.folder, true);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->files.size(), 3);
    EXPECT_TRUE(site.FolderContents().isEmpty());
}

TEST_F(ExchangeFormDesigner, FieldsAreNamedWithoutRegardToCaseAndUnknownOnesAreRefused) {
    ASSERT_TRUE(designer.SourceChosen(QStringLiteral("Orders")));
    // Names match without regard to case, and the stored names are kept in the order given.
    EXPECT_TRUE(designer.IncludeFields({QStringLiteral("notes"), QStringLiteral("ORDERID")}));
    EXPECT_EQ(designer.Lists().selected, QStringList({"Notes", "OrderID"}));
    EXPECT_FALSE(designer.IncludeFields({QStringLiteral("Colour")}));
    EXPECT_TRUE(site.Messages().back().contains(QStringLiteral("Colour")));
    // Notes is already selected, so adding it again is refused as twice.
    EXPECT_FALSE(designer.IncludeFields({QStringLiteral("notes")}));
    EXPECT_TRUE(site.Messages().back().contains(QStringLiteral("twice")));
}

TEST_F(ExchangeFormDesigner, TheFolderIsTheHostsProjectElseTheOneAskedAndRemembered) {
    site.s.host.projectFolder = site.folder;
    // A project folder from the host is used without asking.
    EXPECT_EQ(designer.TargetFolder(), site.folder);
    EXPECT_TRUE(site.f.prompter.Records().empty());

    site.s.host.projectFolder.clear();
    const QString other = site.f.dir.Path();
    // The "file:" answer stands for the folder the user picks.
    site.f.prompter.AddAnswer(QStringLiteral("file:") + other);
    EXPECT_EQ(designer.TargetFolder(), other);
    // The next call finds no answer, takes it as cancelled and returns no folder, yet the folder
    // picked before was offered.
    EXPECT_FALSE(designer.TargetFolder()) << "cancelled";
    EXPECT_EQ(site.f.prompter.Records().back().text, other) << "the last folder is offered";
}

}  // namespace
}  // namespace veranth::exchange
