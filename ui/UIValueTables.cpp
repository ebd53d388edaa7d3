/*
 * Maps the text names of UI enum values (conditions, entities, text sources, colour sources,
 * modes, stat conversions, text orientations) to their integer values. Each name array lists names
 * in enum order, so a name's index is its value. fillUIValueTables copies five of the arrays into
 * global tables, clearUIValueTables empties them again, and the accessors and lookups read those
 * globals, so they see names only between those two calls. The stat conversion table is built once
 * on first use and is untouched by fill and clear.
 */
#include "ui/UIValueTables.h"

#include "engine/core/DebugSystem.h"
#include "engine/core/TextReader.h"
#include "graphics/GraphicsSystem.h"

namespace {

// Order matters: the index here is the number lookups return, so a new UICondition value goes in
// at its enum position. For example, "AtWar" sits at index 6 and reads as 6.
const char* const kConditionNames[] = {"None",
                                       "AttributePoints",
                                       "SkillPoints",
                                       "CovenantPoints",
                                       "QuestNotice",
                                       "ParentWidgetSelected",
                                       "AtWar",
                                       "OutstandingDiplomacyRequest",
                                       "BeingRaided",
                                       "BeingRaidedOrAttacked",
                                       "FriendBeingRaided",
                                       "Raiding",
                                       "TextMatchesUserVar",
                                       "StatMaxed",
                                       "ImportantCovenant",
                                       "ChampionMonster",
                                       "EliteMonster",
                                       "UniqueMonster",
                                       "LegendMonster",
                                       "BossMonster",
                                       "SubmenuSelected",
                                       "UserVarSet",
                                       "UserVarNotSet",
                                       "UserVarDeleteVerification",
                                       "NormalVendor",
                                       "GuardVendor",
                                       "Gambler",
                                       "LowHealth",
                                       "NearLevelUp",
                                       "HasQuestAvailable",
                                       "TutorialQuest",
                                       "EntityValid",
                                       "EntityDead",
                                       "EntityHasHealth",
                                       "EntityHasPower",
                                       "ValidSelectedQuest",
                                       "CanSkipSelectedPlayerQuest",
                                       "CanSkipSelectedQuest",
                                       "ValidTimedEvent",
                                       "CanResumeGame",
                                       "CanPlayChampion",
                                       "CanPlayElite",
                                       "CanPlayLegendary",
                                       "TownBeingAttacked",
                                       "TownBeingSieged",
                                       "TimedQuest",
                                       "LostGame",
                                       "WonGame",
                                       "ShowTreaties",
                                       "ShowTradeRoutes",
                                       "MiniMapOn",
                                       "GateMapOn",
                                       "ExtraTextEvents",
                                       "ItemSet1",
                                       "ItemSet2",
                                       "AlwaysTrue",
                                       "NothingEquipped",
                                       "BelowDifficultyMinLevel",
                                       "PotentialRecruit",
                                       "PlayerWarrior",
                                       "PlayerRogue",
                                       "PlayerPriest",
                                       "PlayerMage",
                                       "SkillPointsWithoutMoney",
                                       "SkillPointsShort"};
// Checks only the count against UICondition::Count, not the order, so a swapped pair of names
// still compiles.
static_assert(sizeof(kConditionNames) / sizeof(kConditionNames[0]) == UICondition::Count);

// Same rule as the conditions: entry i names UIEntity value i, so "Selected" reads as 2.
const char* const kEntityNames[] = {"PlayerServer",         "PlayerClient",  "Selected",
                                    "SelectedRecruit",      "PartyMember",   "PlayerCovenant",
                                    "PlayerCovenantServer", "EnemyCovenant", "SortedCovenantByPower"};
static_assert(sizeof(kEntityNames) / sizeof(kEntityNames[0]) == UIEntity::Count);

// Entry i names UITextSource value i; the assert below catches a name added or dropped without the
// enum changing.
const char* const kTextSourceNames[] = {"None",
                                        "PlayerName",
                                        "PlayerNameAndTitle",
                                        "PlayerTitle",
                                        "PlayerClassName",
                                        "PowerName",
                                        "PowerSources",
                                        "SelectedFullName",
                                        "SelectedName",
                                        "SelectedTitle",
                                        "EntityName",
                                        "EntityNameSimple",
                                        "EntityLevel",
                                        "UserVar",
                                        "SpecifiedUserVar",
                                        "CovenantName",
                                        "CovenantShortName",
                                        "ColoredCovenantName",
                                        "ColoredCovenantShortName",
                                        "AreaName",
                                        "SkillTreeName",
                                        "ShelfName",
                                        "QuestText",
                                        "QuestTitle",
                                        "PotentialQuestText",
                                        "SolvedQuestText",
                                        "SolvedQuestTitle",
                                        "DiplomacyResponse",
                                        "NpcChatText",
                                        "TimedEventType",
                                        "Version",
                                        "SelectedCharacterClassDescription",
                                        "CovenantInfluenceRank",
                                        "CovenantPowerRank",
                                        "CovenantTaxesSimple",
                                        "CovenantTaxes",
                                        "CovenantTaxesVerbose",
                                        "CovenantHas",
                                        "CovenantOffers",
                                        "SubmenuName",
                                        "TextFile",
                                        "TextFileDirect",
                                        "RecruitSkills",
                                        "HelpTopic",
                                        "HelpTopicTitle",
                                        "TomesOnBookshelf",
                                        "ShortestTimeQuestTitle",
                                        "ShortestTimeQuestTime",
                                        "Text",
                                        "RelationWithPlayerCovenant",
                                        "VirtualKeyRealKeyName",
                                        "BagCapacity",
                                        "IdentifyAll",
                                        "HotKey",
                                        "NamedHotKey",
                                        "MilitaryWinProgress",
                                        "MilitaryWinRemaining",
                                        "DiplomaticWinProgress",
                                        "DiplomaticWinRemaining",
                                        "AllianceWinProgress",
                                        "AllianceWinRemaining",
                                        "RaidingCovenant",
                                        "RumorText",
                                        "WonGameText",
                                        "LostGameText"};
static_assert(sizeof(kTextSourceNames) / sizeof(kTextSourceNames[0]) == UITextSource::Count);

// No count check here: fill reads UIColorSource::Count and UIMode::Count entries from these two
// arrays, so each must hold at least that many names.
const char* const kColorSourceNames[] = {"None", "EntityClass", "Covenant"};
const char* const kModeNames[] = {"Normal", "IncreaseSkill"};
// The literal 10 is also the count passed to the table built in statConversionTypeTable; the
// assert ties the array to it.
const char* const kStatConversionNames[] = {
    "None",    "Money",          "MoneyShort",  "CovenantMoney",
    "Float",   "TimeInTwoStats", "MonsterType", "MonsterTypeAtPlayerLevel",
    "Percent", "Level"};
static_assert(sizeof(kStatConversionNames) / sizeof(kStatConversionNames[0]) == 10);

// These start empty and hold names only after fillUIValueTables; the accessors below hand out
// references to them.
EnumNameTable g_conditions;
EnumNameTable g_entities;
EnumNameTable g_textSources;
EnumNameTable g_colorSources;
EnumNameTable g_modes;

// The table keeps its own std::string copies of the names. assign replaces any earlier contents,
// so filling twice leaves one copy of each name, not two. The default is always index 0, the first
// name: "None" for conditions, text sources and colour sources, "PlayerServer" for entities,
// "Normal" for modes.
void fill(EnumNameTable& table, const char* name, const char* const* names, int count)
{
    table.tableName = name;
    table.defaultValue = 0;
    table.names.assign(static_cast<size_t>(count), std::string());
    for (int i = 0; i < count; ++i) {
        table.names[static_cast<size_t>(i)] = names[i];
    }
}

// With no reader, the name goes to lookupEnumName and that function decides what an unknown name
// gives. With a reader, find yields the index or a negative number. An unknown name prints a
// warning at debug level 3 that names the reader's location, the table and the name, then returns
// defaultValue. So an unknown condition read from a file becomes 0, "None", rather than an error.
int lookupIn(const EnumNameTable& table, std::string_view name, const TextReader* reader)
{
    if (!reader) {
        return lookupEnumName(table, name);
    }
    int found = table.find(name);
    if (found >= 0) {
        return found;
    }
    // The name is printed with %.*s and its size because a string_view need not end in a null
    // character.
    debugPrint(3, "%s: Unknown %s name %.*s\n", reader->location().c_str(), table.tableName.c_str(),
               static_cast<int>(name.size()), name.data());
    return table.defaultValue;
}

} // namespace

// Must run before any lookup against these five tables. The order of the five calls does not
// matter, since each fills a separate table.
void fillUIValueTables()
{
    fill(g_conditions, "UICondition", kConditionNames, UICondition::Count);
    fill(g_entities, "UIEntity", kEntityNames, UIEntity::Count);
    fill(g_textSources, "UITextSource", kTextSourceNames, UITextSource::Count);
    fill(g_colorSources, "UIColorSource", kColorSourceNames, UIColorSource::Count);
    fill(g_modes, "UIMode", kModeNames, UIMode::Count);
}

// Frees the name storage through shrink_to_fit. tableName and defaultValue stay set, so a later
// fillUIValueTables restores the tables fully. The stat conversion table and the text orientation
// table are not touched.
void clearUIValueTables()
{
    for (EnumNameTable* table : {&g_conditions, &g_entities, &g_textSources, &g_colorSources, &g_modes}) {
        table->names.clear();
        table->names.shrink_to_fit();
    }
}

// A reference taken here stays valid across fill and clear, but the names seen through it change
// with those calls.
const EnumNameTable& uiConditionTable()
{
    return g_conditions;
}
const EnumNameTable& uiEntityTable()
{
    return g_entities;
}
const EnumNameTable& uiTextSourceTable()
{
    return g_textSources;
}
const EnumNameTable& uiColorSourceTable()
{
    return g_colorSources;
}
const EnumNameTable& uiModeTable()
{
    return g_modes;
}

// Built from the array on the first call, with default 0 ("None"). C++ initialises a
// function-local static once, even when first called from several threads.
const EnumNameTable& statConversionTypeTable()
{
    static const EnumNameTable table("StatConversionType", kStatConversionNames, 10, 0);
    return table;
}

// The five UI lookups differ only in the table they pass; reader may be null, which sends the name
// to lookupEnumName with no location.
int lookupUICondition(std::string_view name, const TextReader* reader)
{
    return lookupIn(g_conditions, name, reader);
}
int lookupUIEntity(std::string_view name, const TextReader* reader)
{
    return lookupIn(g_entities, name, reader);
}
int lookupUITextSource(std::string_view name, const TextReader* reader)
{
    return lookupIn(g_textSources, name, reader);
}
int lookupUIColorSource(std::string_view name, const TextReader* reader)
{
    return lookupIn(g_colorSources, name, reader);
}
int lookupUIMode(std::string_view name, const TextReader* reader)
{
    return lookupIn(g_modes, name, reader);
}
// Uses the graphics system's own table, so its names are not listed in this file, but an unknown
// orientation is reported and defaulted in the same way as the others.
int lookupTextOrientation(std::string_view name, const TextReader* reader)
{
    return lookupIn(GraphicsSystem::getTextOrientationTable(), name, reader);
}
