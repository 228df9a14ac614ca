/*
 * These tests cover the merge source reader at each level. At the bottom, a byte stream is cut
 * into decoded lines, and each line is split at tabs. Above that, a tab-separated file is stepped
 * through as a header and records, and the file is found in the site's local folder. The
 * line-level cases feed bytes through an in-memory buffer and drain the reader completely. The
 * record-level cases write real files into a temporary folder. A final test reads the fuzz corpus
 * again on every build.
 */
#include "wizards/merge_source.h"

#include "engine/errors.h"
#include "tests/fuzz/fuzz_merge_input.h"
#include "tests/support/temp_env.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

namespace veranth::wizards {
namespace {

using testing::TempDir;

// Drains the reader until Next returns an empty optional. AtEnd must then be true, so a reader
// that stops early fails here.
QStringList Lines(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    MergeLineReader reader(buffer);
    QStringList lines;
    while (const auto line = reader.Next()) lines.append(*line);
    EXPECT_TRUE(reader.AtEnd());
    return lines;
}

// Only a CR right before the LF is dropped. Each line is decoded as UTF-8 when its bytes are valid
// UTF-8 and as Windows-1252 otherwise, so \xA3 and \xC2\xA3 both give a pound sign. A byte-order
// mark is removed only at the start of the file, and NUL and 0x81 come through as code points.
TEST(MergeSourceLines, LinesEndAtLineFeedsWithTheirCarriageReturnDropped) {
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR LF", "a\tb\r\n1\t2\r\n", {"a\tb", "1\t2"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"no final newline", "a\r\nb", {"a", "b"}},
        {"only a CR at the end is dropped", "a\rb\r\r\n", {"a\rb\r"}},
        {"an empty line is a line", "a\n\nb\n", {"a", "", "b"}},
        {"an empty file has none", "", {}},
        {"a lone newline is one empty line", "\n", {""}},
        {"Windows-1252 where the bytes are not UTF-8", "Fee \xA3" "5\r\n", {QStringLiteral("Fee £5")}},
        {"UTF-8 where they are", "Fee \xC2\xA3" "5\r\n", {QStringLiteral("Fee £5")}},
        {"each line decoded on its own", "\xC2\xA3\n\xA3\n", {QStringLiteral("£"), QStringLiteral("£")}},
        {"a byte-order mark starts the file only", "\xEF\xBB\xBFName\n\xEF\xBB\xBFx\n", {QStringLiteral("Name"), QStringLiteral("\uFEFFx")}},
        {"binary bytes are shown as they are", QByteArray("a\0b\x81\n", 5), {QStringLiteral("a") + QChar(0) + QStringLiteral("b\u0081")}},
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.name;
}

// A line of 2 × kMaxLineBytes + 17 bytes is cut to about kMaxLineBytes, with one character of
// slack either way. Its remainder yields no extra lines, so exactly three come back and "next" is
// still read.
TEST(MergeSourceLines, ALineOfMegabytesIsCutAndTheNextStillRead) {
    const QByteArray huge(MergeLineReader::kMaxLineBytes * 2 + 17, 'x');
    const QStringList lines = Lines("head\n" + huge + "\nnext\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_LE(lines[1].size(), MergeLineReader::kMaxLineBytes + 1);
    EXPECT_GE(lines[1].size(), MergeLineReader::kMaxLineBytes - 1);
    EXPECT_EQ(lines[2], QStringLiteral("next"));
}

// n tabs give n + 1 items, keeping empty ones, so an empty line is a single empty item.
TEST(MergeSourceLines, TabsSplitALineIntoOneMoreItemThanTheyAre) {
    const struct {
        const char* line;
        QStringList items;
    } cases[] = {
        {"a\tb\tc", {"a", "b", "c"}},
        {"a\tb\t", {"a", "b", ""}},
        {"\ta", {"", "a"}},
        {"a\t\tb", {"a", "", "b"}},
        {"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitAtTabs(QString::fromUtf8(c.line)), c.items) << c.line;
}

// The third line appears only when the two counts differ, and its wording depends on which count
// is larger.
TEST(MergeSourceCounts, SayWhichSideHasMoreItems) {
    EXPECT_EQ(FieldCountLines(3, 4),
              (QStringList{"Number of TABs in HEADER = 3", "Number of TABs in DATA = 4",
                           "There are more DATA items than HEADER items indicating either a missing header or an extra TAB in the data"}));
    EXPECT_EQ(FieldCountLines(4, 3),
              (QStringList{"Number of TABs in HEADER = 4", "Number of TABs in DATA = 3",
                           "There are more HEADER items than DATA items indicating either missing data or a missing TAB in the data"}));
    EXPECT_EQ(FieldCountLines(2, 2), (QStringList{"Number of TABs in HEADER = 2", "Number of TABs in DATA = 2"}));
}

// The search starts after the selected index, with -1 meaning the top. It ignores case, trims the
// text and does not wrap. For example, from 1 "surname" finds PartnerSurname at 3, and from 3
// nothing is found. Only when the selection is the last item (4) does the search begin again at 0.
TEST(MergeSourceFind, SearchesOnFromTheSelectionWithoutWrapping) {
    const QStringList items{"Title", "Surname", "Forenames", "PartnerSurname", "Address1"};
    const struct {
        const char* name;
        int selected;
        const char* text;
        int found;
    } cases[] = {
        {"lower case finds mixed case", -1, "surname", 1},
        {"searching again continues after it", 1, "surname", 3},
        {"no wrap-around after the last match", 3, "surname", -1},
        {"from the last item it starts at the top", 4, "title", 0},
        {"the text is trimmed", -1, "  forenames ", 2},
        {"blank finds nothing", 0, "   ", -1},
        {"no match", 0, "postcode", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindInList(items, c.selected, QString::fromUtf8(c.text)), c.found) << c.name;
    EXPECT_EQ(FindInList({}, -1, QStringLiteral("x")), -1);
}

// The header has three items, Smith's record has three and Jones's has two. Open reads the header
// and first record and returns true only if a record exists. Next moves on, and Summary's third
// line reports the shortfall.
TEST(MergeSource, StepsThroughRecordsAndSaysWhereTheFileEnds) {
    TempDir dir;
    const QString path = dir.Write(QStringLiteral("qormrg.txt"), "Title\tSurname\tAmount\r\nMr\tSmith\t\xA3" "5\r\nMrs\tJones\r\n");
    MergeSource source(path);
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(source.Header(), (QStringList{"Title", "Surname", "Amount"}));
    EXPECT_EQ(source.Record(), (QStringList{"Mr", "Smith", QStringLiteral("£5")}));
    EXPECT_EQ(source.RecordNumber(), 1);
    ASSERT_TRUE(source.Next());
    EXPECT_EQ(source.Summary().value(2),
              QStringLiteral("There are more HEADER items than DATA items indicating either missing data or a missing TAB in the data"));
    EXPECT_FALSE(source.Next());
    EXPECT_EQ(source.Record(), (QStringList{"Mrs", "Jones"})) << "the last record stays";
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(source.RecordNumber(), 1) << "Reset starts from the top";

    // A file with only a header fills Header, leaves Record empty and makes Open return false.
    MergeSource headerOnly(dir.Write(QStringLiteral("h.txt"), "Title\tSurname"));
    EXPECT_FALSE(headerOnly.Open());
    EXPECT_EQ(headerOnly.Header().size(), 2);
    EXPECT_TRUE(headerOnly.Record().isEmpty());
    MergeSource empty(dir.Write(QStringLiteral("e.txt"), ""));
    EXPECT_FALSE(empty.Open());
    EXPECT_TRUE(empty.Header().isEmpty());

    // A missing file raises EngineError number 53, and its description contains the full path.
    MergeSource missing(dir.File(QStringLiteral("gone.txt")));
    try {
        missing.Open();
        ADD_FAILURE() << "a missing file must raise";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.number(), 53);
        EXPECT_TRUE(e.description().contains(dir.File(QStringLiteral("gone.txt"))));
    }
}

// MergeSourcePath reads Local from the [Database Paths] section of QOR32.INI in the site folder
// and appends qormrg.txt. If no file has exactly that name, a file matching it without regard to
// case is used instead.
TEST(MergeSource, TheFileIsFoundInTheLocalFolderWithoutRegardToCase) {
    TempDir site;
    const QString local = site.Path() + QStringLiteral("/local/");
    site.Write(QStringLiteral("QOR32.INI"), ("[Database Paths]\r\nLocal=" + local + "\r\n").toUtf8());
    EXPECT_EQ(MergeSourcePath(site.Path()), local + QStringLiteral("qormrg.txt")) << "a missing file keeps its own name";
    site.Write(QStringLiteral("local/QORMRG.TXT"), "x");
    EXPECT_EQ(MergeSourcePath(site.Path()), local + QStringLiteral("QORMRG.TXT"));
    site.Write(QStringLiteral("local/qormrg.txt"), "y");
    EXPECT_EQ(MergeSourcePath(site.Path()), local + QStringLiteral("qormrg.txt")) << "the exact name wins";
}

// What the fuzzer found and the seeds it grew from, read again in every build.
TEST(MergeSourceLines, TheFuzzCorpusReadsWithoutFault) {
    // VERANTH_FUZZ_CORPUS is a string literal joined with "/merge" at compile time.
    const QDir dir(QStringLiteral(VERANTH_FUZZ_CORPUS "/merge"));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    // An empty corpus fails the test, so a missing folder cannot pass unnoticed.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_GT(fuzzing::readMergeInput(file.readAll()), 0) << name.toStdString();
    }
}

}  // namespace
}  // namespace veranth::wizards
