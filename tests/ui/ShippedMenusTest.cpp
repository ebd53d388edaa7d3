/*
 * Checks the shipped menu scripts, loaded onto test fakes through the game data's file system. The
 * checks cover the expected menus, error-free loading, the shaders, files and fonts the menus
 * name, translation keys, the options and controls pages, and a headless run driven from the
 * console. Before each case the fixture declares the gameMenu action, registers the interface
 * commands and clears the log, and only then loads the menus. Each case therefore starts from a
 * fresh temporary user folder with a log holding only messages from that load.
 */
#include "support/ProgramRunner.h"
#include "support/UITestBench.h"

#include "engine/console/EngineCommands.h"

#include "engine/console/CommandLine.h"
#include "engine/files/FileSystem.h"
#include "engine/files/WholeFile.h"
#include "ui/widgets/UIDropDownMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

namespace {

// The shipped menus on the fakes, read through the game data's file system.
struct ShippedMenus : ::testing::Test {
    // The file system reads the shipped game data, with a temporary folder for the user's own
    // files.
    ShippedMenus() : files(gameDataPath(), user.path().string())
    {
        // Files under the generated directory resolve through the same file system as the shipped
        // ones.
        files.mountGeneratedDirectory(generatedDataPath());
        // Key 1 becomes the game-menu action; the options test presses key 1 to go back.
        bench.keys.declareAction("gameMenu", 1, false, "");
        bench.ui.registerCommands();
        // Clearing the log here means the later scan of log lines sees only what loadMenus
        // reported.
        bench.log.clear();
        bench.ui.loadMenus(false);
    }
    TempDir user;
    FileSystem files;
    UITestBench bench;
};

TEST_F(ShippedMenus, EveryMenuLoadsCleanlyAndNamesWhatExists)
{
    ASSERT_NE(bench.ui.findMenu("Main"), nullptr);
    for (const char* name :
         {"NewCharacter", "Options", "OptionsVideo", "OptionsSound", "OptionsControls", "Hud", "PauseMenu"}) {
        EXPECT_NE(bench.ui.findMenu(name), nullptr) << name;
    }
    for (const auto& line : bench.log.lines()) {
        // Script errors carry a ".mnu:" or "menus.lst:" prefix, and missing resources a "Could not
        // find" message, so any such line fails the test.
        EXPECT_EQ(line.text.find(".mnu:"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("menus.lst:"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("Could not find"), std::string::npos) << line.text;
    }
    std::optional<std::vector<uint8_t>> shaders = files.readWholeFile("Shaders/ui.sdr");
    // A missing shader script leaves the text empty, so every bare shader name then fails its
    // lookup.
    std::string shaderText = shaders ? std::string(shaders->begin(), shaders->end()) : std::string();
    for (const auto& acquired : bench.drawing.acquired) {
        // A name without a folder is a shader of the interface's script.
        if (acquired.path.find('/') == std::string::npos) {
            // Newlines on both sides make the name match a whole line, so "button" is not found
            // inside "buttonHover".
            EXPECT_NE(shaderText.find("\n" + acquired.path + "\n"), std::string::npos) << acquired.path;
            continue;
        }
        EXPECT_TRUE(files.fileExists(acquired.path)) << acquired.path;
    }
    for (const auto& menu : bench.ui.getMenus()) {
        for (const auto& widget : menu->getWidgets()) {
            // The default font is skipped, so only fonts the menus load from files must exist.
            if (widget->getFont().isValid() && widget->getFont() != bench.ui.getDefaultFont()) {
                std::string font = bench.resources.getFileName(widget->getFont().getIndex());
                EXPECT_TRUE(files.fileExists(font)) << font;
            }
            // A widget with text draws only its text: a button's label is a
            // widget of its own, or the button shows no image. A drop-down
            // menu draws its header's image under its words itself.
            if (widget->canClick() && widget->getImage().isValid() &&
                !dynamic_cast<const UIDropDownMenu*>(widget.get())) {
                EXPECT_EQ(widget->getTextValue(), "") << menu->getName() << "::" << widget->getInternalName();
            }
        }
    }
}

TEST_F(ShippedMenus, EveryTextKeyHasATranslation)
{
    std::set<std::string> keys;
    // The first word of each config line in every English localization file is taken as a known
    // key.
    for (const auto& entry : std::filesystem::directory_iterator(gameDataPath("loc/english"))) {
        std::string text;
        readWholeFile(entry.path().string(), text);
        forEachConfigLine(text, [&](const std::vector<std::string>& words, int) { keys.insert(words[0]); });
    }
    // Group 1 is the key between the double dollar signs, e.g. "$$OPT_BACK$$" yields OPT_BACK.
    const std::regex key(R"(\$\$([A-Za-z0-9_]+)\$\$)");
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(gameDataPath("UI"))) {
        std::string text;
        readWholeFile(entry.path().string(), text);
        for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it) {
            ++seen;
            EXPECT_TRUE(keys.count((*it)[1].str())) << entry.path() << ": " << (*it)[1].str();
        }
    }
    // Requiring more than 20 matches stops an empty or moved UI folder from passing with nothing
    // checked.
    EXPECT_GT(seen, 20);
}

TEST_F(ShippedMenus, OptionsRememberWhatThePagesChange)
{
    UIMenu* options = bench.ui.findMenu("Options");
    bench.ui.pushMenu(options);
    ASSERT_EQ(options->getSelectedSubMenu(), 0);
    std::vector<std::string> remembered = options->getRememberedNames();
    EXPECT_NE(std::find(remembered.begin(), remembered.end(), "s_volumeMusic"), remembered.end());
    // A click in the middle of the music slider sets a half.
    options->selectSubMenu(1);
    UIWidget* music = bench.ui.findWidget("OptionsSound::s_volumeMusic");
    ASSERT_NE(music, nullptr);
    Vec2 at = music->getScreenPosition();
    // The x coordinate is the slider's horizontal middle, and the y coordinate lies 4 pixels below
    // its top edge.
    EXPECT_TRUE(bench.ui.onMouseButton(0, true, static_cast<int>(at.x + music->getSize().x / 2),
                                       static_cast<int>(at.y) + 4));
    // The user variable reads back with six decimals, so a half is "0.500000".
    EXPECT_EQ(getUserVarString("s_volumeMusic"), "0.500000");
    EXPECT_TRUE(bench.ui.handleKey(1, true, false)) << "the game-menu key goes back";
    EXPECT_FALSE(options->isActive());
}

// Every key action of the default configuration has its row on the controls
// page: the rows stand apart inside the options frame, and a click on one
// waits for the key of that action.
TEST_F(ShippedMenus, TheControlsPageRebindsEveryKeyAction)
{
    std::string config;
    // The action list comes from VirtualKey lines with at least three words, taking the second
    // word.
    ASSERT_EQ(readWholeFile(gameDataPath("default.cfg"), config), WholeFileResult::Read);
    std::vector<std::string> actions;
    forEachConfigLine(config, [&](const std::vector<std::string>& words, int) {
        if (words.size() >= 3 && words[0] == "VirtualKey") {
            actions.push_back(words[1]);
        }
    });
    // The count pins the default configuration: adding or removing a VirtualKey line there means
    // changing 38.
    ASSERT_EQ(actions.size(), 38u);
    registerEngineCommands(); // "set", which the rows run
    UIMenu* options = bench.ui.findMenu("Options");
    bench.ui.pushMenu(options);
    // Page 2 is the controls page, whose BindX rows are looked up below.
    options->selectSubMenu(2);
    const UIWidget* back = bench.ui.findWidget("Options::Back");
    ASSERT_NE(back, nullptr);
    const Vec2 backAt = back->getScreenPosition();
    const Vec2 backSize = back->getSize();
    std::vector<const UIWidget*> rows;
    for (const std::string& action : actions) {
        SCOPED_TRACE(action);
        UIWidget* row = bench.ui.findWidget("OptionsControls::Bind" + action);
        ASSERT_NE(row, nullptr);
        const Vec2 at = row->getScreenPosition();
        const Vec2 size = row->getSize();
        // These bounds, in screen pixels, keep each row inside the options frame, below the tabs
        // and above the panel's bottom.
        EXPECT_GE(at.x, 60.0f);
        EXPECT_LE(at.x + size.x, 580.0f);
        EXPECT_GE(at.y, 110.0f) << "below the tabs";
        EXPECT_LE(at.y + size.y, 440.0f) << "on the panel";
        // Two boxes are apart when one lies wholly left of, right of, above or below the other.
        EXPECT_TRUE(at.x + size.x <= backAt.x || backAt.x + backSize.x <= at.x || at.y + size.y <= backAt.y ||
                    backAt.y + backSize.y <= at.y)
            << "meets the Back button";
        // Each row is compared with every earlier row, so every pair is checked once.
        for (const UIWidget* other : rows) {
            const Vec2 o = other->getScreenPosition();
            const bool apart = at.x + size.x <= o.x || o.x + other->getSize().x <= at.x ||
                               at.y + size.y <= o.y || o.y + other->getSize().y <= at.y;
            EXPECT_TRUE(apart) << "overlaps " << other->getInternalName();
        }
        rows.push_back(row);
        // Clearing the flag before the click shows that this row's click set it again.
        setUserVar("BindKeyShown", "0");
        EXPECT_TRUE(bench.ui.onMouseButton(0, true, static_cast<int>(at.x + size.x / 2),
                                           static_cast<int>(at.y + size.y / 2)));
        bench.ui.onMouseButton(0, false, static_cast<int>(at.x + size.x / 2),
                               static_cast<int>(at.y + size.y / 2));
        EXPECT_EQ(getUserVarString("BindKeyAction"), action);
        EXPECT_EQ(getUserVarString("BindKeyShown"), "1");
    }
    // Leaving the flag at 0 means the last row's wait for a key is not left showing.
    setUserVar("BindKeyShown", "0");
}

TEST(ShippedMenusProgram, AHeadlessRunDrivesTheMenusFromTheConsole)
{
    TempDir user;
    RunResult run =
        runProgram({"--headless", "--data-dir", gameDataPath(), "--user-dir", user.path().string()},
                   "set developer 1\nshowMenu Options\nreloadMenus\nquit\n", true);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = readFile(user.file("log.txt"));
    for (const char* bad : {"Unknown widget parm", "Unknown menu parm", "Couldn't load menu",
                            "Unknown menu type", "Could not find", "Unknown command - reloadMenus"}) {
        EXPECT_EQ(log.find(bad), std::string::npos) << bad << "\n" << log;
    }
    // A showMenu typed at the console is refused, and the log must say so.
    EXPECT_NE(log.find("showMenu can only be issued by the program"), std::string::npos) << log;
}

} // namespace
