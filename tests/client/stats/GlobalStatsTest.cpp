// The statistics file of every character: versions, sizes, damaged files,
// the record holders and the current character's record.
#include "client/stats/GlobalStats.h"
#include "client/Client.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/core/ByteBuffer.h"
#include "engine/data/Database.h"
#include "game/definitions/GameFormulas.h"
#include "support/TestSupport.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/resource.h>

namespace {

using Record = GlobalStats::Record;

class GlobalStatsTest : public ::testing::Test {
protected:
    // The records are static, so each test clears them on the way out; otherwise a later test
    // would start with this one's records.
    ~GlobalStatsTest() override { GlobalStats::clear(); }
    // Only the name and covenant are set; every stat keeps the value a new Record starts with.
    static Record record(const std::string& name, const std::string& covenant)
    {
        Record r;
        r.name = name;
        r.covenant = covenant;
        return r;
    }
    // A file of the given version with each record's values as that version holds them.
    static ByteBuffer file(int version, int stats, int funStats, const std::vector<Record>& records)
    {
        // Writes the version, then the record count, then for each record its name, its covenant,
        // the first `stats` values of stats and the first `funStats` values of funStats, each
        // value a 32-bit int; otherStats are never written.
        ByteBuffer out;
        out.writeInt(int32_t(version));
        out.writeInt(static_cast<int32_t>(records.size()));
        for (const Record& r : records) {
            out.writeString(r.name);
            out.writeString(r.covenant);
            for (int i = 0; i < stats; ++i) {
                out.writeInt(int32_t(r.stats.get(i)));
            }
            for (int i = 0; i < funStats; ++i) {
                out.writeInt(int32_t(r.funStats.get(i)));
            }
        }
        return out;
    }
    // The directory is made first because a fresh temporary directory has no chars folder.
    void store(const ByteBuffer& bytes)
    {
        std::filesystem::create_directories(world.temp.path() / "chars");
        writeFileBytes(world.temp.path() / "chars" / "global.sts",
                       std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size()));
    }
    // The value starts at -7, so a returned 0 shows that findRecordHolder wrote it; text and value
    // come back joined as "text=value".
    std::string holder(int type, int index)
    {
        std::string text;
        int value = -7;
        GlobalStats::findRecordHolder(type, index, text, value);
        return text + "=" + std::to_string(value);
    }

    TestWorld world{true, false};
};

} // namespace

TEST_F(GlobalStatsTest, OlderVersionsReadTheirListsAndSaveAsTheLatest)
{
    Record aldric = record("Aldric", "Red Hand");
    // Fun stats 0 to 24 hold 100 to 124, so each value read back shows its index; stat 111, the
    // last of 112, holds 5.
    for (int i = 0; i < 25; ++i) {
        aldric.funStats.set(i, 100 + i);
    }
    aldric.stats.set(111, 5);
    // Written the way version 20 holds it: all 112 stats, but only the first 17 fun stats (values
    // 100 to 116).
    store(file(20, 112, 17, {aldric}));
    GlobalStats::load();
    ASSERT_EQ(GlobalStats::records().size(), 1u);
    const Record& read = GlobalStats::records()[0];
    EXPECT_EQ(read.funStats.get(16), 116);
    EXPECT_EQ(read.funStats.get(17), 0) << "version 20 holds 17";
    EXPECT_EQ(read.stats.get(111), 5);
    ASSERT_TRUE(GlobalStats::save());
    std::vector<uint8_t> saved = readFileBytes(world.temp.path() / "chars" / "global.sts");
    // Version 39 writes all 112 stats and 25 fun stats. That is 8 bytes of version and count, 7
    // bytes for "Aldric" and 9 for "Red Hand" (each one more than its letters), and 137 values of
    // 4 bytes (548), which makes 572.
    EXPECT_EQ(saved.size(), 572u) << "8 + 7 + 9 + (112 + 25) x 4";
    ByteBuffer again(saved);
    // The saved file starts with version 39, whatever version was read.
    EXPECT_EQ(again.readInt(), 39);

    // Version 12 holds 111 stats; the 112th stays 0.
    store(file(12, 111, 17, {aldric}));
    // This load replaces the record read from the version 20 file instead of adding to it, so one
    // record comes back.
    GlobalStats::load();
    ASSERT_EQ(GlobalStats::records().size(), 1u);
    EXPECT_EQ(GlobalStats::records()[0].stats.get(111), 0);
    EXPECT_EQ(GlobalStats::records()[0].funStats.get(0), 100);
}

TEST_F(GlobalStatsTest, ADamagedFileKeepsItsCompleteRecordsAndIsCopiedAside)
{
    const ByteBuffer whole = file(39, 112, 25, {record("Aldric", "Red Hand"), record("Bera", "Ashen Vow")});
    const size_t first = 8 + 7 + 9 + 548;
    // Each damaged load keeps its copy beside the earlier ones, never over one.
    const auto copy = [this](int n) {
        // The first copy has no number; each later one ends in ".n", for example
        // global.sts.damaged.2.
        return world.temp.path() / "chars" /
               (n == 1 ? std::string("global.sts.damaged") : "global.sts.damaged." + std::to_string(n));
    };
    // Counts the damaged loads so far, which is also the number the newest copy carries.
    int copies = 0;
    // The whole file is 1135 bytes: 8 of header, 564 for Aldric and 563 for Bera. The cuts at 0,
    // 37, …, 1110 all stop short of its end, so every load in this loop meets a damaged file.
    for (size_t cut = 0; cut < whole.size(); cut += 37) {
        world.log.clear();
        store(ByteBuffer(whole.data(), cut));
        GlobalStats::load();
        // Cut 555 ends inside Aldric's record and keeps none; 592 is the first cut past it and
        // keeps Aldric.
        const size_t expected = cut < 8 ? 0 : cut < 8 + first ? 0 : 1;
        EXPECT_EQ(GlobalStats::records().size(), expected) << cut;
        // Each damaged load logs exactly two lines, which between them name the file and the copy
        // it was set aside as.
        EXPECT_EQ(world.log.lines().size(), 2u) << cut;
        EXPECT_TRUE(world.log.contains("chars/global.sts: ", 2)) << cut;
        ++copies;
        EXPECT_TRUE(world.log.contains("set aside as chars/" + copy(copies).filename().string() + "\n", 2))
            << cut;
        // The copy holds the damaged bytes exactly, so its size equals the cut.
        EXPECT_EQ(readFileBytes(copy(copies)).size(), cut) << cut;
        // Cut 0 stored an empty file, so copy 1 staying empty through every later load shows that
        // no copy replaces an earlier one.
        EXPECT_TRUE(std::filesystem::exists(copy(1)) && readFileBytes(copy(1)).empty())
            << "the first copy was replaced";
        // The load problem names the newest copy and how many whole records the statistics start
        // with.
        EXPECT_NE(GlobalStats::getLoadProblem().find(copy(copies).filename().string() +
                                                     ", and the statistics start "
                                                     "with the " +
                                                     std::to_string(expected) + " record"),
                  std::string::npos)
            << GlobalStats::getLoadProblem();
    }
    // A later version reads nothing, the same way.
    ByteBuffer later = file(40, 112, 25, {record("Aldric", "Red Hand")});
    // Version 40 is past the 39 that saves write, so these well-formed bytes are still set aside
    // and nothing is read.
    world.log.clear();
    store(later);
    GlobalStats::load();
    EXPECT_TRUE(GlobalStats::records().empty());
    EXPECT_TRUE(world.log.contains("chars/global.sts: version at byte 0", 2));
    // The copy matches the refused file byte for byte.
    EXPECT_EQ(readFileBytes(copy(++copies)), later.bytes());
    // One that cannot be read is left as it is, not saved over as empty nor
    // set aside, however many loads fail; read again, it is saved anew.
    store(whole);
    const std::vector<uint8_t> wholeBytes(whole.data(), whole.data() + whole.size());
    // The soft limit on open files drops to 0 while the hard limit stays, so the load's open fails
    // with EMFILE.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit none{0, files.rlim_max};
    for (int load = 0; load < 3; ++load) {
        world.log.clear();
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
        GlobalStats::load();
        // The limit is restored before any check, because the checks below open files too.
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
        EXPECT_TRUE(GlobalStats::records().empty());
        EXPECT_TRUE(
            world.log.contains("chars/global.sts: cannot be read: " + std::string(std::strerror(EMFILE)), 3));
        EXPECT_EQ(GlobalStats::getLoadProblem(), "The statistics file chars/global.sts cannot be read (" +
                                                     std::string(std::strerror(EMFILE)) +
                                                     "): the statistics start empty and are not saved; it is "
                                                     "read again at the next start.");
        // A record is added after the failed read. The save still reports success but leaves the
        // unread file's bytes untouched.
        GlobalStats::records().push_back(record("Cato", "Red Hand"));
        ASSERT_TRUE(GlobalStats::save());
        EXPECT_EQ(readFileBytes(world.temp.path() / "chars" / "global.sts"), wholeBytes) << load;
        // The unread file is not set aside as another damaged copy either.
        EXPECT_FALSE(std::filesystem::exists(copy(copies + 1))) << load;
    }
    // With descriptors back, the same file yields both records and the load problem is cleared.
    GlobalStats::load();
    EXPECT_EQ(GlobalStats::records().size(), 2u);
    EXPECT_TRUE(GlobalStats::getLoadProblem().empty());
    GlobalStats::records().push_back(record("Cato", "Red Hand"));
    ASSERT_TRUE(GlobalStats::save());
    // After a good read, saving writes all three records, which is longer than the two-record
    // file.
    EXPECT_GT(readFileBytes(world.temp.path() / "chars" / "global.sts").size(), whole.size());
    // A count beyond what the bytes can hold allocates nothing.
    ByteBuffer huge;
    // A header alone: version 39 and a count of 2147483647, with no record bytes after it.
    huge.writeInt(int32_t(39));
    huge.writeInt(int32_t(0x7FFFFFFF));
    store(huge);
    GlobalStats::load();
    EXPECT_TRUE(GlobalStats::records().empty());
}

TEST_F(GlobalStatsTest, RecordHoldersAndTheirTexts)
{
    // With no records, the holder text is "-" and the value is 0.
    EXPECT_EQ(holder(5, 84), "-=0") << "no records";
    // A monster fun stat holds the monster's database id.
    const int goblin = world.database.findEntry("GoblinWarrior")->getId();
    auto& records = GlobalStats::records();
    records = {record("Aldric", "Red Hand"), record("Bera", "Ashen Vow"), record("Cato", "Red Hand")};
    // Stat 92 picks the class named in the holder text. With no class for 999, Bera's text below
    // shows only her covenant, while Aldric's reads "Warrior from Red Hand".
    records[0].stats.set(92, 0);   // Warrior
    records[1].stats.set(92, 999); // no such class
    for (Record& r : records) {
        // Stat 84 is equal for all three, so stat 85 decides. Bera and Cato tie at 500, and the
        // earlier of the two, Bera, holds it.
        r.stats.set(84, 10);
    }
    records[1].stats.set(85, 500);
    records[2].stats.set(85, 500);
    EXPECT_EQ(holder(5, 84), "Bera (Ashen Vow)=10") << "higher Xp at equal levels, the earlier at equal both";
    // An index that nobody holds also gives "-=0".
    EXPECT_EQ(holder(5, 200), "-=0");
    // Weakest monster killed by: an empty pair never holds it.
    records[1].funStats.set(14, goblin);
    // Bera and Cato both killed the goblin, packed with 5 and with 2 as the first argument; Cato's
    // is the weaker and holds the record.
    records[1].funStats.set(15, packMonsterRecordInfo(5, 0, 3));
    records[2].funStats.set(14, goblin);
    records[2].funStats.set(15, packMonsterRecordInfo(2, 0, 3));
    // A monster id of -1 leaves Aldric's pair empty.
    records[0].funStats.set(14, -1);
    // Cato's pair is checked to give experience above 0, so his win is not that of an empty pair.
    ASSERT_GT(monsterExperienceFromRecord(records[2].funStats.values(), 14, false), 0);
    EXPECT_EQ(holder(6, 14).rfind("Cato (", 0), 0u) << holder(6, 14);
    // Type 6 reads fun stats and type 7 reads other stats. Only Aldric has a value at each index,
    // so he holds both.
    records[0].funStats.set(3, 40);
    records[0].otherStats.set(8, 77);
    EXPECT_EQ(holder(6, 3), "Aldric (Warrior from Red Hand)=40");
    EXPECT_EQ(holder(7, 8), "Aldric (Warrior from Red Hand)=77");
}

TEST_F(GlobalStatsTest, TheCurrentCharacterHasOneRecordPerCovenant)
{
    PlayerClient player;
    player.setName("Aldric");
    // The player's stat 84 is copied into the record made for the covenant.
    player.stats.set(84, 7);
    PlayerCovenantClient redHand;
    redHand.name = "Red Hand";
    PlayerCovenantClient ashen;
    ashen.name = "Ashen Vow";
    Record& first = GlobalStats::findOrAddRecord(player, redHand);
    EXPECT_EQ(first.stats.get(84), 7);
    // A second call with the same covenant finds the existing record instead of adding one.
    GlobalStats::findOrAddRecord(player, redHand);
    GlobalStats::findOrAddRecord(player, ashen);
    // The other covenant gets a record of its own, so there are two.
    ASSERT_EQ(GlobalStats::records().size(), 2u);
    EXPECT_EQ(GlobalStats::records()[1].covenant, "Ashen Vow");
    // No client runs in this test, so the call changes no record.
    GlobalStats::setOtherStat(8, 5); // no client: nothing
    EXPECT_EQ(GlobalStats::records()[0].otherStats.get(8), 0);
}
