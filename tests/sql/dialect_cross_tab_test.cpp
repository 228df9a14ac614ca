// Cross-tab queries on the Corvane cash entries: headings from the rows or from IN (...),
// as recordsets, as stored queries and as the rows of a make-table query.
#include <gtest/gtest.h>

#include "engine/errors.h"
#include "engine/querydef.h"
#include "engine/recordset.h"
#include "tests/sql/cash_entries.h"
#include "tests/sql/corvane_site.h"

namespace veranth::engine::sql::testing {
namespace {

using fixtures::CorvaneFile;

// Returns the number of the EngineError thrown by f, or 0 when f returns normally; any other
// exception passes through.
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EngineError& e) {
        return e.number();
    }
    return 0;
}

class CrossTab : public CorvaneSite {
protected:
    // Every test starts from the freshly filled cash entries, and the expected headings and cells
    // depend on those rows.
    void SetUp() override {
        CorvaneSite::SetUp();
        main = open(CorvaneFile::Main);
        fillCashEntries(*main);
    }

    // Field names in order, read from a snapshot; for a cross-tab these are the row headings
    // followed by one column per pivot value.
    QStringList names(const QString& statement) {
        auto set = main->openRecordset(statement, RecordsetType::Snapshot);
        QStringList out;
        for (int i = 0; i < set->fields().count(); ++i) out << set->field(i)->name();
        return out;
    }

    std::shared_ptr<Database> main;
};

TEST_F(CrossTab, HeadingsFromTheRowsInOrderWithNullFirst) {
    const QString byType =
        QStringLiteral("TRANSFORM Sum(Amount) AS Total SELECT AccountRef FROM CashEntries GROUP BY AccountRef PIVOT Type");
    // Without an IN list the pivot values become columns in ascending order, with the Null Type
    // first under the name "<>".
    EXPECT_EQ(names(byType), (QStringList{"AccountRef", "<>", "1", "2"}));
    // Currency stays exact in every cell; a cell with no rows is Null.
    EXPECT_EQ(rows(*main, byType), (QStringList{"1\tNull\t11.75\t5", "2\tNull\t100\tNull", "3\t7\tNull\tNull"}));

    // The headings are found each time the query runs, so a new value gets its own column.
    main->execute(QStringLiteral("INSERT INTO CashEntries (CashEntryRef, AccountRef, Type, Amount) VALUES (6, 2, 9, 1)"));
    // No row had Type 9 before this insert, so the same text now gives a fifth column.
    EXPECT_EQ(names(byType), (QStringList{"AccountRef", "<>", "1", "2", "9"}));
}

TEST_F(CrossTab, HeadingsListedByInKeepTheirOrderAndACellWithoutRowsIsNull) {
    // WHERE Amount > 2 drops rows before grouping, and ORDER BY AccountRef DESC puts account 3
    // first.
    const QString byYear = QStringLiteral(
        "TRANSFORM Count(*) SELECT AccountRef, Sum(Amount) AS AllYears FROM CashEntries WHERE Amount > 2 GROUP BY AccountRef "
        "ORDER BY AccountRef DESC PIVOT Format(PostingDate, \"yyyy\") IN ('2004', '2003', '1999')");
    // The IN list fixes both the columns and their order, with 2004 before 2003, and 1999 gets a
    // column even though no row has that year.
    EXPECT_EQ(names(byYear), (QStringList{"AccountRef", "AllYears", "2004", "2003", "1999"}));
    EXPECT_EQ(rows(*main, byYear), (QStringList{"3\t7\t1\tNull\tNull", "2\t100\t1\tNull\tNull", "1\t15.5\t1\t1\tNull"}));
}

TEST_F(CrossTab, StoredCrossTabIsType16AndFeedsAMakeTableQuery) {
    auto listed = main->createQueryDef(
        QStringLiteral("CashByType"),
        QStringLiteral("TRANSFORM Sum(Amount) SELECT AccountRef FROM CashEntries GROUP BY AccountRef PIVOT Type IN (1, 2)"));
    // Running it with execute is refused, as it is for any query that returns rows.
    EXPECT_EQ(listed->type(), 16);
    EXPECT_EQ(errorOf([&] { listed->execute(); }), err::kCannotExecuteSelect);
    // The stored cross-tab can be read as a table; the column named 1 is bracketed so it is read
    // as a name, not a number.
    EXPECT_EQ(rows(*main, QStringLiteral("SELECT * FROM CashByType WHERE [1] > 50")), QStringList{"2\t100\tNull"});

    main->execute(QStringLiteral("SELECT * INTO TypeTotals FROM CashByType"));
    // One made row per AccountRef group, three in all.
    EXPECT_EQ(main->recordsAffected(), 3);
    auto made = main->tableDefs().item(QStringLiteral("TypeTotals"));
    // A Sum over a Currency field keeps Currency as the type of the made column.
    EXPECT_EQ(made->fields().item(QStringLiteral("2"))->type(), FieldType::Currency);
    EXPECT_EQ(rows(*main, QStringLiteral("SELECT [1], [2] FROM TypeTotals WHERE AccountRef = 1")), QStringList{"11.75\t5"});

    // Read as a table, a cross-tab without a list has the headings its rows have at the time.
    main->createQueryDef(QStringLiteral("CashByYear"),
                         QStringLiteral("TRANSFORM Sum(Amount) SELECT AccountRef FROM CashEntries GROUP BY AccountRef "
                                        "PIVOT Year(PostingDate)"));
    EXPECT_EQ(names(QStringLiteral("SELECT * FROM CashByYear")), (QStringList{"AccountRef", "2003", "2004"}));
    main->execute(QStringLiteral("INSERT INTO CashEntries (CashEntryRef, AccountRef, Amount, PostingDate) VALUES (6, 2, 1, #01 Feb 2005#)"));
    // The new entry for account 2 falls in 2005, so reading the stored query again adds that
    // column.
    EXPECT_EQ(names(QStringLiteral("SELECT * FROM CashByYear")), (QStringList{"AccountRef", "2003", "2004", "2005"}));
    main->execute(QStringLiteral("SELECT * INTO YearTotals FROM CashByYear"));
    // The 2005 cell of account 2 is the 1 just inserted; the other accounts have Null there.
    EXPECT_EQ(rows(*main, QStringLiteral("SELECT * FROM YearTotals ORDER BY AccountRef")),
              (QStringList{"1\t10.5\t6.25\tNull", "2\tNull\t100\t1", "3\tNull\t7\tNull"}));
    // The headings of one that asks for a value cannot be found before the value is given.
    main->createQueryDef(QStringLiteral("CashOver"),
                         QStringLiteral("TRANSFORM Sum(Amount) SELECT AccountRef FROM CashEntries WHERE Amount > [Least] "
                                        "GROUP BY AccountRef PIVOT Year(PostingDate)"));
    // [Least] is no field, so the query needs a value; its headings cannot be found without one,
    // and reading it is refused.
    EXPECT_EQ(errorOf([&] { rows(*main, QStringLiteral("SELECT * FROM CashOver")); }), err::kNotSupported);
    // After that refusal the other stored cross-tab can still be read by its name alone.
    EXPECT_EQ(rows(*main, QStringLiteral("CashByYear")).size(), 3);
}

// Account 1 has Type 2 rows, so Max gives a value and IsNull gives False; accounts 2 and 3 have
// none, so their cell is Null.
TEST_F(CrossTab, CellsAreAggregatesAndMalformedCrossTabsAreRefused) {
    // An expression over an aggregate is one too.
    EXPECT_EQ(rows(*main, QStringLiteral("TRANSFORM IsNull(Max(Description)) SELECT AccountRef FROM CashEntries "
                                         "GROUP BY AccountRef PIVOT Type IN (2)")),
              (QStringList{"1\tFalse", "2\tNull", "3\tNull"}));
    // Each statement must be refused with the same number: a cell that is no aggregate, an
    // aggregate as the pivot, a field in the IN list, no PIVOT, and no GROUP BY.
    const char* refused[] = {
        "TRANSFORM Amount SELECT AccountRef FROM CashEntries GROUP BY AccountRef PIVOT Type",
        "TRANSFORM Sum(Amount) SELECT AccountRef FROM CashEntries GROUP BY AccountRef PIVOT Sum(Type)",
        "TRANSFORM Sum(Amount) SELECT AccountRef FROM CashEntries GROUP BY AccountRef PIVOT Type IN (Type)",
        "TRANSFORM Sum(Amount) SELECT AccountRef FROM CashEntries GROUP BY AccountRef",
        "TRANSFORM Sum(Amount) SELECT AccountRef FROM CashEntries PIVOT Type",
    };
    for (const char* statement : refused)
        EXPECT_EQ(errorOf([&] { rows(*main, QString::fromLatin1(statement)); }), 3129) << statement;
}

}  // namespace
}  // namespace veranth::engine::sql::testing
