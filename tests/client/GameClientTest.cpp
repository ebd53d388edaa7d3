/*
 * Tests the game client singleton: what registering its commands creates, the order in which the
 * character-name check refuses names, and when automatic saves happen. The fixture builds a file
 * system over the game data and a temporary user folder, plus command, user-variable and database
 * systems, and destroys the singleton after each test so that the next one registers afresh.
 * load() marks the client loaded by feeding it an empty state message. savesOver() steps the
 * client in equal time slices and records the steps that raised the automatic save count.
 */
#include "client/GameClient.h"
#include "client/Client.h"
#include "client/StateMessage.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class GameClientTest : public ::testing::Test {
protected:
    // The file system's user root is the temporary directory, and user is declared before files so
    // it already exists when files is built.
    GameClientTest() : files(gameDataPath(), user.path().string()) {}
    ~GameClientTest() override { GameClient::destroy(); }

    // Loaded by a first (empty) state message.
    void load()
    {
        StateMessage state;
        GameClient::get().readStateUpdate(state);
        ASSERT_TRUE(GameClient::get().isLoaded());
    }
    // The updates (1-based) in which an automatic save happened.
    std::vector<int> savesOver(int updates, float seconds)
    {
        std::vector<int> at;
        // Counts changes rather than totals, so a step that raised the count by more than one is
        // still listed once.
        unsigned saves = GameClient::get().getAutomaticSaveCount();
        for (int i = 1; i <= updates; ++i) {
            GameClient::get().update(seconds);
            if (GameClient::get().getAutomaticSaveCount() != saves) {
                saves = GameClient::get().getAutomaticSaveCount();
                at.push_back(i);
            }
        }
        return at;
    }

    LogCapture log;
    TempDir user;
    FileSystem files;
    CommandSystem commands;
    UserVarSystem vars;
    Database database;
};

} // namespace

TEST_F(GameClientTest, MissingGameSystemLeavesNoSoundsNoThemeNoFade)
{
    GameClient::registerCommands();
    // Without a GameSystem entry in the data, the client logs this and leaves every sound index at
    // -1, the theme name empty, the fade time 0 and the precache list empty.
    EXPECT_TRUE(log.contains("GameSystem database entry not found!", 3));
    for (int i = 0; i < GameClient::kSoundCount; ++i) {
        EXPECT_EQ(GameClient::get().getSound(i).getIndex(), -1);
    }
    EXPECT_TRUE(GameClient::get().getThemeMusicName().empty());
    EXPECT_EQ(GameClient::get().getMusicFadeTime(), 0.0f);
    EXPECT_TRUE(GameClient::get().getPrecache().empty());
}

TEST_F(GameClientTest, RegisteringTwiceMakesOneGameClient)
{
    GameClient::registerCommands();
    GameClient* first = GameClient::instance();
    // A second registration keeps the first instance and leaves an already set variable alone,
    // while a variable that was never set still reads its default of "1".
    vars.setVar("autoSaveTime", "42");
    GameClient::registerCommands();
    EXPECT_EQ(GameClient::instance(), first);
    EXPECT_EQ(getUserVarString("autoSaveTime"), "42");
    EXPECT_EQ(getUserVarString("ui_drawPlayerHelmet"), "1");
    EXPECT_TRUE(static_cast<bool>(commands.findCheckFunction("verifyCharName")));
}

TEST_F(GameClientTest, VerifyCharNameOrderAndRule)
{
    GameClient::registerCommands();
    auto check = commands.findCheckFunction("verifyCharName");
    ASSERT_TRUE(static_cast<bool>(check));
    // LastError is cleared before each check so that a message from an earlier call is never read;
    // the lambda returns "ok" or the new error.
    auto refusal = [&](const char* covenant, const char* player) {
        vars.setVar("CovenantName", covenant);
        vars.setVar("PlayerName", player);
        vars.setVar("LastError", "");
        bool ok = check();
        return ok ? std::string("ok") : getUserVarString("LastError");
    };
    // The covenant name is tested first: with both names empty, it is the covenant error that
    // comes back.
    EXPECT_EQ(refusal("", ""), "$$ErrorCovenantNameEmpty$$");
    EXPECT_EQ(refusal("Red Hand", ""), "$$ErrorCharacterNameEmpty$$");
    EXPECT_EQ(refusal("Red Hand", "a/b"), "$$ErrorCharacterNameInvalid$$");
    EXPECT_EQ(refusal("Red Hand", "../x"), "$$ErrorCharacterNameInvalid$$");
    // 21 characters are refused while 20 are accepted below, so 20 is the longest name allowed.
    EXPECT_EQ(refusal("Red Hand", std::string(21, 'a').c_str()), "$$ErrorCharacterNameInvalid$$");
    EXPECT_EQ(refusal("Red/Hand", "Aldric"), "$$ErrorCovenantNameInvalid$$");
    EXPECT_EQ(refusal("Red Hand", std::string(20, 'a').c_str()), "ok");
    EXPECT_EQ(refusal("Red Hand", "Aldric"), "ok");
    user.write("chars/Aldric.chr", "x");
    EXPECT_EQ(refusal("Red Hand", "Aldric"), "$$ErrorCharacterNameUsed$$");
    // A file that cannot be looked at (a loop of links) may be a character.
    std::filesystem::create_symlink("Bera.chr", user.path() / "chars" / "Bera.chr");
    // The link points to itself, so it cannot be followed, yet the name still counts as used.
    EXPECT_EQ(refusal("Red Hand", "Bera"), "$$ErrorCharacterNameUsed$$");
    EXPECT_EQ(refusal("Red Hand", "O'Neil-2"), "ok");
}

TEST_F(GameClientTest, AutosavePeriods)
{
    GameClient::registerCommands();
    vars.setVar("autoSaveTime", "1");
    // Not loaded: no autosave.
    EXPECT_TRUE(savesOver(8, 0.25f).empty());
    load();
    // With a 1 s period and 0.25 s steps, a save comes every fourth step: the first at step 5, the
    // period having started at step 1.
    EXPECT_EQ(savesOver(13, 0.25f), (std::vector<int>{5, 9, 13}));

    GameClient::destroy();
    vars.setVar("autoSaveTime", "0");
    GameClient::registerCommands();
    load();
    // A period of 0 turns autosave off, so 40 steps of 0.25 s (10 s) give no save.
    EXPECT_TRUE(savesOver(40, 0.25f).empty());
}

TEST_F(GameClientTest, ShorterPeriodTakesEffectAfterTheRunningOne)
{
    GameClient::registerCommands();
    vars.setVar("autoSaveTime", "300");
    load();
    GameClient::get().update(1.0f); // starts the 300 s period
    EXPECT_TRUE(savesOver(100, 1.0f).empty());
    // After the starting update, 100 s have passed. In the next call, step i is 100 + i s into the
    // running period, so it ends at step 200 (300 s). The new 60 s period then gives saves at
    // steps 260 and 320.
    vars.setVar("autoSaveTime", "60");
    // The running period ends 300 s after it started; then every 60 s.
    EXPECT_EQ(savesOver(320, 1.0f), (std::vector<int>{200, 260, 320}));
}
