// The Game's quest table, quest lines, supply multiplier, save record and
// the player's quest slots, on the headless program with data/.
#include "engine/core/ByteBuffer.h"
#include "engine/core/Random.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Localization.h"
#include "game/covenants/PlayerCovenant.h"
#include "game/entities/Recruit.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/world/AreaDefinition.h"
#include "support/AnyRecruitType.h"
#include "support/QuestPlayerWorld.h"
#include "support/RandomScript.h"
#include "support/StoryChain.h"
#include "support/TestCovenant.h"
#include "support/TestSupport.h"

#include <cmath>
#include <set>

namespace {

// Dereferences without a null check, so the type must have a definition in the loaded data; the
// reference points into GameData's shared table, so edits made through it stay in effect after the
// call.
QuestDefinition& definitionOf(QuestType type)
{
    return *GameData::get().getQuestDefinition(toIndex(type));
}

// Adds quest helpers to QuestPlayerWorld: add rolls a quest of a type and level and hands it to
// the game, returning the number addQuest gives it, and sent looks for an exact line among the
// recent output.
class QuestsInPlay : public QuestPlayerWorld {
protected:
    using PlayerWorld::add;
    // Level 10 unless the caller asks for another; the return is the quest's table number, which
    // other calls take as their key.
    int add(QuestType type, int level = 10) { return server.game->addQuest(rolled(type, level)); }
    bool sent(const std::string& line) const
    {
        // Takes one copy of the recent lines so begin and end come from the same vector.
        const std::vector<std::string> r = recent();
        return std::find(r.begin(), r.end(), line) != r.end();
    }
    // The player leads a new covenant of its own, as a join makes it.
    PlayerCovenant* joinNewCovenant()
    {
        // The unique_ptr is moved into the game below, so the raw pointer is taken first and stays
        // valid as long as the game holds the covenant.
        auto made = std::make_unique<PlayerCovenant>();
        PlayerCovenant* house = made.get();
        // A negative index would mean the game refused the covenant; the test goes on so later
        // expectations report the failure too.
        const int index = server.game->addCovenant(std::move(made));
        EXPECT_GE(index, 0);
        // A join message as initNew reads it: an int zero followed by the house name; on refusal
        // initNew fills field, which is printed.
        ByteBuffer join;
        join.writeInt(0u);
        join.writeString("Oakhold");
        std::string field;
        EXPECT_TRUE(house->initNew(join, field)) << field;
        // Links both ways: the covenant names its player, and the player stores the covenant's
        // table index.
        house->player = player;
        player->setCovenantIndex(index);
        return house;
    }
};

TEST_F(QuestsInPlay, NumbersAreReusedAndAWalkSeesOnlyTheQuestsPresentWhenItBegan)
{
    Game& game = *server.game;
    // Numbers start at zero and rise by one while no slot is free.
    EXPECT_EQ(add(QuestType::KillMonsters), 0);
    EXPECT_EQ(add(QuestType::KillMonsters), 1);
    game.deleteQuest(0);
    EXPECT_EQ(game.getQuest(0), nullptr);
    // The freed number 0 is handed out again before the next unused one, 2.
    EXPECT_EQ(add(QuestType::KillMonsters), 0);
    // After clearing, numbering starts over at zero, which the loop below asserts for all sixteen.
    game.clearQuests();

    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(add(QuestType::KillMonsters), i);
    }
    std::vector<int> visited;
    std::set<const Quest*> added;
    // For each even id the walk deletes id + 1 and at once adds a quest that takes that number.
    // The replacement is never visited and the deleted one is gone, so only the eight even ids are
    // seen.
    game.forEachQuest([&](Quest& quest) {
        EXPECT_EQ(added.count(&quest), 0u) << "a quest added during the walk was visited";
        visited.push_back(quest.id);
        if (quest.id % 2 == 0) {
            // The next one goes; a new quest takes its number at once.
            game.deleteQuest(quest.id + 1);
            const int number = game.addQuest(rolled(QuestType::KillMonsters));
            EXPECT_EQ(number, quest.id + 1);
            added.insert(game.getQuest(number));
        }
    });
    EXPECT_EQ(visited, (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14}));
    int next = 0;
    // A second walk sees all sixteen quests in order, the eight replacements included, so the
    // table has no gaps.
    game.forEachQuest([&](Quest& quest) { EXPECT_EQ(quest.id, next++); });
    EXPECT_EQ(next, 16);
}

TEST_F(QuestsInPlay, TheQuestLevelWindowFollowsThePlayerAndTheWorld)
{
    Game::Settings& rules = server.game->mutableSettings();
    // Easy quests reach three levels below the player, hard quests two above, and hard quests only
    // from player level 12.
    rules.easyQuestLevelDiff = 3;
    rules.hardQuestLevelDiff = 2;
    rules.minLevelForHardQuests = 12;
    const int top = server.world->getMaxMonsterLevel();
    // Row {12, 20, 14} needs the world to reach 14, or the cap below would bend that row.
    ASSERT_GE(top, 14);
    struct Row {
        int playerLevel;
        int requested;
        int expected;
    };
    // Traced: at level 10, under the hard-quest minimum, a request of 20 gives 10 and a request of
    // 1 gives 10 − 3 = 7. At 12, 20 gives 12 + 2 = 14 and 1 gives 12 − 3 = 9. With the player
    // seven levels above the world, -1 is capped at the world's top level.
    for (const Row& row :
         std::vector<Row>{{10, 20, 10}, {10, 1, 7}, {12, 20, 14}, {12, 1, 9}, {top + 7, -1, top}}) {
        player->setStat(toIndex(CharacterStat::Level), row.playerLevel);
        EXPECT_EQ(server.game->pickQuestLevel(row.requested), row.expected)
            << row.playerLevel << " " << row.requested;
    }
    player->setStat(toIndex(CharacterStat::Level), 10);
    // A request of -1 takes a random draw; a draw at the middle of the range yields 9 for a level
    // 10 player, whose window is 7 to 10.
    ASSERT_TRUE(scriptDraws({drawBetween(0.5f, 0.5001f)}));
    EXPECT_EQ(server.game->pickQuestLevel(-1), 9);
}

TEST_F(QuestsInPlay, FailingSetUpsLeaveNothingAndACycleOfFollowUpsEnds)
{
    Game& game = *server.game;
    QuestDefinition& a = definitionOf(QuestType::ScoutLocation);
    QuestDefinition& b = definitionOf(QuestType::ClearLevel);
    // Neither definition can be set up at any reachable level, and each names the other as its
    // follow-up, so the chain loops.
    a.minLevel = b.minLevel = 10000;
    a.nextQuest = "ClearLevel";
    b.nextQuest = "ScoutLocation";
    const int entities = game.getEntityCount();
    LogCapture log;
    EXPECT_EQ(game.generateQuests(toIndex(QuestType::ScoutLocation), nullptr, -1), nullptr);
    // A failed set-up must leave no entities behind and no entry in the quest table.
    EXPECT_EQ(game.getEntityCount(), entities);
    EXPECT_EQ(game.getQuestTableSize(), 0);
    int refusals = 0;
    for (const LogCapture::Line& line : log.lines())
        refusals += line.level == 2 && line.text.find("nested deeper") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 0);
}

TEST_F(QuestsInPlay, AStoryChainOfFailingSetUpsIsWalkedToTheQuestThatCanBeSetUp)
{
    Game& game = *server.game;
    // From the second arc on: twelve quests, a boss every fourth.
    const std::vector<QuestType> chain(kStoryChain.begin() + 4, kStoryChain.end());
    // World level is at least 1, even when the world's lowest monster level is below that.
    const int worldLevel = std::max(1, server.world->getMinMonsterLevel());
    // Checks that some level exists for that monster level, so the one quest made settable can
    // find a place.
    ASSERT_NE(server.world->pickLevelForMonsterLevel(worldLevel, 0.0f, false), -1);
    struct Row {
        QuestType first;
        QuestType settable; // None: every set-up fails
    };
    for (const Row& row :
         std::vector<Row>{{QuestType::StoryShankarLuteKefah, QuestType::None},
                          {QuestType::StoryShankarLuteKefah, QuestType::StoryKillShankarPartner},
                          {QuestType::StoryShankarLuteKefah, QuestType::StoryDraaienNullifier},
                          {QuestType::StoryCiglioFindItem, QuestType::StoryDraaienArmy}}) {
        const std::string name =
            getQuestTypeName(toIndex(row.first)) + " to " +
            (row.settable == QuestType::None ? "none" : getQuestTypeName(toIndex(row.settable)));
        // Keeps each chain entry's minLevel and defaultLevel so the loop at the end of the row can
        // restore them before the next row.
        std::vector<std::pair<int, int>> kept;
        for (QuestType type : chain) {
            QuestDefinition& d = definitionOf(type);
            kept.emplace_back(d.minLevel, d.defaultLevel);
            // Only the settable type gets a level the world offers; every other chain type is
            // pushed to minLevel 10000 so its set-up fails.
            if (type == row.settable) {
                d.defaultLevel = worldLevel;
            } else {
                d.minLevel = 10000;
            }
        }
        // Clears quests from the previous row so made lists only what this row produced.
        game.clearQuests();
        LogCapture log;
        // The test expects a null return even in rows where a later quest in the chain is set up;
        // the quest table shows what was made.
        EXPECT_EQ(game.generateQuests(toIndex(row.first), nullptr, -1), nullptr) << name;
        std::vector<int> made;
        game.forEachQuest([&](Quest& quest) { made.push_back(quest.type); });
        // The walk down the chain must leave exactly the settable quest, or nothing when every
        // set-up fails.
        EXPECT_EQ(made, row.settable == QuestType::None ? std::vector<int>{}
                                                        : std::vector<int>{toIndex(row.settable)})
            << name;
        EXPECT_FALSE(log.contains("nested deeper", 2)) << name;
        for (size_t i = 0; i < chain.size(); ++i) {
            definitionOf(chain[i]).minLevel = kept[i].first;
            definitionOf(chain[i]).defaultLevel = kept[i].second;
        }
    }
}

TEST_F(QuestsInPlay, AnnouncementsSendTheirKeyOrTheTitle)
{
    definitionOf(QuestType::Siege).announce = true;
    auto siege = rolled(QuestType::Siege);
    // The goal 3 shows up as the argument inside the announcement key.
    siege->goal = 3;
    clearLines();
    server.game->addQuest(std::move(siege));
    // The key carries its argument between ~< and @@>~ markers, as expected here for goal 3.
    EXPECT_TRUE(sent("msg 3 \"$$QuestAnnounceSiege~<3@@>~$$\""));

    clearLines();
    // TownTraps is not switched on here, so its announcement comes from the loaded data; it has no
    // arguments.
    add(QuestType::TownTraps);
    EXPECT_TRUE(sent("msg 3 \"$$QuestAnnounceTownTraps$$\""));

    QuestDefinition& boss = definitionOf(QuestType::BossKnight);
    boss.announce = true;
    // Even with announce and a sound set, adding a BossKnight sends no line and queues no sound
    // event.
    boss.announceSound = "Sounds/questAnnounce.ogg";
    clearLines();
    server.game->clearSoundEvents();
    add(QuestType::BossKnight);
    EXPECT_TRUE(recent().empty());
    EXPECT_TRUE(server.game->getSoundEvents().empty());

    definitionOf(QuestType::ClearLevel).announce = true;
    auto clear = rolled(QuestType::ClearLevel);
    // The title is read before addQuest, since the unique_ptr is moved into the game.
    const std::string title = clear->getTitle(false, -1);
    clearLines();
    server.game->addQuest(std::move(clear));
    EXPECT_TRUE(sent("msg 3 \"" + title + "\""));
}

TEST_F(QuestsInPlay, ASupplyMultiplierMovesTheGamePriceAndComesBackExactly)
{
    auto quest = rolled(QuestType::PoisonedSupply);
    quest->npcChoice = 0; // "food"
    // The game's first scale factor starts at 1.0 and follows the quest's chosen supply.
    ASSERT_FLOAT_EQ(server.game->getScaleFactor1(), 1.0f);
    struct Row {
        float from;
        float to;
        float stored;
        float game;
    };
    for (const Row& row :
         std::vector<Row>{{1.0f, 1.5f, 1.5f, 1.5f}, {1.5f, 2.25f, 2.0f, 2.0f}, {2.0f, 1.0f, 1.0f, 1.0f}}) {
        EXPECT_TRUE(quest->setSupplyMultiplier(row.from, row.to));
        EXPECT_EQ(quest->multiplier, row.stored);
        EXPECT_EQ(server.game->getScaleFactor1(), row.game);
    }
    // The second factor is never touched by the food choice.
    EXPECT_EQ(server.game->getScaleFactor2(), 1.0f);
    // With maxMult zero any raise is refused: nothing changes and a level-2 "refused" line is
    // logged.
    definitionOf(QuestType::PoisonedSupply).maxMult = 0.0f;
    LogCapture log;
    EXPECT_FALSE(quest->setSupplyMultiplier(1.0f, 1.5f));
    EXPECT_EQ(server.game->getScaleFactor1(), 1.0f);
    EXPECT_EQ(quest->multiplier, 1.0f);
    EXPECT_TRUE(log.contains("refused", 2));
    // A choice outside the quest's supply options is refused too.
    quest->npcChoice = 7;
    EXPECT_FALSE(quest->setSupplyMultiplier(1.0f, 1.5f));
}

TEST_F(QuestsInPlay, OnlyAPlayerOpeningTheTreasureChestSolvesTheMap)
{
    const int number = add(QuestType::TreasureMap);
    Quest* quest = server.game->getQuest(number);
    Actor* monster = monsterAt(besidePlayer(200.0f), 5);
    ASSERT_NE(monster, nullptr);
    // The fixture's add takes ownership of the entity and places it 100 units beside the player.
    Entity* chest = add(new Entity(), besidePlayer(100.0f));
    quest->questChest = chest;
    ASSERT_NE(player->acceptQuest(number), nullptr);
    // A monster opening the chest leaves the quest in the table unchanged.
    server.game->onChestOpened(chest, monster);
    EXPECT_EQ(server.game->getQuest(number), quest);
    clearLines();
    // Only the player's opening solves it: the quest leaves the table, the player loses its copy,
    // and the solved key goes out.
    server.game->onChestOpened(chest, player);
    EXPECT_EQ(server.game->getQuest(number), nullptr);
    EXPECT_TRUE(sent("msg 2 \"$$QuestSolvedTreasureMap$$\""));
    EXPECT_FALSE(player->hasQuest(number));
}

// ---- Save record

TEST_F(QuestsInPlay, TheSaveRecordAddsTheServersFieldsAndReadsBackTheSame)
{
    auto kill = rolled(QuestType::KillMonsters);
    kill->successCount = 2;
    ByteBuffer base;
    // QuestBase::write with true is the base part alone; the full write must be exactly twelve
    // bytes longer for this quest.
    kill->QuestBase::write(base, true);
    ByteBuffer record;
    kill->write(record);
    EXPECT_EQ(record.size(), base.size() + 12);

    // Save, load, save: the same bytes each time, the count not raised.
    ByteBuffer previous = record;
    for (int round = 0; round < 3; ++round) {
        Quest loaded;
        // 39 is the version the reader is told; the version-5 read below uses the older layout.
        ASSERT_TRUE(loaded.read(previous, 39));
        EXPECT_EQ(loaded.successCount, 2);
        ByteBuffer again;
        loaded.write(again);
        EXPECT_EQ(again.bytes(), previous.bytes());
        previous = again;
    }

    // Before version 6 there is no multiplier, before 24 no source flag.
    ByteBuffer old;
    // The base written with false, then one int, is the layout a version-5 read accepts; the int
    // becomes successCount.
    kill->QuestBase::write(old, false);
    old.writeInt(5);
    Quest fromOld;
    ASSERT_TRUE(fromOld.read(old, 5));
    // With no multiplier in an old record, the read leaves it at 1.0.
    EXPECT_EQ(fromOld.multiplier, 1.0f);
    EXPECT_EQ(fromOld.successCount, 5);
}

TEST_F(QuestsInPlay, PlagueAndTownAttackRecordsKeepOnlyWhatStillStands)
{
    auto plague = rolled(QuestType::Plague);
    for (int i = 0; i < 3; ++i) {
        Actor* carrier = monsterAt(besidePlayer(100.0f + 50.0f * static_cast<float>(i)), 5);
        ASSERT_NE(carrier, nullptr);
        // Each carrier holds a safe pointer to its monster, -1, and its index; the second carrier
        // is killed just after.
        plague->carriers.push_back(Quest::Carrier{SafePtr<Entity>(carrier), -1, i});
        if (i == 1)
            carrier->setHealth(0);
    }
    ByteBuffer record;
    plague->write(record);
    ByteBuffer base;
    plague->QuestBase::write(base, true);
    // Skips the base and eight bytes to reach the carrier count.
    record.setReadPos(base.size() + 8);
    // Two carriers are written, not three: the dead one is dropped. Each survivor writes its -1
    // and its index, here 0 and 2.
    EXPECT_EQ(record.readInt(), 2);
    EXPECT_EQ(record.readInt(), -1);
    EXPECT_EQ(record.readInt(), 0);
    EXPECT_EQ(record.readInt(), -1);
    EXPECT_EQ(record.readInt(), 2);

    auto attack = rolled(QuestType::TownAttack);
    attack->attackPosition = ZonePosition(0, 64.0f, 96.0f);
    ByteBuffer attackRecord;
    attack->write(attackRecord);
    ByteBuffer attackBase;
    attack->QuestBase::write(attackBase, true);
    // Skips the base, eight bytes and twelve more, to the float the test checks after setting the
    // attack position.
    attackRecord.setReadPos(attackBase.size() + 8 + 12);
    EXPECT_EQ(attackRecord.readFloat(), 0.0f);

    // Every cut of the plague record is refused and puts nothing anywhere.
    const int entities = server.game->getEntityCount();
    // Lengths from zero up to two bytes short of the whole record are tried; every one must be
    // refused.
    for (size_t cut = 0; cut + 1 < record.size(); ++cut) {
        ByteBuffer shorter(record.data(), cut);
        Quest target;
        EXPECT_FALSE(target.read(shorter, 39)) << cut;
        // A refused read leaves level at -1.
        EXPECT_EQ(target.level, -1);
    }
    // No refused read may create an entity.
    EXPECT_EQ(server.game->getEntityCount(), entities);
}

// A Recruit quest keeps its recruit in its record while it stands and its
// recruit lives; a cut record puts nobody into the world.
TEST_F(QuestsInPlay, ARecruitRecordHoldsItsRecruitOnlyWhileTheQuestStandsAndRefusesEveryCut)
{
    const AnyRecruitType anyType;
    // The fixed seed 12345 fixes which recruit is rolled; the name checked below depends on it.
    auto recruit = rolled(QuestType::Recruit, 10, 12345);
    // Set-up must give a valid quest with a recruit entity before the record can hold one.
    recruit->setUp(0, nullptr);
    ASSERT_FALSE(recruit->invalid);
    ASSERT_NE(recruit->questNpc.get(), nullptr);
    ByteBuffer base;
    recruit->QuestBase::write(base, true);
    ByteBuffer record;
    recruit->write(record);
    record.setReadPos(base.size());
    // Right after the base comes an int, 1 when the recruit follows; more than sixteen further
    // bytes must follow.
    EXPECT_EQ(record.readInt(), 1) << "the recruit follows";
    EXPECT_GT(record.size(), base.size() + 4 + 12);

    recruit->failed = true;
    ByteBuffer failedBase;
    recruit->QuestBase::write(failedBase, true);
    ByteBuffer failedRecord;
    recruit->write(failedRecord);
    // A failed quest's record is the base plus twelve bytes, the same size as the kill quest's,
    // with no recruit in it.
    EXPECT_EQ(failedRecord.size(), failedBase.size() + 12) << "a failed quest writes no recruit";
    recruit->failed = false;

    const int entities = server.game->getEntityCount();
    // Unlike the plague loop, this one also tries the record cut by one byte; none may make a
    // recruit or an entity.
    for (size_t cut = 0; cut < record.size(); ++cut) {
        ByteBuffer shorter(record.data(), cut);
        Quest target;
        EXPECT_FALSE(target.read(shorter, 39)) << cut;
        EXPECT_EQ(target.questNpc.get(), nullptr) << cut;
    }
    EXPECT_EQ(server.game->getEntityCount(), entities);

    // A fresh buffer over the same bytes reads from the start; record's own read position was
    // moved by setReadPos above.
    ByteBuffer whole(record.data(), record.size());
    Quest loaded;
    ASSERT_TRUE(loaded.read(whole, 39));
    const auto* body = dynamic_cast<const Actor*>(loaded.questNpc.get());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getName(), "Thermund");
    // A whole read puts exactly one entity, the recruit's body, into the world.
    EXPECT_EQ(server.game->getEntityCount(), entities + 1);

    // A fallen recruit is nobody's to take in: it is not written, and a
    // load raises nobody.
    auto* npc = dynamic_cast<Actor*>(recruit->questNpc.get());
    ASSERT_NE(npc, nullptr);
    // With the recruit's health at zero, the flag after the base is written as 0.
    npc->setHealth(0);
    ByteBuffer fallen;
    recruit->write(fallen);
    fallen.setReadPos(base.size());
    EXPECT_EQ(fallen.readInt(), 0) << "a fallen recruit is not written";
}

// A quest whose type the level spawns more often keeps one spawn entry,
// under its own number, through set-up, saves and loads; taking one quest
// out leaves another's entry alone.
TEST_F(QuestsInPlay, ASpawnEntryStandsUnderItsQuestsNumberOnceThroughEverySave)
{
    // Quests of one type about different monsters are no duplicates.
    QuestDefinition& hunt = definitionOf(QuestType::MonsterQuestItem);
    // Doubles how often the target level spawns the quest's monster, so set-up adds a spawn entry;
    // startSuccess 2 becomes the quest's starting successCount.
    hunt.monsterSpawnChanceMult = 2.0f;
    hunt.startSuccess = 2;
    // Tries up to 200 seeds from firstSeed and keeps the first quest that sets up valid with a
    // monster type; each rejected one is taken out of the world so it leaves no entry behind.
    const auto made = [&](uint32_t firstSeed) {
        for (uint32_t seed = firstSeed; seed < firstSeed + 200; ++seed) {
            auto quest = rolled(QuestType::MonsterQuestItem, 10, seed);
            quest->setUp(0, nullptr);
            if (!quest->invalid && quest->monsterType) {
                return server.game->getQuest(server.game->addQuest(std::move(quest)));
            }
            quest->removeFromWorld();
        }
        return static_cast<Quest*>(nullptr);
    };
    // Counts the target level's monster entries whose id is the quest's number plus one; an area
    // the game cannot find counts as zero.
    const auto entries = [&](Quest& quest) {
        const AreaDefinition* area = server.world->getLevelDefinition(quest.getTargetLevel());
        if (!area) {
            return 0;
        }
        const auto& all = area->getSpawnEntries();
        return static_cast<int>(
            std::count_if(all.begin(), all.end(), [&](const AreaDefinition::SpawnEntry& e) {
                return e.monster && e.id == quest.id + 1;
            }));
    };
    Quest* first = made(1);
    ASSERT_NE(first, nullptr);
    // The second search starts at seed 1000, so its seeds do not overlap the first search's.
    Quest* second = made(1000);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->id, 0);
    ASSERT_EQ(second->id, 1);
    const int held = entries(*second);
    EXPECT_GT(entries(*first), 0);
    EXPECT_GT(held, 0);
    EXPECT_EQ(second->successCount, 2);
    const AreaDefinition* area = server.world->getLevelDefinition(second->getTargetLevel());
    ASSERT_NE(area, nullptr);
    // The level's total entry weight, which must not grow through the saves below.
    const float weight = area->getSpawnEntryWeight();

    ByteBuffer previous;
    second->write(previous);
    for (int round = 0; round < 3; ++round) {
        server.game->deleteQuest(1);
        // An empty walk runs between delete and restore, so the restore happens after a walk has
        // passed the freed slot.
        server.game->forEachQuest([](Quest&) {});
        auto loaded = std::make_unique<Quest>();
        ASSERT_TRUE(loaded->read(previous, 39));
        // The loaded quest goes back under its old number 1, not the next free number.
        server.game->restoreQuest(1, std::move(loaded));
        Quest* back = server.game->getQuest(1);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->successCount, 2) << round;
        // Restoring must not add a second entry: the count and total weight stay as before the
        // first save.
        EXPECT_EQ(entries(*back), held) << round;
        EXPECT_FLOAT_EQ(area->getSpawnEntryWeight(), weight) << round;
        ByteBuffer again;
        back->write(again);
        EXPECT_EQ(again.bytes(), previous.bytes()) << round;
        previous = again;
    }
    const int firstEntries = entries(*first);
    server.game->deleteQuest(1);
    // Taking quest 1 out leaves quest 0's entries as they were, though both quests are of the same
    // type.
    EXPECT_EQ(entries(*first), firstEntries);
}

// ---- Player's slots

// The log names a quest taken, solved or skipped by its title: argument
// values lose their text-key markers, so the title goes in translated.
TEST_F(QuestsInPlay, TakenSolvedAndSkippedLinesNameTheQuestByItsTitle)
{
    // The translated title checks below need the localization to be loaded.
    ASSERT_NE(Localization::instance(), nullptr);
    const int arm = add(QuestType::TutorialEquipWeapon);
    clearLines();
    ASSERT_NE(player->acceptQuest(arm), nullptr);
    // The quest's title sits as a translated value inside the accepted key, with no key of its
    // own.
    EXPECT_TRUE(sent("msg 3 \"$$QuestAccepted~<Arm yourself@@>~$$\""));
    clearLines();
    // Marked complete, then solved, the line names it by the same title.
    player->completeQuest(arm);
    player->solveQuest(arm);
    EXPECT_TRUE(sent("msg 3 \"$$QuestSolved~<Arm yourself@@>~$$\""));
    // A quest the client completed is named without its "(completed)": the
    // line says it was solved.
    const int belt = add(QuestType::TutorialUseSlot);
    ASSERT_NE(player->acceptQuest(belt), nullptr);
    player->completeQuest(belt);
    ASSERT_TRUE(server.game->getQuest(belt)->isComplete());
    clearLines();
    player->solveQuest(belt);
    // The completed tutorial quest is named by its plain title.
    EXPECT_TRUE(sent("msg 3 \"$$QuestSolved~<Stock your hot bar@@>~$$\""));

    // A title with values of its own reads whole, with no key left in it.
    const int kill = add(QuestType::KillMonsters);
    // A quest title with values of its own, translated whole; the assert makes sure no key marker
    // survives.
    const std::string title =
        Localization::get().translateCopy(server.game->getQuest(kill)->getTitle(false, -1));
    ASSERT_EQ(title.find('$'), std::string::npos) << title;
    clearLines();
    ASSERT_NE(player->acceptQuest(kill), nullptr);
    player->skipQuest(kill);
    bool named = false;
    // Every line from accepting and skipping, once translated, must be free of '$', and one must
    // name the quest as accepted by its title.
    for (const std::string& line : recent()) {
        const std::string shown = Localization::get().translateCopy(line);
        EXPECT_EQ(shown.find('$'), std::string::npos) << shown;
        named = named || shown.find("Quest accepted: " + title) != std::string::npos;
    }
    EXPECT_TRUE(named) << title;
}

TEST_F(QuestsInPlay, AcceptingCopiesOnceAndCompletingIsForTheClientsOwnType)
{
    const int kill = add(QuestType::KillMonsters);
    const int slot = add(QuestType::TutorialUseSlot);
    clearLines();
    // The player's slot holds a copy that keeps the table quest's number.
    Quest* copy = player->acceptQuest(kill);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isPlayerCopy());
    EXPECT_EQ(copy->id, kill);
    EXPECT_TRUE(anyLineWith("QuestAccepted"));
    clearLines();
    // Accepting a quest already held gives null, sends nothing, and leaves one slot in use.
    EXPECT_EQ(player->acceptQuest(kill), nullptr);
    EXPECT_TRUE(recent().empty());
    EXPECT_EQ(player->countQuests(), 1);

    ASSERT_NE(player->acceptQuest(slot), nullptr);
    // The client may not complete a KillMonsters quest: neither the player's copy nor the table
    // quest changes.
    player->completeQuest(kill);
    EXPECT_FALSE(player->isQuestComplete(kill));
    EXPECT_FALSE(server.game->getQuest(kill)->isComplete());
    // For the slot tutorial, completing marks both the player's copy and the table quest.
    player->completeQuest(slot);
    EXPECT_TRUE(player->isQuestComplete(slot));
    EXPECT_TRUE(server.game->getQuest(slot)->isComplete());
}

TEST_F(QuestsInPlay, SkippingTheTutorialDropsOnlyTheTutorsQuests)
{
    const int tutor = add(QuestType::TutorialUseSlot);
    const int kill = add(QuestType::KillMonsters);
    ASSERT_NE(player->acceptQuest(tutor), nullptr);
    ASSERT_NE(player->acceptQuest(kill), nullptr);
    clearLines();
    // true asks for the skip; the KillMonsters quest survives in the player's slots and in the
    // table.
    player->finishTutorial(true);
    EXPECT_TRUE(sent("msg 2 \"Tutorial skipped\""));
    EXPECT_FALSE(player->hasQuest(tutor));
    EXPECT_TRUE(player->hasQuest(kill));
    EXPECT_EQ(server.game->getQuest(tutor), nullptr);
    EXPECT_NE(server.game->getQuest(kill), nullptr);
    // The first of the player's flags65 is set once the tutorial is skipped.
    EXPECT_TRUE(player->getFlags65()[0]);
}

// The house tour ticks each object by its use; a stone and a stash are used
// as they are (no actors), and each use ticks its own line only.
TEST_F(QuestsInPlay, TheHouseTourTicksEachObjectTheMomentItIsUsed)
{
    PlayerCovenant* house = joinNewCovenant();
    Quest* tour = player->acceptQuest(add(QuestType::TutorialInvestigateHouse));
    ASSERT_NE(tour, nullptr);
    // Six targets, one line per house object; each row names the object, the action that uses it,
    // and the target line it ticks.
    ASSERT_EQ(tour->targets.size(), 6u);
    struct Row {
        const char* entry;
        int action;
        size_t line;
    };
    for (const Row& row :
         {Row{"ObjectLifestone", Player::ActionUseHold, 1}, Row{"ObjectGate", 14, 0},
          Row{"ObjectPedestal", 16, 2}, Row{"ObjectPlayerStash", Player::ActionLootStash, 3},
          Row{"ObjectBookshelf", 11, 4}, Row{"ObjectCovenantStash", Player::ActionLootStash, 5}}) {
        SCOPED_TRACE(row.entry);
        Entity* object = nullptr;
        // Finds the object by entry name among the entities that belong to this player's covenant.
        for (int i = 0; i < Game::kMaxEntities && !object; ++i) {
            Entity* e = server.game->getEntity(i);
            if (e && e->getCovenantIndex() == house->index && e->getEntryName() == row.entry)
                object = e;
        }
        ASSERT_NE(object, nullptr);
        const int before = tour->targets[row.line].count;
        // The action aims at the object's entity number; one think step of 0.05 seconds is enough
        // to tick it.
        player->setAction(row.action, static_cast<uint32_t>(object->getEntityNumber()));
        tour->think(player, 0.05f);
        // before being zero shows that no earlier use ticked this row's line.
        EXPECT_EQ(before, 0);
        EXPECT_EQ(tour->targets[row.line].count, 1);
        // Clears the action, with no entity target, so the next row starts from no action.
        player->setAction(0, 0xFFFFFFFFu);
    }
    EXPECT_TRUE(tour->isComplete());
}

// Solving a Recruit quest: a full covenant refuses it before any reward; a
// recruit then follows the player while the party has room, else goes home.
TEST_F(QuestsInPlay, SolvingARecruitQuestRecruitsIntoThePartyOrHomeOrNotAtAll)
{
    PlayerCovenant* house = joinNewCovenant();
    GameRules& rules = GameData::get().mutableRules();
    // The rule and setting changed below are kept here and put back at the end of the test.
    const int maxRecruits = rules.maxRecruits;
    Game::Settings& settings = server.game->mutableSettings();
    const int partySize = settings.maxAdventureGroupSize;
    settings.maxAdventureGroupSize = 2; // the player and one follower

    // Places a monster as the quest's person beside the player, accepts the quest, and marks the
    // player's copy completed so solving can go ahead.
    auto offer = [&](float dx) {
        auto quest = rolled(QuestType::Recruit);
        Actor* npc = monsterAt(besidePlayer(dx), 5);
        quest->questNpc = npc;
        const int number = server.game->addQuest(std::move(quest));
        EXPECT_NE(player->acceptQuest(number), nullptr);
        player->getQuest(player->findQuestSlot(number))->setCompleted();
        return std::make_pair(number, npc);
    };
    // Looks only at sound events from index from on, and skips any event with a negative name
    // index before looking up its name.
    auto played = [&](size_t from) {
        const auto& sounds = server.game->getSoundEvents();
        for (size_t i = from; i < sounds.size(); ++i)
            if (sounds[i].nameIndex >= 0 &&
                Server::get().getResourceNames()[static_cast<size_t>(sounds[i].nameIndex)] ==
                    "Sounds/newRecruit.ogg")
                return true;
        return false;
    };

    // The covenant full: refused, no reward, the quest stays.
    rules.maxRecruits = 0;
    // With no recruit places the covenant is full, so the solve is refused.
    house->resizeRecruitSlots(0);
    auto [first, firstNpc] = offer(60.0f);
    const int money = player->getStat(toIndex(CharacterStat::Money));
    const int xp = player->getStat(toIndex(CharacterStat::Xp));
    clearLines();
    // The refusal comes before any reward: the quest stays in the table and the player's slot,
    // money, XP and solved count unchanged.
    player->solveQuest(first);
    EXPECT_TRUE(sent("msg 4 \"Already have max covenant recruits\""));
    EXPECT_FALSE(anyLineWith("QuestSolved"));
    EXPECT_NE(server.game->getQuest(first), nullptr);
    EXPECT_NE(player->findQuestSlot(first), -1);
    EXPECT_EQ(player->getStat(toIndex(CharacterStat::Money)), money);
    EXPECT_EQ(player->getStat(toIndex(CharacterStat::Xp)), xp);
    EXPECT_EQ(player->getStatistics()[Player::QuestsSolved], 0);

    // Room in the party: the recruit follows and the sound plays.
    rules.maxRecruits = std::max(maxRecruits, 2);
    house->resizeRecruitSlots(rules.maxRecruits);
    clearLines();
    // The sound count taken now lets played see only the events this solve adds.
    size_t sounds = server.game->getSoundEvents().size();
    player->solveQuest(first);
    EXPECT_TRUE(anyLineWith("QuestSolvedRecruit"));
    EXPECT_EQ(server.game->getQuest(first), nullptr);
    EXPECT_EQ(player->getStatistics()[Player::QuestsSolved], 1);
    EXPECT_NE(house->findRecruitByActor(firstNpc), nullptr);
    // With the party at one of two, the recruit follows the player.
    EXPECT_EQ(firstNpc->getLeader(), player);
    EXPECT_TRUE(played(sounds));

    // The party full: the next recruit joins the covenant and goes home.
    auto [second, secondNpc] = offer(-60.0f);
    const ZonePosition stood = secondNpc->getPosition();
    auto toHouse = [&](const ZonePosition& p) {
        return std::hypot(p.x - house->housePosition.x, p.y - house->housePosition.y);
    };
    sounds = server.game->getSoundEvents().size();
    player->solveQuest(second);
    EXPECT_EQ(server.game->getQuest(second), nullptr);
    EXPECT_NE(house->findRecruitByActor(secondNpc), nullptr);
    EXPECT_EQ(secondNpc->getLeader(), nullptr);
    EXPECT_EQ(player->getFollowers().size(), 1u);
    // Sent toward the house: its distance to the house position must shrink from where it stood.
    EXPECT_LT(toHouse(secondNpc->getPosition()), toHouse(stood)) << "sent to the house";
    EXPECT_TRUE(played(sounds));
    EXPECT_EQ(player->getStatistics()[Player::QuestsSolved], 2);

    rules.maxRecruits = maxRecruits;
    settings.maxAdventureGroupSize = partySize;
}

// A Recruit quest's person taken in through its own recruit window before the
// quest is handed in: the hand-in rewards the quest and keeps the person in
// its one place, even with no place left. One whose quest lapses unheld
// stays a member with its body, and its record reads back with its type.
TEST_F(QuestsInPlay, HandingInARecruitQuestWhosePersonJoinedAlreadyKeepsOnePlace)
{
    PlayerCovenant* house = joinNewCovenant();
    // One place only; the person taken in first fills it.
    house->resizeRecruitSlots(1);

    auto quest = rolled(QuestType::Recruit);
    Actor* npc = monsterAt(besidePlayer(60.0f), 5);
    quest->questNpc = npc;
    const int number = server.game->addQuest(std::move(quest));
    ASSERT_NE(player->acceptQuest(number), nullptr);
    player->getQuest(player->findQuestSlot(number))->setCompleted();

    // false as the call's second argument, as in every call of this test; taking in a person
    // already a member leaves the count at one.
    player->recruitToCovenant(npc, false);
    ASSERT_NE(house->findRecruitByActor(npc), nullptr);
    ASSERT_EQ(house->getRecruitCount(), 1);
    player->recruitToCovenant(npc, false);
    EXPECT_EQ(house->getRecruitCount(), 1) << "a member is not taken in again";

    const int xp = player->getStat(toIndex(CharacterStat::Xp));
    // The hand-in still rewards XP and removes the quest, keeping the person in its one place
    // though no place is free.
    player->solveQuest(number);
    EXPECT_EQ(server.game->getQuest(number), nullptr) << "the quest is handed in";
    EXPECT_GT(player->getStat(toIndex(CharacterStat::Xp)), xp);
    EXPECT_EQ(house->getRecruitCount(), 1);
    EXPECT_EQ(npc->getCovenant(), house);

    house->resizeRecruitSlots(2);
    Game& game = *server.game;
    auto lapsing = rolled(QuestType::Recruit);
    Actor* second = monsterAt(besidePlayer(90.0f), 5);
    lapsing->questNpc = second;
    Quest* held = game.getQuest(game.addQuest(std::move(lapsing)));
    ASSERT_NE(held, nullptr);
    player->recruitToCovenant(second, false);
    Recruit* record = house->findRecruitByActor(second);
    ASSERT_NE(record, nullptr);
    const int number2 = second->getEntityNumber();
    // A zero maxTime would give the quest no deadline to pass.
    ASSERT_GT(held->definition->maxTime, 0.0f);
    held->deadline = GameTime(0, 0, 0, 0.0f);
    // The clock is set later than the deadline, so the next think marks the quest failed; it runs
    // with no player.
    game.setClock(GameTime(2, 0, 0, 0.0f));
    held->think(nullptr, 0.05f);
    ASSERT_TRUE(held->failed) << "the quest lapsed";
    // 140 updates of 0.05 seconds, seven seconds of game time, for the lapse to play out.
    for (int i = 0; i < 140; ++i)
        game.update(0.05f);
    // The member is still the same entity under its number, and its record still points at it.
    ASSERT_EQ(game.getEntity(number2), second) << "the lapse took the member from the world";
    EXPECT_EQ(record->getActor(), second);
    // The section the client mirrors and saves names the member's type.
    ByteBuffer section;
    record->writeSection(section);
    // A fresh buffer reads from its start: the section's first int is the member's entry id.
    EXPECT_EQ(section.readInt(), second->getEntry()->getId());
}

} // namespace
