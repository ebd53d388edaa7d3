// Help topics: the chain read from the database, the offering walk of the
// local player, the button row and the six commands.
#include "client/Client.h"
#include "client/player/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/data/Database.h"
#include "support/TestEntityMirror.h"
#include "support/UITestBench.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct HelpTopicsTest : ::testing::Test {
    HelpTopicsTest()
    {
        bench.ui.registerCommands();
        bench.ui.editSettings().helpTopicBasePosition = {400.0f, 420.0f};
        bench.ui.editSettings().helpTopicButtonOffset = 40.0f;
        bench.ui.editSettings().helpTopicButtonSize = 32.0f;
        installClientUi(client.getUi(), bench.ui);
    }
    ~HelpTopicsTest() override { clearClientUi(client.getUi()); }

    void loadTopics(const std::string& entry)
    {
        db = std::make_unique<Database>();
        db->addSubDatabase("Interface", "interface.dbl", entry);
        db->resolveBases();
        bench.ui.loadMenuList("", "menus.lst", false);
    }

    // The visible buttons' topics and x positions, in row order.
    std::vector<std::pair<std::string, float>> row() const
    {
        std::vector<std::pair<std::string, float>> out;
        for (const auto& menu : bench.ui.getMenus()) {
            const std::string& name = menu->getName();
            if (name.size() > 6 && name.ends_with("Button") && menu->isActive()) {
                out.emplace_back(name.substr(0, name.size() - 6), menu->getPosition().x);
            }
        }
        return out;
    }

    UITestBench bench;
    std::unique_ptr<Database> db;
    Client client;
    PlayerClient player;
};

const char* const kTopics = "HelpTopics {\n StartHelpTopic Welcome\n HelpTopic Welcome\n HelpTopic Moving\n"
                            " HelpTopic Fighting\n HelpTopic LevelUp\n HelpTopic Loop\n"
                            " NextHelpTopicWelcome Moving\n NextHelpTopicMoving Fighting\n"
                            " NextHelpTopicLevelUp Loop\n NextHelpTopicLoop LevelUp\n}\n";

TEST_F(HelpTopicsTest, OfferingFollowsTheChainPastReadTopics)
{
    loadTopics(kTopics);
    ASSERT_EQ(bench.ui.getHelpTopicCount(), 5);
    EXPECT_EQ(bench.ui.findHelpTopic("levelup"), 3);
    EXPECT_EQ(bench.ui.getNextHelpTopic(2), "");

    // Welcome read, Moving unread: Moving's button (setHelpTopicRead offers it).
    player.setHelpTopicRead(0);
    EXPECT_TRUE(bench.ui.hasHelpTopicButton(1));
    EXPECT_EQ(bench.view.soundsPlayed.size(), 1u);
    UIMenu* moving = bench.ui.findMenu("MovingButton");
    moving->setPosition({7.0f, 9.0f});
    player.showHelpTopic("Welcome");
    EXPECT_EQ(row().size(), 1u) << "the visible button is not added again";
    EXPECT_EQ(bench.view.soundsPlayed.size(), 1u) << "no sound for a visible topic";
    EXPECT_EQ(moving->getPosition().x, 7.0f) << "and no new layout";

    // A fully read chain offers nothing; a read cycle returns at once.
    player.setAllHelpTopicsRead();
    player.showHelpTopic("Welcome");
    player.showHelpTopic("LevelUp");
    player.showHelpTopic("NoSuchTopic");
    EXPECT_EQ(row().size(), 1u);
    EXPECT_FALSE(bench.ui.hasHelpTopicButton(3));
    EXPECT_EQ(bench.view.soundsPlayed.size(), 1u);

    // Reset offers the start topic.
    player.resetHelpTopics();
    EXPECT_TRUE(bench.ui.hasHelpTopicButton(0));
}

TEST_F(HelpTopicsTest, ButtonsKeepTheirPlacesInARowFromItsCorner)
{
    loadTopics(kTopics);
    // Three places a line from x 515: the row runs to 5 points short of the
    // screen's edge (at 640 the next would pass it), then on in the line below.
    bench.ui.editSettings().helpTopicBasePosition = {515.0f, 420.0f};
    for (int topic : {0, 2, 3}) {
        bench.ui.addHelpTopicButton(topic);
    }
    auto buttons = row();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0], (std::pair<std::string, float>{"Welcome", 515.0f}));
    EXPECT_EQ(buttons[1], (std::pair<std::string, float>{"Fighting", 555.0f}));
    EXPECT_EQ(buttons[2], (std::pair<std::string, float>{"LevelUp", 595.0f}));
    UIMenu* button = bench.ui.findMenu("FightingButton");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->getWidgets().size(), 1u);
    const UIWidget& widget = *button->getWidgets()[0];
    EXPECT_EQ(widget.getSize().x, 32.0f);
    EXPECT_TRUE(widget.canClick());
    EXPECT_EQ(widget.getClickCommands(),
              (std::vector<std::string>{"set HelpTopic Fighting", "pushMenu helpTopic"}));
    UITooltip tip;
    ASSERT_TRUE(const_cast<UIWidget&>(widget).getTooltip(tip));
    EXPECT_EQ(tip.text, "Help topic - $$HelpTitleFighting$$\n^c008Left click to read");

    // Hiding the middle one leaves its place empty; the others stay.
    setUserVar("HelpTopic", "Fighting");
    executeCommandLine("hideHelpTopicButton");
    executeCommandLine("repositionHelpTopics");
    buttons = row();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].second, 515.0f);
    EXPECT_EQ(buttons[1].second, 595.0f);
    // The next topic offered takes the empty place, the one after it the
    // next line's first.
    bench.ui.addHelpTopicButton(1);
    bench.ui.addHelpTopicButton(4);
    EXPECT_EQ(bench.ui.findMenu("MovingButton")->getPosition().x, 555.0f);
    EXPECT_EQ(bench.ui.findMenu("LoopButton")->getPosition().x, 515.0f);
    EXPECT_EQ(bench.ui.findMenu("LoopButton")->getPosition().y, 460.0f);
    EXPECT_EQ(bench.ui.findMenu("WelcomeButton")->getPosition().y, 420.0f);
}

TEST_F(HelpTopicsTest, TheRowIsKeptPlaceForPlaceAndTakesPressesOnEveryPlace)
{
    loadTopics(kTopics);
    bench.view.gameRunning = true;
    // Made in one order, placed in another: the row reads by its places.
    bench.ui.addHelpTopicButton(3);
    bench.ui.addHelpTopicButton(0);
    bench.ui.addHelpTopicButton(2);
    setUserVar("HelpTopic", "LevelUp");
    executeCommandLine("hideHelpTopicButton");
    bench.ui.addHelpTopicButton(1);
    EXPECT_EQ(bench.ui.getShownHelpTopics(), (std::vector<int>{1, 0, 2}));
    setUserVar("HelpTopic", "Fighting");
    executeCommandLine("hideHelpTopicButton");
    EXPECT_EQ(bench.ui.getShownHelpTopics(), (std::vector<int>{1, 0, -1}));
    // A game's end hides the buttons and keeps the row for the save.
    bench.ui.hideAllMenus();
    EXPECT_TRUE(row().empty());
    EXPECT_EQ(bench.ui.getShownHelpTopics(), (std::vector<int>{1, 0, -1}));
    // A saved row put back stands place for place, a topic twice once.
    bench.ui.putBackHelpRow({2, -1, 3, 3});
    EXPECT_EQ(bench.ui.getShownHelpTopics(), (std::vector<int>{2, -1, 3, -1}));
    auto buttons = row();
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons,
              (std::vector<std::pair<std::string, float>>{{"Fighting", 400.0f}, {"LevelUp", 480.0f}}));
    // Every place takes its press, the empty ones and the last too; the
    // ground beside the row does not, nor the row's places without a game.
    for (float x : {410.0f, 450.0f, 530.0f}) {
        EXPECT_TRUE(bench.ui.onMouseButton(0, true, static_cast<int>(x), 430)) << x;
    }
    EXPECT_FALSE(bench.ui.onMouseButton(0, true, 570, 430));
    bench.view.gameRunning = false;
    EXPECT_FALSE(bench.ui.onMouseButton(0, true, 450, 430));
}

TEST_F(HelpTopicsTest, WithoutTheEntryEveryOfferDoesNothing)
{
    loadTopics("Other {\n x 1\n}\n");
    EXPECT_TRUE(bench.log.contains("HelpTopics database entry not found!", 3));
    size_t lines = bench.log.lines().size();
    player.showHelpTopic("Welcome");
    bench.ui.addHelpTopicButton(0);
    executeCommandLine("addHelpTopic Welcome");
    EXPECT_TRUE(row().empty());
    EXPECT_EQ(bench.log.lines().size(), lines) << "the error is logged once, at loading";
}

TEST_F(HelpTopicsTest, AfterAReloadButtonsAreKeptAndReused)
{
    loadTopics(kTopics);
    TestEntityMirror mirror;
    bench.view.localPlayer = &mirror;
    bench.ui.addHelpTopicButton(0);
    bench.ui.addHelpTopicButton(1);
    UIMenu* first = bench.ui.findMenu("WelcomeButton");
    bench.ui.loadMenuList("", "menus.lst", true);
    executeCommandLine("readAllHelpTopics");
    EXPECT_TRUE(bench.view.allHelpTopicsRead);
    EXPECT_TRUE(row().empty());
    size_t menus = bench.ui.getMenus().size();
    bench.ui.addHelpTopicButton(0);
    EXPECT_EQ(bench.ui.getMenus().size(), menus) << "the hidden button is shown again";
    EXPECT_EQ(bench.ui.findMenu("WelcomeButton"), first);
    EXPECT_EQ(row().size(), 1u);

    setUserVar("HelpTopic", "Moving");
    executeCommandLine("readHelpTopic");
    EXPECT_EQ(bench.view.helpTopicsRead, std::vector<int>{1});
    bench.view.localPlayer = nullptr;
}

} // namespace
