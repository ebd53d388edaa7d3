/*
 * Opens the SDL window and turns its events into engine input and activation state. initVideo()
 * picks the video drivers from the displays the environment names, and createWindow() opens one
 * window on top of it. pumpEvents() drains SDL's queue through handleEvent(). handleEvent()
 * converts keys to engine key codes, window pixels to 640 × 480 screen points, and focus and
 * minimise changes to setActivation() calls. Registered hooks hear of full-screen toggles, cursor
 * updates and activation changes; each call walks a copy of the hook list.
 */
#include "engine/platform/Platform.h"

#include "engine/core/StringUtil.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCodes.h"
#include "engine/platform/DisplayModes.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/SystemInfo.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kWindowTitle = "Gloamreach";

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A local X display ":N[.S]" has its socket; a remote one is taken on trust.
bool xDisplayExists(const std::string& display)
{
    // Anything not starting with ':' is treated as a remote display: it is accepted when non-empty
    // and not checked further.
    if (display.empty() || display[0] != ':') {
        return !display.empty();
    }
    // Takes the text between ':' and the first '.': ":0.1" gives "0", and ":12" gives "12".
    std::string number =
        display.substr(1, display.find('.') == std::string::npos ? std::string::npos : display.find('.') - 1);
    std::error_code ec;
    return !number.empty() && std::filesystem::exists("/tmp/.X11-unix/X" + number, ec);
}

bool waylandDisplayExists(const std::string& display)
{
    if (display.empty()) {
        return false;
    }
    std::error_code ec;
    // An absolute WAYLAND_DISPLAY is the socket path itself; a bare name lies under
    // XDG_RUNTIME_DIR.
    if (display[0] == '/') {
        return std::filesystem::exists(display, ec);
    }
    std::string runtime = environment("XDG_RUNTIME_DIR");
    return !runtime.empty() && std::filesystem::exists(runtime + "/" + display, ec);
}

} // namespace

std::string Platform::findDisplayProblem()
{
    // A driver chosen in the environment is left to SDL, and nothing is checked.
    if (!environment("SDL_VIDEODRIVER").empty()) {
        return std::string();
    }
    std::string x = environment("DISPLAY");
    std::string wayland = environment("WAYLAND_DISPLAY");
    if (xDisplayExists(x) || waylandDisplayExists(wayland)) {
        return std::string();
    }
    std::string cause;
    // Three cases are told apart: nothing set, an X display set but absent, or only a Wayland name
    // that does not exist.
    if (x.empty() && wayland.empty()) {
        cause = "No display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set.";
    } else if (!x.empty()) {
        cause = "No display to open a window on: no X server is listening on DISPLAY \"" + x + "\".";
    } else {
        cause = "No display to open a window on: the Wayland display \"" + wayland + "\" does not exist.";
    }
    return cause + " Start with --headless to run without a window.";
}

Platform::Platform(std::atomic<bool>* running) : m_running(running) {}

int Platform::addHooks(Hooks hooks)
{
    // Ids come from a counter that is only ever incremented, so a removed id is not handed out
    // again.
    int id = m_nextHooksId++;
    m_hooks.emplace_back(id, std::move(hooks));
    return id;
}

void Platform::removeHooks(int id)
{
    // Removes the first entry with that id; an unknown id does nothing.
    for (auto it = m_hooks.begin(); it != m_hooks.end(); ++it) {
        if (it->first == id) {
            m_hooks.erase(it);
            return;
        }
    }
}

void Platform::callToggleFullscreen()
{
    // A copy: a hook may add or remove hooks (a restart does).
    auto hooks = m_hooks;
    for (auto& [id, h] : hooks) {
        if (h.toggleFullscreen) {
            h.toggleFullscreen();
        }
    }
}

void Platform::callUpdateCursor()
{
    auto hooks = m_hooks;
    for (auto& [id, h] : hooks) {
        if (h.updateCursor) {
            h.updateCursor();
        }
    }
}

Platform::~Platform()
{
    // The window is destroyed before the video subsystem and SDL are shut down.
    destroyWindow();
    if (m_videoInit) {
        // SDL_Quit also closes the desktop-bus connection video opened.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
}

bool Platform::initVideo(std::string& error)
{
    if (m_videoInit) {
        return true;
    }
    // Our own SIGINT/SIGTERM handlers stay in charge; the window layer must
    // not minimise on focus loss by itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (environment("SDL_VIDEODRIVER").empty()) {
        // Only the displays the environment names: SDL would otherwise fall
        // back to an invisible off-screen window.
        std::string drivers;
        // Wayland is listed first, and only when its socket exists. X11 is added whenever DISPLAY
        // is set, so with both the hint reads "wayland,x11".
        if (waylandDisplayExists(environment("WAYLAND_DISPLAY"))) {
            drivers = "wayland";
        }
        if (!environment("DISPLAY").empty()) {
            drivers += drivers.empty() ? "x11" : ",x11";
        }
        // With neither driver available, findDisplayProblem() explains what is missing, and SDL is
        // not started.
        if (drivers.empty()) {
            error = findDisplayProblem();
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("Cannot start the video system: ") + SDL_GetError();
        return false;
    }
    m_videoInit = true;
    return true;
}

bool Platform::createWindow(const WindowOptions& options, std::string& error)
{
    if (!initVideo(error)) {
        return false;
    }
    // A second call keeps the window already open and ignores the new options.
    if (m_window) {
        return true;
    }
    Uint32 flags = options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.openGL) {
        flags |= SDL_WINDOW_OPENGL;
        GLContext::setWindowAttributes(options.multisampleSamples);
    }
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
        // Always-on-top is applied only to a full-screen window.
        if (options.topMost) {
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        }
    }
    // SDL takes window titles in UTF-8, so the Latin-1 constant is converted.
    m_window =
        SDL_CreateWindow(latin1ToUtf8(kWindowTitle).c_str(), 0, 0, options.width, options.height, flags);
    if (!m_window) {
        error = std::string(options.openGL ? "Cannot open an OpenGL window: " : "Cannot open the window: ") +
                SDL_GetError();
        return false;
    }
    if (!options.hidden) {
        showWindow();
    }
    return true;
}

void Platform::showWindow()
{
    if (m_window) {
        SDL_ShowWindow(m_window);
        SDL_RaiseWindow(m_window);
        // Showing the window counts as activation: it marks the window active and not minimised,
        // and tells the hooks.
        setActivation(true, false);
    }
}

void Platform::destroyWindow()
{
    if (m_window) {
        // Leaving full screen first gives the desktop its own mode back.
        SDL_SetWindowFullscreen(m_window, 0);
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
}

int Platform::getRefreshRate() const
{
    return ::getRefreshRate(m_window);
}

void Platform::getWindowSize(int& width, int& height) const
{
    // Without a window, the size is the screen space itself, so toScreenSpace() maps one to one.
    width = Input::kScreenWidth;
    height = Input::kScreenHeight;
    if (m_window) {
        SDL_GetWindowSize(m_window, &width, &height);
    }
}

void Platform::toScreenSpace(int x, int y, int windowWidth, int windowHeight, int& outX, int& outY)
{
    // The point under the pixel's centre: what the frame drew on that pixel
    // is what lies there (its left edge may still be the point before).
    auto scale = [](int pixel, int window, int screen) {
        // For example, in a 1280-wide window pixel 2 gives 5 × 640 / 2560 = 1, and pixel 1 gives
        // 0. A zero window size leaves the pixel unchanged. The 64-bit product keeps large windows
        // from overflowing int.
        return window > 0 ? static_cast<int>((2LL * pixel + 1) * screen / (2LL * window)) : pixel;
    };
    outX = scale(x, windowWidth, Input::kScreenWidth);
    outY = scale(y, windowHeight, Input::kScreenHeight);
}

void Platform::pumpEvents()
{
    // There is nothing to pump until video or the event subsystem has been started.
    if (!m_videoInit && !SDL_WasInit(SDL_INIT_EVENTS)) {
        return;
    }
    SDL_Event event;
    // While this flag is set, button events count as pumped from the system queue. A handleEvent()
    // call made outside this loop passes false.
    m_pumping = true;
    while (SDL_PollEvent(&event)) {
        handleEvent(event);
    }
    m_pumping = false;
}

void Platform::setActivation(bool active, bool minimised)
{
    m_active = active;
    m_minimised = minimised;
    if (SystemInfo* info = SystemInfo::instance()) {
        // SystemInfo is told the window is active only while it is not minimised.
        info->setActive(active && !minimised);
        info->setMinimised(minimised);
    }
    auto hooks = m_hooks;
    for (auto& [id, h] : hooks) {
        if (h.onActivate) {
            h.onActivate(active, minimised);
        }
    }
}

void Platform::handleEvent(const SDL_Event& event)
{
    // The window-manager events serve the clipboard's owner (X11Clipboard),
    // which SDL calls as it queues them; they ask for no redraw.
    if (event.type == SDL_SYSWMEVENT) {
        return;
    }
    // Every other event is counted so the frame is redrawn, even one that no case handles.
    ++m_eventCount;
    Input* input = Input::instance();
    int w = 0, h = 0;
    // The window size is read once per event and used to scale mouse coordinates.
    getWindowSize(w, h);
    switch (event.type) {
    case SDL_QUIT:
        // A quit handler, when set, is called instead of clearing the running flag.
        if (m_quitHandler) {
            m_quitHandler();
        } else if (m_running) {
            m_running->store(false);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int code = sdlScancodeToDik(event.key.keysym.scancode);
        bool down = event.type == SDL_KEYDOWN;
        // Alt+Enter toggles full screen on the first press only, not on repeats, and the key still
        // goes to the input queue.
        if (down && !event.key.repeat && (event.key.keysym.mod & KMOD_ALT) &&
            (code == DIK_RETURN || code == DIK_NUMPADENTER)) {
            callToggleFullscreen();
        }
        // Scancodes that map to code 0 are not queued.
        if (code != 0 && input) {
            input->queueKey(code, down, event.key.repeat != 0);
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = -1;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT:
            button = 0;
            break;
        case SDL_BUTTON_RIGHT:
            button = 1;
            break;
        case SDL_BUTTON_MIDDLE:
            button = 2;
            break;
        case SDL_BUTTON_X1:
            button = 3;
            break;
        case SDL_BUTTON_X2:
            button = 4;
            break;
        default:
            break;
        }
        int x = 0, y = 0;
        toScreenSpace(event.button.x, event.button.y, w, h, x, y);
        if (input) {
            // The position is set before the button is queued so that the event carries the
            // clamped point. Buttons other than the five mapped ones only move the cursor.
            input->setMousePosition(x, y);
            if (button >= 0) {
                input->queueButton(button, event.type == SDL_MOUSEBUTTONDOWN, input->getMouseX(),
                                   input->getMouseY(), m_pumping);
            }
        }
        break;
    }
    case SDL_MOUSEMOTION: {
        int x = 0, y = 0;
        toScreenSpace(event.motion.x, event.motion.y, w, h, x, y);
        if (input) {
            input->setMousePosition(x, y);
        }
        callUpdateCursor();
        break;
    }
    case SDL_MOUSEWHEEL: {
        int notches = event.wheel.y;
        // Flipped wheel motion is turned back, so a positive count always means up.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            notches = -notches;
        }
        if (input) {
            input->queueWheel(notches);
        }
        break;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            setActivation(true, m_minimised);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (input) {
                // The releases are queued before the hooks learn of the focus loss.
                input->focusLost();
            }
            setActivation(false, m_minimised);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            // Minimising or hiding keeps the focus state; only the minimised flag changes.
            setActivation(m_active, true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            setActivation(m_active, false);
            break;
        case SDL_WINDOWEVENT_ENTER:
            callUpdateCursor();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}
