/*
 * Checks how site settings are read from the QOR32.INI profile in a site folder. It covers
 * TrimProfileString's trimming and ReadSiteSetting's lookup by section and key without regard to
 * case. It also covers how values are cut, unquoted and decoded, and that the site folder comes
 * from VERANTH_SITE_DIR when none is passed. ReadSiteFolder's final separator is tested too. The
 * fixture writes the profile into a fresh TempDir and reads it back, and the last test holds the
 * README's example to the values it shows.
 */
#include "platform/site_profile.h"

#include "tests/support/temp_env.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace veranth::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(PlatformTrimProfileString, DropsTrailingNulsThenOuterSpaces) {
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("  C:\\data\\  "), QStringLiteral("C:\\data\\")},
        {QStringLiteral("value") + QString(3, QChar(0)), QStringLiteral("value")},
        {QStringLiteral(" padded ") + QString(2, QChar(0)), QStringLiteral("padded")},
        // A NUL inside the text is not trailing and stays.
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        // Only spaces are blanks here; a tab is part of the value.
        {QStringLiteral("\tx "), QStringLiteral("\tx")},
        {QString(), QString()},
    };
    // Prints the input on failure to show which case went wrong.
    for (const auto& c : cases) EXPECT_EQ(TrimProfileString(c.in), c.out) << c.in.toStdString();
}

class PlatformSiteProfile : public ::testing::Test {
protected:
    TempDir site;
    // The file name defaults to QOR32.INI; a test passes another name to check how case in the
    // name is handled.
    void WriteProfile(const QByteArray& text, const QString& name = QStringLiteral("QOR32.INI")) { site.Write(name, text); }
    QString Read(const char* section, const char* key) {
        // Reads from this fixture's folder rather than the one the environment names.
        return ReadSiteSetting(QLatin1String(section), QLatin1String(key), site.Path());
    }
};

TEST_F(PlatformSiteProfile, ReadsSectionsAndKeysWithoutRegardToCase) {
    // The first line is a comment, not a setting, and the Main value has spaces around it that the
    // read drops.
    WriteProfile("; comment\r\n[Database Paths]\r\nDatabase Type = 1\r\nMain=  \\\\server\\share\\  \r\n"
                 "[customise]\r\nALLOWCONVERTDBID=True\r\n");
    EXPECT_EQ(Read("Database Paths", "Database Type"), QStringLiteral("1"));
    EXPECT_EQ(Read("database paths", "main"), QStringLiteral("\\\\server\\share\\"));
    EXPECT_EQ(Read("Customise", "AllowConvertDBID"), QStringLiteral("True"));
    EXPECT_EQ(Read("Customise", "Main"), QString()) << "a key of another section must not be found";
    EXPECT_EQ(Read("Missing", "Main"), QString());
}

TEST_F(PlatformSiteProfile, MissingFileReadsEmpty) { EXPECT_EQ(Read("Database Paths", "Main"), QString()); }

TEST_F(PlatformSiteProfile, LowerCaseFileNameIsTheSameFile) {
    // Written in lower case, the file is still found under the name QOR32.INI, and LF line ends
    // read the same as CR LF.
    WriteProfile("[Database Paths]\nLocal=/srv/local/\n", QStringLiteral("qor32.ini"));
    EXPECT_EQ(Read("Database Paths", "Local"), QStringLiteral("/srv/local/"));
}

TEST_F(PlatformSiteProfile, LongValueIsCutTo254Characters) {
    const QByteArray longValue(400, 'x');
    WriteProfile("[Database Paths]\nMain=" + longValue + "\n");
    // 400 characters in the file come back as 254.
    EXPECT_EQ(Read("Database Paths", "Main").size(), 254);
}

TEST_F(PlatformSiteProfile, QuotesAroundAValueAreDropped) {
    // Matching quotes of either kind are dropped and the spaces inside them trimmed; a lone
    // opening quote stays part of the value.
    WriteProfile("[Database Paths]\nMain=\" C:\\data\\ \"\nLocal='x'\nCTP=\"unbalanced\n");
    EXPECT_EQ(Read("Database Paths", "Main"), QStringLiteral("C:\\data\\"));
    EXPECT_EQ(Read("Database Paths", "Local"), QStringLiteral("x"));
    EXPECT_EQ(Read("Database Paths", "CTP"), QStringLiteral("\"unbalanced"));
}

TEST_F(PlatformSiteProfile, AnsiFileFromAWindowsWorkstationDecodes) {
    // The byte after Caf is written raw, as a Windows ANSI file holds it, and must read as é.
    WriteProfile("[Database Paths]\nMain=C:\\Caf\xe9\\\n");
    EXPECT_EQ(Read("Database Paths", "Main"), QStringLiteral("C:\\Caf\u00e9\\"));
}

TEST_F(PlatformSiteProfile, SiteDirectoryComesFromTheEnvironment) {
    WriteProfile("[Database Paths]\nMain=/demo/\n");
    const ScopedEnv env("VERANTH_SITE_DIR", site.Path());
    // With no folder passed, the read takes the site folder from VERANTH_SITE_DIR.
    EXPECT_EQ(ReadSiteSetting(QStringLiteral("Database Paths"), QStringLiteral("Main")), QStringLiteral("/demo/"));
}

TEST_F(PlatformSiteProfile, AFolderValueWithoutItsFinalSeparatorGetsOne) {
    // Values with slashes and with backslashes, one with spaces around it, and one left empty.
    WriteProfile("[Database Paths]\nMain=/srv/corvane/data\nLocal=/srv/corvane/local/\nLetters=C:\\letters\\\nCTP=  /srv/ctp  \nLicense=\n");
    const struct {
        const char* key;
        QString folder;
    } cases[] = {
        {"Main", QStringLiteral("/srv/corvane/data/")},
        {"Local", QStringLiteral("/srv/corvane/local/")},
        {"Letters", QStringLiteral("C:\\letters\\")},
        {"CTP", QStringLiteral("/srv/ctp/")},
        {"License", QString()},  // empty stays empty: the Main folder stands in, or the current one
        {"Annuity", QString()},
    };
    // A value not ending in a separator gets a slash, so "  /srv/ctp  " becomes /srv/ctp/ after
    // trimming; a value already ending in one is unchanged; an empty or absent key gives an empty
    // folder.
    for (const auto& c : cases) EXPECT_EQ(ReadSiteFolder(QLatin1String(c.key), site.Path()), c.folder) << c.key;
}

// The README's example is what administrators copy: it must read as the values it shows.
TEST_F(PlatformSiteProfile, TheReadmeExampleReadsAsItShows) {
    // VERANTH_SOURCE_DIR is a string macro joined to the path at compile time.
    QFile readme(QStringLiteral(VERANTH_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const QRegularExpressionMatch example =
        QRegularExpression(QStringLiteral("```ini\n(\\[Database Paths\\].*?)```"), QRegularExpression::DotMatchesEverythingOption).match(text);
    ASSERT_TRUE(example.hasMatch());
    WriteProfile(example.captured(1).toUtf8());
    EXPECT_EQ(Read("Database Paths", "Database Type"), QStringLiteral("0"));
    EXPECT_EQ(ReadSiteFolder(QStringLiteral("Main"), site.Path()), QStringLiteral("/srv/corvane/data/"));
    EXPECT_EQ(ReadSiteFolder(QStringLiteral("Local"), site.Path()), QStringLiteral("/srv/corvane/local/"));
    // Letters and CTP read empty, so the example leaves them unset.
    EXPECT_EQ(Read("Database Paths", "Letters"), QString());
    EXPECT_EQ(Read("Database Paths", "CTP"), QString());
}

}  // namespace
}  // namespace veranth::platform
