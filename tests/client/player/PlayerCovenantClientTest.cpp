// The player covenant mirror: its state section (whole or nothing), the join
// section, life-stone warnings, the minute history, offers and its files.
#include "client/player/PlayerCovenantClient.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/StateMessage.h"
#include "client/mirrors/CovenantClient.h"
#include "client/mirrors/InventoryClient.h"
#include "client/mirrors/ItemClient.h"
#include "client/mirrors/RecruitClient.h"
#include "client/player/CharacterFiles.h"
#include "engine/core/ByteBuffer.h"
#include "game/definitions/InventoryGroup.h"
#include "support/RecordingClientUi.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// Each test runs against a TestWorld whose temporary folder holds the character files. The
// constructor registers the game client's commands, and the destructor destroys the GameClient
// singleton, so covenants and time fed through feedGame never reach the next test.
class PlayerCovenantClientTest : public ::testing::Test {
protected:
    PlayerCovenantClientTest() { GameClient::registerCommands(); }
    ~PlayerCovenantClientTest() override { GameClient::destroy(); }

    // A recruit's state image with that entity number.
    static void writeRecruit(ByteBuffer& out, int32_t number)
    {
        out.writeInt(int32_t(7));
        for (int i = 0; i < RecruitBase::kStatCount; ++i) {
            out.writeInt(int32_t(i));
        }
        InventoryBase().write(out, false);
        // Every recruit image has the same fixed values, so all of them have the same length; only
        // the entity number changes, which lets findRecruitSlot(100 + slot) name the slot.
        out.writeInt(number);
        out.writeInt(uint32_t(0));
        out.writeInt(int32_t(5));
        out.writeInt(uint32_t(0));
    }
    // A state section with recruits at the given slots (numbers 100 + slot),
    // the fun stats and the life stone.
    static ByteBuffer section(std::vector<int32_t> slots, std::array<int32_t, 4> fun = {}, int health = 100,
                              int maximum = 100, int32_t count = -1)
    {
        ByteBuffer out;
        out.writeString("Red Hand");
        out.writeZonePosition(ZonePosition(2, 10.0f, 20.0f));
        out.writeInt(int32_t(1));
        InventoryBase().write(out, false);
        // With count left at -1 the header matches the slots written. Any other count is written
        // as given, while the slots list still decides how many recruit records follow, so the
        // header and body can be made to disagree.
        out.writeInt(static_cast<uint32_t>(count < 0 ? slots.size() : size_t(count)));
        for (int32_t slot : slots) {
            out.writeInt(slot);
            writeRecruit(out, 100 + slot);
        }
        for (int32_t v : fun) {
            out.writeInt(v);
        }
        out.writeInt(int32_t(6));   // MaxNPCs
        out.writeInt(int32_t(150)); // MaxLifeStone
        out.writeInt(int32_t(321)); // Money
        // For the flag words 0, 1, 0, 1 the first test expects beingRaided and raiding to be true
        // and houseAttacked to be false.
        for (int flag : {0, 1, 0, 1}) {
            out.writeInt(int32_t(flag));
        }
        // This word comes back as raidTarget 3.
        out.writeInt(int32_t(3));
        out.writeInt(int32_t(health));
        out.writeInt(int32_t(maximum));
        out.writeInt(uint32_t(0));
        return out;
    }
    void feedGame(const GameTime& time, int covenants)
    {
        StateMessage state;
        state.game.time = time;
        // House values run 10 * (c + 1), so covenant 0 gets 10 and covenant 1 gets 20; the history
        // test expects these as power values.
        state.game.covenants.resize(static_cast<size_t>(covenants));
        for (int c = 0; c < covenants; ++c) {
            state.game.covenants[static_cast<size_t>(c)].house = 10 * (c + 1);
        }
        GameClient::get().readStateUpdate(state);
    }
    std::filesystem::path user(const std::string& name) const { return world.temp.path() / name; }

    TestWorld world{true, false};
};

} // namespace

TEST_F(PlayerCovenantClientTest, StateSectionAppliesRecruitsFunStatsAndFlags)
{
    PlayerCovenantClient covenant;
    // There are four slots, so 0 to 3 are the only valid indices.
    ASSERT_EQ(covenant.getRecruitSlotCount(), 4);
    ByteBuffer first = section({0, 2}, {3, 1, 0, 0});
    ASSERT_TRUE(covenant.readSnapshot(first));
    // atEnd shows the reader takes exactly the bytes section wrote, no fewer.
    EXPECT_TRUE(first.atEnd());
    EXPECT_EQ(covenant.name, "Red Hand");
    EXPECT_EQ(covenant.index, 1);
    EXPECT_EQ(covenant.recruitCount, 2);
    // The recruit in slot 2 was written with entity number 100 + 2.
    EXPECT_EQ(covenant.findRecruitSlot(102), 2);
    EXPECT_TRUE(covenant.beingRaided);
    EXPECT_FALSE(covenant.houseAttacked);
    EXPECT_TRUE(covenant.raiding);
    EXPECT_EQ(covenant.raidTarget, 3);
    // The Money word (321) is expected in stat 10.
    EXPECT_EQ(covenant.stats.get(10), 321);
    EXPECT_EQ(covenant.funStatTotals.get(0), 3);

    // A slot the message leaves out loses its recruit; fun stats that fell
    // are taken off the totals.
    ByteBuffer second = section({2}, {2, 4, 0, 0});
    ASSERT_TRUE(covenant.readSnapshot(second));
    EXPECT_EQ(covenant.getRecruit(0), nullptr);
    ASSERT_NE(covenant.getRecruit(2), nullptr);
    // The total for fun stat 0 drops from 3 to 2 and stat 1 rises to 4, following the new
    // section's words.
    EXPECT_EQ(covenant.funStatTotals.get(0), 2);
    EXPECT_EQ(covenant.funStatTotals.get(1), 4);

    // A slot past the last, a slot named twice or a count above the slots
    // drops the whole section.
    for (ByteBuffer bad : {section({4}), section({1, 1}), section({0, 1, 2, 3, 0})}) {
        // Each section is refused: slot 4 is past the last of the four, slot 1 appears twice, and
        // five records exceed four slots.
        EXPECT_FALSE(covenant.readSnapshot(bad));
    }
    ByteBuffer cut = section({0});
    std::vector<uint8_t> bytes = cut.bytes();
    // Dropping one byte from the end leaves the final word incomplete, so reading must fail
    // partway through.
    bytes.pop_back();
    ByteBuffer shorter(bytes);
    EXPECT_FALSE(covenant.readSnapshot(shorter));
    // None of the refused sections changed anything: the single recruit in slot 2 from the second
    // section is still there.
    EXPECT_EQ(covenant.recruitCount, 1);
    EXPECT_NE(covenant.getRecruit(2), nullptr);
}

TEST_F(PlayerCovenantClientTest, JoinSectionCarriesSavedStateOnlyWithGlobalSave)
{
    PlayerCovenantClient fresh;
    fresh.name = "Red Hand";
    ByteBuffer nameOnly;
    fresh.writeJoinSection(nameOnly);
    // Without a loaded global save, the join section holds only a leading 0 and the name.
    ASSERT_EQ(nameOnly.size(), 13u);
    EXPECT_EQ(nameOnly.readUInt(), 0u);
    EXPECT_EQ(nameOnly.readString(), "Red Hand");

    // saveGlobal writes the file that loaded.loadGlobal then reads; after that, the join section
    // carries the full saved state.
    fresh.saveGlobal();
    PlayerCovenantClient loaded;
    ASSERT_TRUE(loaded.loadGlobal());
    loaded.name = "Red Hand";
    ByteBuffer state = section({1});
    ASSERT_TRUE(loaded.readSnapshot(state));
    loaded.stats.set(14, 77);
    ByteBuffer join;
    loaded.writeJoinSection(join);
    EXPECT_EQ(join.readUInt(), 1u);
    EXPECT_EQ(join.readString(), "Red Hand");
    InventoryClient inventory;
    ASSERT_TRUE(inventory.read(join, true, false, 0));
    ASSERT_EQ(join.readUInt(), 1u);
    EXPECT_EQ(join.readUInt(), 1u); // slot
    ByteBuffer network;
    loaded.getRecruit(1)->writeNetwork(network);
    // The recruit's bytes inside the join section must match its own writeNetwork image exactly.
    std::vector<uint8_t> image(join.data() + join.getReadPos(),
                               join.data() + join.getReadPos() + network.size());
    EXPECT_EQ(image, network.bytes());
    join.setReadPos(join.getReadPos() + network.size());
    // After the recruits come the stat words; index 14 carries the 77 set above. The two 100s that
    // follow are the section's life-stone health and maximum, and nothing comes after them.
    for (int i = 0; i < 14; ++i) {
        join.readInt();
    }
    EXPECT_EQ(join.readInt(), 77);
    EXPECT_EQ(join.readInt(), 100);
    EXPECT_EQ(join.readInt(), 100);
    EXPECT_TRUE(join.atEnd());
}

TEST_F(PlayerCovenantClientTest, LifeStoneWarnsOncePerThresholdCrossed)
{
    Client client;
    std::vector<std::string> texts;
    std::vector<ClientTextEvent> events;
    client.setTextEventSink([&](const ClientTextEvent& e) {
        texts.push_back(e.text);
        events.push_back(e);
    });
    PlayerCovenantClient covenant;
    // Each step applies a section with this life-stone health and maximum, then runs one update so
    // warnings can fire.
    auto at = [&](int health, int maximum) {
        ByteBuffer s = section({}, {}, health, maximum);
        ASSERT_TRUE(covenant.readSnapshot(s));
        covenant.update(0.1f);
    };
    at(80, 100);
    // Here 5 of 100 is 5%. That is below both thresholds, yet only the "almost destroyed" text is
    // expected.
    at(5, 100);
    // Still below 10%, so no warning repeats.
    at(4, 100);
    // A maximum of 0 reads as full health, so this step resets the stone without a warning.
    at(5, 0); // no maximum counts as full
    // At 60 of 100 the stone is below 75% again after being full, so the "damaged" text fires.
    at(60, 100);
    EXPECT_EQ(texts, (std::vector<std::string>{"Life stone almost destroyed (below 10%)!",
                                               "Life stone is damaged (below 75%)!"}));
    for (const ClientTextEvent& e : events) {
        // Every warning uses the same kind, the same position and a 5-second lifetime.
        EXPECT_EQ(e.kind, 5) << e.text;
        EXPECT_FLOAT_EQ(e.x, 320.0f) << e.text;
        EXPECT_FLOAT_EQ(e.y, 240.0f) << e.text;
        EXPECT_FLOAT_EQ(e.lifetime, 5.0f) << e.text;
    }
}

TEST_F(PlayerCovenantClientTest, AlarmRepeatsEveryFiveSecondsWhileRaided)
{
    PlayerCovenantClient covenant;
    ByteBuffer raided = section({});
    ASSERT_TRUE(covenant.readSnapshot(raided));
    ASSERT_TRUE(covenant.beingRaided);
    // An update while beingRaided starts the alarm timer at 5 seconds, even with no time passed.
    covenant.update(0.0f);
    EXPECT_TRUE(covenant.alarmTimer.running);
    EXPECT_FLOAT_EQ(covenant.alarmTimer.remaining, 5.0f);
    covenant.update(4.0f);
    EXPECT_FLOAT_EQ(covenant.alarmTimer.remaining, 1.0f);
    // The 1.5 seconds overshoot the 1 remaining. The timer restarts at a full 5, and the 0.5
    // excess is not carried over.
    covenant.update(1.5f); // ran out: sounded again and started anew
    EXPECT_FLOAT_EQ(covenant.alarmTimer.remaining, 5.0f);

    // Peace: the alarm stops repeating but the timer counts down to 0.
    covenant.beingRaided = false;
    covenant.houseAttacked = false;
    // Together 3 + 3 exceed the 5 left, so the countdown stops at 0 and stays there.
    covenant.update(3.0f);
    covenant.update(3.0f);
    EXPECT_FLOAT_EQ(covenant.alarmTimer.remaining, 0.0f);
    covenant.update(1.0f);
    EXPECT_FLOAT_EQ(covenant.alarmTimer.remaining, 0.0f);
}

TEST_F(PlayerCovenantClientTest, HistoryPadsGrownCovenantListAndStopsAtItsLimit)
{
    PlayerCovenantClient covenant;
    feedGame(GameTime(0, 0, 1, 0.0f), 1);
    covenant.recordHistory();
    // The first record already yields two samples; index 1 holds covenant 0's house value of 10.
    ASSERT_EQ(covenant.history.size(), 2u);
    EXPECT_EQ(covenant.history[1][0].power[0], 10);
    EXPECT_EQ(covenant.powerMax[0], 10);
    // The next sample is due one step later in GameTime's third field.
    EXPECT_EQ(covenant.nextSampleTime, GameTime(0, 0, 2, 0.0f));

    feedGame(GameTime(0, 0, 2, 0.0f), 2);
    covenant.recordHistory();
    // Once the covenant list grows to two, every earlier sample is padded to two entries.
    ASSERT_EQ(covenant.history.size(), 3u);
    for (const HistorySample& sample : covenant.history) {
        EXPECT_EQ(sample.size(), 2u);
    }
    EXPECT_EQ(covenant.history[2][1].power[0], 20);

    ByteBuffer file;
    covenant.writeHistory(file);
    PlayerCovenantClient read;
    std::string field;
    // On failure, field names the part that could not be read.
    ASSERT_TRUE(read.readHistory(file, field)) << field;
    EXPECT_EQ(read.history, covenant.history);
    EXPECT_EQ(read.powerMax, covenant.powerMax);

    // Day 70 is past the last kept sample: nothing is appended.
    feedGame(GameTime(70, 0, 0, 0.0f), 2);
    world.log.clear();
    // Two calls past the limit add no samples and log only one level-2 entry between them.
    covenant.recordHistory();
    covenant.recordHistory();
    EXPECT_EQ(covenant.history.size(), 3u);
    EXPECT_EQ(world.log.count(2), 1u);
}

TEST_F(PlayerCovenantClientTest, OffersSkipIgnoredAndEmptyRecords)
{
    PlayerCovenantClient covenant;
    // With no offers received, findPendingOffer returns -1.
    EXPECT_EQ(covenant.findPendingOffer(), -1);
    feedGame(GameTime(), 3);
    PlayerCovenantClient::PendingOffer offer;
    offer.entries.push_back({0, 1, 50});
    offer.kind = 2;
    covenant.receiveOffer(0, offer);
    covenant.receiveOffer(2, offer);
    covenant.receiveOffer(5, offer); // no such covenant
    EXPECT_EQ(covenant.pendingOffers.size(), 3u);
    // Ignoring covenant 0 makes covenant 2's offer the first one found.
    covenant.ignoredOffers = {true};
    EXPECT_EQ(covenant.findPendingOffer(), 2);
    covenant.dropPendingOffer(2);
    EXPECT_EQ(covenant.findPendingOffer(), -1);
    covenant.clearIgnoredOffers();
    // Once the ignore list is cleared, covenant 0's offer is found again, with its kind intact.
    EXPECT_EQ(covenant.findPendingOffer(), 0);
    EXPECT_EQ(covenant.getPendingOffer(0)->kind, 2);
}

TEST_F(PlayerCovenantClientTest, CharacterSectionVersions)
{
    PlayerCovenantClient written;
    ByteBuffer state = section({0, 3});
    ASSERT_TRUE(written.readSnapshot(state));
    // These values do not come from the snapshot; they show the character section carries them on
    // its own.
    written.stats.set(13, 44);
    written.funStatTotals.set(2, 9);
    written.lastPowerLeader = 2;
    ByteBuffer out;
    written.writeCharacterSection(out);
    PlayerCovenantClient read;
    std::string field;
    ASSERT_TRUE(read.readCharacterSection(out, 39, field)) << field;
    EXPECT_TRUE(out.atEnd());
    EXPECT_EQ(read.recruitCount, 2);
    EXPECT_NE(read.getRecruit(3), nullptr);
    EXPECT_EQ(read.name, "Red Hand");
    EXPECT_EQ(read.stats, written.stats);
    EXPECT_EQ(read.funStatTotals.get(2), 9);
    EXPECT_EQ(read.lastPowerLeader, 2);
    // The life-stone maximum of 100 comes from the section's health words.
    EXPECT_EQ(read.getLifestoneMaxHealth(), 100);

    // Before 30: "Test", default stats but Money.
    ByteBuffer old;
    // The old layout has one zero word per recruit slot, then three words.
    for (int slot = 0; slot < 4; ++slot) {
        old.writeInt(uint32_t(0));
    }
    for (int32_t v : {50, 90, 1234}) {
        old.writeInt(v);
    }
    PlayerCovenantClient older;
    ASSERT_TRUE(older.readCharacterSection(old, 18, field)) << field;
    EXPECT_EQ(older.name, "Test");
    // The last of the three words is Money, stored in stat 10; stats 4 and 5 keep their defaults
    // of 4 and 100.
    EXPECT_EQ(older.stats.get(10), 1234);
    EXPECT_EQ(older.stats.get(4), 4);
    EXPECT_EQ(older.stats.get(5), 100);
    EXPECT_EQ(older.lastPowerLeader, -1);

    // Version 1 counts its recruits: more than the slots is refused.
    ByteBuffer tooMany;
    // A count of 5 exceeds the four slots, so version 1 is refused and field reads "recruit
    // count".
    tooMany.writeInt(uint32_t(5));
    for (int i = 0; i < 5; ++i) {
        RecruitClient().write(tooMany);
    }
    PlayerCovenantClient refused;
    EXPECT_FALSE(refused.readCharacterSection(tooMany, 1, field));
    EXPECT_EQ(field, "recruit count");
}

TEST_F(PlayerCovenantClientTest, HistoryFileNamesAndVersions)
{
    PlayerCovenantClient empty;
    // A history with no samples still saves as a 100-byte file.
    empty.saveHistory("Bob");
    EXPECT_EQ(readFileBytes(user("chars/Bob.his")).size(), 100u);

    feedGame(GameTime(0, 0, 0, 0.0f), 1);
    PlayerCovenantClient saved;
    saved.recordHistory();
    saved.saveHistory("Bob");
    PlayerCovenantClient loaded;
    // The folder and the .chr extension are dropped; the load reads chars/Bob.his.
    ASSERT_TRUE(loaded.loadHistory("dir\\Bob.chr"));
    EXPECT_EQ(loaded.history, saved.history);

    // Version 1 has the maxima only.
    ByteBuffer v1;
    v1.writeInt(uint32_t(1));
    v1.writeGameTime(GameTime());
    for (int k = 0; k < 9; ++k) {
        v1.writeInt(int32_t(k + 1));
    }
    v1.writeInt(uint32_t(0));
    v1.writeInt(uint32_t(0));
    PlayerCovenantClient old;
    // powerMin is preset so the check below shows version 1 resets it to 0.
    old.powerMin[0] = -5;
    std::string field;
    ASSERT_TRUE(old.readHistory(v1, field)) << field;
    EXPECT_EQ(old.powerMin[0], 0);
    // The values 1 to 9 are read in order: powerMax[4] takes the fifth and influenceMax[3] the
    // ninth.
    EXPECT_EQ(old.powerMax[4], 5);
    EXPECT_EQ(old.influenceMax[3], 9);

    // Counts the bytes cannot hold, or a later version, refuse the file,
    // which is set aside.
    std::vector<uint8_t> bytes = readFileBytes(user("chars/Bob.his"));
    // Flipping one bit in the word marked N makes the sample count larger than the bytes can hold,
    // and the log names it.
    bytes[bytes.size() - 40] ^= 0x40; // N
    writeFileBytes(user("chars/Bob.his"), bytes);
    PlayerCovenantClient refused;
    world.log.clear();
    EXPECT_FALSE(refused.loadHistory("Bob"));
    EXPECT_TRUE(refused.history.empty());
    EXPECT_TRUE(world.log.contains("chars/Bob.his: sample count at byte", 2));
    // The refused file is renamed with a .damaged suffix rather than deleted.
    EXPECT_TRUE(std::filesystem::exists(user("chars/Bob.his.damaged")));
    EXPECT_FALSE(std::filesystem::exists(user("chars/Bob.his")));
}

TEST_F(PlayerCovenantClientTest, DamagedGlobalSaveIsSetAside)
{
    const auto written = [](const PlayerCovenantClient& c) {
        ByteBuffer out;
        c.writeGlobal(out);
        return out.bytes();
    };
    // A global save holding a sword reads whole and writes back the same.
    PlayerCovenantClient source;
    InventoryGroup* group = nullptr;
    // The sword goes into the first own group that has at least one slot.
    for (int g = 0; g < kInventoryGroupCount && !group; ++g) {
        InventoryGroup* own = source.inventory->getOwnGroup(g);
        group = own && own->getSize() > 0 ? own : nullptr;
    }
    ASSERT_NE(group, nullptr);
    auto* sword = new ItemClient();
    sword->setItemEntry(world.database.findEntry("ShortSword"));
    group->setItem(0, sword);
    source.saveGlobal();
    const std::vector<uint8_t> kept = readFileBytes(user("Chars/global.sav"));
    // The saved file must hold exactly the bytes writeGlobal produces.
    ASSERT_EQ(written(source), kept);
    PlayerCovenantClient good;
    ASSERT_TRUE(good.loadGlobal());
    EXPECT_EQ(written(good), kept);
    // The sword makes this save differ from an empty covenant's.
    EXPECT_NE(kept, written(PlayerCovenantClient()));

    // Damaged, it is set aside and the game starts with an empty inventory.
    std::vector<uint8_t> damaged(kept.begin(), kept.begin() + static_cast<long>(kept.size() / 2));
    writeFileBytes(user("Chars/global.sav"), damaged);
    Client client;
    // startGame still succeeds; the damaged save is set aside and the covenant stays empty with
    // globalLoaded false.
    ASSERT_TRUE(client.startGame(false));
    PlayerCovenantClient& covenant = *client.getPlayerCovenant();
    EXPECT_FALSE(covenant.globalLoaded);
    EXPECT_EQ(written(covenant), written(PlayerCovenantClient()));
    EXPECT_TRUE(std::filesystem::exists(user("Chars/global.sav.damaged")));
    EXPECT_TRUE(world.log.contains("Chars/global.sav: inventory at byte", 2));
    EXPECT_EQ(readFileBytes(user("Chars/global.sav.damaged")), damaged);
    client.endGame();

    // A version of 40 is refused once the version word has been read, at byte 4.
    writeFileBytes(user("Chars/global.sav"), {40, 0, 0, 0});
    PlayerCovenantClient later;
    EXPECT_FALSE(later.loadGlobal());
    EXPECT_TRUE(world.log.contains("Chars/global.sav: version 40 at byte 4", 2));
}

// The characters' folder may be spelt either way on disk: the history and
// the global save are set aside beside themselves, and the next save writes
// fresh files beside those.
TEST_F(PlayerCovenantClientTest, DamagedHistoryAndGlobalSaveAreSetAsideWhicheverSpellingTheFolderHas)
{
    for (const std::string folder : {"Chars", "chars"}) {
        // Both spellings are removed so that exactly one folder exists for each round.
        std::filesystem::remove_all(user("Chars"));
        std::filesystem::remove_all(user("chars"));
        std::filesystem::create_directories(user(folder));
        PlayerCovenantClient saved;
        saved.saveHistory("Bob");
        saved.saveGlobal();
        // takeTold drains the messages from these saves, so later checks see only those from the
        // loads.
        CharacterFiles::takeTold();
        const std::vector<uint8_t> cutHistory(50, 1), cutGlobal = {39, 0};
        writeFileBytes(user(folder + "/Bob.his"), cutHistory);
        writeFileBytes(user(folder + "/global.sav"), cutGlobal);

        world.log.clear();
        PlayerCovenantClient loaded;
        EXPECT_FALSE(loaded.loadHistory("Bob")) << folder;
        EXPECT_FALSE(loaded.loadGlobal()) << folder;
        // No level-3 entry appears, because setting the files aside succeeded.
        EXPECT_EQ(world.log.count(3), 0u) << folder;
        EXPECT_EQ(readFileBytes(user(folder + "/Bob.his.damaged")), cutHistory) << folder;
        EXPECT_EQ(readFileBytes(user(folder + "/global.sav.damaged")), cutGlobal) << folder;

        loaded.saveHistory("Bob");
        loaded.saveGlobal();
        EXPECT_EQ(readFileBytes(user(folder + "/Bob.his")).size(), 100u) << folder;
        PlayerCovenantClient again;
        EXPECT_TRUE(again.loadGlobal()) << folder;
        EXPECT_EQ(readFileBytes(user(folder + "/Bob.his.damaged")), cutHistory) << folder;
        // The temporary folder still holds one entry: saves reused the existing spelling instead
        // of creating the other one.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(world.temp.path()), {}), 1) << folder;

        // Damaged again: set aside beside the first copy, never over it.
        const std::vector<uint8_t> cutAgain(60, 2), cutGlobalAgain = {39, 0, 0, 0, 1};
        writeFileBytes(user(folder + "/Bob.his"), cutAgain);
        writeFileBytes(user(folder + "/global.sav"), cutGlobalAgain);
        PlayerCovenantClient third;
        EXPECT_FALSE(third.loadHistory("Bob")) << folder;
        EXPECT_FALSE(third.loadGlobal()) << folder;
        EXPECT_EQ(readFileBytes(user(folder + "/Bob.his.damaged")), cutHistory) << folder;
        // A second damaged copy takes the next free name, .damaged.2, and leaves the first copy
        // alone.
        EXPECT_EQ(readFileBytes(user(folder + "/Bob.his.damaged.2")), cutAgain) << folder;
        EXPECT_EQ(readFileBytes(user(folder + "/global.sav.damaged")), cutGlobal) << folder;
        EXPECT_EQ(readFileBytes(user(folder + "/global.sav.damaged.2")), cutGlobalAgain) << folder;
        EXPECT_TRUE(
            world.log.contains(folder + "/Bob.his: set aside as " + folder + "/Bob.his.damaged.2\n", 2))
            << folder;
        const std::vector<std::string> told = CharacterFiles::takeTold();
        // There are four messages, one per failed load over the two rounds; the fourth comes from
        // the second global-save load.
        ASSERT_EQ(told.size(), 4u) << folder;
        EXPECT_TRUE(told[3].starts_with("The covenant stash file " + folder + "/global.sav was damaged (") &&
                    told[3].ends_with("; it is kept as " + folder +
                                      "/global.sav.damaged.2, and the covenant stash starts empty."))
            << told[3];
    }
}

// A damaged file that cannot be set aside (its folder takes no new name)
// stays, and no save overwrites it until it can be; an earlier copy in the
// way is no reason: the next free name takes it.
TEST_F(PlayerCovenantClientTest, ADamagedHistoryThatCannotBeSetAsideIsNotSavedOver)
{
    // A directory occupies the first .damaged name, so a rename would have to move on to another
    // name.
    std::filesystem::create_directories(user("Chars/Bob.his.damaged/in-the-way"));
    const std::vector<uint8_t> cut(50, 1);
    writeFileBytes(user("Chars/Bob.his"), cut);
    const auto folder = [this](std::filesystem::perms perms) {
        std::filesystem::permissions(user("Chars"), perms);
    };
    using std::filesystem::perms;
    // Read and execute only, so nothing in the folder can be renamed.
    folder(perms::owner_read | perms::owner_exec);
    PlayerCovenantClient loaded;
    {
        // The load runs while a UsersRights object is in scope; the rights change ends with this
        // block.
        const UsersRights asUser;
        EXPECT_FALSE(loaded.loadHistory("Bob"));
    }
    // The log names the folder as it is on disk.
    EXPECT_TRUE(world.log.contains("Chars/Bob.his: cannot be set aside as Chars/Bob.his.damaged: " +
                                       std::string(std::strerror(EACCES)),
                                   3));
    folder(perms::owner_all);
    // The damaged file was never set aside, so this save refuses to overwrite it and logs at level
    // 3.
    loaded.saveHistory("Bob");
    EXPECT_TRUE(world.log.contains("Chars/Bob.his: not saved", 3));
    EXPECT_EQ(readFileBytes(user("Chars/Bob.his")), cut);

    // Once the way is clear the next load sets it aside and saves go on.
    EXPECT_FALSE(PlayerCovenantClient().loadHistory("Bob"));
    loaded.saveHistory("Bob");
    EXPECT_EQ(readFileBytes(user("Chars/Bob.his.damaged.2")), cut);
    EXPECT_TRUE(std::filesystem::is_directory(user("Chars/Bob.his.damaged/in-the-way")));
    // With the damaged file moved, the save writes a fresh 100-byte history.
    EXPECT_EQ(readFileBytes(user("Chars/Bob.his")).size(), 100u);
}

TEST_F(PlayerCovenantClientTest, AnEmptyRecruitListClearsTheSlotsAndTreatiesFollowTheOthers)
{
    Client client;
    RecordingClientUi ui{{"YourRecruits"}};
    ui.install(client.getUi());
    ASSERT_TRUE(client.startGame(false));
    PlayerCovenantClient covenant;
    ByteBuffer two = section({0, 2});
    ASSERT_TRUE(covenant.readSnapshot(two));
    // A list that contains recruits records the YourRecruits button.
    EXPECT_EQ(ui.buttons, std::vector<std::string>{"YourRecruits"});
    ByteBuffer none = section({});
    ASSERT_TRUE(covenant.readSnapshot(none));
    EXPECT_EQ(covenant.recruitCount, 0);
    for (int slot = 0; slot < covenant.getRecruitSlotCount(); ++slot) {
        EXPECT_EQ(covenant.getRecruit(slot), nullptr) << slot;
    }
    // An empty list clears every slot and records no further button.
    EXPECT_EQ(ui.buttons.size(), 1u) << "no topic for an empty list";

    // Each other covenant's treaty toward ours is taken over; one that holds
    // no record of ours counts as peace.
    feedGame(GameTime(), 3);
    // Our covenant is index 1, so each other covenant's treaty entry for index 1 is the one
    // adopted.
    covenant.index = 1;
    const int war = toIndex(CovenantTreaty::War);
    const int peace = toIndex(CovenantTreaty::Peace);
    // Covenant 0 holds war toward ours, while our own entry toward it says peace.
    GameClient::get().getCovenant(0, false)->setRelationState(1, war);
    covenant.setRelationState(0, peace);
    // Our entry toward covenant 2 says war, but covenant 2 holds no record of ours, so update
    // turns it into peace.
    covenant.setRelationState(2, war);
    ASSERT_NE(GameClient::get().getCovenant(2, false), nullptr);
    covenant.update(0.1f);
    EXPECT_EQ(covenant.getRelationState(0), war);
    EXPECT_EQ(covenant.getRelationState(2), peace);
    client.endGame();
}
