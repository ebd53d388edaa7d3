// A quest's title and journal description, as text keys with arguments for
// the translation files and fixed English lines.
#include "engine/core/ColorCodes.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Database.h"
#include "engine/data/Localization.h"
#include "game/definitions/GameFormulas.h"
#include "game/definitions/Money.h"
#include "game/definitions/MonsterArchetype.h"
#include "game/definitions/MonsterType.h"
#include "game/quests/QuestBase.h"
#include "game/quests/QuestDefinition.h"

#include <array>
#include <cmath>

namespace {

// Indexed by the value rollNpcClass() returns in the Recruit text, so that value must lie from 0
// to 3.
const char* const kNpcClassNames[] = {"Warrior", "Rogue", "Priest", "Mage"};

// "th" for 10 to 19 (of every hundred), else by the last digit.
const char* ordinal(int n)
{
    // The sign is dropped first because % keeps the sign of a negative left operand. For example,
    // 111 gives 11 and so "th", while 121 gives 21 and goes to ordinalSuffix.
    int lastTwo = (n < 0 ? -n : n) % 100;
    return lastTwo >= 10 && lastTwo <= 19 ? "th" : ordinalSuffix(n);
}

std::string nameOf(const MonsterType* type)
{
    // An empty string stands in for a missing type, so the %s arguments below always get a valid C
    // string.
    return type ? type->getName() : std::string();
}

std::string questItemNameOf(const MonsterType* type)
{
    // Both the type and its archetype must exist; if either is missing, the item name is empty.
    return type && type->archetype ? type->archetype->questItemName : std::string();
}

bool isUniqueOrLegend(const MonsterType* type)
{
    return type && (type->unique || type->legend);
}

// Picks the title key or the text key for a boss quest. BossKing and every other type fall to the
// Draaien keys.
const char* bossKey(QuestType type, bool title)
{
    switch (type) {
    case QuestType::BossKnight:
        return title ? "QuestTitleTuren" : "QuestTextTuren";
    case QuestType::BossLord:
        return title ? "QuestTitleShankar" : "QuestTextShankar";
    case QuestType::BossPrince:
        return title ? "QuestTitleCiglio" : "QuestTextCiglio";
    default:
        return title ? "QuestTitleDraaien" : "QuestTextDraaien";
    }
}

} // namespace

const std::string* QuestBase::textListEntry(int index) const
{
    // A negative index, an index past the list or a missing definition gives null rather than an
    // entry. The pointer returned points into the definition's own list.
    if (!definition || index < 0 || index >= static_cast<int>(definition->textList.size()))
        return nullptr;
    return &definition->textList[static_cast<size_t>(index)];
}

std::string QuestBase::npcNameArgument()
{
    // Argument values cannot carry text keys: the NPC type key inside the
    // name is translated here, or loses its markers without translations.
    const Localization* localization = Localization::instance();
    const std::string& name = getNpcName();
    // The result is a plain string, so it can be passed as a %s argument.
    return localization ? localization->translateCopy(name) : stripTextKeyMarkers(name);
}

std::string QuestBase::titleArgument()
{
    const Localization* localization = Localization::instance();
    // Built with playerLevelIndex -1 and withState false, so the title has neither the "in quest
    // level" prefix nor a completed or failed suffix, and it can be nested in another text.
    const std::string title = getTitle(false, -1, false);
    return localization ? localization->translateCopy(title) : stripTextKeyMarkers(title);
}

std::string QuestBase::typeText() const
{
    // The first monster type's text with one fixed set of flags. Meeting uses index 1 with the
    // same flags for its second monster.
    return getMonsterTypeText(0, true, false, 1, false);
}

// Builds the journal title. An empty-slot key comes first when nothing can be named. Then an
// optional prefix, then one key for the quest type with its arguments, then an optional state
// suffix. simple drops the prefix and the suffix, and for a few types it picks a shorter key or
// the raw NPC name.
std::string QuestBase::getTitle(bool simple, int playerLevelIndex, bool withState)
{
    // A level of -1 marks an empty slot. A definition that needs a monster type but has none also
    // shows as empty.
    if (level == -1 || !definition || (!getMonsterType(0) && definition->needsMonsterType))
        return wrapText("QuestSlotEmpty");
    std::string out;
    bool complete = isComplete();
    // The prefix marks an open quest whose target level is the player's. For example,
    // playerLevelIndex 5 with getTargetLevel() 5 adds it, but only on a full title that is neither
    // failed nor complete.
    if (!simple && playerLevelIndex != -1 && !failed && !complete &&
        (playerLevelIndex == getTargetLevel() || playerLevelIndex == getSecondTargetLevel()))
        out += wrapText("QuestTitlePlayerInQuestLevel");

    const MonsterType* mt = getMonsterType(0);
    const std::string* listEntry = textListEntry(npcChoice);
    // npcChoice picks an entry of the definition's text list; outside the list the argument is an
    // empty string.
    const std::string entryText = listEntry ? *listEntry : std::string();
    switch (static_cast<QuestType>(type)) {
    case QuestType::Recruit:
        if (simple)
            return wrapText("QuestTitleRecruitSimple");
        out += wrapText("QuestTitleRecruit");
        break;
    case QuestType::MonsterQuestItem:
    case QuestType::ArmorsmithMonsterQuestItem:
    case QuestType::WeaponsmithMonsterQuestItem:
        // The item name gets a plural "s" when goal is above 1. For example, goal 3 appends "s" to
        // the item name and goal 1 appends nothing.
        out += wrapText("QuestTitleMonsterQuestItem", "%d %s %s%s", goal, nameOf(mt).c_str(),
                        questItemNameOf(mt).c_str(), goal > 1 ? "s" : "");
        break;
    case QuestType::StoryDraaienNullifier:
        out +=
            wrapText("QuestTitleDraaienNullifier", "%s %s", typeText().c_str(), questItemNameOf(mt).c_str());
        break;
    case QuestType::DeadlyPoison: {
        std::string who;
        if (simple)
            who = npcChoice >= 0 && npcChoice < getNpcCount() ? getNpcNameAt(npcChoice) : std::string();
        else
            who = npcNameArgument();
        out += wrapText("QuestTitleDeadlyPoison", "%s", who.c_str());
        break;
    }
    case QuestType::Petrify:
        out += wrapText("QuestTitlePetrify", "%s", npcNameArgument().c_str());
        break;
    case QuestType::Plague:
        out += wrapText("QuestTitlePlague");
        break;
    case QuestType::LevelQuestItem:
    case QuestType::ArmorsmithLevelQuestItem:
    case QuestType::WeaponsmithLevelQuestItem:
        out += wrapText("QuestTitleLevelQuestItem", "%d %s", goal, getItemName(goal).c_str());
        break;
    case QuestType::StoryTurenGraves:
        out += wrapText("QuestTitleTurenGraves", "%d %s", goal, getItemName(goal).c_str());
        break;
    case QuestType::StoryCiglioFindItem:
        out += wrapText("QuestTitleCiglioFindItem", "%d %s", goal, getItemName(goal).c_str());
        break;
    case QuestType::PoisonedSupply:
        out += wrapText("QuestTitlePoisonedSupply", "%s", entryText.c_str());
        break;
    case QuestType::KillMonsterGroup:
        out += wrapText("QuestTitleMonsterGroup", "%s", typeText().c_str());
        break;
    case QuestType::Meeting:
        out += wrapText("QuestTitleMeeting", "%s %s", typeText().c_str(),
                        getMonsterTypeText(1, true, false, 1, false).c_str());
        break;
    case QuestType::StoryShankarLuteKefah:
        out += wrapText("QuestTitleShankarLuteKefah");
        break;
    case QuestType::ClearLevel:
        out += wrapText("QuestTitleClearLevel", "%d %s", goal, getLevelText(false, true).c_str());
        break;
    case QuestType::ScoutLocation:
        out += wrapText("QuestTitleScoutLocation", "%s", getLevelText(false, true).c_str());
        break;
    case QuestType::RescueNpc:
        out += wrapText("QuestTitleRescueNpc", "%s", npcName.c_str());
        break;
    case QuestType::StoryShankarRescue:
        out += wrapText("QuestTitleShankarRescue", "%s", npcName.c_str());
        break;
    case QuestType::Escort:
        out += wrapText("QuestTitleEscort", "%s", npcName.c_str());
        break;
    case QuestType::Kidnapping:
        // A failed kidnapping takes its own title key with the same argument.
        out += wrapText(failed ? "QuestTitleKindappingFailed" : "QuestTitleKindapping", "%s",
                        npcNameArgument().c_str());
        break;
    case QuestType::Siege:
        out += wrapText("QuestTitleSiege");
        break;
    case QuestType::TreasureMap:
        out += wrapText("QuestTitleTreasureMap");
        break;
    case QuestType::Thief:
        out += wrapText("QuestTitleThief");
        break;
    case QuestType::Delivery:
        out += wrapText(simple ? "QuestTitleDeliverySimple" : "QuestTitleDelivery", "%s", npcName.c_str());
        break;
    case QuestType::Uprising:
        out += wrapText("QuestTitleUprising", "%s", getKindText().c_str());
        break;
    case QuestType::WarAgainstBarbarians:
        out += wrapText("QuestTitleWarAgainstBarbarians", "%s", getKindText().c_str());
        break;
    case QuestType::StoryTurenArmy:
        out += wrapText("QuestTitleTurenArmy", "%s", getKindText().c_str());
        break;
    case QuestType::StoryCiglioHorde:
        out += wrapText("QuestTitleCiglioHorde", "%s", getKindText().c_str());
        break;
    case QuestType::StoryDraaienArmy:
        out += wrapText("QuestTitleDraaienArmy", "%s", getKindText().c_str());
        break;
    case QuestType::Renegade:
    case QuestType::RenegadeAttack:
        out += wrapText("QuestTitleRenegade", "%s", npcName.c_str());
        break;
    case QuestType::GhostRevenge:
        out += wrapText("QuestTitleGhostRevenge", "%s", npcName.c_str());
        break;
    case QuestType::Revenge:
        out += wrapText("QuestTitleRevenge", "%s %s", npcName.c_str(), entryText.c_str());
        break;
    case QuestType::TutorialEquipWeapon:
    case QuestType::TutorialGetQuest:
    case QuestType::TutorialUseSlot:
    case QuestType::TutorialInvestigateHouse:
    case QuestType::TutorialTalkToQuestGivers:
    case QuestType::TutorialTalkToVendors:
    case QuestType::TutorialCovenantTrade:
        // The key is "QuestTitle" followed by the type name, so the translation data needs one
        // such key for each tutorial type listed.
        out += wrapText(("QuestTitle" + getQuestTypeName(type)).c_str());
        break;
    case QuestType::MonsterScout:
        out += wrapText("QuestTitleMonsterScout", "%s", getKindText().c_str());
        break;
    case QuestType::StoryKillTurenScout:
        out += wrapText("QuestTitleKillTurenScout", "%s", typeText().c_str());
        break;
    case QuestType::StoryKillShankarPartner:
        out += wrapText("QuestTitleKillShankarPartner", "%s", typeText().c_str());
        break;
    case QuestType::StoryKillCiglioGuard:
        out += wrapText("QuestTitleKillCiglioGuard", "%s %s", typeText().c_str(), typeText().c_str());
        break;
    case QuestType::StoryKillDraaienMage:
        out += wrapText("QuestTitleKillDraaienMage", "%s %s", typeText().c_str(), typeText().c_str());
        break;
    default:
        // The fallback has three steps. A boss of one of the four listed types gets its boss key.
        // Otherwise a unique or legend monster gets the single-monster title. Everything else gets
        // a counted kill title.
        if (isBoss() &&
            isAny({QuestType::BossKnight, QuestType::BossLord, QuestType::BossPrince, QuestType::BossKing})) {
            out += wrapText(bossKey(static_cast<QuestType>(type), true), "%s", typeText().c_str());
        } else if (isUniqueOrLegend(mt)) {
            out += wrapText("QuestTitleKillUniqueMonster", "%s", typeText().c_str());
        } else {
            int count = goal;
            // MonsterQuest counts the first target's needed kills instead of goal; with no targets
            // the count is 0.
            if (is(QuestType::MonsterQuest))
                count = targets.empty() ? 0 : targets[0].needed;
            out += wrapText("QuestTitleKillMonsters", "%d %s", count,
                            getMonsterTypeText(0, true, true, count, false).c_str());
        }
        break;
    }
    // State is shown only on full titles that ask for it, and complete wins over failed.
    if (!simple && withState) {
        if (complete)
            out += " " + wrapText("QuestCompleted");
        else if (failed)
            out += " " + wrapText("QuestFailed");
    }
    return out;
}

std::string QuestBase::mainText(const std::string& playerName)
{
    const MonsterType* mt = getMonsterType(0);
    // textVariant picks the variant key from the definition's text list. When it is out of range,
    // variantKey is null and most cases below leave the text empty.
    const std::string* variant = textListEntry(textVariant);
    const char* variantKey = variant ? variant->c_str() : nullptr;
    const std::string* listEntry = textListEntry(npcChoice);
    const std::string entryText = listEntry ? *listEntry : std::string();
    // These are fixed English words passed as an argument, not text keys.
    const char* pronoun = isNpcMale() ? "he" : "she";
    std::string out;
    bool killSentence = false;
    // Appends one line per target after the intro; only the Shankar lute, monster group and
    // meeting cases use it.
    auto targetLines = [this, &out] {
        for (const QuestTarget& target : targets)
            out += getTargetLine(target);
    };

    switch (static_cast<QuestType>(type)) {
    case QuestType::Recruit: {
        int npcClass = rollNpcClass();
        // For example, recruitLevel 12 gives the arguments name, 12, "th" and a class name, so the
        // text can read "12th".
        out = wrapText("QuestTextRecruit", "%s %d%s %s", npcName.c_str(), recruitLevel, ordinal(recruitLevel),
                       kNpcClassNames[npcClass]);
        break;
    }
    case QuestType::StoryDraaienNullifier:
        out = wrapText("QuestTextDraaienNullifier", "%s %s %s", typeText().c_str(),
                       questItemNameOf(mt).c_str(), playerName.c_str());
        break;
    case QuestType::DeadlyPoison:
    case QuestType::Petrify:
        out = wrapText(is(QuestType::Petrify) ? "QuestTextPetrify" : "QuestTextDeadlyPoison", "%s %d %s %s%s",
                       npcNameArgument().c_str(), goal, getKindText().c_str(), questItemNameOf(mt).c_str(),
                       goal > 1 ? "s" : "");
        break;
    case QuestType::Kidnapping:
        // A failed kidnapping uses a fixed key. Otherwise the text is the pronoun key followed by
        // the variant. Without a variant the text stays empty.
        if (failed) {
            out = wrapText("QuestTextKidnappingFailed", "%s", npcNameArgument().c_str());
        } else if (variantKey) {
            out = wrapText(isNpcMale() ? "QuestMalePronounKidnapping" : "QuestFemalePronounKidnapping");
            out +=
                wrapText(variantKey, "%s %s %s", pronoun, npcNameArgument().c_str(), getKindText().c_str());
        }
        break;
    case QuestType::StoryTurenGraves:
    case QuestType::StoryCiglioFindItem:
        out = wrapText(is(QuestType::StoryTurenGraves) ? "QuestTextTurenGraves" : "QuestTextCiglioFindItem",
                       "%d %s", goal, getItemName(goal).c_str());
        break;
    case QuestType::PoisonedSupply:
        out = wrapText("QuestTextPoisonedSupply", "%s %d %s", entryText.c_str(), goal,
                       getItemName(goal).c_str());
        break;
    case QuestType::StoryShankarLuteKefah:
        out = wrapText("QuestTextShankarLuteKefah");
        targetLines();
        break;
    case QuestType::StoryShankarRescue:
        out = wrapText("QuestTextShankarRescue", "%s", npcName.c_str());
        break;
    case QuestType::StoryKillTurenScout:
        out = wrapText("QuestTextKillTurenScout", "%s %s %s", typeText().c_str(),
                       getLevelText(false, false).c_str(), playerName.c_str());
        break;
    case QuestType::StoryKillShankarPartner:
        out = wrapText("QuestTextKillShankarPartner", "%s", typeText().c_str());
        break;
    case QuestType::StoryKillCiglioGuard:
    case QuestType::StoryKillDraaienMage:
        out = wrapText(is(QuestType::StoryKillCiglioGuard) ? "QuestTextKillCiglioGuard"
                                                           : "QuestTextKillDraaienMage",
                       "%s %s", typeText().c_str(), getLevelText(false, false).c_str());
        break;
    case QuestType::Revenge:
        out = wrapText("QuestTextRevenge", "%s %s %s %s", npcNameArgument().c_str(),
                       indefiniteArticle(entryText), entryText.c_str(), typeText().c_str());
        break;
    case QuestType::TutorialEquipWeapon:
    case QuestType::TutorialGetQuest:
    case QuestType::TutorialUseSlot:
    case QuestType::TutorialInvestigateHouse:
    case QuestType::TutorialTalkToQuestGivers:
    case QuestType::TutorialTalkToVendors:
    case QuestType::TutorialCovenantTrade:
        out = wrapText(("QuestText" + getQuestTypeName(type)).c_str());
        break;
    case QuestType::StoryTurenArmy:
    case QuestType::StoryCiglioHorde:
        out = wrapText(is(QuestType::StoryTurenArmy) ? "QuestTextTurenArmy" : "QuestTextCiglioHorde",
                       "%s %d %s", getKindText().c_str(), goal, getLevelText(false, false).c_str());
        break;
    case QuestType::StoryDraaienArmy:
        out = wrapText("QuestTextDraaienArmy", "%s %d", getKindText().c_str(), goal);
        break;
    case QuestType::Renegade:
    case QuestType::RenegadeAttack:
        if (variantKey) {
            bool male = isNpcMale();
            bool attack = is(QuestType::RenegadeAttack);
            // The two keys are built from sex and type. For example, a male RenegadeAttack gives
            // "QuestMalePronounRenegadeAttack1" and "…Attack2", while a female Renegade gives
            // "QuestFemalePronounRenegade1" and "…2".
            out = wrapText(
                formatString("Quest%sPronounRenegade%s1", male ? "Male" : "Female", attack ? "Attack" : "")
                    .c_str());
            out += wrapText(
                formatString("Quest%sPronounRenegade%s2", male ? "Male" : "Female", attack ? "Attack" : "")
                    .c_str());
            out += wrapText(variantKey, "%s %s %s", npcName.c_str(), pronoun, getKindText().c_str());
        }
        break;
    case QuestType::MonsterQuestItem:
    case QuestType::ArmorsmithMonsterQuestItem:
    case QuestType::WeaponsmithMonsterQuestItem:
    case QuestType::Plague:
        if (variantKey)
            out = wrapText(variantKey, "%d %s %s%s", goal, getKindText().c_str(), questItemNameOf(mt).c_str(),
                           goal > 1 ? "s" : "");
        break;
    case QuestType::LevelQuestItem:
    case QuestType::ArmorsmithLevelQuestItem:
    case QuestType::WeaponsmithLevelQuestItem:
        if (variantKey)
            out = wrapText(variantKey, "%d %s", goal, getItemName(goal).c_str());
        break;
    case QuestType::KillMonsterGroup:
        if (variantKey)
            out = wrapText(variantKey, "%s", typeText().c_str());
        targetLines();
        break;
    case QuestType::Meeting:
        if (variantKey)
            out = wrapText(variantKey, "%s %s %s", getLevelText(false, false).c_str(), typeText().c_str(),
                           getMonsterTypeText(1, true, false, 1, false).c_str());
        targetLines();
        break;
    case QuestType::Escort:
        if (variantKey)
            out = wrapText(variantKey, "%s %s %s", npcName.c_str(), getLevelText(false, false).c_str(),
                           getLevelText(true, false).c_str());
        break;
    case QuestType::ClearLevel:
        if (variantKey)
            out = wrapText(variantKey, "%s %d", getLevelText(false, false).c_str(), goal);
        break;
    case QuestType::GhostRevenge: {
        std::string text = typeText();
        if (variantKey)
            out = wrapText(variantKey, "%s %s %s %s", npcName.c_str(), indefiniteArticle(nameOf(mt)),
                           text.c_str(), getLevelText(false, false).c_str());
        break;
    }
    case QuestType::MonsterQuest:
        if (variantKey) {
            // The first target's needed count is used both for the number and for the plural form
            // of the type text; with no targets it is 0.
            const int needed = targets.empty() ? 0 : targets[0].needed;
            out = wrapText(variantKey, "%s %d", getMonsterTypeText(0, true, true, needed, false).c_str(),
                           needed);
        }
        break;
    case QuestType::WarAgainstBarbarians:
    case QuestType::Uprising:
    case QuestType::Assassin:
    case QuestType::MonsterScout:
        if (variantKey)
            out = wrapText(variantKey, "%s", getKindText().c_str());
        break;
    case QuestType::KillMonsters:
        // The variant speaks of the kind as a whole, in the plural unless it
        // is one named monster; two blanks part it from the kill sentence.
        if (variantKey)
            out = wrapText(variantKey, "%s",
                           getMonsterTypeText(0, true, !isUniqueOrLegend(mt), 2, true).c_str()) +
                  "  ";
        // The kill sentence is added after the switch, and only when a monster type exists.
        killSentence = true;
        break;
    default:
        // Boss quests skip the variant, because their story text comes from bossKey after the kill
        // sentence.
        if (variantKey && !isBoss())
            out = wrapText(variantKey);
        killSentence = true;
        break;
    }

    // For example, a non-boss with goal 5 gives "Kill 5 <type text>.". A boss drops the count and
    // then gets its boss text. A unique or legend monster adds its title in parentheses before the
    // full stop.
    if (killSentence && mt) {
        out += "Kill ";
        if (!isBoss())
            appendFormat(out, "%d ", goal);
        out += getMonsterTypeText(0, true, true, goal, false);
        if (isUniqueOrLegend(mt))
            appendFormat(out, " (%s)", mt->title.c_str());
        out += ".";
        if (isBoss())
            out += wrapText(bossKey(static_cast<QuestType>(type), false), "%s", typeText().c_str());
    }
    return out;
}

std::string QuestBase::getDescription(int playerLevel, const GameTime& now, const std::string& playerName)
{
    // An empty slot or a quest with no definition has no description at all.
    if (level == -1 || !definition)
        return "";
    computeTargetLevels();
    std::string out = mainText(playerName);

    if (is(QuestType::TutorialInvestigateHouse)) {
        static const char* const kUses[] = {"gate",  "lifestone", "pedestal",
                                            "stash", "bookshelf", "covenant stash"};
        // Each of the six uses is matched to the target at the same index. A use whose target is
        // missing, or whose count is 0, shows as not done.
        for (size_t i = 0; i < 6; ++i) {
            bool done = i < targets.size() && targets[i].count > 0;
            appendFormat(out, "Use %s%s\n", kUses[i], done ? " (completed)" : "");
        }
    } else if (isAny({QuestType::TutorialTalkToQuestGivers, QuestType::TutorialTalkToVendors})) {
        static const NpcType kGivers[] = {NpcType::Warmaster, NpcType::Apothecary, NpcType::Steward};
        static const NpcType kVendors[] = {NpcType::VendorBasic, NpcType::VendorWeapon, NpcType::VendorArmor,
                                           NpcType::VendorGuard, NpcType::Gambler};
        bool givers = is(QuestType::TutorialTalkToQuestGivers);
        // n must equal the size of the chosen table, 3 or 5, or the loop reads past it.
        size_t n = givers ? 3 : 5;
        for (size_t i = 0; i < n; ++i) {
            NpcType npc = givers ? kGivers[i] : kVendors[i];
            bool done = i < targets.size() && targets[i].count > 0;
            // The NPC type goes in as a $$-marked key, in the same form as the return line below.
            appendFormat(out, "Talk to the $$NpcType%s$$%s", getNpcTypeName(toIndex(npc)).c_str(),
                         done ? " (completed)\n" : "\n");
        }
    }
    out += "\n";

    bool complete = isComplete();
    // The time left is shown only when the definition has a time limit and the quest is still
    // open.
    if (definition->maxTime != 0.0f && !complete)
        appendFormat(out, "Time left: %s\n", formatTimeLeft(static_cast<float>(getTimeLeft(now))).c_str());

    // Bosses get "Location: ". The listed level-bound types get no label, since the level itself
    // is the goal. All other types get "Known location: ".
    if (targetLevel != -1) {
        if (isBoss())
            out += "Location: ";
        else if (!isAny({QuestType::ClearLevel, QuestType::ScoutLocation, QuestType::LevelQuestItem,
                         QuestType::ArmorsmithLevelQuestItem, QuestType::WeaponsmithLevelQuestItem,
                         QuestType::StoryTurenGraves, QuestType::StoryCiglioFindItem}))
            out += "Known location: ";
        out += getLevelText(false, false);
        // The items fall from every monster of the type, wherever it roams:
        // the level named is where they are known, not the only place.
        if (isAny({QuestType::MonsterQuestItem, QuestType::ArmorsmithMonsterQuestItem,
                   QuestType::WeaponsmithMonsterQuestItem}) &&
            getMonsterType(0)) {
            out += " (" + getMonsterTypeText(0, true, true, 2, false) + " anywhere drop them)";
        }
        out += "\n";
    }
    // Quest level 0 is not shown.
    if (level > 0)
        appendFormat(out, "Quest level: %d\n", level);

    if (complete)
        out += "Progress: " + formatColorCode(61) + "completed" + formatColorCode(0) + "\n";
    else if (hasProgress())
        out += getProgressText(true);
    out += "\n";

    if (definition->returnForReward) {
        // Where to hand in: the quest's monster in the target level, a named NPC there, or an NPC
        // type from the definition, in that order of precedence.
        if (definition->returnToMonster)
            appendFormat(out, "Talk to the %s in %s when the quest is completed.\n", typeText().c_str(),
                         getLevelText(false, false).c_str());
        else if (definition->returnToSpecificNpc)
            // A person's name takes no article ("Talk to Thermund"), unlike a kind of monster.
            appendFormat(out, "Talk to %s in %s when the quest is completed.\n", npcName.c_str(),
                         getLevelText(false, false).c_str());
        else
            appendFormat(out, "Talk to the $$NpcType%s$$ when the quest is completed.\n",
                         getNpcTypeName(toIndex(definition->returnNpcType)).c_str());
    }

    // Worked out as the hand-in pays it (the award of xpReward / 100 at the
    // character's level then), so that the offer never names more than that.
    auto paid = [this](float multiplier) {
        // For example, xpReward 250 gives an amount of 2.5. With a multiplier of 1.2 that pays
        // floor(300) = 300; with 1.0 it pays 250.
        const float amount = static_cast<float>(xpReward) / 100.0f;
        return static_cast<long long>(
            std::floor(static_cast<double>(multiplier) * 100.0 * static_cast<double>(amount)));
    };
    // xp is what the player would get at playerLevel, while xpAtQuestLevel is the quest's own base
    // pay with multiplier 1.
    const long long xp = paid(experienceMultiplierBetweenLevels(level, playerLevel));
    const long long xpAtQuestLevel = paid(1.0f);
    // An item the quest always gives is named where the random ones are.
    const Database* db = Database::instance();
    const std::string item =
        definition->itemReward && db ? db->getString(definition->itemReward, "Name") : std::string();
    // The reward line is written only if there is something to give. Its parts are joined with " &
    // ", for example "Reward: 300 XP & a random weapon".
    if (xp > 0 || moneyReward > 0 || definition->armorReward || definition->weaponReward || !item.empty()) {
        std::vector<std::string> parts;
        if (xp != 0)
            parts.push_back(formatString("%lld XP", xp));
        if (moneyReward != 0)
            parts.push_back(formatMoney(moneyReward));
        if (definition->armorReward)
            parts.push_back("a random piece of armor");
        if (definition->weaponReward)
            parts.push_back("a random weapon");
        if (!item.empty())
            parts.push_back(item);
        out += "Reward: ";
        for (size_t i = 0; i < parts.size(); ++i)
            out += (i ? " & " : "") + parts[i];
        out += "\n";
        // The offer and the log say the same, whenever the pay falls with
        // the character's level: a quest above the character pays more now
        // than after the levels gained before the hand-in, and from the
        // quest's level on it pays its least.
        if (xp > 0 && paid(experienceMultiplierBetweenLevels(level, level - 1)) > xpAtQuestLevel)
            appendFormat(out,
                         "The XP is for your level now: it falls as you rise, to %lld XP from level %d on.\n",
                         xpAtQuestLevel, level);
    }

    // At most one failure warning is added, picked by quest type.
    if (is(QuestType::Recruit))
        out += "You will fail this quest if another covenant recruits this npc first or the time expires!\n";
    else if (isAny({QuestType::RescueNpc, QuestType::Escort, QuestType::Kidnapping}))
        out += "You will fail this quest if the npc dies!\n";
    else if (is(QuestType::Delivery))
        out += "You will fail this quest if the npc dies or the time expires!\n";
    return out;
}
