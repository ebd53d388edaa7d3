/*
 * Exercises a computer covenant's life stone, guards, relic pedestals, upkeep, influence, recruit
 * slots and state writing against the shipped data. The fixture builds one test covenant with a
 * stone entity. It also records the size of the server's queued client lines, so lines() returns
 * only what a test itself queued. Helpers put items in the covenant's house group, spawn level-5
 * recruits at full health and set the stone's health. Derived values such as the stone's maximum,
 * the guard costs and the multipliers are read back after updateStats, refreshPowerStats or
 * update, so tests call one of these after changing members or items.
 */
#include "game/covenants/Covenant.h"
#include "engine/core/ByteBuffer.h"
#include "engine/data/DatabaseEntry.h"
#include "game/definitions/DefinitionReader.h"
#include "game/definitions/GameFormulas.h"
#include "game/entities/ActorFixture.h"
#include "game/entities/Inventory.h"
#include "game/entities/Item.h"
#include "game/entities/Recruit.h"
#include "game/skills/SkillBase.h"
#include "game/skills/SkillListBase.h"
#include "game/skills/StatusEffect.h"
#include "game/world/SpawnSystem.h"
#include "server/Server.h"
#include "support/ScriptedCovenant.h"
#include "support/TestCovenant.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {
// The stats container is indexed by int, so the enum values are converted once here for the upkeep
// tests.
constexpr int kMoney = static_cast<int>(CovenantStat::Money);
constexpr int kGuardCosts = static_cast<int>(CovenantStat::GuardCosts);
} // namespace

// A covenant on "Ironbound" with a life stone at tile (40, 40), in a Game on
// the shipped data.
class CovenantTest : public ActorFixture {
protected:
    // The covenant reference is bound in the initializer list, so the body can already hand it the
    // stone; the stone gets its position and is added to the Game before setLifestone points the
    // covenant at it.
    CovenantTest() : covenant(addTestCovenant(*world.game, "Ironbound"))
    {
        stone = new Entity();
        stone->setPosition(nav.tileCentre(0, 40, 40));
        world.game->addEntity(stone);
        covenant.setLifestone(stone);
        // Taken after all setup, so any lines queued while building the covenant and the stone
        // fall before the mark and each test starts with lines() empty.
        firstLine = Server::instance()->getQueuedCommands().size();
    }

    // A covenant item of the entry, placed in the house group.
    Item* putHouseItem(const char* entry, int slot)
    {
        // Created through the covenant's own inventory and cast to Item, then given its entry by
        // name before being stored.
        auto* item = dynamic_cast<Item*>(covenant.inventory->createItem());
        item->setItemEntry(DefinitionReader::findEntry(entry));
        // In these tests slots 0 to 3 hold guard contracts and slots 4 and up hold relics; a relic
        // in slot 5 hangs on pedestal 1.
        covenant.inventory->getSlot(Covenant::kHouseGroup)->setItem(slot, item);
        return item;
    }

    // Max health is set before health so the recruit ends at exactly maxHealth; the life stone
    // tests add up and compare these maxima.
    Actor* recruitWithHealth(int maxHealth, int tx)
    {
        // Level 5, at tile (tx, 44); callers pass different tx so the recruits don't share a tile.
        Actor* actor = spawn(findType("RecruitWarrior"), 5, tx, 44);
        covenant.addRecruit(actor);
        actor->setMaxHealth(maxHealth);
        actor->setHealth(maxHealth);
        return actor;
    }

    // The lines queued for the clients since the fixture was made.
    std::vector<std::string> lines() const
    {
        const std::vector<std::string>& all = Server::instance()->getQueuedCommands();
        // The mark is an index into the same growing queue, so the copy holds exactly the lines
        // queued since construction.
        return std::vector<std::string>(all.begin() + static_cast<long>(firstLine), all.end());
    }

    // The covenant reads the stone's health from this entity, so what is set here is what
    // getLifestoneHealth and the danger checks see.
    void setStone(int health, int maximum)
    {
        stone->setMaxHealth(maximum);
        stone->setHealth(health);
    }

    SpawnSystem spawns;
    TestCovenant& covenant;
    // A test that deletes the stone through deleteEntity no longer dereferences this pointer
    // afterwards.
    Entity* stone = nullptr;
    // Queue size when the fixture was built; lines() starts there.
    size_t firstLine = 0;
};

TEST_F(CovenantTest, TheLifeStoneFollowsTheMembersAndTheRelics)
{
    // Before any refresh the regen reads 0, and a refresh with no recruits leaves the maximum at 0
    // as well.
    EXPECT_EQ(covenant.getLifestoneRegen(), 0);
    covenant.updateStats();
    EXPECT_EQ(covenant.getLifestoneMaxHealth(), 0) << "no members, no stone";

    recruitWithHealth(150, 42);
    recruitWithHealth(100, 43);
    covenant.updateStats();
    // Two recruits of 150 and 100: regen equals the larger maximum, 150, and the stone's maximum
    // is their sum, 250.
    EXPECT_EQ(covenant.getLifestoneRegen(), 150);
    EXPECT_EQ(covenant.getLifestoneMaxHealth(), 250);
    covenant.refreshPowerStats();
    // The LifeStone power stat comes to 500, twice the 250 maximum; the partly healed stone below
    // shows the stat adds current health and maximum.
    EXPECT_EQ(covenant.stats.get(static_cast<int>(CovenantStat::LifeStone)), 500);

    // The player's house: the same members make a stone six times as tough,
    // which counts whole in the power (3.0 a point); taken at a sixth, as the
    // allied victory's choice takes it, it is the members' again.
    covenant.setDefinitionByName("Human");
    // Asserted because the 1500 and 3000 below rest on this exact factor: 250 × 6 = 1500.
    ASSERT_EQ(covenant.getDefinition()->LifestoneHealthMult, 6.0f);
    covenant.updateStats();
    EXPECT_EQ(covenant.getLifestoneMaxHealth(), 1500);
    covenant.refreshPowerStats();
    EXPECT_EQ(covenant.stats.get(static_cast<int>(CovenantStat::LifeStone)), 3000);
    // Taking the stone at a sixth brings 3000 back to 500, so the two powers differ by 3 × 2500 =
    // 7500.
    EXPECT_EQ(covenant.computePower() - covenant.computePower(1.0f / 6.0f), 3 * (3000 - 500));
    setStone(900, 1500);
    covenant.refreshPowerStats();
    // With 900 of 1500 the stat is 900 + 1500 = 2400, so current health and maximum both count; a
    // full 1500 gave the 3000 above.
    EXPECT_EQ(covenant.stats.get(static_cast<int>(CovenantStat::LifeStone)), 2400);
    // Back to the Ironbound definition and refreshed, so the relics below scale the members' plain
    // 250.
    covenant.setDefinitionByName("Ironbound");
    covenant.updateStats();

    // Two relic entries derived from EmberRelic, differing only in CovenantMultLifeStone, are
    // added as a sub-database so findEntry can resolve them by name.
    world.database.addSubDatabase("Relics", "relics.dbl",
                                  "StoneRelicA\n{\n    Base EmberRelic\n    CovenantMultLifeStone 1.5\n}\n"
                                  "StoneRelicB\n{\n    Base EmberRelic\n    CovenantMultLifeStone 2.0\n}\n");
    putHouseItem("StoneRelicA", 4);
    putHouseItem("StoneRelicB", 6);
    covenant.updateStats();
    // The relic multipliers multiply: 1.5 × 2.0 = 3.0, and 250 × 3.0 = 750 for the stone's
    // maximum.
    EXPECT_FLOAT_EQ(covenant.getMultiplier(static_cast<int>(CovenantMultiplier::LifeStone)), 3.0f);
    EXPECT_EQ(covenant.getLifestoneMaxHealth(), 750);
    // An index past the known multipliers reads as the neutral 1.0.
    EXPECT_EQ(covenant.getMultiplier(99), 1.0f);
}

TEST_F(CovenantTest, DangerIsAnnouncedOncePerFallAndRearmedOnlyByARealRecovery)
{
    // Starting at full health, so the first drop crosses every threshold from above in one update.
    setStone(1000, 1000);
    // Counts only the danger announcements among the lines this test queued.
    auto dangerLines = [this] {
        std::vector<std::string> all = lines();
        return std::count_if(all.begin(), all.end(), [](const std::string& line) {
            return line.find("covenant's life stone is in danger") != std::string::npos;
        });
    };
    // 200 of 1000 is 20 %, under the 50 % mark too, yet the single update queues exactly one line
    // in total.
    stone->setHealth(200);
    covenant.update(0.0f);
    EXPECT_EQ(dangerLines(), 1) << "one line, not the 50 % one as well";
    EXPECT_EQ(lines().size(), 1u);
    // A rise to 29 % leaves the warning spent, so the following fall to 24 % is silent.
    stone->setHealth(290);
    covenant.update(0.0f);
    stone->setHealth(240);
    covenant.update(0.0f);
    EXPECT_EQ(dangerLines(), 1) << "0.29 does not re-arm the warning";
    // 31 % re-arms the warning, so falling back to 24 % announces a second time.
    stone->setHealth(310);
    covenant.update(0.0f);
    stone->setHealth(240);
    covenant.update(0.0f);
    EXPECT_EQ(dangerLines(), 2);

    // A deleted stone: nothing to regenerate, announce or read.
    world.game->deleteEntity(stone, true);
    // After the stone is deleted, an update, both reads and setLifestoneHealth all run without it:
    // the reads give 0 and no new danger line appears.
    covenant.update(1.0f);
    EXPECT_EQ(covenant.getLifestoneHealth(), 0);
    EXPECT_EQ(covenant.getLifestoneMaxHealth(), 0);
    covenant.setLifestoneHealth(5);
    EXPECT_EQ(dangerLines(), 2);
}

TEST_F(CovenantTest, DeathsAndResurrectionsDependOnTheStone)
{
    // A level-10 target placed at tile (30, 30) becomes the covenant's leader.
    Sentient* leader = placeTarget(10, 30, 30);
    covenant.leader = leader;
    Actor* member = recruitWithHealth(200, 42);
    setStone(300, 1000);
    // A death takes the member's maximum from the stone, 300 - 200 = 100, but the stone is kept at
    // a quarter of its 1000, so it ends at 250; a second death at that floor changes nothing.
    covenant.onMemberDied(member);
    EXPECT_EQ(covenant.getLifestoneHealth(), 250) << "never below a quarter";
    covenant.onMemberDied(member);
    EXPECT_EQ(covenant.getLifestoneHealth(), 250);

    setStone(400, 1000);
    // At 400 of 1000 the leader's time is 10 and the member's 11; a null actor gets 0, and once
    // the covenant is destroyed the member gets -1.
    EXPECT_FLOAT_EQ(covenant.getResurrectTime(leader), 10.0f);
    EXPECT_FLOAT_EQ(covenant.getResurrectTime(member), 11.0f);
    EXPECT_FLOAT_EQ(covenant.getResurrectTime(nullptr), 0.0f);
    covenant.destroyed = true;
    EXPECT_FLOAT_EQ(covenant.getResurrectTime(member), -1.0f);
}

TEST_F(CovenantTest, GuardsStandOnTheirPostsAndAreHiredWithTheItemsHealth)
{
    covenant.housePosition = ZonePosition(0, 1000.0f, 1000.0f);
    // Posts are offsets from the house at (1000, 1000): post 0 sits at (-64, +96), post 3 at (+96,
    // -96), and an index without a post, such as 7, gives the house position itself.
    EXPECT_EQ(covenant.guardPost(0), ZonePosition(0, 936.0f, 1096.0f));
    EXPECT_EQ(covenant.guardPost(3), ZonePosition(0, 1096.0f, 904.0f));
    EXPECT_EQ(covenant.guardPost(7), covenant.housePosition);

    Item* fresh = putHouseItem("GuardSkeletonWarrior", 0);
    ASSERT_NE(fresh->getGuardType(), nullptr);
    // INT_MAX is the stored health of a contract whose guard was never hired.
    EXPECT_EQ(fresh->getGuardHealth(), INT_MAX) << "a guard never hired";
    // A never-hired item makes a guard at its full maximum on post 0, tagged with this covenant.
    covenant.createGuard(fresh, 0);
    Entity* guard = covenant.getGuard(0);
    ASSERT_NE(guard, nullptr);
    EXPECT_GT(guard->getHealth(), 0);
    EXPECT_EQ(guard->getHealth(), guard->getMaxHealth());
    EXPECT_EQ(guard->getPosition(), covenant.guardPost(0));
    EXPECT_EQ(guard->getCovenant(), &covenant);
    // One update writes the living guard's health back into its item.
    covenant.update(0.05f);
    EXPECT_EQ(fresh->getGuardHealth(), guard->getHealth()) << "the item follows its guard";

    Item* stored = putHouseItem("GuardGoblinWarrior", 1);
    // A stored health of 0 is used as is, so this guard is created dead instead of at full health.
    stored->setGuardHealth(0);
    covenant.createGuard(stored, 1);
    ASSERT_NE(covenant.getGuard(1), nullptr);
    EXPECT_EQ(covenant.getGuard(1)->getHealth(), 0);

    // Pricier guards are kept: the cheapest is the one to replace.
    EXPECT_EQ(covenant.slotForNewGuard(), 2);
    putHouseItem("GuardCultAdept", 2);
    putHouseItem("GuardSkeletonWarrior", 3);
    // With all four slots taken, the goblin in slot 1 is the one to replace and the cult adept in
    // slot 2 the one to sell.
    EXPECT_EQ(covenant.slotForNewGuard(), 1);
    EXPECT_EQ(covenant.guardSlotToSell(), 2);

    // A destroyed covenant hires no guard even for a guard item and an empty slot.
    covenant.destroyed = true;
    covenant.createGuard(fresh, 2);
    EXPECT_EQ(covenant.getGuard(2), nullptr);
}

TEST_F(CovenantTest, FourPedestalsStandAroundTheHouse)
{
    // One call builds a pedestal for each of the kRelicSlots relic slots.
    covenant.createPedestals();
    for (int i = 0; i < Covenant::kRelicSlots; ++i)
        ASSERT_NE(covenant.getPedestal(i), nullptr) << i;
    EXPECT_NE(covenant.getPedestal(0)->getPosition(), covenant.getPedestal(2)->getPosition());
    Item* relic = putHouseItem("EmberRelic", 5);
    // The relic in house slot 5 is attached to pedestal 1 by parent entity number, so relic slots
    // count from 4.
    covenant.createRelicDisplay(relic, 5);
    Entity* display = covenant.getRelicDisplay(5);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getParentEntity(), covenant.getPedestal(1)->getEntityNumber());

    // With the offsets cut short, the missing ones make no pedestal.
    TestCovenant& other = addTestCovenant(*world.game, "Thornveil");
    // The offsets live in the Game's settings, so cutting them affects only pedestals built
    // afterwards; Ironbound's four already exist.
    world.game->mutableSettings().pedestalOffsets.resize(2);
    other.createPedestals();
    EXPECT_NE(other.getPedestal(1), nullptr);
    EXPECT_EQ(other.getPedestal(2), nullptr);
}

TEST_F(CovenantTest, UpkeepSellsTheDearestGuardWhenCrystalsRunOut)
{
    // With a player leading it, the covenant's upkeep queues messages to that player's client, as
    // the warning below shows.
    ASSERT_NE(addPlayerLeading(*world.game, covenant, nav.tileCentre(0, 30, 30)), nullptr);
    covenant.influence.world = 100;
    Item* cheap = putHouseItem("GuardGoblinWarrior", 0);
    Item* dear = putHouseItem("GuardSkeletonWarrior", 1);
    covenant.createGuard(cheap, 0);
    covenant.createGuard(dear, 1);
    covenant.updateStats();
    ASSERT_EQ(covenant.stats.get(kGuardCosts), 40);
    ASSERT_EQ(covenant.getBaseIncome(), 10);
    // 30 crystals plus 10 income minus 40 upkeep leaves exactly 0: the covenant warns but sells
    // nothing yet.
    covenant.stats.set(kMoney, 30);

    covenant.payUpkeep();
    EXPECT_EQ(covenant.stats.get(kMoney), 0);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0],
              "msg 3 \"Running low on crystals!  Guards/trade routes will be sold/canceled if we run "
              "out!\"");

    // The sale price is taken before the sale, from the dearer item's price and the rules'
    // maxSellPercent.
    const int sale = static_cast<int>(dear->getPrice(1) * GameData::get().rules().maxSellPercent);
    // From 0 the covenant cannot pay, so it sells the dearer guard and then pays 20 for the one
    // left after its 10 income: money ends at sale + 10 - 20 = sale - 10.
    covenant.payUpkeep();
    EXPECT_EQ(covenant.getGuard(1), nullptr);
    EXPECT_EQ(covenant.getHouseItem(1), nullptr) << "the dearer guard is sold";
    EXPECT_NE(covenant.getGuard(0), nullptr);
    EXPECT_EQ(covenant.stats.get(kGuardCosts), 20);
    EXPECT_EQ(covenant.stats.get(kMoney), sale - 10);
}

TEST_F(CovenantTest, AComputerCovenantPaysSilentlyAndARouteToNobodyEndsTheLoop)
{
    // A guard item without its guard costs upkeep but sells nothing.
    putHouseItem("GuardGoblinWarrior", 0);
    covenant.updateStats();
    covenant.stats.set(kMoney, 5);
    // A small trade route to covenant 7, an index with no covenant in this Game.
    covenant.setTradeRoute(7, static_cast<int>(TradeRoute::Small), GameTime());
    // The payment runs into debt: money becomes 5 + income - upkeep, below zero, with no guard to
    // sell and no message, and the route is set back to None.
    covenant.payUpkeep();
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(covenant.getRelationSubState(7), static_cast<int>(TradeRoute::None));
    EXPECT_EQ(covenant.stats.get(kMoney), 5 + covenant.getBaseIncome() - covenant.stats.get(kGuardCosts));
    EXPECT_LT(covenant.stats.get(kMoney), 0);
}

TEST_F(CovenantTest, ExperienceBringsInfluence)
{
    // Experience at level 1 with factor 3.0 into counter 2 adds 15 to the world counter; counter 0
    // is the adventure one.
    covenant.gainInfluenceFromXp(1, 3.0f, 2);
    EXPECT_EQ(covenant.influence.world, 15);
    covenant.gainInfluenceFromXp(1, 2.5f, 0);
    EXPECT_EQ(covenant.influence.adventure, 2);
    covenant.update(0.05f);
    // After an update AbsoluteInfluence holds the counters' sum, 15 + 2 = 17.
    EXPECT_EQ(covenant.stats.get(static_cast<int>(CovenantStat::AbsoluteInfluence)), 17);
}

TEST_F(CovenantTest, TheStateSectionHasTheRecordsOfEveryCovenant)
{
    addTestCovenant(*world.game, "Thornveil");
    ByteBuffer out;
    // Writing the update makes the relation record for Thornveil on the way, starting at 50 and in
    // peace.
    covenant.writeUpdate(out);
    EXPECT_EQ(out.size(), 158u);
    EXPECT_EQ(covenant.getRelationCount(), 2) << "the missing record was made";
    EXPECT_FLOAT_EQ(covenant.getRelation(1), 50.0f);
    EXPECT_EQ(covenant.getRelationState(1), static_cast<int>(CovenantTreaty::Peace));
    // The section opens with the definition index and then the covenant's name, read back in that
    // order.
    EXPECT_EQ(out.readInt(), covenant.definitionIndex);
    EXPECT_EQ(out.readString(), "Ironbound");

    // The Game writes the count before the sections.
    ByteBuffer game;
    world.game->writeUpdate(game, nullptr);
    // The game time and one int come first; the covenant count follows them.
    game.readGameTime();
    game.readInt();
    EXPECT_EQ(game.readInt(), 2);
}

TEST_F(CovenantTest, RecruitSlotsFillFromTheLowestAndLeaveRemovedActorsInTheWorldAsNoMembers)
{
    // Two recruit slots only, so the third actor finds no room.
    covenant.resizeRecruitSlots(2);
    Actor* first = spawn(findType("RecruitWarrior"), 5, 42, 44);
    Actor* second = spawn(findType("RecruitWarrior"), 5, 43, 44);
    Actor* third = spawn(findType("RecruitWarrior"), 5, 44, 44);
    EXPECT_EQ(covenant.addRecruit(first), 0);
    EXPECT_EQ(covenant.addRecruit(second), 1);
    // -1 means no free slot; the refused actor gets no record.
    EXPECT_EQ(covenant.addRecruit(third), -1);
    EXPECT_EQ(covenant.findRecruitByActor(third), nullptr);
    EXPECT_EQ(first->getCovenant(), &covenant);
    const DatabaseEntry* enhancement = DefinitionReader::findEntry("EnhancementRecruitBasicWarrior");
    ASSERT_NE(enhancement, nullptr);
    // A joining basic recruit gets the basic warrior enhancement as a status effect.
    EXPECT_TRUE(first->hasStatusEffect(enhancement));

    covenant.removeRecruit(0);
    // The Game update processes the removal; the actor remains an entity but loses its covenant
    // index.
    world.game->update(0.05f);
    EXPECT_EQ(world.game->getEntity(first->getEntityNumber()), first) << "the actor stays";
    EXPECT_EQ(first->getCovenantIndex(), -1) << "and is no member of the covenant any more";
    EXPECT_EQ(covenant.getRecruitCount(), 1);
    // Slot 0 is free again and is the lowest, so the refused actor now takes it.
    EXPECT_EQ(covenant.addRecruit(third), 0);

    // A record without an actor is counted but is no member.
    covenant.getRecruit(1)->detachActor();
    // updateStats runs so collectMembers sees the detached record.
    covenant.updateStats();
    std::vector<Sentient*> members;
    covenant.collectMembers(members);
    EXPECT_EQ(covenant.getRecruitCount(), 2);
    EXPECT_EQ(members.size(), 1u);
}

TEST_F(CovenantTest, AMembersOwnStepsReachItsCovenant)
{
    Actor* member = recruitWithHealth(200, 42);
    // Its stat recompute recounts the covenant: the stone's maximum follows.
    setStone(300, 1000);
    // The member's own stat refresh recounts the covenant; as the only member, its maximum becomes
    // the stone's.
    member->updateStats(false);
    EXPECT_EQ(covenant.getLifestoneMaxHealth(), member->getMaxHealth());

    setStone(300, 1000);
    // Killing it reaches the covenant: the stone loses the member's maximum but stays at least a
    // quarter of 1000.
    member->killed(nullptr);
    EXPECT_EQ(covenant.getLifestoneHealth(), std::max(300 - member->getMaxHealth(), 250));

    // Quest experience at level 1: 3 x 5 influence to the world counter.
    member->awardExperience(1, 2, 3.0f);
    EXPECT_EQ(covenant.influence.world, 15);

    // Near means closer than 750 to the own stone: 143 yes, 768 no.
    EXPECT_TRUE(member->isNearLifestone());
    // Spawned at tile (64, 44), then moved to (64, 40), the stone's row but far along x.
    Actor* far = recruitWithHealth(100, 64);
    far->setPosition(nav.tileCentre(0, 64, 40));
    EXPECT_FALSE(far->isNearLifestone());
    // With the stone gone no member counts as near.
    world.game->deleteEntity(stone, true);
    EXPECT_FALSE(member->isNearLifestone());

    // A follower below its leader shares "FollowerXpFactor" of the experience.
    Sentient* leader = placeTarget(member->getStat(toIndex(CharacterStat::Level)) + 1, 30, 30);
    covenant.leader = leader;
    EXPECT_FLOAT_EQ(member->getXpShareFactor(), 0.5f);
    leader->setStat(toIndex(CharacterStat::Level), member->getStat(toIndex(CharacterStat::Level)));
    leader->setStat(toIndex(CharacterStat::Xp), member->getStat(toIndex(CharacterStat::Xp)));
    EXPECT_FLOAT_EQ(member->getXpShareFactor(), 1.0f) << "level and experience equal";
    // Equal levels, but one more experience point on the leader halves the share again, while the
    // leader's own factor stays 1.0.
    leader->setStat(toIndex(CharacterStat::Xp), member->getStat(toIndex(CharacterStat::Xp)) + 1);
    EXPECT_FLOAT_EQ(member->getXpShareFactor(), 0.5f);
    EXPECT_FLOAT_EQ(leader->getXpShareFactor(), 1.0f);
}

TEST_F(CovenantTest, RaidEffectsHoldOnlyForMembersTheCovenantCountsIn)
{
    ScriptedCovenant& raider = addScriptedCovenant(*world.game);
    Actor* member = spawn(findType("RecruitWarrior"), 5, 42, 44);
    Actor* outsider = spawn(findType("RecruitWarrior"), 5, 43, 44);
    member->setCovenantIndex(raider.index);
    // Each case: the effect's two flags, its owner, whether that owner is listed among the
    // raider's raiders, and the expected isActive().
    struct Case {
        bool raiding, defending;
        Sentient* owner;
        bool listed, active;
    };
    // An effect with neither flag is active here without any listing; a raiding-only one is active
    // for a listed member of the raiding covenant, but not for an unlisted member or for a listed
    // actor outside that covenant.
    const Case cases[] = {
        {false, false, member, false, true}, {true, false, member, true, true},
        {true, false, member, false, false}, {true, false, outsider, true, false},
        {false, true, member, true, false}, // the scripted covenant defends no one
    };
    for (const Case& c : cases) {
        StatusEffect effect;
        effect.onlyWhenRaiding = c.raiding;
        effect.onlyWhenBeingRaided = c.defending;
        effect.setOwner(c.owner);
        // The raider set is reset for each case, so a previous row's listing does not carry over.
        raider.raiders.clear();
        if (c.listed)
            raider.raiders.insert(c.owner);
        EXPECT_EQ(effect.isActive(), c.active) << c.raiding << c.defending << c.listed;
        effect.setOwner(nullptr);
    }
}

TEST_F(CovenantTest, TheStoneDefendsWithItsBestMemberAndARecordMakesItsActor)
{
    Actor* a = recruitWithHealth(150, 42);
    Actor* b = recruitWithHealth(100, 43);
    // Only an entity carrying the covenant's index and serving as its stone borrows the members'
    // stats.
    stone->setCovenantIndex(covenant.index);
    covenant.updateStats();
    const int defense = toIndex(CharacterStat::Defense);
    const int armor = toIndex(CharacterStat::Armor);
    // Defense is three quarters of the best member's, with integer division: a best of 10 gives 30
    // / 4 = 7. Armor and each resistance from physical to magic copy the best member's value.
    EXPECT_EQ(stone->getStat(defense), std::max(a->getStat(defense), b->getStat(defense)) * 3 / 4);
    EXPECT_EQ(stone->getStat(armor), std::max(a->getStat(armor), b->getStat(armor)));
    for (int r = toIndex(CharacterStat::ResistancePhysical); r <= toIndex(CharacterStat::ResistanceMagic);
         ++r) {
        EXPECT_EQ(stone->getStat(r), std::max(a->getStat(r), b->getStat(r))) << r;
    }
    EXPECT_GT(stone->getStat(defense), 0);
    // Other stats, and a house object that is not the stone, stay 0.
    EXPECT_EQ(stone->getStat(toIndex(CharacterStat::Level)), 0);
    Entity other;
    other.setCovenantIndex(covenant.index);
    EXPECT_EQ(other.getStat(defense), 0);

    // The actor of a hero record is a hero; of a basic one not. A restored
    // one (a loaded save) keeps each skill at the level its points give.
    const std::vector<SkillBase*>& own = a->getSkillList()->getSkills();
    // The level-5 recruit has exactly three skills, and the second one has points.
    ASSERT_EQ(own.size(), 3u);
    ASSERT_GT(own[1]->getLevel(), 0) << "a level-5 recruit has points in its first chosen skill";
    // Rows: a hero record, a basic one, and a basic one restored as from a save.
    for (auto [hero, restore] : {std::pair{true, false}, {false, false}, {false, true}}) {
        SCOPED_TRACE(restore ? "restored" : hero ? "hero" : "basic");
        Recruit record;
        // The record is filled from the living recruit, then only its hero flag is changed.
        record.saveFromActor(a);
        record.hero = hero;
        // The unique_ptr deletes the made actor at the end of each row.
        std::unique_ptr<Actor> made(record.createActor(nullptr, restore));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->isHero(), hero);
        if (restore) {
            const std::vector<SkillBase*>& back = made->getSkillList()->getSkills();
            ASSERT_EQ(back.size(), own.size());
            for (size_t i = 0; i < own.size(); ++i) {
                // A restored actor lists the same skill definitions in the same order at the same
                // levels.
                EXPECT_EQ(back[i]->getDefinition(), own[i]->getDefinition()) << i;
                EXPECT_EQ(back[i]->getLevel(), own[i]->getLevel()) << i;
            }
        }
        const DatabaseEntry* mark = DefinitionReader::findEntry(hero ? "EnhancementRecruitHeroWarrior"
                                                                     : "EnhancementRecruitBasicWarrior");
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(made->hasStatusEffect(mark)) << hero;
        // Outside any level the depth is the actor's level: 3 - 5 asks for 1.
        made->setStat(toIndex(CharacterStat::Level), 3);
        EXPECT_EQ(record.targetDepth(-5), 1);
        record.detachActor();
    }
}

TEST_F(CovenantTest, ARecruitWearsAnItemInTheFreeOrCheapestUsableSlot)
{
    Actor* body = recruitWithHealth(150, 42);
    Recruit* recruit = covenant.findRecruitByActor(body);
    ASSERT_NE(recruit, nullptr);
    // Owns every item the lambda makes, since none of them is placed in a group, and frees them
    // when the test ends.
    std::vector<std::unique_ptr<ItemBase>> made;
    auto item = [&](const char* entry) {
        auto* it = dynamic_cast<Item*>(covenant.inventory->createItem());
        it->setItemEntry(DefinitionReader::findEntry(entry));
        made.emplace_back(it);
        return it;
    };
    InventoryBase& inventory = *body->getInventory();
    const int equipment = toIndex(InventoryGroupIndex::Equipment);
    auto wear = [&](EquipedLocation slot, const char* entry) {
        // Worn items are created through the recruit's own inventory and set straight into its
        // equipment slot.
        auto* it = dynamic_cast<Item*>(inventory.createItem());
        it->setItemEntry(DefinitionReader::findEntry(entry));
        inventory.getSlot(equipment)->setItem(toIndex(slot), it);
    };
    const int none = toIndex(EquipedLocation::None);
    const int chest = toIndex(EquipedLocation::Chest);
    // The actor is told it cannot use every item, so slot rules such as the cap's apply;
    // destroyAll then leaves every equipment slot free.
    body->setUsesAllItems(false);
    inventory.getSlot(equipment)->destroyAll();

    // A null or non-wearable item gets the None location.
    EXPECT_EQ(recruit->bestSlotForItem(nullptr), none);
    EXPECT_EQ(recruit->bestSlotForItem(item("TravelBread")), none);
    EXPECT_EQ(recruit->bestSlotForItem(item("LeatherCap")), none) << "a slot this actor cannot use";
    EXPECT_EQ(recruit->bestSlotForItem(item("ChainShirt")), chest) << "free";
    // Occupied: only by something worth less.
    Item* shirt = item("ChainShirt");
    Item* robe = item("LinenRobe");
    // Which of the two is worth more is read from itemWorth, so the test holds however the data
    // prices them; the cheaper one is worn and only the dearer may replace it.
    const bool shirtDearer = Covenant::itemWorth(shirt) > Covenant::itemWorth(robe);
    wear(EquipedLocation::Chest, shirtDearer ? "LinenRobe" : "ChainShirt");
    EXPECT_EQ(recruit->bestSlotForItem(shirtDearer ? shirt : robe), chest);
    EXPECT_EQ(recruit->bestSlotForItem(shirtDearer ? robe : shirt), none);
    // Two hands: a two-handed weapon beside an off-hand item, an off-hand
    // item beside a two-handed weapon.
    wear(EquipedLocation::HandSecondary, "Buckler");
    // Both two-hand conflicts give -1.
    EXPECT_EQ(recruit->bestSlotForItem(item("Greatsword")), -1);
    inventory.getSlot(equipment)->destroyAll();
    wear(EquipedLocation::HandPrimary, "Greatsword");
    EXPECT_EQ(recruit->bestSlotForItem(item("KiteShield")), -1);
    // Not embodied: none.
    recruit->detachActor();
    // Once the record has no actor, nothing can be worn.
    EXPECT_EQ(recruit->bestSlotForItem(item("ChainShirt")), none);
}
