// A quest's things in the world: its recruit, town traps, quest items, the
// escort through gates and the comparisons of the quest table, on data/.
#include "engine/core/Random.h"
#include "engine/data/Database.h"
#include "game/ai/BehaviorReturnHome.h"
#include "game/definitions/MonsterArchetype.h"
#include "game/definitions/MonsterType.h"
#include "game/entities/Item.h"
#include "game/entities/ItemGround.h"
#include "game/entities/TrapGround.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/world/AreaDefinition.h"
#include "game/world/NpcDisplayName.h"
#include "support/AnyRecruitType.h"
#include "support/PlayerWorld.h"
#include "support/RandomScript.h"
#include "support/TestCovenant.h"

#include <cstdio>
#include <map>
#include <set>

namespace {

// A PlayerWorld (which supplies server, player, lines(), besidePlayer, monsterAt and scriptDraws
// to the tests below) with one helper for making quests.
class QuestWorld : public PlayerWorld {
protected:
    // A quest of the type built at the given level, the game clock and the seed, with its choices
    // rolled but nothing placed yet; the test calls setUp when the quest should put its things in
    // the world, and keeps ownership until it moves the quest into addQuest. With the defaults,
    // level 10 and seed 777.
    std::unique_ptr<Quest> rolled(QuestType type, int level = 10, uint32_t seed = 777)
    {
        auto quest = std::make_unique<Quest>();
        quest->setup(level, server.game->getClock(), seed, toIndex(type), 0);
        quest->rollChoices(false);
        return quest;
    }
};

TEST_F(QuestWorld, ARecruitQuestMakesTheRecruitItsTextsDescribe)
{
    const AnyRecruitType anyType;
    auto quest = rolled(QuestType::Recruit, 10, 12345);
    // Seed 12345 yields this npcSeed, and the recruit's type, name and level checked below all
    // follow from it, so a change to the draws moves all of these expectations together.
    ASSERT_EQ(quest->npcSeed, 549118299u);
    // Argument 0 is a fresh set-up; the tests below pass 1 for a quest that is read back from a
    // save.
    quest->setUp(0, nullptr);
    quest->randomizeParameters();
    ASSERT_FALSE(quest->invalid);
    // questNpc holds an Entity; the cast yields null, and fails the test, unless the quest made an
    // Actor.
    const auto* recruit = dynamic_cast<const Actor*>(quest->questNpc.get());
    ASSERT_NE(recruit, nullptr);
    EXPECT_EQ(recruit->getMonsterType()->getEntry()->getName(), "RecruitMage");
    EXPECT_EQ(recruit->getName(), "Thermund");
    EXPECT_EQ(recruit->getName(), quest->getNpcName());
    EXPECT_EQ(recruit->getStat(toIndex(CharacterStat::Level)), 8);
    EXPECT_TRUE(recruit->isQuestActor());

    // Whichever class the text names, the person is of it, at the level named.
    const char* classes[] = {"Warrior", "Rogue", "Priest", "Mage"};
    // Collects the classes met; the loop stops once all four are seen or after seed 60, and the
    // check after it needs all four within those 60 seeds.
    std::set<std::string> seen;
    for (uint32_t seed = 1; seed <= 60 && seen.size() < 4; ++seed) {
        auto other = rolled(QuestType::Recruit, 10, seed);
        other->setUp(0, nullptr);
        other->randomizeParameters();
        const auto* person = dynamic_cast<const Actor*>(other->questNpc.get());
        ASSERT_NE(person, nullptr) << seed;
        // rollNpcClass gives an index into classes, e.g. 3 names Mage, and the recruit's archetype
        // must carry that name.
        const std::string named = classes[other->rollNpcClass()];
        EXPECT_EQ(person->getMonsterType()->archetype->getName(), named) << seed;
        EXPECT_EQ(person->getStat(toIndex(CharacterStat::Level)), other->recruitLevel) << seed;
        seen.insert(named);
    }
    EXPECT_EQ(seen.size(), 4u);

    // The count before adding, so lines()[before] is the first line that addQuest itself produced.
    const size_t before = lines().size();
    server.game->addQuest(std::move(quest));
    ASSERT_GT(lines().size(), before);
    // The announcement carries the recruit's name, level and class, each followed by @@, inside
    // the key's ~< >~ arguments.
    EXPECT_EQ(lines()[before], "msg 3 \"$$QuestAnnounceRecruit~<Thermund@@8@@Mage@@>~$$\"");
}

TEST_F(QuestWorld, ARescuedNpcIsOfTheQuestsClassNamedAndHurt)
{
    const char* classes[] = {"Warrior", "Rogue", "Priest", "Mage"};
    for (uint32_t seed : {101u, 202u, 303u}) {
        auto quest = rolled(QuestType::RescueNpc, 10, seed);
        quest->targetLevel = 0; // the built town stands in for the target level
        quest->setUp(0, nullptr);
        ASSERT_FALSE(quest->invalid) << seed;
        const auto* npc = dynamic_cast<const Actor*>(quest->questNpc.get());
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(npc->getMonsterType()->getEntry()->getName(),
                  std::string("NpcRescue") + classes[quest->rollNpcClass()]);
        EXPECT_EQ(npc->getName(), quest->getNpcName());
        EXPECT_TRUE(npc->getNoTargetScan());
        EXPECT_TRUE(npc->isQuestActor());
        // Health is drawn between 30% and 70% of the maximum, compared after truncation: with a
        // maximum of 95 it must lie between 28 and 66.
        EXPECT_GE(npc->getHealth(), static_cast<int>(npc->getMaxHealth() * 0.3f));
        EXPECT_LE(npc->getHealth(), static_cast<int>(npc->getMaxHealth() * 0.7f));
    }
}

TEST_F(QuestWorld, AMissingHealthRangeStillPlacesALivingNpc)
{
    // This edits the shared quest definition in GameData, so both fractions of the health range
    // are zero for this set-up.
    QuestDefinition& rescue = *GameData::get().getQuestDefinition(toIndex(QuestType::RescueNpc));
    rescue.minHealth = 0.0f;
    rescue.maxHealth = 0.0f;
    auto quest = rolled(QuestType::RescueNpc, 10, 101);
    quest->targetLevel = 0;
    quest->setUp(0, nullptr);
    ASSERT_FALSE(quest->invalid);
    ASSERT_NE(quest->questNpc.get(), nullptr);
    // With a zero range the NPC is placed with 1 health rather than 0, so it comes into the world
    // alive.
    EXPECT_EQ(quest->questNpc->getHealth(), 1);
    EXPECT_FALSE(quest->questNpc->isDead());
}

TEST_F(QuestWorld, TownTrapsHidesOnlyTheTrapsStillToFind)
{
    auto quest = rolled(QuestType::TownTraps);
    quest->randomizeParameters();
    // A goal of at least 2 leaves at least one trap to place once progress says one was already
    // found.
    ASSERT_GE(quest->goal, 2);
    quest->progress = 1;
    quest->setUp(0, nullptr);
    // Only the traps still to find are placed: with goal 3 and progress 1, two traps.
    ASSERT_EQ(static_cast<int>(quest->spawnedEntities.size()), quest->goal - 1);
    for (const SafePtr<Entity>& placed : quest->spawnedEntities) {
        const auto* trap = dynamic_cast<const TrapGround*>(placed.get());
        ASSERT_NE(trap, nullptr);
        EXPECT_TRUE(trap->isTownTrap());
        EXPECT_TRUE(trap->hitsAnyone());
        EXPECT_EQ(trap->getPosition().zone, 0);
    }
    // Gone with the quest.
    quest->removeQuestItems();
    // Removing the quest's things both empties the entity list and resets the spawned count.
    EXPECT_EQ(quest->spawnedCount, 0);
    EXPECT_TRUE(quest->spawnedEntities.empty());
}

// A row bounds the one scripted draw and gives the number of quest items it must place.
TEST_F(QuestWorld, QuestItemsNumberOneAndAQuarterToTwiceTheGoal)
{
    struct Row {
        float drawLow;
        float drawHigh;
        size_t items;
    };
    const DatabaseEntry* item = Database::get().findEntry("QuestGoblinEar");
    ASSERT_NE(item, nullptr);
    // The quest definition in GameData gets this item as its default, so the quest has something
    // to place.
    GameData::get().getQuestDefinition(toIndex(QuestType::LevelQuestItem))->defaultItem = item;
    // With goal 4 the count runs from 5 (1.25 x 4) towards 8 (2 x 4): draws near 0, 0.5 and 0.99
    // give 5, 6 and 7.
    for (const Row& row : std::vector<Row>{{0.0f, 0.0001f, 5}, {0.5f, 0.5001f, 6}, {0.99f, 0.9901f, 7}}) {
        auto quest = rolled(QuestType::LevelQuestItem);
        quest->goal = 4;
        quest->targetLevel = 0;
        // Items are placed only while pending; the flag is cleared once they are out.
        quest->itemsPending = true;
        // Queues the next random draw to fall within the row's bounds; false would mean the script
        // could not be set.
        ASSERT_TRUE(scriptDraws({drawBetween(row.drawLow, row.drawHigh)}));
        quest->placeQuestItems();
        EXPECT_EQ(quest->spawnedEntities.size(), row.items);
        EXPECT_FALSE(quest->itemsPending);
        quest->removeQuestItems();
        EXPECT_EQ(quest->spawnedCount, 0);
    }
    // A quest that placed nothing but claims three spawned things: removing them zeroes the count
    // and deletes no entity.
    auto none = rolled(QuestType::LevelQuestItem);
    none->spawnedCount = 3;
    const int entities = server.game->getEntityCount();
    none->removeQuestItems();
    EXPECT_EQ(none->spawnedCount, 0);
    EXPECT_EQ(server.game->getEntityCount(), entities);
}

TEST_F(QuestWorld, DuplicatesAreByTypeAndWhatTheTypeIsAbout)
{
    auto thief = rolled(QuestType::Thief);
    auto thief2 = rolled(QuestType::Thief, 20, 99);
    // For a thief quest the type alone decides: a different level and seed still make it a
    // duplicate.
    EXPECT_TRUE(thief->isDuplicateOf(*thief2));
    auto item = rolled(QuestType::LevelQuestItem);
    auto item2 = rolled(QuestType::LevelQuestItem);
    item->targetLevel = 3;
    item2->targetLevel = 4;
    // For a level quest item the target level counts as well: 3 and 4 differ, 3 and 3 match.
    EXPECT_FALSE(item->isDuplicateOf(*item2));
    item2->targetLevel = 3;
    EXPECT_TRUE(item->isDuplicateOf(*item2));
    // The failed quest is the one asked, and it is a duplicate of nothing.
    item2->failed = true;
    EXPECT_FALSE(item2->isDuplicateOf(*item));
    // Quests of different types are never duplicates.
    EXPECT_FALSE(thief->isDuplicateOf(*item));
}

// The unique-monster quest with the most successes among those whose type is
// flagged for the search; the first of a tie; a quest without a level counts not.
TEST_F(QuestWorld, TheLeadingUniqueMonsterQuestHasTheMostSuccessesOfAFlaggedType)
{
    MonsterType* flagged = GameData::get().findMonsterType("GrabnakTheCruel");
    MonsterType* plain = GameData::get().findMonsterType("GoblinScout");
    ASSERT_TRUE(flagged && plain);
    ASSERT_TRUE(flagged->questUnique);
    ASSERT_FALSE(plain->questUnique);
    struct Entry {
        QuestType type;
        MonsterType* monster;
        int level;
        int successes;
    };
    constexpr QuestType kSpotted = QuestType::UniqueMonsterSpotted;
    struct Case {
        const char* what;
        std::vector<Entry> quests;
        int leading; // index into quests; -1: none
    };
    const Case cases[] = {
        {"none", {}, -1},
        {"one of an unflagged type", {{kSpotted, plain, 10, 9}}, -1},
        {"success 2 and 5", {{kSpotted, flagged, 10, 2}, {kSpotted, flagged, 10, 5}}, 1},
        {"success 5 and 2", {{kSpotted, flagged, 10, 5}, {kSpotted, flagged, 10, 2}}, 0},
        {"a tie", {{kSpotted, flagged, 10, 5}, {kSpotted, flagged, 12, 5}}, 0},
        {"level -1 skipped", {{kSpotted, flagged, -1, 9}, {kSpotted, flagged, 10, 1}}, 1},
        {"another type skipped", {{QuestType::KillMonsters, flagged, 10, 9}, {kSpotted, flagged, 10, 1}}, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty quest table, so the added quests take the numbers from 0
        // upwards.
        server.game->clearQuests();
        std::vector<Quest*> added;
        for (const Entry& e : c.quests) {
            // The rolled quest is moved into the table, so the test keeps the table's pointer and
            // changes the quest through it.
            Quest* quest = server.game->getQuest(server.game->addQuest(rolled(e.type)));
            ASSERT_NE(quest, nullptr) << c.what;
            quest->monsterType = e.monster;
            quest->level = e.level;
            quest->successCount = e.successes;
            added.push_back(quest);
        }
        // E.g. in "a tie" both quests have 5 successes and the first added wins; in "level -1
        // skipped" the quest with 9 successes is passed over for the one with 1.
        EXPECT_EQ(Quest::findLeadingUniqueMonsterQuest(),
                  c.leading < 0 ? nullptr : added[static_cast<size_t>(c.leading)])
            << c.what;
    }
}

// What a monster lets fall for a quest that asks for it stands for the
// monster's type: picked up, it counts for the quest; one of another type does
// not.
TEST_F(QuestWorld, AMonstersQuestDropCountsForTheQuestAskingForIt)
{
    auto quest = rolled(QuestType::MonsterQuestItem);
    const MonsterType* spider = GameData::get().findMonsterType("CaveSpider");
    const MonsterType* goblin = GameData::get().findMonsterType("GoblinScout");
    ASSERT_NE(spider, nullptr);
    ASSERT_NE(goblin, nullptr);
    ASSERT_NE(spider->archetype, nullptr);
    ASSERT_NE(spider->archetype->questItem, nullptr);
    // The quest asks for spiders; the cast only fits the const lookup to the quest's field.
    quest->monsterType = const_cast<MonsterType*>(spider);
    // A goal of 2, so the one counted pickup leaves the quest open and its progress readable.
    quest->goal = 2;
    const int number = server.game->addQuest(std::move(quest));
    ASSERT_NE(player->acceptQuest(number), nullptr);
    // Progress is read from the quest as the player holds it, found through the player's slot for
    // the number.
    const Quest* held = player->getQuest(player->findQuestSlot(number));
    ASSERT_NE(held, nullptr);
    // Both drops are the spider archetype's quest item; only the entry id of the monster it fell
    // from differs, the goblin first and then the spider.
    for (const MonsterType* fell : {goblin, spider}) {
        Item* item = server.spawns->createItemOnGround(spider->archetype->questItem, besidePlayer(20.0f),
                                                       fell->getEntryId(), false);
        ASSERT_NE(item, nullptr);
        const ItemGround* ground = nullptr;
        // createItemOnGround returns the item, not the entity lying on the ground, so the entity
        // table is searched for the ItemGround holding it, which the pickup needs.
        for (int i = 0; i < Game::kMaxEntities && !ground; ++i) {
            const auto* lying = dynamic_cast<const ItemGround*>(server.game->getEntity(i));
            ground = lying && lying->getGroundItem() == item ? lying : nullptr;
        }
        ASSERT_NE(ground, nullptr);
        player->pickupEntity(ground->getEntityNumber());
        // The goblin's drop leaves progress at 0; the spider's brings it to 1.
        EXPECT_EQ(held->progress, fell == spider ? 1 : 0) << fell->getName();
    }
    // Removed so the quest does not stay in the table after the test.
    server.game->deleteQuest(number);
}

TEST_F(QuestWorld, AnEscortWithinThreeHundredUnitsFollowsThroughAGate)
{
    // 300 is the limit and still follows; 300.5 is just beyond and stays.
    for (const float distance : {300.0f, 300.5f}) {
        auto quest = rolled(QuestType::Escort);
        Actor* npc = monsterAt(besidePlayer(distance), 5);
        ASSERT_NE(npc, nullptr);
        quest->questNpc = npc;
        const int number = server.game->addQuest(std::move(quest));
        ASSERT_NE(player->acceptQuest(number), nullptr);
        const ZonePosition from = player->getPosition();
        const ZonePosition at = npc->getPosition();
        // The gate leads 400 units to the player's left in zone 0.
        const ZonePosition to(0, from.x - 400.0f, from.y);
        server.game->onGateUsed(player, from, to);
        if (distance <= 300.0f) {
            // Following puts the escort near the gate's far side, within 100 units of its x.
            EXPECT_LT(std::abs(npc->getPosition().x - to.x), 100.0f) << distance;
        } else {
            // Beyond the range the escort is not moved at all.
            EXPECT_EQ(npc->getPosition().x, at.x) << distance;
        }
        server.game->deleteQuest(number);
    }
}

TEST_F(QuestWorld, ARelatedTypeNeedsTypesAtTheLevel)
{
    const MonsterType* goblin = GameData::get().findMonsterType("GoblinScout");
    ASSERT_NE(goblin, nullptr);
    // No monster types stand at level 100000, so no related type is found.
    EXPECT_EQ(Quest::pickRelatedMonsterType(goblin, 100000, false), nullptr);
    // Without a type to relate to, nothing is picked.
    EXPECT_EQ(Quest::pickRelatedMonsterType(nullptr, goblin->minLevel, false), nullptr);
    // At the goblin's own lowest level some related type exists.
    EXPECT_NE(Quest::pickRelatedMonsterType(goblin, goblin->minLevel, false), nullptr);
}

} // namespace

namespace {

// The town with its NPCs.
class QuestSetUp : public QuestWorld {
protected:
    void SetUp() override
    {
        // The base set-up first, so the server and the player exist before the townsfolk are made.
        QuestWorld::SetUp();
        server.game->createTownNpcs();
    }
    // The first slot whose NPC is of another type than the one given; -1 for none.
    int slotNotOf(NpcType type) const
    {
        // Empty slots are skipped, so a slot is returned only with an NPC in it.
        for (int s = 0; s < server.game->getTownNpcCount(); ++s) {
            const Actor* npc = server.game->getTownNpcAt(s);
            if (npc && static_cast<NpcType>(npc->getNpcType()) != type)
                return s;
        }
        return -1;
    }
};

TEST_F(QuestSetUp, APetrifiedNpcIsNeverOneAKidnappingIsAbout)
{
    // Any townsperson but an Apothecary, the type that hands out Petrify quests in the next test.
    const int slot = slotNotOf(NpcType::Apothecary);
    ASSERT_GE(slot, 0);
    Actor* npc = server.game->getTownNpcAt(slot);
    // A draw whose target level lacks the kind it drew is no quest: the
    // stream state and seed of one that stands.
    uint32_t state = 0;
    uint32_t standing = 777;
    std::unique_ptr<Quest> petrify;
    for (; standing < 977; ++standing) {
        // The stream state before each roll, so the standing seed's draws can be replayed exactly
        // below.
        state = Random::getState(0);
        petrify = rolled(QuestType::Petrify, 10, standing);
        // Forces the quest's victim to the chosen slot instead of a rolled one.
        petrify->npcChoice = slot;
        petrify->setUp(0, nullptr);
        if (!petrify->invalid) {
            break;
        }
        // A failed set-up may have placed things; they go before the next seed is tried.
        petrify->removeFromWorld();
    }
    ASSERT_FALSE(petrify->invalid);
    EXPECT_EQ(petrify->questNpc.get(), npc);

    auto kidnapping = rolled(QuestType::Kidnapping);
    kidnapping->questNpc = npc;
    server.game->addQuest(std::move(kidnapping));
    // Back to the state the standing petrify began from: the same seed and draws, and now the
    // kidnapping in the table is the only difference, so this petrify must fail.
    Random::setState(0, state);
    auto second = rolled(QuestType::Petrify, 10, standing);
    second->npcChoice = slot;
    second->setUp(0, nullptr);
    EXPECT_TRUE(second->invalid);

    // The reverse: with the player away, a kidnapping that starts from one
    // stream state does not start from the same state once a Petrify is
    // about that NPC.
    server.game->clearQuests();
    // Out of the town, since a kidnapping starts only with the player away.
    player->setPosition(ZonePosition(1, 2000.0f, 2000.0f));
    ASSERT_FALSE(server.game->isPlayerInTown());
    bool compared = false;
    for (uint32_t seed = 1; seed < 200 && !compared; ++seed) {
        const uint32_t state = Random::getState(0);
        auto free = rolled(QuestType::Kidnapping, 10, seed);
        free->npcChoice = slot;
        free->setUp(0, nullptr);
        const bool started = !free->invalid;
        // The trial kidnapping is removed whether it started or not; only the outcome is kept.
        free->removeFromWorld();
        if (!started) {
            continue;
        }
        std::unique_ptr<Quest> stone;
        // A petrify of the same slot that stands, searched seed by seed, to put into the table.
        for (uint32_t draw = 779; draw < 979 && (!stone || stone->invalid); ++draw) {
            if (stone) {
                stone->removeFromWorld();
            }
            stone = rolled(QuestType::Petrify, 10, draw);
            stone->npcChoice = slot;
            stone->setUp(0, nullptr);
        }
        ASSERT_FALSE(stone->invalid);
        const int number = server.game->addQuest(std::move(stone));
        // Replays the kidnapping from the state it started from; with the petrify in the table it
        // must now fail.
        Random::setState(0, state);
        auto taken = rolled(QuestType::Kidnapping, 10, seed);
        taken->npcChoice = slot;
        taken->setUp(0, nullptr);
        EXPECT_TRUE(taken->invalid) << "seed " << seed;
        taken->removeFromWorld();
        // The petrify goes again, and compared ends the search after this one seed.
        server.game->deleteQuest(number);
        compared = true;
    }
    EXPECT_TRUE(compared) << "no kidnapping of that NPC started";
}

// A petrified townsperson cannot talk and a kidnapped one is away: the quest
// that frees either is handed out and in by a townsperson it is never about.
TEST_F(QuestSetUp, AnAfflictedTownspersonsQuestIsGivenByOneItCannotBeAbout)
{
    // A quest type and the NPC type expected to hand it out.
    struct Row {
        QuestType type;
        NpcType giver;
    };
    const Row rows[] = {{QuestType::Petrify, NpcType::Apothecary}, {QuestType::Kidnapping, NpcType::Steward}};
    // A kidnapping starts only with the player away.
    player->setPosition(ZonePosition(1, 2000.0f, 2000.0f));
    for (const Row& row : rows) {
        // The afflicted townsperson is chosen among those not of the giver's type, so giver and
        // afflicted differ.
        const int slot = slotNotOf(row.giver);
        ASSERT_GE(slot, 0);
        Actor* afflicted = server.game->getTownNpcAt(slot);
        Actor* giver = nullptr;
        // Keeps the last townsperson of the giver's type.
        for (int s = 0; s < server.game->getTownNpcCount(); ++s) {
            Actor* npc = server.game->getTownNpcAt(s);
            if (npc && static_cast<NpcType>(npc->getNpcType()) == row.giver)
                giver = npc;
        }
        ASSERT_NE(giver, nullptr) << getQuestTypeName(toIndex(row.type));
        ASSERT_EQ(static_cast<NpcType>(giver->getNpcType()), row.giver);
        int number = -1;
        // The first seed whose quest stands is put into the table; the others are removed from the
        // world.
        for (uint32_t seed = 1; seed < 200 && number < 0; ++seed) {
            auto quest = rolled(row.type, 10, seed);
            quest->npcChoice = slot;
            quest->setUp(0, nullptr);
            if (!quest->invalid)
                number = server.game->addQuest(std::move(quest));
            else
                quest->removeFromWorld();
        }
        ASSERT_GE(number, 0) << getQuestTypeName(toIndex(row.type));
        ASSERT_EQ(server.game->getQuest(number)->questNpc.get(), afflicted);
        // True when the quest is among those the NPC offers.
        const auto offers = [&](Actor* npc) {
            const std::vector<int> numbers = server.game->collectQuestsOfferedBy(npc);
            return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
        };
        EXPECT_TRUE(offers(giver)) << getQuestTypeName(toIndex(row.type));
        EXPECT_FALSE(offers(afflicted)) << getQuestTypeName(toIndex(row.type));
        // Deleted so the next row's NPCs are checked without this quest.
        server.game->deleteQuest(number);
    }
}

// A taken townsperson is held where it was taken, also when the world is read
// back; its home there keeps its way home from teleporting it to its stand.
TEST_F(QuestSetUp, AKidnappedTownspersonStaysWhereItWasTaken)
{
    // The player is away, as a kidnapping needs.
    player->setPosition(ZonePosition(1, 2000.0f, 2000.0f));
    const int slot = slotNotOf(NpcType::Steward);
    ASSERT_GE(slot, 0);
    Quest* kidnapping = nullptr;
    for (uint32_t seed = 1; seed < 200 && !kidnapping; ++seed) {
        auto quest = rolled(QuestType::Kidnapping, 10, seed);
        quest->npcChoice = slot;
        quest->setUp(0, nullptr);
        if (!quest->invalid)
            kidnapping = server.game->getQuest(server.game->addQuest(std::move(quest)));
        else
            quest->removeFromWorld();
    }
    ASSERT_NE(kidnapping, nullptr);
    struct Row {
        const char* when;
        bool readBack;
    };
    // The same checks right after the taking and after the townsperson is made anew and the quest
    // is set up again as read back.
    for (const Row& row : {Row{"taken", false}, Row{"read back", true}}) {
        if (row.readBack) {
            // A loaded world makes its townsfolk anew at their stands.
            server.game->createTownNpc(slot);
            kidnapping->setUp(1, nullptr);
        }
        const Actor* npc = server.game->getTownNpcAt(slot);
        ASSERT_NE(npc, nullptr) << row.when;
        ASSERT_EQ(kidnapping->questNpc.get(), npc) << row.when;
        // The townsperson is held in the zone that bears the quest's target level number.
        EXPECT_EQ(npc->getPosition().zone, kidnapping->getTargetLevel()) << row.when;
        // Its home lies where it was taken, so returning home keeps it there rather than moving it
        // to its stand.
        EXPECT_TRUE(
            ZonePosition::isWithinSquare(npc->getPosition(), npc->getHome(), BehaviorReturnHome::kHomeRange))
            << row.when;
    }
}

TEST_F(QuestSetUp, APlagueThatCannotStaySaysNothingAndOneThatStaysNamesItsCarrierWithItsType)
{
    QuestDefinition& plague = *GameData::get().getQuestDefinition(toIndex(QuestType::Plague));
    // The definition in GameData is changed so the plague needs unique monsters in its target
    // area.
    plague.hasUniqueMonster = true;
    plague.alwaysAdd = false;
    for (uint32_t seed = 1; seed < 400; ++seed) {
        auto probe = rolled(QuestType::Plague, 10, seed);
        const int target = probe->getTargetLevel();
        AreaDefinition* area = server.world->getLevelDefinition(target);
        // Only seeds whose target area allows unique monsters can show the difference.
        if (!area || !area->uniqueMonstersAllowed)
            continue;
        // The same seed and draws with and without unique monsters there.
        const uint32_t state = Random::getState(0);
        // Unique monsters are forbidden for the one set-up and allowed again at once, before the
        // checks.
        area->uniqueMonstersAllowed = false;
        const size_t before = lines().size();
        probe->setUp(0, nullptr);
        area->uniqueMonstersAllowed = true;
        EXPECT_TRUE(probe->invalid);
        // A plague that cannot start announces nothing.
        EXPECT_EQ(lines().size(), before);
        // It leaves no one sick either: neither the player nor any townsperson.
        EXPECT_FALSE(player->hasStatusEffect(plague.statusEffect));
        for (int s = 0; s < server.game->getTownNpcCount(); ++s) {
            if (const Actor* npc = server.game->getTownNpcAt(s)) {
                EXPECT_FALSE(npc->hasStatusEffect(plague.statusEffect));
            }
        }
        Random::setState(0, state);
        auto allowed = rolled(QuestType::Plague, 10, seed);
        allowed->setUp(0, nullptr);
        // The allowed plague can still fail for other reasons; then the next seed is tried.
        if (allowed->invalid)
            continue;
        EXPECT_GT(lines().size(), before);
        // The spread is told with the carrier's display name (its type's key
        // escaped inside the line's arguments).
        ASSERT_FALSE(allowed->carriers.empty());
        std::string carrier = getNpcDisplayName(allowed->carriers.front().entity.get());
        // Each "$$" is cut to "$", e.g. "$$Key$$" becomes "$Key$", so the name matches the escaped
        // form the line carries.
        for (size_t at = carrier.find("$$"); at != std::string::npos; at = carrier.find("$$", at + 1))
            carrier.erase(at, 1);
        // The first line from the set-up on that tells of the spread.
        const auto spread = std::find_if(
            lines().begin() + static_cast<long>(before), lines().end(),
            [](const std::string& line) { return line.find("QuestEventSpread") != std::string::npos; });
        ASSERT_NE(spread, lines().end());
        EXPECT_NE(spread->find(carrier), std::string::npos) << *spread << " lacks " << carrier;
        // One seed whose plague starts is enough.
        return;
    }
    GTEST_SKIP() << "no seed whose plague can start in this world";
}

TEST_F(QuestSetUp, ANewNpcMovesIntoTheEmptyHouse)
{
    // A newcomer stands at the player's level, as the townsfolk it joins:
    // loading the world would raise it there.
    for (int level = 1; level < 12; ++level) {
        // Eleven level-ups take the player from 1 to 12.
        player->levelUp();
    }
    ASSERT_EQ(player->getStat(toIndex(CharacterStat::Level)), 12);
    ASSERT_GT(server.game->getTownNpcCount(), 1);
    // Emptying slot 1 leaves the house the new townsperson moves into.
    server.game->deleteEntity(server.game->getTownNpcAt(1), true);
    ASSERT_EQ(server.game->getTownNpcAt(1), nullptr);
    const size_t before = lines().size();
    // The new-NPC quest fills the empty slot and announces the newcomer.
    auto quest = rolled(QuestType::NewNpc);
    quest->setUp(0, nullptr);
    Actor* npc = server.game->getTownNpcAt(1);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(quest->questNpc.get(), npc);
    EXPECT_EQ(npc->getStat(toIndex(CharacterStat::Level)), 12);
    ASSERT_GT(lines().size(), before);
    // The line names the newcomer's type through its NpcType key, then its name.
    EXPECT_EQ(lines()[before], "msg 3 \"$$QuestAnnounceNewNpc$$ $$NpcType" +
                                   getNpcTypeName(npc->getNpcType()) + "$$ " + npc->getName() + "\"");
}

// One covenant, so the random pick is it; the fraction drawn is fixed by
// giving the definition one value for both ends.
TEST_F(QuestWorld, CovenantEffectsMoveAtMostWhatTheCovenantHolds)
{
    // The quest type, the fraction the definition is pinned to, the covenant's crystals and world
    // influence before, and the crystals and transferred influence after.
    struct Row {
        QuestType type;
        float fraction;
        int crystals;
        int influence;
        int crystalsAfter;
        int transferredAfter;
        const char* key;       // nullptr: nothing announced
        const char* arguments; // after the covenant's name
    };
    const std::string name = "Hollow";
    const Row rows[] = {
        // 80 crystals on average, 1.5 of them is 120: only the 80 there are go.
        {QuestType::CrystalLoss, 1.5f, 80, 0, 0, 0, "QuestAnnounceCrystalLoss", "80@@s@@"},
        {QuestType::CrystalLoss, 0.001f, 80, 0, 80, 0, nullptr, nullptr},
        // 0.5 x 3 = 1.5 rounds to 2 for a gain.
        {QuestType::CrystalGain, 0.5f, 3, 0, 5, 0, "QuestAnnounceCrystalGain", "2@@s@@"},
        {QuestType::CrystalGain, 0.1f, 3, 0, 3, 0, nullptr, nullptr},
        // Influence: ceil(200 x 0.1) = 20 through the transferred counter.
        {QuestType::InfluenceGain, 0.1f, 0, 200, 0, 20, "QuestAnnounceInfluenceGain", "20@@"},
        {QuestType::InfluenceLoss, 0.1f, 0, 200, 0, -20, "QuestAnnounceInfluenceLoss", "20@@"},
        {QuestType::InfluenceLoss, 0.1f, 0, 0, 0, 0, nullptr, nullptr},
    };
    // One covenant, so every pick falls on it.
    TestCovenant& covenant = addTestCovenant(*server.game, "Human");
    covenant.name = name;
    for (const Row& row : rows) {
        QuestDefinition& definition = *GameData::get().getQuestDefinition(toIndex(row.type));
        // The same value at both ends fixes the fraction drawn.
        definition.minPercentChange = row.fraction;
        definition.maxPercentChange = row.fraction;
        covenant.stats.set(static_cast<int>(CovenantStat::Money), row.crystals);
        // Influence is reset for every row, so transferred starts from zero.
        covenant.influence = {};
        covenant.influence.world = row.influence;
        // The count before the set-up, so the one announcement is at lines()[before].
        const size_t before = lines().size();
        auto quest = rolled(row.type);
        quest->setUp(0, nullptr);
        EXPECT_FALSE(quest->invalid);
        EXPECT_EQ(covenant.stats.get(static_cast<int>(CovenantStat::Money)), row.crystalsAfter);
        EXPECT_EQ(covenant.influence.transferred, row.transferredAfter);
        if (!row.key) {
            EXPECT_EQ(lines().size(), before) << toIndex(row.type) << ' ' << row.fraction;
            continue;
        }
        ASSERT_EQ(lines().size(), before + 1) << toIndex(row.type);
        EXPECT_EQ(lines()[before], "msg 3 \"$$" + std::string(row.key) + "~<" +
                                       server.game->getCovenantColoredName(covenant.index) + "@@" +
                                       row.arguments + ">~$$\"");
        // Read back from a save, the quest moves nothing again.
        quest->setUp(1, nullptr);
        EXPECT_EQ(covenant.stats.get(static_cast<int>(CovenantStat::Money)), row.crystalsAfter);
        EXPECT_EQ(covenant.influence.transferred, row.transferredAfter);
    }
}

// With no free ground on the rings round the recruit stand (a stand with
// nothing outside the town), the recruit stands on the stand itself.
TEST_F(QuestWorld, ARecruitWithoutAFreeSpotStandsOnTheStand)
{
    const AnyRecruitType anyType;
    GameRules& rules = GameData::get().mutableRules();
    // A reference into the shared rules: assigning it moves the recruit stand for this test.
    ZonePosition& stand = rules.npcPositions[static_cast<size_t>(toIndex(NpcType::Recruit))];
    stand = ZonePosition(0, -1000.0f, -1000.0f);
    auto quest = rolled(QuestType::Recruit, 10, 12345);
    quest->setUp(0, nullptr);
    ASSERT_FALSE(quest->invalid);
    ASSERT_NE(quest->questNpc.get(), nullptr);
    // The stand is not free with the recruit on it, and the recruit stands exactly there.
    EXPECT_FALSE(server.game->isPlaceFree(stand, quest->questNpc.get()));
    EXPECT_EQ(quest->questNpc->getPosition(), stand);
}

// A quest that hunts on a level of the world (its kills counted there, or a
// quest item its prey drops) names a level whose area spawns its prey, in
// world after world: the set-up keeps only a type the target level spawns,
// and the quest in the table spawns more of it there.
TEST_F(QuestWorld, AHuntingQuestHuntsATypeItsTargetLevelSpawns)
{
    // The quest types that hunt a monster type on a target level.
    const QuestType types[] = {QuestType::Recruit,      QuestType::KillMonsters,
                               QuestType::Uprising,     QuestType::WarAgainstBarbarians,
                               QuestType::DeadlyPoison, QuestType::Petrify};
    // How many draws of each type set up, over all worlds.
    std::map<QuestType, int> setUp;
    const uint32_t worlds[] = {4242u, 1u, 2u, 3u, 77u, 9001u};
    for (const uint32_t world : worlds) {
        SCOPED_TRACE("world " + std::to_string(world));
        // The fixture's world is the first; for each other one the game is cleared, the world
        // reseeded and loaded, and the game sized to its level count, in that order.
        if (world != worlds[0]) {
            server.game->clear();
            server.world->setWorldSeed(world);
            server.world->load();
            server.game->resizeForWorld(server.world->getLevelCount());
        }
        // The poisoned or petrified townsperson.
        server.game->createTownNpcs();
        for (QuestType type : types) {
            SCOPED_TRACE(getQuestTypeName(toIndex(type)));
            // The two builds draw different seeds into a set-up, so the floor
            // is taken over 40 draws a world.
            for (uint32_t seed = 12340; seed < 12380; ++seed) {
                SCOPED_TRACE(seed);
                auto quest = rolled(type, 10, seed);
                quest->setUp(0, nullptr);
                // A draw that cannot stand is removed and counts not.
                if (quest->invalid) {
                    quest->removeFromWorld();
                    continue;
                }
                ++setUp[type];
                const int target = quest->getTargetLevel();
                ASSERT_GE(target, 0);
                const Level* level = server.world->getLevel(target);
                ASSERT_TRUE(level && level->definition);
                // The target level's area must spawn the monster type the quest hunts.
                EXPECT_TRUE(level->definition->isMonsterOfArea(quest->monsterType));
                const MonsterType* monsters = quest->monsterType;
                const int number = server.game->addQuest(std::move(quest));
                ASSERT_GE(number, 0);
                int entries = 0;
                // The quest adds its spawn entry tagged with its number plus one, e.g. quest 0
                // tags id 1; exactly one entry for its prey is expected.
                for (const AreaDefinition::SpawnEntry& e : level->definition->getSpawnEntries())
                    entries += e.id == number + 1 && e.monster == monsters ? 1 : 0;
                EXPECT_EQ(entries, 1);
                // Deleted so the next seed starts without this quest and its spawn entry.
                server.game->deleteQuest(number);
                server.game->forEachQuest([](Quest&) {});
            }
        }
    }
    // A floor of 20 set-ups per type out of 240 draws (6 worlds of 40 seeds); the counts are
    // printed for each type.
    for (QuestType type : types) {
        std::printf("%s: %d of 240 draws set up\n", getQuestTypeName(toIndex(type)).c_str(), setUp[type]);
        EXPECT_GE(setUp[type], 20) << getQuestTypeName(toIndex(type)) << ": of 240 draws in six worlds";
    }
}

} // namespace
