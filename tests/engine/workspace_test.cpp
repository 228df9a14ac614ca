/*
 * Tests the engine's workspaces: transactions that nest and reach every open database, including a
 * second object on one file and a database opened mid-transaction, the choice of the default
 * workspace, account checks against a workgroup file, database passwords asked at open, and how
 * the connect prefix routes an open to a registered kind of database. Failures are checked by the
 * error number raised and, where shown, by the engine's errors collection.
 */
#include "engine_fixture.h"

#include "engine/conversions.h"

using namespace veranth::engine;
using namespace veranth::engine::testing;

namespace {

class EngineWorkspace : public EngineFixture {};

std::int64_t countOf(Database& db, const QString& table) { return db.tableDefs().item(table)->recordCount(); }

// Trace: main gets Outer (1 row); Inner goes in through sameFile, so main counts 2; the inner
// rollback leaves 1; commitTrans only merges the next inner level, late row included, into the
// outer one, so the final rollback empties both files.
TEST_F(EngineWorkspace, TransactionsSpanEveryDatabaseAndNest) {
    auto main = newDatabase(QStringLiteral("main"));
    auto local = newDatabase(QStringLiteral("local"));
    addClientsTable(*main);
    addClientsTable(*local);
    // A second Database object on main's file; rows added through it show up in counts taken
    // through main.
    auto sameFile = engine.openDatabase(path("main"));  // a second object on one file
    auto ws = engine.defaultWorkspace();

    ws->beginTrans();
    addClient(*main, QStringLiteral("Outer"));
    addClient(*local, QStringLiteral("Outer"));
    ws->beginTrans();
    addClient(*sameFile, QStringLiteral("Inner"));
    EXPECT_EQ(countOf(*main, QStringLiteral("Clients")), 2);  // seen through the shared file
    ws->rollback();                                           // undoes the inner level only
    EXPECT_EQ(countOf(*main, QStringLiteral("Clients")), 1);
    ws->beginTrans();
    auto late = engine.openDatabase(path("local"));  // joins the open transaction
    addClient(*late, QStringLiteral("Late"));
    ws->commitTrans();
    ws->rollback();  // the outer level takes everything back, in both files
    EXPECT_EQ(countOf(*main, QStringLiteral("Clients")), 0);
    EXPECT_EQ(countOf(*local, QStringLiteral("Clients")), 0);
    EXPECT_EQ(errorNumberOf([&] { ws->commitTrans(); }), err::kNoTransaction);

    engine.beginTrans();  // the engine's calls act on the default workspace
    addClient(*main, QStringLiteral("Kept"));
    engine.commitTrans();
    // Reopening the file shows the row was committed to disk and not just kept in the open object.
    EXPECT_EQ(countOf(*engine.openDatabase(path("main")), QStringLiteral("Clients")), 1);
}

TEST_F(EngineWorkspace, FirstAppendedWorkspaceIsTheDefault) {
    auto mainWs = engine.createWorkspace(QStringLiteral("MainWS"), QStringLiteral("admin"), QString());
    engine.workspaces().append(mainWs);
    EXPECT_EQ(engine.defaultWorkspace()->name(), QStringLiteral("MainWS"));
    // Workspaces are looked up without regard to case.
    EXPECT_EQ(engine.workspaces().item(QStringLiteral("mainws"))->userName(), QStringLiteral("admin"));
}

TEST_F(EngineWorkspace, WorkgroupAccountsAreChecked) {
    engine.setSystemDB(path("qor.mdw"));
    // The workgroup file does not exist yet, so no workspace can be made.
    EXPECT_EQ(errorNumberOf([&] { engine.createWorkspace("W", "admin", ""); }), err::kSecurityFileNotFound);
    engine.createWorkgroup(path("qor.mdw"));
    engine.setWorkgroupUser(path("qor.mdw"), QStringLiteral("Jones"), QStringLiteral("s3cret"));
    EXPECT_NO_THROW(engine.createWorkspace("W", "admin", ""));
    // The account name matches regardless of case, but the workspace keeps the name as typed.
    EXPECT_EQ(engine.createWorkspace("W", "JONES", "s3cret")->userName(), QStringLiteral("JONES"));
    EXPECT_EQ(errorNumberOf([&] { engine.createWorkspace("W", "Jones", "wrong"); }), err::kBadAccount);
    EXPECT_EQ(errorNumberOf([&] { engine.createWorkspace("W", "nobody", ""); }), err::kBadAccount);
    EXPECT_EQ(engine.errors().item(0).number, err::kBadAccount);
    engine.setSystemDB(QString());
    // With no workgroup file set, the account made in it is no longer known.
    EXPECT_EQ(errorNumberOf([&] { engine.createWorkspace("W", "Jones", "s3cret"); }), err::kBadAccount);
}

TEST_F(EngineWorkspace, DatabasePasswordIsAskedAtOpen) {
    addClientsTable(*newDatabase());
    engine.setDatabasePassword(path("main.mdb"), QString(), QStringLiteral("pw"));
    // With a password set, opening without one or with the wrong one is refused.
    EXPECT_EQ(errorNumberOf([&] { engine.openDatabase(path("main")); }), err::kBadPassword);
    EXPECT_EQ(errorNumberOf([&] { engine.openDatabase(path("main"), 0, false, QStringLiteral(";pwd=nope")); }), err::kBadPassword);
    auto db = engine.openDatabase(path("main"), 0, false, QStringLiteral(";pwd=pw"));
    // connect() gives back the connect string exactly as passed.
    EXPECT_EQ(db->connect(), QStringLiteral(";pwd=pw"));
    db->close();
    engine.setDatabasePassword(path("main.mdb"), QStringLiteral("pw"), QString());
    EXPECT_TRUE(engine.openDatabase(path("main"))->connect().isEmpty());
}

}  // namespace

namespace {

// A kind that only shows it was asked.
class RefusingKind : public veranth::engine::DatabaseKind {
public:
    // Claims only the "Text" prefix, compared without regard to case.
    bool handles(const QString& prefix) const override { return prefix.compare(QStringLiteral("Text"), Qt::CaseInsensitive) == 0; }
    std::shared_ptr<veranth::engine::Database> open(const std::shared_ptr<veranth::engine::EngineContext>&, const QString& name,
                                                    bool, bool, const QString&) override {
        // Always fails, so the error number and the "text:" in the description show that the open
        // reached this kind.
        throw veranth::engine::EngineError(veranth::engine::err::kFileNotFound, QStringLiteral("text:") + name);
    }
};

TEST_F(EngineWorkspace, ConnectPrefixChoosesTheKindOfDatabase) {
    // An unknown prefix has no kind to open it, and the ODBC source cannot be reached.
    EXPECT_EQ(errorNumberOf([&] { engine.openDatabase(dir.path(), 0, false, QStringLiteral("Btrieve;")); }), err::kIsamNotFound);
    EXPECT_EQ(errorNumberOf([&] { engine.openDatabase(QString(), 1, false, QStringLiteral("ODBC;DSN=Sales;")); }),
              err::kOdbcConnectionFailed);
    // The prefix, without its semicolon, becomes the database's version.
    EXPECT_EQ(engine.openDatabase(dir.path(), 0, false, QStringLiteral("Paradox 4.X;"))->version(), QStringLiteral("Paradox 4.X"));
    engine.registerDatabaseKind(std::make_shared<RefusingKind>());
    EXPECT_EQ(errorNumberOf([&] { engine.openDatabase(QStringLiteral("folder"), 0, false, QStringLiteral("TEXT;")); }),
              err::kFileNotFound);
    EXPECT_EQ(engine.errors().item(0).description, QStringLiteral("Could not find file 'text:folder'."));
}

}  // namespace
