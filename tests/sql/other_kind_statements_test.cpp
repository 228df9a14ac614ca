// Statements run on a folder of table files or a workbook opened as the current database:
// they read, write and make tables there as they do on a native file.
#include <gtest/gtest.h>

#include <QDir>

#include "engine/errors.h"
#include "engine/querydef.h"
#include "engine/recordset.h"
#include "tests/sql/corvane_site.h"

namespace veranth::engine::sql::testing {
namespace {

using fixtures::CorvaneFile;

// Runs the engine's statements against databases of other kinds: a table-file folder, a text
// folder and a workbook, each opened through a connect prefix. The fixture exports the Users table
// from the main file into the other database with a bracketed SELECT INTO, then opens that
// database. The tests then compare query answers with the main file, change rows, and make and
// drop tables, reopening the other database to see the result. errorOf returns the EngineError
// number a callable throws, or 0 if it returns normally; exceptions of any other type pass
// straight through it.
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EngineError& e) {
        return e.number();
    }
    return 0;
}

// One parameter per kind. The same connect string is used in the export prefix and when the other
// database is opened.
struct OtherKind {
    const char* name;
    const char* connect;
    const char* place;  // a workbook file, or else a folder
    // When false, the folder is created with mkpath before the export writes into it.
    bool isFile;
    bool changesRows;  // text files only take new rows
};

class OtherKindStatements : public CorvaneSite, public ::testing::WithParamInterface<OtherKind> {
protected:
    void SetUp() override {
        // The base setup runs first, because dir, engine and open() are used below.
        CorvaneSite::SetUp();
        const OtherKind& kind = GetParam();
        location = dir.filePath(QLatin1String(kind.place));
        if (!kind.isFile) QDir().mkpath(location);
        main = open(CorvaneFile::Main);
        // The users, exported as the export window does, are the other database's one table.
        main->execute(QStringLiteral("SELECT UserRef, UserName INTO [%1database=%2].Users FROM Users")
                          .arg(QLatin1String(kind.connect), location));
        // Opened only after the export, so Users already exists there.
        other = openOther();
    }

    // Each call opens a new Database object on the same location. Tests use it to read back what
    // an earlier object wrote.
    std::shared_ptr<Database> openOther() { return engine.openDatabase(location, 0, false, QLatin1String(GetParam().connect)); }

    QString location;
    std::shared_ptr<Database> main;
    std::shared_ptr<Database> other;
};

TEST_P(OtherKindStatements, QueriesAnswerAsOnTheNativeFile) {
    const char* queries[] = {
        "SELECT UserName, Count(*) AS N FROM Users GROUP BY UserName HAVING Count(*) > 1 ORDER BY UserName",
        "SELECT TOP 3 UserRef, UCase(UserName) FROM Users WHERE UserName Like 'S*' ORDER BY UserRef DESC",
        "SELECT u.UserRef FROM Users AS u WHERE u.UserRef IN (SELECT Max(UserRef) FROM Users)",
    };
    for (const char* query : queries) {
        const QString text = QString::fromLatin1(query);
        const QStringList expected = rows(*main, text);
        // A non-empty answer on the main file keeps the comparison below from passing on two empty
        // lists.
        EXPECT_FALSE(expected.isEmpty()) << query;
        EXPECT_EQ(rows(*other, text), expected) << query;
    }
}

TEST_P(OtherKindStatements, UpdateInsertAndDeleteChangeTheFiles) {
    // The lowest UserRef, as text, is the one row the rename targets and the delete keeps.
    const QString first = result(*main, QStringLiteral("SELECT Min(UserRef) FROM Users"));
    const int count = result(*main, QStringLiteral("SELECT Count(*) FROM Users")).toInt();

    const QString rename = QStringLiteral("UPDATE Users SET UserName = 'Renamed' WHERE UserRef = %1").arg(first);
    // The text kind refuses UPDATE but still accepts INSERT. A fresh object then finds only the
    // inserted row, showing the rename never applied.
    if (!GetParam().changesRows) {
        // The kind's own rule holds for statements too.
        EXPECT_EQ(errorOf([&] { other->execute(rename); }), err::kNotSupported);
        other->execute(QStringLiteral("INSERT INTO Users (UserRef, UserName) VALUES (999, 'O''Neill')"));
        EXPECT_EQ(rows(*openOther(), QStringLiteral("SELECT UserName FROM Users WHERE UserRef = 999 OR UserName = 'Renamed'")),
                  QStringList{"O'Neill"});
        return;
    }
    other->execute(rename);
    EXPECT_EQ(other->recordsAffected(), 1);
    auto insert = other->createQueryDef(QString(), QStringLiteral("INSERT INTO Users (UserRef, UserName) VALUES (999, 'O''Neill')"));
    insert->execute();
    other->execute(QStringLiteral("DELETE FROM Users WHERE UserRef <> %1 AND UserRef <> 999").arg(first));
    // After the insert there are count + 1 rows and two are kept. For example, with 5 users there
    // are 6 rows, and 4 are deleted, which is count - 1.
    EXPECT_EQ(other->recordsAffected(), count - 1);
    // execute() runs only action statements, so a plain SELECT is refused with its own error.
    EXPECT_EQ(errorOf([&] { other->execute(QStringLiteral("SELECT * FROM Users")); }), err::kCannotExecuteSelect);

    // What another object on the same files reads, table opened directly.
    other->close();
    auto reopened = openOther();
    auto users = reopened->openRecordset(QStringLiteral("Users"), RecordsetType::Snapshot);
    QStringList seen;
    for (; !users->eof(); users->moveNext()) seen << cell(users->field(QStringLiteral("UserName"))->value());
    // Sorted because the snapshot's row order is not fixed.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"O'Neill", "Renamed"}));
}

TEST_P(OtherKindStatements, MakeTableQueriesAndDesignStatementsMakeTablesThere) {
    other->execute(QStringLiteral("SELECT UserRef, UserName INTO Copied FROM Users WHERE UserName Like 'J*'"));
    // The make-table query reports one affected row for each matching user counted on the main
    // file.
    EXPECT_EQ(other->recordsAffected(), result(*main, QStringLiteral("SELECT Count(*) FROM Users WHERE UserName Like 'J*'")).toInt());
    EXPECT_TRUE(openOther()->tableDefs().contains(QStringLiteral("Copied")));
    // Running a second INTO with the same name must fail instead of replacing Copied.
    EXPECT_EQ(errorOf([&] { other->execute(QStringLiteral("SELECT * INTO Copied FROM Users")); }), err::kTableExists);

    // Rows of a native file come in through IN, as they go out through a prefix.
    other->execute(QStringLiteral("SELECT ClientRef, Surname INTO ClientList FROM Clients IN '%1'").arg(paths.main));
    EXPECT_EQ(rows(*other, QStringLiteral("SELECT Count(*) FROM ClientList")),
              rows(*main, QStringLiteral("SELECT Count(*) FROM Clients")));

    other->execute(QStringLiteral("DROP TABLE Copied"));
    other->execute(QStringLiteral("CREATE TABLE Notes (NoteRef LONG, Body TEXT(40))"));
    // A fresh object is used so the table list reflects what the drop and create left on disk.
    auto tables = openOther()->tableDefs();
    EXPECT_FALSE(tables.contains(QStringLiteral("Copied")));
    EXPECT_TRUE(tables.contains(QStringLiteral("Notes")));
}

// The name lambda turns each kind's name into the test-name suffix. Only the text kind has
// changesRows false, so it alone takes the refusal branch.
INSTANTIATE_TEST_SUITE_P(Kinds, OtherKindStatements,
                         ::testing::Values(OtherKind{"dbase", "dBase IV;", "dbf", false, true},
                                           OtherKind{"text", "Text;", "text", false, false},
                                           OtherKind{"workbook", "Excel 5.0;", "book.xlsx", true, true}),
                         [](const ::testing::TestParamInfo<OtherKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veranth::engine::sql::testing
