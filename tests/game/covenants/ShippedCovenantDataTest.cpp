/*
 * Checks the covenant data that ships with the game against the rules the covenant code depends
 * on. The fixture builds on CovenantTestData, whose database, data, log and loaded state the tests
 * read, and adds a Localization loaded with the default language so that texts written as $$Key$$
 * can be checked for a translation. Most tests first assert that loading succeeded, then walk the
 * loaded covenant definitions and traits, the raw database entries and their fields, and the
 * GameSystem rules. They check counts, the ordering of paired values, that cross references
 * resolve and agree both ways, that texts are translated keys, and that every field key is one the
 * loaders read.
 */
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtil.h"
#include "game/covenants/CovenantBase.h"
#include "game/covenants/CovenantDefinition.h"
#include "game/covenants/CovenantTestData.h"
#include "game/covenants/CovenantTrait.h"
#include "game/definitions/DefinitionReader.h"

#include "game/definitions/MonsterType.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

class ShippedCovenantData : public CovenantTestData {
protected:
    // The language is loaded once per test so isTranslatedKey can look keys up without any further
    // setup.
    ShippedCovenantData() { localization.load(Localization::kDefaultLanguage); }

    // Every entry of a database type, templates included.
    std::vector<const DatabaseEntry*> entriesOfType(DatabaseEntryType type) const
    {
        // Matching on getTypeInherited means an entry that takes its Type from a base entry still
        // counts, so base-only templates are returned as well.
        std::vector<const DatabaseEntry*> out;
        for (int i = 0; i < database.getEntryCount(); ++i) {
            const DatabaseEntry* e = database.getEntryAt(i);
            if (e->getTypeInherited() == toIndex(type))
                out.push_back(e);
        }
        return out;
    }
    // Linear, case-insensitive search of the loaded traits by name. It returns nullptr when no
    // trait matches, and callers treat that as a broken reference.
    const CovenantTrait* trait(std::string_view name) const
    {
        for (const auto& t : data->getCovenantTraits())
            if (equalsNoCase(t.name, name))
                return t.definition;
        return nullptr;
    }
    // A "$$Key$$" text whose key has a translation.
    bool isTranslatedKey(const std::string& text) const
    {
        // Needs at least five characters, which is two markers around a one-character key, and
        // uses rfind at position 0 as a prefix test. For "$$MoodCalm$$" (size 12) the key is
        // substr(2, 8), which is "MoodCalm".
        if (text.size() < 5 || text.rfind("$$", 0) != 0 || text.substr(text.size() - 2) != "$$")
            return false;
        std::string key = text.substr(2, text.size() - 4);
        // A key that still holds "$$" means two keys were run together, so it is rejected before
        // the lookup.
        return key.find("$$") == std::string::npos && localization.findTranslation(key) != nullptr;
    }

    Localization localization;
};

} // namespace

TEST_F(ShippedCovenantData, StartsUpCleanWithHumanLast)
{
    ASSERT_TRUE(loaded);
    // Any captured log line at level 2 or above fails the test, and its text is printed.
    for (const LogCapture::Line& line : log.lines())
        EXPECT_LT(line.level, 2) << line.text;
    // The summary line written by the loader must report the same counts the checks below expect.
    EXPECT_TRUE(log.contains("6 covenant definitions, 11 covenant traits"));
    const auto& definitions = data->getCovenantDefinitions();
    ASSERT_EQ(definitions.size(), 6u);
    // Human must be the last definition, at index 5, and is the only one allowed an empty short
    // name.
    EXPECT_EQ(definitions.back().name, "Human");
    EXPECT_EQ(data->findCovenantDefinition("Human"), 5);
    EXPECT_EQ(definitions.back().definition->shortName, "");
    EXPECT_EQ(data->getCovenantTraits().size(), 11u);

    // Four personalities at difficulty 0 fill a Normal world's computer covenants.
    int easy = 0;
    // The loop stops one short of the end, which is Human, so only computer personalities are
    // counted. Each bool adds 0 or 1.
    for (size_t i = 0; i + 1 < definitions.size(); ++i)
        easy += definitions[i].definition->MinDifficultyLevel == 0;
    EXPECT_EQ(easy, data->rules().maxAiCovenants);
}

TEST_F(ShippedCovenantData, DefinitionRules)
{
    ASSERT_TRUE(loaded);
    const auto& definitions = data->getCovenantDefinitions();
    for (size_t i = 0; i < definitions.size(); ++i) {
        const CovenantDefinition& d = *definitions[i].definition;
        const std::string& name = definitions[i].name;
        DefinitionReader r(definitions[i].entry);
        // Every covenant must state a starting relation toward each other covenant. The j == i
        // case is skipped because a covenant has no relation to itself.
        for (size_t j = 0; j < definitions.size(); ++j)
            if (j != i) {
                EXPECT_TRUE(r.has("StartingRelation" + definitions[j].name))
                    << name << " " << definitions[j].name;
            }
        if (name != "Human") {
            EXPECT_FALSE(d.shortName.empty()) << name;
        }

        // Traits: all loaded, no two in conflict, at most half of them drawn.
        std::vector<const CovenantTrait*> listed;
        // Trait names are resolved through trait(). Missing ones are reported and left out, so the
        // conflict check below only sees real traits.
        for (const std::string& t : d.traits) {
            const CovenantTrait* found = trait(t);
            EXPECT_NE(found, nullptr) << name << " " << t;
            if (found)
                listed.push_back(found);
        }
        for (const CovenantTrait* t : listed)
            EXPECT_FALSE(t->conflictsWithAny(listed)) << name << " " << t->getEntryName();
        // With 11 traits loaded, NumTraits may be at most 5: 5 × 2 = 10 ≤ 11, while 6 × 2 = 12
        // fails.
        EXPECT_LE(d.NumTraits * 2, static_cast<int>(data->getCovenantTraits().size())) << name;

        // Moods.
        ASSERT_FALSE(d.moodMaxValues.empty()) << name;
        // The mood thresholds must be ascending and paired one-to-one with the mood names, and the
        // top threshold must lie above 100.
        EXPECT_TRUE(std::is_sorted(d.moodMaxValues.begin(), d.moodMaxValues.end())) << name;
        EXPECT_EQ(d.moodMaxValues.size(), d.moodNames.size()) << name;
        EXPECT_GT(d.moodMaxValues.back(), 100.0f) << name;
        for (const std::string& mood : d.moodNames)
            EXPECT_TRUE(isTranslatedKey(mood)) << name << " " << mood;

        // Start items and colour.
        EXPECT_FALSE(d.baseStartItems.empty()) << name;
        // Each start item must resolve and be of the Item type, counting types inherited from a
        // base entry.
        for (const DatabaseEntry* item : d.baseStartItems) {
            ASSERT_NE(item, nullptr) << name;
            EXPECT_EQ(item->getTypeInherited(), toIndex(DatabaseEntryType::Item)) << name;
        }
        EXPECT_GE(parseColorType(r.getString("Color"), -1), 0) << name;

        // Every Min/Max pair the covenant code rolls is ordered.
        for (const std::string& key : CovenantDefinition::loadedKeys()) {
            // Each key containing "Min" has its first "Min" swapped for "Max". For example,
            // RelationChangeMinDemand pairs with RelationChangeMaxDemand. Keys whose partner is
            // not a loaded key are skipped.
            size_t at = key.find("Min");
            if (at == std::string::npos)
                continue;
            std::string maxKey = key;
            maxKey.replace(at, 3, "Max");
            const auto& keys = CovenantDefinition::loadedKeys();
            if (std::find(keys.begin(), keys.end(), maxKey) != keys.end()) {
                EXPECT_LE(r.getFloat(key), r.getFloat(maxKey)) << name << " " << key;
            }
        }

        // Every diplomacy response has lines, each a translated text key.
        for (int response = 1; response < kCovenantResponseCount; ++response) {
            std::vector<std::string> lines =
                r.getStringList("DiplomacyTextResponse" + getCovenantResponseName(response));
            EXPECT_FALSE(lines.empty()) << name << " " << response;
        }
        // Every field starting with DiplomacyTextResponse is checked, including the
        // relation-suffixed variants, and each of its items must be a translated key.
        for (const DatabaseField& field : definitions[i].entry->getFields())
            if (field.key.rfind("DiplomacyTextResponse", 0) == 0) {
                for (std::string_view line : field.items)
                    EXPECT_TRUE(isTranslatedKey(std::string(line)))
                        << name << " " << field.key << " " << line;
            }
    }
}

TEST_F(ShippedCovenantData, TraitRules)
{
    ASSERT_TRUE(loaded);
    for (const auto& loaded : data->getCovenantTraits()) {
        const CovenantTrait& t = *loaded.definition;
        EXPECT_TRUE(isTranslatedKey(t.name)) << loaded.name;
        EXPECT_TRUE(isTranslatedKey(t.description)) << loaded.name;
        // Conflicts must be mutual: the named trait's own conflictingTrait must point back at this
        // trait's entry.
        if (t.conflictingTrait) {
            const CovenantTrait* other = trait(t.conflictingTrait->getName());
            ASSERT_NE(other, nullptr) << loaded.name;
            EXPECT_EQ(other->conflictingTrait, loaded.entry) << loaded.name;
        }
        // A StatusEffect key on the entry must resolve to an entry of the StatusEffect type.
        if (DefinitionReader(loaded.entry).has("StatusEffect")) {
            ASSERT_NE(t.statusEffect, nullptr) << loaded.name;
            EXPECT_EQ(t.statusEffect->getTypeInherited(), toIndex(DatabaseEntryType::StatusEffect))
                << loaded.name;
        }
    }
    for (int kind = 0; kind < kCovenantMultiplierCount; ++kind)
        EXPECT_TRUE(isTranslatedKey(getCovenantMultiplierName(kind, true))) << kind;
    for (int treaty = 0; treaty < kCovenantTreatyCount; ++treaty) {
        EXPECT_TRUE(isTranslatedKey(data->getTreatyDescription(treaty))) << treaty;
        std::string colored = data->getColoredTreatyName(treaty);
        // The first five characters of the coloured name are dropped, and what remains must be
        // exactly a translated $$Key$$.
        EXPECT_TRUE(isTranslatedKey(colored.substr(5))) << colored;
    }
    for (int route = 0; route < kTradeRouteCount; ++route) {
        EXPECT_TRUE(isTranslatedKey(data->getTradeRouteDescription(route))) << route;
        EXPECT_TRUE(isTranslatedKey(data->getColoredTradeRouteName(route).substr(5))) << route;
    }
}

TEST_F(ShippedCovenantData, EveryKeyIsOneTheLoadersRead)
{
    ASSERT_TRUE(loaded);
    // Keys are compared in lower case, so the case a data file uses does not matter.
    std::set<std::string> covenantKeys;
    for (const std::string& key : CovenantDefinition::loadedKeys())
        covenantKeys.insert(toLowerCopy(key));
    // One StartingRelation key is accepted for each loaded covenant name.
    for (const auto& d : data->getCovenantDefinitions())
        covenantKeys.insert(toLowerCopy("StartingRelation" + d.name));
    // Each response key is accepted bare and with every relation name from the rules appended.
    for (int response = 1; response < kCovenantResponseCount; ++response) {
        std::string key = "DiplomacyTextResponse" + getCovenantResponseName(response);
        covenantKeys.insert(toLowerCopy(key));
        for (const GameRules::RelationName& relation : data->rules().relationNames)
            covenantKeys.insert(toLowerCopy(key + relation.name));
    }
    // Traits accept a fixed set of keys plus one CovMult key per multiplier kind, built with the
    // one-argument form of the name.
    std::set<std::string> traitKeys = {"name", "desc", "texturename", "statuseffect", "conflictingtrait"};
    for (int kind = 0; kind < kCovenantMultiplierCount; ++kind)
        traitKeys.insert(toLowerCopy("CovMult" + getCovenantMultiplierName(kind)));
    // Keys allowed on any entry, whatever its type.
    const std::set<std::string> entryKeys = {"type", "base", "baseonly"};

    // The lambda also requires at least one entry of the type, so the test cannot pass with no
    // data at all.
    auto check = [&](DatabaseEntryType type, const std::set<std::string>& known) {
        std::vector<const DatabaseEntry*> entries = entriesOfType(type);
        EXPECT_FALSE(entries.empty());
        for (const DatabaseEntry* e : entries)
            for (const DatabaseField& field : e->getFields()) {
                std::string key = toLowerCopy(field.key);
                EXPECT_TRUE(known.count(key) || entryKeys.count(key)) << e->getName() << ": " << field.key;
            }
    };
    check(DatabaseEntryType::Covenant, covenantKeys);
    check(DatabaseEntryType::CovenantTrait, traitKeys);

    // The template sets every tuning key, so a personality reads no silent 0.
    const DatabaseEntry* base = database.findEntry("CovenantPersonalityBase");
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->isBaseOnly());
    const std::set<std::string> notOnTemplate = {"shortname", "smallcrestname", "crestname", "trait"};
    for (const std::string& key : CovenantDefinition::loadedKeys())
        if (!notOnTemplate.count(toLowerCopy(key))) {
            EXPECT_NE(base->findOwnField(key), nullptr) << key;
        }
    // These three tuning values must be at least 1 on the template.
    for (const char* key : {"MinComparisionGold", "MinComparisionInfluence", "MinComparisionCrystals"})
        EXPECT_GE(DefinitionReader(base).getInt(key), 1) << key;
}

TEST_F(ShippedCovenantData, RelationNamesFitTheRelationScale)
{
    ASSERT_TRUE(loaded);
    std::vector<int> thresholds;
    // Each RelationName item is turned into its leading integer threshold. The thresholds must
    // rise, and the last must exceed 100.
    for (const std::string& item :
         DefinitionReader(database.findEntry("GameSystem")).getStringList("RelationName"))
        thresholds.push_back(textToInt(item));
    ASSERT_FALSE(thresholds.empty());
    EXPECT_TRUE(std::is_sorted(thresholds.begin(), thresholds.end()));
    EXPECT_GT(thresholds.back(), 100);
    // These pin the bands the thresholds produce: 0 falls in Hated, 50 in Neutral and 100 in
    // Allied.
    EXPECT_EQ(data->getRelationName(50), "Neutral");
    EXPECT_EQ(data->getRelationName(0), "Hated");
    EXPECT_EQ(data->getRelationName(100), "Allied");

    // A band's lines answer for the band, whatever brought the covenant
    // there: a war declared is enough to be hated, so a hated covenant's
    // refusal accuses the player of no broken treaty or word.
    for (const auto& slot : data->getCovenantDefinitions()) {
        // Each hated refusal line is translated, then searched for the blame phrases. find is
        // case-sensitive, so only those exact spellings are caught.
        for (const std::string& key :
             DefinitionReader(slot.entry).getStringList("DiplomacyTextResponseOfferBadHated")) {
            const std::string line = localization.translateCopy(key);
            for (const char* blame : {"oath", "your word", "betray"})
                EXPECT_EQ(line.find(blame), std::string::npos) << slot.name << ": " << line;
        }
    }
}

TEST_F(ShippedCovenantData, PersonalitiesLoadTheirStance)
{
    ASSERT_TRUE(loaded);
    const CovenantDefinition* ironbound = data->getCovenantDefinition(definitionIndex("Ironbound"));
    const CovenantDefinition* gilded = data->getCovenantDefinition(definitionIndex("GildedScale"));
    const CovenantDefinition* human = data->getCovenantDefinition(definitionIndex("Human"));
    ASSERT_TRUE(ironbound && gilded && human);
    const int hard = static_cast<int>(CovenantDifficultyLevel::Hard);
    // familyValue reads the Hard-difficulty value. Human gets 20 because it inherits the
    // template's value.
    EXPECT_FLOAT_EQ(CovenantDefinition::familyValue(ironbound->RelationStartRaid, hard), 40.0f);
    EXPECT_FLOAT_EQ(CovenantDefinition::familyValue(human->RelationStartRaid, hard), 20.0f); // the template's
    EXPECT_EQ(ironbound->getTraitName(0), "TraitWarlike");
    EXPECT_EQ(ironbound->NumTraits, 2);
    EXPECT_EQ(human->NumTraits, 0);
    EXPECT_EQ(ironbound->color, parseColorType("Red"));
    EXPECT_EQ(human->color, parseColorType("LightBlue"));
    EXPECT_EQ(ironbound->MaxWarTime, GameTime(1, 0, 0, 0.0f));

    // Curves over relation 0 … 100.
    EXPECT_FLOAT_EQ(human->DemandChance.at(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(human->DemandChance.at(100.0f), 0.1f);
    EXPECT_GT(gilded->TradeChance.at(0.0f), human->TradeChance.at(0.0f));
    EXPECT_FLOAT_EQ(gilded->getRelationForTradeRoute(static_cast<int>(TradeRoute::Tiny)), 35.0f);
    EXPECT_EQ(human->getMoodName(50.0f), "$$MoodCalm$$");
    EXPECT_EQ(human->getMoodName(100.0f), "$$MoodDevoted$$");

    // Rolls stay within their pairs; starting relations as set.
    for (int i = 0; i < 20; ++i) {
        float r = ironbound->rollRelationChangeDemand();
        EXPECT_GE(r, ironbound->RelationChangeMinDemand);
        EXPECT_LE(r, ironbound->RelationChangeMaxDemand);
        int level = ironbound->rollStartRecruitLevel(20);
        EXPECT_GE(level, 14);
        EXPECT_LE(level, 20);
    }
    // Starting relations are directional and per covenant, read from the StartingRelation keys.
    EXPECT_FLOAT_EQ(ironbound->getStartingRelation(definitionIndex("Human")), 40.0f);
    EXPECT_FLOAT_EQ(gilded->getStartingRelation(definitionIndex("Human")), 55.0f);
    EXPECT_FLOAT_EQ(ironbound->getStartingRelation(definitionIndex("GildedScale")), 45.0f);
    EXPECT_GT(ironbound->getStartMoney(10), 0);
    EXPECT_EQ(ironbound->baseStartItems.size(), 3u);
}

TEST_F(ShippedCovenantData, RaidContinuationValuesPointTheRightWay)
{
    // Reasons to go home lower the continuation value, winning raises it.
    for (const auto& loaded : data->getCovenantDefinitions()) {
        const CovenantDefinition* d = loaded.definition;
        // Human and any definition that did not load are skipped, so only computer personalities
        // are held to these signs.
        if (!d || loaded.name == "Human")
            continue;
        // Every change that is a reason to stop must be negative, and both winning changes must be
        // positive.
        for (float toStop :
             {d->StopRaidChanceChangeLifeStoneDanger, d->StopRaidChanceChangeLifeStoneThreatened,
              d->StopRaidChanceChangeLifeStoneDamaged, d->StopRaidChanceChangeLosingRaid,
              d->StopRaidChanceChangeLosingRaidBadly, d->StopRaidChanceChangeBeingRaided,
              d->StopRaidChanceChangeMediumRaid, d->StopRaidChanceChangeLongRaid})
            EXPECT_LT(toStop, 0.0f) << loaded.name;
        // The two sums below start from a continuation value of 1.0. For example, a
        // LifeStoneDanger change of -1.0 leaves 0.0, and WinningRaidWell 0.3 with LongRaid -1.3
        // also leaves 0.0, both within the 0.01 slack.
        EXPECT_GT(d->StopRaidChanceChangeWinningRaid, 0.0f) << loaded.name;
        EXPECT_GT(d->StopRaidChanceChangeWinningRaidWell, 0.0f) << loaded.name;
        // A stone in danger alone ends a raid.
        EXPECT_LE(1.0f + d->StopRaidChanceChangeLifeStoneDanger, 0.01f) << loaded.name;
        // Past the long-raid time even a raid going well ends.
        EXPECT_LE(1.0f + d->StopRaidChanceChangeWinningRaidWell + d->StopRaidChanceChangeLongRaid, 0.01f)
            << loaded.name;
        // The medium-raid time must come before the long-raid time, or the two changes would apply
        // in the wrong order.
        EXPECT_LT(d->MediumRaidTime, d->LongRaidTime) << loaded.name;
    }
}

// What the covenant houses, guards and recruits need of the shipped data.
TEST_F(ShippedCovenantData, HouseGuardAndRecruitRules)
{
    ASSERT_TRUE(loaded);
    // Every guard item hires a type that can stand guard.
    int guards = 0;
    // Every database entry is scanned. An entry without a GuardType yields an empty string and is
    // skipped.
    for (int i = 0; i < database.getEntryCount(); ++i) {
        const DatabaseEntry* e = database.getEntryAt(i);
        const std::string type = database.getString(e, "GuardType");
        if (type.empty())
            continue;
        // The named monster type must exist and be able to stand guard. At least three such guard
        // items are required.
        const MonsterType* monster = data->findMonsterType(type);
        ASSERT_NE(monster, nullptr) << e->getName() << " names " << type;
        EXPECT_TRUE(monster->guardCapable) << e->getName() << " names " << type;
        ++guards;
    }
    EXPECT_GE(guards, 3);

    const DatabaseEntry* rules = database.findEntry("GameSystem");
    ASSERT_NE(rules, nullptr);
    // The GameSystem rules must list exactly four pedestal offsets.
    EXPECT_EQ(database.getStringList(rules, "PedestalOffset").size(), 4u);

    // The pedestal's model tags the place its relic hangs; the stone heals
    // through an effect that exists.
    const DatabaseEntry* pedestal = database.findEntry("ObjectPedestal");
    ASSERT_NE(pedestal, nullptr);
    // The pedestal's model file is read line by line. The text between the first and last quote of
    // the last "tags " line is kept, so tags "a.tag" gives a.tag. An unreadable file leaves tags
    // empty and fails the assert.
    const std::string model = gameDataPath(database.getString(pedestal, "ModelName"));
    std::ifstream mdl(model);
    std::string line, tags;
    while (std::getline(mdl, line))
        if (line.rfind("tags ", 0) == 0)
            tags = line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1);
    ASSERT_FALSE(tags.empty()) << model;
    // The tag file is resolved relative to the model's directory. relic becomes true once any line
    // starts with "tag_relic ".
    std::ifstream tagFile(std::filesystem::path(model).parent_path() / tags);
    bool relic = false;
    while (std::getline(tagFile, line))
        relic = relic || line.rfind("tag_relic ", 0) == 0;
    EXPECT_TRUE(relic) << tags;
    const DatabaseEntry* stone = database.findEntry("ObjectLifestone");
    ASSERT_NE(stone, nullptr);
    // The lifestone's UseStatusEffect must name an existing entry.
    EXPECT_NE(database.findEntry(database.getString(stone, "UseStatusEffect")), nullptr);

    // Both recruit enhancements for every class a covenant recruits.
    for (int c = 0; c < 4; ++c) {
        const std::string cls = getCharacterClassTypeName(c);
        for (const char* kind : {"Hero", "Basic"})
            EXPECT_NE(database.findEntry(std::string("EnhancementRecruit") + kind + cls), nullptr)
                << kind << cls;
    }
    // Human is included here: every definition needs a positive GenericValueChunkPercent.
    for (const auto& d : data->getCovenantDefinitions())
        EXPECT_GT(d.definition->GenericValueChunkPercent, 0.0f) << d.name;
}
