#include "main/FrameCommands.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/StartNotes.h"
#include "client/player/CharacterFiles.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/app/AppHooks.h"
#include "engine/app/Application.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/files/CharacterFileName.h"
#include "engine/files/FileSystem.h"
#include "game/definitions/GameEnums.h"
#include "graphics/GraphicsSystem.h"
#include "server/Server.h"

#include <string>

namespace {

UserVarRef userVar(const char* name, const char* defaultText)
{
    UserVarSystem* vars = UserVarSystem::instance();
    return vars ? vars->getVar(name, defaultText, UserVarSystem::kCreate) : UserVarRef();
}

// The start screens (Main, Load character, New world, New character) show
// it: why the last start was refused, or what the player must know before
// one (with nothing else to say, the standing notes). Out of a game no
// notice is drawn.
void tellAtStart(const std::string& text)
{
    StartNotes::tell(text);
    // New character shows the refusal of its name where it shows this.
    userVar("LastError", "").setString("");
}

// The names end up in file names, command lines and text keys as typed.
bool namesAreValid()
{
    for (const char* name : {"PlayerName", "CovenantName"}) {
        const std::string value = getUserVarString(name);
        // The covenant name may be left empty.
        if (FileSystem::isValidUserName(value) ||
            (value.empty() && std::string_view(name) == "CovenantName")) {
            continue;
        }
        const std::string rule = "must have 1 to 20 letters, digits, blanks, '-' or '''";
        debugPrint(2, "start: %s \"%s\" %s\n", name, value.c_str(), rule.c_str());
        tellAtStart(formatString("Cannot start: %s \"%s\"\n%s.", name, value.c_str(), rule.c_str()));
        return false;
    }
    return true;
}

void start(const CommandArgs& args)
{
    std::string mode = args.size() > 0 && !args[0].empty() ? args[0] : "both";
    std::string resumeText = args.size() > 1 && !args[1].empty() ? args[1] : "0";
    if (mode != "both" && mode != "client") {
        debugPrint(2, "start: mode \"%s\" is neither \"both\" nor \"client\"\n", mode.c_str());
        return;
    }
    if (resumeText != "0" && resumeText != "1") {
        debugPrint(2, "start: resume \"%s\" is neither 1 nor 0\n", resumeText.c_str());
        return;
    }
    bool resume = resumeText == "1";
    Client* client = Client::instance();
    tellAtStart("");
    if (!client || !namesAreValid()) {
        return;
    }
    // The busy cursor while the game starts.
    if (GraphicsSystem* graphics = GraphicsSystem::instance();
        graphics && graphics->getFrameHooks().setCursor) {
        graphics->getFrameHooks().setCursor(7);
    }
    const std::string player = getUserVarString("PlayerName");
    // What the files read for this start tell; an earlier start's is stale.
    CharacterFiles::takeTold();
    // A save that could not finish is finished before its files are read.
    // One that still cannot be leaves them part old and part new (a stash
    // item moved into a bag in neither or in both): no game starts on
    // them, and none could be saved.
    if (FileSystem* files = FileSystem::instance(); files && !files->recoverSaveSet()) {
        debugPrint(2, "start: the last save is not finished (%s); no game starts until it is\n",
                   files->getRecoveryError().c_str());
        tellAtStart(StartNotes::unfinishedSave());
        return;
    }
    // Finished now: the standing notes no longer speak of it.
    tellAtStart("");
    if (!client->startGame(resume)) {
        const char* verb = resume ? "resume" : "start";
        if (const std::string& stash = client->getStashProblem(); !stash.empty()) {
            tellAtStart(CharacterFiles::whyNotStarted(
                verb, player, CharacterFileName::onDisk(PlayerCovenantClient::kGlobalFile),
                "the covenant stash file", "cannot be read: " + stash));
            return;
        }
        std::string file;
        CharacterFileName::make(player, ".chr", file);
        file = CharacterFileName::onDisk(file);
        // A refused file was named by its loader; the file stays.
        if (client->wasCharacterFileRefused()) {
            tellAtStart(CharacterFiles::whyNotStarted(verb, player, file, "its character file",
                                                      client->getCharacterFileProblem()));
        } else {
            debugPrint(2, "Cannot resume %s: its character file %s is missing\n", player.c_str(),
                       file.c_str());
            tellAtStart(formatString("Cannot resume %s: its character file %s is missing.", player.c_str(),
                                     file.c_str()));
            // Continue forgets it; Load of another character leaves
            // Continue's alone. Only a file that is not there: one the game
            // could not look for (its folder cannot be listed) or read was
            // refused above, and Continue keeps it for when it can be read.
            if (UserVarRef target = userVar("resumeGameChar", ""); equalsNoCase(target.getString(), player)) {
                target.setString("");
            }
        }
        return;
    }
    if (mode == "both") {
        if (Server* server = Server::instance()) {
            int covenantDifficulty =
                static_cast<int>(parseCovenantDifficultyLevel(getUserVarString("CovenantDifficultyLevel")));
            int worldDifficulty =
                static_cast<int>(parseWorldDifficultyLevel(getUserVarString("WorldDifficultyLevel")));
            if (!server->start(resume, getUserVarInt("StartingLevel"), covenantDifficulty, worldDifficulty,
                               getUserVarInt("NumAiCovenants"))) {
                // The damaged world file stays as it is; the game ends here.
                debugPrint(2, "Cannot resume %s: %s\n", player.c_str(), server->getStartError().c_str());
                tellAtStart(formatString("Cannot resume %s: %s.\nIt is left as it is; log.txt says more.",
                                         player.c_str(), server->getStartReason().c_str()));
                client->endGame();
                return;
            }
        }
    }
    if (!client->connect()) {
        debugPrint(2, "start: the client cannot open its port %u\n", static_cast<unsigned>(kClientPort));
        return;
    }
    client->getUi().switchToGameMenus();
    // The player's files that could not be read, or were set aside, as one
    // notice: a second would replace the first in the centre.
    std::vector<std::string> told = CharacterFiles::takeTold();
    if (Server* server = Server::instance(); server && mode == "both" && server->madeNewWorldOnResume()) {
        told.push_back(formatString("No saved world was found for %s: a new world was made.",
                                    getUserVarString("PlayerName").c_str()));
    }
    if (GameClient* game = GameClient::instance(); game && !told.empty()) {
        std::string text;
        for (const std::string& line : told) {
            text += (text.empty() ? "" : "\n") + line;
        }
        game->showNotice(text);
    }
    // The main menu's Continue resumes the character of the last save
    // made: `resumeGameChar` changes when a save of this one lands.
}

void resumeGame()
{
    std::string character = getUserVarString("resumeGameChar");
    if (character.empty()) {
        debugPrint(2, "resumeGame: there is no character to resume\n");
        return;
    }
    userVar("PlayerName", "").setString(character);
    executeCommandLine("start both 1");
    userVar("paused", "0").setString("0");
    userVar("pausedAuto", "0").setString("0");
}

} // namespace

void installFrameCommands(AppHooks& hooks)
{
    // A start page opened shows what stands for the whole run, not the
    // refusal of a start tried on another page.
    chainHook(hooks.registerSystems, [] {
        if (CommandSystem* commands = CommandSystem::instance()) {
            commands->registerCommand([](const CommandArgs&) { tellAtStart(""); }, "showStartNotes",
                                      "Shows what stands for the whole run on the start screens", "", "",
                                      true, 0);
        }
    });
    chainHook(hooks.setStartupDone, [] {
        const Application* app = Application::instance();
        if (!app || app->getUserFolderWarning().empty()) {
            tellAtStart("");
            return;
        }
        if (app->isUserFolderReadOnly()) {
            tellAtStart("The game may not write in its user folder, so nothing can be saved: let it write "
                        "there, or start it with --user-dir and a folder it may write in.\n(" +
                        app->getUserFolderWarning() + ")");
        } else {
            tellAtStart("The user folder is not held for this program: run only one Gloamreach on it at a "
                        "time.\n(" +
                        app->getUserFolderWarning() + ")");
        }
    });
    hooks.start = [](const CommandArgs& args) { start(args); };
    hooks.resumeGame = [](const CommandArgs&) { resumeGame(); };
    hooks.saveBeforeQuit = [] {
        Client* client = Client::instance();
        GameClient* game = GameClient::instance();
        // Out of a game, or amid the client's messages, the end of the
        // loop saves what there is.
        if (!client || !game || !client->isJoined() || client->isReadingMessages()) {
            return QuitSave::NotInGame;
        }
        return game->saveForQuit() ? QuitSave::Saved : QuitSave::Refused;
    };
    std::function<void()> saveServerGame = hooks.saveServerGame;
    hooks.saveAndExit = [saveServerGame](const CommandArgs&) {
        Client* client = Client::instance();
        if (GameClient* game = GameClient::instance(); game && client) {
            // A save that could not be made keeps the player in the game,
            // told so, with the last save whole.
            if (!game->saveGame()) {
                return;
            }
        } else if (saveServerGame) {
            saveServerGame();
        }
        if (client) {
            client->endGame();
        }
        if (Server* server = Server::instance()) {
            server->reset();
        }
        // Out of the game the player is back at the start: the main menu.
        if (client) {
            client->getUi().hideMenus();
            client->getUi().show("Main");
        }
    };
}
