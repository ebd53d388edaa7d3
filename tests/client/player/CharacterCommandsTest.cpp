// The character list, covenant choices, random names, parsing and deleting
// saved characters.
#include "client/player/CharacterCommands.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/core/Random.h"
#include "engine/data/NameGenerator.h"
#include "support/TestEntityMirror.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

class CharacterCommandsTest : public ::testing::Test {
protected:
    // The member initialisers (the test world, the client and the name generator) have already run
    // when this body registers the game client's commands, so the commands are registered against
    // a live world.
    CharacterCommandsTest() { GameClient::registerCommands(); }
    // The body runs before the members are destroyed, so the GameClient singleton is torn down
    // while the Client and the TestWorld still exist, and the next test starts from a fresh
    // client.
    ~CharacterCommandsTest() override { GameClient::destroy(); }

    // Saves a character of that level and class.
    void saveCharacter(const std::string& name, int level, int classId, const std::string& covenantName)
    {
        // PlayerClient::save needs an entity mirror with health, so a full-health test mirror is
        // registered under entity number 3, the same number the player is pointed at below.
        auto mirror = std::make_unique<TestEntityMirror>();
        mirror->setMaxHealth(10);
        mirror->setHealth(10);
        GameClient::get().setEntity(3, std::move(mirror));
        PlayerCovenantClient covenant;
        covenant.name = covenantName;
        PlayerClient player;
        player.setPlayerEntityNumber(3);
        player.setName(name);
        player.stats.set(PlayerClient::kStatLevel, level);
        player.stats.set(PlayerClient::kStatClass, classId);
        // A fatal assertion inside this void helper returns only from saveCharacter; the calling
        // test goes on and shows the failure through its own later checks.
        ASSERT_TRUE(player.save(&covenant, name));
    }
    // Resolves a name inside the world's temporary folder, where the saves are written; for
    // example, user("chars/Bera.chr") is the file saveCharacter("Bera", ...) produced.
    std::filesystem::path user(const std::string& name) const { return world.temp.path() / name; }
    // Returns an empty string for an unset variable as well as for an empty one, so a check of ""
    // cannot tell the two apart.
    std::string var(const char* name) const
    {
        const UserVar* v = world.vars.findVar(name);
        return v ? v->getString() : "";
    }

    // Declared before the client so that the world is built first and destroyed last.
    TestWorld world{true, false};
    Client client;
    NameGenerator names;
};

} // namespace

TEST_F(CharacterCommandsTest, CharacterListSurvivesDamagedFiles)
{
    // With no save written yet, the listing must come back empty.
    std::vector<ListEntry> list;
    CharacterCommands::getAvailableCharacters(list);
    EXPECT_TRUE(list.empty());

    saveCharacter("Aldric", 7, 3, "Red Hand");
    saveCharacter("Bera", 2, 0, "Oak");
    // Cutting the file to half its bytes, for example 200 to 100, leaves a name that is still
    // listed but a body that no longer reads.
    std::vector<uint8_t> bytes = readFileBytes(user("chars/Bera.chr"));
    bytes.resize(bytes.size() / 2);
    writeFileBytes(user("chars/Bera.chr"), bytes);
    // The log is cleared so that the count check below sees only what the second listing writes,
    // not the messages from the saves.
    world.log.clear();
    CharacterCommands::getAvailableCharacters(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].value, "Aldric");
    // An rfind from position 0 can match only at the start, so this is a prefix test: covenant in
    // brackets after the name, then the level on its own line.
    EXPECT_EQ(list[0].name.rfind("Aldric (Red Hand)\n  level 7 ", 0), 0u) << list[0].name;
    EXPECT_EQ(list[1].value, "Bera");
    // By name and why: never the class or level of a fresh mirror.
    EXPECT_TRUE(list[1].name.starts_with("Bera\n  its file is damaged (") && list[1].name.ends_with(")"))
        << list[1].name;
    EXPECT_TRUE(world.log.contains("chars/Bera.chr: ", 2));

    // parseCharacter reads the PlayerName variable and writes ParsedCharacterLevel; for a damaged
    // file it also writes StartMessage, which the start screen shows.
    world.vars.setVar("PlayerName", "Aldric");
    CharacterCommands::parseCharacter({});
    EXPECT_EQ(var("ParsedCharacterLevel"), "7");
    world.vars.setVar("PlayerName", "Bera");
    CharacterCommands::parseCharacter({});
    EXPECT_EQ(var("ParsedCharacterLevel"), "not known");
    EXPECT_TRUE(
        var("StartMessage").starts_with("Cannot start Bera: its character file chars/Bera.chr is damaged ("))
        << var("StartMessage");
}

TEST_F(CharacterCommandsTest, CovenantChoicesFollowTheRules)
{
    GameRules& rules = GameData::get().mutableRules();
    struct Row {
        int min, max;
        std::vector<std::string> names;
    };
    // Row {2, 4} gives "Random" plus one entry per count from 2 to 4; row {3, 2} has its minimum
    // above its maximum and leaves only "Random".
    const Row rows[] = {{2, 4, {"Random", "2 covenants", "3 covenants", "4 covenants"}}, {3, 2, {"Random"}}};
    for (const Row& row : rows) {
        rules.minAiCovenants = row.min;
        rules.maxAiCovenants = row.max;
        std::vector<ListEntry> list;
        CharacterCommands::getNumCovenantOptions(list);
        std::vector<std::string> names;
        std::vector<std::string> values;
        for (const ListEntry& e : list) {
            names.push_back(e.name);
            values.push_back(e.value);
        }
        EXPECT_EQ(names, row.names) << row.min << "-" << row.max;
        // Every row yields at least the "Random" entry, so front() is always valid here; that
        // entry's value is "0".
        EXPECT_EQ(values.front(), "0");
        // Only the first row has counts, each stored as its own number in text.
        if (values.size() > 1) {
            EXPECT_EQ(values, (std::vector<std::string>{"0", "2", "3", "4"}));
        }
    }
}

TEST_F(CharacterCommandsTest, RandomNameLeavesTheWorldStreamAlone)
{
    // Streams 0 and 4 get distinct known states, so the checks below can see which stream the name
    // draw advanced.
    Random::setState(0, 1234);
    Random::setState(4, 99);
    world.vars.setVar("PlayerClass", "$$ClassMage$$");
    CharacterCommands::randomPlayerName({});
    EXPECT_FALSE(var("PlayerName").empty());
    EXPECT_EQ(Random::getState(0), 1234u);
    EXPECT_NE(Random::getState(4), 99u);

    // The list follows the class: priests draw women's names, mages and an
    // unknown class men's.
    constexpr uint32_t kSeed = 4321;
    // Reproduces one draw: it reseeds stream 4, takes its next value and picks from the named
    // list, so equal seeds give equal names.
    const auto drawn = [this](const char* list) {
        Random::setState(4, kSeed);
        return names.generateName(list, Random::next(4));
    };
    const std::string male = drawn("npcsMale");
    const std::string female = drawn("npcsFemale");
    // If both lists gave the same name for this seed, the loop could not tell which list
    // randomPlayerName chose.
    ASSERT_NE(male, female);
    for (const auto& [playerClass, expected] :
         {std::pair<const char*, std::string>{"$$ClassPriest$$", female},
          {"$$ClassMage$$", male},
          {"$$ClassNobody$$", male}}) {
        world.vars.setVar("PlayerClass", playerClass);
        // Reseeding before each call makes randomPlayerName use the same first value of stream 4
        // that drawn() used.
        Random::setState(4, kSeed);
        CharacterCommands::randomPlayerName({});
        EXPECT_EQ(var("PlayerName"), expected) << playerClass;
    }
}

TEST_F(CharacterCommandsTest, DeleteTakesEveryFileOfTheNameRuleOnly)
{
    saveCharacter("Aldric", 3, 0, "Oak");
    // Adds the history file, which shows up below as chars/Aldric.his.
    PlayerCovenantClient().saveHistory("Aldric");
    // Files sharing Aldric's name must go with him; chars/x.chr and the top-level x.chr are there
    // for the "../x" case.
    for (const char* other : {"chars/Aldric.map", "chars/Aldric.wld", "chars/x.chr", "x.chr"}) {
        writeFileBytes(user(other), {1, 2, 3});
    }
    const auto exists = [this](const char* name) { return std::filesystem::exists(user(name)); };
    // Upper-cased, so the final check shows that deleting "Aldric" clears the resume entry despite
    // the different case.
    world.vars.setVar("resumeGameChar", "ALDRIC");

    // Names the rule refuses delete nothing; "../x" is read as "x".
    for (const char* refused : {"../Aldric*", "a<b"}) {
        world.vars.setVar("PlayerName", refused);
        CharacterCommands::deleteCharacter({});
        EXPECT_TRUE(exists("chars/Aldric.chr")) << refused;
        EXPECT_EQ(var("resumeGameChar"), "ALDRIC") << refused;
    }
    world.vars.setVar("PlayerName", "../x");
    CharacterCommands::deleteCharacter({});
    EXPECT_FALSE(exists("chars/x.chr"));
    EXPECT_TRUE(exists("x.chr")) << "nothing outside chars/";

    // A characters' folder it may not write in: nothing of Aldric is
    // deleted, Continue keeps him, and Load character says why.
    std::filesystem::permissions(user("chars"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        // Only the delete runs inside this scope, so the UsersRights object ends before the
        // folder's permissions are restored.
        const UsersRights asUser;
        world.vars.setVar("PlayerName", "Aldric");
        CharacterCommands::deleteCharacter({});
    }
    // Write access is restored at once, so the rest of the test and the world's cleanup can change
    // chars/.
    std::filesystem::permissions(user("chars"), std::filesystem::perms::owner_all);
    // EACCES is the error the platform gives when a file is removed from a folder the user may
    // only read and enter.
    EXPECT_EQ(var("StartMessage"),
              "Cannot delete Aldric (chars/Aldric.chr: " + std::string(std::strerror(EACCES)) +
                  ").\nNothing of it is deleted: let the game read and write its folder, "
                  "then try again.");
    for (const char* kept :
         {"chars/Aldric.chr", "chars/Aldric.his", "chars/Aldric.map", "chars/Aldric.wld"}) {
        EXPECT_TRUE(exists(kept)) << kept;
    }
    EXPECT_EQ(var("resumeGameChar"), "ALDRIC");

    // A save that stands unfinished (its map cannot be put in place) would
    // bring Aldric's files back: Delete deletes nothing and says why, as the
    // starts do. Once the save can be finished, Delete finishes it first,
    // and nothing of Aldric comes back at the next start.
    std::filesystem::remove(user("chars/Aldric.map"));
    // Writing a file inside chars/Aldric.map turns that path into a folder, so the finished map in
    // the .tmp file cannot be moved into place.
    world.temp.write("chars/Aldric.map/in the way", "");
    world.temp.write("chars/Aldric.map.tmp", "the saved map");
    // The journal lists chars/Aldric.map as part of an unfinished save set that a start would try
    // to complete.
    world.temp.write("save.jnl", "Gloamreach save journal 1\nchars/Aldric.map\nend 1\n");
    world.vars.setVar("PlayerName", "Aldric");
    CharacterCommands::deleteCharacter({});
    EXPECT_EQ(var("StartMessage").rfind("The last save could not be finished (chars/Aldric.map: ", 0), 0u)
        << var("StartMessage");
    for (const char* kept :
         {"chars/Aldric.chr", "chars/Aldric.his", "chars/Aldric.map.tmp", "chars/Aldric.wld"}) {
        EXPECT_TRUE(exists(kept)) << kept;
    }
    EXPECT_EQ(var("resumeGameChar"), "ALDRIC");
    // Once the folder is gone, the pending map can be put in place, so the next delete can finish
    // the save first.
    std::filesystem::remove_all(user("chars/Aldric.map"));

    // PlayerName is still "Aldric", set before the previous attempt.
    CharacterCommands::deleteCharacter({});
    EXPECT_EQ(var("StartMessage"), "");
    // Runs the recovery that a start performs; none of Aldric's files, the pending map or the
    // journal may come back.
    world.files.recoverSaveSet();
    for (const char* gone : {"chars/Aldric.chr", "chars/Aldric.his", "chars/Aldric.map", "chars/Aldric.wld",
                             "chars/Aldric.map.tmp", "save.jnl"}) {
        EXPECT_FALSE(exists(gone)) << gone;
    }
    EXPECT_EQ(var("resumeGameChar"), "");
}
