/*
 * Tests of the UI system driven through a UITestBench, which supplies a view, an input state, a
 * recorder of draw calls and the list of lines that "rec" commands record. Menus are read from
 * text blocks, pushed and popped. The tests then check what gets drawn, which menu takes a press
 * or key, how modes, drags and held buttons behave, where tooltips come from, and how menu lists
 * load and reload. The last tests run the UI console commands and read settings from a database
 * entry.
 */
#include "support/RecordingWidget.h"
#include "support/UITestBench.h"

#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "game/definitions/GameEnums.h"
#include "ui/UIValueTables.h"

#include <gtest/gtest.h>

namespace {

// Reads a widget block into a new W, hands ownership to the menu and links the widget back to it.
// The returned pointer lives only as long as the menu does.
template <class W = UIWidget> W* addWidget(UIMenu* menu, const std::string& block)
{
    auto widget = std::make_unique<W>();
    TextReader reader(block, "w.mnu");
    widget->parseBlock(reader);
    W* raw = static_cast<W*>(menu->addWidget(std::move(widget)));
    raw->setMenu(menu);
    return raw;
}

// Gives the text of each recorded text draw in call order, so expected vectors read bottom to top.
std::vector<std::string> drawnTexts(const RecordingUIDrawing& drawing)
{
    std::vector<std::string> out;
    for (const auto& call : drawing.texts()) {
        out.push_back(call.text);
    }
    return out;
}

struct SystemTest : ::testing::Test {
    UITestBench bench;
};

TEST_F(SystemTest, TheActiveMenusDecideDrawingAndInput)
{
    bench.view.gameRunning = true;
    UIMenu* top =
        bench.loadMenu("name Top\nalwaysOnTop 1\nvisible 1\n"
                       "Widget {\n text OnTop\n size 640 20\n canClick 1\n addCommand \"rec top\"\n}\n");
    UIMenu* main =
        bench.loadMenu("name Main\nvisible 1\n"
                       "Widget {\n text Main\n size 640 480\n canClick 1\n addCommand \"rec main\"\n}\n");
    // A full-screen window of the game's own (the covenant screen).
    UIMenu* full = bench.loadMenu("name Full\ninGameOnly\nfullScreen 1\nWidget {\n text Full\n}\n");
    bench.ui.pushMenu(full);
    bench.ui.draw();
    // Full hides the visible Main beneath it, but the always-on-top menu is still drawn after it.
    EXPECT_EQ(drawnTexts(bench.drawing), (std::vector<std::string>{"Full", "OnTop"}));
    // At y 10 the press lands on Top's 640 by 20 widget. At y 100 it would reach Main's widget if
    // the full-screen menu did not block it.
    EXPECT_TRUE(bench.ui.onMouseButton(0, true, 10, 10));
    EXPECT_FALSE(bench.ui.onMouseButton(0, true, 10, 100)) << "the menu below the blocking one hears nothing";
    EXPECT_EQ(bench.recorded, std::vector<std::string>{"top"});
    EXPECT_TRUE(bench.ui.isMouseOverMenu());
    EXPECT_TRUE(bench.ui.isFullScreenMenuShown());
    (void)top;
    (void)main;

    // Hidden but always handling input: keys, buttons and the wheel, never drawn.
    bench.ui.popMenu();
    // This menu is never pushed, yet its hot key still runs its command.
    UIMenu* input = bench.loadMenu("name Input\nalwaysHandleInput 1\nfullScreen 1\n"
                                   "Widget {\n text Hidden\n hotKey h\n addCommand \"rec key\"\n}\n");
    bench.recorded.clear();
    bench.drawing.calls.clear();
    EXPECT_TRUE(bench.ui.handleKey(getKeyCodeByName("h"), true, false));
    EXPECT_EQ(bench.recorded, std::vector<std::string>{"key"});
    bench.ui.draw();
    EXPECT_EQ(drawnTexts(bench.drawing), (std::vector<std::string>{"Main", "OnTop"}));
    EXPECT_FALSE(bench.ui.isMouseOverMenu());
    EXPECT_FALSE(input->isActive());

    // The game menu (it pauses the game) and what is pushed after it lie over
    // the always-on-top menu and hear the press first; what was pushed before
    // stays under. A full-screen menu not only of a game (Options) hides it.
    UIMenu* before = bench.loadMenu("name Before\nWidget {\n text Before\n}\n");
    UIMenu* pause =
        bench.loadMenu("name Pause\npausesGame 1\n"
                       "Widget {\n text Pause\n size 640 20\n canClick 1\n addCommand \"rec pause\"\n}\n");
    UIMenu* after = bench.loadMenu("name After\nWidget {\n text After\n}\n");
    UIMenu* options = bench.loadMenu("name Options\nfullScreen 1\nWidget {\n text Options\n}\n");
    bench.ui.pushMenu(before);
    bench.ui.pushMenu(pause);
    bench.ui.pushMenu(after);
    bench.drawing.calls.clear();
    bench.ui.draw();
    // Before was pushed ahead of the pausing menu, so it sits under OnTop. Pause and After come
    // above OnTop.
    EXPECT_EQ(drawnTexts(bench.drawing),
              (std::vector<std::string>{"Main", "Before", "OnTop", "Pause", "After"}));
    bench.recorded.clear();
    // Top and Pause both cover 10,10, and the pausing menu takes the press.
    EXPECT_TRUE(bench.ui.onMouseButton(0, true, 10, 10));
    EXPECT_EQ(bench.recorded, std::vector<std::string>{"pause"});
    // Opened again, a window comes to the top: it stands there once.
    bench.ui.pushMenu(before);
    EXPECT_EQ(bench.ui.getMenuStack(), (std::vector<UIMenu*>{pause, after, before}));
    bench.drawing.calls.clear();
    bench.ui.draw();
    EXPECT_EQ(drawnTexts(bench.drawing),
              (std::vector<std::string>{"Main", "OnTop", "Pause", "After", "Before"}));
    // Options is full-screen and not game-only, so even the always-on-top menu is left undrawn.
    bench.ui.pushMenu(options);
    bench.drawing.calls.clear();
    bench.ui.draw();
    EXPECT_EQ(drawnTexts(bench.drawing), (std::vector<std::string>{"Options"}));
}

// A press on a window's panel stays with it; a thin track of a bar is no
// panel, and a press there reaches what lies under the menus.
TEST_F(SystemTest, PanelsKeepPressesThinTracksDoNot)
{
    bench.loadMenu("name Status\nvisible 1\n"
                   "Widget {\n texture UI/panel.tga\n position 170 140\n size 300 160\n drawOrder -1\n}\n"
                   "Widget {\n texture UI/track.tga\n position 260 32\n size 120 5\n drawOrder -1\n}\n");
    // The press at 200,200 falls inside the 300 by 160 panel at 170,140, and both buttons are held
    // there.
    EXPECT_TRUE(bench.ui.onMouseButton(0, true, 200, 200));
    EXPECT_TRUE(bench.ui.onMouseButton(1, true, 200, 200));
    // The point 300,34 lies inside the 120 by 5 track at 260,32, yet the press is not taken.
    EXPECT_FALSE(bench.ui.onMouseButton(0, true, 300, 34));
    EXPECT_FALSE(bench.ui.onMouseButton(0, false, 200, 200)) << "the release is left alone";
}

TEST_F(SystemTest, ModesDragsAndHeldButtons)
{
    UIMenu* menu = bench.loadMenu("name M\nvisible 1\n");
    auto* target = addWidget<RecordingWidget>(menu, "{\n size 100 100\n canClick 1\n}");
    bench.ui.setUIMode(UIMode::IncreaseSkill);
    // Nothing lies at 500,500, since the only widget is 100 by 100.
    bench.ui.onMouseButton(0, false, 500, 500);
    EXPECT_EQ(bench.ui.getUIMode(), UIMode::IncreaseSkill) << "a release keeps the mode";
    EXPECT_FALSE(bench.ui.onMouseButton(0, true, 500, 500));
    EXPECT_EQ(bench.ui.getUIMode(), UIMode::Normal) << "a press ends it, taken or not";

    // A press while dragging onto a widget that refuses the drop.
    RecordingWidget dragged;
    bench.ui.setDragWidget(&dragged);
    // The input's pointer is moved along with each press, so the system sees the same spot as the
    // event.
    bench.input.setMousePosition(300, 300);
    EXPECT_TRUE(bench.ui.onMouseButton(0, true, 300, 300));
    EXPECT_EQ(dragged.dragsEnded, 1);
    UIMenu* blocker = bench.loadMenu("name Blocker\nfullScreen 1\nvisible 1\n");
    // Out of a double click's reach of the press before, which a window took.
    bench.input.setMousePosition(340, 340);
    EXPECT_FALSE(bench.ui.onMouseButton(0, true, 340, 340));
    EXPECT_EQ(dragged.dragsEnded, 1);
    blocker->setVisible(false);
    dragged.accepts = true;
    // The blocker is hidden and the drop is now accepted. The count of ended drags still stays at
    // 1.
    EXPECT_TRUE(bench.ui.onMouseButton(0, true, 300, 300));
    EXPECT_EQ(dragged.dragsEnded, 1);
    bench.ui.setDragWidget(nullptr);

    // Held: the first repeat past 0.5 s, then one a frame past 0.1 s.
    bench.ui.editSettings().mouseFirstRepeatTime = 0.5f;
    bench.ui.editSettings().mouseOtherRepeatTime = 0.1f;
    bench.ui.setRepeatWidget(target, 0);
    std::vector<int> repeats;
    // Each frame adds 0.2 s, giving 0.2, 0.4, 0.6, 0.8 and 1.0. The first repeat comes at 0.6,
    // past 0.5, and each later frame is past the 0.1 gap, so frames 3 to 5 give one each.
    for (int frame = 1; frame <= 5; ++frame) {
        target->held = 0;
        bench.ui.update(0.2f);
        repeats.push_back(target->held);
    }
    EXPECT_EQ(repeats, (std::vector<int>{0, 0, 1, 1, 1}));
}

TEST_F(SystemTest, TheTooltipOfTheMomentComesFromAWidgetElseTheEntityUnderThePointer)
{
    UIMenu* menu = bench.loadMenu("name M\nvisible 1\n");
    addWidget(menu, "{\n size 100 100\n canClick 1\n highlightText Button\n highlightBackgroundAlpha 0.5\n}");
    bench.view.hoverText = "Rat";
    bench.view.hoverOnScreen = true;
    bench.view.hoverScreen = {300.0f, 200.0f};
    UITooltip tip;
    bench.input.setMousePosition(50, 50);
    EXPECT_TRUE(bench.ui.getTooltip(tip));
    EXPECT_EQ(tip.text, "Button");
    EXPECT_FLOAT_EQ(tip.alpha, 0.5f);
    // Off the widget, the tooltip falls back to the hovered entity's text. The expected spot
    // follows the entity's screen point at 300,200, not the pointer at 300,300.
    bench.input.setMousePosition(300, 300);
    EXPECT_TRUE(bench.ui.getTooltip(tip));
    EXPECT_EQ(tip.text, "Rat");
    EXPECT_FLOAT_EQ(tip.position.y, 136.0f);
    EXPECT_FLOAT_EQ(tip.size.x, 32.0f);
}

// Writes four menu files. Main's button asks for a reload and then records. Kept refuses reloading
// but parents to Main's button. Linked is visible, with a linked child on the same button.
struct LoadingTest : SystemTest {
    LoadingTest() : files(dir.path().string(), user.path().string())
    {
        bench.ui.registerCommands();
        dir.write("UI/Main.mnu", "name Main\nfullScreen 1\nWidget {\n internalName Button\n canClick 1\n"
                                 " size 100 100\n addCommand reloadMenus\n addCommand \"rec clicked\"\n}\n");
        dir.write("UI/Options.mnu", "name Options\nWidget {\n internalName Tab\n}\n");
        dir.write("UI/Kept.mnu", "name Kept\nallowedToReload 0\nWidget {\n internalName Keep\n"
                                 " parentWidget Main::Button\n}\n");
        dir.write("UI/Linked.mnu", "name Linked\nvisible 1\nWidget {\n internalName Child\n"
                                   " parentWidget Main::Button\n parentLinked 1 1\n}\n");
    }
    // dir and user are declared before files, so both exist when the FileSystem is built from
    // their paths.
    TempDir dir;
    TempDir user;
    FileSystem files;
};

TEST_F(LoadingTest, TheListNamesTypesAndFiles)
{
    // The first line shows the type word is read without regard to case. The missing file and the
    // unknown type are each logged, and neither stops the rest of the list.
    dir.write("UI/menus.lst", "menu Main\nMenu Missing\nBagOfTricks Options\n");
    bench.ui.loadMenus(false);
    ASSERT_EQ(bench.ui.getMenus().size(), 1u);
    EXPECT_EQ(bench.ui.getMenus()[0]->getPath(), "UI/Main.mnu");
    EXPECT_TRUE(bench.log.contains("Couldn't load menu UI/Missing.mnu", 1));
    EXPECT_TRUE(bench.log.contains("menus.lst:3: Unknown menu type BagOfTricks", 1));
    // Exactly two log lines cite the list file.
    size_t listLines = 0;
    for (const auto& line : bench.log.lines()) {
        listLines += line.text.find("UI/menus.lst:") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(listLines, 2u);
}

TEST_F(LoadingTest, AReloadKeepsTheStackAndClearsEveryBorrowedPointer)
{
    dir.write("UI/menus.lst", "Menu Main\nMenu Options\nMenu Kept\nMenu Linked\n");
    bench.ui.loadMenus(false);
    bench.ui.pushMenuByName("Main");
    bench.ui.pushMenuByName("Options");
    UIWidget* kept = bench.ui.findWidget("Kept::Keep");
    ASSERT_NE(kept->getParent(), nullptr);
    UIWidget* button = bench.ui.findWidget("Main::Button");
    UIWidget* child = bench.ui.findWidget("Linked::Child");
    ASSERT_NE(child->getParent(), nullptr);
    // With the pointer at 10,10 and Options popped, an update makes Main's button the hovered
    // widget.
    bench.input.setMousePosition(10, 10);
    bench.ui.update(0.0f);
    bench.ui.popMenu();
    bench.ui.update(0.0f);
    ASSERT_EQ(bench.ui.getHoveredWidget(), button);
    bench.ui.pushMenuByName("Options");
    // Main's button is now held as the hovered, focus, drag and repeat widget. After the reload
    // each of these must be null, because the button object is replaced.
    bench.ui.setFocusWidget(button);
    bench.ui.setDragWidget(button);
    bench.ui.setRepeatWidget(button, 0);

    executeCommandLine("reloadMenus");
    EXPECT_EQ(bench.ui.getHoveredWidget(), nullptr);
    EXPECT_EQ(bench.ui.getFocusWidget(), nullptr);
    EXPECT_EQ(bench.ui.getDragWidget(), nullptr);
    EXPECT_EQ(bench.ui.getHeldWidget(), nullptr);
    // A menu with allowedToReload 0 keeps its widget objects, so the old pointer is still found.
    EXPECT_EQ(bench.ui.findWidget("Kept::Keep"), kept);
    EXPECT_EQ(kept->getParent(), nullptr) << "its parent was in a replaced menu";
    std::vector<UIMenu*> stack = bench.ui.getMenuStack();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0]->getName(), "Main");
    EXPECT_EQ(stack[1]->getName(), "Options");
    // The stack is rebuilt by menu name, so the new Options is both in the stack and marked as on
    // it.
    EXPECT_TRUE(stack[1]->isOnStack());
    EXPECT_TRUE(bench.ui.findMenu("Linked")->isVisible());
    // The linked widget was read again after Main, so it points at the new button.
    EXPECT_EQ(bench.ui.findWidget("Linked::Child")->getParent(), bench.ui.findWidget("Main::Button"));

    // A reload asked by a button waits until the click has run.
    bench.ui.popMenu();
    bench.recorded.clear();
    // The button's commands are reloadMenus and then rec. The recorded line shows the second
    // command still ran, and the button is found again afterwards.
    EXPECT_TRUE(bench.ui.onMouseButton(0, true, 10, 10));
    EXPECT_EQ(bench.recorded, std::vector<std::string>{"clicked"});
    EXPECT_NE(bench.ui.findWidget("Main::Button"), nullptr);
}

TEST_F(SystemTest, Commands)
{
    bench.ui.registerCommands();
    UIMenu* menu = bench.loadMenu("name Save\nvisible 1\n");
    auto* picker = addWidget<RecordingWidget>(menu, "{\n internalName Picker\n position 7 100\n}");
    struct {
        int level;
        const char* method;
        const char* before;
        const char* after;
    } rows[] = {{37, "ParsedCharacterLevel", "", "35"},
                {38, "ParsedCharacterLevel", "", "40"},
                {37, "ParsedCharacterLevelNewMin", "40", "40"},
                {42, "ParsedCharacterLevelNewMin", "35", "40"}};
    // From the table, 37 becomes 35 and 38 becomes 40. The NewMin rows keep the earlier value when
    // it is higher: 40 stays against 35, while 35 gives way to 40.
    for (auto row : rows) {
        setUserVar("Target", row.before);
        setUserVar("ParsedCharacterLevel", std::to_string(row.level));
        executeCommandLine(std::string("calculateUserVar Target ") + row.method);
        EXPECT_EQ(getUserVarString("Target"), row.after) << row.level << " " << row.method;
    }
    setUserVar("ParsedCharacterLevel", "50");
    // With the variable at 50, the picker's y lands at 200, between the bounds 100 and 300. Its x
    // of 7 is untouched.
    executeCommandLine("moveWidgetY Save::Picker 100 300 ParsedCharacterLevel");
    EXPECT_FLOAT_EQ(picker->getPosition().y, 200.0f);
    EXPECT_FLOAT_EQ(picker->getPosition().x, 7.0f);
    // An unset variable puts the picker at the lower bound, 100.
    executeCommandLine("moveWidgetY Save::Picker 100 300 Other");
    EXPECT_FLOAT_EQ(picker->getPosition().y, 100.0f);

    UIMenu* options =
        bench.loadMenu("name Options\nWidget {\n text Keep\n selectable 1\n startsSelected\n}\n");
    bench.ui.pushMenu(menu);
    // Options is not on the stack, so naming it pops nothing. The bare popMenu that follows
    // removes the top menu.
    executeCommandLine("popMenu Options");
    EXPECT_EQ(bench.ui.getMenuStack(), std::vector<UIMenu*>{menu});
    bench.ui.popMenu();
    executeCommandLine("popMenu");
    EXPECT_TRUE(bench.ui.getMenuStack().empty());
    // The call with no command checks nothing. The call after it clears the widget that started
    // selected.
    executeCommandLine("sendCommandToMenu Options");
    executeCommandLine("sendCommandToMenu Options menuCommand unselectAll");
    EXPECT_FALSE(options->getWidgets()[0]->isSelected());

    // The mode name matches without regard to case. An unknown name leaves the mode at Normal and
    // is logged.
    executeCommandLine("setUIMode increaseskill");
    EXPECT_EQ(bench.ui.getUIMode(), UIMode::IncreaseSkill);
    executeCommandLine("setUIMode sideways");
    EXPECT_EQ(bench.ui.getUIMode(), UIMode::Normal);
    EXPECT_TRUE(bench.log.contains("Unknown UIMode name sideways", 3));

    executeCommandLine("widgetCommand Save::Picker ok");
    EXPECT_EQ(picker->lines, std::vector<std::string>{"widgetCommand ok"});

    setUserVar("CovenantName", "Fen Wardens");
    executeCommandLine("setCovenantDir");
    EXPECT_EQ(getUserVarString("CovenantDir"), "chars/Fen Wardens");
    // A name that climbs out of the folder is refused, and the earlier directory stays.
    setUserVar("CovenantName", "../x");
    executeCommandLine("setCovenantDir");
    EXPECT_EQ(getUserVarString("CovenantDir"), "chars/Fen Wardens");
}

TEST_F(SystemTest, SettingsFromTheEntry)
{
    bench.loadMenu("name Hud\nvisible 1\naddShowCommand \"rec hud\"\n");
    bench.loadMenu("name Other\naddShowCommand \"rec other\"\n");
    {
        // While this empty database exists, loading yields zero repeat time and no game menus.
        Database empty;
        bench.ui.loadSettings();
        EXPECT_FLOAT_EQ(bench.ui.getSettings().mouseFirstRepeatTime, 0.0f);
        EXPECT_TRUE(bench.ui.getSettings().gameMenu.empty());
    }
    auto db = std::make_unique<Database>();
    // MouseFirstRepeatTime comes to UISystem through its Base once resolveBases runs. A bare font
    // name gains the Fonts folder and the .fnt ending, and the quoted position is read as two
    // numbers.
    db->addSubDatabase("Interface", "interface.dbl",
                       "UIBase {\n MouseFirstRepeatTime 0.5\n}\n"
                       "UISystem {\n Base UIBase\n WorldMapKeyFontName key\n GameMenu Hud Other\n"
                       " EventsTextPosition \"12 400\"\n}\n");
    db->resolveBases();
    bench.ui.loadSettings();
    EXPECT_FLOAT_EQ(bench.ui.getSettings().mouseFirstRepeatTime, 0.5f);
    EXPECT_EQ(bench.ui.getSettings().worldMapKeyFontName, "Fonts/key.fnt");
    EXPECT_FLOAT_EQ(bench.ui.getSettings().eventsTextPosition.y, 400.0f);
    bench.recorded.clear();
    // Only the hidden game menu runs its show command.
    bench.ui.showGameMenus();
    EXPECT_EQ(bench.recorded, std::vector<std::string>{"other"}) << "a visible menu is not shown again";

    db.reset();
    db = std::make_unique<Database>();
    // A font name that is already a full path is kept as written.
    db->addSubDatabase("Interface", "interface.dbl", "UISystem {\n WorldMapKeyFontName Fonts/key.fnt\n}\n");
    db->resolveBases();
    bench.ui.loadSettings();
    EXPECT_EQ(bench.ui.getSettings().worldMapKeyFontName, "Fonts/key.fnt");
}

} // namespace
