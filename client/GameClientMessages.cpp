// What the player is told (errors, server messages, leader changes) and the
// end of a game: won, lost, the allied victory and a new world.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/files/SaveSet.h"
#include "game/covenants/CovenantNames.h"
#include "game/definitions/GameData.h"

namespace {

// Indices into m_sounds, which playAtPlayer hands to the client's interface sound player.
constexpr int kMessageAlertSound = 3;
constexpr int kInvalidActionSound = 4;
constexpr int kWonGameSound = 11;
constexpr int kLostGameSound = 12;
// Kinds of on-screen texts: relation changes, centred messages and errors.
constexpr int kRelationKind = 7;
constexpr int kErrorKind = 8;
// The client's own draws never touch the server's stream.
constexpr int kClientStream = 4;
// Seconds between leader checks: announceLeaders re-arms m_influence with this period and returns
// early while its timeLeft is still above zero.
constexpr float kLeaderCheckPeriod = 30.0f;

// Runs a console line through the command system when one exists; with no command system the line
// is dropped, and the menu it names is not shown.
void runMenuLine(const std::string& line)
{
    if (CommandSystem* commands = CommandSystem::instance()) {
        commands->execute(line, nullptr, false, true);
    }
}

} // namespace

void GameClient::playAtPlayer(int sound) const
{
    if (const Client* client = Client::instance()) {
        client->playInterfaceSound(m_sounds[static_cast<size_t>(sound)]);
    }
}

// Shows the text centred for five seconds as an error; silent skips the invalid-action sound,
// which is how showNotice reports save trouble without a beep.
void GameClient::showErrorMessage(const std::string& text, bool silent) const
{
    const Client* client = Client::instance();
    if (!client) {
        return;
    }
    if (!silent) {
        playAtPlayer(kInvalidActionSound);
    }
    client->showNotice(text, client->getUi().centerText(), 5.0f, kErrorKind);
}

// Routes a server message by type. Type 4 is a sounded error and type 5 a silent five-second one,
// and both return before logging. Type 2 is shown centred for one second, type 6 goes to the
// relation text spot, and any other type plays the alert sound; all of these are then logged for
// thirty seconds.
void GameClient::showMessage(int type, const std::string& text) const
{
    const Client* client = Client::instance();
    if (!client) {
        return;
    }
    const ClientUi& ui = client->getUi();
    switch (type) {
    case 4:
        showErrorMessage(text, false);
        return;
    case 5:
        client->showNotice(text, ui.centerText(), 5.0f, kErrorKind);
        return;
    case 2:
        client->showNotice(text, ui.centerText(), 1.0f, kErrorKind);
        break;
    case 6: {
        const Vec2 at = ui.relationText();
        client->addTextEvent(text, at.x, at.y, 1.0f, kRelationKind, true, false);
        break;
    }
    default:
        playAtPlayer(kMessageAlertSound);
        break;
    }
    // Every message but the centred ones stays in the event list.
    const Vec2 events = ui.eventsText();
    client->addTextEvent(text, events.x, events.y, 30.0f, Client::kMessageLogKind, false, true);
}

bool GameClient::isPlayerCovenantDestroyed() const
{
    const Client* client = Client::instance();
    const PlayerCovenantClient* covenant = client ? client->getPlayerCovenant() : nullptr;
    return covenant && covenant->destroyed;
}

// With the game loaded, true when no slot below m_covenantCount but the player's holds a live
// covenant. Empty slots are skipped, so with no other covenants the player counts as last
// standing. Example: slot 0 is the player's, slot 1 is destroyed and slot 2 is null, which gives
// true.
bool GameClient::isLastCovenantStanding() const
{
    if (!m_loaded) {
        return false;
    }
    const int own = playerCovenantIndex();
    for (uint32_t c = 0; c < m_covenantCount && c < m_covenants.size(); ++c) {
        const CovenantClient* covenant = m_covenants[c].get();
        if (covenant && static_cast<int>(c) != own && !covenant->destroyed) {
            return false;
        }
    }
    return true;
}

// All three conditions must hold: a loaded game, the player's covenant destroyed, and the end
// already recorded by wonGame or lostGame.
bool GameClient::isGameOver() const
{
    return m_loaded && isPlayerCovenantDestroyed() && m_gameEnded;
}

// While the client is reading messages, the save is only marked deferred and reported as done;
// runDeferredSave performs it later. Otherwise the client catches up with the server, saves its
// state, calls the optional server saver, and commits the SaveSet created before those steps.
bool GameClient::saveGame(std::string_view notSavedHint)
{
    Client* client = Client::instance();
    if (client && client->isReadingMessages()) {
        m_saveDeferred = true;
        return true;
    }
    // One asked for while a save takes in the server's state is that save.
    if (m_saving) {
        return true;
    }
    // Set before the catch-up, so a save requested during that catch-up returns early instead of
    // nesting.
    m_saving = true;
    if (client) {
        client->catchUpWithServer();
    }
    SaveSet set;
    bool saved = true;
    if (client) {
        saved = client->saveGameState();
    }
    if (m_serverSaver) {
        m_serverSaver();
    }
    // commit is evaluated first, so it runs even when the client state failed to save; either
    // failure makes the result false.
    saved = set.commit() && saved;
    m_saving = false;
    // The wording follows the SaveSet's state: landed says the save is completed at the next
    // start, blocked says the last save is, and otherwise the last save is kept.
    if (!saved) {
        const char* error = set.error().empty() ? "a file could not be written" : set.error().c_str();
        std::string text;
        if (set.landed()) {
            // Its journal stands for it: the next start puts the rest in
            // place, and leaving loses nothing of it.
            text = formatString(
                "The save could not be finished (%s). It is finished when the game next starts.", error);
            notSavedHint = notSavedHint.empty() ? notSavedHint : "Quit again to leave.";
        } else if (set.blocked()) {
            text =
                formatString("The game could not be saved (%s). The last save is finished when the game next "
                             "starts.",
                             error);
        } else {
            text = formatString("The game could not be saved (%s). The last save is kept.", error);
        }
        if (!notSavedHint.empty()) {
            text += " ";
            text += notSavedHint;
        }
        showNotice(text);
    } else {
        // A successful save clears the refusal, so a later failed quit warns once more before
        // letting the player leave.
        m_quitRefused = false;
    }
    return saved;
}

// Returns whether the game may quit. On the first failure the hint is shown and the quit refused;
// with m_quitRefused then set, the next failure passes an empty hint and returns true.
bool GameClient::saveForQuit()
{
    if (saveGame(m_quitRefused ? std::string_view() : "Quit again to leave without saving.")) {
        return true;
    }
    // Told once; the second Quit leaves with the last save.
    const bool leave = m_quitRefused;
    m_quitRefused = true;
    return leave;
}

// Performs a save that saveGame put off while messages were being read; the flag is cleared first,
// so that call can defer again.
void GameClient::runDeferredSave()
{
    if (!m_saveDeferred) {
        return;
    }
    m_saveDeferred = false;
    saveGame();
}

// Shows the text centred without a sound and also keeps it in the message log for thirty seconds.
void GameClient::showNotice(const std::string& text) const
{
    showErrorMessage(text, true);
    if (const Client* client = Client::instance()) {
        const Vec2 events = client->getUi().eventsText();
        client->addTextEvent(text, events.x, events.y, 30.0f, Client::kMessageLogKind, false, true);
    }
}

void GameClient::saveAtGameEnd()
{
    saveGame();
}

// Saves first, then marks the game ended, so checkGameEnd stops calling this; the won-game text is
// drawn from the client's own stream.
void GameClient::wonGame()
{
    saveAtGameEnd();
    m_gameEnded = true;
    if (Client* client = Client::instance()) {
        client->showHelpTopic("WonGame");
    }
    playAtPlayer(kWonGameSound);
    const GameData* data = GameData::instance();
    m_wonGameText = data ? data->getRandomWonGameText(kClientStream) : std::string();
}

// Saves, marks the end, opens the lose-game menu and draws a lost-game text, in the same order as
// wonGame.
void GameClient::lostGame()
{
    saveAtGameEnd();
    m_gameEnded = true;
    if (const Client* client = Client::instance()) {
        client->getUi().switchToGameMenus();
    }
    runMenuLine("showMenu LoseGame");
    playAtPlayer(kLostGameSound);
    const GameData* data = GameData::instance();
    m_lostGameText = data ? data->getRandomLostGameText(kClientStream) : std::string();
}

// Acts only on a change, so the call made with every state update saves and opens the menu once
// when allied victory starts, and hides the menu when it ends.
void GameClient::setAlliedVictory(bool allied)
{
    if (allied == m_alliedVictory) {
        return;
    }
    m_alliedVictory = allied;
    if (allied) {
        saveAtGameEnd();
        runMenuLine("showMenu AlliedVictory");
    } else {
        runMenuLine("hideMenu AlliedVictory");
    }
}

void GameClient::resetForNewWorld()
{
    reset();
    // The camera keeps no per-world state; the world map and the menus start anew.
    if (const Client* client = Client::instance()) {
        client->getUi().mapAreas();
        client->getUi().switchToGameMenus();
    }
}

// Winning is tested first, so when every other covenant is gone the player wins even if their own
// covenant is destroyed; once m_gameEnded is set, neither branch runs again.
void GameClient::checkGameEnd()
{
    if (m_gameEnded) {
        return;
    }
    if (isLastCovenantStanding()) {
        wonGame();
    } else if (m_loaded && isPlayerCovenantDestroyed()) {
        lostGame();
    }
}

// The first call only stores the leaders. Later calls announce a changed leader in influence or
// power, except when either the old or the new leader is -1, which marks an empty ranking.
// Example: stored influence leader 2 and a ranking now headed by 5 play the alert and log covenant
// 5's coloured name.
void GameClient::announceLeaders()
{
    Client* client = Client::instance();
    PlayerCovenantClient* covenant = client ? client->getPlayerCovenant() : nullptr;
    if (!covenant || (m_influence.active && m_influence.timeLeft > 0.0f)) {
        return;
    }
    const int influence = m_influenceRanking.empty() ? -1 : m_influenceRanking.front().first;
    const int power = m_powerRanking.empty() ? -1 : m_powerRanking.front().first;
    const bool first = !m_leadersStored;
    m_leadersStored = true;
    const auto announce = [&](int leader, int last, const char* format) {
        if (first || leader == last || leader == -1 || last == -1) {
            return;
        }
        playAtPlayer(kMessageAlertSound);
        const Vec2 at = client->getUi().eventsText();
        client->addTextEvent(formatString(format, getColoredCovenantName(leader).c_str()), at.x, at.y, 30.0f,
                             Client::kMessageLogKind, false, true);
    };
    announce(influence, covenant->lastInfluenceLeader, "Leading covenant in influence is now %s");
    announce(power, covenant->lastPowerLeader, "Leading covenant in power is now %s");
    covenant->lastInfluenceLeader = influence;
    covenant->lastPowerLeader = power;
    m_influence.active = true;
    m_influence.period = kLeaderCheckPeriod;
    m_influence.timeLeft = kLeaderCheckPeriod;
}
