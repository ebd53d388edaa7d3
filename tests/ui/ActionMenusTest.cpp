// The windows of the player's actions with the shipped menus: each action
// opens its windows (and the ones they show) and "selectPlayer", the Close
// of every window, takes them all away again.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/StateMessage.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeys.h"
#include "engine/data/Localization.h"
#include "engine/input/Input.h"
#include "game/definitions/CharacterClass.h"
#include "server/GameCommandTable.h"
#include "server/PlayerCommands.h"
#include "support/RecordingUIDrawing.h"
#include "support/TestWorld.h"
#include "ui/LiveClientView.h"
#include "ui/UISystem.h"
#include "ui/UiHooks.h"
#include "ui/menus/UIMenu.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct ActionMenusTest : ::testing::Test {
    // Fixture for the menu tests. Members are built in declaration order, so `world` exists before
    // `drawing` takes its resources. They are destroyed in reverse, after the destructor body has
    // run.
    ActionMenusTest()
    {
        // The generated data is mounted first, ahead of the menus and the database lookups that
        // follow.
        world.files.mountGeneratedDirectory(generatedDataPath());
        keys.declareAction("gameMenu", 1, false, "");
        ui.setClientView(&view);
        ui.setDrawing(&drawing);
        ui.registerCommands();
        ui.loadMenus(false);
        installClientUi(client.getUi(), ui);
        // Game commands go to the server, as in the program.
        attachPlayerCommands();
        registerGameCommands();
        // Each line the world's command table forwards is queued on the client as a server
        // command. The first test counts "getNpcChat" among these queued lines.
        world.commands.setForwarder([this](const std::string& line) { client.queueServerCommand(line); });
        GameClient::registerCommands();
        // `getLocalPlayer` below needs the started game. EXPECT lets the fixture go on, so a
        // failed start shows up as later failures.
        EXPECT_TRUE(client.startGame(false));
        player = client.getLocalPlayer();
        // Covenant 0 and entity number 0 agree with the warrior added next as number 0 in covenant
        // 0 at (100, 100), and with the player's own position.
        client.getPlayerCovenant()->index = 0;
        player->setPlayerEntityNumber(0);
        add(0, "ClassWarrior", 0, 100.0f, 100.0f, EntityTypeSection{});
        player->setCovenantIndex(0);
        player->setPosition(ZonePosition(0, 100.0f, 100.0f));
    }
    ~ActionMenusTest() override
    {
        // The client's UI hooks are cleared before the `GameClient` singleton is destroyed, while
        // `ui` is still alive.
        clearClientUi(client.getUi());
        GameClient::destroy();
    }

    // Builds an entity update as the server would send it and feeds it through `readEntityUpdate`.
    // It then returns the mirror that the update created under `number`, with full health (100 of
    // 100) and solid.
    EntityClient& add(int number, const char* entry, int covenant, float x, float y,
                      EntityTypeSection section)
    {
        EntityUpdateRecord r;
        r.number = static_cast<uint32_t>(number);
        const DatabaseEntry* found = world.database.findEntry(entry);
        EXPECT_NE(found, nullptr) << entry;
        // An unknown entry fails the expectation above and sends `kMessageEndMark` as its id
        // instead of a database id.
        r.entryId = found ? static_cast<uint32_t>(found->getId()) : kMessageEndMark;
        r.covenant = covenant;
        r.position = ZonePosition(0, x, y);
        r.health = 100;
        r.maxHealth = 100;
        r.solid = 1;
        r.typeSection = std::move(section);
        GameClient::get().readEntityUpdate(r);
        return *GameClient::get().getEntity(number);
    }
    // A merchant who talks, offers quest 5 and shows its whole equipment.
    EntityClient& smith()
    {
        EntityTypeSection s;
        s.kind = EntityTypeSection::Kind::Sentient;
        s.equipped.fill(-1);
        s.interaction = 1;
        s.quests = {5};
        s.level = 5;
        s.sentient = true;
        // Entity number 15, covenant -1, standing 30 units from the player's (100, 100).
        return add(15, "NpcVendorWeapon", -1, 100.0f, 130.0f, s);
    }
    // True only while the named menu exists and is on the UI's menu stack. An unknown name gives
    // false.
    bool stacked(const char* name) const
    {
        UIMenu* menu = ui.findMenu(name);
        return menu && ui.isOnMenuStack(menu);
    }
    // Wider than `stacked`: a menu also counts when it is merely visible, as the windows shown
    // beside a stacked one are.
    bool shown(const char* name) const
    {
        UIMenu* menu = ui.findMenu(name);
        return menu && (menu->isVisible() || menu->isOnStack());
    }
    bool run(const std::string& line) { return CommandSystem::get().execute(line, nullptr, false, true); }

    TestWorld world{true, false};
    VirtualKeys keys;
    Input input;
    RecordingUIDrawing drawing{world.resources};
    LiveClientView view;
    UISystem ui;
    Client client;
    PlayerClient* player = nullptr;
};

TEST_F(ActionMenusTest, EachActionOpensItsWindowsAndSelectPlayerClosesThem)
{
    // `code` is the action passed to `openNpcMenu`. A null `stackedMenu` means the stack must stay
    // empty. A `helpTopic` is one whose button must appear only while the action is open.
    struct Row {
        int code;
        const char* stackedMenu;
        std::vector<const char*> alsoShown;
        const char* helpTopic = nullptr;
    };
    const Row rows[] = {
        // The death window stands over the stack.
        {1, nullptr, {"PlayerDead"}},
        {5, "NpcMenu", {"NpcChat"}},
        {6, "NpcUnavailableMenu", {"NpcChat"}},
        {7, "NpcSharedAdventureMenu", {"NpcChat"}},
        {8, "NpcInPartyMenu", {}},
        {9, "NpcInCovenantMenu", {}},
        {10, "Stash", {"Loot", "Inventory"}, "SharedStash"},
        {11, "Bookshelf", {"Inventory"}, "Bookshelf"},
        {12, "NpcList", {}},
        {13, "GateList", {}},
        // The world map is no window: it is drawn while its variable is set.
        {14, nullptr, {}, "CovenantGate"},
        {15, "NpcEquipmentFull", {"Inventory"}},
        {16, "House", {"Inventory"}, "HouseLayout"},
        {17, "HouseEnemy", {}},
        {22, "VendorMenuWithQuests", {"NpcChat"}, "Vendors"},
        {24, "QuestNpcMenu", {"NpcChat", "GetQuest"}},
        {25, "SolveQuest", {"NpcChat"}},
        {26, "NpcRescueMenu", {"NpcChat"}},
        {27, "NpcDeliveryMenu", {"NpcChat"}},
        {28, "NpcEscortMenu", {"NpcChat"}},
    };
    EntityClient& npc = smith();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // -1 when the row names no topic. The ASSERT stops the test if a named topic is missing.
        const int topic = row.helpTopic ? ui.findHelpTopic(row.helpTopic) : -1;
        if (row.helpTopic) {
            ASSERT_GE(topic, 0) << row.helpTopic;
            // No button before opening, which also shows that the previous row's `selectPlayer`
            // took its button away.
            EXPECT_FALSE(ui.hasHelpTopicButton(topic));
        }
        player->openNpcMenu(row.code, &npc);
        if (row.stackedMenu) {
            EXPECT_TRUE(stacked(row.stackedMenu)) << row.stackedMenu;
        } else {
            EXPECT_TRUE(ui.getMenuStack().empty());
        }
        // Only code 14 sets `drawWorldMap`. Every other action must leave it at 0.
        EXPECT_EQ(getUserVarInt("drawWorldMap"), row.code == 14 ? 1 : 0);
        if (row.helpTopic) {
            EXPECT_TRUE(ui.hasHelpTopicButton(topic)) << row.helpTopic;
        }
        for (const char* also : row.alsoShown) {
            EXPECT_TRUE(shown(also)) << also;
        }
        if (row.code == 22) {
            // The quests of a merchant come on top and leave with it.
            ASSERT_TRUE(run("pushMenu GetQuest"));
            EXPECT_TRUE(stacked("GetQuest"));
        }
        ASSERT_TRUE(run("selectPlayer"));
        // `selectPlayer` also resets the player's action to 0, whatever the row opened.
        EXPECT_EQ(player->action, 0);
        if (row.stackedMenu) {
            EXPECT_FALSE(shown(row.stackedMenu)) << row.stackedMenu;
        }
        EXPECT_EQ(getUserVarInt("drawWorldMap"), 0);
        for (const char* also : row.alsoShown) {
            EXPECT_FALSE(shown(also)) << also;
        }
        // Checked in every row: code 24 shows `GetQuest` beside its window, and code 22 pushes it.
        EXPECT_FALSE(shown("GetQuest"));
        EXPECT_TRUE(ui.getMenuStack().empty());
    }

    // Each chat window shown asked the server for what the person says.
    const std::vector<std::string>& lines = client.getQueuedCommands();
    // Nine rows list "NpcChat": codes 5, 6, 7, 22, 24, 25, 26, 27 and 28, one request each.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "getNpcChat"), 9);

    // The party member's window stays shut while the user turned it off.
    world.vars.setVar("ui_disablePartyMemberDialog", "1");
    // With the variable set, code 8 must leave its window unshown.
    player->openNpcMenu(8, &npc);
    EXPECT_FALSE(shown("NpcInPartyMenu"));
}

TEST_F(ActionMenusTest, AResurrectionThatWaitsKeepsTheDeathWindowWithoutItsButton)
{
    // Adds entity 15, so the first timer below names an existing entity other than the player, who
    // is number 0.
    smith();
    player->openNpcMenu(1, nullptr);
    ASSERT_TRUE(shown("PlayerDead"));
    // The same widget is checked after each timer, so only its visibility can change, not which
    // widget is found.
    UIWidget* resurrect = ui.findWidget("PlayerDead::Resurrect");
    ASSERT_NE(resurrect, nullptr);
    // Another entity's wait leaves the window as it is; the player's own
    // keeps it, the dead told so, and only its button goes.
    ASSERT_TRUE(run("timer 15 3.0 7"));
    EXPECT_TRUE(shown("PlayerDead"));
    EXPECT_TRUE(resurrect->isVisible());
    ASSERT_TRUE(run("timer 0 3.0 7"));
    EXPECT_TRUE(shown("PlayerDead"));
    EXPECT_FALSE(resurrect->isVisible());
}

// The skill pages' tabs read the trees' own names, translated, for the
// player's class.
TEST_F(ActionMenusTest, TheSkillTabsReadTheTreesNames)
{
    // A linear scan over every class; the last one named "ClassWarrior" wins, and null means none
    // was found.
    const CharacterClass* warrior = nullptr;
    for (const auto& type : world.data->getCharacterClasses()) {
        if (type->getEntryName() == "ClassWarrior") {
            warrior = type.get();
        }
    }
    ASSERT_NE(warrior, nullptr);
    // The tabs read their names from the class set in the player's stats.
    player->stats.set(PlayerClient::kStatClass, warrior->getIndex());
    // A separate Localization loaded with "english" turns each tab's text into the shown name.
    Localization texts;
    ASSERT_TRUE(texts.load("english"));
    const char* const names[] = {"Arms", "Defense", "Command"};
    for (int i = 0; i < 3; ++i) {
        UIWidget* tab = ui.findWidget("Skills::TabName" + std::to_string(i));
        ASSERT_NE(tab, nullptr) << i;
        // The text is read only after `prepareDraw`, as it would be when drawn, and must translate
        // to the tree's name in tab order.
        tab->prepareDraw();
        const std::string& text = tab->getTextValue();
        EXPECT_EQ(texts.translateCopy(text), names[i]) << text;
    }
}

} // namespace
