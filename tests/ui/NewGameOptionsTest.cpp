// The world options of New Game and of a saved character's New world, in the
// headless program on the shipped menus: the buttons and the drop-down are
// found by name and clicked through the interface, Start starts the real
// server, and the world made is checked against what was chosen.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/QuestClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/app/AppHooks.h"
#include "engine/app/Application.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/KeyNames.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Localization.h"
#include "engine/files/FileSystem.h"
#include "engine/input/KeyCodes.h"
#include "game/covenants/ActorCovenant.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/MonsterType.h"
#include "game/entities/Player.h"
#include "game/quests/Quest.h"
#include "game/world/Game.h"
#include "main/ProgramHooks.h"
#include "support/ClientWaits.h"
#include "support/HeadlessMenus.h"
#include "support/PlayState.h"
#include "support/TestSupport.h"
#include "ui/ClientView.h"
#include "ui/UISystem.h"
#include "ui/menus/UIMenu.h"
#include "ui/widgets/UIDropDownBox.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UIWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kChampion = 1;
constexpr int kHard = 2;

class NewGameOptions : public HeadlessMenus {
protected:
    void SetUp() override
    {
        HeadlessMenus::SetUp();
        ASSERT_NE(ui->findMenu("NewWorld"), nullptr);
    }
    static std::string var(const char* name) { return getUserVarString(name); }
    static void setVar(const char* name, const std::string& value)
    {
        UserVarSystem::instance()->getVar(name, "", UserVarSystem::kCreate).setString(value);
    }

    // A line as the program issues it (a menu's command).
    static void run(const std::string& line)
    {
        CommandSystem::instance()->execute(line, nullptr, false, true);
    }
    // The main menu's button of that name, which opens the menu.
    void open(const char* button, const char* menu)
    {
        app->frame();
        ASSERT_TRUE(ui->findMenu("Main")->isActive());
        click(std::string("Main::") + button);
        app->frame();
        ASSERT_TRUE(ui->findMenu(menu)->isActive()) << menu;
    }
    // Start on the page, then frames until the client has joined and knows
    // the world's covenants.
    void startFrom(const std::string& page)
    {
        click(page + "::Start");
        ASSERT_TRUE(frameUntil([] { return joined(0); })) << "the game did not start from " << page;
    }
    // A new character through New Game with the given covenant choices.
    void newCharacter(const std::string& name, const char* count, const char* difficulty)
    {
        open("NewGame", "NewCharacter");
        setVar("PlayerName", name);
        // Started without a covenant's name: refused in red until one is typed.
        click("NewCharacter::Start");
        step();
        EXPECT_EQ(var("LastError"), "$$ErrorCovenantNameEmpty$$");
        type("NewCharacter::CovenantInput", {keyNameToCode("k")});
        step();
        EXPECT_EQ(var("LastError"), "");
        setVar("CovenantName", name + " Kin");
        if (count) {
            choose("NewCharacter::CovenantCount", count);
        }
        if (difficulty) {
            click(std::string("NewCharacter::Difficulty") + difficulty);
        }
        startFrom("NewCharacter");
    }
    void saveAndExit()
    {
        run("saveAndExit");
        app->frame();
        ASSERT_FALSE(Client::instance()->isJoined());
    }
    // The saved character picked on the load screen and its New world page opened.
    void newWorldPageFor(const std::string& name)
    {
        open("LoadCharacter", "LoadCharacter");
        auto* list = dynamic_cast<UIList*>(ui->findWidget("LoadCharacter::Characters"));
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (size_t i = 0; i < list->getItems().size(); ++i) {
            if (list->getItems()[i].value == name) {
                row = static_cast<int>(i);
            }
        }
        ASSERT_GE(row, 0) << name << " is not listed";
        list->selectItem(row);
        ASSERT_EQ(var("PlayerName"), name);
        click("LoadCharacter::NewWorld");
        app->frame();
        ASSERT_TRUE(ui->findMenu("NewWorld")->isActive());
    }
    std::vector<ActorCovenant*> computerCovenants() const
    {
        std::vector<ActorCovenant*> out;
        Game& game = *Game::instance();
        for (int i = 0; i < game.getCovenantCount(); ++i) {
            if (auto* covenant = dynamic_cast<ActorCovenant*>(game.getCovenant(i))) {
                out.push_back(covenant);
            }
        }
        return out;
    }
};

} // namespace

// "3 covenants" and "Hard" make exactly three Hard computer covenants, each a
// crest on the relations screen; "Random" makes two to four. After Save and
// exit (made over the world map), a new program and Continue, the Hard
// world's quest keeps its time left in the quest log (the new program learns
// the world's difficulty only at the join), and the row of help topics
// offered and not read stands as it was.
TEST_F(NewGameOptions, TheCovenantCountAndDifficultyMakeTheWorldAndStayAtContinue)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter("Orla", "3 covenants", "Hard"));
    EXPECT_EQ(var("NumAiCovenants"), "3");
    EXPECT_EQ(var("CovenantDifficultyLevel"), "Hard");
    std::vector<ActorCovenant*> made = computerCovenants();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(Game::instance()->getAiCovenantCount(), 3);
    for (const ActorCovenant* covenant : made) {
        EXPECT_EQ(covenant->getDifficulty(), kHard) << covenant->getName();
    }
    // The relations circle draws a crest for each covenant its view lists:
    // the three computer ones and the player's own.
    ClientView* view = ui->getClientView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(frameUntil([&] { return view->getCovenantCount() >= 3; }));
    int crests = 0;
    for (int i = 0; i < view->getCovenantCount(); ++i) {
        const CovenantBase* covenant = view->getCovenant(i);
        if (covenant && i != Client::instance()->getPlayerCovenantIndex()) {
            ++crests;
        }
    }
    EXPECT_EQ(crests, 3);
    EXPECT_EQ(view->getCovenantCount(), 4);

    // A quest with a time limit taken, and help topics offered as play
    // offers them.
    Game& game = *Game::instance();
    Quest* drawn = drawQuestOfType(game, QuestType::KillMonsters, 3);
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(game.getFirstPlayer()->acceptQuest(drawn->id), nullptr);
    const int number = drawn->id;
    for (const char* topic : {"Money", "Stash", "Vendors", "Influence", "Lifestone"}) {
        Client::instance()->showHelpTopic(topic);
    }
    // The quest as the log shows it, and the time left it shows.
    const auto inLog = [number] { return questInLog(number); };
    const auto logged = [&inLog] { return inLog() ? questState(*inLog()) : std::string("not in the log"); };
    const auto timeLeft = [&inLog] {
        return inLog() ? inLog()->getTimeLeft(GameClient::get().getGameTime()) : -1.0;
    };
    // The help topic buttons standing in the row, left to right.
    const auto helpRow = [this] {
        std::vector<std::pair<float, std::string>> buttons;
        for (const auto& menu : ui->getMenus()) {
            if (menu->isActive() && menu->getName().ends_with("Button")) {
                buttons.emplace_back(menu->getPosition().x, menu->getName());
            }
        }
        std::sort(buttons.begin(), buttons.end());
        std::string row;
        for (const auto& button : buttons) {
            row += button.second + " ";
        }
        return row;
    };
    ASSERT_TRUE(frameUntil([&] { return inLog() != nullptr; }));
    const std::string log = logged();
    const double left = timeLeft();
    ASSERT_GT(left, 0.0);
    const GameTime clock = GameClient::get().getGameTime();
    const std::string row = helpRow();
    ASSERT_NE(row.find("MoneyButton StashButton VendorsButton InfluenceButton LifestoneButton"),
              std::string::npos)
        << row;
    // Saved as a player does with the world map open: its key, the game
    // menu's key over it, Save and exit.
    for (int key : {keyNameToCode("m"), int(DIK_ESCAPE)}) {
        Client::instance()->onKeyPress(key, true, false);
        Client::instance()->onKeyPress(key, false, false);
        step();
    }
    ASSERT_TRUE(ui->isWorldMapShown());
    ASSERT_TRUE(ui->findMenu("PauseMenu")->isActive());
    click("PauseMenu::SaveAndExit");
    step();
    ASSERT_FALSE(Client::instance()->isJoined());
    quitProgram();
    // Between the programs her explored map is cut and her history cannot
    // be read: Continue goes on, and one notice (in the centre and in the
    // message log) says so of each, naming what starts empty and where the
    // cut map is kept. The history is not saved over.
    const std::filesystem::path chars = user.path() / "Chars";
    std::vector<uint8_t> cutMap = readFileBytes(chars / "Orla.map");
    ASSERT_GT(cutMap.size(), 8u);
    cutMap.resize(cutMap.size() / 2);
    writeFileBytes(chars / "Orla.map", cutMap);
    // The statistics cut too: a note the start screens keep for the run.
    std::vector<uint8_t> cutStats = readFileBytes(chars / "global.sts");
    ASSERT_GT(cutStats.size(), 8u);
    cutStats.resize(cutStats.size() / 2);
    writeFileBytes(chars / "global.sts", cutStats);
    const std::vector<uint8_t> history = readFileBytes(chars / "Orla.his");
    std::filesystem::permissions(chars / "Orla.his", std::filesystem::perms::none);
    ASSERT_NO_FATAL_FAILURE(SetUp());
    std::vector<std::string> told;
    Client::instance()->setTextEventSink([&told](const ClientTextEvent& event) {
        if (event.text.find("Orla.") != std::string::npos) {
            told.push_back(event.text);
        }
    });
    step();
    {
        const UsersRights asUser;
        click("Main::Continue");
    }
    ASSERT_TRUE(frameUntil([] { return joined(0) && GameClient::get().isLoaded(); }));
    // The centre's lines are broken to fit; the words are the same.
    const auto words = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
            if (!blank || (!out.empty() && out.back() != ' ')) {
                out += blank ? ' ' : c;
            }
        }
        return out;
    };
    ASSERT_EQ(told.size(), 2u);
    const std::string unread =
        "The history file Chars/Orla.his cannot be read (" + std::string(std::strerror(EACCES)) +
        "): the covenant's history starts empty and is not saved; it is read again at the "
        "next Continue. The explored map Chars/Orla.map was damaged (";
    for (const std::string& text : told) {
        EXPECT_EQ(words(text).substr(0, unread.size()), unread) << text;
        EXPECT_TRUE(
            words(text).ends_with("; it is kept as Chars/Orla.map.damaged, and the map starts unexplored."))
            << text;
    }
    Client::instance()->setTextEventSink(nullptr);
    for (const char* when : {"at the join", "a step later"}) {
        SCOPED_TRACE(when);
        const double passed = (GameClient::get().getGameTime() - clock).toSeconds();
        EXPECT_GE(passed, 0.0);
        EXPECT_LT(passed, 60.0);
        EXPECT_EQ(logged(), log);
        EXPECT_NEAR(timeLeft() + passed, left, 0.01);
        EXPECT_EQ(helpRow(), row);
        step();
    }
    ASSERT_NO_FATAL_FAILURE(saveAndExit());
    EXPECT_EQ(readFileBytes(chars / "Orla.his"), history);
    EXPECT_EQ(readFileBytes(chars / "Orla.map.damaged"), cutMap);

    // Deleted on Load character in this program, her files go and so does
    // what was kept of them: a new Orla made next has her history saved.
    // The statistics' note stays on the start screens.
    const std::string statsNote = var("StartMessage");
    EXPECT_NE(statsNote.find("The statistics file Chars/global.sts was damaged"), std::string::npos)
        << statsNote;
    ASSERT_NO_FATAL_FAILURE(open("LoadCharacter", "LoadCharacter"));
    ASSERT_NO_FATAL_FAILURE(clickRow("LoadCharacter::Characters", "Orla"));
    click("LoadCharacter::Delete");
    step();
    for (const char* file : {"Orla.chr", "Orla.his", "Orla.map", "Orla.wld"}) {
        EXPECT_FALSE(std::filesystem::exists(chars / file)) << file;
    }
    EXPECT_EQ(var("StartMessage"), statsNote);
    click("LoadCharacter::Back");
    ASSERT_NO_FATAL_FAILURE(newCharacter("Orla", "3 covenants", "Hard"));
    ASSERT_NO_FATAL_FAILURE(saveAndExit());
    EXPECT_GT(readFileBytes(chars / "Orla.his").size(), 4u) << "her history was not saved";
    EXPECT_GT(readFileBytes(chars / "Orla.map").size(), 4u) << "her map was not saved";

    ASSERT_NO_FATAL_FAILURE(newCharacter("Wren", "Random", "Easy"));
    EXPECT_EQ(var("NumAiCovenants"), "0");
    made = computerCovenants();
    EXPECT_GE(made.size(), 2u);
    EXPECT_LE(made.size(), 4u);
    for (const ActorCovenant* covenant : made) {
        EXPECT_EQ(covenant->getDifficulty(), 0) << covenant->getName();
    }

    // Wren's save stops as a killed program's stops, once her character is
    // put in place and before her map is, and a folder takes her map's
    // place: the next program cannot finish the save, and its main menu
    // says so before any start is tried. Delete on Load character deletes
    // nothing then and says why. The folder gone, the next program finishes
    // the save, its Delete deletes her, and the program after lists her not
    // and finds none of her files.
    FileSystem::instance()->setSaveSetStepHook(
        [](const std::string& step) { return step != "renamed Chars/Wren.chr"; });
    run("saveAndExit");
    step();
    quitProgram();
    ASSERT_TRUE(std::filesystem::exists(chars / "Wren.map.tmp"));
    std::filesystem::create_directories(chars / "Wren.map");
    writeFileBytes(chars / "Wren.map" / "in the way", {'x'});
    const auto wrenFiles = [&chars] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(chars)) {
            if (entry.path().filename().string().starts_with("Wren.")) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> waiting = wrenFiles();
    const std::string unfinished = "The last save could not be finished (Chars/Wren.map: ";
    ASSERT_NO_FATAL_FAILURE(SetUp());
    step();
    EXPECT_EQ(var("StartMessage").rfind(unfinished, 0), 0u) << var("StartMessage");
    ASSERT_NO_FATAL_FAILURE(open("LoadCharacter", "LoadCharacter"));
    ASSERT_NO_FATAL_FAILURE(clickRow("LoadCharacter::Characters", "Wren"));
    click("LoadCharacter::Delete");
    step();
    EXPECT_EQ(wrenFiles(), waiting);
    EXPECT_EQ(var("StartMessage").rfind(unfinished, 0), 0u) << var("StartMessage");
    click("LoadCharacter::Back");
    quitProgram();
    std::filesystem::remove_all(chars / "Wren.map");
    for (int program = 1; program <= 2; ++program) {
        ASSERT_NO_FATAL_FAILURE(SetUp());
        ASSERT_NO_FATAL_FAILURE(open("LoadCharacter", "LoadCharacter"));
        const auto* list = dynamic_cast<UIList*>(ui->findWidget("LoadCharacter::Characters"));
        ASSERT_NE(list, nullptr);
        const bool listed = std::any_of(list->getItems().begin(), list->getItems().end(),
                                        [](const ListEntry& row) { return row.value == "Wren"; });
        EXPECT_EQ(listed, program == 1);
        if (program == 1) {
            ASSERT_NO_FATAL_FAILURE(clickRow("LoadCharacter::Characters", "Wren"));
            click("LoadCharacter::Delete");
            step();
        }
        EXPECT_TRUE(wrenFiles().empty()) << wrenFiles().front();
        click("LoadCharacter::Back");
        quitProgram();
    }

    // Tam's second save stops once its journal has landed, before its copy
    // is written, and the next program may not read the journal: its main
    // menu says what removing it does and that settings changed now are not
    // kept, and a key bound then is not written. The journal removed, the
    // next program goes back to Tam's first save, whole, and Continue
    // resumes it.
    ASSERT_NO_FATAL_FAILURE(SetUp());
    ASSERT_NO_FATAL_FAILURE(newCharacter("Tam", "Random", "Easy"));
    ASSERT_NO_FATAL_FAILURE(saveAndExit());
    std::map<std::string, std::vector<uint8_t>> firstSave;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user.path())) {
        const std::string name = std::filesystem::relative(entry.path(), user.path()).string();
        if (entry.is_regular_file() && name != "log.txt") {
            firstSave[name] = readFileBytes(entry.path());
        }
    }
    click("Main::Continue");
    ASSERT_TRUE(frameUntil([] { return joined(0); }));
    const int money = toIndex(CharacterStat::Money);
    Game::instance()->getFirstPlayer()->setStat(money, 4321);
    ASSERT_TRUE(frameUntil([&] { return Client::instance()->getLocalPlayer()->stats.get(money) == 4321; }));
    FileSystem::instance()->setSaveSetStepHook(
        [](const std::string& step) { return step != "journal landed"; });
    run("saveAndExit");
    step();
    quitProgram();
    const std::filesystem::path journal = user.path() / FileSystem::kJournal;
    ASSERT_TRUE(std::filesystem::exists(journal));
    ASSERT_FALSE(std::filesystem::exists(user.path() / FileSystem::kJournalCopy));
    const std::vector<uint8_t> settingsBefore = readFileBytes(user.path() / "user.cfg");
    std::filesystem::permissions(journal, std::filesystem::perms::none);
    {
        const UsersRights asUser;
        ASSERT_NO_FATAL_FAILURE(SetUp());
        step();
        EXPECT_TRUE(var("StartMessage")
                        .ends_with("If it never can, remove that file: the game then goes back to the save "
                                   "before, whole.\nSettings "
                                   "changed now are not kept."))
            << var("StartMessage");
        Application::runConsoleLine("bind questScreen k");
        quitProgram();
    }
    EXPECT_EQ(readFileBytes(user.path() / "user.cfg"), settingsBefore);
    std::filesystem::remove(journal);
    ASSERT_NO_FATAL_FAILURE(SetUp());
    for (const auto& [name, bytes] : firstSave) {
        EXPECT_EQ(readFileBytes(user.path() / name), bytes) << name << " is not the first save's";
    }
    step();
    click("Main::Continue");
    ASSERT_TRUE(frameUntil([] { return joined(0); })) << var("StartMessage");
    EXPECT_NE(Game::instance()->getFirstPlayer()->getStat(money), 4321);
}

// A level-30 character's New world offers Champion (not Elite), starts it
// with the character's level kept, the Champion monster levels and one more
// world abandoned; a level-1 character is offered Normal only; and a new
// character after that gets a Normal world at starting level 1.
TEST_F(NewGameOptions, ASavedCharactersNewWorldAndTheNewCharacterAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter("Pim", nullptr, nullptr));
    ASSERT_NO_FATAL_FAILURE(saveAndExit());
    ASSERT_NO_FATAL_FAILURE(newCharacter("Aldra", nullptr, nullptr));
    Player* player = Game::instance()->getFirstPlayer();
    ASSERT_NE(player, nullptr);
    while (player->getStat(PlayerClient::kStatLevel) < 30) {
        player->levelUp();
    }
    ASSERT_TRUE(frameUntil(
        [] { return Client::instance()->getLocalPlayer()->stats.get(PlayerClient::kStatLevel) == 30; }));
    ASSERT_NO_FATAL_FAILURE(saveAndExit());

    // The level-1 character: Normal only, starting level 1, which the words
    // beside it say (1 to the nearest 5 is 0).
    ASSERT_NO_FATAL_FAILURE(newWorldPageFor("Pim"));
    EXPECT_EQ(var("ParsedCharacterLevel"), "1");
    EXPECT_EQ(var("StartingLevel"), "1");
    EXPECT_EQ(
        Localization::get().translateCopy(ui->findWidget("NewWorld::StartingLevelSays")->getTextValue()),
        "the computer covenants' level: yours to the nearest 5, at least 1");
    EXPECT_TRUE(shown("NewWorld::DifficultyNormal"));
    EXPECT_FALSE(shown("NewWorld::DifficultyChampion"));
    click("NewWorld::Back");
    click("LoadCharacter::Back");

    // Her file unreadable: listed by her name and why, never with a class
    // or level; her page says she has no known level and why, and Start is
    // refused with the same words, at each try, her file left as it is.
    {
        const std::filesystem::path file = user.path() / "Chars" / "Pim.chr";
        const std::vector<uint8_t> bytes = readFileBytes(file);
        std::filesystem::permissions(file, std::filesystem::perms::none);
        const UsersRights asUser;
        const std::string why = "Cannot start Pim: its character file Chars/Pim.chr cannot be read (" +
                                std::string(std::strerror(EACCES)) +
                                ").\nIt is left as it is: let the game read it, then try again.";
        ASSERT_NO_FATAL_FAILURE(newWorldPageFor("Pim"));
        const auto* list = dynamic_cast<UIList*>(ui->findWidget("LoadCharacter::Characters"));
        const auto pim = std::find_if(list->getItems().begin(), list->getItems().end(),
                                      [](const ListEntry& row) { return row.value == "Pim"; });
        EXPECT_EQ(pim->name, "Pim\n  its file cannot be read (" + std::string(std::strerror(EACCES)) + ")");
        EXPECT_EQ(var("ParsedCharacterLevel"), "not known");
        EXPECT_EQ(var("StartMessage"), why);
        for (int attempt = 0; attempt < 2; ++attempt) {
            click("NewWorld::Start");
            step();
            EXPECT_FALSE(Client::instance()->isJoined()) << attempt;
            EXPECT_EQ(var("StartMessage"), why) << attempt;
        }
        std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
        EXPECT_EQ(readFileBytes(file), bytes);
        click("NewWorld::Back");
        click("LoadCharacter::Back");
    }

    // The characters' folder, then the user folder (the characters' folder
    // in it spelt so that only a listing finds it), that cannot be listed,
    // through two new programs each: no screen calls a character missing
    // (Load character says why it lists none, Continue why it cannot
    // resume), Delete on the empty Load character deletes nothing, Continue
    // keeps its character through it and through Quit, and New game takes no
    // name it cannot check, nor makes a second characters' folder. Listed
    // again, Continue resumes.
    {
        using std::filesystem::perms;
        struct Unlisted {
            std::filesystem::path folder;
            perms mode;
            std::string named;
        };
        const std::string denied = std::strerror(EACCES);
        for (const Unlisted& row :
             {Unlisted{user.path() / "Chars", perms::none, "Chars"},
              Unlisted{user.path(), perms::owner_write | perms::owner_exec, "the user folder"}}) {
            SCOPED_TRACE(row.named);
            ASSERT_EQ(var("resumeGameChar"), "Aldra");
            quitProgram();
            const bool spelt = row.named == "the user folder";
            if (spelt) {
                std::filesystem::rename(user.path() / "Chars", user.path() / "CHARS");
            }
            std::filesystem::permissions(row.folder, row.mode);
            {
                const UsersRights asUser;
                for (int program = 1; program <= 2; ++program) {
                    SCOPED_TRACE("program " + std::to_string(program));
                    ASSERT_NO_FATAL_FAILURE(SetUp());
                    ASSERT_NO_FATAL_FAILURE(open("LoadCharacter", "LoadCharacter"));
                    const auto* list = dynamic_cast<UIList*>(ui->findWidget("LoadCharacter::Characters"));
                    ASSERT_NE(list, nullptr);
                    EXPECT_TRUE(list->getItems().empty());
                    const std::string listedNot = "The saved characters cannot be listed (" + row.named +
                                                  ": " + denied +
                                                  ").\nThey are left as they are: let the game read that "
                                                  "folder, then try again.";
                    EXPECT_EQ(var("StartMessage"), listedNot);
                    click("LoadCharacter::Back");
                    step();
                    click("Main::Continue");
                    step();
                    EXPECT_FALSE(Client::instance()->isJoined());
                    EXPECT_NE(var("StartMessage").find("cannot be read (" + denied + ")"), std::string::npos)
                        << var("StartMessage");
                    EXPECT_EQ(var("StartMessage").find("missing"), std::string::npos) << var("StartMessage");
                    EXPECT_EQ(var("resumeGameChar"), "Aldra");
                    ASSERT_NO_FATAL_FAILURE(open("LoadCharacter", "LoadCharacter"));
                    click("LoadCharacter::Delete");
                    step();
                    EXPECT_EQ(var("StartMessage"), listedNot);
                    EXPECT_EQ(var("resumeGameChar"), "Aldra");
                    click("LoadCharacter::Back");
                    step();
                    // New character says nothing left from the other pages.
                    ASSERT_NO_FATAL_FAILURE(open("NewGame", "NewCharacter"));
                    EXPECT_EQ(var("StartMessage").find("cannot be listed"), std::string::npos)
                        << var("StartMessage");
                    click("NewCharacter::Back");
                    click("Main::Continue");
                    step();
                    ASSERT_NO_FATAL_FAILURE(open("NewGame", "NewCharacter"));
                    EXPECT_EQ(var("StartMessage").find("Cannot resume"), std::string::npos)
                        << var("StartMessage");
                    setVar("PlayerName", "Pim");
                    setVar("CovenantName", "Pim Kin");
                    click("NewCharacter::Start");
                    step();
                    EXPECT_FALSE(Client::instance()->isJoined());
                    EXPECT_EQ(
                        var("StartMessage"),
                        "Cannot start Pim: the game cannot tell whether a character of that name is saved (" +
                            row.named + ": " + denied +
                            ").\nIt takes no name it cannot check: let the game read its folder, then try "
                            "again.");
                    click("NewCharacter::Back");
                    quitProgram();
                }
            }
            std::filesystem::permissions(row.folder, perms::owner_all);
            if (spelt) {
                std::filesystem::rename(user.path() / "CHARS", user.path() / "Chars");
            }
            const std::vector<uint8_t> settings = readFileBytes(user.path() / "user.cfg");
            EXPECT_NE(std::string(settings.begin(), settings.end()).find("resumeGameChar \"Aldra\""),
                      std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(user.path() / "chars"));
            ASSERT_NO_FATAL_FAILURE(SetUp());
        }
        step();
        click("Main::Continue");
        ASSERT_TRUE(frameUntil([] { return joined(0); })) << var("StartMessage");
        EXPECT_EQ(Client::instance()->getLocalPlayer()->stats.get(PlayerClient::kStatLevel), 30);
        ASSERT_NO_FATAL_FAILURE(saveAndExit());
    }

    PlayerCovenantClient before;
    ASSERT_TRUE(before.loadGlobal());
    const int abandoned = before.funStatTotals.get(toIndex(CovenantFunStat::WorldsAbandoned));
    ASSERT_NO_FATAL_FAILURE(newWorldPageFor("Aldra"));
    EXPECT_EQ(var("ParsedCharacterLevel"), "30");
    EXPECT_EQ(var("StartingLevel"), "30");
    // Beside the figure, what it is: it may be above the character's level.
    ASSERT_TRUE(shown("NewWorld::StartingLevelSays"));
    EXPECT_EQ(
        Localization::get().translateCopy(ui->findWidget("NewWorld::StartingLevelSays")->getTextValue()),
        "the computer covenants' level: yours to the nearest 5, at least 1");
    EXPECT_EQ(var("WorldDifficultyLevel"), "Normal");
    EXPECT_TRUE(shown("NewWorld::DifficultyChampion"));
    EXPECT_FALSE(shown("NewWorld::DifficultyElite"));
    EXPECT_FALSE(shown("NewWorld::DifficultyLegendary"));
    click("NewWorld::DifficultyChampion");
    EXPECT_EQ(var("WorldDifficultyLevel"), "Champion");
    ASSERT_NO_FATAL_FAILURE(startFrom("NewWorld"));

    const GameData& data = GameData::get();
    const int offset = data.rules().difficultyLevelOffset[kChampion];
    ASSERT_GT(offset, 0);
    EXPECT_EQ(data.getDifficultyLevelOffset(), offset);
    const MonsterType* goblin = nullptr;
    for (const auto& type : data.getMonsterTypes()) {
        if (type->getEntryName() == "GoblinWarrior") {
            goblin = type.get();
        }
    }
    ASSERT_NE(goblin, nullptr);
    EXPECT_EQ(goblin->getMinLevel(), goblin->minLevel + offset);
    EXPECT_EQ(Client::instance()->getLocalPlayer()->stats.get(PlayerClient::kStatLevel), 30);
    ASSERT_NE(Game::instance()->getFirstPlayer(), nullptr);
    EXPECT_EQ(Game::instance()->getFirstPlayer()->getStat(PlayerClient::kStatLevel), 30);
    EXPECT_EQ(
        Client::instance()->getPlayerCovenant()->funStatTotals.get(toIndex(CovenantFunStat::WorldsAbandoned)),
        abandoned + 1);
    ASSERT_NO_FATAL_FAILURE(saveAndExit());

    // New Game after it: the saved options are set back on opening.
    ASSERT_NO_FATAL_FAILURE(newCharacter("Tamsin", nullptr, nullptr));
    EXPECT_EQ(var("WorldDifficultyLevel"), "Normal");
    EXPECT_EQ(var("StartingLevel"), "1");
    EXPECT_EQ(var("ParsedCharacterLevel"), "1");
    EXPECT_EQ(data.getDifficultyLevelOffset(), 0);
    EXPECT_EQ(goblin->getMinLevel(), goblin->minLevel);
    EXPECT_EQ(Client::instance()->getLocalPlayer()->stats.get(PlayerClient::kStatLevel), 1);
}
