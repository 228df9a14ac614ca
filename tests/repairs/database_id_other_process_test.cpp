// Convert Database ID while another workstation reads one of the three files.
#include "repairs/database_id.h"

#include "engine/errors.h"
#include "engine/workspace.h"
#include "tests/engine/other_process.h"
#include "tests/repairs/repair_fixture.h"

#include <gtest/gtest.h>

namespace veranth::repairs {
namespace {

using testing::RepairFixture;

QMap<QString, testing::DatabaseContents> ContentsOfSite(const fixtures::CorvanePaths& paths) {
    engine::DBEngine reader;
    return {{QStringLiteral("main"), testing::ContentsOf(*reader.openDatabase(paths.main))},
            {QStringLiteral("letters"), testing::ContentsOf(*reader.openDatabase(paths.letters))},
            {QStringLiteral("ctp"), testing::ContentsOf(*reader.openDatabase(paths.ctp))}};
}

// A read lock given up within the engine's busy timeout only delays the commit, and all three
// files are converted; one held past it fails the run as a whole, naming the file, and none is.
TEST(DatabaseIdOtherProcess, AReadOnTheCtpFileDelaysTheConversionOrFailsAllOfIt) {
    const struct {
        const char* name;
        int holdSeconds;
        bool converted;
    } cases[] = {{"released within the busy timeout", 1, true}, {"held past it", 30, false}};
    for (const auto& c : cases) {
        RepairFixture f(true);
        const auto before = ContentsOfSite(f.paths);
        UtilityResult result;
        {
            engine::testing::ReaderProcess workstation(f.paths.ctp, c.holdSeconds);
            AbortRequest abort;
            result = ConvertDatabaseID(f.session, 345, abort);
        }
        EXPECT_EQ(f.session.workspace->transactionLevel(), 0) << c.name;
        const auto after = ContentsOfSite(f.paths);
        if (c.converted) {
            EXPECT_EQ(result.status, UtilityResult::Status::Done) << c.name << ": " << result.description.toStdString();
            for (const QString& file : {QStringLiteral("main"), QStringLiteral("letters"), QStringLiteral("ctp")})
                EXPECT_NE(after.value(file), before.value(file)) << c.name << ": " << file.toStdString() << " not converted";
            EXPECT_EQ(f.Scalar(QStringLiteral("SELECT BranchID FROM SystemOptions")), QStringLiteral("345"));
        } else {
            EXPECT_EQ(result.status, UtilityResult::Status::Failed) << c.name;
            EXPECT_EQ(result.number, engine::err::kLocked) << c.name;
            EXPECT_TRUE(result.description.contains(QStringLiteral("CTPqor.mdb"))) << result.description.toStdString();
            EXPECT_TRUE(after == before) << c.name << ": some file was converted";
        }
    }
}

}  // namespace
}  // namespace veranth::repairs
