/*
 * Tests the query builder's text functions (tokens, criteria lines, statement assembly) and its
 * database helpers, which list tables and field entries, read possible values and replace a stored
 * object by name. Lines sends criteria through AppendCriteriaLine one line at a time, as the And
 * and Or buttons do, and fails the test on any refusal. QueryBuilderOnGeneral builds a new general
 * database for each test, and Choices fills the listed entries from the chosen tables. The main
 * statement test compares each assembled statement character by character and then runs it, so the
 * engine must also accept it.
 */
#include "tools/query_builder.h"

#include "browser/name_reuse.h"
#include "engine/errors.h"
#include "engine/querydef.h"
#include "tests/fixtures/corvane_rows.h"
#include "tests/tools/tools_fixture.h"

#include <gtest/gtest.h>

namespace veranth::tools {
namespace {

using engine::FieldType;

// Braced initialisation puts the table first and then the field.
FieldEntry E(const char* table, const char* field) { return {QString::fromUtf8(table), QString::fromUtf8(field)}; }

// Criteria as the And / Or buttons build them, line by line.
QString Lines(std::initializer_list<std::tuple<CriteriaJoin, FieldEntry, FieldType, const char*, const char*>> lines) {
    QString criteria;
    for (const auto& [join, entry, type, op, value] : lines) {
        // A refused line returns the criteria unchanged, as the bad-number loop below shows, so
        // assigning r.criteria keeps the earlier text while the EXPECT records the failure.
        const CriteriaLineResult r = AppendCriteriaLine(criteria, join, entry, type, QLatin1String(op), QString::fromUtf8(value));
        EXPECT_TRUE(r.refusal.isEmpty()) << r.refusal.toStdString();
        criteria = r.criteria;
    }
    return criteria;
}

class QueryBuilderOnGeneral : public ::testing::Test {
protected:
    testing::GeneralDatabase d;

    QueryChoices Choices(const QStringList& tables) {
        QueryChoices c;
        c.tables = tables;
        c.listed = ListFieldEntries(*d.s.database, tables);
        return c;
    }
};

// NextToken cuts the text at the first separator outside quotes and brackets. It returns the part
// before the separator, keeps the quote and bracket characters, and leaves the rest in its
// argument without that separator; an unclosed quote takes everything.
TEST(QueryBuilderTokens, QuotedTextAndBracketedNamesStayWholeWithTheirQuotes) {
    const struct {
        const char* text;
        const char* token;
        const char* rest;
    } cases[] = {
        {"a b c", "a", "b c"},
        {"abc", "abc", ""},
        {" b", "", "b"},  // two blanks in a row make an empty token
        {"'Black and White' x", "'Black and White'", "x"},
        {"'O''Brien' x", "'O''Brien'", "x"},
        {"\"Paris\" x", "\"Paris\"", "x"},
        {"[Unit Price] > 2", "[Unit Price]", "> 2"},
        {"[Order Details].[Unit Price]>2 y", "[Order Details].[Unit Price]>2", "y"},
        {"'never closed", "'never closed", ""},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        // text is changed in place and afterwards holds only the rest.
        EXPECT_EQ(NextToken(text, QLatin1Char(' ')), QString::fromUtf8(c.token)) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.rest)) << c.text;
    }
}

// Worked values: Currency 100 stays bare, Text O'Brien becomes 'O''Brien', and Memo and Date
// values are single-quoted while Boolean True is not. Later lines begin with "\r\nAnd " or "\r\n
// Or ", where Or is padded with a blank to the width of And.
TEST(QueryBuilderCriteria, LinesQuoteTextDateAndMemoAndRefuseWhatIsNoNumber) {
    const FieldEntry name = E("Customers", "Name");
    const FieldEntry amount = E("Orders", "Amount");
    EXPECT_EQ(Lines({{CriteriaJoin::And, amount, FieldType::Currency, ">", "100"}}), QStringLiteral("Orders.Amount > 100"));
    EXPECT_EQ(Lines({{CriteriaJoin::Or, name, FieldType::Text, "=", "O'Brien"}}), QStringLiteral("Customers.Name = 'O''Brien'"))
        << "a first line has no join word";
    EXPECT_EQ(Lines({{CriteriaJoin::And, amount, FieldType::Currency, ">", "100"},
                     {CriteriaJoin::And, name, FieldType::Memo, "Like", "A*"},
                     {CriteriaJoin::Or, E("Orders", "OrderDate"), FieldType::Date, "<", "01/04/2004"},
                     {CriteriaJoin::Or, E("Orders", "Shipped"), FieldType::Boolean, "=", "True"}}),
              QStringLiteral("Orders.Amount > 100\r\nAnd Customers.Name Like 'A*'\r\n Or Orders.OrderDate < '01/04/2004'\r\n Or "
                             "Orders.Shipped = True"));

    // Letters, a trailing statement, a thousands comma, an empty value and the word Yes are all
    // refused for a Currency field; the criteria come back as passed and the refusal names the
    // field.
    for (const char* bad : {"abc", "100; DELETE FROM Orders", "1,000", "", "Yes"}) {
        const CriteriaLineResult r =
            AppendCriteriaLine(QStringLiteral("x = 1"), CriteriaJoin::And, amount, FieldType::Currency, QStringLiteral("="), QLatin1String(bad));
        EXPECT_EQ(r.criteria, QStringLiteral("x = 1")) << bad;
        EXPECT_TRUE(r.refusal.contains(QStringLiteral("Orders.Amount"))) << bad;
    }
    // Blanks around the value, a sign and an exponent are all accepted for a Double.
    EXPECT_TRUE(AppendCriteriaLine({}, CriteriaJoin::And, amount, FieldType::Double, QStringLiteral("="), QStringLiteral(" -1.5e3 ")).refusal.isEmpty());
}

TEST(QueryBuilderStatement, NothingListedIsNoQuery) {
    // A default QueryChoices has nothing listed, and a single listed entry is enough to clear the
    // problem.
    EXPECT_EQ(QueryProblem(QueryChoices{}), QStringLiteral("No Query Entered!"));
    QueryChoices c;
    c.listed = {E("Orders", "Amount")};
    EXPECT_TRUE(QueryProblem(c).isEmpty());
}

// Each case's statement is checked to the character, then run on the general database.
TEST_F(QueryBuilderOnGeneral, StatementsAreExactAndFindTheRightRows) {
    struct Case {
        const char* name;
        QueryChoices choices;
        const char* statement;
        // Each row is its values joined by '|', and a Null shows as nothing:
        // "101|2|Coffee|4.75|5|" ends in an empty Null field.
        QStringList rows;  // sorted unless `ordered`
        bool ordered = false;
    };
    const QStringList customersOrders = {QStringLiteral("Customers"), QStringLiteral("Orders")};
    std::vector<Case> cases;

    {
        QueryChoices c = Choices(customersOrders);
        c.shown = {E("Customers", "City"), E("Orders", "Amount")};
        c.criteria = Lines({{CriteriaJoin::And, E("Orders", "Amount"), FieldType::Currency, ">", "100"},
                            {CriteriaJoin::And, E("Customers", "City"), FieldType::Text, "=", "Paris"}});
        // JoinCondition(Orders, CustID, Customers, CustID) is written as
        // Orders.CustID=Customers.CustID.
        c.joins = {JoinCondition(QStringLiteral("Orders"), QStringLiteral("CustID"), QStringLiteral("Customers"), QStringLiteral("CustID"))};
        c.orderBy = E("Customers", "City");
        c.descending = true;
        // Each criteria line becomes "(line )" with a blank before the closing parenthesis, and
        // the joins follow the criteria, joined by And.
        cases.push_back({"the worked example, trailing blank included", c,
                         "Select Customers.City,Orders.Amount From Customers,Orders Where (Orders.Amount > 100 ) And "
                         "(Customers.City = 'Paris' ) And Orders.CustID=Customers.CustID Order By Customers.City Desc ",
                         {"Paris|150", "Paris|250", "Paris|400"}});
    }
    {
        QueryChoices c = Choices({QStringLiteral("Orders")});
        // "Select  TOP 2 " has two blanks before TOP. With ascending Amount the two smallest
        // orders, 107 and 102, come first.
        c.topN = QStringLiteral("2");
        c.shown = {E("Orders", "OrderID")};
        c.orderBy = E("Orders", "Amount");
        cases.push_back({"Top N", c, "Select  TOP 2 Orders.OrderID From Orders Order By Orders.Amount", {"107", "102"}, true});
        // Fifty percent of the seven orders gives four rows here.
        c.topN = QStringLiteral("50");
        c.topPercent = true;
        cases.push_back({"Top N Percent", c, "Select  TOP 50  PERCENT Orders.OrderID From Orders Order By Orders.Amount",
                         {"107", "102", "104", "103"}, true});
        // topPercent stays true, but with topN empty neither TOP nor PERCENT is written.
        c.topN.clear();
        cases.push_back({"Percent without a Top N does nothing", c, "Select Orders.OrderID From Orders Order By Orders.Amount",
                         {"107", "102", "104", "103", "106", "101", "105"}, true});
    }
    {
        QueryChoices c = Choices({QStringLiteral("Order Details")});
        // With no field shown, the table's star is used, bracketed because the table name holds a
        // blank.
        c.criteria = QStringLiteral("[Order Details].[Unit Price] > 3");
        cases.push_back({"no field chosen: the table's star, bracketed", c,
                         "Select [Order Details].* From [Order Details] Where ([Order Details].[Unit Price] > 3 )",
                         {"101|2|Coffee|4.75|5|", "105|1|Cake|12|3|0.05", "107|1|Coffee|4.75|1|0"}});
        // Without a table the statement still ends in "From " with nothing after it; the run loop
        // skips this case because tables is empty.
        c.tables.clear();
        c.criteria.clear();
        cases.push_back({"no table chosen at all", c, "Select * From ", {}});
    }
    {
        QueryChoices c = Choices({QStringLiteral("Orders")});
        c.shown = {E("Orders", "OrderID")};
        // A typed lower-case "and" splits the criteria into two groups, and the word is kept as
        // typed.
        c.criteria = QStringLiteral("Orders.Amount > 100 and Orders.Shipped = True");
        cases.push_back({"typed lower-case and", c,
                         "Select Orders.OrderID From Orders Where (Orders.Amount > 100 ) and (Orders.Shipped = True )",
                         {"101", "103", "105"}});
    }
    {
        QueryChoices c = Choices({QStringLiteral("Customers")});
        c.shown = {E("Customers", "Name")};
        // The IN list keeps its own parentheses, and only a blank is added before IN.
        c.criteria = QStringLiteral("Customers.City IN ('Leeds','London')");
        cases.push_back({"IN gets a blank before it", c,
                         "Select Customers.Name From Customers Where (Customers.City  IN ('Leeds','London') )", {"Black", "Zoë Adler"}});
    }
    {
        QueryChoices c = Choices(customersOrders);
        c.shown = {E("Customers", "Name"), E("Orders", "OrderID")};
        c.joins = {QStringLiteral("Orders.CustID=Customers.CustID")};
        // Criteria made only of blanks and a line break count as none, so Where is followed by the
        // join alone.
        c.criteria = QStringLiteral("   \r\n");
        cases.push_back({"a join alone", c,
                         "Select Customers.Name,Orders.OrderID From Customers,Orders Where Orders.CustID=Customers.CustID",
                         {"Black and White|104", "Black and White|105", "Black|107", "O'Brien|101", "O'Brien|102", "White|106",
                          "Zoë Adler|103"}});
        QueryChoices two = Choices({QStringLiteral("Customers"), QStringLiteral("Orders"), QStringLiteral("Order Details")});
        two.shown = {E("Customers", "Name"), E("Order Details", "Product")};
        // Two joins are linked with " And ", and Order Details is bracketed in the field list, the
        // From list and the join.
        two.joins = {QStringLiteral("Orders.CustID=Customers.CustID"),
                     JoinCondition(QStringLiteral("Order Details"), QStringLiteral("OrderID"), QStringLiteral("Orders"), QStringLiteral("OrderID"))};
        cases.push_back({"two joins", two,
                         "Select Customers.Name,[Order Details].Product From Customers,Orders,[Order Details] Where "
                         "Orders.CustID=Customers.CustID And [Order Details].OrderID=Orders.OrderID",
                         {"Black and White|Cake", "Black and White|Tea", "Black|Coffee", "O'Brien|Coffee", "O'Brien|Tea", "Zoë Adler|Tea"}});
    }
    {
        QueryChoices c = Choices({QStringLiteral("Orders")});
        c.shown = {E("Orders", "CustID")};
        c.groupBy = E("Orders", "CustID");
        // Seven orders from five customers give five groups.
        cases.push_back({"Group By", c, "Select Orders.CustID From Orders Group By Orders.CustID", {"1", "2", "3", "4", "5"}});
        QueryChoices d2 = Choices({QStringLiteral("Customers")});
        d2.shown = {E("Customers", "Name")};
        d2.orderBy = E("Customers", "Name");
        d2.descending = true;
        // Desc is followed by a trailing blank.
        cases.push_back({"Order By Desc", d2, "Select Customers.Name From Customers Order By Customers.Name Desc ",
                         {"Zoë Adler", "White", "O'Brien", "Black and White", "Black"}, true});
    }
    {
        QueryChoices c = Choices({QStringLiteral("Customers")});
        c.shown = {E("Customers", "CustID")};
        c.criteria = Lines({{CriteriaJoin::And, E("Customers", "Name"), FieldType::Text, "=", "O'Brien"}});
        // The apostrophe typed through Lines comes out doubled.
        cases.push_back({"O'Brien", c, "Select Customers.CustID From Customers Where (Customers.Name = 'O''Brien' )", {"1"}});
        c.criteria = QStringLiteral("Customers.Name = 'Black and White'");
        // The "and" inside quotes does not split the criteria.
        cases.push_back({"an AND inside quotes", c, "Select Customers.CustID From Customers Where (Customers.Name = 'Black and White' )",
                         {"3"}});
        c.criteria = QStringLiteral("Customers.City = \"Paris\"");
        cases.push_back({"double quotes are kept", c, "Select Customers.CustID From Customers Where (Customers.City = \"Paris\" )",
                         {"1", "3", "5"}});
        // Neither the "and" of BETWEEN nor the Or splits this text, so it stays one group; the #
        // dates pass through as typed.
        c.criteria = QStringLiteral("[Customers].[Joined] between #01/01/2003# and #31/12/2003# Or Customers.CustID = 4");
        cases.push_back({"the AND of BETWEEN", c,
                         "Select Customers.CustID From Customers Where ([Customers].[Joined] between #01/01/2003# and #31/12/2003# Or "
                         "Customers.CustID = 4 )",
                         {"2", "4"}});
    }
    {
        QueryChoices c = Choices({QStringLiteral("Orders")});
        c.shown = {E("Orders", "OrderID")};
        c.criteria = Lines({{CriteriaJoin::And, E("Orders", "OrderDate"), FieldType::Date, ">=", "01/04/2004"},
                            {CriteriaJoin::And, E("Orders", "Amount"), FieldType::Currency, "<", "400"}});
        // A Date value is written in single quotes, like text.
        cases.push_back({"a Date value", c,
                         "Select Orders.OrderID From Orders Where (Orders.OrderDate >= '01/04/2004' ) And (Orders.Amount < 400 )",
                         {"106", "107"}});
    }

    for (const Case& c : cases) {
        // Every failure in this iteration is labelled with the case name.
        SCOPED_TRACE(c.name);
        const QString statement = AssembleStatement(c.choices);
        EXPECT_EQ(statement, QString::fromUtf8(c.statement));
        if (c.choices.tables.isEmpty()) continue;
        QStringList rows;
        try {
            rows = d.Rows(statement);
        } catch (const engine::EngineError& e) {
            // An engine refusal is reported with its number and description, and the loop goes on
            // to the next case.
            ADD_FAILURE() << e.number() << ' ' << e.description().toStdString();
            continue;
        }
        QStringList expected = c.rows;
        // Unordered cases are sorted on both sides, so only the set of rows counts.
        if (!c.ordered) {
            rows.sort();
            expected.sort();
        }
        EXPECT_EQ(rows, expected);
    }
}

TEST_F(QueryBuilderOnGeneral, TablesAndEntriesComeInCollectionOrderWithoutSystemTables) {
    // The query made here must not show up among the tables, and the expected list holds no system
    // tables.
    d.s.database->createQueryDef(QStringLiteral("Some Query"), QStringLiteral("SELECT * FROM Orders"));
    const QStringList tables = BuilderTableNames(*d.s.database);
    EXPECT_EQ(tables, (QStringList{"AllTypes", "Customers", "Order Details", "Orders"}));
    // Entries follow the order the tables are given in. Order Details' six fields take indexes 0
    // to 5, and Customers starts at 6, for eleven in all.
    const auto entries = ListFieldEntries(*d.s.database, {QStringLiteral("Order Details"), QStringLiteral("Customers")});
    ASSERT_EQ(entries.size(), 11u);
    // Names with blanks are bracketed, and plain names such as Customers.CustID are not.
    EXPECT_EQ(entries[3].Text(), QStringLiteral("[Order Details].[Unit Price]"));
    EXPECT_EQ(entries[6].Text(), QStringLiteral("Customers.CustID"));
    // FindEntry matches the entry text regardless of case.
    EXPECT_EQ(FindEntry(entries, QStringLiteral("[order details].[unit price]")), entries[3]);
}

// A field whose name holds a "." is looked up, listed and queried in its own table.
TEST_F(QueryBuilderOnGeneral, AFieldNameWithADotStaysInItsTable) {
    // The dot in "No. in Stock" must not be read as a table-field separator; the bracketed entry
    // text keeps the name whole.
    auto t = d.s.database->createTableDef(QStringLiteral("Stock Items"));
    t->fields().append(t->createField(QStringLiteral("No. in Stock"), FieldType::Integer));
    t->fields().append(t->createField(QStringLiteral("Item"), FieldType::Text, 20));
    d.s.database->tableDefs().append(t);
    fixtures::addRows(*d.s.database, QStringLiteral("Stock Items"), {"No. in Stock", "Item"},
                      {{engine::Value::integer(4), fixtures::text("Tea")}, {engine::Value::integer(4), fixtures::text("Cake")}});
    const FieldEntry entry = ListFieldEntries(*d.s.database, {QStringLiteral("Stock Items")}).front();
    EXPECT_EQ(entry.Text(), QStringLiteral("[Stock Items].[No. in Stock]"));
    EXPECT_EQ(EntryType(*d.s.database, entry), FieldType::Integer);
    // Both rows hold 4, so the possible values are the single distinct "4".
    EXPECT_EQ(ReadPossibleValues(*d.s.database, entry).values, QStringList{QStringLiteral("4")});
}

TEST_F(QueryBuilderOnGeneral, PossibleValuesSkipBlanksAndStopAtTheLimit) {
    PossibleValues cities = ReadPossibleValues(*d.s.database, E("Customers", "City"));
    // Sorted because only the set of cities is checked.
    cities.values.sort();
    EXPECT_EQ(cities.values, (QStringList{"Leeds", "London", "Paris"}));
    EXPECT_FALSE(cities.more);
    const PossibleValues notes = ReadPossibleValues(*d.s.database, E("Customers", "Notes"));
    // Of five customers two have Null notes, so three values remain.
    EXPECT_EQ(notes.values.size(), 3) << "the two Null notes are left out";

    // Orders holds seven OrderIDs: a limit of 7 reads them all with more false, and a limit of 6
    // stops at six with more true.
    EXPECT_EQ(ReadPossibleValues(*d.s.database, E("Orders", "OrderID"), 7).more, false) << "exactly the limit";
    const PossibleValues cut = ReadPossibleValues(*d.s.database, E("Orders", "OrderID"), 6);
    EXPECT_EQ(cut.values.size(), 6);
    EXPECT_TRUE(cut.more);
}

// Whatever fails after the old object went, the old object is there again and nothing new is.
TEST_F(QueryBuilderOnGeneral, ReplacingByNameIsAllOrNothing) {
    d.s.database->createQueryDef(QStringLiteral("Big Orders"), QStringLiteral("SELECT * FROM Orders WHERE Amount > 200"));
    // Each action made by failingAfter creates a query under the given name and then throws a
    // disk-full EngineError, so the failure comes after something new exists.
    const auto failingAfter = [&](const QString& name) {
        // name is captured by value because the inner lambda is used after failingAfter has
        // returned.
        return [&, name] {
            d.s.database->createQueryDef(name, QStringLiteral("SELECT * FROM Customers"));
            throw engine::EngineError(engine::err::kDiskFull);
        };
    };
    // "Big Orders" names the stored query and "Orders" names a table; a yes answer is queued for
    // each before the replacement fails.
    for (const char* name : {"Big Orders", "Orders"}) {
        d.f.prompter.AddAnswer(QStringLiteral("yes"));
        EXPECT_THROW(browser::ReplaceByName(d.s, QLatin1String(name), failingAfter(QStringLiteral("Big Orders 2"))), engine::EngineError) << name;
    }
    // Only the original query remains: "Big Orders 2" was undone, and the old SQL is unchanged.
    EXPECT_EQ(d.s.database->queryDefs().names(), QStringList{QStringLiteral("Big Orders")});
    EXPECT_EQ(d.s.database->queryDefs().item(QStringLiteral("Big Orders"))->sql(), QStringLiteral("SELECT * FROM Orders WHERE Amount > 200"));
    EXPECT_EQ(d.Rows(QStringLiteral("SELECT OrderID FROM Orders")).size(), 7) << "the table asked about is back with its rows";
    // The transaction that ReplaceByName opened is closed again.
    EXPECT_EQ(d.s.workspace->transactionLevel(), 0);

    // Inside the user's own transaction the replacement is a level of it, rolled back alone.
    d.s.workspace->beginTrans();
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    EXPECT_THROW(browser::ReplaceByName(d.s, QStringLiteral("Big Orders"), failingAfter(QStringLiteral("X"))), engine::EngineError);
    // Only the replacement's own level was rolled back, so the user's level 1 is still open.
    EXPECT_EQ(d.s.workspace->transactionLevel(), 1);
    d.f.prompter.AddAnswer(QStringLiteral("yes"));
    // A successful replace inside the user's transaction returns true and is kept once the user
    // commits.
    EXPECT_TRUE(browser::ReplaceByName(d.s, QStringLiteral("Big Orders"),
                                       [&] { d.s.database->createQueryDef(QStringLiteral("Big Orders"), QStringLiteral("SELECT 1")); }));
    d.s.workspace->commitTrans();
    EXPECT_EQ(d.s.database->queryDefs().item(QStringLiteral("Big Orders"))->sql(), QStringLiteral("SELECT 1"));
}

}  // namespace
}  // namespace veranth::tools
