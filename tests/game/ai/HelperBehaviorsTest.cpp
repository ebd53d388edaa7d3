// The behaviours that serve without fighting: spawning, praying and healing
// at the life stone.
#include "engine/core/Direction.h"
#include "game/ai/BehaviorLifestoneRegen.h"
#include "game/ai/BehaviorPray.h"
#include "game/ai/BehaviorSpawner.h"
#include "game/covenants/ActorCovenantFixture.h"
#include "support/BehaviorTestActor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Each test gets a fresh GoblinWarrior as the actor under test and one placed target as its enemy,
// so changes made by one test never carry into the next.
class HelperBehaviorsTest : public ActorCovenantFixture {
protected:
    HelperBehaviorsTest()
    {
        actor = spawn(findType("GoblinWarrior"), 5, 40, 40);
        enemy = placeTarget(3, 60, 60);
    }

    Actor* actor = nullptr;
    Sentient* enemy = nullptr;
};

// The range check is strict: an enemy at exactly maxRange, 320, is refused and one at 319 is
// accepted, and each successful start adds exactly one entity and begins the pause.
TEST_F(HelperBehaviorsTest, SpawnerNeedsAnEnemyStrictlyInRangeAndAFreeCell)
{
    auto* spawner = giveOnlyBehavior(actor, std::make_unique<BehaviorSpawner>());
    spawner->maxRange = 320.0f;
    spawner->spawnType = findType("CaveSpider");
    // Only the timer's running flag is checked below, so these bounds just give the pause a
    // length.
    spawner->spawnTimer.min = 12.0f;
    spawner->spawnTimer.max = 13.2f;
    placeEnemyAt(actor, enemy, 320.0f, 0.0f);
    EXPECT_FALSE(spawner->canStart());
    placeEnemyAt(actor, enemy, 319.0f, 0.0f);
    ASSERT_TRUE(spawner->canStart());
    const int before = world.game->getEntityCount();
    spawner->start();
    EXPECT_EQ(world.game->getEntityCount(), before + 1);
    EXPECT_TRUE(spawner->spawnTimer.running);
    EXPECT_FALSE(spawner->canStart()) << "it pauses";

    // Its brood lives on beside it: with MaxBrood of its kind within
    // MaxRange it brings forth no more, whoever comes, until one falls.
    spawner->maxBrood = 2;
    // Clearing running ends the pause at once, so the check below is decided by the brood count
    // alone.
    spawner->spawnTimer.running = false;
    EXPECT_TRUE(spawner->canStart()) << "one of two";
    spawner->start();
    spawner->spawnTimer.running = false;
    EXPECT_FALSE(spawner->canStart()) << "two of two";
    std::vector<Entity*> brood;
    // Gathers everything within the spawner's 320 range, then keeps only actors of the spawned
    // type, so the size counts the brood that the maxBrood limit sees.
    world.game->queryEntitiesInRadius(actor->getPosition(), 320.0f, false, brood);
    std::erase_if(brood, [&](Entity* e) {
        const auto* a = dynamic_cast<Actor*>(e);
        return !a || a->getMonsterType() != spawner->spawnType;
    });
    ASSERT_EQ(brood.size(), 2u);
    // A brood member at zero health no longer counts, so one of two fallen lets the spawner start
    // again.
    brood[0]->setHealth(0);
    EXPECT_TRUE(spawner->canStart()) << "one fell";
    spawner->maxBrood = 0;

    // Walled in on all eight cells: nothing, and the pause starts again.
    const ZonePosition at = actor->getPosition();
    // One target is placed on the neighbouring cell in each of the kDirectionCount directions,
    // using the scaled direction vector as the offset from the actor's own position.
    for (int d = 0; d < kDirectionCount; ++d) {
        const Vec2 step = directionToVector2Scaled(d);
        placeTarget(3, 0, 0)->setPosition(ZonePosition(at.zone, at.x + step.x, at.y + step.y));
    }
    spawner->spawnTimer.running = false;
    const int walled = world.game->getEntityCount();
    // With no free cell, start adds nothing, yet the timer still runs, so a failed spawn costs a
    // full pause just as a successful one does.
    spawner->start();
    EXPECT_EQ(world.game->getEntityCount(), walled);
    EXPECT_TRUE(spawner->spawnTimer.running);
}

TEST_F(HelperBehaviorsTest, PrayNeedsThePrayerSkillAndPowerToWin)
{
    auto* pray = giveOnlyBehavior(actor, std::make_unique<BehaviorPray>());
    // Starting the timer at zero leaves no wait, so only the prayer skill and the power level
    // decide.
    pray->prayTimer.start(0.0f);
    actor->setStat(toIndex(CharacterStat::Power), 0);
    EXPECT_FALSE(pray->canStart()) << "a goblin knows no prayer";

    Actor* cultist = spawn(findType("CultInitiate"), 5, 50, 40);
    ASSERT_NE(cultist, nullptr);
    ASSERT_NE(cultist->getMonsterType(), nullptr);
    auto* prays = giveOnlyBehavior(cultist, std::make_unique<BehaviorPray>());
    prays->prayTimer.start(0.0f);
    // Power at its MaxPower value means there is nothing to regain, so prayer is refused.
    cultist->setStat(toIndex(CharacterStat::Power), cultist->getStat(toIndex(CharacterStat::MaxPower)));
    EXPECT_FALSE(prays->canStart()) << "full power";
    cultist->setStat(toIndex(CharacterStat::Power), 0);
    EXPECT_TRUE(prays->canStart());
    // A five-second wait on the timer blocks prayer even with power at zero.
    prays->prayTimer.start(5.0f);
    EXPECT_FALSE(prays->canStart()) << "between prayers";
}

TEST_F(HelperBehaviorsTest, LifestoneRegenStartsWithinItsDistanceAndUsesTheStoneOnce)
{
    ActorCovenant& c = setUpCovenant("Ironbound", 5);
    auto* member = static_cast<Actor*>(c.getLeader());
    ASSERT_NE(member, nullptr);
    Entity* stone = c.getLifestone();
    ASSERT_NE(stone, nullptr);
    auto* regen = giveOnlyBehavior(member, std::make_unique<BehaviorLifestoneRegen>());
    // The start distance is inclusive: exactly 640 from the stone is accepted, 641 is refused;
    // health 1 gives it something to heal.
    regen->maxDistance = 640.0f;
    const ZonePosition s = stone->getPosition();
    member->setPosition(ZonePosition(s.zone, s.x + 640.0f, s.y));
    member->setHealth(1);
    EXPECT_TRUE(regen->canStart());
    member->setPosition(ZonePosition(s.zone, s.x + 641.0f, s.y));
    EXPECT_FALSE(regen->canStart());
    // A follower keeps with its leader, however near the stone.
    member->setPosition(ZonePosition(s.zone, s.x + 200.0f, s.y));
    // With a leader set, the test expects a refusal even at 200 from the stone, and clearing the
    // leader lets it start again.
    member->setLeader(actor, 4);
    ASSERT_EQ(member->getLeader(), actor);
    EXPECT_FALSE(regen->canStart());
    member->clearLeader();
    EXPECT_TRUE(regen->canStart());

    member->setPosition(ZonePosition(s.zone, s.x + 96.0f, s.y));
    // Rest begins only when the member is nearer than 96 to the stone, so 96 leaves regenerating
    // false and 95 sets it.
    regen->update(0.05f);
    EXPECT_FALSE(regen->regenerating) << "96 is not nearer than 96";
    member->setPosition(ZonePosition(s.zone, s.x + 95.0f, s.y));
    regen->update(0.05f);
    EXPECT_TRUE(regen->regenerating);
    EXPECT_TRUE(regen->canContinue());
    // Taken out of the stone's reach mid-rest, it stops.
    member->setPosition(ZonePosition(s.zone, s.x + 641.0f, s.y));
    EXPECT_FALSE(regen->canContinue());
    regen->stop();
    EXPECT_FALSE(regen->regenerating);

    // Whole, with full power: nothing to heal.
    member->setHealth(member->getMaxHealth());
    member->setStat(toIndex(CharacterStat::Power), member->getStat(toIndex(CharacterStat::MaxPower)));
    EXPECT_FALSE(regen->canStart());
}

} // namespace
