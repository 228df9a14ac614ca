// Totals queries are strict: a field shown, tested or ordered by must be grouped or inside an
// aggregate, or the query is refused instead of answering with some row's value.
#include <gtest/gtest.h>

#include "engine/errors.h"
#include "tests/sql/corvane_site.h"

namespace veranth::engine::sql::testing {
namespace {

using fixtures::CorvaneFile;

// Checks that totals queries are strict: a field that is shown, tested in HAVING or ordered by
// must be grouped or inside an aggregate. Accepted statements must return rows without throwing.
// Each refused statement must throw an EngineError numbered 3122 that names the offending
// expression in quotes.
class Grouping : public CorvaneSite {};

TEST_F(Grouping, GroupedOrAggregatedFieldsAreAnswered) {
    auto main = open(CorvaneFile::Main);
    // Accepted cases include an expression over grouped fields, a function grouped as a whole,
    // aggregates with no GROUP BY, a qualified GROUP BY name matched by its bare name, and a
    // correlated subquery over a grouped field.
    const char* accepted[] = {
        "SELECT UserName FROM Users GROUP BY UserName HAVING COUNT(UserName) > 1",
        "SELECT Surname & ' ' & Initials AS Name, Count(*) FROM Clients GROUP BY Surname, Initials ORDER BY Surname",
        "SELECT Year(PostingDate), Sum(Amount) FROM CashEntries GROUP BY Year(PostingDate)",
        "SELECT Count(*), Max(Amount) - Min(Amount) FROM CashEntries",
        "SELECT AccountRef FROM CashEntries GROUP BY CashEntries.AccountRef ORDER BY AccountRef",
        "SELECT a.AccountRef, (SELECT Count(*) FROM CashEntries AS c WHERE c.AccountRef = a.AccountRef) FROM Accounts AS a "
        "GROUP BY a.AccountRef",
    };
    // Streaming the statement into the expectation names the failing case in the test output.
    for (const char* statement : accepted) EXPECT_NO_THROW(rows(*main, QString::fromLatin1(statement))) << statement;
}

TEST_F(Grouping, AFieldNeitherGroupedNorAggregatedIsRefusedByName) {
    auto main = open(CorvaneFile::Main);
    // The second member is the exact text the error must quote. For SELECT * the expanded field is
    // reported as table.field, and for Left(Surname, 1) the report names the bare field rather
    // than the whole call.
    const std::pair<const char*, const char*> refused[] = {
        {"SELECT AccountRef, Amount FROM CashEntries GROUP BY AccountRef", "Amount"},
        {"SELECT AccountRef, Sum(Amount) FROM CashEntries", "AccountRef"},
        {"SELECT * FROM CashEntries GROUP BY AccountRef", "CashEntries.CashEntryRef"},
        {"SELECT AccountRef FROM CashEntries GROUP BY AccountRef HAVING Amount > 1", "Amount"},
        {"SELECT AccountRef FROM CashEntries GROUP BY AccountRef ORDER BY PostingDate", "PostingDate"},
        {"SELECT Left(Surname, 1), Count(*) FROM Clients GROUP BY Initials", "Surname"},
        // What the query builder writes for one Group By field and two fields shown.
        {"Select Clients.Surname,Policies.Premium From Clients,Policies Where Policies.ClientRef=Clients.ClientRef "
         "Group By Clients.Surname",
         "Policies.Premium"},
    };
    for (const auto& [statement, expression] : refused) {
        try {
            rows(*main, QString::fromLatin1(statement));
            // Reached only when rows() returned normally, so an answered statement fails the case
            // instead of passing silently.
            ADD_FAILURE() << "answered: " << statement;
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number(), 3122) << statement;
            // For the first case the description must contain 'Amount' with its single quotes.
            EXPECT_TRUE(e.description().contains(QStringLiteral("'%1'").arg(QLatin1String(expression)))) << e.description().toStdString();
        }
    }
}

}  // namespace
}  // namespace veranth::engine::sql::testing
