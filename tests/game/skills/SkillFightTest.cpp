#include "game/skills/Skill.h"

#include "engine/data/DatabaseEntryType.h"
#include "game/covenants/StatChangeList.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/DefinitionReader.h"
#include "game/definitions/GameData.h"
#include "game/definitions/ItemBase.h"
#include "game/definitions/MonsterType.h"
#include "game/entities/Actor.h"
#include "game/entities/Projectile.h"
#include "game/skills/SkillDefinition.h"
#include "game/skills/SkillList.h"
#include "game/skills/SkillLoaders.h"
#include "game/world/CombatSystem.h"
#include "support/ClassStart.h"
#include "support/FlatNavigation.h"
#include "support/ScriptedCovenant.h"
#include "support/SkillUser.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kLevel = toIndex(CharacterStat::Level);

struct Loaders {
    Loaders() { registerSkillLoaders(); }
};

// Shipped classes and skills on the real Game with its combat system: a
// skill used by one sentient reaches another through the whole chain.
class SkillFightTest : public ::testing::Test {
protected:
    SkillFightTest()
    {
        createCombatSystem();
        world.game->resizeForWorld(1);
        field.openZone(0);
    }
    ~SkillFightTest() override { destroyCombatSystem(); }

    SkillUser* place(CharacterClassType type, float x, int level)
    {
        auto* s = new SkillUser();
        giveClassStart(*s, type);
        s->setStat(kLevel, level);
        // No skill but the ones a test raises.
        for (int stat = toIndex(CharacterStat::Skill1); stat < toIndex(CharacterStat::Skill1) + 60; ++stat)
            s->setStat(stat, 0);
        s->updateStats(true);
        s->setPosition(ZonePosition(0, x, 1000.0f));
        if (world.game->addEntity(s) < 0) {
            delete s;
            return nullptr;
        }
        s->getSkillList()->rebuild(s, s->getCharacterClass());
        return s;
    }

    int countLines(const std::string& prefix) const
    {
        const auto& lines = world.server->getQueuedCommands();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.compare(0, prefix.size(), prefix) == 0 && l.find('+') == std::string::npos;
        }));
    }

    Loaders loaders;
    TestWorld world;
    // An open field: the mage sees the warrior.
    FlatNavigation field;
    ScopedNavigation navigation{*world.game, field};
};

TEST_F(SkillFightTest, FireboltCastFliesAndBurnsTheWarrior)
{
    SkillUser* mage = place(CharacterClassType::Mage, 1000.0f, 5);
    SkillUser* warrior = place(CharacterClassType::Warrior, 1200.0f, 5);
    ASSERT_NE(mage, nullptr);
    ASSERT_NE(warrior, nullptr);
    // Different covenants: each is the other's enemy.
    warrior->setCovenantIndex(addScriptedCovenant(*world.game).index);
    auto* firebolt = dynamic_cast<Skill*>(mage->getSkillList()->findByName("MageFirebolt"));
    ASSERT_NE(firebolt, nullptr);
    mage->setStat(toIndex(CharacterStat::Skill1) + firebolt->getTree() * 15 + firebolt->getSlot(), 5);
    ASSERT_EQ(firebolt->getLevel(), 5);
    mage->target = warrior;
    const int health = warrior->getHealth();
    const int power = mage->getStat(toIndex(CharacterStat::Power));
    ASSERT_GE(power, 12);

    firebolt->use(mage, nullptr, Skill::kStageRequest, false);
    EXPECT_TRUE(mage->messages.empty());
    const std::string timer = "timer " + std::to_string(mage->getEntityNumber()) + " 1.200000 1";
    EXPECT_EQ(countLines(timer), 1);

    // The cast (1.2 s), then the bolt's flight of 200 units at 400 a second.
    Projectile* bolt = nullptr;
    int steps = 0;
    while (warrior->getHealth() == health && steps < 100) {
        world.game->update(0.05f);
        ++steps;
        for (int i = 0; i < Game::kMaxEntities && !bolt; ++i)
            bolt = dynamic_cast<Projectile*>(world.game->getEntity(i));
    }
    EXPECT_GE(steps, 32);
    EXPECT_LE(steps, 36);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(countLines("dmg " + std::to_string(warrior->getEntityNumber()) + " "), 1);
    // Level 5: 8 + 4 × 10 = 48 … 12 + 4 × 13 = 64 fire; the skill's and the
    // combat's critical rolls may double it twice; resistance takes some; 70 %
    // burns at once and the rest over time.
    int dealt = health - warrior->getHealth();
    EXPECT_GE(dealt, 1);
    EXPECT_LE(dealt, static_cast<int>(std::ceil(64 * 4 * 0.7f)));
    // The cast paid 8 + 4 × 1 mana (and regenerated meanwhile).
    EXPECT_LE(mage->getStat(toIndex(CharacterStat::Power)), power);
    EXPECT_TRUE(firebolt->getUseTimer().running);
}

// ---- Each class against a monster of its level -----------------------------------------

// A character of the class at the level as the self-playing player makes it:
// the class's growth each level, its five points a level on its class's
// attribute with every third on Vitality, and the best plain weapon of its
// starting kind that a world of that level spawns. A weapon class fights with
// plain blows; a mage casts its Firebolt, which takes all its skill points
// (its first skill that fights an enemy, the one the player raises).
class ClassAtLevel {
public:
    // The character placed at level 1.
    ClassAtLevel(SkillUser* placed, int level) : user(placed), m_level(level)
    {
        if (!user)
            return;
        // Its kills must not raise it mid-table.
        user->gainsExperience = false;
        for (int l = 1; l < level; ++l)
            user->levelUp();
        spendAttributePoints(5 * (level - 1));
        equipWeapon();
        user->updateStats(true);
        if (user->getCharacterClass()->name == "Mage")
            raiseFirebolt(Game::get().getTotalSkillPoints(level));
        user->setHealth(user->getMaxHealth());
    }

    // The mean attacks of N fights against a fresh monster each time, a
    // blow with the basic skill for a weapon class, a Firebolt for a mage;
    // between attacks the monster's effects run for the attack's time
    // (burning and regeneration).
    double attacksToKill(const MonsterType& type, int fights)
    {
        Game& game = Game::get();
        CombatSystem& combat = *CombatSystem::instance();
        int total = 0;
        for (int fight = 0; fight < fights; ++fight) {
            auto* monster = new Actor();
            monster->initFromMonsterType(&type, m_level);
            monster->setPosition(ZonePosition(0, 1100.0f, 1000.0f));
            if (game.addEntity(monster) < 0) {
                delete monster;
                return -1.0;
            }
            SafePtr<Actor> alive(monster);
            user->target = monster;
            int attacks = 0;
            while (alive && !monster->isDead() && attacks < 100) {
                ++attacks;
                if (firebolt) {
                    StatChangeList damage;
                    firebolt->addProjectileDamage(user, damage);
                    combat.applyDamage(user, monster, damage, false, false);
                } else {
                    combat.resolveHit(user, monster, basic, true, 1.0f);
                }
                if (alive && !monster->isDead())
                    monster->updateStatusEffects(interval());
            }
            total += attacks;
            user->setHealth(user->getMaxHealth());
            if (alive)
                game.deleteEntity(monster, true);
        }
        return static_cast<double>(total) / fights;
    }

    double interval() const
    {
        if (firebolt)
            return firebolt->getDefinition()->getCastTime(firebolt->getLevel());
        return user->getStat(toIndex(CharacterStat::AttackSpeed)) / 1000.0;
    }

    SkillUser* user = nullptr;
    Skill* basic = nullptr;
    Skill* firebolt = nullptr;
    std::string weapon;

private:
    void spendAttributePoints(int points)
    {
        const CharacterClass* c = user->getCharacterClass();
        int best = 0;
        for (int i = 1; i < 5; ++i)
            if (i != 2 && c->attributesPerLevel[static_cast<size_t>(i)] >
                              c->attributesPerLevel[static_cast<size_t>(best)])
                best = i;
        const int vitality = points / 3;
        const int base = toIndex(CharacterStat::BaseStrength);
        user->setStat(base + 2, user->getStat(base + 2) + vitality);
        user->setStat(base + best, user->getStat(base + best) + points - vitality);
    }

    void equipWeapon()
    {
        const Database& db = Database::get();
        const DatabaseEntry* classEntry = db.findEntry("Class" + user->getCharacterClass()->name);
        ItemRequirement kind = ItemRequirement::None;
        for (const std::string& name : DefinitionReader(classEntry).getStringList("StartingItem")) {
            ItemBase item;
            item.setItemEntry(db.findEntry(name));
            if (kind == ItemRequirement::None && isMeleeWeapon(item))
                kind = item.getItemRequirement();
        }
        // The best of the kind at the level; without one, the kind's last.
        const DatabaseEntry* chosen = nullptr;
        int chosenLevel = 0;
        double chosenRate = 0.0;
        for (const DatabaseEntry* e : DefinitionReader::entriesOfType(toIndex(DatabaseEntryType::Item))) {
            if (db.getFloat(e, "SpawnChance") <= 0.0f || db.getInt(e, "Unique") || db.getInt(e, "Artifact"))
                continue;
            ItemBase item;
            item.setItemEntry(e);
            if (!isMeleeWeapon(item) || item.getItemRequirement() != kind)
                continue;
            const int from = db.getInt(e, "MinLevel");
            const int to = db.getInt(e, "MaxLevel");
            const int level = std::min(m_level, to);
            if (from > m_level)
                continue;
            item.generate(level);
            const double rate =
                (item.getMinDamage(DamageType::Physical) + item.getMaxDamage(DamageType::Physical)) /
                std::max(0.1f, item.getWeaponSpeed());
            if (!chosen || level > chosenLevel || (level == chosenLevel && rate > chosenRate)) {
                chosen = e;
                chosenLevel = level;
                chosenRate = rate;
            }
        }
        ASSERT_NE(chosen, nullptr) << user->getCharacterClass()->name;
        weapon = formatString("%s %d", chosen->getName().c_str(), chosenLevel);
        const int own = user->getStat(kLevel);
        user->setStat(kLevel, chosenLevel);
        EXPECT_TRUE(user->giveItem(chosen->getName(), true)) << weapon;
        user->setStat(kLevel, own);
        for (SkillBase* skill : user->getSkillList()->getSkills())
            if (auto* s = dynamic_cast<Skill*>(skill);
                !basic && s && s->getDefinition() && s->getDefinition()->basicSkill)
                basic = s;
    }

    void raiseFirebolt(int points)
    {
        firebolt = dynamic_cast<Skill*>(user->getSkillList()->findByName("MageFirebolt"));
        ASSERT_NE(firebolt, nullptr);
        const SkillDefinition& d = *firebolt->getDefinition();
        int level = 1;
        while (level < d.maxSkillLevel && points >= d.getPointCostAt(level))
            points -= d.getPointCostAt(level++);
        user->setStat(toIndex(CharacterStat::Skill1) + firebolt->getTree() * 15 + firebolt->getSlot(), level);
    }

    static bool isMeleeWeapon(const ItemBase& item)
    {
        const ItemType t = item.getItemType();
        return t == ItemType::HandPrimary || t == ItemType::HandEither || t == ItemType::HandBoth;
    }

    int m_level;
};

// The mean damage a cast of the skill at the level deals one foe it strikes
// (its burst included), a second of its casting.
double damageASecond(const SkillDefinition& skill, int level)
{
    StatChangeList damage;
    skill.addProjectileDamage(damage, level);
    skill.addRadiusDamage(damage, level);
    int lowest = 0;
    int highest = 0;
    damage.sumRanges(lowest, highest);
    return (lowest + highest) / 2.0 / std::max(0.1f, skill.getCastTime(level));
}

// From the shipped data through the game's own damage code: at levels 1, 5,
// 10, 20 and 30 (a Champion world's, where a character of 30 plays) every
// class kills a monster of its level (the mean over the types spawned at
// that level) in a comparable number of blows or casts: none needs more
// than twice another's.
TEST_F(SkillFightTest, EveryClassKillsAMonsterOfItsLevelInComparableBlows)
{
    constexpr CharacterClassType kClasses[] = {CharacterClassType::Warrior, CharacterClassType::Rogue,
                                               CharacterClassType::Priest, CharacterClassType::Mage};
    for (int level : {1, 5, 10, 20, 30}) {
        const WorldDifficultyLevel difficulty =
            level >= 30 ? WorldDifficultyLevel::Champion : WorldDifficultyLevel::Normal;
        world.data->setWorldDifficulty(toIndex(difficulty));
        std::vector<const MonsterType*> types;
        for (const auto& type : GameData::get().getMonsterTypes())
            if (type->isRegularSpawn() && type->archetype && type->isAtLevel(level))
                types.push_back(type.get());
        ASSERT_FALSE(types.empty()) << level;
        double fewest = 1e9;
        double most = 0.0;
        std::string row = formatString("level %2d:", level);
        for (CharacterClassType c : kClasses) {
            ClassAtLevel character(place(c, 1000.0f, 1), level);
            ASSERT_NE(character.user, nullptr);
            double sum = 0.0;
            for (const MonsterType* type : types) {
                const double attacks = character.attacksToKill(*type, 40);
                EXPECT_GE(attacks, 1.0) << type->name;
                sum += attacks;
            }
            const double attacks = sum / static_cast<double>(types.size());
            if (character.firebolt) {
                // The Fireball, cast in twice the bolt's time, strikes its one
                // foe (its burst included) at least as hard a second as the
                // Firebolt of its level: below, a mage's points in it made it
                // die the more among packs.
                const SkillDefinition* ball = GameData::get().findSkillDefinition("MageFireball");
                ASSERT_NE(ball, nullptr);
                const int at = std::min(character.firebolt->getLevel(), ball->maxSkillLevel);
                EXPECT_GE(damageASecond(*ball, at), damageASecond(*character.firebolt->getDefinition(), at))
                    << "level " << at;
            }
            fewest = std::min(fewest, attacks);
            most = std::max(most, attacks);
            row += formatString(
                "  %s %.1f (%s, %.1f s)", character.user->getCharacterClass()->name.c_str(), attacks,
                character.firebolt ? formatString("Firebolt %d", character.firebolt->getLevel()).c_str()
                                   : character.weapon.c_str(),
                character.interval());
            world.game->deleteEntity(character.user, true);
        }
        std::printf("%s\n", row.c_str());
        EXPECT_LE(most, 2.0 * fewest) << row;
    }
    world.data->setWorldDifficulty(toIndex(WorldDifficultyLevel::Normal));
}

} // namespace
