// Statements translated once and reused: the same text, and the same text with other numbers and
// dates in it, must give what a fresh translation gives, and the design changing must be seen.
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/recordset.h"
#include "engine/sql/translation_cache.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

namespace veranth::engine::testing {
namespace {

using sql::TranslationCache;
using sql::Translation;

class TranslationReuse : public EngineFixture {
protected:
    void SetUp() override {
        db = newDatabase();
        addClientsTable(*db);
        auto t = db->createTableDef(QStringLiteral("Counts"));
        t->fields().append(t->createField(QStringLiteral("Whole"), FieldType::Integer));
        t->fields().append(t->createField(QStringLiteral("Small"), FieldType::Byte));
        db->tableDefs().append(t);
        db->execute(QStringLiteral("INSERT INTO Counts (Whole) VALUES (0)"));
        for (int i = 1; i <= 5; ++i) {
            db->execute(QStringLiteral("INSERT INTO Clients (Name, Balance, Joined) VALUES ('C%1', %1.5, #2004-01-0%1 09:30:00#)").arg(i));
        }
    }
    Value scalar(const QString& sql) {
        auto rs = db->openRecordset(sql, RecordsetType::Snapshot);
        return rs->eof() ? Value::null() : rs->fieldValue(0);
    }
    std::shared_ptr<Database> db;
};

// Each statement runs three times or more, so its shape has been learnt by the later runs.
TEST_F(TranslationReuse, OtherValuesGiveTheirOwnResults) {
    struct Case {
        QString sql;
        double expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE ID > 1"), 4},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE ID > 2"), 3},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE ID > 4"), 1},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE ID > 4000000"), 0},
        // A negated number is folded into the constant: its sign must follow the text.
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE ID > -3"), 5},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE ID > -4"), 5},
        {QStringLiteral("SELECT MIN(ID) FROM Clients WHERE ID > 3 - 1"), 3},
        {QStringLiteral("SELECT MIN(ID) FROM Clients WHERE ID > 4 - 1"), 4},
        {QStringLiteral("SELECT MIN(ID) FROM Clients WHERE ID > 4 - 2"), 3},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE Joined < #2004-01-03 09:00:00#"), 2},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE Joined < #2004-01-04 10:00:00#"), 4},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE Joined < #01/02/2004#"), 1},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE Joined < #2004-01-01#"), 0},
        // Currency compared with a decimal: exact in four places or not.
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE Balance = 2.5"), 1},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE Balance = 3.5"), 1},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE Balance = 3.50001"), 0},
        {QStringLiteral("SELECT COUNT(*) FROM Clients WHERE Balance = 4.5"), 1},
        // 0 and -1 in IIF make a Boolean; other numbers do not.
        {QStringLiteral("SELECT MAX(IIF(ID > 2, 7, 9)) FROM Clients"), 9},
        {QStringLiteral("SELECT MAX(IIF(ID > 2, 8, 9)) FROM Clients"), 9},
        {QStringLiteral("SELECT MIN(IIF(ID > 2, 0, -1)) FROM Clients"), -1},
        {QStringLiteral("SELECT MIN(IIF(ID > 2, 1, -1)) FROM Clients"), -1},
        {QStringLiteral("SELECT DATEDIFF(\"n\", #2004-01-01 09:00#, #2004-01-01 09:45#) FROM Counts"), 45},
        {QStringLiteral("SELECT DATEDIFF(\"n\", #2004-01-01 09:00#, #2004-01-01 10:45#) FROM Counts"), 105},
        {QStringLiteral("SELECT DATEDIFF(\"h\", #2004-01-01 09:00#, #2004-01-01 11:45#) FROM Counts"), 2},
        {QStringLiteral("SELECT DATEDIFF(\"n\", #2004-01-01 09:00#, #2004-01-01 11:45#) FROM Counts"), 165},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql.toStdString());
            EXPECT_DOUBLE_EQ(toDouble(scalar(c.sql)), c.expected);
        }
    }
}

TEST_F(TranslationReuse, StoredValuesAreConvertedAsTheirOwnTextSays) {
    // Halves round to the even whole number when stored: 1.5 and 2.5 both give 2, so the shape
    // must not be taken for one whose value is fixed.
    const std::vector<std::pair<QString, int>> cases{{QStringLiteral("1.5"), 2}, {QStringLiteral("2.5"), 2},
                                                     {QStringLiteral("3.5"), 4}, {QStringLiteral("6.5"), 6},
                                                     {QStringLiteral("7.25"), 7}, {QStringLiteral("300"), 300}};
    for (const auto& [text, expected] : cases) {
        db->execute(QStringLiteral("UPDATE Counts SET Whole = ") + text);
        EXPECT_EQ(toLong(scalar(QStringLiteral("SELECT Whole FROM Counts"))), expected) << text.toStdString();
    }
    // A value too large for the field is refused even once the shape is known.
    EXPECT_EQ(errorNumberOf([&] { db->execute(QStringLiteral("UPDATE Counts SET Whole = 40000")); }), err::kOverflow);
    EXPECT_EQ(errorNumberOf([&] { db->execute(QStringLiteral("UPDATE Counts SET Whole = 40001")); }), err::kOverflow);
    EXPECT_EQ(toLong(scalar(QStringLiteral("SELECT Whole FROM Counts"))), 300);
    // The same for a value that fits the shape's kind of number but not the field.
    for (int small : {200, 201, 250}) db->execute(QStringLiteral("UPDATE Counts SET Small = %1").arg(small));
    EXPECT_EQ(errorNumberOf([&] { db->execute(QStringLiteral("UPDATE Counts SET Small = 300")); }), err::kOverflow);
    EXPECT_EQ(toLong(scalar(QStringLiteral("SELECT Small FROM Counts"))), 250);
}

TEST_F(TranslationReuse, ADesignChangeIsSeenByTheNextStatement) {
    const QString select = QStringLiteral("SELECT * FROM Counts WHERE Whole = 0");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(db->openRecordset(select, RecordsetType::Snapshot)->fields().count(), 2);
    db->execute(QStringLiteral("ALTER TABLE Counts ADD COLUMN Label TEXT(10)"));
    EXPECT_EQ(db->openRecordset(select, RecordsetType::Snapshot)->fields().count(), 3);
    db->execute(QStringLiteral("ALTER TABLE Counts ALTER COLUMN Whole TEXT(10)"));
    db->execute(QStringLiteral("UPDATE Counts SET Whole = 'x'"));
    EXPECT_EQ(toText(scalar(QStringLiteral("SELECT Whole FROM Counts"))), QStringLiteral("x"));
}

// ---- The cache on its own, over a translation that counts its calls -------------------------

struct CountingTranslator {
    int calls = 0;
    // The statement's SQL is its text with the numbers taken out; each number is a constant.
    Translation operator()(const QString& text) {
        ++calls;
        Translation t;
        TranslationCache shapes;
        const TranslationCache::Shape shape = shapes.shapeOf(text);
        t.sql = shape.key;
        for (const auto& l : shape.literals) t.constants.emplace_back(l.value, FieldType::Long);
        return t;
    }
};

TEST(TranslationCache, LearnsAShapeFromItsSecondTextAndReusesIt) {
    TranslationCache cache;
    CountingTranslator translator;
    const auto translate = [&](const QString& text) { return translator(text); };
    const auto home = [] { return true; };
    cache.translate(QStringLiteral("SELECT a FROM t WHERE b = 40000"), 1, translate, home);
    cache.translate(QStringLiteral("SELECT a FROM t WHERE b = 40000"), 1, translate, home);
    EXPECT_EQ(translator.calls, 1);  // the same text
    cache.translate(QStringLiteral("SELECT a FROM t WHERE b = 40001"), 1, translate, home);
    EXPECT_EQ(translator.calls, 3);  // the second text of the shape, and the one that checks it
    const Translation t = cache.translate(QStringLiteral("SELECT a FROM t WHERE b = 52000"), 1, translate, home);
    EXPECT_EQ(translator.calls, 3);
    ASSERT_EQ(t.constants.size(), 1u);
    EXPECT_EQ(t.constants[0].first, Value::longValue(52000));
    // Another design: everything is translated anew.
    cache.translate(QStringLiteral("SELECT a FROM t WHERE b = 52000"), 2, translate, home);
    EXPECT_EQ(translator.calls, 4);
}

TEST(TranslationCache, KeepsNothingThatReachedBeyondTheDatabase) {
    TranslationCache cache;
    CountingTranslator translator;
    const auto translate = [&](const QString& text) { return translator(text); };
    for (int i = 0; i < 3; ++i) cache.translate(QStringLiteral("SELECT a FROM linked"), 1, translate, [] { return false; });
    EXPECT_EQ(translator.calls, 3);
}

TEST(TranslationCache, ValuesThatSteerTheTranslationAreNotTakenOut) {
    struct Case {
        QString text;
        size_t literals;
    };
    const std::vector<Case> cases{
        {QStringLiteral("x = 5 AND y = #2004-01-05 09:30:00# AND z = 1.25"), 3},
        {QStringLiteral("x = -5"), 0},         // folded with its sign
        {QStringLiteral("IIF(x, 0, 1)"), 1},   // 0 picks a Boolean result
        {QStringLiteral("x = '5'"), 0},        // text
        {QStringLiteral("x = 1e3"), 0},        // an exponent
        {QStringLiteral("x = 9999999999"), 0}, // wider than 32 bits
        {QStringLiteral("x = #2004-02-30#"), 0},  // not a date: the translation reports it
    };
    TranslationCache cache;
    for (const Case& c : cases) EXPECT_EQ(cache.shapeOf(c.text).literals.size(), c.literals) << c.text.toStdString();
}

}  // namespace
}  // namespace veranth::engine::testing
