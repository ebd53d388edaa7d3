/*
 * Exercises how an actor covenant reacts to other covenants: tallying damage and naming a
 * destroyer, relation gains from threatening monsters killed near its house, experience from
 * shared adventures and jealousy over them, war, raid parties, and experience for newly found
 * levels. The fixture builds an Ironbound actor covenant and a human test covenant led by a
 * player, and sets the relation to 50, so every change is measured from that value. The human
 * covenant's relationChanges list records each change reported to it.
 */
#include "game/covenants/ActorCovenantFixture.h"
#include "game/entities/Player.h"
#include "game/entities/Recruit.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "server/Server.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class ActorCovenantReactionsTest : public ActorCovenantFixture {
protected:
    ActorCovenantReactionsTest()
        : a(addActorCovenant("Ironbound")), human(addTestCovenant(*world.game, "Human"))
    {
        a.initNew(nav.tileCentre(0, 30, 30), 5, 1);
        player = addPlayerLeading(*world.game, human, nav.tileCentre(0, 60, 60));
        a.setRelation(human.index, 50.0f);
    }

    ActorCovenant& a;
    TestCovenant& human;
    Player* player = nullptr;
};

TEST_F(ActorCovenantReactionsTest, OnlyCovenantDamageAboveTheMonstersNamesTheMostHarmful)
{
    Actor* member = a.getLeader() ? static_cast<Actor*>(a.getLeader()) : nullptr;
    ASSERT_NE(member, nullptr);
    Actor* monster = spawn(findType("RecruitWarrior"), 3, 34, 30);
    // Damage from monsters is tallied under a null key; a covenant is named destroyer only if its
    // total is strictly higher, so 50 against 50 names nobody and 51 against 50 names the human.
    a.onAttacked(member, monster, 50, true);
    EXPECT_FLOAT_EQ(a.getDamageFrom(nullptr), 50.0f);
    EXPECT_EQ(a.getDestroyer(), nullptr);
    a.onAttacked(member, player, 50, true);
    EXPECT_EQ(a.getDestroyer(), nullptr); // equal to the monsters' damage
    a.onAttacked(member, player, 1, true);
    EXPECT_EQ(a.getDestroyer(), &human);
    EXPECT_FLOAT_EQ(a.getDamageFrom(&human), 51.0f);

    // Monsters did the most harm: the player's last blow on the life stone
    // ends the covenant in the monsters' name.
    a.onAttacked(member, monster, 10, true);
    Entity* stone = a.getLifestone();
    ASSERT_NE(stone, nullptr);
    // Only messages queued after this count are searched, so earlier traffic cannot match.
    const size_t first = Server::instance()->getQueuedCommands().size();
    stone->setHealth(0);
    // With the stone already at zero health, a zero-damage hit from the player is the final blow.
    a.onAttacked(stone, player, 0, true);
    ASSERT_TRUE(a.destroyed);
    const std::vector<std::string>& sent = Server::instance()->getQueuedCommands();
    const auto said = [&](const char* part) {
        return std::any_of(sent.begin() + static_cast<long>(first), sent.end(),
                           [part](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(said("destroyed by monsters"));
    EXPECT_FALSE(said(" destroys "));
}

// The distance limit is exclusive: a kill exactly at the limit changes nothing, while one unit
// nearer gives a single change of three to six times the monster's XpMult.
TEST_F(ActorCovenantReactionsTest, AThreateningMonsterKilledNearTheHouseRaisesTheRelationByItsThreat)
{
    const float limit = a.getDefinition()->MaxDistanceThreateningMonster;
    Actor* monster = spawn(findType("RecruitWarrior"), 3, 34, 30);
    ZonePosition at = a.housePosition;
    at.x += limit;
    monster->setPosition(at);
    a.onThreateningMonsterKilled(player, monster);
    EXPECT_TRUE(human.relationChanges.empty());
    EXPECT_EQ(a.getRelation(human.index), 50.0f);

    at.x -= 1.0f;
    monster->setPosition(at);
    a.onThreateningMonsterKilled(player, monster);
    ASSERT_EQ(human.relationChanges.size(), 1u);
    const float threat = monster->getXpMult();
    EXPECT_GE(human.relationChanges[0], 3.0f * threat);
    EXPECT_LE(human.relationChanges[0], 6.0f * threat);
    EXPECT_NEAR(a.getRelation(human.index), 50.0f + human.relationChanges[0], 1e-4f);
    // Its own members' kills count for nothing.
    a.onThreateningMonsterKilled(a.getLeader(), monster);
    EXPECT_EQ(human.relationChanges.size(), 1u);
    // Nor does a member of a covenant cut down there, as by a raid on it.
    Sentient* guard = a.getLeader();
    ASSERT_NE(guard, nullptr);
    ASSERT_EQ(guard->getCovenant(), &a);
    guard->setPosition(at);
    // A slain covenant member is not counted as a threatening monster, even at the same spot.
    a.onThreateningMonsterKilled(player, guard);
    EXPECT_EQ(human.relationChanges.size(), 1u);
}

// 130 shared experience leaves 30 carried over after one relation change; another 60 makes 90 with
// no further change.
TEST_F(ActorCovenantReactionsTest, SharedExperiencePaysPerThresholdAndJealousyStartsBelowTheMinimum)
{
    a.startSharedAdventure(&human);
    a.onSharedAdventureXp(a.getLeader(), 130);
    EXPECT_EQ(a.memoryOf(human.index).sharedXp, 30);
    EXPECT_EQ(human.relationChanges.size(), 1u);
    a.onSharedAdventureXp(a.getLeader(), 60);
    EXPECT_EQ(a.memoryOf(human.index).sharedXp, 90);
    EXPECT_EQ(human.relationChanges.size(), 1u);

    TestCovenant& third = addTestCovenant(*world.game, "GildedScale");
    const float minimum = a.getDefinition()->SharedAdventureJealousMinRelation;
    const float before = a.getRelation(human.index);
    // Jealousy is strict: a third covenant exactly at SharedAdventureJealousMinRelation leaves the
    // relation alone, and one point below lowers it.
    a.setRelation(third.index, minimum);
    a.onSharedAdventureProgress(&third, &human);
    EXPECT_EQ(a.getRelation(human.index), before);
    a.setRelation(third.index, minimum - 1.0f);
    a.onSharedAdventureProgress(&third, &human);
    EXPECT_LT(a.getRelation(human.index), before);
}

TEST_F(ActorCovenantReactionsTest, AWarCapsTheRelationAndEndsTheSharedAdventure)
{
    a.startSharedAdventure(&human);
    // War sets the relation to between 0 and 5, clears linkedCovenant and brings the adventure
    // back to kReturned.
    a.onWarStarted(&human);
    EXPECT_GE(a.getRelation(human.index), 0.0f);
    EXPECT_LE(a.getRelation(human.index), 5.0f);
    EXPECT_EQ(a.linkedCovenant, -1);
    EXPECT_EQ(a.adventureState, ActorCovenant::kReturned); // home again
}

TEST_F(ActorCovenantReactionsTest, RaidPartiesAndDefendersFollowTheRaidAndTheRecruitsAway)
{
    Actor* member = static_cast<Actor*>(a.getLeader());
    Recruit* hero = a.findHeroRecruit();
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(a.takesPartInRaid(member));
    // A raid needs the target, the Raid treaty state and the hero away; only then does the leader
    // join the party and stop counting as a defender.
    a.raidTarget = human.index;
    a.setRelationState(human.index, static_cast<int>(CovenantTreaty::Raid));
    hero->away = 1;
    EXPECT_TRUE(a.takesPartInRaid(member));
    EXPECT_FALSE(a.isDefender(member));
    int alive = 0;
    int dead = 0;
    // alive and dead are output arguments; the test reads alive after the first call and dead
    // after the leader falls.
    a.countRaidParty(alive, dead);
    EXPECT_EQ(alive, 1);
    member->setHealth(0);
    a.countRaidParty(alive, dead);
    EXPECT_EQ(dead, 1);
}

TEST_F(ActorCovenantReactionsTest, AFirstVisitToALevelPaysExperienceOnce)
{
    World levels;
    for (int monsterLevel : {1, 4, 8, 12}) {
        auto level = std::make_unique<Level>();
        level->monsterLevel = monsterLevel;
        levels.addLevel(std::move(level));
    }
    // One flag per level; index 0 pays nothing, index 3 pays once and is marked, and index 4 lies
    // past the four flags, so it pays nothing.
    a.knownLevels.assign(4, false);
    Recruit* hero = a.findHeroRecruit();
    ASSERT_NE(hero, nullptr);
    auto xp = [&] { return hero->getActor()->getStat(toIndex(CharacterStat::Xp)); };
    const int before = xp();
    a.setLevelFound(hero, 0); // the town pays nothing
    EXPECT_EQ(xp(), before);
    a.setLevelFound(hero, 3);
    const int paid = xp();
    EXPECT_GT(paid, before);
    EXPECT_TRUE(a.knownLevels[3]);
    a.setLevelFound(hero, 3);
    EXPECT_EQ(xp(), paid);
    a.setLevelFound(hero, 4); // beyond the world
    EXPECT_EQ(xp(), paid);
}
