/*
 * Checks the two memo text helpers on a table of cases. MemoShownText must give text with no
 * carriage return. MemoEditedValue must give back the stored value when only its line ends differ,
 * and otherwise the typed text in the stored line-end style.
 */
#include "views/memo_text.h"

#include <gtest/gtest.h>

namespace veranth::views {
namespace {

TEST(MemoText, ABoxKeepsTheStoredLineEndsUnlessItsTextChanged) {
    struct Case {
        const char* what;
        QString stored;
        QString typed;  // the box's text after the user
        QString kept;
    };
    const Case cases[] = {
        {"untouched CR LF", "one\r\ntwo", "one\ntwo", "one\r\ntwo"},
        {"untouched lone CR", "one\rtwo", "one\ntwo", "one\rtwo"},
        {"a line added to CR LF lines", "one\r\ntwo", "one\ntwo\nthree", "one\r\ntwo\r\nthree"},
        {"a line added to line-feed lines", "one\ntwo", "one\ntwo\nthree", "one\ntwo\nthree"},
        {"a first line break", "one", "one\ntwo", "one\ntwo"},
        {"emptied", "one\r\ntwo", "", ""},
    };
    for (const Case& c : cases) {
        // A lone CR or a CR LF pair in the stored value must not reach the box.
        EXPECT_FALSE(MemoShownText(c.stored).contains(QLatin1Char('\r'))) << c.what;
        EXPECT_EQ(MemoEditedValue(c.typed, c.stored), c.kept) << c.what;
    }
}

}  // namespace
}  // namespace veranth::views
