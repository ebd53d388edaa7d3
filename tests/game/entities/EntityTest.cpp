/*
 * Tests for Entity in a TestWorld: healing and damage, fades run as game events, parent and child
 * attachment and deletion, the binary update record, sound events, viewer relevance across zones,
 * and spawning from database entries. Most tests build entities through the fixture's make, and
 * time moves only when a test calls world.game->updateEvents, here always with 0.05-second steps.
 * Timed effects are therefore counted in those steps. Removal is checked by the entity number no
 * longer resolving through world.game->getEntity.
 */
#include "game/entities/Entity.h"
#include "engine/core/ByteBuffer.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/Random.h"
#include "support/GridTopology.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Given without the Models/ prefix; the tests below expect the registered resource name, and the
// paths passed to removeAttachedEntity, to carry it.
constexpr const char* kBoxMan = "BoxMan/boxman.mdl";

class EntityTest : public ::testing::Test {
protected:
    // Passes a null database entry and scale 1.0, so these entities come from the model name
    // alone; with the defaults the entity has no parent and an empty tag.
    Entity* make(const char* model = kBoxMan, Entity* parent = nullptr, const char* tag = "")
    {
        return Entity::createEntity(nullptr, model, parent, tag, 1.0f);
    }

    // Gives each test its server command queue, game event list, resources, database and log.
    TestWorld world;
};

// A user that records status effects given and taken.
class User : public Entity {
public:
    // Keeps the entry and level of each call in matching order and ignores the source, so tests
    // can check what beginUse handed over.
    void addStatusEffect(const DatabaseEntry* entry, Entity* source, int level) override
    {
        added.push_back(entry);
        levels.push_back(level);
    }
    // Records only the entry, so a test can count removals apart from additions.
    void removeStatusEffect(const DatabaseEntry* entry) override { removed.push_back(entry); }
    std::vector<const DatabaseEntry*> added;
    std::vector<int> levels;
    std::vector<const DatabaseEntry*> removed;
};

TEST_F(EntityTest, HealCapsAtMaximumAndQueuesTheLine)
{
    Entity* e = make();
    e->setMaxHealth(100);
    e->setHealth(90);
    // At 90 of 100 only 10 points fit, so heal returns the amount applied, not the amount asked.
    EXPECT_EQ(e->heal(50), 10);
    EXPECT_EQ(e->getHealth(), 100);
    ASSERT_EQ(world.server->getQueuedCommands().size(), 1u);
    // The queued text is "dmg", the entity number and the signed amount healed.
    EXPECT_EQ(world.server->getQueuedCommands()[0], "dmg " + std::to_string(e->getEntityNumber()) + " +10");
    // Nothing healed, nothing said; no text when asked not to.
    EXPECT_EQ(e->heal(5), 0);
    e->setHealth(50);
    // The third argument false heals all 5 points, since 50 + 5 stays under 100, but queues
    // nothing, so the count stays at one.
    EXPECT_EQ(e->heal(5, nullptr, false), 5);
    EXPECT_EQ(world.server->getQueuedCommands().size(), 1u);
    // The dead are not healed.
    e->setHealth(0);
    // Health 0 counts as dead: heal returns 0 and health stays 0.
    EXPECT_EQ(e->heal(50), 0);
    EXPECT_EQ(e->getHealth(), 0);
}

TEST_F(EntityTest, TakeDamageFlooredAtZeroWithCannotDieAndInvulnerable)
{
    Entity* e = make();
    e->setMaxHealth(100);
    e->setHealth(30);
    // 30 - 50 would be negative, so health is floored at 0.
    e->takeDamage(50);
    EXPECT_EQ(e->getHealth(), 0);
    e->takeDamage(5); // dead: untouched
    EXPECT_EQ(e->getHealth(), 0);

    e->setHealth(30);
    // With this flag a blow that would kill restores full health, 100 here, and beeps once through
    // DebugSystem.
    e->setFlags(EntityBase::kFlagCannotDie);
    unsigned beeps = DebugSystem::get().getBeepCount();
    e->takeDamage(50);
    EXPECT_EQ(e->getHealth(), 100);
    EXPECT_EQ(DebugSystem::get().getBeepCount(), beeps + 1);

    e->setFlags(EntityBase::kFlagInvulnerable);
    // Health stays at 100 with the invulnerable flag.
    e->takeDamage(50);
    EXPECT_EQ(e->getHealth(), 100);
    EXPECT_FLOAT_EQ(e->getHealthFraction(), 1.0f);
}

TEST_F(EntityTest, FadeTakesTwentyStepsAndEndsAtExactlyZero)
{
    Entity* e = make();
    // Fading from the starting value 1.0 to 0 over one second at 0.05 per step takes 1.0 / 0.05 =
    // 20 steps; the loop stops at 100 steps so a fade that never ends cannot hang the test.
    Entity::fadeTo(e, 0.0f, 1.0f);
    int steps = 0;
    while (e->getFade() > 0.0f && steps < 100) {
        world.game->updateEvents(0.05f);
        ++steps;
    }
    EXPECT_EQ(steps, 20);
    // The last step lands on exactly zero, with no leftover fraction, and the fade's event is then
    // gone from the pending list.
    EXPECT_EQ(e->getFade(), 0.0f);
    EXPECT_EQ(world.game->getPendingEventCount(), 0u);
    // Zero seconds sets at once.
    Entity::fadeTo(e, 0.6f, 0.0f);
    EXPECT_EQ(e->getFade(), 0.6f);
}

TEST_F(EntityTest, SecondFadeCancelsTheFirst)
{
    Entity* e = make();
    Entity::fadeTo(e, 0.0f, 1.0f);
    world.game->updateEvents(0.05f);
    float afterOne = e->getFade();
    // One 0.05 step of a one-second fade from 1.0 leaves 0.95.
    EXPECT_FLOAT_EQ(afterOne, 0.95f);
    // The new 0.1-second fade back to 1.0 replaces the first: after ten steps (0.5 s) the fade
    // sits at 1.0 and no event is left running.
    Entity::fadeTo(e, 1.0f, 0.1f);
    for (int i = 0; i < 10; ++i) {
        world.game->updateEvents(0.05f);
    }
    EXPECT_EQ(e->getFade(), 1.0f);
    EXPECT_EQ(world.game->getPendingEventCount(), 0u);
}

TEST_F(EntityTest, FadeOutAndDeleteRemovesTheEntity)
{
    Entity* e = make();
    int number = e->getEntityNumber();
    // A 0.2-second fade is four steps; six steps leave room for the deletion that follows it.
    Entity::fadeOutAndDelete(e, 0.2f);
    for (int i = 0; i < 6; ++i) {
        world.game->updateEvents(0.05f);
    }
    EXPECT_EQ(world.game->getEntity(number), nullptr);
}

TEST_F(EntityTest, DeletingAParentDestroysItsChild)
{
    Entity* parent = make();
    Entity* child = make(kBoxMan, parent, "head");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getParentEntity(), parent->getEntityNumber());
    EXPECT_EQ(child->getParentAttachPoint(), parent->findAttachPoint("head"));
    EXPECT_GE(child->getParentAttachPoint(), 0);
    EXPECT_EQ(parent->getChildren().size(), 1u);
    EXPECT_EQ(child->getParent(), parent);
    int childNumber = child->getEntityNumber();
    // The child goes away with its parent, but only once an update step has run after the delete;
    // afterwards no entities remain.
    world.game->deleteEntity(parent, false);
    world.game->updateEvents(0.05f);
    EXPECT_EQ(world.game->getEntity(childNumber), nullptr);
    EXPECT_EQ(world.game->getEntityCount(), 0);
}

TEST_F(EntityTest, DeletingAChildDetachesItFromItsParent)
{
    Entity* parent = make();
    Entity* child = make(kBoxMan, parent, "head");
    // The parent's child list is empty at once, with no update step in between.
    world.game->deleteEntity(child, true);
    EXPECT_TRUE(parent->getChildren().empty());
}

TEST_F(EntityTest, RemoveAttachedEntityByModelAndTag)
{
    Entity* parent = make();
    Entity* child = make(kBoxMan, parent, "head");
    int childNumber = child->getEntityNumber();
    // Both the model and the tag must match; a miss on either returns false and leaves the child
    // attached.
    EXPECT_FALSE(parent->removeAttachedEntity("Models/Other/other.mdl", "head"));
    EXPECT_FALSE(parent->removeAttachedEntity("Models/BoxMan/boxman.mdl", "no_such_tag"));
    EXPECT_TRUE(parent->removeAttachedEntity("Models/BoxMan/boxman.mdl", "head"));
    EXPECT_TRUE(parent->getChildren().empty());
    // Removal detaches at once, but the child's entity is gone only after an update step.
    world.game->updateEvents(0.05f);
    EXPECT_EQ(world.game->getEntity(childNumber), nullptr);
}

TEST_F(EntityTest, AttachedEffectIsTemporaryAndGoesAway)
{
    Entity* parent = make();
    // A 0.1-second lifetime is two steps; three steps leave a margin.
    Entity* effect = Entity::spawnAttachedEffect(kBoxMan, parent, "head", 0.1f);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->hasFlag(EntityBase::kFlagTemporaryEffect));
    int number = effect->getEntityNumber();
    world.game->updateEvents(0.05f);
    world.game->updateEvents(0.05f);
    world.game->updateEvents(0.05f);
    EXPECT_EQ(world.game->getEntity(number), nullptr);
}

TEST_F(EntityTest, PlainEntityWritesOneHundredFiftyTwoBytes)
{
    Entity* e = make();
    e->setPosition(ZonePosition(2, 10.0f, 20.0f));
    ByteBuffer out;
    e->writeUpdate(out);
    // The record of a plain entity is 152 bytes, starting with the entity number.
    ASSERT_EQ(out.size(), 152u);
    EXPECT_EQ(out.readInt(), e->getEntityNumber());
    // An entity made without a database entry writes 0xFFFFFFFF here; one spawned from an entry
    // writes the entry's id.
    EXPECT_EQ(out.readUInt(), 0xFFFFFFFFu);
    // 4 * 12 + 24 = 72 bytes in, where the model's resource index is stored.
    out.setReadPos(4 * 12 + 24); // past the light offset
    uint32_t model = out.readUInt();
    EXPECT_EQ(static_cast<int>(model), e->getModelHandle().getIndex());
    ASSERT_LT(model, world.server->getResourceNames().size());
    EXPECT_EQ(world.server->getResourceNames()[model], "Models/BoxMan/boxman.mdl");
    // Bytes 148 to 151 hold the effect count, zero for a plain entity.
    out.setReadPos(148);
    EXPECT_EQ(out.readUInt(), 0u); // no effects
}

TEST_F(EntityTest, PrintInfoShowsHealthAndAnimation)
{
    Entity* e = make();
    e->setMaxHealth(40);
    e->setHealth(25);
    ASSERT_NE(e->getModel(), nullptr);
    // One update is needed before printInfo shows an animation name.
    e->update(0.05f);
    e->printInfo();
    EXPECT_TRUE(world.log.contains("Health 25/40"));
    EXPECT_TRUE(world.log.contains("Anim name: idle"));
}

// The box man has two idles, one picked by a draw of the game's stream. No
// loader thread runs here: the first body's model is only queued when it is
// named, as when the loader is behind, and the second's is loaded already.
// Both worlds must go on alike.
TEST_F(EntityTest, AModelPlaysFromTheStepThatNamesItHoweverSoonItIsLoaded)
{
    ASSERT_FALSE(world.resources.isLoaderRunning());
    ASSERT_LT(world.resources.findEntry("Models/BoxMan/boxman.mdl"), 0);
    std::vector<std::pair<int, uint32_t>> firstSteps;
    for (int i = 0; i < 2; ++i) {
        // Reseeding stream 0 before each body gives both the same draws, so any gap between them
        // comes from load timing alone.
        Random::setState(0, 4242u);
        Entity* e = make();
        e->update(0.05f);
        EXPECT_TRUE(e->isPlayingAnimation("idle")) << "body " << i;
        // Equal pairs mean both bodies chose the same idle and took the same number of draws on
        // their first step.
        firstSteps.emplace_back(e->getAnimation(), Random::getState(0));
        // Lets the queued load finish, so the second body finds its model already loaded.
        world.resources.waitForQueueEmpty();
    }
    EXPECT_EQ(firstSteps[0], firstSteps[1]);
}

TEST_F(EntityTest, PlaySoundRegistersTheNameAndRecordsTheEvent)
{
    Entity* e = make();
    e->setPosition(ZonePosition(0, 5.0f, 6.0f));
    // Leaving out the third argument gives a parameter of 0.
    e->playSound("Sounds/hit.wav", 400.0f);
    ASSERT_EQ(world.game->getSoundEvents().size(), 1u);
    const SoundEvent& s = world.game->getSoundEvents()[0];
    EXPECT_EQ(s.entityNumber, e->getEntityNumber());
    EXPECT_EQ(s.radius, 400.0f);
    EXPECT_EQ(s.parameter, 0.0f);
    ASSERT_GE(s.nameIndex, 0);
    // playSound registers the sound's name in the server's resource names and records that index
    // in the event.
    EXPECT_EQ(world.server->getResourceNames()[s.nameIndex], "Sounds/hit.wav");
}

TEST_F(EntityTest, VisibilitySquareAcrossZones)
{
    // Zones are 4096 units square; zone 3 lies west of zone 4.
    GridTopology grid(4096.0f, 4096.0f);
    Entity viewer;
    Entity other;
    viewer.setPosition(ZonePosition(4, 100.0f, 2000.0f));
    // 600 units apart is outside and 599.9 is inside, so the limit is below 600.
    other.setPosition(ZonePosition(4, 700.0f, 2000.0f));
    EXPECT_FALSE(isEntityRelevantToViewer(&other, &viewer));
    other.setPosition(ZonePosition(4, 699.9f, 2000.0f));
    EXPECT_TRUE(isEntityRelevantToViewer(&other, &viewer));
    // Across the border to the west neighbour (zone 3).
    other.setPosition(ZonePosition(3, 4096.0f - 500.0f, 2000.0f));
    EXPECT_FALSE(isEntityRelevantToViewer(&other, &viewer));
    other.setPosition(ZonePosition(3, 4096.0f - 499.9f, 2000.0f));
    EXPECT_TRUE(isEntityRelevantToViewer(&other, &viewer));
    // 600 units along y is also outside.
    other.setPosition(ZonePosition(4, 100.0f, 2600.0f));
    EXPECT_FALSE(isEntityRelevantToViewer(&other, &viewer));
    // Always relevant wherever it stands; nothing without a viewer.
    other.setAlwaysRelevant(true);
    EXPECT_TRUE(isEntityRelevantToViewer(&other, &viewer));
    // With no viewer the result is false even for an always-relevant entity.
    EXPECT_FALSE(isEntityRelevantToViewer(&other, nullptr));
}

TEST_F(EntityTest, ChildIsRelevantThroughItsParent)
{
    GridTopology grid(4096.0f, 4096.0f);
    Entity* parent = make();
    Entity* child = make(kBoxMan, parent, "head");
    Entity viewer;
    viewer.setPosition(ZonePosition(4, 100.0f, 100.0f));
    // 2900 units away on each axis, so the child is out of range by position.
    parent->setPosition(ZonePosition(4, 3000.0f, 3000.0f));
    child->setPosition(ZonePosition(4, 3000.0f, 3000.0f));
    EXPECT_FALSE(isEntityRelevantToViewer(child, &viewer));
    // Setting the flag on the parent alone makes the child relevant.
    parent->setAlwaysRelevant(true);
    EXPECT_TRUE(isEntityRelevantToViewer(child, &viewer));
}

} // namespace

namespace {

TEST_F(EntityTest, ShippedObjectsReadEveryKey)
{
    // The object's model, radius, direction, solid type and child halo all come from its database
    // entry.
    Entity* dummy = world.game->spawnEntity("TrainingDummy", ZonePosition(0, 100.0f, 200.0f), 0.0f);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->getModelName(), "Models/BoxMan/boxman.mdl");
    EXPECT_EQ(dummy->getRadius(), 14.0f);
    EXPECT_EQ(dummy->getDirection(), South);
    EXPECT_EQ(dummy->getSolidType(), 0);
    EXPECT_EQ(dummy->getPosition(), ZonePosition(0, 100.0f, 200.0f));
    ASSERT_EQ(dummy->getChildren().size(), 1u);
    EXPECT_EQ(dummy->getChildren()[0]->getModelName(), "Models/Effects/halo.mdl");

    // A nonzero scale argument of 0.5 is applied.
    Entity* lantern = world.game->spawnEntity("TownLantern", ZonePosition(0, 10.0f, 20.0f), 0.5f);
    ASSERT_NE(lantern, nullptr);
    EXPECT_EQ(lantern->getScale(), 0.5f);
    EXPECT_EQ(lantern->getSolidType(), 1);
    EXPECT_EQ(lantern->getDirection(), East);
    EXPECT_FLOAT_EQ(lantern->getLightColor().y, 0.8f);
    EXPECT_FLOAT_EQ(lantern->getLightFalloff(), 0.02f);
    ASSERT_NE(lantern->getUseStatusEffect(), nullptr);
    EXPECT_EQ(lantern->getUseStatusEffect()->getName(), "StatusEffectBasicRegen");

    User user;
    // beginUse adds the entry's status effect at level 1 and endUse removes it; beginUse with no
    // user adds nothing.
    lantern->beginUse(&user);
    lantern->endUse(&user);
    lantern->beginUse(nullptr);
    ASSERT_EQ(user.added.size(), 1u);
    EXPECT_EQ(user.added[0], lantern->getUseStatusEffect());
    EXPECT_EQ(user.levels[0], 1);
    ASSERT_EQ(user.removed.size(), 1u);

    ByteBuffer out;
    lantern->writeUpdate(out);
    out.readInt();
    // For a spawned object the second field is its entry's id.
    EXPECT_EQ(out.readUInt(), static_cast<uint32_t>(lantern->getEntry()->getId()));

    // The lifetime ends it.
    int number = lantern->getEntityNumber();
    // Eleven steps (0.55 s) are enough for the lantern's lifetime from its entry to delete it.
    for (int i = 0; i < 11; ++i) {
        world.game->updateEvents(0.05f);
    }
    EXPECT_EQ(world.game->getEntity(number), nullptr);
    // An unknown object name spawns nothing and returns null.
    EXPECT_EQ(world.game->spawnEntity("NoSuchObject", ZonePosition(0, 1, 1), 0.0f), nullptr);
}

TEST_F(EntityTest, ScaleZeroOrMissingKeepsTheConstructorScale)
{
    // ObjectBase with an empty model and scale 2.0: the scale stays 2.0 and the radius comes out
    // at 16.
    Entity* plain = Entity::createEntity(world.database.findEntry("ObjectBase"), "", nullptr, "", 2.0f);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getScale(), 2.0f);
    EXPECT_EQ(plain->getRadius(), 16.0f);
}

} // namespace
