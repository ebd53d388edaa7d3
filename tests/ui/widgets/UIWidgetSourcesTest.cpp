/*
 * Checks the text a UI widget draws from each text source, by driving the source through a fake
 * client view and comparing the exact string, or only its tail where the front is not under test.
 * UITestBench and the local DataBench supply the widgets, the fake view and the recording drawing.
 * Each test sets fields of that view (player, target, levels, bag counts, covenants, quests), then
 * asks sourceText for a source type and slot. DataBench runs over the shipped game data, so costs,
 * class descriptions and entity names come from it. The last test also brings up the game client
 * singleton and tears it down again.
 */
#include "support/TestEntityMirror.h"
#include "support/TestWorld.h"
#include "support/UITestBench.h"

#include "client/GameClient.h"
#include "client/StateMessage.h"
#include "engine/core/ColorCodes.h"
#include "engine/data/Localization.h"
#include "game/covenants/CovenantBase.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/GameEnums.h"
#include "ui/UIValueTables.h"

#include <gtest/gtest.h>

namespace {

// Builds the source descriptor from the type and slot, with an empty third field, and asks the
// widget's static getter for its text; the slot defaults to -1.
std::string sourceText(UIWidget& widget, int type, int number = -1)
{
    return UIWidget::getSourceText({type, number, ""}, widget);
}

// The interface on its fakes over the shipped game data.
struct DataBench {
    // Points the UI at the fake view and the recording drawing, so the sources read the fields
    // each test sets.
    DataBench()
    {
        ui.setClientView(&view);
        ui.setDrawing(&drawing);
    }
    // Adds a fresh menu holding one visible widget named W of the given entity type, parsed from
    // menu text, and returns that widget; each call adds another menu.
    UIWidget& widget(const std::string& entityType)
    {
        UIMenu* menu = ui.addMenu(std::make_unique<UIMenu>());
        TextReader reader(
            "name M\nvisible 1\nWidget\n{\n internalName W\n entityType " + entityType + "\n}\n", "test.mnu");
        menu->parse(reader);
        return *menu->findWidget("W");
    }
    // Declaration order matters here: drawing is built from world.resources, so world must be
    // declared and constructed before it.
    TestWorld world{true, false};
    // A clock fixed at time zero keeps the texts free of timing.
    Clock clock{[] { return int64_t(0); }};
    VirtualKeys keys;
    Input input;
    RecordingUIDrawing drawing{world.resources};
    FakeClientView view;
    UISystem ui;
};

TEST(WidgetSourceTest, LevelsBagsRanksRumoursAndTaxes)
{
    UITestBench bench;
    UIMenu* menu = bench.loadMenu("name M\nvisible 1\nWidget\n{\n internalName Sel\n entityType Selected\n}\n"
                                  "Widget\n{\n internalName Own\n entityType PlayerCovenant\n}\n");
    UIWidget& selected = *menu->findWidget("Sel");
    UIWidget& own = *menu->findWidget("Own");
    TestEntityMirror player, target;
    bench.view.localPlayer = &player;
    bench.view.target = &target;
    // The player is level 10; each target level below is 10 plus the difference.
    bench.view.playerStats[static_cast<int>(CharacterStat::Level)] = 10;

    // The level's colour by the difference to the player.
    const std::pair<int, int> levels[] = {{-5, 4}, {-2, 2}, {2, 5}, {3, 6}, {5, 7}, {6, 1}};
    // For example, d = -5 sets the target to level 5 and expects colour code 4 before "5"; d = 6
    // gives level 16 with code 1.
    for (auto [d, colour] : levels) {
        bench.view.levels[&target] = 10 + d;
        EXPECT_EQ(sourceText(selected, UITextSource::EntityLevel),
                  formatColorCode(colour) + std::to_string(10 + d))
            << d;
    }
    // A life stone has no level: nothing is told of one, as of none.
    bench.view.levels[&target] = 0;
    EXPECT_EQ(sourceText(selected, UITextSource::EntityLevel), "");
    // A widget bound to EntityLevel offers a tooltip only while a level is shown: none at level 0,
    // one at level 10.
    UIWidget& levelShown = *bench
                                .loadMenu("name L\nvisible 1\nWidget\n{\n internalName Level\n entityType "
                                          "Selected\n textSource EntityLevel\n}\n")
                                ->findWidget("Level");
    UITooltip tip;
    EXPECT_FALSE(levelShown.getTooltip(tip)) << tip.text;
    bench.view.levels[&target] = 10;
    EXPECT_TRUE(levelShown.getTooltip(tip));

    // Bags: strictly above nine tenths is coloured.
    const int bag1 = static_cast<int>(InventoryGroupIndex::Bag1);
    // Two bags: capacities 12 + 8 = 20 and counts 12 + 6 = 18, so 18/20 is exactly nine tenths and
    // stays plain.
    bench.view.groupCapacities = {{bag1, 12}, {bag1 + 1, 8}};
    bench.view.groupCounts = {{bag1, 12}, {bag1 + 1, 6}};
    EXPECT_EQ(sourceText(selected, UITextSource::BagCapacity), "18/20");
    // One more item makes 19/20, above nine tenths, and the text gains the colour prefix.
    bench.view.groupCounts[bag1 + 1] = 7;
    EXPECT_EQ(sourceText(selected, UITextSource::BagCapacity), "^c00119/20");

    // The player covenant (index 2 of 3) at each place of the power order.
    CovenantBase covenants[3];
    // Three covenants with indices 0 to 2; the last is the player's.
    for (int i = 0; i < 3; ++i) {
        covenants[i].index = i;
        bench.view.covenants.push_back(&covenants[i]);
    }
    bench.view.playerCovenant = &covenants[2];
    bench.view.playerCovenantIndex = 2;
    const std::pair<int, const char*> ranks[] = {{1, "st"},  {2, "nd"},  {3, "rd"}, {11, "th"},
                                                 {12, "th"}, {13, "th"}, {21, "st"}};
    for (auto [rank, suffix] : ranks) {
        // Rank r puts r - 1 entries of covenant 0 ahead of the player's index 2, so the player
        // stands at place r; 11, 12 and 13 take "th" while 21 takes "st".
        bench.view.powerOrder.assign(static_cast<size_t>(rank - 1), 0);
        bench.view.powerOrder.push_back(2);
        std::string text = sourceText(own, UITextSource::DiplomaticWinProgress);
        std::string expected = wrapText("WinProgressRank", "%d%s", rank, suffix);
        // Only the tail is compared, because the text holds more before the rank.
        EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << rank;
    }

    // The badges' ranks count the covenants that stand; a fallen one has none.
    UIMenu* badges =
        bench.loadMenu("name B\nvisible 1\nWidget\n{\n internalName C0\n entityType EnemyCovenant\n"
                       " entityIndex 0\n}\nWidget\n{\n internalName C1\n entityType EnemyCovenant\n"
                       " entityIndex 1\n}\n");
    // Covenant 1 stands second in the order, hence "#2".
    bench.view.powerOrder = {0, 1, 2};
    EXPECT_EQ(sourceText(*badges->findWidget("C1"), UITextSource::CovenantPowerRank), "Pw: #2");
    // Once covenant 0 has fallen, its badge shows nothing and covenant 1 counts as first.
    covenants[0].destroyed = true;
    EXPECT_EQ(sourceText(*badges->findWidget("C0"), UITextSource::CovenantPowerRank), "");
    EXPECT_EQ(sourceText(*badges->findWidget("C1"), UITextSource::CovenantPowerRank), "Pw: #1");
    // Reset so that the later checks see all three covenants standing.
    covenants[0].destroyed = false;

    // Taxes of a covenant without routes or guards.
    std::string taxes = sourceText(own, UITextSource::CovenantTaxesVerbose);
    // With no relations set, the verbose text ends with these two lines.
    const std::string tail = "No trade routes\nGuard Costs: 0\n";
    ASSERT_GE(taxes.size(), tail.size());
    EXPECT_EQ(taxes.substr(taxes.size() - tail.size()), tail);
    // Setting a relation sub-state on the player's covenant adds a line about trade.
    covenants[2].setRelationSubState(0, 2);
    EXPECT_NE(sourceText(own, UITextSource::CovenantTaxesVerbose).find("Trade with "), std::string::npos);

    // No quest chosen: the fixed text even without a player.
    bench.view.localPlayer = nullptr;
    EXPECT_EQ(sourceText(selected, UITextSource::PotentialQuestText), "No new quests available.");
    // Quest slots outside 0 … 5 are empty.
    bench.view.localPlayer = &player;
    // Slot 0 gets a quest titled Rats; slots 6 and -1 fall outside 0 to 5.
    bench.view.quests[0] = {true, 7, "Rats", "Kill rats", false, nullptr};
    EXPECT_EQ(sourceText(selected, UITextSource::QuestTitle, 0), "Rats");
    EXPECT_EQ(sourceText(selected, UITextSource::QuestTitle, 6), "");
    EXPECT_EQ(sourceText(selected, UITextSource::QuestTitle, -1), "");
}

TEST(WidgetSourceTest, RumourPricesAgainstTheMoney)
{
    DataBench bench;
    UIWidget& widget = bench.widget("PlayerCovenant");
    CovenantBase own, partner;
    own.index = 1;
    partner.index = 0;
    partner.level = 2;
    bench.view.covenants = {&partner, &own};
    bench.view.playerCovenant = &own;
    bench.view.playerCovenantIndex = 1;
    bench.view.currentCovenant = 0;
    // The price comes from the shipped data, so the test holds for any positive value found there.
    int cost = GameData::get().getRumorCost(1, 2);
    ASSERT_GT(cost, 0);
    const int money = static_cast<int>(CovenantStat::Money);
    // Money exactly equal to the cost is enough: the cost is shown with no colour code.
    own.stats.set(money, cost);
    // Rumour slot 1 is expected to show the text key RumorText2, followed by its cost line.
    std::string text = sourceText(widget, UITextSource::RumorText, 1);
    EXPECT_EQ(text, "$$RumorText2$$" + wrapText("RumorCost", "%s%d", "", cost));
    // With one coin too few, the cost gets colour code 1.
    own.stats.set(money, cost - 1);
    text = sourceText(widget, UITextSource::RumorText, 1);
    EXPECT_EQ(text, "$$RumorText2$$" + wrapText("RumorCost", "%s%d", formatColorCode(1).c_str(), cost));
    // Only the three rumours 0 … 2 exist.
    for (int kind : {3, -1}) {
        EXPECT_EQ(sourceText(widget, UITextSource::RumorText, kind), "") << kind;
    }
}

// The class buttons store "$$ClassRogue$$": the description is the Rogue's,
// found without a log line; an unknown name shows nothing.
TEST(WidgetSourceTest, TheChosenClassDescription)
{
    DataBench bench;
    UIMenu* menu = bench.ui.addMenu(std::make_unique<UIMenu>());
    TextReader reader("name M\nWidget\n{\n internalName W\n userVar PlayerClass\n}\n", "test.mnu");
    menu->parse(reader);
    UIWidget& widget = *menu->findWidget("W");
    const CharacterClass* rogue =
        GameData::get().findCharacterClassById(static_cast<int>(CharacterClassType::Rogue));
    ASSERT_TRUE(rogue && !rogue->desc.empty());
    // Clearing the log first means the final check sees only lines written by these two lookups.
    bench.world.log.clear();
    setUserVar("PlayerClass", "$$ClassRogue$$");
    EXPECT_EQ(sourceText(widget, UITextSource::SelectedCharacterClassDescription), rogue->desc);
    // An unknown class name yields an empty text, and no lookup error is logged.
    setUserVar("PlayerClass", "$$ClassNobody$$");
    EXPECT_EQ(sourceText(widget, UITextSource::SelectedCharacterClassDescription), "");
    EXPECT_FALSE(bench.world.log.contains("Unknown CharacterClassType", 3));
}

TEST(WidgetSourceTest, EntityNamesDifferByTheHints)
{
    DataBench bench;
    // Registers the client's commands before the client singleton is used.
    GameClient::registerCommands();
    // Builds an update for entity 18: the Money database entry with value 250 at ZonePosition(0,
    // 100, 100), covenant -1.
    EntityUpdateRecord record;
    record.number = 18;
    const DatabaseEntry* entry = bench.world.database.findEntry("Money");
    ASSERT_NE(entry, nullptr);
    record.entryId = static_cast<uint32_t>(entry->getId());
    record.covenant = -1;
    record.position = ZonePosition(0, 100.0f, 100.0f);
    record.typeSection.kind = EntityTypeSection::Kind::Money;
    record.typeSection.value = 250;
    GameClient::get().readEntityUpdate(record);

    UIWidget& widget = bench.widget("Selected");
    // The target is the client's own entity 18, so its names come from that data entry.
    bench.view.target = GameClient::get().getEntity(18);
    std::string full = sourceText(widget, UITextSource::EntityName);
    std::string simple = sourceText(widget, UITextSource::EntityNameSimple);
    // The simple name and the selected full name agree; the non-empty check keeps both equalities
    // from passing on two empty texts.
    EXPECT_EQ(simple, sourceText(widget, UITextSource::SelectedFullName));
    ASSERT_FALSE(simple.empty());
    // The hints come in their own colour.
    EXPECT_EQ(full, simple + formatColorCode(146) +
                        "\nLeft click to pick up\nHold down Alt to see all items on ground" +
                        formatColorCode(145));
    // Destroys the singleton so later tests start without a client.
    GameClient::destroy();
}

} // namespace
