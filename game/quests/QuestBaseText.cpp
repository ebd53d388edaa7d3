// The pieces quest texts are built from: the progress line, target lines and
// the names of target levels, monster types and quest items. A missing type,
// level or item gives an empty name without colour codes.
#include "engine/core/ColorCodes.h"
#include "engine/core/StringUtil.h"
#include "game/definitions/DefinitionReader.h"
#include "game/definitions/GameData.h"
#include "game/definitions/MonsterArchetype.h"
#include "game/definitions/MonsterType.h"
#include "game/quests/QuestBase.h"
#include "game/quests/QuestDefinition.h"
#include "game/quests/QuestWorld.h"

#include <algorithm>
#include <climits>

namespace {

// The colour code written after every coloured span to switch back.
constexpr int kColorPlain = 145;

// Gives an empty string when there is no game data or the rarity is outside the table, so the name
// that follows stays uncoloured.
std::string rarityColor(int rarity)
{
    const GameData* data = GameData::instance();
    if (!data || rarity < 0 || rarity >= kMonsterRarityCount)
        return "";
    return data->rules().monsterRarityColor[static_cast<size_t>(rarity)];
}

bool isUniqueOrLegend(const MonsterType* type)
{
    return type && (type->unique || type->legend);
}

// Only a unique type maps to Unique; everything else, including null, maps to Legend. Callers use
// it only after isUniqueOrLegend has held.
int rarityOf(const MonsterType* type)
{
    return type && type->unique ? toIndex(MonsterRarity::Unique) : toIndex(MonsterRarity::Legend);
}

std::string questItemNameOf(const MonsterType* type)
{
    return type && type->archetype ? type->archetype->questItemName : std::string();
}

} // namespace

// withNames builds a line that names what is counted, while the short form reads "Progress: n".
// Types with a single target, bosses and types that need no monster type give an empty string.
std::string QuestBase::getProgressText(bool withNames)
{
    if (!definition)
        return "";
    const MonsterType* type = getMonsterType(0);
    // Siege names the definition's own monster type, looked up by name, rather than the quest's
    // first target.
    if (is(QuestType::Siege)) {
        const GameData* data = GameData::instance();
        type = data ? data->findMonsterType(definition->monsterType) : nullptr;
    }
    if (!type && definition->needsMonsterType)
        return "";
    // The failed notice appears only in the short form; the named form goes on to show counts.
    if (failed && !withNames)
        return "Progress: " + formatColorCode(1) + "failed" + formatColorCode(kColorPlain) + "\n";

    // Counters come from saves and messages: subtract in a wider type.
    const long long left = static_cast<long long>(goal) - progress;
    // MonsterQuest counts the first target instead of goal and progress; with no targets nothing
    // remains.
    long long remaining = left;
    if (is(QuestType::MonsterQuest))
        remaining = targets.empty() ? 0 : static_cast<long long>(targets[0].needed) - targets[0].count;
    // Clamped so that getItemName and getMonsterTypeText receive an int even if the wide
    // difference is outside its range.
    const int remainingCount = static_cast<int>(std::clamp<long long>(remaining, INT_MIN, INT_MAX));

    std::string out;
    if (isAny({QuestType::MonsterQuestItem, QuestType::DeadlyPoison, QuestType::Plague, QuestType::Petrify,
               QuestType::ArmorsmithMonsterQuestItem, QuestType::WeaponsmithMonsterQuestItem,
               QuestType::StoryDraaienNullifier})) {
        // For example, goal 5 with progress 2 gives 3, followed by the type and item names and an
        // "s".
        if (withNames)
            out = formatString("%lld %s %s%s", left, type ? type->getName().c_str() : "",
                               questItemNameOf(type).c_str(), remaining > 1 ? "s" : "");
        else
            out = formatString("Progress: %lld", remaining);
        return out + " left to find\n";
    }
    if (isAny({QuestType::LevelQuestItem, QuestType::PoisonedSupply, QuestType::ArmorsmithLevelQuestItem,
               QuestType::WeaponsmithLevelQuestItem, QuestType::StoryTurenGraves,
               QuestType::StoryCiglioFindItem})) {
        if (withNames)
            out = formatString("%lld %s", remaining, getItemName(remainingCount).c_str());
        else
            out = formatString("Progress: %lld", remaining);
        return out + " left to find\n";
    }
    if (isAny({QuestType::KillMonsterGroup, QuestType::StoryShankarLuteKefah, QuestType::Meeting})) {
        // Counts the targets still short of their needed kills. For example, three targets with
        // one complete give 2.
        long long open = std::count_if(targets.begin(), targets.end(),
                                       [](const QuestTarget& t) { return t.count < t.needed; });
        out = formatString("%lld monster%s in group left to kill\n", open, pluralSuffix(open));
        return withNames ? out : "Progress: " + out;
    }
    if (is(QuestType::ClearLevel))
        return formatString("%lld monster%s left to kill\n", left, pluralSuffix(left));
    // These quests have one target or a boss, so no count is shown; types that need no monster
    // type also get nothing.
    if (isBoss() ||
        isAny({QuestType::ScoutLocation, QuestType::Renegade, QuestType::Escort, QuestType::TreasureMap,
               QuestType::GhostRevenge, QuestType::Revenge, QuestType::UniqueMonsterSpotted,
               QuestType::Kidnapping, QuestType::RenegadeAttack, QuestType::Assassin, QuestType::MonsterScout,
               QuestType::StoryKillTurenScout, QuestType::StoryKillShankarPartner,
               QuestType::StoryKillCiglioGuard, QuestType::StoryKillDraaienMage,
               QuestType::WarAgainstBarbarians}) ||
        !definition->needsMonsterType)
        return "";
    if (withNames)
        out = formatString("%lld %s", remaining,
                           getMonsterTypeText(0, true, true, remainingCount, false).c_str());
    else
        out = formatString("Progress: %lld", remaining);
    return out + " left to kill\n";
}

// Builds "Kill [n ]name[s]". Unique or legend types are wrapped in their rarity colour and
// followed by their title in brackets.
std::string QuestBase::getTargetLine(const QuestTarget& target) const
{
    const MonsterType* type = target.monsterType;
    bool special = isUniqueOrLegend(type);
    std::string out = "Kill ";
    if (target.needed > 1)
        appendFormat(out, "%d ", target.needed);
    if (special)
        out += rarityColor(rarityOf(type));
    // Many of a kind go by its plural name where it has one.
    const bool pluralName = target.needed > 1 && type && !type->pluralName.empty();
    if (type)
        out += pluralName ? type->pluralName : type->getName();
    if (special)
        out += formatColorCode(kColorPlain);
    if (target.needed > 1 && !pluralName)
        out += "s";
    if (special)
        appendFormat(out, " (%s)", type->title.c_str());
    // A blank before the state: glued, it read "Scouts(1 killed)".
    if (!targets.empty() && target.count > 0) {
        // For example, needed 3 with count 1 adds " (1 killed)"; a count of 3 or more adds "
        // (completed)". A count of 0 adds nothing.
        if (target.count < target.needed)
            appendFormat(out, " (%d killed)", target.count);
        else
            out += " (completed)";
    }
    return out + "\n";
}

// The second level is compared with the first target level to decide whether the "another part of"
// form is needed.
std::string QuestBase::getLevelText(bool second, bool shortForm)
{
    int index = second ? getSecondTargetLevel() : getTargetLevel();
    std::string name = questworld::levelName(index);
    // A way's end in another level of the same name as its start is told
    // apart from it: not "from Meadows to Meadows".
    if (second && index != getTargetLevel() && name == questworld::levelName(getTargetLevel()))
        name = "another part of " + name;
    std::string out = formatColorCode(2) + name;
    // Below-ground levels name the level above them unless shortForm is set or there is no level
    // above (−1).
    if (!shortForm && questworld::isBelowGround(index)) {
        int above = questworld::levelAbove(index);
        if (above != -1)
            appendFormat(out, " (under %s)", questworld::levelName(above).c_str());
    }
    return out + formatColorCode(kColorPlain);
}

// Gives an empty string when there is no type at index.
std::string QuestBase::getMonsterTypeText(int index, bool coloured, bool plural, int count,
                                          bool withTitle) const
{
    const MonsterType* type = getMonsterType(index);
    if (!type)
        return "";
    bool special = isUniqueOrLegend(type);
    std::string out;
    // The boss colour takes precedence over the rarity colour; the closing plain code is added
    // only when one of them was written.
    if (coloured) {
        if (isBoss())
            out += rarityColor(toIndex(MonsterRarity::Boss));
        else if (special)
            out += rarityColor(rarityOf(type));
    }
    if (plural && count > 1 && !type->pluralName.empty())
        out += type->pluralName;
    else
        out += type->getName() + (plural && count > 1 ? "s" : "");
    if (coloured && (isBoss() || special))
        out += formatColorCode(kColorPlain);
    if (withTitle && !isBoss() && special)
        appendFormat(out, ", %s %s,", indefiniteArticle(type->title), type->title.c_str());
    return out;
}

// A definition's default item takes precedence and forms its plural with a bare "s". Otherwise the
// target level's area item is used, and no such item gives an empty name.
std::string QuestBase::getItemName(int count)
{
    if (definition && definition->defaultItem) {
        std::string name = DefinitionReader(definition->defaultItem).getString("Name");
        return count > 1 ? name + "s" : name;
    }
    const DatabaseEntry* item = questworld::areaQuestItem(getTargetLevel());
    if (!item)
        return "";
    DefinitionReader r(item);
    // A plural name stored with the item is used first; failing that, pluralSuffix(count) is
    // appended to the singular name.
    if (count > 1) {
        std::string plural = r.getString("QuestItemNamePlural");
        if (!plural.empty())
            return plural;
        return r.getString("QuestItemName") + pluralSuffix(count);
    }
    return r.getString("QuestItemName");
}
