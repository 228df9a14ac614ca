/*
 * Checks PathMap, which translates between Windows-style paths and local folders by prefix. kMap
 * holds four pairs, one of them a longer prefix nested inside another. The tests show that the
 * longest matching prefix wins in both directions, that Windows matching ignores case and
 * separator style while local matching is exact, and that a prefix must end at a separator. They
 * also show that any '.' or '..' part gives no result. Resolve is tested on a real temporary tree
 * for names not found as spelt. FromSite is tested on an INI file whose numbered pairs stop at the
 * first incomplete one.
 */
#include "platform/path_map.h"

#include "tests/support/temp_env.h"

#include <QDir>

#include <gtest/gtest.h>

namespace veranth::platform {
namespace {

using testing::TempDir;

// The Archive entry comes after the shorter share it sits in, so the longest-prefix cases show
// that length, not order, picks the entry. The local "/srv/scans/" carries a trailing slash that
// the results never show.
const PathMap kMap({{QStringLiteral("\\\\fileserver\\corvane"), QStringLiteral("/mnt/corvane")},
                    {QStringLiteral("C:\\Corvane\\Scans"), QStringLiteral("/srv/scans/")},
                    {QStringLiteral("\\\\fileserver\\corvane\\Archive"), QStringLiteral("/mnt/archive")},
                    {QStringLiteral("D:\\"), QStringLiteral("/mnt/d")}});

TEST(PlatformPathMap, WindowsPathsMapToLocalFolders) {
    const struct {
        const char* name;
        QString windows;
        std::optional<QString> local;
    } cases[] = {
        {"UNC prefix", QStringLiteral("\\\\fileserver\\corvane\\client1\\a.doc"), QStringLiteral("/mnt/corvane/client1/a.doc")},
        {"case of the prefix is ignored", QStringLiteral("\\\\FILESERVER\\Corvane\\x.tif"), QStringLiteral("/mnt/corvane/x.tif")},
        {"forward slashes alike", QStringLiteral("//fileserver/corvane/client1/a.doc"), QStringLiteral("/mnt/corvane/client1/a.doc")},
        {"mixed separators", QStringLiteral("c:/corvane\\SCANS/b.tif"), QStringLiteral("/srv/scans/b.tif")},
        {"the prefix itself", QStringLiteral("C:\\Corvane\\Scans"), QStringLiteral("/srv/scans")},
        {"a folder with its trailing separator", QStringLiteral("C:\\Corvane\\Scans\\client1\\"), QStringLiteral("/srv/scans/client1")},
        {"doubled separators collapse", QStringLiteral("C:\\Corvane\\Scans\\\\client1\\\\b.tif"), QStringLiteral("/srv/scans/client1/b.tif")},
        {"the longest prefix wins", QStringLiteral("\\\\fileserver\\corvane\\archive\\2004\\a.doc"), QStringLiteral("/mnt/archive/2004/a.doc")},
        {"a drive root entry", QStringLiteral("D:\\Letters\\a.doc"), QStringLiteral("/mnt/d/Letters/a.doc")},
        {"the prefix must end at a separator", QStringLiteral("\\\\fileserver\\corvane2\\a.doc"), std::nullopt},
        {"nor match inside a name", QStringLiteral("C:\\Corvane\\ScansOld\\a.doc"), std::nullopt},
        {"an unmapped drive", QStringLiteral("E:\\Scans\\a.doc"), std::nullopt},
        {"a Linux path is not a mapped one", QStringLiteral("/srv/docs/client2/a.doc"), std::nullopt},
        {"an empty path", QString(), std::nullopt},
        {"a climbing part is refused", QStringLiteral("C:\\Corvane\\Scans\\..\\..\\etc\\passwd"), std::nullopt},
        {"even when it climbs back in", QStringLiteral("C:\\Corvane\\Scans\\a\\..\\b.tif"), std::nullopt},
        {"a dot part is refused", QStringLiteral("C:\\Corvane\\Scans\\.\\b.tif"), std::nullopt},
        {"dots inside a name are a name", QStringLiteral("C:\\Corvane\\Scans\\..b..\\a..tif"), QStringLiteral("/srv/scans/..b../a..tif")},
    };
    // ToLocal gives nullopt for anything with no matching prefix, for an empty path, and for any
    // path with a '.' or '..' part, even one that would land back inside the share.
    for (const auto& c : cases) EXPECT_EQ(kMap.ToLocal(c.windows), c.local) << c.name;
}

// In the reverse direction, the Windows prefix is written exactly as the map spells it, whatever
// case the original path used.
TEST(PlatformPathMap, LocalPathsMapBackToTheWindowsFormAsTheMapSpellsIt) {
    const struct {
        const char* name;
        QString local;
        std::optional<QString> windows;
    } cases[] = {
        {"a file below a share", QStringLiteral("/mnt/corvane/New/Smith J [1]/a.doc"),
         QStringLiteral("\\\\fileserver\\corvane\\New\\Smith J [1]\\a.doc")},
        {"a folder keeps its trailing separator", QStringLiteral("/mnt/corvane/New/"), QStringLiteral("\\\\fileserver\\corvane\\New\\")},
        {"the mapped folder itself", QStringLiteral("/srv/scans"), QStringLiteral("C:\\Corvane\\Scans")},
        {"the mapped folder with a slash", QStringLiteral("/srv/scans/"), QStringLiteral("C:\\Corvane\\Scans\\")},
        {"the longest folder prefix wins", QStringLiteral("/mnt/archive/2004/a.doc"),
         QStringLiteral("\\\\fileserver\\corvane\\Archive\\2004\\a.doc")},
        {"a drive root is not doubled", QStringLiteral("/mnt/d/Letters/a.doc"), QStringLiteral("D:\\Letters\\a.doc")},
        {"the folder prefix ends at a separator", QStringLiteral("/mnt/corvane2/a.doc"), std::nullopt},
        {"outside every folder", QStringLiteral("/home/user/a.doc"), std::nullopt},
        {"climbing out is seen through", QStringLiteral("/mnt/corvane/../secret/a.doc"), std::nullopt},
        {"a backslash in a Linux name", QStringLiteral("/mnt/corvane/a\\b.doc"), std::nullopt},
        {"local case matters", QStringLiteral("/MNT/corvane/a.doc"), std::nullopt},
    };
    // Local prefixes match with exact case and only at a separator, and a backslash inside a local
    // name gives no Windows form.
    for (const auto& c : cases) EXPECT_EQ(kMap.ToWindows(c.local), c.windows) << c.name;
    // MappedRoot returns the local folder of the longest entry containing the path, without a
    // trailing slash; for example, "/mnt/archive/2004" gives "/mnt/archive" rather than
    // "/mnt/corvane".
    EXPECT_EQ(kMap.MappedRoot(QStringLiteral("/mnt/archive/2004")), QStringLiteral("/mnt/archive"));
    EXPECT_EQ(kMap.MappedRoot(QStringLiteral("/srv/scans/")), QStringLiteral("/srv/scans"));
    // A path outside every mapped folder has no root.
    EXPECT_EQ(kMap.MappedRoot(QStringLiteral("/srv/other")), std::nullopt);
}

TEST(PlatformPathMap, ANameNotFoundAsSpeltIsFoundWithoutRegardToCaseWhenOneEntryMatches) {
    TempDir share;
    // The tree is real because Resolve looks at which names exist on disk.
    QDir(share.Path()).mkpath(QStringLiteral("Client1/Letters"));
    share.Write(QStringLiteral("Client1/Letters/Review.DOC"), "x");
    share.Write(QStringLiteral("Client1/twin.txt"), "a");
    // Two files differing only in case need a case-sensitive file system, which the expected
    // results rely on.
    share.Write(QStringLiteral("Client1/TWIN.txt"), "b");
    const PathMap map({{QStringLiteral("\\\\fs\\docs"), share.Path()}});
    const QString root = share.Path();
    // Each part not found as spelt is matched without regard to case, since only one entry fits at
    // each level; this gives the tree's own spelling.
    EXPECT_EQ(map.Resolve(QStringLiteral("\\\\FS\\DOCS\\client1\\LETTERS\\review.doc")), root + QStringLiteral("/Client1/Letters/Review.DOC"));
    // Two entries differ only in case: the one spelt exactly is taken, any other spelling is not guessed.
    EXPECT_EQ(map.Resolve(QStringLiteral("\\\\fs\\docs\\client1\\TWIN.txt")), root + QStringLiteral("/Client1/TWIN.txt"));
    // "Twin.txt" matches both twins without regard to case, so neither is chosen and the name is
    // kept as given, even though no such file exists.
    EXPECT_EQ(map.Resolve(QStringLiteral("\\\\fs\\docs\\client1\\Twin.txt")), root + QStringLiteral("/Client1/Twin.txt"));
    // A missing name stays as mapped, and so does everything below it.
    EXPECT_EQ(map.Resolve(QStringLiteral("\\\\fs\\docs\\gone\\client1\\x.doc")), root + QStringLiteral("/gone/client1/x.doc"));
    // A '..' part gives no result in Resolve as it does in ToLocal.
    EXPECT_EQ(map.Resolve(QStringLiteral("\\\\fs\\docs\\..\\x")), std::nullopt);
    // A share no entry maps gives nothing.
    EXPECT_EQ(map.Resolve(QStringLiteral("\\\\other\\docs\\x")), std::nullopt);
}

TEST(PlatformPathMap, TheSiteListsPairsFromOneUntilThePairIsIncomplete) {
    TempDir site;
    // Keys match without regard to case and values are trimmed, as pair 2 shows. Windows3 has no
    // Local3, so reading stops there and the complete pair 4 is never reached, which leaves two
    // entries.
    site.Write(QStringLiteral("QOR32.INI"),
               "[Database Paths]\r\nMain=/data/\r\n[Path Map]\r\nWindows1=\\\\fileserver\\corvane\r\nLocal1=/mnt/corvane\r\n"
               "windows2 = C:\\Corvane\\Scans \r\nLOCAL2=/srv/scans\r\nWindows3=E:\\\r\nWindows4=F:\\\r\nLocal4=/mnt/f\r\n");
    const PathMap map = PathMap::FromSite(site.Path());
    ASSERT_EQ(map.Entries().size(), 2);
    EXPECT_EQ(map.Entries()[1].windows, QStringLiteral("C:\\Corvane\\Scans"));
    EXPECT_EQ(map.Entries()[1].local, QStringLiteral("/srv/scans"));
    // A folder with no QOR32.INI gives an empty map rather than an error.
    EXPECT_TRUE(PathMap::FromSite(TempDir().Path()).IsEmpty());
}

}  // namespace
}  // namespace veranth::platform
