/*
 * Checks the texts that quests build for the player: titles, descriptions, progress lines, target
 * lines, level names and item names. Most tests use the fixture data, and one uses the shipped
 * game data. Each test fills the fields a roll reads (npcs, setUpType, setUpTargets), calls the
 * fixture's roll for a quest type, then compares the text methods' output with exact strings or,
 * through has, with substrings. The QuestTexts constructor marks two definitions as needing a
 * monster type before any test body runs, and the Recruit empty-slot check depends on that. The
 * last test also checks that building texts leaves every Random stream's state unchanged.
 */
#include "QuestFixture.h"

#include "game/definitions/Money.h"
#include "game/quests/QuestDefinition.h"

namespace {

// Fixture for the text tests on the fixture database. Each test asserts loaded first, because the
// constructor's changes and every roll need the data.
class QuestTexts : public QuestFixture {
protected:
    // Runs before each test body, so every QuestTexts test sees KillMonsters and Recruit with
    // needsMonsterType set. The loaded check keeps a failed load from touching data.
    QuestTexts()
    {
        // Kill quests name their monster type in the progress line.
        if (loaded)
            for (QuestType t : {QuestType::KillMonsters, QuestType::Recruit})
                data->getQuestDefinition(toIndex(t))->needsMonsterType = true;
    }
    // Builds the shared kill quest: a GoblinScout KillMonsters roll with two kills. With the
    // rolled goal of 5, the progress reads 5 − 2 = 3 left.
    void makeKillMonsters(TestQuest& q)
    {
        q.setUpType = monster("GoblinScout");
        roll(q, QuestType::KillMonsters);
        // Set after the roll, so this is the count the text methods read.
        q.progress = 2;
    }
    // Substring test for descriptions whose other parts, such as rewards and trailing lines, are
    // not pinned by the check.
    static bool has(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }
    // Passed as the current time to every getDescription call, so the time-left figures in the
    // expected strings stay fixed.
    const GameTime eight{0, 8, 0, 0.0f};
};

// Title and description up to the quest level of every type, rolled as the
// golden rolls (GoblinScout; Grabnak as the second target of the list types;
// three town NPCs; no translations, so NPC type keys lose their markers).
struct GoldenText {
    // Quest type to roll, also named in the scoped trace when a row fails.
    QuestType type;
    // Expected getTitle(false, -1); a player level of -1 matches no quest level, so no in-level
    // prefix appears.
    const char* title;
    // Expected description up to, but not including, its first blank line, so the reward and
    // everything after it are not compared.
    const char* head;
};

// The golden test rolls each row on a fresh TestQuest, in table order. The row count is pinned
// there, so adding or removing a row means changing that count too.
const GoldenText kGoldenTexts[] = {
    {QuestType::BossKnight, "$$QuestTitleTuren~<^c007Goblin Scout^c145@@>~$$",
     "Kill ^c007Goblin Scout^c145.$$QuestTextTuren~<^c007Goblin Scout^c145@@>~$$\nTime left: 19.7 "
     "minutes\nLocation: ^c002Level5^c145\nQuest level: 10"},
    {QuestType::BossLord, "$$QuestTitleShankar~<^c007Goblin Scout^c145@@>~$$",
     "Kill ^c007Goblin Scout^c145.$$QuestTextShankar~<^c007Goblin Scout^c145@@>~$$\nTime left: 19.7 "
     "minutes\nLocation: ^c002Level6^c145\nQuest level: 10"},
    {QuestType::BossPrince, "$$QuestTitleCiglio~<^c007Goblin Scout^c145@@>~$$",
     "Kill ^c007Goblin Scout^c145.$$QuestTextCiglio~<^c007Goblin Scout^c145@@>~$$\nTime left: 19.7 "
     "minutes\nLocation: ^c002Level7^c145\nQuest level: 10"},
    {QuestType::BossKing, "$$QuestTitleDraaien~<^c007Goblin Scout^c145@@>~$$",
     "Kill ^c007Goblin Scout^c145.$$QuestTextDraaien~<^c007Goblin Scout^c145@@>~$$\nTime left: 19.7 "
     "minutes\nLocation: ^c002Level8^c145\nQuest level: 10"},
    {QuestType::KillMonsters, "$$QuestTitleKillMonsters~<5@@Goblin Scouts@@>~$$",
     "$$QuestFixtureText0~<Goblin Scouts@@>~$$  Kill 5 Goblin Scouts.\nTime left: 11.7 minutes\nKnown "
     "location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::UniqueMonsterSpotted, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "$$QuestFixtureText0$$Kill 1 Goblin Scout.\nTime left: 19.7 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::Assassin, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "$$QuestFixtureText0~<Goblin Scouts@@>~$$\nTime left: 19.7 minutes\nKnown location: "
     "^c002Level0^c145\nQuest level: 10"},
    {QuestType::MonsterQuestItem, "$$QuestTitleMonsterQuestItem~<5@@Goblin Scout@@Goblin Ears@@>~$$",
     "$$QuestFixtureText0~<5@@Goblin Scouts@@Goblin Ears@@>~$$\nTime left: 11.7 minutes\nKnown location: "
     "^c002Level3^c145 (Goblin Scouts anywhere drop them)\nQuest level: 10"},
    {QuestType::LevelQuestItem, "$$QuestTitleLevelQuestItem~<3@@Relics@@>~$$",
     "$$QuestFixtureText0~<3@@Relics@@>~$$\nTime left: 11.7 minutes\n^c002Level3^c145\nQuest level: 10"},
    {QuestType::TownTraps, "$$QuestTitleKillMonsters~<3@@Goblin Scouts@@>~$$",
     "Kill 3 Goblin Scouts.\nTime left: 12.8 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::Recruit, "$$QuestTitleRecruit$$",
     "$$QuestTextRecruit~<Thermund@@8th@@Mage@@>~$$\nTime left: 11.7 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::KillMonsterGroup, "$$QuestTitleMonsterGroup~<Goblin Scout@@>~$$",
     "$$QuestFixtureText0~<Goblin Scout@@>~$$Kill Goblin Scout\nKill ^c005Grabnak^c145 (goblin warlord)"},
    {QuestType::RescueNpc, "$$QuestTitleRescueNpc~<Thermund@@>~$$",
     "$$QuestFixtureText0$$Kill 1 Goblin Scout.\nTime left: 19.7 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::ClearLevel, "$$QuestTitleClearLevel~<3@@^c002Level3^c145@@>~$$",
     "$$QuestFixtureText0~<^c002Level3^c145@@3@@>~$$\nTime left: 11.7 minutes\n^c002Level3^c145\nQuest "
     "level: 10"},
    {QuestType::ScoutLocation, "$$QuestTitleScoutLocation~<^c002Level3^c145@@>~$$",
     "$$QuestFixtureText0$$Kill 1 Goblin Scout.\nTime left: 19.7 minutes\n^c002Level3^c145\nQuest level: 10"},
    {QuestType::Delivery, "$$QuestTitleDelivery~<Thermund@@>~$$",
     "$$QuestFixtureText0$$Kill 1 Goblin Scout.\nTime left: 19.7 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::CrystalGain, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "Kill 1 Goblin Scout.\nTime left: 12.8 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::CrystalLoss, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "Kill 1 Goblin Scout.\nTime left: 12.8 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::InfluenceGain, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "Kill 1 Goblin Scout.\nTime left: 12.8 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::InfluenceLoss, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "Kill 1 Goblin Scout.\nTime left: 12.8 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::Uprising, "$$QuestTitleUprising~<Goblin Scouts@@>~$$",
     "$$QuestFixtureText0~<Goblin Scouts@@>~$$\nTime left: 11.7 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::Renegade, "$$QuestTitleRenegade~<Thermund@@>~$$",
     "$$QuestMalePronounRenegade1$$$$QuestMalePronounRenegade2$$$$QuestFixtureText0~<Thermund@@he@@Goblin "
     "Scouts@@>~$$\nTime left: 19.7 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::RenegadeAttack, "$$QuestTitleRenegade~<Thermund@@>~$$",
     "$$QuestMalePronounRenegadeAttack1$$$$QuestMalePronounRenegadeAttack2$$$$QuestFixtureText0~<Thermund@@"
     "he@@Goblin Scouts@@>~$$\nTime left: 19.7 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::GhostRevenge, "$$QuestTitleGhostRevenge~<Thermund@@>~$$",
     "$$QuestFixtureText0~<Thermund@@a@@Goblin Scout@@^c002Level3^c145@@>~$$\nTime left: 19.7 minutes\nKnown "
     "location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::Revenge, "$$QuestTitleRevenge~<Thermund@@QuestFixtureText0@@>~$$",
     "$$QuestTextRevenge~<Thermund@@a@@QuestFixtureText0@@Goblin Scout@@>~$$\nTime left: 19.7 minutes\nKnown "
     "location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::War, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "Kill 1 Goblin Scout.\nTime left: 12.8 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::Escort, "$$QuestTitleEscort~<Thermund@@>~$$",
     "$$QuestFixtureText0~<Thermund@@^c002Level3^c145@@^c002Level4^c145@@>~$$\nTime left: 19.7 "
     "minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::TreasureMap, "$$QuestTitleTreasureMap$$",
     "$$QuestFixtureText0$$Kill 1 Goblin Scout.\nTime left: 12.8 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::MonsterQuest, "$$QuestTitleKillMonsters~<5@@Goblin Scouts@@>~$$",
     "$$QuestFixtureText0~<Goblin Scouts@@5@@>~$$\nTime left: 11.2 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::PoisonedSupply, "$$QuestTitlePoisonedSupply~<QuestFixtureText0@@>~$$",
     "$$QuestTextPoisonedSupply~<QuestFixtureText0@@3@@Relics@@>~$$\nTime left: 11.7 minutes\nKnown "
     "location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::DeadlyPoison, "$$QuestTitleDeadlyPoison~<Mara (NpcTypeApothecary)@@>~$$",
     "$$QuestTextDeadlyPoison~<Mara (NpcTypeApothecary)@@5@@Goblin Scouts@@Goblin Ears@@>~$$\nTime left: "
     "11.7 "
     "minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::Petrify, "$$QuestTitlePetrify~<Mara (NpcTypeApothecary)@@>~$$",
     "$$QuestTextPetrify~<Mara (NpcTypeApothecary)@@5@@Goblin Scouts@@Goblin Ears@@>~$$\nTime left: 11.7 "
     "minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::Plague, "$$QuestTitlePlague$$",
     "$$QuestFixtureText0~<5@@Goblin Scouts@@Goblin Ears@@>~$$\nTime left: 11.7 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::NewNpc, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "Kill 1 Goblin Scout.\nTime left: 12.8 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::TownAttack, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "Kill 1 Goblin Scout.\nTime left: 12.8 minutes\nKnown location: ^c002Level0^c145\nQuest level: 10"},
    {QuestType::GuardBreaksFree, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "Kill 1 Goblin Scout.\nTime left: 12.8 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::TutorialEquipWeapon, "$$QuestTitleTutorialEquipWeapon$$",
     "$$QuestTextTutorialEquipWeapon$$\nTime left: 19.7 minutes\nKnown location: ^c002Level3^c145\nQuest "
     "level: 10"},
    {QuestType::TutorialUseSlot, "$$QuestTitleTutorialUseSlot$$",
     "$$QuestTextTutorialUseSlot$$\nTime left: 19.7 minutes\nKnown location: ^c002Level3^c145\nQuest level: "
     "10"},
    {QuestType::TutorialInvestigateHouse, "$$QuestTitleTutorialInvestigateHouse$$",
     "$$QuestTextTutorialInvestigateHouse$$Use gate\nUse lifestone\nUse pedestal\nUse stash\nUse "
     "bookshelf\nUse covenant stash"},
    {QuestType::TutorialTalkToQuestGivers, "$$QuestTitleTutorialTalkToQuestGivers$$",
     "$$QuestTextTutorialTalkToQuestGivers$$Talk to the $$NpcTypeWarmaster$$\nTalk to the "
     "$$NpcTypeApothecary$$\nTalk to the $$NpcTypeSteward$$"},
    {QuestType::TutorialTalkToVendors, "$$QuestTitleTutorialTalkToVendors$$",
     "$$QuestTextTutorialTalkToVendors$$Talk to the $$NpcTypeVendorBasic$$\nTalk to the "
     "$$NpcTypeVendorWeapon$$\nTalk to the $$NpcTypeVendorArmor$$\nTalk to the $$NpcTypeVendorGuard$$\nTalk "
     "to the $$NpcTypeGambler$$"},
    {QuestType::TutorialCovenantTrade, "$$QuestTitleTutorialCovenantTrade$$",
     "$$QuestTextTutorialCovenantTrade$$\nTime left: 19.7 minutes\nKnown location: ^c002Level3^c145\nQuest "
     "level: 10"},
    {QuestType::Thief, "$$QuestTitleThief$$",
     "$$QuestFixtureText0$$Kill 1 Goblin Scout.\nTime left: 19.7 minutes\nKnown location: "
     "^c002Level0^c145\nQuest level: 10"},
    {QuestType::Kidnapping, "$$QuestTitleKindapping~<Mara (NpcTypeApothecary)@@>~$$",
     "$$QuestMalePronounKidnapping$$$$QuestFixtureText2~<he@@Mara (NpcTypeApothecary)@@Goblin "
     "Scouts@@>~$$\nTime left: 19.7 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::Siege, "$$QuestTitleSiege$$",
     "$$QuestFixtureText2$$Kill 3 Goblin Scouts.\nTime left: 19.7 minutes\nKnown location: "
     "^c002Level1^c145\nQuest level: 10"},
    {QuestType::WanderingVendor, "$$QuestTitleKillMonsters~<1@@Goblin Scout@@>~$$",
     "Kill 1 Goblin Scout.\nTime left: 12.8 minutes\nKnown location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::MonsterScout, "$$QuestTitleMonsterScout~<Goblin Scouts@@>~$$",
     "$$QuestFixtureText0~<Goblin Scouts@@>~$$\nTime left: 19.7 minutes\nKnown location: "
     "^c002Level0^c145\nQuest level: 10"},
    {QuestType::ArmorsmithMonsterQuestItem,
     "$$QuestTitleMonsterQuestItem~<5@@Goblin Scout@@Goblin Ears@@>~$$",
     "$$QuestFixtureText0~<5@@Goblin Scouts@@Goblin Ears@@>~$$\nTime left: 11.7 minutes\nKnown location: "
     "^c002Level3^c145 (Goblin Scouts anywhere drop them)\nQuest level: 10"},
    {QuestType::WeaponsmithMonsterQuestItem,
     "$$QuestTitleMonsterQuestItem~<5@@Goblin Scout@@Goblin Ears@@>~$$",
     "$$QuestFixtureText0~<5@@Goblin Scouts@@Goblin Ears@@>~$$\nTime left: 11.7 minutes\nKnown location: "
     "^c002Level3^c145 (Goblin Scouts anywhere drop them)\nQuest level: 10"},
    {QuestType::ArmorsmithLevelQuestItem, "$$QuestTitleLevelQuestItem~<3@@Relics@@>~$$",
     "$$QuestFixtureText0~<3@@Relics@@>~$$\nTime left: 11.7 minutes\n^c002Level3^c145\nQuest level: 10"},
    {QuestType::WeaponsmithLevelQuestItem, "$$QuestTitleLevelQuestItem~<3@@Relics@@>~$$",
     "$$QuestFixtureText0~<3@@Relics@@>~$$\nTime left: 11.7 minutes\n^c002Level3^c145\nQuest level: 10"},
    {QuestType::StoryKillTurenScout, "$$QuestTitleKillTurenScout~<Goblin Scout@@>~$$",
     "$$QuestTextKillTurenScout~<Goblin Scout@@^c002Level3^c145@@Ann@@>~$$\nTime left: 19.7 minutes\nKnown "
     "location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::StoryTurenArmy, "$$QuestTitleTurenArmy~<Goblin Scouts@@>~$$",
     "$$QuestTextTurenArmy~<Goblin Scouts@@5@@^c002Level3^c145@@>~$$\nTime left: 11.7 minutes\nKnown "
     "location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::StoryTurenGraves, "$$QuestTitleTurenGraves~<3@@Relics@@>~$$",
     "$$QuestTextTurenGraves~<3@@Relics@@>~$$\nTime left: 11.7 minutes\n^c002Level3^c145\nQuest level: 10"},
    {QuestType::StoryShankarLuteKefah, "$$QuestTitleShankarLuteKefah$$",
     "$$QuestTextShankarLuteKefah$$Kill Goblin Scout\nKill ^c005Grabnak^c145 (goblin warlord)"},
    {QuestType::StoryKillShankarPartner, "$$QuestTitleKillShankarPartner~<Goblin Scout@@>~$$",
     "$$QuestTextKillShankarPartner~<Goblin Scout@@>~$$\nTime left: 19.7 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::StoryShankarRescue, "$$QuestTitleShankarRescue~<Thermund@@>~$$",
     "$$QuestTextShankarRescue~<Thermund@@>~$$\nTime left: 19.7 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::StoryCiglioFindItem, "$$QuestTitleCiglioFindItem~<3@@Relics@@>~$$",
     "$$QuestTextCiglioFindItem~<3@@Relics@@>~$$\nTime left: 11.7 minutes\n^c002Level3^c145\nQuest "
     "level: 10"},
    {QuestType::StoryKillCiglioGuard, "$$QuestTitleKillCiglioGuard~<Goblin Scout@@Goblin Scout@@>~$$",
     "$$QuestTextKillCiglioGuard~<Goblin Scout@@^c002Level3^c145@@>~$$\nTime left: 19.7 minutes\nKnown "
     "location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::StoryCiglioHorde, "$$QuestTitleCiglioHorde~<Goblin Scouts@@>~$$",
     "$$QuestTextCiglioHorde~<Goblin Scouts@@5@@^c002Level3^c145@@>~$$\nTime left: 11.7 minutes\nKnown "
     "location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::StoryKillDraaienMage, "$$QuestTitleKillDraaienMage~<Goblin Scout@@Goblin Scout@@>~$$",
     "$$QuestTextKillDraaienMage~<Goblin Scout@@^c002Level3^c145@@>~$$\nTime left: 19.7 minutes\nKnown "
     "location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::StoryDraaienNullifier, "$$QuestTitleDraaienNullifier~<Goblin Scout@@Goblin Ear@@>~$$",
     "$$QuestTextDraaienNullifier~<Goblin Scout@@Goblin Ear@@Ann@@>~$$\nTime left: 19.7 minutes\nKnown "
     "location: ^c002Level3^c145\nQuest level: 10"},
    {QuestType::StoryDraaienArmy, "$$QuestTitleDraaienArmy~<Goblin Scouts@@>~$$",
     "$$QuestTextDraaienArmy~<Goblin Scouts@@5@@>~$$\nTime left: 11.7 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::WarAgainstBarbarians, "$$QuestTitleWarAgainstBarbarians~<Goblin Scouts@@>~$$",
     "$$QuestFixtureText0~<Goblin Scouts@@>~$$\nTime left: 11.7 minutes\nKnown location: "
     "^c002Level3^c145\nQuest level: 10"},
    {QuestType::Meeting, "$$QuestTitleMeeting~<Goblin Scout@@^c005Grabnak^c145@@>~$$",
     "$$QuestFixtureText0~<^c002Level3^c145@@Goblin Scout@@^c005Grabnak^c145@@>~$$Kill Goblin Scout\nKill "
     "^c005Grabnak^c145 (goblin warlord)"},
    {QuestType::TutorialGetQuest, "$$QuestTitleTutorialGetQuest$$",
     "$$QuestTextTutorialGetQuest$$\nTime left: 19.7 minutes\nKnown location: ^c002Level3^c145\nQuest level: "
     "10"},
};

} // namespace

// Rolls every golden row and compares its title and description head exactly, so any change in
// text keys, parameters or formatting fails here under the row's type name.
TEST_F(QuestTexts, GoldenTitlesAndDescriptionsForEveryType)
{
    ASSERT_TRUE(loaded);
    // Adding or removing a row fails here, before the loop runs.
    ASSERT_EQ(std::size(kGoldenTexts), 66u);
    // The target level's area asks for relics.
    world.levels[3].questItem = database.findEntry("FixtureRelic");
    for (const GoldenText& g : kGoldenTexts) {
        SCOPED_TRACE(getQuestTypeName(toIndex(g.type)));
        // A new quest per row keeps one roll's state out of the next.
        TestQuest q;
        // Mara is first because she is the NPC the NPC-based rows name, as in DeadlyPoison,
        // Petrify and Kidnapping.
        q.npcs = {{"Mara", NpcType::Apothecary}, {"Jorn", NpcType::None}, {"Edda", NpcType::Steward}};
        q.setUpType = monster("GoblinScout");
        // Only these five types get a target list. Every other row rolls with setUpTargets empty
        // and only the single set-up type.
        if (g.type == QuestType::KillMonsterGroup || g.type == QuestType::Meeting ||
            g.type == QuestType::MonsterQuest || g.type == QuestType::StoryShankarLuteKefah ||
            g.type == QuestType::War)
            q.setUpTargets = {monster("GoblinScout"), monster("GrabnakTheCruel")};
        // Rolled only after npcs, setUpType and setUpTargets are set, since the expected texts
        // carry values from all three.
        roll(q, g.type);
        EXPECT_EQ(q.getTitle(false, -1), g.title);
        // Player level 10 and the fixed time. The level appears as "Quest level: 10" in every
        // timed head.
        std::string description = q.getDescription(10, eight, "Ann");
        // find returns npos when there is no blank line, and substr then keeps the whole string,
        // so a description without one is compared in full.
        EXPECT_EQ(description.substr(0, description.find("\n\n")), g.head);
    }
}

// Walks one kill quest through its texts in order: fresh, with the player in its level, completed,
// then failed.
TEST_F(QuestTexts, KillMonstersTitleProgressAndDescription)
{
    ASSERT_TRUE(loaded);
    TestQuest q;
    makeKillMonsters(q);
    EXPECT_EQ(q.getTitle(false, -1), "$$QuestTitleKillMonsters~<5@@Goblin Scouts@@>~$$");
    // With false the line starts with "Progress: " and leaves out the type name. With true it
    // names the type, matching the progress line the description carries.
    EXPECT_EQ(q.getProgressText(false), "Progress: 3 left to kill\n");
    EXPECT_EQ(q.getProgressText(true), "3 Goblin Scouts left to kill\n");

    // The player level 8 given here sets the reward: 63 × 1.25 × 1.25 = 98.4375, truncated to 98
    // XP.
    std::string description = q.getDescription(8, eight, "Ann");
    EXPECT_TRUE(has(description, "$$QuestFixtureText0~<Goblin Scouts@@>~$$  Kill 5 Goblin Scouts."))
        << description;
    EXPECT_TRUE(has(description, "Time left: 11.7 minutes\n")) << description;
    EXPECT_TRUE(has(description, "Known location: ^c002Level3^c145\n")) << description;
    EXPECT_TRUE(has(description, "Quest level: 10\n"));
    EXPECT_TRUE(has(description, "3 Goblin Scouts left to kill\n"));
    // trunc(63 × 1.25 × 1.25) for a level-8 player.
    EXPECT_TRUE(has(description, "Reward: 98 XP & " + formatMoney(157) + "\n")) << description;

    // The player in the quest's level; complete; failed.
    EXPECT_EQ(q.getTitle(false, 3),
              "$$QuestTitlePlayerInQuestLevel$$$$QuestTitleKillMonsters~<5@@Goblin Scouts@@>~$$");
    // With the first flag true the in-level prefix is dropped, even though the player's level 3 is
    // the quest's level.
    EXPECT_EQ(q.getTitle(true, 3), "$$QuestTitleKillMonsters~<5@@Goblin Scouts@@>~$$");
    // Completion adds the completed key to the title. In the description it replaces the count
    // with a completed marker and removes the time-left line.
    q.setCompleted();
    EXPECT_EQ(q.getTitle(false, 3), "$$QuestTitleKillMonsters~<5@@Goblin Scouts@@>~$$ $$QuestCompleted$$");
    description = q.getDescription(8, eight, "Ann");
    EXPECT_TRUE(has(description, "Progress: ^c061completed^c000\n"));
    EXPECT_FALSE(has(description, "Time left"));
    // Failing after completion replaces the completed key with the failed one, and the short
    // progress line reads failed.
    q.fail();
    EXPECT_EQ(q.getTitle(false, 3), "$$QuestTitleKillMonsters~<5@@Goblin Scouts@@>~$$ $$QuestFailed$$");
    EXPECT_EQ(q.getProgressText(false), "Progress: ^c001failed^c145\n");
}

// Recruit titles change with completion. Kidnapping picks its NPC from npcs and has its own failed
// title and text keys.
TEST_F(QuestTexts, RecruitAndKidnapping)
{
    ASSERT_TRUE(loaded);
    TestQuest recruit;
    recruit.setUpType = monster("GoblinScout");
    roll(recruit, QuestType::Recruit);
    EXPECT_EQ(recruit.getTitle(false, -1), "$$QuestTitleRecruit$$");
    recruit.setCompleted();
    // A completed recruit read with the first flag true gets the simple title key instead of the
    // plain one.
    EXPECT_EQ(recruit.getTitle(true, -1), "$$QuestTitleRecruitSimple$$");
    std::string description = recruit.getDescription(10, eight, "Ann");
    // rfind with a start of 0 can only match at position 0, so this is a starts-with check. The
    // 8th slot is the one the ordinal test drives through recruitLevel.
    EXPECT_EQ(description.rfind("$$QuestTextRecruit~<Thermund@@8th@@Mage@@>~$$", 0), 0u) << description;
    EXPECT_TRUE(has(description,
                    "You will fail this quest if another covenant recruits this npc first or the "
                    "time expires!\n"));

    TestQuest kidnap;
    // Order matters: the roll's npcChoice of 0 picks the first entry, Mara.
    kidnap.npcs = {{"Mara", NpcType::Apothecary}, {"Jorn", NpcType::None}, {"Edda", NpcType::Steward}};
    kidnap.setUpType = monster("GoblinScout");
    roll(kidnap, QuestType::Kidnapping); // npcChoice trunc(0.25568 × 3) = 0
    EXPECT_EQ(kidnap.getTitle(false, -1), "$$QuestTitleKindapping~<Mara (NpcTypeApothecary)@@>~$$");
    EXPECT_TRUE(has(kidnap.getDescription(10, eight, "Ann"),
                    "$$QuestMalePronounKidnapping$$$$QuestFixtureText2~<he@@"));
    // Failing switches both the title and the description to the failed keys, and the description
    // keeps the warning that the NPC must not die.
    kidnap.fail();
    EXPECT_EQ(kidnap.getTitle(true, -1), "$$QuestTitleKindappingFailed~<Mara (NpcTypeApothecary)@@>~$$");
    EXPECT_TRUE(has(kidnap.getDescription(10, eight, "Ann"), "$$QuestTextKidnappingFailed"));
    EXPECT_TRUE(has(kidnap.getDescription(10, eight, "Ann"), "You will fail this quest if the npc dies!\n"));
}

// Sets target states by hand on a rolled group quest, then checks the monster-type text helper,
// the group progress, and the title forms for unique and boss quests.
TEST_F(QuestTexts, TargetLinesAndNames)
{
    ASSERT_TRUE(loaded);
    TestQuest group;
    group.setUpTargets = {monster("GrabnakTheCruel"), monster("GoblinScout")};
    roll(group, QuestType::KillMonsterGroup);
    // Marks the Grabnak target as done, which its line shows as (completed).
    group.targets[0].count = 1;
    // Replaces the second target with a partly done one, which reads 3 to kill and 1 killed.
    group.targets[1] = {1, 3, monster("GoblinScout"), 0};
    EXPECT_EQ(group.getTargetLine(group.targets[0]), "Kill ^c005Grabnak^c145 (goblin warlord) (completed)\n");
    EXPECT_EQ(group.getTargetLine(group.targets[1]), "Kill 3 Goblin Scouts (1 killed)\n");
    // A one-monster target with nothing killed gives the bare name, with no count and no killed
    // note.
    EXPECT_EQ(group.getTargetLine(QuestTarget{0, 1, monster("GoblinScout"), 0}), "Kill Goblin Scout\n");
    // With these flags the text is the coloured full name with its kind set off by commas. The
    // next call's flags give only the short name.
    EXPECT_EQ(group.getMonsterTypeText(0, true, false, 1, true), "^c005Grabnak^c145, a goblin warlord,");
    EXPECT_EQ(group.getMonsterTypeText(0, false, false, 1, false), "Grabnak");
    EXPECT_EQ(group.getMonsterTypeText(2, true, true, 3, true), ""); // outside the list
    // The group count is 1 even though the second target still needs 2 more Goblin Scouts, so this
    // line does not add up kill counts.
    EXPECT_EQ(group.getProgressText(true), "1 monster in group left to kill\n");
    EXPECT_EQ(group.getProgressText(false), "Progress: 1 monster in group left to kill\n");
    EXPECT_TRUE(
        has(group.getDescription(10, eight, "Ann"), "Kill ^c005Grabnak^c145 (goblin warlord) (completed)\n"));

    TestQuest legend;
    // With SkeletonLord, UniqueMonsterSpotted uses the unique-monster title key, while GoblinScout
    // in the golden rows gets the kill-monsters key.
    legend.setUpType = monster("SkeletonLord");
    roll(legend, QuestType::UniqueMonsterSpotted);
    EXPECT_EQ(legend.getTitle(false, -1), "$$QuestTitleKillUniqueMonster~<^c006Skeleton Lord^c145@@>~$$");

    // Boss quests colour their type with the boss colour and add their key.
    TestQuest boss;
    boss.setUpType = monster("GoblinScout");
    roll(boss, QuestType::BossKnight);
    EXPECT_EQ(boss.getTitle(true, -1), "$$QuestTitleTuren~<^c007Goblin Scout^c145@@>~$$");
    std::string description = boss.getDescription(10, eight, "Ann");
    EXPECT_TRUE(
        has(description, "Kill ^c007Goblin Scout^c145.$$QuestTextTuren~<^c007Goblin Scout^c145@@>~$$"))
        << description;
    // Boss quests label their level "Location", where the other timed quests say "Known location".
    EXPECT_TRUE(has(description, "Location: ^c002Level5^c145\n"));
}

// Level text before and after a roll onto a sublevel, then item names once that level carries a
// quest item.
TEST_F(QuestTexts, LevelTextsAndItemNames)
{
    ASSERT_TRUE(loaded);
    TestQuest q;
    // An unrolled quest has no level name, so only the colour markers remain.
    EXPECT_EQ(q.getLevelText(false, false), "^c002^c145");
    int town = world.addLevel("Town");
    int cellar = world.addLevel("Cellar", true, town);
    // Makes the world's pick return the cellar, so the roll below places the quest there, as the
    // level texts and isTargetOnLevel confirm.
    world.pickResults[10] = cellar;
    q.setUpType = monster("GoblinScout");
    roll(q, QuestType::LevelQuestItem);
    // A sublevel is named together with its parent unless the second flag asks for the short form.
    EXPECT_EQ(q.getLevelText(false, false), "^c002Cellar (under Town)^c145");
    EXPECT_EQ(q.getLevelText(false, true), "^c002Cellar^c145");
    EXPECT_EQ(q.getItemName(2), ""); // no area item
    const DatabaseEntry* ear = database.findEntry("FixtureKillMonsters");
    // Set after the roll, yet the name calls below see it, so getItemName reads the level's item
    // when it is called, not at roll time.
    world.levels[static_cast<size_t>(cellar)].questItem = ear;
    // The entry has no quest item names: empty, with the plural suffix only.
    EXPECT_EQ(q.getItemName(1), "");
    EXPECT_EQ(q.getItemName(2), "s");
    // The target is the cellar itself, not its parent town.
    EXPECT_TRUE(q.isTargetOnLevel(cellar));
    EXPECT_FALSE(q.isTargetOnLevel(town));
    EXPECT_TRUE(q.isQuestItem(ear));
}

// The quest roll on the shipped database.
class ShippedQuestTexts : public QuestFixture {
protected:
    // Loads the shipped game data instead of the fixture data, so these cases follow the real
    // monster and item names.
    ShippedQuestTexts() : QuestFixture(gameDataPath()) {}
};

// The progress line of an item quest names the monster type once, then the
// item its kind carries: the shipped item names do not repeat the kind.
TEST_F(ShippedQuestTexts, ItemQuestProgressNamesTheTypeThenItsItem)
{
    ASSERT_TRUE(loaded);
    struct Case {
        const char* type;
        int left;
        const char* expected;
    };
    // The shipped names take the plural for 6 and 3 and the singular for 1.
    const Case cases[] = {
        {"CaveSpider", 6, "6 Cave Spider Fangs left to find\n"},
        {"CaveSpider", 1, "1 Cave Spider Fang left to find\n"},
        {"GoblinScout", 3, "3 Goblin Scout Ears left to find\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TestQuest q;
        q.setUpType = monster(c.type);
        // A type missing from the shipped data stops the case here instead of rolling with a null
        // type.
        ASSERT_NE(q.setUpType, nullptr);
        roll(q, QuestType::MonsterQuestItem);
        // Two found of a goal that leaves the case's count to find.
        q.goal = c.left + 2;
        // The goal is left + 2 with 2 found, so the count left is the case's number; for the first
        // CaveSpider case, a goal of 8 minus 2 found gives 6.
        q.progress = 2;
        EXPECT_EQ(q.getProgressText(true), c.expected);
    }
}

// Rolls without a set-up type to show what the texts do when pieces are missing.
TEST_F(QuestTexts, TownTrapsAndMissingPieces)
{
    ASSERT_TRUE(loaded);
    TestQuest traps;
    roll(traps, QuestType::TownTraps);
    // With no monster type the name slot is empty, leaving 3@@@@ in the parameters.
    EXPECT_EQ(traps.getTitle(false, -1), "$$QuestTitleKillMonsters~<3@@@@>~$$");
    std::string description = traps.getDescription(10, eight, "Ann");
    EXPECT_FALSE(has(description, "Kill"));
    EXPECT_FALSE(has(description, "$$QuestFixtureText"));
    EXPECT_FALSE(has(description, "Reward: "));
    // The description starts directly with the time-left line, so no kill line, text key or reward
    // comes before it.
    EXPECT_EQ(description.rfind("\nTime left: ", 0), 0u) << description;

    // A definition that needs a type shows an empty slot without one.
    TestQuest recruit;
    roll(recruit, QuestType::Recruit);
    // The constructor marked Recruit as needing a type, so without one the title is the empty-slot
    // key and the progress text is empty.
    EXPECT_EQ(recruit.getTitle(false, -1), "$$QuestSlotEmpty$$");
    EXPECT_EQ(recruit.getProgressText(true), "");

    // Poisoned supply and revenge read their TextList entry only inside the list.
    TestQuest supply;
    roll(supply, QuestType::PoisonedSupply);
    EXPECT_EQ(supply.getTitle(false, -1), "$$QuestTitlePoisonedSupply~<QuestFixtureText0@@>~$$");
    // The roll reads TextList entry 0, as the title above shows. An index of 7 lies beyond the
    // list, so the parameter comes out empty.
    supply.npcChoice = 7;
    EXPECT_EQ(supply.getTitle(false, -1), "$$QuestTitlePoisonedSupply~<@@>~$$");
}

// First checks English ordinal suffixes through the recruit level, then checks that no text method
// draws from a Random stream.
TEST_F(QuestTexts, OrdinalsAndTheBuiltTextsLeaveEveryStreamAlone)
{
    ASSERT_TRUE(loaded);
    // 11, 12, 13 and 112 take th even though they end in 1, 2 or 3, because their last two digits
    // are in the teens; 21, 22, 3 and 101 take st, nd and rd.
    for (auto [level, text] : {std::pair{11, "11th"},
                               {12, "12th"},
                               {13, "13th"},
                               {21, "21st"},
                               {22, "22nd"},
                               {3, "3rd"},
                               {112, "112th"},
                               {101, "101st"}}) {
        TestQuest recruit;
        recruit.setUpType = monster("GoblinScout");
        roll(recruit, QuestType::Recruit);
        // Set after the roll, so the description shows this level in the ordinal slot.
        recruit.recruitLevel = level;
        EXPECT_TRUE(has(recruit.getDescription(10, eight, "Ann"), std::string("@@") + text + "@@")) << text;
    }

    // Fixed seeds, so the rolls below start from known states.
    for (int s = 0; s < Random::kStreamCount; ++s)
        Random::setState(s, 1000u + static_cast<uint32_t>(s));
    // Kept in a vector so that all quests are rolled before the snapshot and all texts are built
    // after it.
    std::vector<std::unique_ptr<TestQuest>> quests;
    for (int t = 0; t < kQuestTypeCount; ++t) {
        quests.push_back(std::make_unique<TestQuest>());
        TestQuest& q = *quests.back();
        q.npcs = {{"Mara", NpcType::Apothecary}};
        q.setUpType = monster("GrabnakTheCruel");
        // Only Meeting gets a target list. Every other type rolls with Grabnak as its single type
        // and one NPC.
        q.setUpTargets = t == toIndex(QuestType::Meeting) ? std::vector<MonsterType*>{monster("GoblinScout")}
                                                          : std::vector<MonsterType*>{};
        // Type index 0 is left unrolled, so a default quest also goes through the text calls.
        if (t != 0)
            roll(q, static_cast<QuestType>(t));
    }
    // The snapshot is taken after every roll, so draws made while rolling are not counted.
    std::array<uint32_t, Random::kStreamCount> before{};
    for (int s = 0; s < Random::kStreamCount; ++s)
        before[static_cast<size_t>(s)] = Random::getState(s);
    for (auto& q : quests) {
        // Each quest is read with failed off and on, covering both the normal and the failed
        // texts.
        for (bool failed : {false, true}) {
            q->failed = failed;
            q->getTitle(false, 3);
            q->getTitle(true, -1);
            q->getDescription(8, eight, "Ann");
            q->getProgressText(true);
            q->getProgressText(false);
        }
        // The NPC helpers are checked against the streams too.
        q->isNpcMale();
        q->getNpcName();
    }
    // Every stream must match its snapshot, and the streamed index names any stream that moved.
    for (int s = 0; s < Random::kStreamCount; ++s)
        EXPECT_EQ(Random::getState(s), before[static_cast<size_t>(s)]) << s;
}
