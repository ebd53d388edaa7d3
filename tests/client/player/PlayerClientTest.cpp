// The local player mirror: the player section applied, the join sections,
// the character file with its version gates and refusals, hotkeys and the
// client's game start.
#include "client/player/PlayerClient.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/StateMessage.h"
#include "client/mirrors/InventoryClient.h"
#include "client/mirrors/QuestClient.h"
#include "client/mirrors/RecruitClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/core/ByteBuffer.h"
#include "game/entities/Player.h"
#include "support/CharacterFileWriter.h"
#include "support/ClientMessageBytes.h"
#include "support/FixedGateSource.h"
#include "support/RecordingClientUi.h"
#include "support/TestEntityMirror.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace CMB = ClientMessageBytes;

namespace {

// Tests for PlayerClient, the local player mirror, driven through the real Client and GameClient
// singletons. The fixture registers commands, installs a recording UI and catches on-screen text
// events. Its section() helper writes a whole player section that readServerUpdate must consume
// exactly, and SectionValues picks the few fields a test varies. The tests apply sections, save
// and load character files across version gates, check hotkeys, help topics, join sections and the
// client's game start, and check recruit stepping. Entities set on GameClient live until the
// fixture's destructor tears it down, so each test starts with none.
struct SectionValues {
    int32_t number = 5;
    int32_t level = 1;
    int32_t classId = 0;
    int32_t statistic0 = 10;
    int32_t statistic1 = 4;
    std::vector<bool> hints = {false, false};
    std::vector<bool> explored = {true, false, false};
};

class PlayerClientTest : public ::testing::Test {
protected:
    // Commands are registered before the UI is installed. The text sink appends every text event
    // to texts, so tests can check exactly which lines reached the screen.
    PlayerClientTest()
    {
        GameClient::registerCommands();
        ui.install(client.getUi());
        client.setTextEventSink([this](const ClientTextEvent& e) { texts.push_back(e); });
    }
    // Destroying the GameClient singleton drops every mirror handed over by addMirror, so no
    // entity leaks into the next test.
    ~PlayerClientTest() override { GameClient::destroy(); }

    // A player section; stat i carries 1000 + i where the section has it.
    ByteBuffer section(const SectionValues& v) const
    {
        // The write order must match what readServerUpdate reads field for field, because apply()
        // fails a successful read that leaves bytes behind. Stat i is written as 1000 + i: stat 89
        // comes from the second list and reads back as 1089.
        ByteBuffer out;
        out.writeInt(v.number);
        out.writeInt(int32_t(-1));
        out.writeInt(int32_t(0));
        out.writeInt(int32_t(0));
        for (int i = 0; i < 10; ++i)
            out.writeInt(1000 + i);
        // Stats here go in the section's own order, not by number, and the level sits between stat
        // 78 and stat 88.
        for (int s : {80, 81, 83, 85, 86, 87, 76, 70, 78})
            out.writeInt(1000 + s);
        out.writeInt(v.level);
        for (int s : {88, 89, 77, 93, 94, 95})
            out.writeInt(1000 + s);
        out.writeInt(v.classId);
        for (int s : {96, 98, 99, 100, 101, 102, 110})
            out.writeInt(1000 + s);
        // The first position comes back as returnPosition (1, 10, 20) in the first test.
        out.writeZonePosition(ZonePosition(1, 10.0f, 20.0f));
        out.writeZonePosition(ZonePosition(2, 30.0f, 40.0f));
        // Stats 10 to 69 follow the positions, so stat 69 reads back as 1069.
        for (int s = 10; s < 70; ++s)
            out.writeInt(1000 + s);
        out.writeInt(uint32_t(0x400));
        InventoryBase().write(out, false);
        out.writeString("Aldric");
        out.writeIntVector({7});
        out.writeInt(v.statistic0);
        out.writeInt(v.statistic1);
        // Statistics 2 to 24 carry their own index as value.
        for (int i = 2; i < 25; ++i)
            out.writeInt(int32_t(i));
        out.writeInt(uint32_t(0));
        // There are six quests, each written by the shared message helper with the same argument
        // 1.
        for (int q = 0; q < 6; ++q)
            CMB::writeQuest(out, 1);
        // There are three values, one per entry of kGates, and only the middle one is 1. The first
        // test reads this back as record 1 activated in both gate lists.
        for (size_t i = 0; i < 3; ++i)
            out.writeInt(uint32_t(i == 1 ? 1 : 0));
        // The 9 here comes back as autoAttackEntity.
        out.writeInt(int32_t(9));
        out.writeBoolVector(v.explored);
        out.writeBoolVector(v.hints);
        out.writeInt(uint32_t(1)); // the inventory's loot groups are the stash
        return out;
    }
    // The mirror's maximum is set before its health. A reference is kept before ownership moves
    // into GameClient, and it stays valid only while GameClient holds that entity number.
    TestEntityMirror& addMirror(int number, int health, int maximum)
    {
        auto mirror = std::make_unique<TestEntityMirror>();
        mirror->setMaxHealth(maximum);
        mirror->setHealth(health);
        TestEntityMirror& kept = *mirror;
        GameClient::get().setEntity(number, std::move(mirror));
        return kept;
    }
    // A failed read may leave bytes unread. A successful one must end exactly at the end of the
    // section.
    bool apply(PlayerClient& player, const SectionValues& v)
    {
        ByteBuffer in = section(v);
        bool ok = player.readServerUpdate(in);
        EXPECT_TRUE(!ok || in.atEnd());
        return ok;
    }
    // Every character file lives under the test world's temporary directory.
    std::filesystem::path user(const std::string& name) const { return world.temp.path() / name; }

    TestWorld world{true, false};
    static inline const std::vector<GateLocation> kGates = {{7, 1}, {7, 2}, {8, 4}};
    FixedGateSource gates{kGates};
    Client client;
    // The four topic names are indexed 0 to 3. Tests use these indices, for example ui.next[0] = 3
    // chains LevelUp to LowHealth.
    RecordingClientUi ui{{"LevelUp", "TutorialFinishedHints", "YourRecruits", "LowHealth"}};
    std::vector<ClientTextEvent> texts;
};

} // namespace

TEST_F(PlayerClientTest, SectionAppliesLevelClassStatisticsHintsAndMirror)
{
    PlayerClient player;
    addMirror(5, 50, 100);
    // The default values give entity number 5, level 1 and class 0, so the mirror added for number
    // 5 becomes the server mirror.
    ASSERT_TRUE(apply(player, {}));
    EXPECT_EQ(player.getServerMirror(), GameClient::get().getEntity(5));
    EXPECT_EQ(player.inventory->getClientOwner(), &player);
    EXPECT_TRUE(ui.buttons.empty()); // level 1 on the first update offers nothing
    EXPECT_EQ(player.stats.get(89), 1089);
    EXPECT_EQ(player.stats.get(69), 1069);
    EXPECT_EQ(player.stats.get(110), 1110);
    EXPECT_EQ(player.statistics.get(2), 2);
    EXPECT_EQ(player.returnPosition, ZonePosition(1, 10.0f, 20.0f));
    EXPECT_EQ(player.getGeneratedName(), "Aldric");
    EXPECT_EQ(player.partyMembers, std::vector<int32_t>{7});
    EXPECT_EQ(player.autoAttackEntity, 9);
    EXPECT_EQ(player.levelGates.getRecords()[1].activated, 1);
    EXPECT_EQ(player.covenantGates.getRecords()[1].activated, 1);
    EXPECT_EQ(ui.classChanges, std::vector<int>{0});

    // Level 2 and the first hint turning true each offer one button. Applying the same section a
    // second time offers nothing more, so only a change triggers a button. Class 3 is reported
    // once.
    SectionValues next;
    next.level = 2;
    next.statistic1 = 0;
    next.hints = {true, false};
    next.classId = 3;
    ASSERT_TRUE(apply(player, next));
    EXPECT_EQ(player.statistics.get(2), 10);
    EXPECT_EQ(ui.buttons, (std::vector<std::string>{"LevelUp", "TutorialFinishedHints"}));
    ASSERT_TRUE(apply(player, next));
    EXPECT_EQ(ui.buttons.size(), 2u);
    EXPECT_EQ(ui.classChanges, (std::vector<int>{0, 3}));
    EXPECT_EQ(client.getKnownClass(), 3);

    // The server stops naming the mirror: it goes, and with it serverMirror.
    GameClient::get().setEntity(5, nullptr);
    EXPECT_EQ(player.getServerMirror(), nullptr);

    // A section cut short changes nothing.
    ByteBuffer cut = section(next);
    std::vector<uint8_t> bytes = cut.bytes();
    bytes.resize(bytes.size() - 5);
    ByteBuffer shorter(bytes);
    player.stats.set(89, 0);
    EXPECT_FALSE(player.readServerUpdate(shorter));
    EXPECT_EQ(player.stats.get(89), 0);
}

TEST_F(PlayerClientTest, HelpTopicsSkipReadOnesAlongTheChain)
{
    PlayerClient player;
    // Marking topic 0 read offers its successor, LowHealth. The later showHelpTopic("LevelUp")
    // skips the read topic along the chain to LowHealth again. After every topic is read, LevelUp
    // offers nothing, and an unknown name offers nothing either.
    ui.next[0] = 3;
    player.setHelpTopicRead(0); // offers the next one
    player.showHelpTopic("LevelUp");
    player.setAllHelpTopicsRead();
    player.showHelpTopic("LevelUp");
    player.showHelpTopic("NoSuchTopic");
    EXPECT_EQ(ui.buttons, (std::vector<std::string>{"LowHealth", "LowHealth"}));

    // The row a saved character had comes back place for place: a topic
    // read since, or no longer in the list, leaves its place empty.
    ui.buttons.clear();
    PlayerClient saved;
    // Trace: 3 is LowHealth. 0 is marked read by readHelpTopics {true}, so it shows "-". 9 is past
    // the four names, so it shows "-". 1 is TutorialFinishedHints.
    saved.offeredHelpTopics = {3, 0, 9, 1};
    saved.readHelpTopics = {true};
    saved.putBackHelpTopics();
    EXPECT_EQ(ui.buttons, (std::vector<std::string>{"put back LowHealth", "put back -", "put back -",
                                                    "put back TutorialFinishedHints"}));
}

TEST_F(PlayerClientTest, HotkeysStayWithinSixtyFourSlots)
{
    PlayerClient player;
    // A fresh player already has a hotkey in slot 0. Index 63 is the last slot accepted, 64 and -1
    // are refused, and the list never grows past 64.
    EXPECT_EQ(player.getHotkey(0).values[0], 1);
    ASSERT_TRUE(player.setHotkey(63, HotkeyRecord{{1, 4, 0, 2}}));
    EXPECT_EQ(player.getHotkeys().size(), 64u);
    EXPECT_EQ(player.getHotkey(10).values[0], 2);
    EXPECT_FALSE(player.setHotkey(64, HotkeyRecord{}));
    EXPECT_FALSE(player.setHotkey(-1, HotkeyRecord{}));
    EXPECT_EQ(player.getHotkeys().size(), 64u);
}

TEST_F(PlayerClientTest, NewCharacterJoinFromTheMirrors)
{
    world.vars.setVar("CovenantName", "Red Hand");
    world.vars.setVar("PlayerName", "Aldric");
    world.vars.setVar("PlayerClass", "$$ClassMage$$");
    // A new game takes its covenant name, player name and class from the world variables. The
    // class variable comes out as 3 in the join bytes.
    ASSERT_TRUE(client.startGame(false));
    ByteBuffer join;
    join.writeInt(uint32_t(4));
    client.getPlayerCovenant()->writeJoinSection(join);
    client.getLocalPlayer()->writeJoinSection(join, 0, 0);
    ByteBuffer expected;
    expected.writeInt(uint32_t(4));
    expected.writeInt(uint32_t(0));
    expected.writeString("Red Hand");
    expected.writeInt(uint32_t(0));
    expected.writeString("Aldric");
    expected.writeInt(uint32_t(3));
    // The 32 bytes are four 4-byte integers plus the two names, each with one extra byte: 16 + 9 +
    // 7.
    EXPECT_EQ(join.size(), 32u);
    EXPECT_EQ(join.bytes(), expected.bytes());
}

// A World loaded after the join (another process's server): the mirror's
// lists count its gates, as the server player's do, and keep what matched.
TEST_F(PlayerClientTest, GateListsFollowAWorldLoadedAfterTheJoin)
{
    PlayerClient player;
    // The world identity builds both gate lists from the current source, which has three gates.
    player.setWorldIdentity(1, 2);
    ASSERT_EQ(player.levelGates.getRecords().size(), kGates.size());
    player.levelGates.getRecords()[1].activated = 1;
    {
        FixedGateSource loaded({{7, 1}, {7, 2}, {8, 4}, {9, 6}});
        // Rebuilding against the four-gate source counts all four gates and keeps gate (7, 2)
        // activated, because it matches by location.
        player.rebuildGateLists();
        EXPECT_EQ(player.levelGates.getRecords().size(), 4u);
        EXPECT_EQ(player.covenantGates.getRecords().size(), 4u);
        EXPECT_EQ(player.levelGates.getActivatedCount(), 1);
        EXPECT_EQ(player.levelGates.getRecords()[1].activated, 1);
    }
    // The scoped source is gone after the brace, so the fixture's source is put back for any later
    // gate lookups.
    GateList::setWorldSource(&gates);
}

TEST_F(PlayerClientTest, CharacterFileRoundTripAndRefusals)
{
    PlayerCovenantClient covenant;
    PlayerClient player;
    // The mirror's health, 60 of 120, is what the save records. The loaded player reports the same
    // values with no mirror at all.
    addMirror(5, 60, 120);
    SectionValues v;
    v.level = 3;
    ASSERT_TRUE(apply(player, v));
    player.setWorldIdentity(11, 22);
    player.exploredLevels = {true, true, false};
    // A hot bar of skills and items, none of them at its own place's index.
    player.setHotkey(2, HotkeyRecord{{1, 5, 0, -1}});
    player.setHotkey(3, HotkeyRecord{{1, 1, 7, -1}});
    player.setHotkey(5, HotkeyRecord{{0, 4, 11, 65539}});
    player.setHotkey(6, HotkeyRecord{{0, 0, -1, 65540}});
    player.activeWeaponSet = 1;
    player.setHelpTopicRead(1);
    // This line lands in the message log, which the save writes into the character file.
    client.addTextEvent("You found a sword", 0, 0, 1, Client::kMessageLogKind, false, true);
    ASSERT_TRUE(player.save(&covenant, "Aldric"));
    std::vector<uint8_t> file = readFileBytes(user("chars/Aldric.chr"));
    ASSERT_FALSE(file.empty());

    // A save that cannot be written logs and keeps the old file.
    std::filesystem::create_directories(user("chars/Aldric.chr.tmp"));
    world.log.clear();
    EXPECT_FALSE(player.save(&covenant, "Aldric"));
    EXPECT_TRUE(world.log.contains("chars/Aldric.chr: cannot be", 3));
    EXPECT_EQ(readFileBytes(user("chars/Aldric.chr")), file);
    std::filesystem::remove_all(user("chars/Aldric.chr.tmp"));

    // Not raiding: the second position is written as none.
    ByteBuffer in(file);
    // The first integer is the version, as the later-version refusal at byte 4 shows. The name and
    // four integers follow it, then the two positions.
    in.readUInt();
    in.readString();
    for (int i = 0; i < 4; ++i)
        in.readUInt();
    in.readZonePosition();
    EXPECT_EQ(in.readZonePosition(), ZonePosition(-1, 0.0f, 0.0f));

    client.clearMessageLog();
    texts.clear();
    PlayerCovenantClient readCovenant;
    PlayerClient read;
    ASSERT_TRUE(read.load("Aldric", &readCovenant));
    EXPECT_TRUE(read.loadedFromFile);
    EXPECT_EQ(read.getGeneratedName(), "Aldric");
    EXPECT_EQ(read.getMaxHealth(), 120);
    EXPECT_EQ(read.getHealth(), 60);
    EXPECT_EQ(read.areaValue, 11u);
    EXPECT_EQ(read.worldValue, 22u);
    EXPECT_EQ(read.stats, player.stats);
    EXPECT_EQ(read.statistics, player.statistics);
    EXPECT_EQ(read.activeWeaponSet, 1);
    ASSERT_EQ(read.getHotkeys().size(), player.getHotkeys().size());
    for (size_t i = 0; i < player.getHotkeys().size(); ++i) {
        EXPECT_TRUE(std::equal(std::begin(read.getHotkeys()[i].values), std::end(read.getHotkeys()[i].values),
                               std::begin(player.getHotkeys()[i].values)))
            << "hot-bar place " << i;
    }
    EXPECT_EQ(read.readHelpTopics, player.readHelpTopics);
    EXPECT_EQ(read.exploredLevels, player.exploredLevels);
    EXPECT_EQ(read.savedLevelGates.getRecords()[1].activated, 1);
    // Read alone (as for the character list) the log shows nothing and the
    // game's own log stays: its lines wait in the mirror.
    EXPECT_EQ(read.messageLog, std::vector<std::string>{"You found a sword"});
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(client.getMessageLog().empty());
    // Started, the character's log replaces what was on screen, once, back
    // at the log's place where the next lines stack.
    client.setTextEventClear([this] { texts.clear(); });
    client.addTextEvent("A line of another game", 0, 0, 30, Client::kMessageLogKind, false, true);
    // This variable names the character that startGame(true) resumes.
    world.vars.setVar("playerName", "Aldric");
    ASSERT_TRUE(client.startGame(true));
    EXPECT_EQ(client.getMessageLog(), std::vector<std::string>{"You found a sword"});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "You found a sword");
    EXPECT_EQ(texts[0].kind, Client::kMessageLogKind);
    EXPECT_EQ(texts[0].x, client.getUi().eventsText().x);
    EXPECT_EQ(texts[0].y, client.getUi().eventsText().y);
    client.endGame();

    // Written again, the file is the same byte for byte.
    addMirror(6, 60, 120);
    read.setPlayerEntityNumber(6);
    read.setWorldIdentity(11, 22);
    read.levelGates.copyActivationFrom(read.savedLevelGates);
    read.covenantGates.copyActivationFrom(read.savedCovenantGates);
    ASSERT_TRUE(read.save(&readCovenant, "Aldric"));
    EXPECT_EQ(readFileBytes(user("chars/Aldric.chr")), file);

    // Every cut of the file, and a later version, is refused with one line
    // naming the file and the byte; the file stays.
    for (size_t cutAt = 0; cutAt < file.size(); ++cutAt) {
        std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<long>(cutAt));
        writeFileBytes(user("chars/Aldric.chr"), part);
        world.log.clear();
        PlayerCovenantClient c;
        PlayerClient p;
        EXPECT_FALSE(p.load("Aldric", &c)) << cutAt;
        EXPECT_EQ(world.log.count(2), 1u) << cutAt;
        EXPECT_TRUE(world.log.contains("chars/Aldric.chr: ", 2)) << cutAt;
        EXPECT_TRUE(world.log.contains(" at byte ", 2)) << cutAt;
        EXPECT_EQ(readFileBytes(user("chars/Aldric.chr")), part);
    }
    std::vector<uint8_t> later = file;
    // The first byte, set to 42, makes the version 42. It is refused after the four version bytes,
    // so the log names byte 4.
    later[0] = 42;
    writeFileBytes(user("chars/Aldric.chr"), later);
    world.log.clear();
    PlayerClient p;
    EXPECT_FALSE(p.load("Aldric", nullptr));
    EXPECT_TRUE(world.log.contains("chars/Aldric.chr: version 42 at byte 4", 2));

    // A refused character starts nothing, resumed or new, and its file stays.
    EXPECT_FALSE(client.startGame(true));
    EXPECT_FALSE(client.startGame(false));
    EXPECT_TRUE(client.wasCharacterFileRefused());
    EXPECT_FALSE(client.hasLocalPlayer());
    EXPECT_EQ(readFileBytes(user("chars/Aldric.chr")), later);

    // A new character starts with nothing on screen: a line that came after
    // the last game ended (with the main menu up) is not its.
    client.addTextEvent("A line of another game", 0, 0, 30, Client::kMessageLogKind, false, true);
    // Bertha has no file, so a new game starts, and the line added while no game ran must not
    // appear on screen.
    world.vars.setVar("playerName", "Bertha");
    ASSERT_TRUE(client.startGame(false));
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(client.getMessageLog().empty());
    client.endGame();
}

TEST_F(PlayerClientTest, EveryVersionGateReads)
{
    std::filesystem::create_directories(user("chars"));
    // Each listed version is written by the helper and must load. The thresholds in the checks
    // fall between the listed versions. Trace for version 22: stat 111 is read (22 ≥ 13),
    // statistic 24 keeps its preset 99 (22 < 34), the weapon set is 0, there are no hints, the
    // covenant is "Test", the last power leader is 2, and there is one log line.
    for (int version : {1, 2, 12, 13, 22, 39, 40, 41}) {
        ByteBuffer file = writeCharacterFileOfVersion(version, "Old", kGates);
        writeFileBytes(user("chars/Old.chr"), file.bytes());
        client.clearMessageLog();
        PlayerCovenantClient covenant;
        PlayerClient player;
        // These preset values show which fields an older file does not carry: such fields keep the
        // preset.
        player.stats.set(111, -7);
        player.statistics.set(24, 99);
        ASSERT_TRUE(player.load("Old", &covenant)) << version;
        // Stats: 111 before 13, the last keeping its value.
        EXPECT_EQ(player.stats.get(110), 110) << version;
        EXPECT_EQ(player.stats.get(111), version < 13 ? -7 : 111) << version;
        EXPECT_EQ(player.statistics.get(16), 516) << version;
        EXPECT_EQ(player.statistics.get(24), version < 34 ? 99 : 524) << version;
        EXPECT_EQ(player.activeWeaponSet, version >= 25 ? 1 : 0) << version;
        EXPECT_EQ(player.getHotkey(0).values[3], -1) << version;
        EXPECT_EQ(player.tutorialHints.size(), version >= 26 ? 2u : 0u) << version;
        EXPECT_EQ(covenant.name, version >= 30 ? "Red Hand" : "Test") << version;
        EXPECT_EQ(covenant.lastPowerLeader, version >= 19 ? 2 : -1) << version;
        EXPECT_EQ(covenant.stats.get(10), 30) << version;
        EXPECT_EQ(player.messageLog.size(), version >= 17 ? 1u : 0u) << version;
        EXPECT_EQ(player.offeredHelpTopics,
                  (version >= 41 ? std::vector<int32_t>{3, 1} : std::vector<int32_t>{}))
            << version;
    }
    // Version 41 written again is the same file, byte for byte.
    ByteBuffer golden = writeCharacterFileOfVersion(41, "Old", kGates);
    writeFileBytes(user("chars/Old.chr"), golden.bytes());
    PlayerCovenantClient covenant;
    PlayerClient player;
    ASSERT_TRUE(player.load("Old", &covenant));
    // Started, the client keeps the log it restored.
    client.restoreMessageLog(player.messageLog);
    addMirror(4, 70, 80);
    player.setPlayerEntityNumber(4);
    player.setWorldIdentity(1, 2);
    player.levelGates.copyActivationFrom(player.savedLevelGates);
    player.covenantGates.copyActivationFrom(player.savedCovenantGates);
    // Raiding changes the second position the file holds, as the round-trip test shows, so it is
    // set to match the golden bytes.
    covenant.raiding = true;
    ByteBuffer again;
    player.writeFile(again, &covenant);
    EXPECT_EQ(again.bytes(), golden.bytes());
}

TEST_F(PlayerClientTest, ClientSeamsReachTheLocalPlayer)
{
    // Before any game there is no player slot, and a help topic with no local player offers
    // nothing.
    EXPECT_EQ(client.getPlayerSlot(), -1);
    client.showHelpTopic("LowHealth"); // no local player: nothing
    ASSERT_TRUE(client.startGame(false));
    PlayerClient* player = client.getLocalPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(ui.gameStarts, 1);
    // The entity number is set before its mirror exists. onNewEntity then links the mirror once it
    // is made, and the slot becomes 5.
    player->setPlayerEntityNumber(5);
    // The mirror of the player's number, made later, becomes the server mirror.
    TestEntityMirror& mirror = addMirror(5, 10, 10);
    client.onNewEntity(mirror);
    EXPECT_EQ(player->getServerMirror(), &mirror);
    EXPECT_EQ(client.getPlayerSlot(), 5);
    TestEntityMirror& worn = addMirror(6, 1, 1);
    // A mirror parented to entity 5 attaches to the local player itself.
    worn.setParent(5, 0);
    EXPECT_EQ(worn.getAttachParent(), player);
    client.showHelpTopic("LowHealth");
    EXPECT_EQ(ui.buttons, std::vector<std::string>{"LowHealth"});
    // Ending the game drops both the local player and its covenant.
    client.endGame();
    EXPECT_FALSE(client.hasLocalPlayer());
    EXPECT_EQ(client.getPlayerCovenant(), nullptr);
}

TEST_F(PlayerClientTest, RecruitSteppingEndsWhenNoSlotQualifies)
{
    ASSERT_TRUE(client.startGame(false));
    PlayerClient* player = client.getLocalPlayer();
    PlayerCovenantClient* covenant = client.getPlayerCovenant();
    TestEntityMirror& stranger = addMirror(5, 1, 1);
    player->target = &stranger;
    // With no recruits, stepping finds no slot and leaves the current target in place.
    player->selectNextRecruit(); // no recruit at all: the target stays
    EXPECT_EQ(player->target.get(), &stranger);

    covenant->recruits[1] = std::make_unique<RecruitClient>();
    // Recruit slot 1 names entity 20, which has no mirror, so stepping passes over it to slot 3.
    covenant->recruits[1]->entityNumber = 20; // no mirror: skipped
    covenant->recruits[3] = std::make_unique<RecruitClient>();
    covenant->recruits[3]->entityNumber = 8;
    TestEntityMirror& recruit = addMirror(8, 1, 1);
    player->selectNextRecruit();
    EXPECT_EQ(player->target.get(), &recruit);
    // Slot 3 is the only recruit that qualifies, so stepping backward wraps around to the same
    // target.
    player->selectPreviousRecruit(); // around the list back to itself
    EXPECT_EQ(player->target.get(), &recruit);
}
