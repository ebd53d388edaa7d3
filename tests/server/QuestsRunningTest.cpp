// Quests running on the headless program with data/: kills counted and the
// kill rules, rescue, expiry, the reward and skipping.
#include "engine/core/ByteBuffer.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Database.h"
#include "game/definitions/GameData.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/InventoryGroup.h"
#include "game/definitions/MonsterType.h"
#include "game/entities/Actor.h"
#include "game/entities/Item.h"
#include "game/entities/Trap.h"
#include "game/entities/TrapGround.h"
#include "game/entities/Vendor.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/world/AreaDefinition.h"
#include "game/world/NpcDisplayName.h"
#include "support/QuestPlayerWorld.h"
#include "support/RandomScript.h"
#include "support/TestCovenant.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Shorthand for the level stat's index, passed to setStat and getStat wherever a test fixes a
// character's level.
constexpr int kLevel = toIndex(CharacterStat::Level);

// Adds one spawning helper to the quest world fixture; every test below runs on a fresh fixture
// with the shipped data loaded.
class QuestsRunning : public QuestPlayerWorld {
protected:
    // Spawns a monster of the named type at zone 0, Normal rarity, level 5, and places it dx from
    // the player. It returns nullptr when the name finds no type or the spawn fails, so callers
    // assert on the result before using it.
    Actor* monsterOf(const char* typeName, float dx)
    {
        const MonsterType* type = GameData::get().findMonsterType(typeName);
        // The short-circuit keeps spawnMonster from ever being called with a null type.
        Actor* actor = type ? server.spawns->spawnMonster(type, 0, MonsterRarity::Normal, 5) : nullptr;
        return actor ? add(actor, besidePlayer(dx)) : nullptr;
    }
};

TEST_F(QuestsRunning, AGroupTargetCountsOnceHoweverOftenItsTypeIsKilled)
{
    // Replaces the rolled quest's targets with three hand-made ones: two naming the scout's type
    // and one naming the spider's.
    auto quest = rolled(QuestType::KillMonsterGroup);
    MonsterType* scout = GameData::get().findMonsterType("GoblinScout");
    MonsterType* spider = GameData::get().findMonsterType("CaveSpider");
    quest->targets.assign(3, QuestTarget());
    quest->targets[0].monsterType = scout;
    quest->targets[1].monsterType = scout;
    quest->targets[2].monsterType = spider;
    // Each target needs a single kill, so the quest completes once every target has a count of 1.
    for (QuestTarget& t : quest->targets) {
        t.needed = 1;
    }
    // addQuest takes ownership of the quest and returns its table number. From here the quest is
    // reached only through the table, which is why getQuest supplies the pointer held.
    const int number = server.game->addQuest(std::move(quest));
    Quest* held = server.game->getQuest(number);
    for (int kill = 0; kill < 2; ++kill) {
        // The offsets 100 and 150 keep the two scouts from sharing one spot beside the player.
        Actor* victim = monsterOf("GoblinScout", 100.0f + 50.0f * static_cast<float>(kill));
        ASSERT_NE(victim, nullptr);
        // Passing the player as the killer is what credits the kill to a quest.
        server.game->onActorKilled(victim, player);
    }
    // After two scout kills each scout target reads 1 and the spider's target still reads 0, so
    // the quest cannot be complete yet.
    EXPECT_EQ(held->targets[0].count, 1);
    EXPECT_EQ(held->targets[1].count, 1);
    EXPECT_EQ(held->targets[2].count, 0);
    EXPECT_FALSE(held->isComplete());
    Actor* last = monsterOf("CaveSpider", 300.0f);
    // This is a reference to the server's live command queue. Its size is taken before the spider
    // dies so that the search below looks only at lines the spider's kill queued.
    const auto& sent = Server::get().getQueuedCommands();
    const auto before = static_cast<long>(sent.size());
    server.game->onActorKilled(last, player);
    EXPECT_TRUE(held->isComplete());
    // The kill line names the target killed, not the group's first.
    const auto line = std::find_if(sent.begin() + before, sent.end(), [](const std::string& l) {
        return l.find("QuestKilledMonster") != std::string::npos;
    });
    ASSERT_NE(line, sent.end());
    EXPECT_NE(line->find(spider->getName()), std::string::npos) << *line;
    EXPECT_EQ(line->find(scout->getName()), std::string::npos) << *line;
}

TEST_F(QuestsRunning, ARevengeEndsWithItsAvengerAndGoesWithItsKillWhenUnheld)
{
    MonsterType* killerType = GameData::get().findMonsterType("GrabnakTheCruel");
    // Each call builds a fresh Revenge quest against GrabnakTheCruel, with one single-kill target,
    // and spawns a new town guard as its avenger. It returns the table number.
    auto makeRevenge = [&] {
        auto quest = rolled(QuestType::Revenge);
        quest->monsterType = killerType;
        quest->targets.assign(1, QuestTarget());
        quest->targets[0].monsterType = killerType;
        quest->targets[0].needed = 1;
        quest->questNpc = monsterOf("TownGuardType", 200.0f);
        return server.game->addQuest(std::move(quest));
    };
    // The avenger dies: failed.
    const int first = makeRevenge();
    Quest* revenge = server.game->getQuest(first);
    // The quest holds its avenger through questNpc; the test takes the entity from there rather
    // than spawning one of its own.
    Entity* avenger = revenge->questNpc.get();
    ASSERT_NE(avenger, nullptr);
    // The avenger dies with no killer while no player holds the quest, and the quest is expected
    // to leave the table.
    server.game->onActorKilled(dynamic_cast<Actor*>(avenger), nullptr);
    EXPECT_EQ(server.game->getQuest(first), nullptr) << "failed and held by nobody";

    // The killer's type dies with nobody holding the quest: gone.
    const int second = makeRevenge();
    // A second quest, and this time the player kills a monster of the killer's type. With the
    // quest unheld it is expected to go from the table as well.
    Actor* killer = monsterOf("GrabnakTheCruel", 400.0f);
    ASSERT_NE(killer, nullptr);
    server.game->onActorKilled(killer, player);
    EXPECT_EQ(server.game->getQuest(second), nullptr);
}

TEST_F(QuestsRunning, ARescueWithAnEnemyInSafeRangeOnlySaysItIsNotSafe)
{
    auto quest = rolled(QuestType::RescueNpc);
    // A target level of 0 makes setUp place the captive in zone 0, the same zone the enemy is
    // spawned into below.
    quest->targetLevel = 0;
    quest->setUp(0, nullptr);
    // invalid would mean setUp could not place the captive, and the rest of the test needs that
    // NPC.
    ASSERT_FALSE(quest->invalid);
    auto* npc = dynamic_cast<Actor*>(quest->questNpc.get());
    ASSERT_NE(npc, nullptr);
    const float range = quest->definition->safeRange;
    ASSERT_GT(range, 0.0f);
    ZonePosition near = npc->getPosition();
    // Half the definition's safe range along x puts the enemy well inside that range. With range
    // 200, for example, the goblin stands 100 units from the captive.
    near.x += range * 0.5f;
    const MonsterType* goblin = GameData::get().findMonsterType("GoblinScout");
    Actor* enemy = add(server.spawns->spawnMonster(goblin, 0, MonsterRarity::Normal, 5), near);
    ASSERT_NE(enemy, nullptr);
    const int progress = quest->progress;
    // Clears the queued lines, so recent() holds only what tryRescue sends.
    clearLines();
    // With an enemy in range the attempt sends only the not-safe message. It changes neither the
    // progress nor the NPC the quest holds.
    quest->tryRescue(npc);
    EXPECT_EQ(recent(), std::vector<std::string>{"msg 4 \"$$QuestResceNotSafe$$\""});
    EXPECT_EQ(quest->progress, progress);
    EXPECT_EQ(quest->questNpc.get(), npc);
    // Once the enemy is gone the NPC is rescued and leaves.
    server.game->deleteEntity(enemy, true);
    quest->tryRescue(npc);
    EXPECT_EQ(quest->questNpc.get(), nullptr);
}

TEST_F(QuestsRunning, RescueAndDeliveryCommandsFindTheirQuestByTheNpc)
{
    Game& game = *server.game;
    // Starts from an empty table so that the only quests naming the NPC are the ones made here.
    game.clearQuests();
    const MonsterType* npcType = GameData::get().findMonsterType("TownGuardType");
    ASSERT_NE(npcType, nullptr);
    Actor* npc = monsterOf("TownGuardType", 150.0f);
    ASSERT_NE(npc, nullptr);
    // The NPC's entity number, with a leading space, is appended to each command to name its
    // target.
    const std::string target = " " + std::to_string(npc->getEntityNumber());
    // Makes a quest of the given type about the shared NPC and returns its table number.
    auto questAbout = [&](QuestType type) {
        auto quest = rolled(type);
        quest->questNpc = npc;
        return game.addQuest(std::move(quest));
    };
    // One NPC named by a story rescue (earlier in the table) and a plain
    // rescue: the plain one is tried.
    const int story = questAbout(QuestType::StoryShankarRescue);
    const int plain = questAbout(QuestType::RescueNpc);
    // The NPC stands at offset 150, so the goblin is half the plain rescue's safe range further
    // along, inside that range.
    Actor* goblin = monsterOf("GoblinScout", 150.0f + game.getQuest(plain)->definition->safeRange * 0.5f);
    ASSERT_NE(goblin, nullptr);
    clearLines();
    run("rescue" + target);
    // The not-safe reply shows the command reached a rescue quest and tried it while the goblin
    // stood near.
    EXPECT_EQ(recent(), std::vector<std::string>{"msg 4 \"$$QuestResceNotSafe$$\""});
    game.deleteEntity(goblin, true);
    run("rescue" + target);
    // With the goblin gone, the plain rescue releases its NPC while the story rescue still names
    // it. Only one of the two quests naming that NPC was acted on.
    EXPECT_EQ(game.getQuest(plain)->questNpc.get(), nullptr) << "rescued: the NPC goes home";
    EXPECT_EQ(game.getQuest(story)->questNpc.get(), npc) << "the story rescue is left alone";

    // Nobody to rescue or deliver to: the rescue says nothing, the delivery
    // names the NPC.
    Actor* stranger = monsterOf("TownGuardType", 250.0f);
    const std::string other = " " + std::to_string(stranger->getEntityNumber());
    clearLines();
    run("rescue" + other);
    // Entity 9999 matches nothing. Neither a rescue aimed at it nor a delivery aimed at it queues
    // a line.
    run("rescue 9999");
    run("delivery 9999");
    EXPECT_TRUE(recent().empty());
    // A delivery to a real NPC that no quest holds is refused, and the refusal names that NPC by
    // its display name.
    run("delivery" + other);
    EXPECT_EQ(recent(), std::vector<std::string>{"msg 4 \"Don't have package for " +
                                                 getNpcDisplayName(stranger) + "!\""});

    // A delivery quest takes the package only from a player who holds it.
    auto parcel = rolled(QuestType::Delivery);
    parcel->questNpc = stranger;
    const int delivery = game.addQuest(std::move(parcel));
    // The quest exists but the player does not hold it, so the command leaves the NPC in place.
    run("delivery" + other);
    EXPECT_EQ(game.getQuest(delivery)->questNpc.get(), stranger) << "not held: nothing delivered";
    // Accepting the quest puts it in the player's log, and from then on the player holds the
    // package.
    ASSERT_NE(player->acceptQuest(delivery), nullptr);
    clearLines();
    run("delivery" + other);
    // A successful delivery either sends nothing or sends a first line that is not a msg 4
    // refusal.
    EXPECT_TRUE(recent().empty() || recent().front().rfind("msg 4", 0) != 0);
    EXPECT_EQ(game.getQuest(delivery)->questNpc.get(), nullptr) << "delivered: the NPC is dismissed";
}

TEST_F(QuestsRunning, AJoiningPlayerLeadsItsEscortAgainAndMovesTheStoryOn)
{
    Game& game = *server.game;
    game.clearQuests();
    struct Row {
        bool escorted;
        bool held;
        bool leads;
    };
    // Each row gives an escort's flag state, whether the player holds it, and whether it should
    // lead again after the join. Only an escort that is both flagged and held should follow once
    // more.
    const Row rows[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    std::vector<Actor*> npcs;
    for (const Row& row : rows) {
        // Each escort gets its own seed, 800 plus its row, so that no two roll alike.
        auto quest = rolled(QuestType::Escort, 10, 800u + static_cast<uint32_t>(npcs.size()));
        // The NPCs are spaced 60 units apart along x.
        Actor* npc = monsterOf("TownGuardType", 100.0f + 60.0f * static_cast<float>(npcs.size()));
        ASSERT_NE(npc, nullptr);
        if (row.escorted) {
            npc->setFlags(npc->getFlags() | EntityBase::kFlagEscorted);
        }
        quest->questNpc = npc;
        const int number = game.addQuest(std::move(quest));
        if (row.held) {
            ASSERT_NE(player->acceptQuest(number), nullptr);
        }
        npcs.push_back(npc);
    }
    // The held escort follows when asked; then its player is gone a while.
    run("escort " + std::to_string(npcs[0]->getEntityNumber()));
    EXPECT_EQ(npcs[0]->getLeader(), player);
    npcs[0]->clearLeader();
    // No chain quest is open and the player has no story bit: the chain's
    // first quest comes, once there is a world for it.
    player->getFlags65().assign(65, false);
    ASSERT_FALSE(game.isWorldGenerated());
    // A join before any world exists restores the leads, but it makes no story quest.
    game.onPlayerJoined(player);
    for (size_t i = 0; i < npcs.size(); ++i) {
        // Only row 0, both flagged and held, is expected to follow the player again.
        EXPECT_EQ(npcs[i]->getLeader() == player, rows[i].leads) << "row " << i;
    }
    EXPECT_FALSE(game.hasOpenQuestOfType(toIndex(QuestType::StoryKillTurenScout)));
    game.setWorldGenerated(true);
    // Once a world exists, the same join starts the chain's first quest. The flag is reset
    // afterwards, so the fixture's world is left as it was.
    game.onPlayerJoined(player);
    EXPECT_TRUE(game.hasOpenQuestOfType(toIndex(QuestType::StoryKillTurenScout)));
    game.setWorldGenerated(false);
}

TEST_F(QuestsRunning, AUniqueStartsOneQuestAndASecondOfItsTypeLeaves)
{
    Game& game = *server.game;
    game.clearQuests();
    const MonsterType* unique = GameData::get().findMonsterType("GrabnakTheCruel");
    const MonsterType* plain = GameData::get().findMonsterType("GoblinScout");
    ASSERT_TRUE(unique && unique->unique);
    // Spawns the type and places it beside the player. Passing a previous type tells placeMonster
    // what was spawned just before.
    auto spawn = [&](const MonsterType* type, float dx, const MonsterType* previous = nullptr) {
        Actor* actor = server.spawns->spawnMonster(type, 0, MonsterRarity::Normal, 5);
        EXPECT_TRUE(server.spawns->placeMonster(actor, besidePlayer(dx), previous));
        return actor;
    };
    // Counts the table's quests of the given type, skipping empty slots.
    auto countOfType = [&](QuestType type) {
        int n = 0;
        for (int i = 0; i < game.getQuestTableSize(); ++i) {
            const Quest* quest = game.getQuest(i);
            n += quest && quest->type == toIndex(type) ? 1 : 0;
        }
        return n;
    };
    spawn(plain, 100.0f);
    // A plain monster, and a unique placed with itself as the previous spawn, both leave the table
    // empty.
    spawn(unique, 150.0f, unique);
    EXPECT_EQ(game.getQuestTableSize(), 0) << "a plain monster, or one spawned after a unique";

    // A SafePtr holds the actor so the test can see it read null once the entity is removed.
    SafePtr<Actor> first = spawn(unique, 200.0f);
    ASSERT_EQ(countOfType(QuestType::UniqueMonsterSpotted), 1);
    // The table was cleared, so the new sighting quest sits in slot 0 and names the actor and its
    // type.
    const Quest* hunt = game.getQuest(0);
    EXPECT_EQ(hunt->questNpc.get(), first.get());
    EXPECT_EQ(hunt->monsterType, unique);

    SafePtr<Actor> second = spawn(unique, 250.0f);
    // The event update is what removes the second unique of a type that a quest already hunts. The
    // first unique stays.
    game.updateEvents(0.0f);
    EXPECT_EQ(second.get(), nullptr) << "a quest already hunts the type";
    EXPECT_NE(first.get(), nullptr);
    EXPECT_EQ(countOfType(QuestType::UniqueMonsterSpotted), 1);

    // A story quest placing its own unique starts no second quest for it.
    game.clearQuests();
    player->setStat(kLevel, 5);
    // Zero removes the story quest's own default level, so it can be set up in this small world.
    GameData::get().getQuestDefinition(toIndex(QuestType::StoryKillTurenScout))->defaultLevel = 0;
    Quest* story = game.generateQuests(toIndex(QuestType::StoryKillTurenScout), nullptr, -1);
    ASSERT_NE(story, nullptr);
    ASSERT_NE(story->questNpc.get(), nullptr);
    // The story quest places its unique as its questNpc, and no sighting quest is made for that
    // unique.
    EXPECT_EQ(countOfType(QuestType::UniqueMonsterSpotted), 0);
    EXPECT_EQ(countOfType(QuestType::StoryKillTurenScout), 1);
}

// Its slot empties at once, so the player is told of the failure then: the
// line the client would show and the quest-failed sound.
TEST_F(QuestsRunning, AnExpiredQuestIsTakenFromItsPlayersAndDeletedAndThePlayerTold)
{
    // The sound name must be set, or the count of failed-quest sounds below would prove nothing.
    const std::string& failedSound = GameData::get().rules().questFailedSound;
    ASSERT_FALSE(failedSound.empty());
    for (QuestType type : {QuestType::KillMonsters, QuestType::Escort}) {
        SCOPED_TRACE(getQuestTypeName(toIndex(type)));
        auto quest = rolled(type);
        // Only a definition with a time limit can expire, so a type without one would make this
        // case meaningless.
        ASSERT_GT(quest->definition->maxTime, 0.0f);
        const int number = server.game->addQuest(std::move(quest));
        ASSERT_NE(player->acceptQuest(number), nullptr);
        Quest* held = server.game->getQuest(number);
        // The line the holder expects, built from the quest's title before it is deleted.
        const std::string told = "msg 3 \"" + held->getTitle(true, -1) + " quest failed\"";
        // A zero deadline with the clock set to GameTime(2, 0, 0, 0) makes the next think find the
        // quest expired.
        held->deadline = GameTime(0, 0, 0, 0.0f);
        server.game->setClock(GameTime(2, 0, 0, 0.0f));
        clearLines();
        // Earlier sound events are cleared, so the count below sees only those raised by this
        // think.
        server.game->clearSoundEvents();
        // One think both removes the quest from the player's log and deletes it from the table.
        held->think(nullptr, 0.05f);
        EXPECT_EQ(player->findQuestSlot(number), -1);
        EXPECT_EQ(server.game->getQuest(number), nullptr);
        const std::vector<std::string> sent = recent();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), told), 1) << told;
        int sounds = 0;
        for (const SoundEvent& sound : server.game->getSoundEvents())
            sounds += Server::get().getResourceNames()[static_cast<size_t>(sound.nameIndex)] == failedSound;
        EXPECT_EQ(sounds, 1);
        // The default clock is restored, so the next type, and the unheld case below, start from
        // the same time.
        server.game->setClock(GameTime());
    }
    // A quest no player holds fails without a word to anyone.
    auto unheld = rolled(QuestType::KillMonsters);
    const int number = server.game->addQuest(std::move(unheld));
    server.game->getQuest(number)->deadline = GameTime(0, 0, 0, 0.0f);
    server.game->setClock(GameTime(2, 0, 0, 0.0f));
    clearLines();
    server.game->getQuest(number)->think(nullptr, 0.05f);
    EXPECT_EQ(server.game->getQuest(number), nullptr);
    // An unheld quest that expires queues no "quest failed" line at all.
    for (const std::string& line : recent())
        EXPECT_EQ(line.find("quest failed"), std::string::npos) << line;
}

TEST_F(QuestsRunning, ATargetKilledByAMonsterOfNoCovenantLeavesTheQuestToThePlayer)
{
    auto quest = rolled(QuestType::UniqueMonsterSpotted);
    Actor* unique = monsterOf("GrabnakTheCruel", 200.0f);
    ASSERT_NE(unique, nullptr);
    // The quest's field holds a non-const type pointer, so the const is cast away to point it at
    // the spawned unique's own type.
    quest->monsterType = const_cast<MonsterType*>(unique->getMonsterType());
    quest->questNpc = unique;
    const int number = server.game->addQuest(std::move(quest));
    ASSERT_NE(player->acceptQuest(number), nullptr);
    Actor* other = monsterOf("GoblinScout", 300.0f);
    // The unique is killed by a goblin and not by the player; the quest stays open and unfailed.
    server.game->onActorKilled(unique, other);
    Quest* held = server.game->getQuest(number);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->failed);
    // The quest drops its reference to the dead unique but stays with the player.
    EXPECT_EQ(held->questNpc.get(), nullptr);
}

// 63 / 100 experience at quest level 10 for a level-8 character: the data's
// multiplier 1.25 for each level below gives floor(1.5625 x 63) = 98.
TEST_F(QuestsRunning, TheRewardPaysExperienceMoneyAndTheFirstFollower)
{
    player->setStat(kLevel, 8);
    // updateStats applies the new level to the player's derived stats before the reward is
    // computed.
    player->updateStats(true);
    Actor* follower = monsterOf("RecruitWarrior", 60.0f);
    ASSERT_NE(follower, nullptr);
    // The follower is also level 8, so it gets the same multiplier and the same 98.
    follower->setStat(kLevel, 8);
    follower->setLeader(player, 4);
    ASSERT_EQ(player->firstFollower(), follower);
    // The quest is built by hand with setup and is never added to the table. giveReward is called
    // on it directly.
    auto quest = std::make_unique<Quest>(true);
    quest->setup(10, server.game->getClock(), 777, toIndex(QuestType::KillMonsters), 0);
    quest->xpReward = 63;
    quest->moneyReward = 157;
    const int money = player->getStat(toIndex(CharacterStat::Money));
    clearLines();
    quest->giveReward(player);
    EXPECT_TRUE(queued("dmg " + std::to_string(player->getEntityNumber()) + " +98xp"));
    // The first follower receives the same experience line as the player.
    EXPECT_TRUE(queued("dmg " + std::to_string(follower->getEntityNumber()) + " +98xp"));
    EXPECT_EQ(player->getStat(toIndex(CharacterStat::Money)), money + 157);

    // A story reward once only: with the quest's bit set, no item.
    QuestDefinition& story = *GameData::get().getQuestDefinition(toIndex(QuestType::StoryTurenArmy));
    // Gives the story definition an item reward, so the test can check whether that item is paid
    // out.
    story.itemReward = Database::get().findEntry("ShortSword");
    ASSERT_NE(story.itemReward, nullptr);
    auto chain = std::make_unique<Quest>(true);
    chain->setup(10, server.game->getClock(), 778, toIndex(QuestType::StoryTurenArmy), 0);
    // The solved bit's index is the game's base plus the definition's own bit. The assert keeps it
    // inside the flags vector.
    const int bit = server.game->getSolvedBitBase() + story.questSolvedBit;
    ASSERT_LT(bit, static_cast<int>(player->getFlags65().size()));
    player->getFlags65()[static_cast<size_t>(bit)] = true;
    const int entities = server.game->getEntityCount();
    clearLines();
    chain->giveReward(player);
    EXPECT_FALSE(anyLineWith("QuestItemReward"));
    // With the bit set, no item line is sent and the entity count is unchanged, so no item was
    // made.
    EXPECT_EQ(server.game->getEntityCount(), entities);
    player->getFlags65()[static_cast<size_t>(bit)] = false;
    chain->giveReward(player);
    EXPECT_TRUE(anyLineWith("QuestItemReward"));
    // With the bit cleared the reward makes exactly one new entity, the item.
    EXPECT_EQ(server.game->getEntityCount(), entities + 1);
}

// ---- The Game's quests over time

class QuestUpdate : public QuestsRunning {
protected:
    // n active quests held in the table under their own numbers.
    void fillActive(int n)
    {
        // restoreQuest puts quest i at table number i, so after this the table size equals n. The
        // check in the chance test relies on that.
        server.game->clearQuests();
        for (int i = 0; i < n; ++i) {
            server.game->restoreQuest(i,
                                      rolled(QuestType::KillMonsters, 10, 500u + static_cast<uint32_t>(i)));
        }
    }
    // A fresh table and a player of level 5 who has solved the story's
    // first arc (its four bits).
    void firstArcSolved()
    {
        // Clears the table, gives the player only the four bits of the first arc, and sets level
        // 5, so the chain resumes at the quest after that arc.
        server.game->clearQuests();
        std::vector<bool>& bits = player->getFlags65();
        bits.assign(65, false);
        const int base = server.game->getSolvedBitBase();
        for (int b = 0; b < 4; ++b) {
            bits[static_cast<size_t>(base + b)] = true;
        }
        player->setStat(kLevel, 5);
    }
    // Runs act with the story quests given out of every player's reach
    // (their minimum level far above), so none of them can be set up.
    static void whileOutOfReach(const std::vector<QuestDefinition*>& quests, const std::function<void()>& act)
    {
        // Saves each minimum level and sets it to 1000, which puts every given quest out of reach
        // while act runs. The saved levels are restored afterwards in the same order.
        std::vector<int> minimums;
        for (QuestDefinition* d : quests) {
            minimums.push_back(d->minLevel);
            d->minLevel = 1000;
        }
        act();
        for (size_t i = 0; i < quests.size(); ++i) {
            quests[i]->minLevel = minimums[i];
        }
    }
    // The new-quest timer due now, the others far off.
    void questTimerDue()
    {
        // A timer started at 0 is due on the next update, while timers started at 1000 cannot run
        // out within a 0.05 step. One update then tries only the new-quest roll.
        Game::Settings& s = server.game->mutableSettings();
        s.newQuestTimer.start(0.0f);
        s.newEventTimer.start(1000.0f);
        s.deleteOldQuestsTimer.start(1000.0f);
    }
};

TEST_F(QuestUpdate, TheQuestChanceFollowsTheActiveCountAndNeedsThePlayerOutOfTown)
{
    Game::Settings& s = server.game->mutableSettings();
    // Below 3 active quests the chance is 0.9 and below 6 it is 0.3; at 6 or more no quest is
    // made.
    s.questThresholds = {3, 6};
    s.questChances = {0.9f, 0.3f};
    struct Row {
        int active;
        float lo;
        float hi;
        bool leftTown;
        bool made;
    };
    // Examples: 2 active with a draw near 0.87, which is under 0.9, makes a quest. 5 active with
    // the same draw makes none against 0.3, but 5 active with a draw near 0.27 makes one. At 6
    // active even a draw near 0 makes none, and so does 2 active with the player still in town.
    const Row rows[] = {
        {2, 0.85f, 0.89f, true, true}, {5, 0.85f, 0.89f, true, false}, {5, 0.25f, 0.29f, true, true},
        {6, 0.0f, 0.01f, true, false}, {2, 0.0f, 0.01f, false, false},
    };
    for (const Row& row : rows) {
        fillActive(row.active);
        server.game->setLeftTown(row.leftTown);
        questTimerDue();
        // Fixes the next random draw to fall inside the row's range.
        ASSERT_TRUE(scriptDraws({drawBetween(row.lo, row.hi)}));
        server.game->updateQuests(0.05f);
        // A new quest shows as the table growing past the active count that fillActive filled.
        const bool made = server.game->getQuestTableSize() > row.active;
        EXPECT_EQ(made, row.made) << row.active << " active, draw " << row.lo;
    }
}

// A house of the town left empty gets its newcomer when the new-event timer
// runs out, whatever the event draw; with every house kept, the draw
// decides as before.
TEST_F(QuestUpdate, AnEmptyHouseOfTheTownGetsItsNewcomerAtTheNextEventTime)
{
    Game& game = *server.game;
    Game::Settings& s = game.mutableSettings();
    // The event chance is saved, so it can be put back after the rows change it.
    const float chance = s.eventChance;
    struct Row {
        const char* what;
        bool emptied;
        bool leftTown;
        bool refilled;
    };
    const Row rows[] = {
        {"an empty house", true, true, true},
        {"an empty house, the player still in town", true, false, false},
        {"every house kept", false, true, false},
    };
    // Slot 1 must exist among the town's NPC types.
    ASSERT_GT(s.npcTypes.size(), 1u);
    game.createTownNpcs();
    const int slot = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        game.clearQuests();
        // A row before may have emptied the slot. It is refilled here, so every row starts with a
        // keeper in the house.
        if (!game.getTownNpcAt(slot)) {
            game.createTownNpc(slot);
        }
        Actor* keeper = game.getTownNpcAt(slot);
        ASSERT_NE(keeper, nullptr);
        if (row.emptied) {
            game.deleteEntity(keeper, true);
            ASSERT_EQ(game.getTownNpcAt(slot), nullptr);
        }
        // With the event chance at zero the draw never makes an event, so a refilled house can
        // only come from the empty-house rule.
        s.eventChance = 0.0f; // no event of the draw
        s.newQuestTimer.start(1000.0f);
        s.newEventTimer.start(0.0f);
        s.deleteOldQuestsTimer.start(1000.0f);
        game.setLeftTown(row.leftTown);
        game.updateQuests(0.05f);
        const Actor* now = game.getTownNpcAt(slot);
        // The house is expected to be occupied when it was kept, or when it was emptied and the
        // player is out of town.
        EXPECT_EQ(now != nullptr, !row.emptied || row.refilled);
        if (!row.emptied) {
            EXPECT_EQ(now, keeper) << "a kept house is left alone";
        }
    }
    s.eventChance = chance;
}

TEST_F(QuestUpdate, EventOnlyTypesAreNeverKept)
{
    // A fixed seed makes the forty events the same on every run.
    Random::setState(0, 99);
    server.game->clearQuests();
    for (int i = 0; i < 40; ++i) {
        server.game->generateEvent();
    }
    // A type marked event-only is not made when asked for as a quest.
    EXPECT_EQ(server.game->generateQuests(toIndex(QuestType::CrystalGain), nullptr, -1), nullptr);
    // None of the quests that remain in the table after the forty events has an event-only
    // definition.
    for (int i = 0; i < server.game->getQuestTableSize(); ++i) {
        if (const Quest* quest = server.game->getQuest(i)) {
            EXPECT_FALSE(quest->definition->eventOnly) << getQuestTypeName(quest->type);
        }
    }
}

TEST_F(QuestUpdate, OfTwoOldQuestsOfTheLowestLevelTheEarlierGoes)
{
    player->setStat(kLevel, 20);
    Game::Settings& s = server.game->mutableSettings();
    s.deleteOldQuestsThreshold = 2;
    s.deleteOldQuestsLevelDiff = 5;
    server.game->clearQuests();
    // Levels 12, 8, 8 and 14 all lie 6 or more below the player's 20. The expected outcome is one
    // removal: the level-8 quest at number 1, ahead of its twin at 2.
    const int levels[] = {12, 8, 8, 14};
    for (int i = 0; i < 4; ++i) {
        server.game->restoreQuest(
            i, rolled(QuestType::KillMonsters, levels[i], 600u + static_cast<uint32_t>(i)));
    }
    // The delete timer is made due, so that deleteOldQuests acts on this call.
    s.deleteOldQuestsTimer.start(0.0f);
    server.game->deleteOldQuests();
    EXPECT_NE(server.game->getQuest(0), nullptr);
    EXPECT_EQ(server.game->getQuest(1), nullptr);
    EXPECT_NE(server.game->getQuest(2), nullptr);
    EXPECT_NE(server.game->getQuest(3), nullptr);
}

TEST_F(QuestUpdate, ANewWorldsInitialQuestsThenTheStoryThenTheTutorial)
{
    Game& game = *server.game;
    const Game::Settings& s = game.settings();
    game.clearQuests();
    game.setWorldGenerated(true);
    game.setInitialQuestsPending(true);
    // All story bits are cleared, so both the story's first quest and the tutorial are owed.
    player->getFlags65().assign(65, false);
    // A fixed seed fixes which random initial quests are rolled and how many.
    Random::setState(0, 321);
    game.createInitialQuests();
    EXPECT_FALSE(game.areInitialQuestsPending());
    int story = -1;
    int tutorial = -1;
    int randomOnes = 0;
    for (int i = 0; i < game.getQuestTableSize(); ++i) {
        const Quest* quest = game.getQuest(i);
        if (!quest) {
            continue;
        }
        if (quest->type == toIndex(QuestType::StoryKillTurenScout)) {
            story = i;
        } else if (quest->type == toIndex(QuestType::TutorialEquipWeapon)) {
            tutorial = i;
        } else {
            ++randomOnes;
            // Every random quest must sit at a lower number than the story quest. When no story
            // quest is found, 1000 stands in as a bound no quest reaches.
            EXPECT_LT(i, story < 0 ? 1000 : story) << "random quests come first";
        }
    }
    EXPECT_LE(randomOnes, s.maxInitialQuests);
    // The tutorial is placed after the story quest. This also fails when neither was made, since
    // both indices stay at -1.
    EXPECT_GT(tutorial, story);

    // With the tutorial's bit set, no tutorial.
    game.clearQuests();
    game.setInitialQuestsPending(true);
    // Bit 0 is the tutorial's, and with it set no tutorial is made.
    player->getFlags65()[0] = true;
    game.createInitialQuests();
    EXPECT_FALSE(game.hasOpenQuestOfType(toIndex(QuestType::TutorialEquipWeapon)));
}

TEST_F(QuestUpdate, TheStoryChainGoesOnWhereThePlayersBitsEnd)
{
    Game& game = *server.game;
    firstArcSolved();
    std::vector<bool>& bits = player->getFlags65();
    const int base = game.getSolvedBitBase();
    // Set up at the player's level: this small world has no level of the
    // story's own.
    GameData::get().getQuestDefinition(toIndex(QuestType::StoryShankarLuteKefah))->defaultLevel = 0;
    game.advanceQuestChain(player);
    EXPECT_TRUE(game.hasOpenQuestOfType(toIndex(QuestType::StoryShankarLuteKefah)));
    // Nothing more while a chain quest is open.
    const int size = game.getQuestTableSize();
    // A second call while the chain's quest is open adds nothing to the table.
    game.advanceQuestChain(player);
    EXPECT_EQ(game.getQuestTableSize(), size);

    // A chain that comes back on itself ends.
    game.clearQuests();
    // Sixteen solved bits from the base, so the chain walks on past every solved quest until it
    // reaches the last boss's link.
    for (int b = 0; b < 16; ++b) {
        bits[static_cast<size_t>(base + b)] = true;
    }
    QuestDefinition& last = *GameData::get().getQuestDefinition(toIndex(QuestType::BossKing));
    // Points the last boss's next quest back to the chain's first, whose bit is already set.
    // Walking on from there makes nothing, and the link is cleared afterwards.
    last.nextQuest = "StoryKillTurenScout";
    game.advanceQuestChain(player);
    last.nextQuest.clear();
    EXPECT_EQ(game.getQuestTableSize(), 0);
}

// A story quest that could not be made, nor any after it (here: all above
// the player's level), stalls the chain: it is tried again when the
// new-quest timer runs out, not only when the player next joins. A chain
// that never failed is left to its own follow-ups.
TEST_F(QuestUpdate, AStalledStoryChainIsTriedAgainWithTheNextQuestTimer)
{
    Game& game = *server.game;
    std::vector<QuestDefinition*> chain;
    // Follows nextQuest from the first quest after the first arc. The cap of 16 stops the walk if
    // the links ever form a cycle.
    for (QuestDefinition* d = GameData::get().getQuestDefinition(toIndex(QuestType::StoryShankarLuteKefah));
         d && chain.size() < 16;
         d = d->nextQuest.empty() ? nullptr : GameData::get().getQuestDefinition(d->nextQuestType())) {
        chain.push_back(d);
    }
    QuestDefinition& next = *chain.front();
    const int ownLevel = next.defaultLevel;
    // One made and then gone from the table unsolved (as the last boss's
    // quest goes when a covenant kills the boss) is made again in the same
    // step, timer or not: left to the next join, the resumed world held a
    // quest the save did not.
    struct Row {
        const char* what;
        bool failedFirst;
        bool goneFirst;
        bool timerDue;
        bool made;
    };
    // The rows are: failed then timer due, made; never failed then timer due, not made; made and
    // then deleted unsolved with no timer, made again.
    const Row rows[] = {
        {"failed first", true, false, true, true},
        {"never failed", false, false, true, false},
        {"made, then gone unsolved", false, true, false, true},
    };
    const int story = toIndex(QuestType::StoryShankarLuteKefah);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        firstArcSolved();
        // With the player in town no random quest is made, so the table holds only story quests.
        game.setLeftTown(false);
        // Zero lets the first quest be set up at the player's level once it is no longer out of
        // reach.
        next.defaultLevel = 0;
        if (row.failedFirst) {
            // With the whole chain out of reach nothing can be made, and the chain is left
            // stalled.
            whileOutOfReach(chain, [&] { game.advanceQuestChain(player); });
            ASSERT_EQ(game.getQuestTableSize(), 0) << "no story quest could be made";
        }
        if (row.goneFirst) {
            game.advanceQuestChain(player);
            for (int i = 0; i < game.getQuestTableSize(); ++i) {
                if (const Quest* quest = game.getQuest(i); quest && quest->type == story) {
                    // Deletes the story quest unsolved, as happens when it leaves the table before
                    // the player solves it.
                    game.deleteQuest(i);
                }
            }
            ASSERT_FALSE(game.hasOpenQuestOfType(story)) << "the story quest is gone";
        }
        questTimerDue();
        if (!row.timerDue) {
            // Pushing the timer to 1000 shows that a quest deleted unsolved is remade without
            // waiting for the timer.
            server.game->mutableSettings().newQuestTimer.start(1000.0f);
        }
        game.updateQuests(0.05f);
        EXPECT_EQ(game.hasOpenQuestOfType(story), row.made);
    }
    next.defaultLevel = ownLevel;
}

// A story quest that cannot be made hands on to the one after it; a part of
// the chain the player has already solved is passed over, never offered
// again.
TEST_F(QuestUpdate, AFailedStoryQuestHandsOnPastWhatThePlayerSolved)
{
    Game& game = *server.game;
    GameData& data = GameData::get();
    // The arc before the second boss, made to fail: no player reaches its level.
    std::vector<QuestDefinition*> arc;
    // The three story quests before the second boss, all put out of reach below, so the chain has
    // to hand on past them.
    for (QuestType type : {QuestType::StoryShankarLuteKefah, QuestType::StoryKillShankarPartner,
                           QuestType::StoryShankarRescue}) {
        arc.push_back(data.getQuestDefinition(toIndex(type)));
    }
    QuestDefinition& boss = *data.getQuestDefinition(toIndex(QuestType::BossLord));
    QuestDefinition& after = *data.getQuestDefinition(toIndex(QuestType::StoryCiglioFindItem));
    const int bossLevel = boss.defaultLevel;
    const int afterLevel = after.defaultLevel;
    struct Row {
        const char* what;
        bool bossSolved;
        bool bossOffered;
    };
    const Row rows[] = {
        {"boss not yet solved", false, true},
        {"boss solved", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        firstArcSolved();
        // Sets the boss's solved bit or clears it, as the row says.
        player->getFlags65()[static_cast<size_t>(game.getSolvedBitBase() + boss.questSolvedBit)] =
            row.bossSolved;
        // The boss and the quest after it get level 0, so whichever one is reached can be set up.
        boss.defaultLevel = 0;
        after.defaultLevel = 0;
        whileOutOfReach(arc, [&] { game.advanceQuestChain(player); });
        boss.defaultLevel = bossLevel;
        after.defaultLevel = afterLevel;
        // Unsolved, the boss quest is offered. Solved, it is skipped, and the quest after it is
        // offered in its place.
        EXPECT_EQ(game.hasOpenQuestOfType(toIndex(QuestType::BossLord)), row.bossOffered);
        EXPECT_EQ(game.hasOpenQuestOfType(toIndex(QuestType::StoryCiglioFindItem)), !row.bossOffered)
            << "the chain goes on past the solved boss";
    }
}

TEST_F(QuestUpdate, TownTrapsRarityTreasureMapsAndPackages)
{
    Game& game = *server.game;
    game.clearQuests();
    // Each trap of the quest reports itself once as it goes: one disarmed,
    // one spent on its victim; the last one completes the quest.
    auto traps = rolled(QuestType::TownTraps);
    // Two traps with progress starting at 0, so each trap that goes adds 1 and the second
    // completes the quest.
    traps->progress = 0;
    traps->goal = 2;
    traps->setUp(0, nullptr);
    ASSERT_EQ(traps->spawnedEntities.size(), 2u);
    // Watch pointers on the two spawned traps, read as null once a trap leaves the world.
    SafePtr<Entity> disarmed = traps->spawnedEntities[0].get();
    SafePtr<Entity> sprung = traps->spawnedEntities[1].get();
    const int number = game.addQuest(std::move(traps));
    Quest* quest = game.getQuest(number);
    ASSERT_NE(player->acceptQuest(number), nullptr) << "held, the completed quest stays in the table";
    auto clear = [&](SafePtr<Entity>& trap, int disarm) {
        auto* ground = dynamic_cast<TrapGround*>(trap.get());
        ASSERT_NE(ground, nullptr);
        ASSERT_TRUE(ground->isTownTrap());
        // The attempt succeeds and its trigger comes at once.
        ASSERT_TRUE(scriptDraws({drawBelow(0.5f), drawBelow(0.001f)}));
        ground->trigger(player);
        // 1000 lets the player disarm the trap, while 0 leaves it to go off on the player.
        player->setStat(toIndex(CharacterStat::DisarmTrap), disarm);
        // At most 200 steps of 0.05, ten game seconds, for the trap to go.
        for (int step = 0; step < 200 && trap.get(); ++step) {
            game.update(0.05f);
        }
        EXPECT_EQ(trap.get(), nullptr) << "disarm " << disarm;
    };
    clear(disarmed, 1000);
    EXPECT_EQ(quest->progress, 1);
    EXPECT_FALSE(quest->isComplete());
    clear(sprung, 0);
    EXPECT_EQ(quest->progress, 2);
    EXPECT_TRUE(quest->isComplete());
    game.update(0.05f);
    // A further update after completion leaves progress at 2, so each trap was counted only once.
    EXPECT_EQ(quest->progress, 2) << "reported once";

    // The rarity factor of the quests about a type in a level.
    auto hunt = rolled(QuestType::KillMonsters);
    hunt->setUp(0, nullptr);
    QuestDefinition& kill = *GameData::get().getQuestDefinition(toIndex(QuestType::KillMonsters));
    // Doubles the rarity factor of kill quests, so a quest about a type in a level should report
    // 2.
    kill.monsterRarityMultiplier = 2.0f;
    const int level = hunt->getTargetLevel();
    const MonsterType* type = hunt->getMonsterType(0);
    ASSERT_NE(type, nullptr);
    game.addQuest(std::move(hunt));
    EXPECT_FLOAT_EQ(game.getQuestRarityMultiplier(level, type), 2.0f);
    // The factor applies only to the quest's own level; at the next level up it stays 1.
    EXPECT_FLOAT_EQ(game.getQuestRarityMultiplier(level + 1, type), 1.0f);

    // A full quest log takes no map; nobody's package is refused by name.
    while (player->hasFreeQuestSlot()) {
        // Adds and accepts kill quests until the log is full. Each seed is 900 plus the quests
        // already held, so none repeat.
        ASSERT_NE(player->acceptQuest(
                      game.addQuest(rolled(QuestType::KillMonsters, 10, 900u + player->countQuests()))),
                  nullptr);
    }
    clearLines();
    EXPECT_FALSE(game.startTreasureMapQuest(10, player));
    EXPECT_EQ(recent(), std::vector<std::string>{"msg 4 \"$$FullQuestSlots$$\""});
    // Takes the first town NPC and creates the town's NPCs if there are none.
    Actor* npc = game.getTownNpcCount() > 0 ? game.getTownNpcAt(0) : nullptr;
    if (!npc) {
        game.createTownNpcs();
        npc = game.getTownNpcAt(0);
    }
    ASSERT_NE(npc, nullptr);
    clearLines();
    // The player holds no delivery quest for this NPC, so the delivery is refused by name.
    EXPECT_FALSE(game.deliverPackage(player, npc));
    EXPECT_EQ(recent(),
              std::vector<std::string>{"msg 4 \"Don't have package for " + getNpcDisplayName(npc) + "!\""});
}

// A town trap whose attempt failed keeps watching: the player standing on it
// sets it off at a later attempt, each removal counts for the quest and the
// last completes it. A trap in a level has its one attempt.
TEST_F(QuestUpdate, ATownTrapWatchesUntilItGoesOffALevelTrapTriesOnce)
{
    Game& game = *server.game;
    game.clearQuests();
    auto made = rolled(QuestType::TownTraps);
    made->progress = 0;
    // Three town traps with progress from 0, so the third to go completes the quest.
    made->goal = 3;
    made->setUp(0, nullptr);
    ASSERT_EQ(made->spawnedEntities.size(), 3u);
    // Watch pointers on the three traps, which the loop below extends with a fourth.
    std::vector<SafePtr<Entity>> traps(made->spawnedEntities.begin(), made->spawnedEntities.end());
    const DatabaseEntry* entry = traps[0].get()->getEntry();
    const int number = game.addQuest(std::move(made));
    Quest* quest = game.getQuest(number);
    ASSERT_NE(player->acceptQuest(number), nullptr);
    // At 0 the player can never disarm, so a trap can only go by going off.
    player->setStat(toIndex(CharacterStat::DisarmTrap), 0);

    // The same trap lying in a level: not the quest's, for anyone near.
    auto* level = new TrapGround();
    level->setEntry(entry, entry->getName());
    level->loadFromDatabase();
    level->setHitsAnyone(true);
    ASSERT_NE(add(level, besidePlayer(300.0f)), nullptr);
    level->onPlaced();
    traps.push_back(level);

    // Stands the player on the trap until it is gone (the limit only catches a hang).
    auto standOn = [&](SafePtr<Entity>& trap) {
        // Keeps the player on the trap's spot each step, resurrecting the player after a fatal
        // hit, until the trap is gone. The 4000 steps are 200 game seconds.
        const ZonePosition at = trap.get()->getPosition();
        for (int step = 0; step < 4000 && trap.get(); ++step) {
            if (!player->isAlive()) {
                player->resurrect(false);
            }
            player->setPosition(at);
            game.update(0.05f);
        }
    };
    struct Case {
        bool town;
        int progressAfter;
    };
    // The three town traps raise progress to 1, 2 and 3 in turn; the level trap leaves it at 3.
    const Case cases[] = {{true, 1}, {true, 2}, {true, 3}, {false, 3}};
    for (size_t i = 0; i < traps.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        auto* ground = dynamic_cast<TrapGround*>(traps[i].get());
        ASSERT_NE(ground, nullptr);
        ASSERT_EQ(ground->isTownTrap(), c.town);
        Trap* trap = ground->getTrap();
        ASSERT_NE(trap, nullptr);
        // A draw at or above the trigger chance makes this attempt fail.
        ASSERT_TRUE(scriptDraws({drawAtLeast(trap->getTriggerChance())}));
        ground->trigger(player);
        EXPECT_FALSE(trap->isSprung());
        // After the failed attempt a level trap counts as triggered, while a town trap does not
        // and keeps watching.
        EXPECT_NE(ground->isTriggered(), c.town) << "a failed attempt";
        if (c.town) {
            standOn(traps[i]);
            EXPECT_EQ(traps[i].get(), nullptr) << "set off at a later attempt";
        } else {
            // Many think periods on it: no other attempt.
            const float think = ground->getThinkTimer().max;
            ASSERT_GT(think, 0.0f);
            for (int step = 0; 0.05f * static_cast<float>(step) < 10.0f * think; ++step) {
                player->setPosition(ground->getPosition());
                game.update(0.05f);
            }
            ASSERT_EQ(traps[i].get(), ground);
            EXPECT_FALSE(trap->isSprung());
            EXPECT_TRUE(ground->isTriggered());
        }
        EXPECT_EQ(quest->progress, c.progressAfter);
        EXPECT_EQ(quest->isComplete(), c.progressAfter == 3);
    }
}

// Quest people of the rows that name no monster level take their target
// level's; a ghost keeps its type's own; a captive's block, in a built level,
// is filled at once.
TEST_F(QuestsRunning, QuestPeopleStandAtTheMonsterLevelOfTheirTargetLevel)
{
    Game& game = *server.game;
    struct Row {
        QuestType type;
        int questLevel;
        bool ownLevel;
    };
    // An escort needs a second level above its first: one level lower.
    const Row rows[] = {{QuestType::RescueNpc, 11, false},          {QuestType::Escort, 10, false},
                        {QuestType::Delivery, 11, false},           {QuestType::WanderingVendor, 11, false},
                        {QuestType::StoryShankarRescue, 11, false}, {QuestType::MonsterQuest, 11, false},
                        {QuestType::GhostRevenge, 11, true}};
    // The key this test acquires the captive's level under, and releases it with at the end of the
    // row.
    constexpr int kTargetKey = 13;
    // The story's own level lies above this small world's: the quest's level.
    QuestDefinition& story = *GameData::get().getQuestDefinition(toIndex(QuestType::StoryShankarRescue));
    // The story's own level is saved and then set to 0 for the whole loop; it is restored after
    // the loop.
    const int storyLevel = story.defaultLevel;
    story.defaultLevel = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(getQuestTypeName(toIndex(row.type)));
        game.clearQuests();
        // A fixed seed gives each row the same roll.
        Random::setState(0, 4321);
        auto quest = rolled(row.type, row.questLevel);
        const bool rescue = row.type == QuestType::RescueNpc;
        // The target level planned when the quest was rolled, before setUp.
        const int planned = quest->getTargetLevel();
        Level* built = rescue ? server.world->getLevel(planned) : nullptr;
        // Every block of the captive's level has its monsters.
        AreaDefinition* area = built ? built->definition : nullptr;
        const float chance = area ? area->monsterChancePerBlock : 0.0f;
        const int fewest = area ? area->minMonstersPerBlock : 0;
        const int most = area ? area->maxMonstersPerBlock : 0;
        if (built) {
            ASSERT_NE(area, nullptr);
            // Forces every block of the level to get between max(2, its minimum) and the larger of
            // that and its maximum monsters. The old values are saved for the restore below.
            area->monsterChancePerBlock = 1.0f;
            area->minMonstersPerBlock = std::max(2, fewest);
            area->maxMonstersPerBlock = std::max(area->minMonstersPerBlock, most);
            built->acquire(kTargetKey);
            // Polls the level builds for up to 120 seconds of wall time until the planned level is
            // loaded.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!server.world->isLevelLoaded(planned) && std::chrono::steady_clock::now() < deadline) {
                server.app->getHooks().finishLevels();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(server.world->isLevelLoaded(planned));
        }
        // A monster quest of its own stands on two factions' feud: this one
        // takes its two types from a group quest.
        Quest group;
        group.type = toIndex(QuestType::KillMonsterGroup);
        group.targets.assign(2, QuestTarget());
        group.targets[0].monsterType = GameData::get().findMonsterType("GoblinScout");
        group.targets[1].monsterType = GameData::get().findMonsterType("CaveSpider");
        // Only the monster quest is given the group quest, from which it takes its two types.
        quest->setUp(0, row.type == QuestType::MonsterQuest ? &group : nullptr);
        ASSERT_FALSE(quest->invalid);
        const int target = quest->getTargetLevel();
        auto* npc = dynamic_cast<Actor*>(quest->questNpc.get());
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(npc->getPosition().zone, target);
        const int levelOfTarget = server.world->getLevelMonsterLevel(target);
        const int own = npc->getMonsterType()->getMinLevel();
        // The escort's quest level is its start level's monster level.
        EXPECT_EQ(levelOfTarget, row.questLevel) << "level " << target;
        // The two levels must differ, or the next check could not tell which one the NPC took.
        ASSERT_NE(own, levelOfTarget) << "level " << target;
        // Most rows take the target level's monster level; the ghost keeps its own type's minimum
        // level.
        EXPECT_EQ(npc->getStat(kLevel), row.ownLevel ? own : levelOfTarget) << "level " << target;
        if (row.type == QuestType::GhostRevenge) {
            EXPECT_FLOAT_EQ(npc->getFade(), 0.25f);
        }
        if (rescue) {
            // -1 means the captive's block was filled during setUp, with nothing left waiting to
            // be filled.
            EXPECT_EQ(quest->pendingBlock, -1);
            const GameRules& rules = GameData::get().rules();
            const float width = static_cast<float>(rules.blockTileWidth) * rules.tileSize;
            const float height = static_cast<float>(rules.blockTileHeight) * rules.tileSize;
            const auto blockOf = [&](const ZonePosition& at) {
                // A block number is its row times blocksAcross plus its column. For example, a
                // point 1.5 block widths across and 2.2 block heights down is block 2 *
                // blocksAcross + 1.
                return static_cast<int>(at.y / height) * rules.blocksAcross + static_cast<int>(at.x / width);
            };
            const int block = blockOf(npc->getPosition());
            EXPECT_TRUE(game.isBlockPopulated(target, block));
            int others = 0;
            for (Entity* entity : game.collectEntitiesOnLevel(target)) {
                const auto* actor = dynamic_cast<const Actor*>(entity);
                // Counts the other actors standing in the captive's block.
                others += actor && actor != npc && blockOf(actor->getPosition()) == block ? 1 : 0;
            }
            EXPECT_GT(others, 0) << "the captive does not stand alone";
        }
        // Removes the quest's entities, so the next row starts from an empty world.
        quest->removeFromWorld();
        if (built) {
            area->monsterChancePerBlock = chance;
            area->minMonstersPerBlock = fewest;
            area->maxMonstersPerBlock = most;
            built->release(kTargetKey);
        }
    }
    story.defaultLevel = storyLevel;
}

TEST_F(QuestsRunning, AReadTreasureMapBecomesAQuestUnlessTheLogIsFull)
{
    Game& game = *server.game;
    game.clearQuests();
    // Starting items give the player an inventory with a first bag to hold the map.
    player->giveStartingItems();
    player->setStat(kLevel, 10);
    const int bag1 = toIndex(InventoryGroupIndex::Bag1);
    InventoryGroup* bag = player->getInventory()->getSlot(bag1);
    ASSERT_NE(bag, nullptr);
    auto putMap = [&] {
        // Builds a level-10 treasure map and puts it in the bag's first slot.
        auto* map = new Item();
        map->setItemEntry(Database::get().findEntry("FadedTreasureMap"));
        map->generate(10);
        bag->setItem(0, map);
    };
    putMap();
    // The command names the bag's inventory group and slot 0.
    run(formatString("useItem %d 0", bag1));
    EXPECT_EQ(bag->getItem(0), nullptr) << "used up";
    ASSERT_EQ(player->countQuests(), 1);
    // The player's copy gives the id under which the quest sits in the game's table.
    const Quest* taken = game.getQuest(player->getQuest(0)->id);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->type, toIndex(QuestType::TreasureMap));

    while (player->hasFreeQuestSlot()) {
        ASSERT_NE(player->acceptQuest(
                      game.addQuest(rolled(QuestType::KillMonsters, 10, 900u + player->countQuests()))),
                  nullptr);
    }
    putMap();
    clearLines();
    run(formatString("useItem %d 0", bag1));
    EXPECT_TRUE(anyLineWith("msg 4 \"$$FullQuestSlots$$\""));
    // When the log is full the map is not used up; the same entry is still in the slot.
    ASSERT_NE(bag->getItem(0), nullptr) << "the map stays";
    EXPECT_EQ(bag->getItem(0)->getEntryName(), "FadedTreasureMap");
}

TEST_F(QuestsRunning, AThiefNeedsAStockedVendorAndAKidnappingNamesItsNpcWithItsType)
{
    Game& game = *server.game;
    game.createTownNpcs();
    std::vector<Vendor*> vendors;
    for (NpcType t : {NpcType::VendorBasic, NpcType::VendorWeapon, NpcType::VendorArmor, NpcType::Gambler}) {
        auto* vendor = dynamic_cast<Vendor*>(game.getTownNpc(toIndex(t)));
        ASSERT_NE(vendor, nullptr);
        vendor->hasRandomStock();
        // Empties the stock of all four vendors, so a thief has nothing to take.
        vendor->clearStock();
        vendors.push_back(vendor);
    }
    auto thief = rolled(QuestType::Thief);
    thief->setUp(0, nullptr);
    // With every vendor empty setUp marks the thief quest invalid. Its entities are then removed
    // before the next try.
    EXPECT_TRUE(thief->invalid) << "no vendor has anything to steal";
    thief->removeFromWorld();
    // Restocking only the armor vendor is enough for a thief to be set up.
    vendors[2]->restockAll();
    ASSERT_TRUE(vendors[2]->hasRandomStock());
    // A new seed, 778, gives the second thief a roll of its own.
    thief = rolled(QuestType::Thief, 10, 778u);
    thief->setUp(0, nullptr);
    EXPECT_FALSE(thief->invalid);
    thief->removeFromWorld();

    // The announcement of a kidnapping names the town NPC with its type.
    auto kidnapping = rolled(QuestType::Kidnapping);
    Actor* taken = game.getTownNpc(toIndex(NpcType::Apothecary));
    ASSERT_NE(taken, nullptr);
    kidnapping->questNpc = taken;
    kidnapping->monsterType = GameData::get().findMonsterType("GoblinScout");
    // The type in words, never a key inside the announcement's arguments,
    // which would reach the screen as it is.
    const std::string named = getNpcDisplayName(taken);
    // The display name is the NPC's name followed by its type in parentheses, with no '$' in it.
    ASSERT_EQ(named.rfind(taken->getName() + " (", 0), 0u) << named;
    ASSERT_EQ(named.find('$'), std::string::npos) << named;
    clearLines();
    kidnapping->announce();
    EXPECT_TRUE(anyLineWith("QuestAnnounceKidnapping")) << (recent().empty() ? "" : recent().back());
    // The announcement carries the display name as an argument, followed by "@@".
    EXPECT_TRUE(anyLineWith(getNpcDisplayName(taken) + "@@")) << (recent().empty() ? "" : recent().back());
    EXPECT_FALSE(anyLineWith("$NpcType")) << (recent().empty() ? "" : recent().back());
    // The quest's reference to the town NPC is cleared before the test ends.
    kidnapping->questNpc = nullptr;
}

// The news of a town NPC's quest names the NPC with its type, as the
// announcement did; a recruit's news keeps its bare name.
TEST_F(QuestsRunning, QuestNewsNamesATownNpcWithItsTypeAndARecruitByName)
{
    Game& game = *server.game;
    game.clearQuests();
    game.createTownNpcs();
    enum class End { Expires, Killed };
    struct Case {
        QuestType type;
        End end;
        const char* key;
        bool withType;
    };
    // Each case gives the quest type, how it ends, the key its news line carries, and whether the
    // NPC's type should be named after it.
    const Case cases[] = {
        {QuestType::DeadlyPoison, End::Expires, "QuestDeadlyPoisonLate", true},
        {QuestType::DeadlyPoison, End::Killed, "QuestKilledDeadlyPoison", true},
        {QuestType::Petrify, End::Killed, "QuestKilledPetrify", true},
        {QuestType::Kidnapping, End::Killed, "QuestKilledKidnapping", true},
        {QuestType::Recruit, End::Expires, "QuestRecruitLate", false},
        {QuestType::Recruit, End::Killed, "QuestKilledRecruit", false},
    };
    // A town NPC of a named type for each case.
    std::vector<Actor*> townsfolk;
    for (int slot = 0; slot < game.getTownNpcCount(); ++slot) {
        Actor* npc = game.getTownNpcAt(slot);
        // Keeps only NPCs of a real type other than the one-shot kind.
        if (npc && npc->getNpcType() > 0 && npc->getNpcType() != toIndex(NpcType::OneShot)) {
            townsfolk.push_back(npc);
        }
    }
    // One NPC per case, since an NPC killed in one case cannot serve the next.
    ASSERT_GE(townsfolk.size(), std::size(cases));
    size_t next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Actor* npc = townsfolk[next++];
        auto quest = rolled(c.type);
        quest->questNpc = npc;
        quest->monsterType = GameData::get().findMonsterType("GoblinScout");
        if (c.type == QuestType::Kidnapping) {
            // A kidnapping's NPC is marked kidnapped and as a quest actor, as that quest expects.
            npc->setFlags(npc->getFlags() | EntityBase::kFlagKidnapped);
            npc->setQuestActor(true);
        }
        Quest* held = game.getQuest(game.addQuest(std::move(quest)));
        ASSERT_NE(held, nullptr);
        // The part of the display name after the bare name, such as " (type)", for the check
        // below.
        const std::string typed = getNpcDisplayName(npc).substr(npc->getName().size());
        clearLines();
        if (c.end == End::Expires) {
            ASSERT_GT(held->definition->maxTime, 0.0f);
            held->deadline = GameTime(0, 0, 0, 0.0f);
            game.setClock(GameTime(2, 0, 0, 0.0f));
            held->think(nullptr, 0.05f);
        } else {
            // Damage of the NPC's health plus 5 kills it. The update then lets the game act on the
            // death.
            npc->takeDamage(npc->getHealth() + 5, nullptr);
            game.update(0.05f);
            ASSERT_TRUE(npc->isDead());
        }
        std::string line;
        // Keeps the last queued line that carries the case's key.
        for (const std::string& l : recent())
            if (l.find(c.key) != std::string::npos)
                line = l;
        ASSERT_FALSE(line.empty()) << (recent().empty() ? "" : recent().back());
        EXPECT_NE(line.find(npc->getName()), std::string::npos) << line;
        // The bare name appears in every case, but only a town NPC's news goes on to name its
        // type.
        EXPECT_EQ(line.find(npc->getName() + typed) != std::string::npos, c.withType) << line;
    }
}

// Town NPCs stand by their slot in the town's list, which is not their type
// number: a rescued merchant goes home to its own stand, not to the one of
// the slot numbered as its type (the gambler's), and the stand the map
// names for a type is where that NPC stands.
TEST_F(QuestsRunning, ARescuedTownNpcGoesHomeToItsOwnStand)
{
    Game& game = *server.game;
    game.clearQuests();
    game.createTownNpcs();
    const GameRules& rules = GameData::get().rules();
    auto near = [](const ZonePosition& a, const ZonePosition& b) {
        // Two positions count as near when they are in one zone and less than 160 units apart.
        return a.zone == b.zone && std::hypot(a.x - b.x, a.y - b.y) < 160.0f;
    };
    for (NpcType type : {NpcType::Warmaster, NpcType::Steward, NpcType::VendorBasic, NpcType::Gambler,
                         NpcType::VendorGuard}) {
        const Actor* npc = game.getTownNpc(toIndex(type));
        ASSERT_NE(npc, nullptr) << getNpcTypeName(toIndex(type));
        // Each NPC stands at the position the rules give for its type, whatever slot of the town
        // list holds it.
        EXPECT_TRUE(near(npc->getPosition(), rules.townNpcStand(toIndex(type))))
            << getNpcTypeName(toIndex(type));
    }
    // A type no slot holds keeps its own entry.
    EXPECT_EQ(rules.townNpcStand(toIndex(NpcType::Recruit)).x,
              rules.npcPositions[static_cast<size_t>(toIndex(NpcType::Recruit))].x);

    Actor* merchant = game.getTownNpc(toIndex(NpcType::VendorBasic));
    const Actor* gambler = game.getTownNpc(toIndex(NpcType::Gambler));
    ASSERT_NE(merchant, nullptr);
    ASSERT_NE(gambler, nullptr);
    const ZonePosition home = merchant->getPosition();
    ZonePosition away = home;
    // Moves the merchant 700 units away and makes that its home, as a kidnapping leaves it.
    away.addOffset(0.0f, 700.0f);
    merchant->warp(away);
    merchant->setHomePosition(away);
    // Marks the merchant kidnapped and as a quest actor, as a kidnapping quest expects of its NPC.
    merchant->setFlags(merchant->getFlags() | EntityBase::kFlagKidnapped);
    merchant->setQuestActor(true);
    auto quest = rolled(QuestType::Kidnapping);
    quest->questNpc = merchant;
    quest->monsterType = GameData::get().findMonsterType("GoblinScout");
    Quest* kidnapping = game.getQuest(game.addQuest(std::move(quest)));
    ASSERT_NE(kidnapping, nullptr);
    // The rescue clears the kidnapped flag and sends the merchant back to its own stand. Its home
    // becomes that stand again, and it is nowhere near the gambler.
    kidnapping->tryRescue(merchant);
    EXPECT_EQ(merchant->getFlags() & EntityBase::kFlagKidnapped, 0u) << "rescued";
    EXPECT_TRUE(near(merchant->getPosition(), home));
    EXPECT_TRUE(near(merchant->getHome(), home)) << "its way home leads to its stand again";
    EXPECT_FALSE(near(merchant->getPosition(), gambler->getPosition()));
}

} // namespace
