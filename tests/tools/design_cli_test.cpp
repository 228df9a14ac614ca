/*
 * Runs the command-line tool in this process against a new general fixture database and checks its
 * output, exit status and error text for the structure and query-builder commands. Each test gets
 * its own temporary folder. SetUp builds and closes the database file there, so every CLI call and
 * every StoredSql check opens the file again. Cli always puts --database and the file first, so
 * options such as --answer and --dry-run that a test adds still come before the command name.
 */
#include "cli/cli_app.h"

#include "engine/database.h"
#include "engine/dbengine.h"
#include "engine/querydef.h"
#include "tests/fixtures/general_fixture.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_env.h"

#include <QTextStream>
#include <gtest/gtest.h>

namespace veranth::tools {
namespace {

using Result = veranth::testing::CliRun;

class DesignCli : public ::testing::Test {
protected:
    veranth::testing::TempDir dir;
    // Set after dir because members are built in declaration order; the file itself only exists
    // once SetUp has run.
    QString file = dir.File(QStringLiteral("general.mdb"));

    void SetUp() override {
        engine::DBEngine engine;
        // The fixture database is closed at once so that the CLI, which opens the file by path, is
        // the next to use it.
        fixtures::createGeneralDatabase(engine, file)->close();
    }
    Result Cli(const QStringList& args) { return veranth::testing::RunCliCaptured(QStringList{QStringLiteral("--database"), file} + args); }
    // Reads a stored query's SQL from the file without going through the CLI; an empty optional
    // means no query of that name was found.
    std::optional<QString> StoredSql(const QString& name) {
        engine::DBEngine engine;
        auto db = engine.openDatabase(file);
        const auto query = db->queryDefs().find(name);
        std::optional<QString> sql;
        if (query) sql = query->sql();
        db->close();
        return sql;
    }
};

TEST_F(DesignCli, StructurePrintsThePrintedLines) {
    const Result r = Cli({QStringLiteral("structure"), QStringLiteral("Order Details")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // The first four printed lines are checked exactly: three empty lines, then the database path.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"", "", "", "Database: " + file}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Unit Price - Currency - 8")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ByOrderPrice - OrderID;-Unit Price - False")));
    EXPECT_TRUE(lines.contains(QStringLiteral("PrimaryKey - OrderID;Line - True")));

    const Result missing = Cli({QStringLiteral("structure"), QStringLiteral("Nowhere")});
    EXPECT_EQ(missing.status, 1);
    // An unknown table gives exit status 1, and the error text begins with the engine's error
    // number.
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("Error 3265: "))) << missing.err.toStdString();
}

// The choices come in out of order and one table name is in lower case, yet the statement lists
// Customers before Orders and City before Amount, matching the builder's own output.
TEST_F(DesignCli, TheStatementFollowsTheBuildersOrderWhateverOrderTheChoicesCameIn) {
    const Result r = Cli({"query-builder", "--table", "Orders", "--show", "Orders.Amount", "--table", "customers", "--show", "Customers.City",
                          "--and", "Orders.Amount", ">", "100", "--and", "Customers.City", "=", "Paris", "--join",
                          "Orders.CustID=Customers.CustID", "--order-by", "Customers.City", "--desc"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Select Customers.City,Orders.Amount From Customers,Orders Where (Orders.Amount > 100 ) And "
                                    "(Customers.City = 'Paris' ) And Orders.CustID=Customers.CustID Order By Customers.City Desc \n"));

    // On a first criteria line --or adds no join word; the Text value O'B* is quoted with its
    // apostrophe doubled, and --run prints a header line and then one line for each row found.
    const Result rows = Cli({"query-builder", "--table", "Customers", "--show", "Customers.Name", "--or", "Customers.Name", "like",
                             "O'B*", "--run"});
    ASSERT_EQ(rows.status, 0) << rows.err.toStdString();
    EXPECT_EQ(rows.out, QStringLiteral("Name\nO'Brien\n"));

    // --criteria takes raw text. TOP and PERCENT are each written with blanks around them, which
    // gives the double blanks, and a table with no chosen field is shown as its bracketed star.
    const Result top = Cli({"query-builder", "--table", "Order Details", "--top", "10", "--percent", "--criteria", "[Unit Price] > 3"});
    EXPECT_EQ(top.out, QStringLiteral("Select  TOP 10  PERCENT [Order Details].* From [Order Details] Where ([Unit Price] > 3 )\n"));
}

TEST_F(DesignCli, BadChoicesFailWithTheirReason) {
    // Status 1 with an "Error n: " prefix marks a refusal from the builder or the engine; status 2
    // with a "veranth-cli: " prefix marks arguments the command cannot accept.
    const struct {
        QStringList args;
        int status;
        const char* error;
    } cases[] = {
        {{"query-builder", "--table", "Orders", "--and", "Orders.Amount", ">", "lots"}, 1, "Error 13: "},
        {{"query-builder", "--table", "Orders", "--show", "Customers.Name"}, 1, "Error 3265: "},
        {{"query-builder", "--table", "Nowhere"}, 1, "Error 3078: "},
        {{"query-builder", "--table", "Orders", "--and", "Orders.Amount", "~", "1"}, 1, "Error 5: "},
        {{"query-builder"}, 1, "Error 5: No Query Entered!"},
        {{"query-builder", "--table", "Orders", "--top", "x", "--run"}, 1, "Error "},
        {{"query-builder", "--table", "Orders", "--and", "Orders.Amount", ">"}, 2, "veranth-cli: --and needs"},
        {{"query-builder", "--table", "Orders", "--run", "--save", "Q"}, 2, "veranth-cli: query-builder takes --run or --save"},
        {{"query-builder", "--frobnicate"}, 2, "veranth-cli: query-builder does not know --frobnicate"},
    };
    for (const auto& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << '\n' << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QLatin1String(c.error))) << c.args.join(' ').toStdString() << '\n' << r.err.toStdString();
    }
}

// The second save uses 'orders list' in lower case, and it still meets the stored 'Orders List'
// and asks before replacing it. A "no" answer keeps the old query, and a dry run with "yes" rolls
// the replacement back. Only the last call, with "yes" and no dry run, replaces the stored SQL.
TEST_F(DesignCli, SaveAsksBeforeReplacingAndADryRunKeepsNothing) {
    const QStringList save = {"query-builder", "--table", "Orders", "--save", "Orders List"};
    Result r = Cli(save);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Select Orders.* From Orders\nSaved the query Orders List\n"));
    EXPECT_EQ(StoredSql(QStringLiteral("Orders List")), QStringLiteral("Select Orders.* From Orders"));

    r = Cli(QStringList{"--answer", "no", "query-builder", "--table", "Customers", "--save", "orders list"});
    EXPECT_EQ(r.status, 0);
    // The question and its scripted answer are echoed on standard output.
    EXPECT_TRUE(r.out.contains(QStringLiteral("[Veranth] QueryDef already exists, Delete it? -> no"))) << r.out.toStdString();
    EXPECT_EQ(StoredSql(QStringLiteral("Orders List")), QStringLiteral("Select Orders.* From Orders"));

    r = Cli(QStringList{"--dry-run", "--answer", "yes", "query-builder", "--table", "Customers", "--save", "Orders List"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("(dry run: every change was rolled back)\n"))) << r.out.toStdString();
    EXPECT_EQ(StoredSql(QStringLiteral("Orders List")), QStringLiteral("Select Orders.* From Orders"));

    r = Cli(QStringList{"--answer", "yes", "query-builder", "--table", "Customers", "--save", "Orders List"});
    EXPECT_EQ(StoredSql(QStringLiteral("Orders List")), QStringLiteral("Select Customers.* From Customers"));
}

}  // namespace
}  // namespace veranth::tools
