/*
 * Tests the fund-code repairs, which read one of two provider files and write its codes into
 * UnitPrices or ProviderCodes. The comma-separated code file is keyed by provider code and part.
 * The price file is keyed by a Sedol read as a number. The parsers are checked on their own: line
 * numbers, quoting, skipped lines and the exact error for each bad line. So is the decoding of the
 * file's bytes. The commands are then run against the fixture's database. A failed run must leave
 * the database, the transaction level and the status panel as they were.
 */
#include "repairs/fund_codes.h"

#include "engine/errors.h"
#include "tests/repairs/repair_fixture.h"

#include <gtest/gtest.h>

namespace veranth::repairs {
namespace {

using testing::RepairFixture;

// Unit prices 1 to 5 and the provider codes that point at them.
void AddFunds(RepairFixture& f) {
    // The Sedols differ in how they read. '0123456' and ' 123456' both read as the number 123456,
    // '654321' as itself, 4 has none, and '1234567' matches no record of the tests.
    f.Sql(QStringLiteral("INSERT INTO UnitPrices (UnitPriceRef, Sedol) VALUES (1, '0123456')"));
    f.Sql(QStringLiteral("INSERT INTO UnitPrices (UnitPriceRef, Sedol) VALUES (2, ' 123456')"));
    f.Sql(QStringLiteral("INSERT INTO UnitPrices (UnitPriceRef, Sedol) VALUES (3, '654321')"));
    f.Sql(QStringLiteral("INSERT INTO UnitPrices (UnitPriceRef, Sedol) VALUES (4, NULL)"));
    f.Sql(QStringLiteral("INSERT INTO UnitPrices (UnitPriceRef, Sedol) VALUES (5, '1234567')"));
    // AB123 points at two unit prices, so one record for it changes two rows. The apostrophe in
    // O'B9 checks that values are quoted.
    f.Sql(QStringLiteral("INSERT INTO ProviderCodes (ProviderCode, UnitPriceRef) VALUES ('AB123', 1)"));
    f.Sql(QStringLiteral("INSERT INTO ProviderCodes (ProviderCode, UnitPriceRef) VALUES ('AB123', 3)"));
    f.Sql(QStringLiteral("INSERT INTO ProviderCodes (ProviderCode, UnitPriceRef) VALUES ('O''B9', 5)"));
}

// Uses the engine's & string concatenation, giving "code>unit" per row, such as "AB123>1", in
// unit-price order.
QStringList Codes(RepairFixture& f) {
    return f.Column(QStringLiteral("SELECT ProviderCode & '>' & UnitPriceRef FROM ProviderCodes ORDER BY UnitPriceRef"));
}
QStringList Sedols(RepairFixture& f) { return f.Column(QStringLiteral("SELECT Sedol FROM UnitPrices ORDER BY UnitPriceRef")); }
QStringList FtCodes(RepairFixture& f) {
    return f.Column(QStringLiteral("SELECT ProviderReference FROM UnitPrices ORDER BY UnitPriceRef"));
}

TEST(FundCodeFiles, SkandiaRecordsAreReadOnePerLine) {
    bool empty = true;
    const auto records = ParseSkandiaFile(QStringLiteral("Code,Part,Sedol,Name\r\n"
                                                         "AB, 123 ,0123456,x\r\n"
                                                         "\r\n"
                                                         "\"C,D\",\"4\",\"07\"\"1\",\"Fund, Inc\"\r\n"
                                                         "EF,5,0999999\n"),
                                          QStringLiteral("s.csv"), &empty);
    EXPECT_FALSE(empty);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].providerCode, QStringLiteral("AB123"));
    EXPECT_EQ(records[0].sedol, QStringLiteral("0123456"));
    EXPECT_EQ(records[1].line, 4);
    EXPECT_EQ(records[1].providerCode, QStringLiteral("C,D4"));
    EXPECT_EQ(records[1].sedol, QStringLiteral("07\"1"));
    EXPECT_EQ(records[2].providerCode, QStringLiteral("EF5"));

    ParseSkandiaFile(QStringLiteral("\r\n  \r\n"), QStringLiteral("s.csv"), &empty);
    EXPECT_TRUE(empty);
}

TEST(FundCodeFiles, BadLinesAreRefusedByNumber) {
    const struct {
        const char* name;
        bool skandia;
        const char* text;
        int number;
        const char* description;
    } cases[] = {
        {"unclosed quote", true, "h\nAB,\"12,0123456\n", 9, "Line 2 of f: a quote is not closed."},
        {"short line", true, "h\nAB,123,0123\nAB,123\nCD,1,2\n", 9, "Line 3 of f: fewer than three fields."},
        {"empty code", true, "h\n , ,0123\n", 9, "Line 2 of f: the provider code is empty."},
        {"empty sedol", true, "h\nAB,1,\"\"\n", 9, "Line 2 of f: the Sedol is empty."},
        {"no comma", false, "123456 ABCD\n", 9, "Line 1 of f: there is no comma before the FT code."},
        {"not a number", false, "PPPPPPPP PRICES\n12A456,ABCD\n", 13, "Line 2 of f: the Sedol \"12A456\" is not a whole number."},
        {"zero", false, "000,ABCD\n", 13, "Line 1 of f: the Sedol is 0."},
        {"too large", false, "99999999999,ABCD\n", 6, "Line 1 of f: the Sedol 99999999999 is too large."},
    };
    for (const auto& c : cases) {
        bool empty = false;
        try {
            if (c.skandia) ParseSkandiaFile(QString::fromLatin1(c.text), QStringLiteral("f"), &empty);
            else ParseFtFile(QString::fromLatin1(c.text), QStringLiteral("f"), &empty);
            // Reached only if the parser returned without throwing.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const engine::EngineError& e) {
            EXPECT_EQ(e.number(), c.number) << c.name;
            EXPECT_EQ(e.description(), QString::fromLatin1(c.description)) << c.name;
        }
    }
}

TEST(FundCodeFiles, FtHeadingDateAndStatusLinesArePassedOver) {
    bool empty = false;
    const auto records = ParseFtFile(QStringLiteral("PPPPPPPP header\r\n"
                                                    "Date: 01/02/2004\r\n"
                                                    "123,update date,x\r\n"
                                                    "finstat ok\r\n"
                                                    "   \r\n"
                                                    " 0123456,AB CD ,extra\r\n"),
                                     QStringLiteral("f"), &empty);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sedol, 123456);
    EXPECT_EQ(records[0].ftCode, QStringLiteral("AB CD "));
    EXPECT_EQ(records[0].line, 6);
    // Passed-over lines yield no records but still leave empty false, since the file is not blank.
    EXPECT_TRUE(ParseFtFile(QStringLiteral("Date\nFINSTAT\n"), QStringLiteral("f"), &empty).empty());
    EXPECT_FALSE(empty);
}

TEST(FundCodeFiles, TextIsWindows1252UnlessItStartsWithAByteOrderMark) {
    // Without a byte order mark, 0xA3 is read as the Windows-1252 pound sign. After a UTF-8 mark,
    // the same sign arrives as two bytes and decodes to the same text.
    EXPECT_EQ(DecodeProviderFile(QByteArray("\xA3\x31")), QStringLiteral("\u00A31"));
    EXPECT_EQ(DecodeProviderFile(QByteArray("\xEF\xBB\xBF\xC2\xA3\x31")), QStringLiteral("\u00A31"));
}

TEST(SkandiaCodes, CodesBecomeSedolsAndEveryMatchIsCounted) {
    for (const bool updateSedols : {true, false}) {
        RepairFixture f;
        AddFunds(f);
        // The answers are queued in the order they are asked: first the file, then whether to
        // update Sedols. Worked example: AB plus 123 matches AB123, so units 1 and 3 get code
        // 0123456. ZZ9 matches nothing. O'B9 gives unit 5 the code 0'77. The count of 3 is the
        // number of ProviderCodes rows changed.
        const QString path = f.dir.Write(QStringLiteral("skandia.csv"), "Code,Part,Sedol,Name\r\n"
                                                                         "AB,123,0123456,x\r\n"
                                                                         "ZZ,9,0111111,no such code\r\n"
                                                                         "\"O'B\",9,\"0'77\",quoted\r\n");
        f.Answer(("file:" + path.toStdString()).c_str());
        f.Answer(updateSedols ? "yes" : "no");
        const UtilityResult result = SkandiaCodesCommand(f.session);
        ASSERT_EQ(result.status, UtilityResult::Status::Done) << result.description.toStdString();
        EXPECT_EQ(Codes(f), (QStringList{"0123456>1", "0123456>3", "0'77>5"}));
        // With Sedols updated, units 3 and 5 take their new codes' Sedols. Unit 1 already had it,
        // and units 2 and 4 have no provider code pointing at them.
        const QStringList sedols = updateSedols ? QStringList{"0123456", " 123456", "0123456", "", "0'77"}
                                                : QStringList{"0123456", " 123456", "654321", "", "1234567"};
        EXPECT_EQ(Sedols(f), sedols);
        EXPECT_EQ(f.Messages(), (QStringList{"[Skandia Code Conversion] Do you wish to update sedol codes to Skandia sedols as well as "
                                             "updating the provider codes?",
                                             "[Skandia Code Conversion] Number of unit prices converted 3"}));
        EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
    }
}

TEST(SkandiaCodes, AFileWithoutDataChangesNothingAndCountsNothing) {
    // A file with only the heading counts 0 with no warning. A file with no bytes at all first
    // warns that it held nothing. Both end Done and change no row.
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList messages;
    } cases[] = {
        {"heading only", "Code,Part,Sedol,Name\r\n", {"[Skandia Code Conversion] Number of unit prices converted 0"}},
        {"empty",
         "",
         {"[Skandia Code Conversion] No Information found in Skandia File", "[Skandia Code Conversion] Number of unit prices converted 0"}},
    };
    for (const auto& c : cases) {
        RepairFixture f;
        AddFunds(f);
        const testing::DatabaseContents before = testing::ContentsOf(f.Main());
        EXPECT_EQ(ConvertSkandiaCodes(f.session, f.dir.Write(QStringLiteral("s.csv"), c.bytes), true).status, UtilityResult::Status::Done)
            << c.name;
        EXPECT_EQ(testing::ContentsOf(f.Main()), before) << c.name;
        EXPECT_EQ(f.Messages(), c.messages) << c.name;
    }
}

TEST(FtCodes, EveryUnitPriceWhoseSedolReadsAsTheNumberGetsTheCode) {
    RepairFixture f;
    AddFunds(f);
    // Worked example. The two lines with a date and the heading and status lines are passed over.
    // 123456 matches units 1 and 2, since both Sedols read as that number. 654321 gives unit 3 a
    // code whose apostrophe and Windows-1252 pound sign must survive. 888 matches no Sedol, so
    // units 4 and 5 keep an empty code.
    const QString path = f.dir.Write(QStringLiteral("ft.fin"), "PPPPPPPP FT PRICES\r\n"
                                                              "DATE 01/02/2004\r\n"
                                                              "123456,ABCD,Fund A\r\n"
                                                              "654321,O'X\xA3,Fund B\r\n"
                                                              "777,Date fund\r\n"
                                                              "888,NONE\r\n"
                                                              "FINSTAT 2\r\n");
    f.Answer(("file:" + path.toStdString()).c_str());
    const UtilityResult result = FtCodesCommand(f.session);
    ASSERT_EQ(result.status, UtilityResult::Status::Done) << result.description.toStdString();
    EXPECT_EQ(FtCodes(f), (QStringList{"ABCD", "ABCD", QStringLiteral("O'X\u00A3"), "", ""}));
    EXPECT_EQ(f.Messages(), QStringList{"[FT Sedol Code Conversion] Conversion completed successfuly."});
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
}

TEST(FtCodes, AFileOfHeadingsOnlyChangesNothingAndCompletes) {
    RepairFixture f;
    AddFunds(f);
    const testing::DatabaseContents before = testing::ContentsOf(f.Main());
    // Unlike the code file, a price file with no data still reports completion, with no count.
    const UtilityResult result = ConvertFtCodes(f.session, f.dir.Write(QStringLiteral("ft.fin"), "PPPPPPPP\r\nDate\r\n"));
    EXPECT_EQ(result.status, UtilityResult::Status::Done);
    EXPECT_EQ(testing::ContentsOf(f.Main()), before);
    EXPECT_EQ(f.Messages(), QStringList{"[FT Sedol Code Conversion] Conversion completed successfuly."});
}

// A failure anywhere in a run leaves the database as it was and shows no completion message.
TEST(FundCodes, AFailedRunChangesNothing) {
    // Two ways to fail in each format: an injected failure at the second record's yield, and a
    // parse error on the last line after earlier lines were read. Each must roll back every
    // change, show only the failure message with its number and the description's start, and leave
    // no transaction open.
    const struct {
        const char* name;
        bool skandia;
        QByteArray file;
        int failAtYield;  // -1: no injected failure
        QString message;
    } cases[] = {
        {"skandia, failure at the second record", true, "h\nAB,123,0123456\n\"O'B\",9,0777\nZZ,1,2\n", 1,
         "[Skandia Code Conversion] Failed to Update Records 3260 - "},
        {"skandia, bad last line", true, "h\nAB,123,0123456\nZZ\n", -1,
         "[Skandia Code Conversion] Failed to Update Records 9 - Line 3 of "},
        {"ft, failure at the second line", false, "123456,ABCD\n654321,EFGH\n1234567,IJ\n", 1,
         "[FT Sedol Code Conversion] Failed to Update Records 3260 - "},
        {"ft, bad last line", false, "123456,ABCD\n12x,EFGH\n", -1, "[FT Sedol Code Conversion] Failed to Update Records 13 - Line 2 of "},
    };
    for (const auto& c : cases) {
        RepairFixture f;
        AddFunds(f);
        const testing::DatabaseContents before = testing::ContentsOf(f.Main());
        const QString path = f.dir.Write(QStringLiteral("codes.csv"), c.file);
        if (c.failAtYield >= 0) f.FailAtYield(c.failAtYield);
        const UtilityResult result = c.skandia ? ConvertSkandiaCodes(f.session, path, true) : ConvertFtCodes(f.session, path);
        EXPECT_TRUE(result.failed()) << c.name;
        EXPECT_EQ(testing::ContentsOf(f.Main()), before) << c.name;
        ASSERT_EQ(f.Messages().size(), 1) << c.name;
        EXPECT_TRUE(f.Messages().front().startsWith(c.message)) << c.name << ": " << f.Messages().front().toStdString();
        EXPECT_EQ(f.session.workspace->transactionLevel(), 0) << c.name;
        EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready")) << c.name;
    }
}

TEST(FundCodes, AMissingFileIsNamedAndNothingRuns) {
    RepairFixture f;
    AddFunds(f);
    // File gives a path inside the fixture folder without creating it, so the run meets a missing
    // file. That path, with its space, must appear in the one message.
    const QString path = f.dir.File(QStringLiteral("no such.fin"));
    const UtilityResult result = ConvertFtCodes(f.session, path);
    EXPECT_EQ(result.number, 53);
    ASSERT_EQ(f.Messages().size(), 1);
    EXPECT_TRUE(f.Messages().front().contains(path)) << f.Messages().front().toStdString();
}

TEST(FundCodes, NoFileChosenEndsBeforeAnything) {
    RepairFixture f;
    // Cancelling the file choice ends each command as Declined before any message or database
    // access.
    f.Answer("cancel");
    EXPECT_EQ(SkandiaCodesCommand(f.session).status, UtilityResult::Status::Declined);
    f.Answer("cancel");
    EXPECT_EQ(FtCodesCommand(f.session).status, UtilityResult::Status::Declined);
    EXPECT_TRUE(f.Messages().isEmpty());
}

}  // namespace
}  // namespace veranth::repairs
