// The dialect's functions in the expressions that are not statements: Find criteria and
// validation rules (evaluated row by row), Filter and Sort (written as SQLite text). Find and
// Filter must give the same rows.
#include <gtest/gtest.h>

#include "engine/errors.h"
#include "engine/conversions.h"
#include "engine/field.h"
#include "engine/recordset.h"
#include "engine/tabledef.h"
#include "tests/sql/cash_entries.h"
#include "tests/sql/corvane_site.h"

namespace veranth::engine::sql::testing {
namespace {

using fixtures::CorvaneFile;

// Runs f and returns the number of the EngineError it throws, or 0 when it returns normally, so
// each case is checked as one int; any other exception passes through.
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EngineError& e) {
        return e.number();
    }
    return 0;
}

class CriteriaFunctions : public CorvaneSite {
protected:
    // Each test gets the main file with the cash entries freshly filled, so edits made in one test
    // do not reach the next.
    void SetUp() override {
        CorvaneSite::SetUp();
        main = open(CorvaneFile::Main);
        fillCashEntries(*main);
    }

    // Ordering by CashEntryRef makes the refs from found and filtered come out in one fixed order,
    // so the two strings can be compared as text.
    std::shared_ptr<Recordset> entries() {
        return main->openRecordset(QStringLiteral("SELECT * FROM CashEntries ORDER BY CashEntryRef"), RecordsetType::Dynaset);
    }

    static QString refsOf(Recordset& set) { return toText(set.field(QStringLiteral("CashEntryRef"))->value()); }

    // Walks the matches with findFirst and findNext until noMatch; criteria matching refs 2 and 4
    // give "2 4", and no match at all gives an empty string.
    QString found(const QString& criteria) {
        auto set = entries();
        QStringList refs;
        for (set->findFirst(criteria); !set->noMatch(); set->findNext(criteria)) refs << refsOf(*set);
        return refs.join(QLatin1Char(' '));
    }

    // The filter takes effect in a second recordset opened from the filtered one, so the rows are
    // read from view, not from set.
    QString filtered(const QString& criteria) {
        auto set = entries();
        set->setFilter(criteria);
        auto view = set->openRecordset();
        QStringList refs;
        for (; !view->eof(); view->moveNext()) refs << refsOf(*view);
        return refs.join(QLatin1Char(' '));
    }

    std::shared_ptr<Database> main;
};

TEST_F(CriteriaFunctions, FindAndFilterAgreeOnEveryKindOfFunction) {
    // Each pair holds criteria and the refs they must select, space-separated in ref order. The
    // IIf(IsNull(...)) and Nz forms both read a Null Type as 0, so they expect the same row.
    const std::pair<const char*, const char*> cases[] = {
        {"Year(PostingDate) = 2003", "1"},
        {"Format(PostingDate, 'yyyy') = '2004' And Amount > 2", "2 4 5"},
        {"IIf(IsNull(Type), 0, Type) = 0", "5"},
        {"Nz(Type, 0) = 0", "5"},
        {"CCur(Amount) * 2 = 21", "1"},
        {"UCase(Description) Like 'FEE*'", "1 2"},
        {"Len(Trim(Description)) = 3", "5"},
        {"Mid(Description, 2, 2) = 'EE'", "1 2"},
        {"DateDiff('d', #01 Jan 2004#, PostingDate) Between 5 And 6", "3 4"},
        {"DateAdd('m', 1, PostingDate) > #01 Feb 2004#", "2 3 4 5"},
        {"Abs(Amount - 100) < 1 Or InStr(Description, 'refund') > 0", "2 4"},
        {"Val(Str(AccountRef) & '0') = 30", "5"},
    };
    for (const auto& [criteria, refs] : cases) {
        const QString text = QString::fromLatin1(criteria);
        EXPECT_EQ(found(text), QLatin1String(refs)) << criteria;
        EXPECT_EQ(filtered(text), QLatin1String(refs)) << criteria;
    }
}

TEST_F(CriteriaFunctions, SortOrdersByExpressionsOfFunctions) {
    // The doubled quote in 'a''s' is one quote inside the literal and must survive being written
    // out as SQLite text. Rows whose Description is Like '*fee*' sort under 'a''s' ahead of the
    // 'b' rows, and CashEntryRef breaks the tie.
    const std::pair<const char*, const char*> cases[] = {
        {"Nz(Type, 9) DESC, Amount", "5 2 3 1 4"},
        {"IIf(Description Like '*fee*', 'a''s', 'b'), CashEntryRef", "1 2 5 3 4"},
        {"Year(PostingDate) DESC, [CashEntryRef] DESC", "5 4 3 2 1"},
    };
    for (const auto& [sort, refs] : cases) {
        auto set = entries();
        set->setSort(QString::fromLatin1(sort));
        auto sorted = set->openRecordset();
        QStringList seen;
        for (; !sorted->eof(); sorted->moveNext()) seen << refsOf(*sorted);
        EXPECT_EQ(seen.join(QLatin1Char(' ')), QLatin1String(refs)) << sort;
    }
}

TEST_F(CriteriaFunctions, CallsThatCannotWorkAreRefusedWithTheEngineError) {
    // Aggregates have no place in row-by-row criteria, Left is given one argument, and the last
    // name is no function; each case must give its listed number.
    const std::pair<const char*, int> cases[] = {
        {"Sum(Amount) > 1", err::kSyntaxErrorInExpression},
        {"Count(*) > 1", err::kSyntaxErrorInExpression},
        {"Left(Description) = 'F'", 3075},
        {"NoSuchFunction(Amount) = 1", 3085},
    };
    for (const auto& [criteria, number] : cases) {
        const QString text = QString::fromLatin1(criteria);
        // The number must come from both roads alike, not from only one.
        EXPECT_EQ(errorOf([&] { found(text); }), number) << criteria;
        EXPECT_EQ(errorOf([&] { filtered(text); }), number) << criteria;
    }
}

TEST_F(CriteriaFunctions, ValidationRulesCallFunctionsOnEveryRoadARowIsWritten) {
    auto description = main->tableDefs().item(QStringLiteral("CashEntries"))->fields().item(QStringLiteral("Description"));
    // For "bad cheque", UCase gives "BAD CHEQUE" and Left(..., 3) gives "BAD", so the rule is
    // false; the IsNull branch lets a Null description pass.
    description->setValidationRule(QStringLiteral("Left(UCase([Description]), 3) <> 'BAD' Or IsNull([Description])"));
    description->setValidationText(QStringLiteral("No bad descriptions"));

    auto set = entries();
    set->edit();
    set->field(QStringLiteral("Description"))->setValue(Value(QStringLiteral("bad cheque")));
    EXPECT_EQ(errorOf([&] { set->update(); }), 3317);
    // Discards the refused edit so the recordset holds no pending change while the statement road
    // is tried.
    set->cancelUpdate();
    // 'Bad' also upper-cases to "BAD", so the UPDATE statement is refused too, and the check after
    // it shows that row 2 kept its old description.
    EXPECT_EQ(errorOf([&] { main->execute(QStringLiteral("UPDATE CashEntries SET Description = 'Bad' WHERE CashEntryRef = 2")); }), 3317);
    EXPECT_EQ(result(*main, QStringLiteral("SELECT Description FROM CashEntries WHERE CashEntryRef = 2")), QStringLiteral("fee refund"));
    // 'Good' gives "GOO", which passes the rule, so one row is written.
    main->execute(QStringLiteral("UPDATE CashEntries SET Description = 'Good' WHERE CashEntryRef = 2"));
    EXPECT_EQ(main->recordsAffected(), 1);
}

TEST_F(CriteriaFunctions, DefaultValuesMayBeExpressionsOfFunctions) {
    auto fields = main->tableDefs().item(QStringLiteral("CashEntries"))->fields();
    // DateAdd('d', 1, #05 Jan 2004#) gives 6 Jan 2004, and the description default joins
    // "OPENING", a space and "002".
    fields.item(QStringLiteral("PostingDate"))->setDefaultValue(QStringLiteral("DateAdd('d', 1, #05 Jan 2004#)"));
    fields.item(QStringLiteral("Description"))->setDefaultValue(QStringLiteral("UCase('opening') & ' ' & Format(2, '000')"));

    // Both this INSERT and the addNew below leave PostingDate and Description out, so each row
    // must get the evaluated defaults; hence the two identical rows in the result.
    main->execute(QStringLiteral("INSERT INTO CashEntries (CashEntryRef, AccountRef, Amount) VALUES (6, 1, 0)"));
    auto set = entries();
    set->addNew();
    set->field(QStringLiteral("CashEntryRef"))->setValue(Value::longValue(7));
    set->update();
    EXPECT_EQ(result(*main, QStringLiteral("SELECT PostingDate, Description FROM CashEntries WHERE CashEntryRef >= 6")),
              QStringLiteral("2004-01-06 00:00\tOPENING 002|2004-01-06 00:00\tOPENING 002"));
}

}  // namespace
}  // namespace veranth::engine::sql::testing
