/*
 * Checks RunSupportPasswordGate. It calls the prompt callback only when the site has a support
 * password. Only a true answer unhides the database menu items and sets passwordAccepted. Display
 * counts how often the prompt runs and returns a fixed answer.
 */
#include "app/support_gate.h"

#include "platform/support_password.h"
#include "tests/support/session_fixture.h"

#include <gtest/gtest.h>

namespace veranth::app {
namespace {

class AppSupportGate : public ::testing::Test {
protected:
    testing::SessionFixture f;
    db::Session& s = f.session;
    int shown = 0;
    void Display(bool answer) {
        RunSupportPasswordGate(s, [&] {
            ++shown;
            return answer;
        });
    }
};

// With no password set, the gate never prompts. Instead it shows one information message naming
// the site folder and the command that sets a password.
TEST_F(AppSupportGate, ASiteWithoutASupportPasswordSaysSoAndHowOneIsSet) {
    Display(true);
    EXPECT_EQ(shown, 0) << "no password could be right, so none is asked for";
    ASSERT_EQ(f.Messages().size(), 1);
    const QString message = f.Messages()[0];
    EXPECT_TRUE(message.contains(QStringLiteral("No support password is set"))) << message.toStdString();
    EXPECT_TRUE(message.contains(f.SiteDir())) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("veranth-cli support-password set"))) << message.toStdString();
    EXPECT_EQ(f.prompter.Records()[0].icon, platform::MessageIcon::Information);
    EXPECT_FALSE(s.menus.Visible(QStringLiteral("mnuDBOpen")));
    EXPECT_FALSE(s.passwordAccepted);
}

TEST_F(AppSupportGate, ASiteWithOneAsksAndAWrongAnswerSaysNothing) {
    // A wrong answer shows no message and leaves the menus hidden. The gate can run again, and a
    // right answer then shows both menu items.
    ASSERT_TRUE(platform::SupportPasswordChecker(f.SiteDir()).Set(QStringLiteral("Open Sesame")));
    Display(false);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(f.Messages().isEmpty());
    EXPECT_FALSE(s.menus.Visible(QStringLiteral("mnuDBOpen")));
    Display(true);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(s.menus.Visible(QStringLiteral("mnuDBOpen")));
    EXPECT_TRUE(s.menus.Visible(QStringLiteral("mnuDBNew")));
    EXPECT_TRUE(s.passwordAccepted);
}

}  // namespace
}  // namespace veranth::app
