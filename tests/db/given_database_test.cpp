/*
 * Tests how DataTypeOfPath picks a connect type for a file or folder, and how OpenGivenDatabase
 * opens one. For a file, the extension decides, and for .dbf files the first byte splits dBase
 * from the FoxPro types; .mdb files and files with no extension are Access. For a folder, the type
 * follows the table file inside it, and an empty folder gives "Text;". A table file opens its
 * whole folder as the database.
 */
#include "db/given_database.h"

#include "db/session.h"
#include "tests/support/session_fixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace veranth::db {
namespace {

TEST(DbGivenDatabase, TheTypeComesFromTheExtensionTheVersionByteOrTheFolder) {
    testing::TempDir dir;
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* type;
    } cases[] = {
        {"a.mdb", "x", "Microsoft Access"},
        {"noext", "x", "Microsoft Access"},
        {"b.dbf", QByteArray("\x03", 1), "Dbase IV;"},
        {"c.DBF", QByteArray("\x8b", 1), "Dbase IV;"},
        {"d.dbf", QByteArray("\x30", 1), "FoxPro 3.0;"},
        {"e.dbf", QByteArray("\xf5", 1), "FoxPro 2.6;"},
        {"f.db", "x", "Paradox 4.X;"},
        {"g.xlsx", "x", "Excel 5.0;"},
        {"h.xls", "x", "Excel 5.0;"},
        {"i.csv", "a,b\n", "Text;"},
        {"empty.dbf", QByteArray(), "Dbase IV;"},
    };
    // Each case writes its file into the temp folder and checks the type. An empty .dbf still
    // counts as dBase, and an upper-case extension matches too.
    for (const auto& c : cases) {
        const QString path = dir.Write(QString::fromLatin1(c.file), c.bytes);
        EXPECT_EQ(DataTypeOfPath(path), QLatin1String(c.type)) << c.file;
    }

    const struct {
        const char* folder;
        const char* file;
        QByteArray bytes;
        const char* type;
    } folders[] = {
        {"fox", "t.dbf", QByteArray("\x31", 1), "FoxPro 3.0;"},
        {"px", "t.db", "x", "Paradox 4.X;"},
        {"csv", "t.csv", "a\n", "Text;"},
        {"nothing", nullptr, QByteArray(), "Text;"},
    };
    // Each folder holds at most one table file, so the type found can only come from that file or
    // from the empty-folder rule.
    for (const auto& f : folders) {
        const QString folder = dir.File(QString::fromLatin1(f.folder));
        QDir().mkpath(folder);
        // A null file name leaves the folder empty.
        if (f.file) dir.Write(QString::fromLatin1(f.folder) + QLatin1Char('/') + QString::fromLatin1(f.file), f.bytes);
        EXPECT_EQ(DataTypeOfPath(folder), QLatin1String(f.type)) << f.folder;
    }
}

TEST(DbGivenDatabase, AFileOpensItsDatabaseAndATableFileItsFolder) {
    testing::SessionFixture f;
    f.LogIn();
    const QString mdb = f.NewDatabase(QStringLiteral("given.mdb"));
    // An .mdb file opens as the database itself, with the Access data type.
    OpenGivenDatabase(f.session, mdb);
    ASSERT_TRUE(f.session.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.session.connection.dataType, QLatin1String(kAccessDataType));

    const QString csv = f.dir.Write(QStringLiteral("texts/clients.csv"), "ID,Name\n1,Ann\n");
    // The CSV opens its containing folder as the database, and inside it the table is named after
    // the file with '.' written as '#'.
    OpenGivenDatabase(f.session, csv);
    ASSERT_TRUE(f.session.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.session.connection.dataType, QLatin1String("Text;"));
    EXPECT_EQ(QDir(f.session.database->name()), QDir(f.dir.File(QStringLiteral("texts"))));
    auto rs = f.session.database->openRecordset(QStringLiteral("clients#csv"));
    ASSERT_FALSE(rs->eof());
}

}  // namespace
}  // namespace veranth::db
