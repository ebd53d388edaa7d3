/*
 * These tests check that the shipped game data loads and holds together, read through the GameData
 * and Database singletons. Each fixture test first asserts shipped.loaded, so its checks run only
 * on data that loaded. They check that classes, trees, skills, monster skills and enhancements
 * resolve by name, and that status effects keep their structural rules and scale with level. They
 * also pin exact tooltip text, require every skill raise to change what the tooltip shows, and
 * require a headless run of the program to log the skill count with no errors.
 */
#include "engine/core/ColorCodes.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntryType.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/DefinitionReader.h"
#include "game/definitions/GameData.h"
#include "game/definitions/ItemBase.h"
#include "game/definitions/Money.h"
#include "game/skills/SkillDefinition.h"
#include "game/skills/SkillTestData.h"
#include "game/skills/SkillTree.h"
#include "game/skills/StatusEffectBase.h"
#include "support/ProgramRunner.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

class ShippedSkills : public ::testing::Test {
protected:
    // Returns the database entry of that name. Callers assert it is not null before they read it.
    const DatabaseEntry* entry(const std::string& name) const { return Database::get().findEntry(name); }
    // True only if GameData built a skill definition under the name; a database entry of that name
    // alone is not enough.
    bool isSkill(const std::string& name) const
    {
        return GameData::get().findSkillDefinition(name) != nullptr;
    }

    // Its loaded flag and captured log are all the tests read from it.
    ShippedSkillData shipped;
};

TEST_F(ShippedSkills, LoadWithoutWarnings)
{
    ASSERT_TRUE(shipped.loaded);
    // Any captured line of level 2 or above fails the test and prints its text.
    for (const LogCapture::Line& line : shipped.log.lines())
        EXPECT_LT(line.level, 2) << line.text;
    EXPECT_GT(GameData::get().getSkillDefinitions().size(), 60u);
    // The logged count must equal the number of definitions held, so a skill that is logged but
    // dropped, or the reverse, fails here.
    EXPECT_TRUE(shipped.log.contains(
        formatString("%zu skill definitions", GameData::get().getSkillDefinitions().size())));
    // These rule values feed the worth checks below: with worthHealthChange 1.0, a −4 tick over 5
    // ticks is worth −20, and moneyPerSkillPoint 25 makes a 3‑point raise cost 75.
    const GameRules& rules = GameData::get().rules();
    EXPECT_FLOAT_EQ(rules.worthHealthChange, 1.0f);
    EXPECT_FLOAT_EQ(rules.worthAttributeChange, 2.0f);
    EXPECT_FLOAT_EQ(rules.moneyPerSkillPoint, 25.0f);
}

TEST_F(ShippedSkills, NamesResolve)
{
    ASSERT_TRUE(shipped.loaded);
    const GameData& data = GameData::get();
    // Classes name their trees, trees name their skills.
    for (int id = 0; id < kPlayerClassCount; ++id) {
        const CharacterClass* c = data.findCharacterClassById(id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getSkillTreeCount(), 3) << c->name;
        bool hasBasic = false;
        for (const ClassSkillTree& tree : c->skillTrees) {
            const DatabaseEntry* e = entry(tree.name);
            ASSERT_NE(e, nullptr) << tree.name;
            EXPECT_EQ(e->getTypeInherited(), toIndex(DatabaseEntryType::SkillTree)) << tree.name;
            EXPECT_GE(tree.skillCount, 3) << tree.name;
            EXPECT_LE(tree.skillCount, 5) << tree.name;
            // The skill names come straight from the tree's entry, so every name listed there must
            // resolve to a definition, whatever skillCount says.
            const std::vector<std::string> skills = DefinitionReader(e).getStringList("Skill");
            for (const std::string& skill : skills) {
                // ASSERT stops the test on a missing skill, so the definition dereferenced below
                // is never null.
                ASSERT_TRUE(isSkill(skill)) << skill;
                const SkillDefinition* definition = data.findSkillDefinition(skill);
                // Accumulates across all three trees: a class passes if any one of its trees holds
                // a basic skill.
                hasBasic |= definition->basicSkill;
                // The page and its hints name it in words, not by its key.
                EXPECT_FALSE(definition->baseName.empty()) << skill;
                EXPECT_NE(definition->getShownName(), definition->name) << skill;
            }
            // The hot-bar tutorial asks for a skill besides the basic attack,
            // and its test takes the first skill of the first tree for it.
            if (&tree == &c->skillTrees.front()) {
                ASSERT_FALSE(skills.empty()) << tree.name;
                EXPECT_TRUE(data.findSkillDefinition(skills.front())->basicSkill) << tree.name;
            }
            // Starting skills only need to resolve; they are not counted toward hasBasic.
            for (const std::string& skill : DefinitionReader(e).getStringList("StartingSkills"))
                EXPECT_TRUE(isSkill(skill)) << skill;
        }
        EXPECT_TRUE(hasBasic) << c->name;
    }
    // Monster skills and enhancements.
    auto checkSkills = [&](const std::vector<std::string>& names, const std::string& owner) {
        for (const std::string& name : names)
            EXPECT_TRUE(isSkill(name)) << owner << ": " << name;
    };
    auto checkEnhancements = [&](const std::vector<std::string>& names, const std::string& owner) {
        for (const std::string& name : names) {
            const DatabaseEntry* e = entry(name);
            // This ASSERT returns from the lambda only, so a missing enhancement ends that owner's
            // list and the test carries on with the next owner.
            ASSERT_NE(e, nullptr) << owner << ": " << name;
            EXPECT_EQ(e->getTypeInherited(), toIndex(DatabaseEntryType::MonsterEnhancement)) << name;
        }
    };
    for (const auto& archetype : data.getMonsterArchetypes()) {
        checkSkills(archetype->skills, archetype->name);
        checkSkills(archetype->requiredSkills, archetype->name);
        checkSkills(archetype->randomSkills, archetype->name);
        // An empty deathSkill means the archetype has none and is not looked up.
        if (!archetype->deathSkill.empty())
            checkSkills({archetype->deathSkill}, archetype->name);
        checkEnhancements(archetype->enhancements, archetype->name);
    }
    for (const auto& type : data.getMonsterTypes()) {
        checkSkills(type->skills, type->name);
        if (!type->deathSkill.empty())
            checkSkills({type->deathSkill}, type->name);
        checkEnhancements(type->enhancements, type->name);
    }
    // Every SkillType is used by some skill.
    std::vector<bool> used(8, false);
    // Flags each SkillType value that some definition uses; a flag left false reports that type's
    // index.
    for (const auto& skill : data.getSkillDefinitions())
        used[static_cast<size_t>(skill.definition->skillType)] = true;
    for (size_t t = 0; t < used.size(); ++t)
        EXPECT_TRUE(used[t]) << t;
}

TEST_F(ShippedSkills, EffectRules)
{
    ASSERT_TRUE(shipped.loaded);
    const Database& db = Database::get();
    std::map<std::string, const DatabaseEntry*> byName;
    int count = 0;
    // Every status effect is loaded at level 1. byName is keyed by the effect's own name, not its
    // entry name, because skills name the effect they cure that way below.
    for (const DatabaseEntry* e : DefinitionReader::entriesOfType(toIndex(DatabaseEntryType::StatusEffect))) {
        ++count;
        StatusEffectBase effect;
        effect.setEntry(e, 1, nullptr);
        byName[effect.name] = e;
        // Every applied effect builds on the template (per-level entries are never applied).
        if (!e->getName().ends_with("PerLevel")) {
            EXPECT_GE(effect.alpha, 0.4f) << e->getName();
        }
        // A PerLevel field that names nothing resolvable leaves perLevelEntry null and fails here.
        if (db.findField(e, "PerLevel")) {
            EXPECT_NE(effect.perLevelEntry, nullptr) << e->getName();
        }
        if (effect.effectType != toIndex(StatusEffectType::Normal)) {
            EXPECT_FALSE(effect.groupName.empty()) << e->getName();
        }
        // An aura must point at a child effect, and that child is loaded and must itself be of a
        // non-Normal type.
        if (effect.aura) {
            ASSERT_NE(effect.auraStatusEffect, nullptr) << e->getName();
            StatusEffectBase child;
            child.setEntry(effect.auraStatusEffect, 1, nullptr);
            EXPECT_NE(child.effectType, toIndex(StatusEffectType::Normal)) << e->getName();
        }
        if (effect.checkSuccess) {
            EXPECT_NE(effect.successEndEffect, nullptr) << e->getName();
        }
    }
    EXPECT_GT(count, 20);
    for (const auto& skill : GameData::get().getSkillDefinitions()) {
        const SkillDefinition& d = *skill.definition;
        // A skill that names a StatusEffect field must end up with a resolved effect entry, not an
        // empty effect.
        if (db.findField(skill.entry, "StatusEffect")) {
            EXPECT_NE(d.getStatusEffect()->getEntry(), nullptr) << skill.name;
        }
        if (d.cureEffectName.empty())
            continue;
        // The cure name must be an effect name collected above. The cured effect must also head
        // its own group, with groupName equal to its name.
        auto cured = byName.find(d.cureEffectName);
        ASSERT_NE(cured, byName.end()) << d.cureEffectName;
        StatusEffectBase effect;
        effect.setEntry(cured->second, 1, nullptr);
        EXPECT_EQ(effect.groupName, effect.name);
    }
    // Damage over time of every damage type.
    for (int t = 0; t < kDamageTypeCount; ++t) {
        StatusEffectBase dot;
        // The entry name is built from the damage type's name, so each of the kDamageTypeCount
        // types needs a "StatusEffectBasic" entry. At level 10 each one ticks −2.5 and carries its
        // own type index.
        dot.setEntry(entry("StatusEffectBasic" + getDamageTypeName(t)), 10, nullptr);
        EXPECT_EQ(dot.damageType, t);
        EXPECT_FLOAT_EQ(dot.healthChange, -2.5f);
    }
}

TEST_F(ShippedSkills, EffectsAtLevelsKindsAndWorth)
{
    ASSERT_TRUE(shipped.loaded);
    StatusEffectBase venom1, venom3, regen, regenOther, renew;
    venom1.setEntry(entry("StatusEffectVenom"), 1, nullptr);
    venom3.setEntry(entry("StatusEffectVenom"), 3, nullptr);
    EXPECT_FLOAT_EQ(venom1.healthChange, -4.0f);
    // Level 3 doubles the level‑1 tick (−4 to −8). isSameKind still matches across levels, and
    // regen is not the same kind as venom.
    EXPECT_FLOAT_EQ(venom3.healthChange, -8.0f);
    EXPECT_FLOAT_EQ(venom3.totalTime, 14.0f);
    EXPECT_TRUE(venom1.isSameKind(&venom3));
    regen.setEntry(entry("StatusEffectBasicRegen"), 1, nullptr);
    regenOther.setEntry(entry("StatusEffectBasicRegen"), 2, nullptr);
    EXPECT_TRUE(regen.isSameKind(&regenOther));
    EXPECT_FALSE(regen.isSameKind(&venom1));
    // 1.0 × −4 × 5 ticks
    EXPECT_FLOAT_EQ(venom1.getWorth(), -20.0f);
    renew.setEntry(entry("StatusEffectRenew"), 3, nullptr);
    // A healing effect's worth comes out positive; renew at level 3 is worth 32.
    EXPECT_FLOAT_EQ(renew.getWorth(), 8.0f * 4.0f);
    // A spider bites at its own level: its venom is the same kind (a cure
    // of venom takes it), its ticks grow with the level, its time does not.
    // A level-24 spider's bite takes 5 × 27 health, not 28 × 50.
    const SkillDefinition* bite = GameData::get().findSkillDefinition("SpiderPoisonBite");
    ASSERT_NE(bite, nullptr);
    ASSERT_NE(bite->getStatusEffect(), nullptr);
    StatusEffectBase spider24;
    // The bite's effect entry is loaded at the spider's level 24 rather than at 1.
    spider24.setEntry(bite->getStatusEffect()->getEntry(), 24, nullptr);
    EXPECT_EQ(spider24.name, venom1.name);
    EXPECT_TRUE(spider24.isSameKind(&venom1));
    EXPECT_FLOAT_EQ(spider24.healthChange, -27.0f);
    EXPECT_FLOAT_EQ(spider24.totalTime, venom1.totalTime);
    // Same total time as level 1, so 5 ticks × −27 × worthHealthChange 1.0 = −135.
    EXPECT_FLOAT_EQ(spider24.getWorth(), -135.0f);
}

TEST_F(ShippedSkills, PriestHealTooltip)
{
    ASSERT_TRUE(shipped.loaded);
    const SkillDefinition* heal = GameData::get().findSkillDefinition("PriestHeal");
    ASSERT_NE(heal, nullptr);
    // 112 counters indexed by raw number. Counter 10 carries the skill level the tooltip shows: 2
    // here gives "Heal 2" and "current skill level (2)".
    CounterList stats(112);
    stats.set(10, 2);
    stats.set(94, 5);
    stats.set(96, 1000);
    const CharacterClass* priest =
        GameData::get().findCharacterClassById(toIndex(CharacterClassType::Priest));
    std::string out;
    // The string must match byte for byte, colour codes included. The next point costs 3 skill
    // points, so its money is 3 × 25 = 75.
    heal->getTooltip(stats, priest, 10, false, out);
    const std::string expected =
        "^f006Heal 2\nMends the wounds of the priest or a friend.\n\n"
        "Target: Self or friend\nRange: 0 to 20 feet\n\n"
        "At current skill level (2)\nFaith needed: 12\nHealing: 45 + 5% of the target's maximum health\n"
        "Cast time: 2 seconds\n"
        "\nAt next skill level (3)\nFaith needed: 14\nHealing: 60 + 5% of the target's maximum health\n"
        "Cast time: 2 seconds\n"
        "Max skill level: 10\n"
        "Cost for next point: " +
        formatColorCode(2) + "\n  Skill Points: 3" + formatColorCode(145) + formatColorCode(2) +
        "\n  Money: " + formatMoney(75) + formatColorCode(145);
    EXPECT_EQ(out, expected);

    // Without a target the heal is its flat part alone; the twentieth of the
    // target's maximum health the tooltip names comes on top of it.
    EXPECT_EQ(heal->getHealAmount(2, nullptr), 45);

    // A coating tells the poison its strike brings on each hit, as its
    // description promises.
    const SkillDefinition* coating = GameData::get().findSkillDefinition("RogueVenomCoating");
    ASSERT_NE(coating, nullptr);
    const CharacterClass* rogue = GameData::get().findCharacterClassById(toIndex(CharacterClassType::Rogue));
    std::string effects;
    // Only the level‑1 effect lines are appended, with no title or cost block, so the search below
    // looks for substrings.
    coating->appendLevelEffects(1, stats, rogue, effects);
    EXPECT_NE(effects.find("5% Life Stolen Per Hit\n"), std::string::npos) << effects;
    EXPECT_NE(
        effects.find("On each hit, Venom Strike:\n  Duration: 10 seconds\n  4.0 damage every 2 seconds\n"),
        std::string::npos)
        << effects;
}

// A raise bought with points and copper gives something the tooltip shows:
// the lines at the next level differ from those at the current one, for
// every skill of every class, at every level below its maximum.
TEST_F(ShippedSkills, EveryRaiseShowsWhatItGives)
{
    ASSERT_TRUE(shipped.loaded);
    CounterList stats(112);
    // Character level stays at 12 for every skill and every raise.
    stats.set(toIndex(CharacterStat::Level), 12);
    int raises = 0;
    for (const auto& characterClass : GameData::get().getCharacterClasses()) {
        for (const ClassSkillTree& tree : characterClass->skillTrees) {
            for (int slot = 0; tree.tree && slot < tree.tree->getSkillCount(); ++slot) {
                const SkillDefinition* d = tree.tree->getSkill(slot);
                // Empty slots and basic skills are skipped; basic skills are not raised with
                // points.
                if (!d || d->basicSkill)
                    continue;
                // A maxSkillLevel of 0 or below is treated as 10.
                const int cap = d->maxSkillLevel > 0 ? d->maxSkillLevel : 10;
                // Compares each level with the next, from 1 up to cap − 1. A cap of 10 adds 9
                // raises.
                for (int level = 1; level < cap; ++level, ++raises) {
                    std::string now, next;
                    d->appendLevelEffects(level, stats, characterClass.get(), now);
                    d->appendLevelEffects(level + 1, stats, characterClass.get(), next);
                    EXPECT_NE(now, next) << d->name << " from level " << level << ":\n" << now;
                    // A skill of levels bought with points names its level
                    // in the title, as every raise changes it.
                    if (d->statReq != SkillDefinition::kNoStat)
                        continue;
                    // A copy, so that setting counter 10 per level leaves stats unchanged for the
                    // next skill.
                    CounterList held = stats;
                    held.set(10, level);
                    std::string tooltip;
                    d->getTooltip(held, characterClass.get(), 10, false, tooltip);
                    const std::string title = formatString("^f006%s %d\n", d->baseName.c_str(), level);
                    // rfind at position 0 succeeds only when the tooltip starts with the title,
                    // such as "^f006Heal 3\n".
                    EXPECT_EQ(tooltip.rfind(title, 0), 0u) << d->name << ":\n" << tooltip;
                }
            }
        }
    }
    // Guards against the loops passing vacuously, for example when trees are null or every slot is
    // skipped.
    EXPECT_GT(raises, 200);
}

TEST_F(ShippedSkills, WardenSetItemDescribesItsSetEffects)
{
    ASSERT_TRUE(shipped.loaded);
    ItemBase helm;
    helm.setItemEntry(entry("WardenHelm"));
    std::string tooltip;
    // Tooltip built with no owner and a default context, so only the item's own lines and its set
    // bonuses appear.
    helm.getTooltip(nullptr, TooltipContext{}, tooltip);
    StatusEffectBase partial;
    partial.setEntry(entry("WardenSetPartial"), 1, nullptr);
    std::string description;
    partial.getDescription(description, nullptr, 1, 0, nullptr);
    // The partial set effect at level 1 must describe itself as exactly these two lines. The helm
    // tooltip must show that same text right after "With 2 items:", followed by the full set's
    // lines.
    EXPECT_EQ(description, "+5 $$Vitality$$\n+10 $$Armor$$\n");
    EXPECT_NE(tooltip.find("\nWith 2 items:\n" + description), std::string::npos) << tooltip;
    EXPECT_NE(tooltip.find("+10 $$Vitality$$\n+10% $$Defense$$\n+5 $$ResistancePhysical$$\n"),
              std::string::npos)
        << tooltip;
}

} // namespace

namespace {

// The program started on the shipped data, as a player would, logs the skill
// definitions it loaded and no error.
TEST(ShippedSkillsProgram, HeadlessStartLogsTheSkillCount)
{
    // A fresh user directory whose config turns developer mode on; log.txt is written there.
    TempDir user;
    user.write("user.cfg", "developer 1\n");
    // Runs the program headless on the shipped data and feeds "quit" on its input so the run ends
    // by itself.
    RunResult run = runProgram(
        {"--headless", "--data-dir", gameDataPath(), "--user-dir", user.path().string()}, "quit\n", true);
    // A non-zero exit prints the program's stderr.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = readFile(user.file("log.txt"));
    EXPECT_NE(log.find(" skill definitions\n"), std::string::npos) << log;
    // Both the skill-count line and a zero error count must be present in the log.
    EXPECT_NE(log.find(" 0 errors"), std::string::npos) << log;
}

} // namespace
