/*
 * Checks the engine's value conversions against fixed expectations: the text each kind of value
 * prints as, reading a leading number from text, rounding and range checks for whole numbers and
 * currency, Booleans, and date serials with their splitting, parsing and round trip. Failures are
 * compared by the number of the EngineError raised, through errorNumberOf, so each case states
 * which error a conversion must give and not just that it throws.
 */
#include "engine/conversions.h"
#include "engine/errors.h"

#include <QDate>

#include <gtest/gtest.h>

#include <functional>

using namespace veranth::engine;

namespace {

// Returns the number of the EngineError that f throws, or 0 when f returns normally; any other
// exception passes through to the test.
int errorNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EngineError& e) {
        return e.number();
    }
    return 0;
}

// Doubles print with at most 15 significant digits, so 0.1 + 0.2 shows as 0.3; a Currency holds
// the amount times 10000, so 125000 prints as 12.5 and -1 as -0.0001; serial 0.5 has no day part,
// so only its time shows.
TEST(EngineValueText, FollowsBasicCStrRules) {
    struct Case {
        Value value;
        const char* text;
    };
    const Case cases[] = {
        {Value::boolean(true), "True"},
        {Value::boolean(false), "False"},
        {Value::integer(-12), "-12"},
        {Value::doubleValue(0.1 + 0.2), "0.3"},
        {Value::doubleValue(1.0 / 3), "0.333333333333333"},
        {Value::doubleValue(1e20), "1E+20"},
        {Value::single(1.1f), "1.1"},
        {Value::currency(Currency{125000}), "12.5"},
        {Value::currency(Currency{-1}), "-0.0001"},
        {Value::currency(Currency{INT64_MIN}), "-922337203685477.5808"},
        {Value::date(dateSerial(2004, 4, 16)), "16/04/2004"},
        {Value::date(dateSerial(2004, 4, 16, 13, 5, 9)), "16/04/2004 13:05:09"},
        {Value::date(0.5), "12:00:00"},
        {Value(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(toText(c.value), QString::fromUtf8(c.text)) << c.text;
    // Null cannot become text and raises kInvalidUseOfNull, while toDisplayText turns it into an
    // empty string.
    EXPECT_EQ(errorNumberOf([] { toText(Value::null()); }), err::kInvalidUseOfNull);
    EXPECT_EQ(toDisplayText(Value::null()), QString());
}

TEST(EngineValueVal, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double expected;
    };
    // Val reads only as far as a number goes: spaces inside are skipped ("1 2 3" is 123), a comma
    // or a second point ends it, &H and &O read hex and octal with &HFFFF coming out as -1, and
    // text with no leading number gives 0, not an error.
    const Case cases[] = {
        {"  42abc", 42},   {"1 2 3", 123},    {"-3.5e2x", -350}, {"&H1F", 31},  {"&HFFFF", -1},
        {"&O17", 15},      {"abc", 0},        {"", 0},           {"1,000", 1},  {".5", 0.5},
        {"12.5.6", 12.5},  {"+7", 7},         {"1e", 1},         {"0001234", 1234},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(val(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(EngineValueNumbers, RoundHalvesToEvenAndCheckRanges) {
    EXPECT_EQ(toInteger(Value::doubleValue(2.5)), 2);
    EXPECT_EQ(toInteger(Value::doubleValue(3.5)), 4);
    EXPECT_EQ(toInteger(Value::doubleValue(-2.5)), -2);
    // Unlike Val, toLong takes the thousands comma and outer spaces: 1234.5 rounds to the even
    // 1234.
    EXPECT_EQ(toLong(Value("  1,234.5 ")), 1234);
    EXPECT_EQ(toLong(Value::currency(Currency{25000})), 2);  // 2.5 -> 2
    EXPECT_EQ(toLong(Value::currency(Currency{35000})), 4);
    EXPECT_EQ(toLong(Value::boolean(true)), -1);
    // The fifth decimal decides the rounding: 1.00005 lies exactly halfway between 10000 and 10001
    // and goes to the even 10000, 1.00015 goes to 10002, and 1.000051, past the half, to 10001.
    EXPECT_EQ(toCurrency(Value("1.00005")).scaled, 10000);   // exact half, rounds to even
    EXPECT_EQ(toCurrency(Value("1.00015")).scaled, 10002);
    EXPECT_EQ(toCurrency(Value("1.000051")).scaled, 10001);
    EXPECT_EQ(toCurrency(Value("-12.34")).scaled, -123400);
    EXPECT_EQ(toCurrency(Value::doubleValue(0.1)).scaled, 1000);
    EXPECT_EQ(toCurrency(Value("00000000000000000012.5")).scaled, 125000);  // leading zeros are no size
    EXPECT_EQ(toCurrency(Value("922337203685477.5807")).scaled, INT64_MAX);
    EXPECT_EQ(toCurrency(Value("-922337203685477.5808")).scaled, INT64_MIN);

    struct Failure {
        std::function<void()> call;
        int number;
    };
    // 32767.5 first rounds to the even 32768, which is already out of range; "999999999999999"
    // times 10000 no longer fits in 64 bits.
    const Failure failures[] = {
        {[] { toInteger(Value::doubleValue(32767.5)); }, err::kOverflow},
        {[] { toInteger(Value::longValue(40000)); }, err::kOverflow},
        {[] { toLong(Value::doubleValue(3e9)); }, err::kOverflow},
        {[] { toByte(Value::integer(-1)); }, err::kOverflow},
        {[] { toCurrency(Value::doubleValue(1e300)); }, err::kOverflow},
        {[] { toCurrency(Value("922337203685477.5808")); }, err::kOverflow},
        {[] { toCurrency(Value("-922337203685477.58086")); }, err::kOverflow},
        {[] { toCurrency(Value("999999999999999")); }, err::kOverflow},
        {[] { toCurrency(Value("1000000000000000")); }, err::kOverflow},
        {[] { toLong(Value("twelve")); }, err::kTypeMismatch},
        {[] { toDouble(Value("1.2.3")); }, err::kTypeMismatch},
        {[] { toLong(Value::null()); }, err::kInvalidUseOfNull},
        {[] { toBoolean(Value("maybe")); }, err::kTypeMismatch},
    };
    for (const auto& f : failures) EXPECT_EQ(errorNumberOf(f.call), f.number);
}

TEST(EngineValueNumbers, BooleansFromTextAndNumbers) {
    // Even the smallest non-zero currency, one scaled unit, is True.
    EXPECT_TRUE(toBoolean(Value("true")));
    EXPECT_FALSE(toBoolean(Value("False")));
    EXPECT_TRUE(toBoolean(Value("-1")));
    EXPECT_FALSE(toBoolean(Value("0")));
    EXPECT_TRUE(toBoolean(Value::currency(Currency{1})));
    EXPECT_EQ(convertTo(Value("yes"), ValueType::Boolean), Value::boolean(true));
}

TEST(EngineValueDates, SerialZeroIsThirtiethDecember1899) {
    EXPECT_DOUBLE_EQ(dateSerial(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(dateSerial(1900, 1, 1), 2);
    EXPECT_DOUBLE_EQ(dateSerial(2004, 4, 16), 38093);
    // Before day 0 the whole part counts days back, but the fraction still counts forward from
    // that day's midnight: 29 December is -1, and 06:00 moves a quarter day further from zero,
    // giving -1.25, which splits back into day 29, hour 6.
    EXPECT_DOUBLE_EQ(dateSerial(1899, 12, 29, 6), -1.25);  // time counts forward before day 0
    const DateParts p = splitDate(-1.25);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 6);
    const DateParts q = splitDate(dateSerial(2004, 4, 16, 23, 59, 59));
    EXPECT_EQ(q.second, 59);
    EXPECT_EQ(q.dayOfWeek, 6);  // a Friday
}

// Every day the engine's dates reach, split by the engine's own arithmetic, against the calendar.
TEST(EngineValueDates, EveryDayFromYear100To9999SplitsAsTheCalendarSays) {
    const auto first = static_cast<long long>(dateSerial(100, 1, 1)), last = static_cast<long long>(dateSerial(9999, 12, 31));
    const QDate zero(1899, 12, 30);
    for (long long day = first; day <= last; ++day) {
        // Noon of the day: before day 0 the fraction counts forward from the day's midnight too.
        const DateParts p = splitDate(static_cast<double>(day) + (day >= 0 ? 0.5 : -0.5));
        const QDate expected = zero.addDays(day);
        ASSERT_EQ(QDate(p.year, p.month, p.day), expected) << day;
        // QDate numbers Monday 1 to Sunday 7; % 7 + 1 maps that onto the engine's Sunday-first
        // numbering, so Friday, 5, becomes 6.
        ASSERT_EQ(p.dayOfWeek, expected.dayOfWeek() % 7 + 1) << day;
        ASSERT_EQ(p.hour, 12) << day;
    }
}

TEST(EngineValueDates, ParsesTheFormsTheProgramWrites) {
    const double april16 = dateSerial(2004, 4, 16);
    struct Case {
        const char* text;
        double expected;
    };
    // Numeric dates read day first, so 05/01/2004 is 5 January; the two-digit years 04 and 99
    // become 2004 and 1999.
    const Case cases[] = {
        {"16/Apr/2004", april16},
        {"16-Apr-2004", april16},
        {"16 April 2004", april16},
        {"April 16, 2004", april16},
        {"05 Jan 2004", dateSerial(2004, 1, 5)},
        {"05/01/2004", dateSerial(2004, 1, 5)},  // day first
        {"5-1-04", dateSerial(2004, 1, 5)},
        {"31/12/99", dateSerial(1999, 12, 31)},
        {"2004-04-16", april16},
        {"2004-04-16 08:30", dateSerial(2004, 4, 16, 8, 30)},
        {"2004-04-16T08:30:15", dateSerial(2004, 4, 16, 8, 30, 15)},
        {"16/Apr/2004 1:15 PM", dateSerial(2004, 4, 16, 13, 15)},
        {"12:00:00", 0.5},
    };
    for (const auto& c : cases) {
        const auto parsed = parseDateText(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_NEAR(*parsed, c.expected, 1e-9) << c.text;
    }
    // A text that names no real day or time, such as 31 February, hour 25 or month 13, gives no
    // value instead of a nearby date.
    for (const char* bad : {"31/02/2004", "16/Foo/2004", "hello", "", "25:00", "13/13/2004"})
        EXPECT_FALSE(parseDateText(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(EngineValueDates, CDateAcceptsDateTextAndSerials) {
    EXPECT_DOUBLE_EQ(toDate(Value("16/Apr/2004")), 38093);
    EXPECT_DOUBLE_EQ(toDate(Value::longValue(38093)), 38093);
    EXPECT_EQ(errorNumberOf([] { toDate(Value("not a date")); }), err::kTypeMismatch);
    // A text date survives the round trip through its own text.
    const double stamp = dateSerial(2011, 11, 3, 7, 4, 2);
    EXPECT_NEAR(toDate(Value(dateToText(stamp))), stamp, 1e-9);
}

}  // namespace
