/*
 * The client's console commands, per-frame steps, pausing, connection and resource-name lookup.
 * registerCommands binds key, button, server-command, wheel and browser commands to this client,
 * creates its user variables and applies the memory threshold. update polls input, starts or holds
 * the lights, reads messages and refreshes the hover entity. think steps the game, covenant and
 * player only while joined and not paused, then sends input, effects, editors, theme music and the
 * join timeout. draw updates sound, syncs the player mirror, adds texts, runs the frame renderer
 * and reapplies a changed memory threshold. connect opens the UDP endpoint once and sends the
 * hello; shutdown, also run by the destructor, closes it and resets the connection state.
 */
#include "client/Client.h"
#include "graphics/effects/EffectSystem.h"

#include "graphics/GraphicsSystem.h"
#include "graphics/LightingSystem.h"

#include "client/GameClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/MemorySystem.h"
#include "engine/core/Profiler.h"
#include "engine/input/Input.h"
#include "engine/net/SocketLayer.h"
#include "engine/platform/Shell.h"
#include "engine/platform/SystemInfo.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// One wheel step: the menus first, else the camera zoom by a tenth (a step
// up brings the camera closer).
void scrollZoom(bool up)
{
    GraphicsSystem* graphics = GraphicsSystem::instance();
    // Without a graphics system a wheel step does nothing at all, not even reaching the menus.
    if (!graphics) {
        return;
    }
    const FrameHooks& hooks = graphics->getFrameHooks();
    // A menu hook that returns true consumes the step, so the zoom stays as it was.
    if (hooks.handleMouseScroll && hooks.handleMouseScroll(up)) {
        return;
    }
    // The zoom moves by 0.1 per step, e.g. 1.0 becomes 0.9 on a step up; no bound is applied here.
    graphics->setZoom(graphics->getVar("zoom").getFloat() + (up ? -0.1f : 0.1f));
}

} // namespace

namespace {

// Starts a profiler section and stops it on every way out.
class SectionTimer {
public:
    // The profiler is looked up again at each end, so a missing profiler skips only that start or
    // stop.
    explicit SectionTimer(int section) : m_section(section)
    {
        if (Profiler* profiler = Profiler::instance()) {
            profiler->startSection(m_section);
        }
    }
    ~SectionTimer()
    {
        if (Profiler* profiler = Profiler::instance()) {
            profiler->stopSection(m_section);
        }
    }
    // Copying is deleted so that each section is stopped exactly once.
    SectionTimer(const SectionTimer&) = delete;
    SectionTimer& operator=(const SectionTimer&) = delete;

private:
    int m_section;
};

bool argTrue(const std::string& text)
{
    // Only the exact texts "1" and "true" count; "TRUE", "yes" or "2" are false.
    return text == "1" || text == "true";
}

} // namespace

Client::Client() = default;

Client::~Client()
{
    // Shutdown runs first so the socket is closed before the effects lose their environment.
    shutdown();
    // The effects' hooks point at this client.
    if (EffectSystem* effects = EffectSystem::instance()) {
        effects->setEnvironment({});
    }
}

void Client::registerCommands()
{
    CommandSystem* commands = CommandSystem::instance();
    if (commands) {
        commands->registerCommand(
            [this](const CommandArgs& args) {
                // Fewer than three arguments drop the event; atoi turns a non-number into 0.
                if (args.size() >= 3) {
                    onKeyPress(std::atoi(args[0].c_str()), argTrue(args[1]), argTrue(args[2]));
                }
            },
            "keyPress", "Tells the client about a key press event", "key down repeat", "ibb", true, 0);
        commands->registerCommand(
            [this](const CommandArgs& args) {
                if (args.size() >= 4) {
                    onButtonPress(std::atoi(args[0].c_str()), argTrue(args[1]), std::atoi(args[2].c_str()),
                                  std::atoi(args[3].c_str()));
                }
            },
            "buttonPress", "Tells the client about a key press event", "button down posX posY", "ibii", true,
            0);
        commands->registerCommand(
            [this](const CommandArgs& args) {
                // All arguments are joined with single spaces, e.g. "give", "sword", "2" queue
                // "give sword 2"; an empty result is not queued.
                std::string line;
                for (const std::string& arg : args) {
                    if (!line.empty()) {
                        line += ' ';
                    }
                    line += arg;
                }
                if (!line.empty()) {
                    queueServerCommand(line);
                }
            },
            "serverCommand", "Server command so just forward it along",
            "commandName parm1 parm2 parm3 parm4 parm5 parm6 parm7 parm8", "sSSSSSSSS", true, 0);
        // The menus take the wheel first; otherwise it zooms the camera.
        commands->registerCommand([](const CommandArgs&) { scrollZoom(true); }, "mouseScrollUp",
                                  "Mouse scroll up command", "", "", true, 0);
        commands->registerCommand([](const CommandArgs&) { scrollZoom(false); }, "mouseScrollDown",
                                  "Mouse scroll down command", "", "", true, 0);
        commands->registerCommand(
            [](const CommandArgs& args) {
                if (!args.empty()) {
                    openBrowser(args[0]);
                }
            },
            "openBrowser", "Opens the default browser to the specified page", "webAddress", "s", true, 0);
    }
    if (UserVarSystem* vars = UserVarSystem::instance()) {
        // Each variable is created with its default when absent: pausing when inactive is on and
        // the threshold is 128 megabytes.
        m_showEntnums = vars->getVar("showEntnums", "0", UserVarSystem::kCreate);
        m_showPlayerPosition = vars->getVar("showPlayerPosition", "0", UserVarSystem::kCreate);
        m_pausedAuto = vars->getVar("pausedAuto", "0", UserVarSystem::kCreate);
        m_paused = vars->getVar("paused", "0", UserVarSystem::kCreate);
        m_pauseWhenInactive = vars->getVar("pauseWhenInactive", "1", UserVarSystem::kCreate);
        m_maxThreshold = vars->getVar("m_maxThreshold", "128", UserVarSystem::kCreate);
    }
    // Called even without user variables; it returns at once when the threshold reference is
    // invalid.
    applyMemoryThreshold();
}

void Client::applyMemoryThreshold()
{
    if (!m_maxThreshold.isValid()) {
        return;
    }
    // The value is clamped to 0 … 2000, so 128 gives 134217728 bytes, -5 gives 0 and 5000 gives
    // 2000 megabytes.
    int megabytes = std::clamp(m_maxThreshold.getInt(), 0, kMaxThresholdMegabytes);
    MemorySystem::setThreshold(static_cast<uint64_t>(megabytes) * 1048576u);
    // Clearing the change flag keeps draw from applying the same value again.
    m_maxThreshold.clearChanged();
}

void Client::shutdown()
{
    if (m_endpoint >= 0) {
        // Closed on the in-memory list too, so that a later client can bind the port.
        closeUdpSocket(m_endpoint);
    }
    // With -1 a second shutdown, such as the destructor's, closes nothing; clearing
    // m_endpointsReady makes the next connect open the socket again.
    m_endpoint = -1;
    m_endpointsReady = false;
    m_connected = false;
    m_joined = false;
    m_themeMusic.release();
    m_themePlaying = false;
    m_hoverEntity = nullptr;
    m_outgoing.clear();
    m_resourceNames.clear();
    m_resourceNameBytes = 0;
}

// ---- Frame steps ------------------------------------------------------------------

void Client::update()
{
    // The section stops when the timer leaves scope at the end of the method.
    SectionTimer timer(Profiler::ClientUpdate);
    if (Input* input = Input::instance()) {
        input->poll();
    }
    // The lights of the last frame stay while paused.
    if (LightingSystem* lighting = LightingSystem::instance()) {
        // While paused the last frame's lights are held instead of a new frame being begun.
        if (isPaused()) {
            lighting->holdFrame();
        } else {
            lighting->beginFrame();
        }
    }
    receiveMessages();
    updateHoverEntity();
    GameClient::withdrawStaleRefusal();
}

void Client::think(double seconds)
{
    SectionTimer timer(Profiler::ClientThink);
    if (GraphicsSystem* graphics = GraphicsSystem::instance()) {
        graphics->setFrameSeconds(seconds);
    }
    if (m_joined) {
        // Input is still sent while paused; only the game, covenant and player steps are skipped.
        if (!isPaused()) {
            float dt = static_cast<float>(seconds);
            if (m_covenant) {
                // The covenant's history is recorded before the game step changes its state.
                m_covenant->recordHistory();
            }
            if (GameClient* game = GameClient::instance()) {
                game->update(dt);
            }
            if (m_covenant) {
                m_covenant->update(dt);
            }
            if (m_player) {
                m_player->update(dt);
            }
        }
        sendInput();
    }
    // Effects run on the frame's time (none while paused).
    if (EffectSystem* effects = EffectSystem::instance()) {
        // While paused the effects advance by 0 seconds.
        effects->update(isPaused() ? 0.0f : static_cast<float>(seconds));
    }
    m_editors.update(seconds);
    updateThemeMusic();
    checkJoinAnswer(seconds);
}

void Client::draw(double seconds)
{
    SectionTimer timer(Profiler::ClientDraw);
    if (SoundSystem* sound = SoundSystem::instance()) {
        sound->update();
    }
    if (m_player) {
        m_player->syncWithServerMirror();
    }
    addFrameTexts();
    if (m_frameRenderer) {
        m_frameRenderer(seconds);
    }
    if (Input* input = Input::instance()) {
        input->clearPressed();
    }
    if (m_maxThreshold.isValid() && m_maxThreshold.hasChanged()) {
        applyMemoryThreshold();
    }
}

void Client::checkJoinAnswer(double seconds)
{
    // Nothing is counted when not connected, already joined or once the missing answer was logged.
    if (!m_connected || m_joined || m_noAnswerLogged) {
        return;
    }
    // A non-finite, zero or negative frame time is not added, so one bad frame cannot trip or
    // stall the timeout.
    if (std::isfinite(seconds) && seconds > 0.0) {
        m_sinceHello += seconds;
    }
    // E.g. frames of 0.5 seconds log once on the tenth frame, when 5.0 seconds are reached;
    // connect resets both the sum and the flag.
    if (m_sinceHello >= kJoinAnswerSeconds) {
        m_noAnswerLogged = true;
        debugPrint(2, "No answer from a server on port %u\n", static_cast<unsigned>(kServerPort));
    }
}

void Client::updateThemeMusic()
{
    SoundSystem* sound = SoundSystem::instance();
    const GameClient* game = GameClient::instance();
    if (!sound || !sound->isInitialized() || !game || game->getThemeMusicName().empty()) {
        return;
    }
    // Wanted while not joined, or while the joined player stands in zone 0; joined without a
    // player mirror it is not wanted.
    bool wanted = !m_joined || (m_player && m_player->getPosition().zone == 0);
    ResourceSystem* resources = ResourceSystem::instance();
    // The music is loaded only with a volume above 0 and no valid handle held yet.
    if (wanted && sound->getMusicVolume() > 0.0f && !m_themeMusic.isValid() && resources) {
        m_themeMusic = resources->loadIfTyped(game->getThemeMusicName());
    }
    // Playing waits until the handle reports loaded, which can take several frames; stopping fades
    // with the game's music fade time.
    if (wanted && !m_themePlaying && m_themeMusic.isValid() && m_themeMusic.isLoaded()) {
        sound->playMusic(m_themeMusic, game->getMusicFadeTime());
        m_themePlaying = true;
    } else if (!wanted && m_themePlaying) {
        sound->stopMusic(game->getMusicFadeTime());
        m_themePlaying = false;
    }
}

// ---- Pausing --------------------------------------------------------------------

bool Client::isPaused() const
{
    if (!m_joined) {
        // A client that has not joined is never paused.
        return false;
    }
    if ((m_pausedAuto.isValid() && m_pausedAuto.getBool()) || (m_paused.isValid() && m_paused.getBool())) {
        return true;
    }
    if (GameClient* game = GameClient::instance(); game && game->isGameOver()) {
        return true;
    }
    const SystemInfo* info = SystemInfo::instance();
    // An inactive window pauses only with pauseWhenInactive on and system information available.
    return m_pauseWhenInactive.isValid() && m_pauseWhenInactive.getBool() && info && !info->isActive();
}

void Client::setAutoPause()
{
    // Setting pausedAuto has no effect unless joined, as isPaused ignores it otherwise.
    if (m_joined && m_pausedAuto.isValid()) {
        m_pausedAuto.setString("1");
    }
}

// ---- Games ----------------------------------------------------------------------

bool Client::connect()
{
    if (!m_endpointsReady) {
        getLocalAddress(m_ownAddress, kClientPort);
        getLocalAddress(m_serverAddress, kServerPort);
        m_queryAddress = makeAddress(kAddressFamilyInet, kServerPort, makeHostAddress(127, 0, 0, 1));
        m_endpoint = openUdpSocket(m_ownAddress);
        // On failure m_connected stays false and the endpoint is not marked ready, so the next
        // connect tries again.
        if (m_endpoint < 0) {
            debugPrint(3, "Client: cannot open port %u\n", static_cast<unsigned>(kClientPort));
            return false;
        }
        m_endpointsReady = true;
    }
    // The hello goes out on every connect, and the join timeout starts from zero.
    sendHello();
    m_connected = true;
    m_sinceHello = 0.0;
    m_noAnswerLogged = false;
    return true;
}

const std::string& Client::getResourceName(int index) const
{
    // A static empty string keeps the returned reference valid for an index outside the table.
    static const std::string empty;
    if (index < 0 || static_cast<size_t>(index) >= m_resourceNames.size()) {
        return empty;
    }
    return m_resourceNames[static_cast<size_t>(index)].name;
}
