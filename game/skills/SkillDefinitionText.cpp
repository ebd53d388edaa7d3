// The tooltip texts of skill definitions.
#include "game/skills/SkillDefinition.h"

#include "engine/core/ColorCodes.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Localization.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameFormulas.h"
#include "game/definitions/Money.h"
#include "game/skills/StatusEffectBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Palette indices handed to formatColorCode; each tinted span in the tooltip is closed with
// kNormalColor, so the text after it returns to the normal color.
constexpr int kPassiveColor = 121;
constexpr int kNormalColor = 145;
constexpr int kMissingColor = 1;
constexpr int kAffordableColor = 2;
constexpr int kMaxedColor = 61;
// Written as three zero-padded digits after the ^f marker that opens the title, so 6 becomes
// ^f006.
constexpr int kTitleFont = 6;
// EntityState 18 … 20: the enemy's minor, decent and major distraction.
constexpr int kEnemyMinorDistraction = 18;
// Only the two lower levels get constants; the major level is bit 20, reached in getTooltip as the
// minor bit shifted left by two.
constexpr int kEnemyDecentDistraction = 19;

std::string color(int index)
{
    return formatColorCode(index);
}

// A multiplier as the percent shown to players: a negative m is the reduction
// 1 / (1 - m) - 1.
double percentOf(float m)
{
    double v = m;
    // For m = 0.25 this gives 25; for m = -1 it gives 1 / 2 - 1 = -0.5, shown as -50, so no
    // negative multiplier can read past -100 percent.
    return (v >= 0.0 ? v : 1.0 / (1.0 - v) - 1.0) * 100.0;
}

std::string powerNameOf(const CharacterClass* characterClass)
{
    // A null class, or one with an empty powerName, falls back to the word Power.
    return characterClass && !characterClass->powerName.empty() ? characterClass->powerName : "Power";
}

std::string timeText(float seconds)
{
    return formatDuration(seconds, false, 0.05f);
}

float moneyPerSkillPoint()
{
    const GameData* data = GameData::instance();
    // Without a GameData instance the rate is 0, so every money cost shown becomes 0.
    return data ? data->rules().moneyPerSkillPoint : 0.0f;
}

// Money amounts stay far inside long long: data values are not trusted.
constexpr double kMoneyLimit = 1e15;

long long moneyForPoints(int points)
{
    // The product is rounded down: a rate of 12.5 for 3 points gives 37. A NaN rate would pass
    // through std::clamp unchanged, and converting NaN to long long is undefined, so it becomes 0
    // first; infinities are clamped to plus or minus 1e15.
    double money = std::floor(static_cast<double>(moneyPerSkillPoint()) * points);
    if (std::isnan(money))
        return 0;
    return static_cast<long long>(std::clamp(money, -kMoneyLimit, kMoneyLimit));
}

} // namespace

// Builds the whole tooltip in a fixed order: title, description, power cost, target, range, hit
// extras and required entity states. Then come the effects at the current level, then either the
// maxed note or the next level's effects, and last the raise cost. The level is read once from
// stats through pointsStat and passed on; appendRaiseCost reads it again from the same arguments.
void SkillDefinition::getTooltip(const CounterList& stats, const CharacterClass* characterClass,
                                 int pointsStat, bool moneyHidden, std::string& out) const
{
    const int level = getLevelFromStats(stats, pointsStat);
    const std::string powerName = powerNameOf(characterClass);

    appendFormat(out, "%c%c%03d", '^', 'f', kTitleFont);
    out += baseName;
    // The level number follows the name only for skills with a perLevel table and a level above 0.
    if (perLevel && level > 0)
        appendFormat(out, " %d", level);
    out += "\n";
    if (!desc.empty())
        out += desc + "\n";
    out += "\n";

    // The cost is printed here only when it does not change with level; when perLevel has a
    // nonzero power growth, appendLevelEffects prints it under each level instead, and passive
    // skills show neither.
    if (passive)
        out += color(kPassiveColor) + "Passive skill" + color(kNormalColor);
    else if (!perLevel || perLevel->power == 0)
        appendFormat(out, "%s needed: %d\n", powerName.c_str(), getPowerCost(level));

    // The first matching flag wins, so a skill flagged both allEnemies and needsEnemy shows only
    // All enemies in range; with none of these flags no target line is written.
    if (allEnemies)
        out += "Target: All enemies in range\n";
    else if (needsEnemy)
        out += "Target: Current enemy\n";
    else if (allAllies)
        out += "Target: All allies\n";
    else if (self && needsFriend)
        out += "Target: Self or friend\n";
    else if (self)
        out += "Target: Self\n";

    // Ranges are stored in sixteenths of a foot, so a maxRange of 160 shows as 10 feet; the line
    // appears when either bound is positive.
    if (minRange > 0.0f || maxRange > 0.0f)
        appendFormat(out, "Range: %.0f to %.0f feet\n", static_cast<double>(minRange * 0.0625f),
                     static_cast<double>(maxRange * 0.0625f));
    out += "\n";

    if (extraEnemies == 1)
        out += "Hits up to 1 extra nearby enemy\n";
    else if (extraEnemies > 1)
        appendFormat(out, "Hits up to %d extra nearby enemies\n", extraEnemies);
    if (interrupt)
        out += "Interrupts spells\n";
    if (showAttackTime)
        appendFormat(out, "Attack time: %0.2f\n", stats.get(toIndex(CharacterStat::AttackSpeed)) * 0.001);

    // Any one of the set states suffices. A lower distraction level covers the ones above it, so a
    // set minor bit hides the decent bit, and a set minor or decent bit hides the major bit: with
    // bits 18, 19 and 20 all set, only bit 18 is listed.
    if (requiredEntityStateOne != 0) {
        const uint32_t minor = 1u << kEnemyMinorDistraction;
        const uint32_t decent = minor << 1;
        const uint32_t major = minor << 2;
        uint32_t shown = requiredEntityStateOne;
        if ((shown & minor) != 0)
            shown &= ~decent;
        if ((shown & (minor | decent)) != 0)
            shown &= ~major;
        std::vector<int> states;
        // States are gathered in ascending bit order, bounded by kEntityStateCount.
        for (int s = 0; s < kEntityStateCount; ++s)
            if (shown & (1u << s))
                states.push_back(s);
        out += states.size() < 2 ? "Requires:" : "Requires one:";
        // Items are joined with commas, a line break with a two-space indent follows every two
        // items, and the last item is prefixed with or: three states A, B, C give A, B, and then
        // on an indented new line or C.
        int onLine = 0;
        for (size_t i = 0; i < states.size(); ++i) {
            out += i == 0 ? " " : ",";
            if (onLine == 2) {
                out += "\n  ";
                onLine = 0;
            } else if (i > 0) {
                out += " ";
            }
            if (i > 0 && i + 1 == states.size())
                out += "or ";
            // Only minor and decent get at least, because after the masking above each of them
            // also stands for the higher levels.
            if (states[i] == kEnemyMinorDistraction || states[i] == kEnemyDecentDistraction)
                out += "at least ";
            out += wrapText(getGameEnumName(GameEnum::EntityState, states[i]).c_str());
            ++onLine;
        }
        out += "\n";
    }
    // Every set state is needed here, so names are separated only by spaces, without the commas
    // and or of the list above.
    if (requiredEntityStateAll != 0) {
        out += "Requires all:";
        for (int s = 0; s < kEntityStateCount; ++s)
            if (requiredEntityStateAll & (1u << s))
                out += " " + wrapText(getGameEnumName(GameEnum::EntityState, s).c_str());
        out += "\n";
    }

    // Effects at the current level appear only from level 1; at 0 the missing-color notice
    // replaces them.
    if (level >= 1) {
        appendFormat(out, "At current skill level (%d)\n", level);
        appendLevelEffects(level, stats, characterClass, out);
    } else {
        out += color(kMissingColor) + "Don't have this skill\n" + color(kNormalColor);
    }

    const int cap = getMaxLevel();
    // Without basicSkill and with maxSkillLevel 0 there is no cap test, so the next level is
    // always shown; the cap line itself appears only for basic skills or a positive maxSkillLevel.
    if ((basicSkill || maxSkillLevel != 0) && level >= cap) {
        out += color(kMaxedColor) + "\nSkill maxed" + color(kNormalColor);
    } else {
        // A level read from a stat table may be anything; the next one saturates.
        const int next = level < INT32_MAX ? level + 1 : level;
        appendFormat(out, "\nAt next skill level (%d)\n", next);
        appendLevelEffects(next, stats, characterClass, out);
        if (basicSkill || maxSkillLevel > 0)
            appendFormat(out, "Max skill level: %d\n", cap);
    }
    // appendRaiseCost repeats the cap test and writes nothing for a maxed skill.
    appendRaiseCost(stats, moneyHidden, pointsStat, out);
}

// Appends what the skill does at the given level, one line per nonzero value; getTooltip calls it
// for the current and for the next level, and the values come from the level-aware getters or
// atLevel.
void SkillDefinition::appendLevelEffects(int level, const CounterList& stats,
                                         const CharacterClass* characterClass, std::string& out) const
{
    const std::string powerName = powerNameOf(characterClass);
    // The character level sets the trap level in the disarm line and is passed as the enemy level
    // to the status effect description.
    const int characterLevel = stats.get(toIndex(CharacterStat::Level));

    if (!passive && perLevel && perLevel->power != 0)
        appendFormat(out, "%s needed: %d\n", powerName.c_str(), getPowerCost(level));

    for (int stat = 0; stat < kStatCount; ++stat) {
        int change = getStatChange(stat, level);
        float mult = getStatMult(stat, level);
        // Negative flat changes are never shown: a stat gets lines only for a positive change or a
        // nonzero multiplier.
        if (change <= 0 && mult == 0.0f)
            continue;
        std::string key = getCharacterStatName(stat, true);
        if (change > 0) {
            appendFormat(out, "+%d %s\n", change, key.c_str());
            // Disarming also shows the chance against a trap of the character's own level, with
            // levelDifferenceChance scaled by 100 to a percent.
            if (stat == toIndex(CharacterStat::DisarmTrap))
                appendFormat(out, "  %.1f%% chance to disarm lvl %d trap\n",
                             static_cast<double>(levelDifferenceChance(change, characterLevel)) * 100.0,
                             characterLevel);
        }
        if (mult != 0.0f)
            appendFormat(out, "%+.0f%% %s\n", percentOf(mult), key.c_str());
    }

    for (int j = 0; j < kDynamicStatCount; ++j) {
        std::string key = getDynamicStatName(j, true);
        float change = getDynamicStatChange(j, level);
        if (change > 0.0f) {
            // This chance uses a localized format that names the class's power, so it needs a
            // class; without one it falls through to the general percent line. ExtraDamage is a
            // flat amount and gets no percent sign.
            if (j == toIndex(DynamicStat::ExtraPowerGainChance) && characterClass)
                appendFormat(out, "+%.1f%% %s\n", static_cast<double>(change),
                             wrapText("ExtraPowerGainChanceFormat", "%s", powerName.c_str()).c_str());
            else if (j == toIndex(DynamicStat::ExtraDamage))
                appendFormat(out, "+%.0f %s\n", static_cast<double>(change), key.c_str());
            else
                appendFormat(out, "+%.1f%% %s\n", static_cast<double>(change), key.c_str());
        }
        float mult = getDynamicStatMult(j, level);
        if (mult != 0.0f)
            appendFormat(out, "%+.0f%% %s\n", percentOf(mult), key.c_str());
        float defending = getDefendingDynamicStatChange(j, level);
        if (defending > 0.0f)
            appendFormat(out, "%.1f percent less chance of enemy %s\n", static_cast<double>(defending),
                         key.c_str());
        float defendingMult = getDefendingDynamicStatMult(j, level);
        if (defendingMult != 0.0f)
            appendFormat(out, "%+.0f%% chance of enemy %s\n", percentOf(defendingMult), key.c_str());
    }

    float all = getDamageMultAll(level);
    // A nonzero all-damage multiplier replaces the per-type lines entirely, even where a type has
    // its own multiplier.
    if (all != 0.0f) {
        appendFormat(out, "%+.0f%% damage\n", percentOf(all));
    } else {
        for (int t = 0; t < kDamageTypeCount; ++t) {
            float mult = getDamageMult(t, level);
            if (mult != 0.0f)
                appendFormat(out, "%+.0f%% %s damage\n", percentOf(mult), getDamageTypeName(t).c_str());
        }
    }

    float rage = getDamagePerExtraRage(level);
    if (rage > 0.0f)
        appendFormat(out, "%+.1f extra damage per rage\n", static_cast<double>(rage));
    float cure = getCureEffectStrength(level);
    // A cure line needs both an effect name and a positive strength at this level.
    if (!cureEffectName.empty() && cure > 0.0f)
        appendFormat(out, "Cures %.1f $$%s$$ damage per sec\n", static_cast<double>(cure),
                     cureEffectName.c_str());
    float hate = getHateChange(level);
    if (hate != 0.0f)
        appendFormat(out, "%+.0f enemy hate\n", static_cast<double>(hate));
    // The conditions below test the base values; the numbers are at the level.
    if (powerAdded != 0)
        appendFormat(out, powerAddedOnKill ? "Adds %d %s if killing blow\n" : "Adds %d %s\n",
                     atLevel(&SkillDefinition::powerAdded, level), powerName.c_str());
    if (haltsPowerDrop)
        out += "Halts momentum drop\n";
    // Both projectile lines use projDamageType; the direct damage line below uses damageType.
    if (projMinDamage > 0 || projMaxDamage > 0)
        appendFormat(out, "%d - %d %s damage\n", atLevel(&SkillDefinition::projMinDamage, level),
                     atLevel(&SkillDefinition::projMaxDamage, level),
                     getDamageTypeName(projDamageType).c_str());
    if (projRadiusMinDamage > 0 || projRadiusMaxDamage > 0)
        appendFormat(
            out, "%d - %d %s damage within radius\n", atLevel(&SkillDefinition::projRadiusMinDamage, level),
            atLevel(&SkillDefinition::projRadiusMaxDamage, level), getDamageTypeName(projDamageType).c_str());
    if (minDamage > 0 || maxDamage > 0)
        appendFormat(out, "%d - %d %s damage\n", atLevel(&SkillDefinition::minDamage, level),
                     atLevel(&SkillDefinition::maxDamage, level), getDamageTypeName(damageType).c_str());
    if (heal > 0) {
        appendFormat(out, "Healing: %d", atLevel(&SkillDefinition::heal, level));
        // The heal also gives a share of the target's maximum health
        // (getHealAmount): without it the figure shown is less than the one
        // that floats up.
        if (healPercent > 0.0f)
            appendFormat(out, " + %.0f%% of the target's maximum health",
                         static_cast<double>(healPercent) * 100.0);
        out += "\n";
    }
    // The base value decides whether the line shows; the level's value is a fraction shown times
    // 100, so 0.25 reads 25%.
    if (reduceAllHate > 0.0f)
        appendFormat(out, "Reduces hate %.0f%%\n", static_cast<double>(getReduceAllHate(level)) * 100.0);
    if (castTime > 0.0f)
        appendFormat(out, "Cast time: %s\n", timeText(getCastTime(level)).c_str());
    if (reuseTime > 0.0f)
        appendFormat(out, "Reuse time: %s\n", timeText(getReuseTime(level)).c_str());
    // getDescription clears the string it fills, so it writes into a local string that is then
    // appended; passing out directly would erase the tooltip built so far.
    if (statusEffect) {
        std::string text;
        statusEffect->getDescription(text, perLevelStatusEffect.get(), level, characterLevel, characterClass);
        out += text;
    }
}

// Writes the cost of the next point, or nothing when the skill is at its cap under the same test
// getTooltip uses. Each cost is tinted kMissingColor when it exceeds what stats hold, and
// kAffordableColor otherwise.
void SkillDefinition::appendRaiseCost(const CounterList& stats, bool moneyHidden, int pointsStat,
                                      std::string& out) const
{
    const int level = getLevelFromStats(stats, pointsStat);
    if ((basicSkill || maxSkillLevel != 0) && level >= getMaxLevel())
        return;
    out += "Cost for next point: ";
    // Skills without a stat requirement cost skill points and, unless moneyHidden, money; the
    // others instead show how much more of the required stat is needed.
    if (statReq == kNoStat) {
        int points = getPointCostAt(level);
        out += color(points > stats.get(toIndex(CharacterStat::SkillPointsLeft)) ? kMissingColor
                                                                                 : kAffordableColor);
        appendFormat(out, "\n  Skill Points: %d", points);
        out += color(kNormalColor);
        if (!moneyHidden) {
            long long money = moneyForPoints(points);
            out += color(money > stats.get(toIndex(CharacterStat::Money)) ? kMissingColor : kAffordableColor);
            appendFormat(out, "\n  Money: %s", formatMoney(money).c_str());
            out += color(kNormalColor);
        }
    } else {
        int needed = getPointsStillNeeded(level, stats);
        out += color(kMissingColor);
        appendFormat(out, "%d more %s", needed, getCharacterStatName(statReq, true).c_str());
        // Only the Level stat name takes a plural s, and only for more than one.
        if (statReq == toIndex(CharacterStat::Level) && needed > 1)
            out += "s";
        out += color(kNormalColor);
    }
}

// Lowering refunds the point cost at the level below the current one and charges three times the
// money for that many points: 2 points at a rate of 10 per point cost 60. Skills with a stat
// requirement refund 0 and cost 0.
void SkillDefinition::appendLowerCost(const CounterList& stats, int pointsStat, std::string& out) const
{
    const int level = getLevelFromStats(stats, pointsStat);
    // Stepping down from INT32_MIN would overflow, so that level is used as it stands.
    int regained = statReq == kNoStat ? getPointCostAt(level > INT32_MIN ? level - 1 : level) : 0;
    long long money = 3 * moneyForPoints(regained);
    out += "Cost to decrease:";
    out += color(money > stats.get(toIndex(CharacterStat::Money)) ? kMissingColor : kAffordableColor);
    appendFormat(out, "\n  Money: %s", formatMoney(money).c_str());
    out += color(kNormalColor);
    appendFormat(out, "\n  Skill Points Regained: %d", regained);
}
