/*
 * Tests the recent-database list. AddToRecentList puts the session's current database name on top,
 * with the connect type stored as that menu item's tag. The list keeps the eight names the
 * expectations show, and a ninth pushes the oldest out. Reopening a name in any letter case moves
 * it up instead of adding a duplicate. Until a password is accepted, only the item just opened is
 * visible; loaded entries are kept, and ShowRecentList reveals them.
 */
#include "db/recent_list.h"

#include "db/menu_tree.h"
#include "tests/support/session_fixture.h"

#include <gtest/gtest.h>

namespace veranth::db {
namespace {

class DbRecentList : public ::testing::Test {
protected:
    testing::SessionFixture f;
    Session& s = f.session;

    // Open stands in for a database open: it sets the current name, then records it with the given
    // connect string.
    void Open(const QString& name, const QString& connect = QString()) {
        s.connection.databaseName = name;
        AddToRecentList(s, connect);
    }
    QStringList Names() const {
        QStringList names;
        // Items are numbered from 1 up to kRecentItemCount, and RecentName reads each one.
        for (int k = 1; k <= kRecentItemCount; ++k) names.append(RecentName(s, k));
        return names;
    }
};

TEST_F(DbRecentList, NewNamesGoOnTopAndTheNinthPushesTheEighthOut) {
    s.passwordAccepted = true;
    // Entry 2 is opened with a dBase III connect so its tag can be followed down to the eighth
    // slot; an empty connect tags as "Microsoft Access".
    for (int i = 1; i <= 9; ++i) Open(QStringLiteral("/db/%1.mdb").arg(i), i == 2 ? QStringLiteral("Dbase III;") : QString());
    EXPECT_EQ(Names(), (QStringList{"/db/9.mdb", "/db/8.mdb", "/db/7.mdb", "/db/6.mdb", "/db/5.mdb", "/db/4.mdb", "/db/3.mdb", "/db/2.mdb"}));
    EXPECT_EQ(s.menus.Caption(RecentItemName(1)), QStringLiteral("&1 /db/9.mdb"));
    EXPECT_EQ(s.menus.Tag(RecentItemName(1)), QStringLiteral("Microsoft Access"));
    EXPECT_EQ(s.menus.Tag(RecentItemName(8)), QStringLiteral("Dbase III;"));
    EXPECT_TRUE(s.menus.Visible(RecentItemName(8)));
    EXPECT_TRUE(s.menus.Visible(QStringLiteral("mnuBarMRU")));
}

TEST_F(DbRecentList, ReopeningMovesTheNameUpAndLeavesTheRestInPlace) {
    s.passwordAccepted = true;
    for (int i = 8; i >= 1; --i) Open(QStringLiteral("/db/%1.mdb").arg(i));
    // The case-insensitive match replaces the old entry's name and tag with the new ones, and the
    // other entries keep their order.
    Open(QStringLiteral("/DB/3.MDB"), QStringLiteral("Dbase IV;"));  // the same name in another case
    EXPECT_EQ(Names(), (QStringList{"/DB/3.MDB", "/db/1.mdb", "/db/2.mdb", "/db/4.mdb", "/db/5.mdb", "/db/6.mdb", "/db/7.mdb", "/db/8.mdb"}));
    EXPECT_EQ(s.menus.Tag(RecentItemName(1)), QStringLiteral("Dbase IV;"));
    EXPECT_EQ(s.menus.Caption(RecentItemName(3)), QStringLiteral("&3 /db/2.mdb"));
}

TEST_F(DbRecentList, BeforeThePasswordOnlyTheDatabaseJustOpenedIsShown) {
    // Entries written to settings are read by LoadRecentList but stay hidden, because
    // passwordAccepted is still false here.
    f.Store(QStringLiteral("MRUDatabase1"), QStringLiteral("/db/a.mdb"));
    f.Store(QStringLiteral("MRUConnect1"), QStringLiteral("Microsoft Access"));
    f.Store(QStringLiteral("MRUDatabase2"), QStringLiteral("/db/b.mdb"));
    f.Store(QStringLiteral("MRUConnect2"), QStringLiteral("Text;"));
    LoadRecentList(s);
    EXPECT_FALSE(s.menus.Visible(RecentItemName(1)));
    Open(QStringLiteral("/db/c.mdb"));
    EXPECT_TRUE(s.menus.Visible(RecentItemName(1)));
    EXPECT_FALSE(s.menus.Visible(RecentItemName(2)));
    EXPECT_EQ(Names().mid(0, 3), (QStringList{"/db/c.mdb", "/db/a.mdb", "/db/b.mdb"})) << "the hidden entries are kept";
    EXPECT_EQ(s.menus.Tag(RecentItemName(3)), QStringLiteral("Text;"));
    // Only filled items become visible: three entries are held, so item 4 stays hidden.
    ShowRecentList(s);
    EXPECT_TRUE(s.menus.Visible(RecentItemName(3)));
    EXPECT_FALSE(s.menus.Visible(RecentItemName(4)));
}

}  // namespace
}  // namespace veranth::db
