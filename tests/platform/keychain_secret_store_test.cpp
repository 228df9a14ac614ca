#include "platform/keychain_secret_store.h"

#include "tests/support/temp_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace veranth::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// A machine with no secret service (a bare server, CI): the session bus is pointed at nothing, so
// whatever the desktop of the machine running the tests, no real store is reached.
TEST(PlatformKeychainSecretStore, WithoutASecretServiceNothingIsKeptAnywhere) {
    TempDir home;
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + home.File(QStringLiteral("no-bus")));
    const ScopedEnv config("XDG_CONFIG_HOME", home.File(QStringLiteral("config")));
    const ScopedEnv data("XDG_DATA_HOME", home.File(QStringLiteral("data")));
    const ScopedEnv homeDir("HOME", home.Path());

    KeychainSecretStore store(QStringLiteral("VeranthTest"), std::chrono::seconds(20));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(store.Write(QStringLiteral("file /srv/secret.mdb"), QStringLiteral("Dunes-7fq")));
    EXPECT_FALSE(store.Answering());
    EXPECT_EQ(store.Read(QStringLiteral("file /srv/secret.mdb")), std::nullopt);
    store.Remove(QStringLiteral("file /srv/secret.mdb"));
    EXPECT_LT(clock.elapsed(), 20000) << "a missing service is not waited for to the end";

    // The keychain library's own fallback would be a plain-text file under the user's folders.
    EXPECT_FALSE(testing::AllFileBytes(home.Path()).contains("Dunes-7fq"));
    EXPECT_TRUE(QDir(home.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace veranth::platform
