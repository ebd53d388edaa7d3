/*
 * Exercises the server's world objects (chests, doors, gates, secrets, torches, stashes,
 * population, covenant positions and the end of a world) inside a live game built by the
 * PlayerWorld fixture. Each test places objects with make, which reads an entry from Database,
 * faces the object and hands it to add. It then drives the objects through use, beginUse and
 * endUse, and moves time forward with step or updateEvents. Results are read from the game's
 * entity table (all), from pending delete events (deletePending) and from the text lines the
 * server queues (queued, count, lines). Random rolls are steered with scriptDraws so that a roll
 * lands below or at least at a given chance, and tests that change a shared definition or world
 * index set it back before they return.
 */
#include "engine/core/StringUtil.h"
#include "engine/data/Database.h"
#include "game/definitions/GateList.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Chest.h"
#include "game/entities/Door.h"
#include "game/entities/Gate.h"
#include "game/entities/Item.h"
#include "game/entities/ItemGround.h"
#include "game/entities/Projectile.h"
#include "game/entities/Secret.h"
#include "game/entities/Stash.h"
#include "game/entities/Torch.h"
#include "game/entities/Trap.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/skills/Skill.h"
#include "game/skills/SkillDefinition.h"
#include "game/skills/SkillList.h"
#include "game/world/AreaDefinition.h"
#include "game/world/SpawnSystem.h"
#include "support/LevelWait.h"
#include "support/PlayerWorld.h"
#include "support/RandomScript.h"
#include "support/ScriptedCovenant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Fixture on top of PlayerWorld that registers one scripted covenant and adds helpers for placing
// objects and for inspecting the game.
class ObjectsTest : public PlayerWorld {
protected:
    // Points the covenant's nearGate at the spot besidePlayer gives for offset -160 and makes the
    // player a member of covenant index 0. The gate and stash tests depend on both, and tests that
    // need a player without a covenant set the index to -1 themselves.
    void SetUp() override
    {
        // The base setup runs first so that server, world and player exist before they are used
        // below.
        PlayerWorld::SetUp();
        covenant.nearGate = besidePlayer(-160.0f);
        player->setCovenantIndex(0);
    }

    // Builds a T from the named database entry, loads its values from that entry, sets its facing
    // (West unless given) and records the spot as its secondary position before add places it. The
    // pointer returned is whatever add returns.
    template <class T> T* make(const char* entryName, const ZonePosition& at, int direction = West)
    {
        auto* object = new T();
        object->setEntry(Database::get().findEntry(entryName), entryName);
        object->loadFromDatabase();
        object->setDirection(direction);
        object->setSecondaryPosition(at);
        return add(object, at);
    }

    // Walks every entity slot up to Game::kMaxEntities and keeps those whose dynamic type is T or
    // derives from it, in slot order; an empty slot or another type fails the cast and is skipped.
    template <class T> std::vector<T*> all() const
    {
        std::vector<T*> out;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (auto* e = dynamic_cast<T*>(server.game->getEntity(i)))
                out.push_back(e);
        return out;
    }

    // Removal is detected by a queued delete event for the entity rather than by its absence from
    // the table, so this is true as soon as a fade or removal has been scheduled.
    bool deletePending(const Entity* e) const
    {
        return server.game->findEvent(Entity::getDeleteEventType(), e) != nullptr;
    }

    // Counts whole-line exact matches among the queued lines, so a message sent twice counts 2 and
    // a line that only contains the text counts 0.
    int count(const std::string& line) const
    {
        return static_cast<int>(std::count(lines().begin(), lines().end(), line));
    }

    // Advances the game by n ticks of 0.05 seconds each, so step(20) is one second and step(40) is
    // two seconds of game time.
    void step(int n)
    {
        for (int i = 0; i < n; ++i)
            server.game->update(0.05f);
    }

    // Initialised when the fixture object is built, so it already exists when SetUp fills in
    // nearGate.
    ScriptedCovenant& covenant = addScriptedCovenant(*server.game);
};

// ---- Chests ----------------------------------------------------------------------

TEST_F(ObjectsTest, AChestOpensOverItsTimeDropsOnceAndThenFadesAway)
{
    Chest* chest = make<Chest>("ChestWooden", besidePlayer(64.0f));
    chest->setLevel(5);
    // Against a level-5 chest the opening time shrinks as the player's level rises: 1.9 s at level
    // 1, 1.25 s at 10 and 0.5 s at 30. Each pass cancels the opening with endUse so the chest is
    // still closed for the next pass.
    for (auto [level, seconds] : {std::pair{1, 1.9f}, {10, 1.25f}, {30, 0.5f}}) {
        player->setStat(toIndex(CharacterStat::Level), level);
        chest->beginUse(player);
        EXPECT_TRUE(queued(formatString("timer %d %f 3", player->getEntityNumber(), seconds))) << level;
        chest->endUse(player);
        // Runs pending events without advancing time so the cancelled use settles before the next
        // level is tried.
        server.game->updateEvents(0.0f);
    }
    ASSERT_TRUE(chest->isClosed());
    // use finishes the opening at once: loot is dropped and the chest is left open and no longer
    // solid.
    chest->use(player);
    const size_t dropped = all<ItemGround>().size();
    EXPECT_GE(dropped, 1u);
    EXPECT_FALSE(chest->isClosed());
    EXPECT_FALSE(chest->isSolid());
    // A second use on an already open chest must not drop anything more.
    chest->use(player);
    EXPECT_EQ(all<ItemGround>().size(), dropped);
    // The lid lifts first; the fade starts with "open", and only once.
    EXPECT_FALSE(deletePending(chest));
    // One second of ticks lets the lid finish lifting, and only then is the delete event found.
    step(20);
    EXPECT_TRUE(deletePending(chest));
}

TEST_F(ObjectsTest, AChestWithoutAnOpeningAnimationFadesAtOnce)
{
    Chest* chest = make<Chest>("ChestWooden", besidePlayer(64.0f));
    // With this model, use schedules the delete straight away instead of waiting for a lid
    // animation.
    chest->setModel("Models/BoxMan/boxman.mdl");
    chest->use(player);
    EXPECT_TRUE(deletePending(chest));
}

TEST_F(ObjectsTest, ADisarmedChestTrapNeverFiresOnTheNextOpening)
{
    Chest* chest = make<Chest>("ChestWooden", besidePlayer(64.0f));
    chest->setTrap(Database::get().findEntry("SpikeTrap"));
    Trap* trap = chest->getTrap();
    ASSERT_NE(trap, nullptr);
    // With the disarm stat at 100, a roll below the trigger chance is expected to leave the trap
    // finished but not sprung after the first opening.
    player->setStat(toIndex(CharacterStat::DisarmTrap), 100);
    ASSERT_TRUE(scriptDraws({drawBelow(trap->getTriggerChance())}));
    chest->beginUse(player);
    // Five seconds of events is longer than the longest opening time measured in the first chest
    // test.
    server.game->updateEvents(5.0f);
    ASSERT_TRUE(trap->isFinished());
    ASSERT_FALSE(trap->isSprung());
    chest->endUse(player);
    // The same below-chance roll is offered again, and a trap that has already been dealt with
    // must ignore it and launch no projectile.
    ASSERT_TRUE(scriptDraws({drawBelow(trap->getTriggerChance())}));
    chest->beginUse(player);
    server.game->updateEvents(5.0f);
    EXPECT_FALSE(trap->isSprung());
    EXPECT_TRUE(all<Projectile>().empty());
}

TEST_F(ObjectsTest, ASecretChestOpensTheNextSecretLevelOrGivesItemsWhenNoneIsLeft)
{
    // Secret levels must exist, and the game's per-level storage must be resized to the new level
    // count, before any secret level can be handed out.
    server.world->createSecretLevels();
    server.game->resizeForWorld(server.world->getLevelCount());
    const int numSecret = server.world->getNumSecretLevels();
    ASSERT_GT(numSecret, 0);
    struct Case {
        const char* what;
        int handedOutBefore;
        bool opensWay;
    };
    // The second case leaves exactly one secret level free. The third leaves none, so the chest
    // falls back to dropping items instead of opening a way.
    const std::vector<Case> cases = {
        {"first secret level free", 0, true},
        {"last secret level free", numSecret - 1, true},
        {"every secret level handed out", numSecret, false},
    };
    // The cases run in order: each opened way hands one secret level out for good.
    int handedOut = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Handed-out levels are never returned, so each case's count must be at least the running
        // total carried over from the cases before it.
        ASSERT_LE(handedOut, c.handedOutBefore);
        // Claims secret levels directly until the case's count is reached, for example numSecret -
        // 1 claims before the second case.
        for (; handedOut < c.handedOutBefore; ++handedOut)
            ASSERT_NE(server.game->nextSecretLevel(), nullptr);
        Chest* chest = make<Chest>("ChestWooden", besidePlayer(64.0f));
        const int here = chest->getPosition().zone;
        // The secret level that the chest leads to must be exactly one monster level deeper than
        // the chest's own zone.
        const int hereDepth = server.world->getLevelMonsterLevel(here);
        // No trap, then the secret roll under its chance.
        ASSERT_GT(chest->getSecretLevelChance(), 0.0f);
        ASSERT_TRUE(
            scriptDraws({drawAtLeast(chest->getTrapChance()), drawBelow(chest->getSecretLevelChance())}));
        chest->setUpInLevel(here);
        ASSERT_TRUE(chest->isSecretChest());
        EXPECT_EQ(chest->getTrap(), nullptr);
        const size_t gatesBefore = all<Gate>().size();
        const size_t itemsBefore = all<ItemGround>().size();
        chest->use(player);
        std::vector<Gate*> gates = all<Gate>();
        EXPECT_FALSE(chest->isClosed());
        if (c.opensWay) {
            // A new way is a linked pair: two more gates, each of secret kind and linked to a gate
            // of secret kind. all() lists them last.
            ASSERT_EQ(gates.size(), gatesBefore + 2);
            Gate* a = gates[gates.size() - 2];
            Gate* b = gates.back();
            for (Gate* gate : {a, b}) {
                EXPECT_EQ(gate->getKind(), Gate::kSecret);
                EXPECT_EQ(gate->getLinkedKind(), Gate::kSecret);
            }
            // Secret levels are handed out in order from getFirstSecretLevel, so after
            // handedOutBefore claims the next one is first + handedOutBefore.
            const int secret = server.world->getFirstSecretLevel() + c.handedOutBefore;
            EXPECT_EQ(server.world->getLevelMonsterLevel(secret), hereDepth + 1);
            EXPECT_TRUE(a->getPosition().zone == secret || b->getPosition().zone == secret);
            // The way in goes in, as into a dungeon; the way back goes up.
            for (const Gate* gate : {a, b}) {
                EXPECT_EQ(gate->getEntryName(),
                          gate->getPosition().zone == secret ? "ObjectStairsUp" : "ObjectDungeonEntrance");
            }
            // Opening a way takes the place of the loot, so the item count stays the same.
            EXPECT_EQ(all<ItemGround>().size(), itemsBefore);
            ++handedOut;
        } else {
            EXPECT_EQ(gates.size(), gatesBefore);
            EXPECT_GT(all<ItemGround>().size(), itemsBefore);
        }
    }
}

// ---- Doors -----------------------------------------------------------------------

TEST_F(ObjectsTest, ADoubleDoorOpensAndClosesBothLeavesButNotOnSomeoneInIt)
{
    const ZonePosition at = besidePlayer(96.0f);
    // DoorGreat is a double door. onPlaced creates its non-primary twin leaf 32 units along x at
    // the same y, and both start closed and solid.
    Door* door = make<Door>("DoorGreat", at, North);
    door->onPlaced();
    Door* leaf = door->getTwin();
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(door->isSolid() && leaf->isSolid()) << "a closed door blocks from the start";
    EXPECT_FALSE(leaf->isPrimary());
    EXPECT_FLOAT_EQ(leaf->getPosition().x, at.x + 32.0f);
    EXPECT_FLOAT_EQ(leaf->getPosition().y, at.y);
    // The door's stat at index 10 follows the zone's monster level but never drops below 1, so a
    // monster level of 0 gives 1.
    EXPECT_EQ(door->getStat(10), std::max(1, server.world->getLevelMonsterLevel(at.zone)));

    // Using the secondary leaf drives the primary door. Both leaves stay solid while the door is
    // Opening and stop blocking only once it is Open.
    leaf->use(player);
    EXPECT_EQ(door->getState(), Door::Opening);
    EXPECT_TRUE(door->isSolid() && leaf->isSolid());
    // Two seconds of ticks is enough for the opening, and later the closing, to finish.
    step(40);
    ASSERT_EQ(door->getState(), Door::Open);
    EXPECT_FALSE(door->isSolid() || leaf->isSolid());

    // Someone in the second leaf's spot keeps both open.
    player->setPosition(leaf->getPosition());
    door->use(player);
    EXPECT_EQ(door->getState(), Door::Open);
    // Moving the player away from the leaves lets the next use start closing both of them.
    player->setPosition(besidePlayer(-200.0f));
    door->use(player);
    EXPECT_EQ(door->getState(), Door::Closing);
    step(40);
    EXPECT_EQ(door->getState(), Door::Closed);
    EXPECT_TRUE(door->isSolid() && leaf->isSolid());
}

TEST_F(ObjectsTest, ADoorPlacedOnSomeoneStartsOpenAndASkillShutsOpenDoorsInItsReach)
{
    // A door placed right on the player starts Open and passable instead of closing on top of it.
    Door* onPlayer = make<Door>("DoorWooden", player->getPosition(), North);
    onPlayer->onPlaced();
    EXPECT_EQ(onPlayer->getState(), Door::Open);
    EXPECT_FALSE(onPlayer->isSolid());

    Door* near = make<Door>("DoorWooden", besidePlayer(150.0f), North);
    Door* far = make<Door>("DoorWooden", besidePlayer(300.0f), North);
    Door* shut = make<Door>("DoorWooden", besidePlayer(-150.0f), North);
    for (Door* door : {near, far, shut})
        door->onPlaced();
    // near and far are opened and allowed to finish, while shut stays closed, so each state can be
    // checked against the skill's reach below.
    for (Door* door : {near, far})
        door->use(player);
    step(40);
    ASSERT_EQ(near->getState(), Door::Open);
    ASSERT_EQ(far->getState(), Door::Open);

    // Outlives the player, whose list keeps a pointer to it.
    static std::unique_ptr<SkillDefinition> gust;
    gust = std::make_unique<SkillDefinition>();
    gust->basicSkill = true;
    auto* skill = dynamic_cast<Skill*>(player->getSkillList()->addSkill(gust.get(), player, 2, 9));
    ASSERT_NE(skill, nullptr);
    // Without a distance no door moves.
    skill->execute(player, nullptr, Skill::kStageRequest, true);
    EXPECT_EQ(near->getState(), Door::Open);

    // A reach of 200 takes the open door 150 units away but not the one 300 away. The closed door
    // at -150 is in reach but stays closed, and the door standing on the player stays open.
    gust->shutDoorDistance = 200.0f;
    skill->execute(player, nullptr, Skill::kStageRequest, true);
    EXPECT_EQ(near->getState(), Door::Closing);
    EXPECT_EQ(far->getState(), Door::Open);
    EXPECT_EQ(shut->getState(), Door::Closed) << "a closed door is not opened";
    EXPECT_EQ(onPlayer->getState(), Door::Open) << "nor is one closed on someone";
}

// ---- Gates -----------------------------------------------------------------------

TEST_F(ObjectsTest, ALevelGateIsActivatedByTheFirstUseAndCarriesHomeOnTheNext)
{
    int zone = -1;
    // Finds the first level after index 0 whose gateFlag is set; index 0 is skipped.
    for (int i = 1; i < server.world->getLevelCount() && zone < 0; ++i)
        if (server.world->getLevel(i)->gateFlag)
            zone = i;
    ASSERT_GE(zone, 0);
    Gate* gate = make<Gate>("ObjectGate", ZonePosition(zone, 100.0f, 100.0f));
    // Gate records are looked up by the world-size entry id together with the zone.
    const int levelId = server.world->getWorldSize()->entryId;
    // The first use only activates the gate. It sends a message naming the level and adds an
    // activated record both to the player's gates and to the copy of them.
    gate->beginUse(player);
    EXPECT_TRUE(
        queued(formatString("msg 2 \"%s Gate activated!\"", server.world->getLevelName(zone).c_str())));
    ASSERT_NE(player->getGates().find(levelId, zone), nullptr);
    EXPECT_TRUE(player->getGates().find(levelId, zone)->activated);
    bool copied = false;
    for (const GateRecord& r : player->getGatesCopy().getRecords())
        copied = copied || (r.zone == zone && r.levelId == levelId && r.activated);
    EXPECT_TRUE(copied);

    // The second use carries the player to within five 32-unit cells of the covenant's nearGate
    // spot and leaves a warp pending.
    gate->beginUse(player);
    EXPECT_LT(ZonePosition::distanceTo(player->getPosition(), covenant.nearGate), 5.0f * 32.0f);
    EXPECT_TRUE(player->isWarpPending());

    // No covenant: no use at all.
    player->setCovenantIndex(-1);
    // For a player without a covenant, beginUse queues no line at all.
    const size_t before = lines().size();
    gate->beginUse(player);
    EXPECT_EQ(lines().size(), before);
}

// A warp into a level not built yet (the world map's gate travel) cannot see
// its walls: once the level is built a player left in rock stands on the
// nearest free ground, and one on free ground stays where it is.
TEST_F(ObjectsTest, APlayerWarpedIntoALevelNotBuiltStandsOnFreeGroundOnceItIs)
{
    // Needs a level that neither the world nor the game has loaded, so its walls are unknown until
    // it is built.
    int zone = -1;
    for (int i = 1; i < server.world->getLevelCount() && zone < 0; ++i)
        if (!server.world->isLevelLoaded(i) && !server.game->isLevelLoaded(i))
            zone = i;
    ASSERT_GE(zone, 0);
    Level* level = server.world->getLevel(zone);
    // build(true) acquires the level under kViewKey and build(false) releases it. Both then return
    // what waitForLevels reports for the wait until the game's loaded state matches the wish.
    auto build = [&](bool wanted) {
        if (wanted)
            level->acquire(kViewKey);
        else
            level->release(kViewKey);
        return waitForLevels(server.app->getHooks(),
                             [&] { return server.game->isLevelLoaded(zone) == wanted; });
    };
    ASSERT_TRUE(build(true));
    // A spot counts as blocked when the game finds no free place for the player there with the
    // argument 3.
    auto blocked = [&](const ZonePosition& p) { return !server.game->isPlaceFree(p, player, 3); };
    // A blocked cell with free ground beside it, and a free cell.
    ZonePosition rock(-1, 0.0f, 0.0f);
    ZonePosition ground(-1, 0.0f, 0.0f);
    // Scans cell centres (16 units into each 32-unit cell), skipping two cells at each edge, until
    // both spots are found. The rock spot also needs free ground two cells (64 units) along x.
    for (int cy = 2; cy < 126 && (rock.zone < 0 || ground.zone < 0); ++cy) {
        for (int cx = 2; cx < 126; ++cx) {
            const ZonePosition at(zone, cx * 32.0f + 16.0f, cy * 32.0f + 16.0f);
            const ZonePosition beside(zone, at.x + 64.0f, at.y);
            if (ground.zone < 0 && !blocked(at))
                ground = at;
            if (rock.zone < 0 && blocked(at) && !blocked(beside))
                rock = at;
        }
    }
    ASSERT_GE(rock.zone, 0);
    ASSERT_GE(ground.zone, 0);
    struct Case {
        const char* what;
        ZonePosition to;
        bool moves;
    };
    // Before each warp the level is released, so the warp lands in an unbuilt level and the
    // position cannot be corrected yet.
    for (const Case& c : {Case{"into rock", rock, true}, Case{"onto free ground", ground, false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(build(false)) << "the level stays built";
        player->warp(c.to);
        EXPECT_EQ(player->getPosition().x, c.to.x) << "no walls to see yet";
        ASSERT_TRUE(build(true));
        // The first player update after the level is built is when a position inside rock gets
        // corrected.
        player->update(0.05f);
        const ZonePosition& at = player->getPosition();
        EXPECT_EQ(at.zone, zone);
        EXPECT_FALSE(blocked(at)) << at.x << " " << at.y;
        EXPECT_LT(ZonePosition::distanceTo(at, c.to), 5.0f * 32.0f);
        // Rock must move the player by more than zero but by less than five cells, while free
        // ground must leave the player exactly where the warp put it.
        EXPECT_EQ(ZonePosition::distanceTo(at, c.to) > 0.0f, c.moves);
    }
    // Releases the level again and returns the player to the start position.
    ASSERT_TRUE(build(false));
    player->setPosition(GameData::get().getStartPosition());
}

TEST_F(ObjectsTest, ASecretGatePairRewardsItsDiscoveryOnceFromEitherEnd)
{
    const ZonePosition a = besidePlayer(100.0f);
    const ZonePosition b = besidePlayer(400.0f);
    // createLinkedGates places one gate at each spot and links them. all() then finds exactly
    // these two, with gates[0] linked to gates[1].
    server.game->createLinkedGates(a, b, Gate::kSecret);
    std::vector<Gate*> gates = all<Gate>();
    ASSERT_EQ(gates.size(), 2u);
    EXPECT_EQ(gates[0]->getLinked(), gates[1]);
    // Using either end carries the player to the other end.
    gates[1]->beginUse(player);
    EXPECT_LT(ZonePosition::distanceTo(player->getPosition(), gates[0]->getPosition()), 5.0f * 32.0f);
    // Three uses across both ends: the discovery message and the SecretsFound stat each count
    // exactly one, and both ends are marked found.
    gates[0]->beginUse(player);
    gates[1]->beginUse(player);
    EXPECT_EQ(count("msg 2 \"Secret found!\""), 1);
    EXPECT_TRUE(gates[0]->isFound() && gates[1]->isFound());
    EXPECT_EQ(player->getStat(toIndex(CharacterStat::SecretsFound)), 1);
}

// The quests hear of a chest that says so and of a move through a
// connection gate: the treasure-map quest is solved by its chest, and an
// escorted NPC near the player goes through with it.
TEST_F(ObjectsTest, AQuestChestAndAConnectionGateTellTheQuests)
{
    // Sets up a quest of the given type with fixed values, rolls its choices and parameters, adds
    // it to the game and has the player accept it. Returns the game's quest number.
    auto rolled = [&](QuestType type) {
        auto quest = std::make_unique<Quest>();
        quest->setup(5, server.game->getClock(), 777u, toIndex(type), 0);
        quest->rollChoices(false);
        quest->randomizeParameters();
        const int number = server.game->addQuest(std::move(quest));
        EXPECT_NE(player->acceptQuest(number), nullptr);
        return number;
    };
    const int map = rolled(QuestType::TreasureMap);
    Chest* chest = make<Chest>("ChestWooden", besidePlayer(64.0f));
    server.game->getQuest(map)->questChest = chest;
    Chest* plain = make<Chest>("ChestWooden", besidePlayer(-64.0f));
    // questChest now names plain, which was never told to notify the quests, so opening it must
    // leave the quest standing.
    server.game->getQuest(map)->questChest = plain;
    plain->use(player);
    EXPECT_NE(server.game->getQuest(map), nullptr) << "a chest that tells nobody";
    server.game->getQuest(map)->questChest = chest;
    // Only once the chest notifies the quests does opening it solve and remove the treasure-map
    // quest.
    chest->setNotifiesQuests(true);
    chest->use(player);
    EXPECT_EQ(server.game->getQuest(map), nullptr);
    EXPECT_TRUE(queued("msg 2 \"$$QuestSolvedTreasureMap$$\""));

    const int escort = rolled(QuestType::Escort);
    // The escorted goblin is spawned at the spot besidePlayer gives for offset -96, close enough
    // to go through the gate with the player.
    Actor* npc = add(server.spawns->spawnMonster(GameData::get().findMonsterType("GoblinWarrior"), 0,
                                                 MonsterRarity::Normal, 1),
                     besidePlayer(-96.0f));
    ASSERT_NE(npc, nullptr);
    server.game->getQuest(escort)->questNpc = npc;
    const ZonePosition far = besidePlayer(600.0f);
    server.game->createLinkedGates(besidePlayer(48.0f), far, Gate::kConnection);
    std::vector<Gate*> gates = all<Gate>();
    ASSERT_EQ(gates.size(), 2u);
    // The order of the pair in the table is not relied on; the gate nearer the player is the one
    // used.
    Gate* near = ZonePosition::distanceTo(gates[0]->getPosition(), player->getPosition()) <
                         ZonePosition::distanceTo(gates[1]->getPosition(), player->getPosition())
                     ? gates[0]
                     : gates[1];
    const ZonePosition other = (near == gates[0] ? gates[1] : gates[0])->getPosition();
    near->beginUse(player);
    // The player lands within two cells of the far end and the escort within five.
    EXPECT_LT(ZonePosition::distanceTo(player->getPosition(), other), 2.0f * 32.0f);
    EXPECT_LT(ZonePosition::distanceTo(npc->getPosition(), other), 5.0f * 32.0f) << "the escort follows";
}

TEST_F(ObjectsTest, ASecretOfNoLevelAwardsExperienceAsForLevelOne)
{
    // A level number far beyond any real level still awards 200 experience, the same as level one.
    server.game->onSecretFound(100000);
    EXPECT_TRUE(queued(formatString("dmg %d +200xp", player->getEntityNumber())));
}

TEST_F(ObjectsTest, SecretLevelsAreHandedOutOnceEachThenNoMore)
{
    // Before secret levels are created there is none to hand out.
    EXPECT_EQ(server.game->nextSecretLevel(), nullptr);
    server.world->createSecretLevels();
    const int n = server.world->getNumSecretLevels();
    ASSERT_GT(n, 0);
    // Each call returns the next secret level in order from getFirstSecretLevel. After all n are
    // out, every further call returns null.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(server.game->nextSecretLevel(),
                  server.world->getLevel(server.world->getFirstSecretLevel() + i));
    EXPECT_EQ(server.game->nextSecretLevel(), nullptr);
    EXPECT_EQ(server.game->nextSecretLevel(), nullptr);
}

// ---- Secrets and stashes ---------------------------------------------------------

TEST_F(ObjectsTest, ASecretOpensAtNightAmongOnlyRedTorchesOncePerPlayer)
{
    server.world->createSecretLevels();
    server.game->resizeForWorld(server.world->getLevelCount());
    // The passage leads to the named secret level, and the start level index picks which bit of
    // SpecificSecrets gets marked.
    const int secretLevel = server.world->getNamedSecretLevel();
    ASSERT_GE(secretLevel, 0);
    const int index = server.world->getStartLevelIndex();
    ASSERT_GE(index, 0);
    const ZonePosition at = besidePlayer(200.0f);
    Secret* secret = make<Secret>("SecretPassage", at);
    secret->onPlaced();
    // Opening creates a gate pair, so a count of 2 means open and 0 means shut.
    const auto opened = [&] { return all<Gate>().size(); };

    // No torch at night: shut.
    server.game->setTimeOfDay(4.99);
    secret->use(player);
    EXPECT_EQ(opened(), 0u);
    ZonePosition beside = at;
    beside.x += 40.0f;
    make<Torch>("TorchWall", beside);
    beside.y += 40.0f;
    Torch* green = make<Torch>("BrazierGreen", beside);
    // 21.01 is night, yet the lit green brazier among the torches keeps the secret shut.
    server.game->setTimeOfDay(21.01);
    secret->use(player);
    EXPECT_EQ(opened(), 0u);
    // With the brazier out only the red wall torch burns, but 5.0, 21.0 and noon are not night.
    // Together with 4.99 and 21.01, this shows night lies strictly after 21 and before 5.
    green->setLit(false);
    for (double hour : {5.0, 21.0, 12.0}) {
        server.game->setTimeOfDay(hour);
        secret->use(player);
        EXPECT_EQ(opened(), 0u) << hour;
    }
    // At night among red torches only, the secret opens: two gates appear, the secret level's
    // monster level becomes (index + 1) * 25 (25 for index 0), and the player's bit for that index
    // is set.
    server.game->setTimeOfDay(4.99);
    secret->use(player);
    EXPECT_EQ(opened(), 2u);
    EXPECT_EQ(server.world->getLevelMonsterLevel(secretLevel), (index + 1) * 25);
    EXPECT_NE(player->getStat(toIndex(CharacterStat::SpecificSecrets)) & (1 << index), 0);
    // The same player using it again opens nothing more.
    secret->use(player);
    EXPECT_EQ(opened(), 2u);

    // A secret index above 1 acts as 0, and a world index past the stat's
    // bits has nothing to mark: neither ever opens.
    player->setStat(toIndex(CharacterStat::SpecificSecrets), 0);
    Database& db = Database::get();
    // Adds an entry derived from SecretPassage with SecretIndex 7. Bases are resolved so the entry
    // gets its inherited values before make loads it.
    db.addSubDatabase("SecretTest", "secret_test.dbl",
                      "SecretSeven {\n Base SecretPassage\n SecretIndex 7\n}\n");
    db.resolveBases();
    Secret* seven = make<Secret>("SecretSeven", at);
    seven->onPlaced();
    seven->use(player);
    server.world->setStartLevelIndex(32);
    Secret* far = make<Secret>("SecretPassage", at);
    far->onPlaced();
    far->use(player);
    EXPECT_EQ(opened(), 2u);
    EXPECT_EQ(player->getStat(toIndex(CharacterStat::SpecificSecrets)), 0);
    // Restores the world's start level index.
    server.world->setStartLevelIndex(index);
}

TEST_F(ObjectsTest, ASecretStaysShutWhileAStoryQuestStandsInTheGame)
{
    const ZonePosition at = besidePlayer(200.0f);
    Secret* secret = make<Secret>("SecretPassage", at);
    secret->onPlaced();
    ZonePosition beside = at;
    beside.x += 40.0f;
    make<Torch>("TorchWall", beside);
    // Hour 4 is night and the red wall torch burns, so from here on only the quests decide.
    server.game->setTimeOfDay(4.0);
    ASSERT_TRUE(secret->conditionsHold());

    auto questOf = [&](QuestType type) {
        auto quest = std::make_unique<Quest>();
        quest->setup(5, server.game->getClock(), 777u, toIndex(type), 0);
        return server.game->addQuest(std::move(quest));
    };
    // A quest outside the story chain changes nothing.
    const int hunt = questOf(QuestType::KillMonsters);
    // A questSolvedBit of -1 marks a quest outside the story chain.
    ASSERT_EQ(server.game->getQuest(hunt)->definition->questSolvedBit, -1);
    EXPECT_TRUE(secret->conditionsHold());
    const int story = questOf(QuestType::StoryKillTurenScout);
    ASSERT_NE(server.game->getQuest(story)->definition->questSolvedBit, -1);
    EXPECT_FALSE(secret->conditionsHold());
    secret->use(player);
    EXPECT_TRUE(all<Gate>().empty());
    // Deleting the story quest lets the conditions hold again.
    server.game->deleteQuest(story);
    EXPECT_TRUE(secret->conditionsHold());
}

// A burst skill used by the player: fire lights the torches made for it,
// cold puts out only those made for cold, and no torch is hurt.
TEST_F(ObjectsTest, ABurstOfFireLightsTorchesAndOneOfColdPutsOutOnlyThoseItReaches)
{
    Torch* wall = make<Torch>("TorchWall", besidePlayer(40.0f));
    Torch* brazier = make<Torch>("BrazierGreen", besidePlayer(-40.0f));
    Torch* far = make<Torch>("TorchWall", besidePlayer(400.0f));
    // Using each torch with no user puts it out, as the assertion below requires before any burst.
    for (Torch* torch : {wall, brazier, far})
        torch->use(nullptr);
    ASSERT_FALSE(wall->isLit() || brazier->isLit() || far->isLit());

    // An existing fire-burst skill definition. Its explosion flag is set, and executing it at the
    // request stage returns kDone.
    const SkillDefinition* fire = GameData::get().findSkillDefinition("TrapFireBurst");
    ASSERT_NE(fire, nullptr);
    ASSERT_TRUE(fire->explosion);
    auto* burst = dynamic_cast<Skill*>(player->getSkillList()->addSkill(fire, player, 2, 8));
    ASSERT_NE(burst, nullptr);
    ASSERT_EQ(burst->execute(player, nullptr, Skill::kStageRequest, true), Skill::kDone);
    EXPECT_TRUE(wall->isLit());
    EXPECT_TRUE(brazier->isLit());
    EXPECT_FALSE(far->isLit()) << "beyond the burst's range";

    // Outlives the player, whose list keeps a pointer to it.
    static std::unique_ptr<SkillDefinition> frost;
    frost = std::make_unique<SkillDefinition>();
    frost->basicSkill = true;
    frost->explosion = true;
    // The cold burst copies the fire burst's damage and range, so only the damage type differs and
    // both reach the same torches.
    frost->explosionDamage = fire->explosionDamage;
    frost->explosionRange = fire->explosionRange;
    frost->explosionDamageType = toIndex(DamageType::Cold);
    auto* cold = dynamic_cast<Skill*>(player->getSkillList()->addSkill(frost.get(), player, 2, 9));
    ASSERT_NE(cold, nullptr);
    ASSERT_EQ(cold->execute(player, nullptr, Skill::kStageRequest, true), Skill::kDone);
    EXPECT_FALSE(wall->isLit());
    EXPECT_TRUE(brazier->isLit()) << "a brazier does not feel the cold";
    // Neither burst may take any health from a torch.
    for (const Torch* torch : {wall, brazier, far})
        EXPECT_EQ(torch->getHealth(), torch->getMaxHealth()) << torch->getEntryName();
}

TEST_F(ObjectsTest, StashesOpenTheLootGroupsOfTheUserOrItsCovenant)
{
    Stash* own = make<Stash>("ObjectPlayerStash", besidePlayer(64.0f));
    Stash* shared = make<Stash>("ObjectCovenantStash", besidePlayer(-64.0f));
    ASSERT_TRUE(own->isPlayerStash());
    covenant.inventory = std::make_unique<InventoryBase>();
    const int loot = toIndex(InventoryGroupIndex::Loot);
    // For every group from Loot through LootBag8, the player stash opens the player's own group
    // and the covenant stash opens the covenant inventory's group.
    for (int g = loot; g <= toIndex(InventoryGroupIndex::LootBag8); ++g) {
        EXPECT_EQ(own->getGroupFor(player, g), player->getInventory()->getOwnGroup(g)) << g;
        EXPECT_EQ(shared->getGroupFor(player, g), covenant.inventory->getOwnGroup(g)) << g;
        EXPECT_NE(shared->getGroupFor(player, g), nullptr);
    }
    // The group just below Loot and the one just past LootBag8 give null. So do a null user and a
    // player without a covenant for the covenant stash, while the player stash still works without
    // a covenant.
    EXPECT_EQ(own->getGroupFor(player, loot - 1), nullptr);
    EXPECT_EQ(shared->getGroupFor(player, toIndex(InventoryGroupIndex::LootBag8) + 1), nullptr);
    EXPECT_EQ(shared->getGroupFor(nullptr, loot), nullptr);
    player->setCovenantIndex(-1);
    EXPECT_EQ(shared->getGroupFor(player, loot), nullptr);
    EXPECT_EQ(own->getGroupFor(player, loot), player->getInventory()->getOwnGroup(loot));
}

// ---- Population and world end -------------------------------------------------------

TEST_F(ObjectsTest, PopulationLooksAtAGridOfPointsAndFillsEachBlockOnce)
{
    Game::Settings& settings = server.game->mutableSettings();
    settings.spawnSteps = 2;
    settings.spawnStepDistance = 100.0f;
    const ZonePosition at = player->getPosition();
    // The 25 points match a 5 by 5 grid, 2 * spawnSteps + 1 points on each side, spaced
    // spawnStepDistance apart.
    EXPECT_EQ(server.game->populateAroundPosition(at), 25);
    const int filled = server.game->getPopulatedBlockCount(at.zone);
    EXPECT_GE(filled, 1);
    const int entities = server.game->getEntityCount();
    // A second pass looks at the same 25 points but fills no block twice, so the block and entity
    // counts stay unchanged.
    EXPECT_EQ(server.game->populateAroundPosition(at), 25);
    EXPECT_EQ(server.game->getPopulatedBlockCount(at.zone), filled);
    EXPECT_EQ(server.game->getEntityCount(), entities);
    // Not generated: the step fills nothing.
    settings.spawnSteps = 4;
    server.game->updatePopulation();
    EXPECT_EQ(server.game->getPopulatedBlockCount(at.zone), filled);
}

TEST_F(ObjectsTest, CovenantPositionsComeOnceEachThenNone)
{
    Game::Settings& settings = server.game->mutableSettings();
    settings.covenantPositions = {Vec2(1.0f, 2.0f), Vec2(3.0f, 4.0f), Vec2(5.0f, 6.0f)};
    // The three positions come back in any order, each once and all in zone 0, so the sorted x
    // values are 1, 3 and 5. A fourth take reports zone -1.
    settings.covenantPositionCount = 3;
    std::vector<float> xs;
    ZonePosition out;
    for (int i = 0; i < 3; ++i) {
        server.game->takeRandomCovenantPosition(out);
        EXPECT_EQ(out.zone, 0);
        xs.push_back(out.x);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{1.0f, 3.0f, 5.0f}));
    server.game->takeRandomCovenantPosition(out);
    EXPECT_EQ(out.zone, -1);
}

TEST_F(ObjectsTest, WithEveryRingFullTheRewardChestStandsAtTheTownCentreAfterTheNews)
{
    // A solid chest on every spot of every ring the reward may take.
    const GameRules& rules = worldRules();
    const ZonePosition centre = rules.townCenterPosition;
    // The position of the town centre that this test expects the rules to give.
    ASSERT_EQ(centre, ZonePosition(0, 1944.0f, 2016.0f));
    player->setPosition(besidePlayer(1000.0f));
    const int rings = rules.rewardChestRingLimit;
    // Fills a (2 * rings + 1) by (2 * rings + 1) square of 32-unit cells around the centre with
    // chests, for example 25 for two rings, so no ring has a free spot.
    for (int i = -rings; i <= rings; ++i)
        for (int j = -rings; j <= rings; ++j)
            make<Chest>("ChestWooden",
                        centre.offset(Vec2(32.0f * static_cast<float>(i), 32.0f * static_cast<float>(j))));
    const size_t blockers = all<Chest>().size();
    ASSERT_EQ(blockers, static_cast<size_t>((2 * rings + 1) * (2 * rings + 1)));

    // With every ring full, the large reward chest still appears, and exactly on the centre.
    server.game->offerRewardChest(true);
    Chest* reward = nullptr;
    for (Chest* chest : all<Chest>())
        if (chest->isWorldRewardChest())
            reward = chest;
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->getEntryName(), "ChestRewardLarge");
    EXPECT_EQ(reward->getPosition(), centre);
    // The conquered message must be queued, and the reward chest notice naming its level must be
    // the very next line.
    const auto conquered =
        std::find(lines().begin(), lines().end(), "msg 2 \"You have conquered this world!\"");
    ASSERT_NE(conquered, lines().end());
    ASSERT_NE(conquered + 1, lines().end());
    EXPECT_EQ(*(conquered + 1), formatString("msg 3 \"Reward chest (lvl %d) now available in town center!\"",
                                             reward->getLevel()));
}

TEST_F(ObjectsTest, AWorldIsWonOnlyWhenItHadComputerCovenantsAndAllFell)
{
    covenant.player = true;
    server.game->setWorldGenerated(true);
    // A generated world with no computer covenants counted is not reported won.
    EXPECT_FALSE(server.game->allAiCovenantsDestroyed());
    ScriptedCovenant& rival = addScriptedCovenant(*server.game);
    server.game->setAiCovenantCount(2);
    EXPECT_FALSE(server.game->allAiCovenantsDestroyed());
    // The first covenant is marked as the player's, so the rival is the only computer covenant
    // that has to fall.
    rival.destroyed = true;
    EXPECT_TRUE(server.game->allAiCovenantsDestroyed());
    // Once the world is not generated, the same state is no longer reported won.
    server.game->setWorldGenerated(false);
    EXPECT_FALSE(server.game->allAiCovenantsDestroyed());
    // The player covenant's fall is read separately from its destroyed flag.
    EXPECT_FALSE(server.game->isPlayerCovenantDestroyed());
    covenant.destroyed = true;
    EXPECT_TRUE(server.game->isPlayerCovenantDestroyed());
}

// ---- The player's gate pairs -------------------------------------------------------------

TEST_F(ObjectsTest, PlayerGatePairsNeedAnAreaThatAllowsThemAndStandAtTheirSavedSpot)
{
    AreaDefinition* town = server.world->getLevel(0)->definition;
    ASSERT_NE(town, nullptr);
    // Level 0's area does not allow player gates. The flag is switched on here and switched off
    // again before the test returns.
    ASSERT_FALSE(town->playerCanCreateGate);
    town->playerCanCreateGate = true;
    const ZonePosition here = besidePlayer(96.0f);
    // getGate(0, 0) and getGate(0, 1) are the two linked ends of the new pair, and the spot used
    // is saved as the player gate position.
    player->createGate(here, 0, false);
    Entity* near = player->getGate(0, 0);
    Entity* home = player->getGate(0, 1);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(static_cast<Gate*>(near)->getLinked(), home);
    EXPECT_EQ(player->getPlayerGatePosition().x, here.x);

    // Where gates are not allowed: the text, and the old pair stays.
    town->playerCanCreateGate = false;
    // Where gates are not allowed, a text is queued and the existing pair stays in place.
    player->createGate(besidePlayer(-96.0f), 0, false);
    EXPECT_TRUE(queued("msg 4 \"Can't create gate here!\""));
    EXPECT_EQ(player->getGate(0, 0), near);

    // Every ring around the saved spot taken: a restored gate stands on it.
    town->playerCanCreateGate = true;
    const ZonePosition saved = besidePlayer(400.0f);
    const int cell = 32;
    // A 17 by 17 square of solid entities, eight cells each way, takes every ring around the saved
    // spot.
    for (int i = -8; i <= 8; ++i)
        for (int j = -8; j <= 8; ++j) {
            auto* block = new Entity();
            block->setSolid(true);
            add(block, saved.offset(Vec2(static_cast<float>(i * cell), static_cast<float>(j * cell))));
        }
    // With no room and restore false nothing changes. With restore true the gate stands on the
    // saved spot itself and the old pair is removed, leaving two gates.
    player->createGate(saved, 0, false);
    EXPECT_EQ(player->getGate(0, 0), near) << "no room and not restoring: nothing changes";
    player->createGate(saved, 0, true);
    ASSERT_NE(player->getGate(0, 0), nullptr);
    EXPECT_EQ(player->getGate(0, 0)->getPosition().x, saved.x);
    EXPECT_EQ(player->getGate(0, 0)->getPosition().y, saved.y);
    EXPECT_EQ(all<Gate>().size(), 2u) << "the old pair is gone";
    town->playerCanCreateGate = false;
}

TEST_F(ObjectsTest, AReturnScrollOpensThePairAfterTheGateTime)
{
    AreaDefinition* town = server.world->getLevel(0)->definition;
    town->playerCanCreateGate = true;
    player->giveStartingItems();
    auto* scroll = new Item();
    scroll->setItemEntry(Database::get().findEntry("ScrollOfReturn"));
    ASSERT_EQ(player->getInventory()->addItem(scroll), InventoryBase::kAddPlaced);
    // use returns false and starts a 5-second timer instead of opening the pair at once.
    EXPECT_FALSE(scroll->use(player));
    EXPECT_TRUE(queued(formatString("timer %d %f 6", player->getEntityNumber(), 5.0)));
    // 4.9 s of events leaves no gate yet; another 0.2 s takes the total past 5 s, and the pair
    // appears.
    server.game->updateEvents(4.9f);
    EXPECT_EQ(player->getGate(0, 0), nullptr);
    server.game->updateEvents(0.2f);
    EXPECT_NE(player->getGate(0, 0), nullptr);
    town->playerCanCreateGate = false;
}

} // namespace
