/*
 * Carries keyboard and mouse events from the platform layer to the client. The queue functions may
 * run on another thread, so they append to m_queue under m_mutex. They also track in m_queuedKeys
 * and m_queuedButtons what will be held once the queue drains. poll() takes the whole queue, and
 * dispatch() applies each event in order to the held and pressed arrays and runs it as a command
 * line through the runner. The client reads the arrays and calls clearPressed() after each drawn
 * frame.
 */
#include "engine/input/Input.h"

#include "engine/core/FatalError.h"
#include "engine/core/StringUtil.h"
#include "engine/input/KeyCodes.h"

#include <SDL.h>
#include <algorithm>

namespace {
// Unshifted and shifted characters of codes 0 … 0x35 (US positions).
constexpr char kPlain[] = "\0\0"
                          "1234567890-=\0\t"
                          "qwertyuiop[]\0\0"
                          "asdfghjkl;'`\0\\"
                          "zxcvbnm,./";
constexpr char kShift[] = "\0\0"
                          "!@#$%^&*()_+\0\t"
                          "QWERTYUIOP{}\0\0"
                          "ASDFGHJKL:\"~\0|"
                          "ZXCVBNM<>?";
constexpr int kTableSize = static_cast<int>(sizeof kPlain) - 1;
static_assert(sizeof kPlain == sizeof kShift);
// Codes below kTableSize index kPlain and kShift directly.
static_assert(kTableSize == 0x36);
} // namespace

Input::Input() = default;

Input::~Input()
{
    stop();
}

bool Input::start(bool devices)
{
    // A second start is ignored, even with a different devices argument. A headless start opens no
    // SDL subsystem.
    if (m_started) {
        return true;
    }
    if (devices && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        return false;
    }
    m_devices = devices;
    m_started = true;
    reset();
    return true;
}

void Input::stop()
{
    if (!m_started) {
        return;
    }
    // Quits only the event subsystem that start() opened.
    if (m_devices) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    m_started = false;
    m_devices = false;
}

void Input::queueKey(int code, bool down, bool repeat)
{
    ++m_eventCount;
    // The event is counted before the range check, so even a dropped code asks for a redraw. Code
    // 0 and codes from kNumKeys up are dropped.
    if (code <= 0 || code >= kNumKeys) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back({Kind::Key, code, down, repeat, 0, 0});
    m_queuedKeys[code] = down ? 1 : 0;
}

void Input::queueButton(int button, bool down, int x, int y, bool fromSystemQueue)
{
    ++m_eventCount;
    if (button < 0 || button >= kNumButtons) {
        return;
    }
    // Frame n draws after the n-th poll. Handed in now, the event follows
    // the last frame drawn; pumped at a frame's start, it may have been made
    // while that frame was still being drawn, after the pump before it.
    const int64_t polls = static_cast<int64_t>(m_polls);
    std::lock_guard<std::mutex> lock(m_mutex);
    // For example, with 10 polls done, a pumped event gets seen frame 9 and one handed in gets 10.
    m_queue.push_back({Kind::Button, button, down, false, x, y, fromSystemQueue ? polls - 1 : polls});
    m_queuedButtons[button] = down;
}

void Input::queueWheel(int notches)
{
    ++m_eventCount;
    if (notches == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back({Kind::Wheel, notches, false, false, 0, 0});
}

void Input::setMousePosition(int x, int y)
{
    ++m_eventCount;
    m_mouseX = std::clamp(x, 0, kScreenWidth - 1);
    m_mouseY = std::clamp(y, 0, kScreenHeight - 1);
}

void Input::focusLost()
{
    ++m_eventCount;
    std::lock_guard<std::mutex> lock(m_mutex);
    // This works from the queued state, not m_held, so a key whose release is already waiting gets
    // no second one. The releases follow every pending event, so the order is kept.
    for (int k = 1; k < kNumKeys; ++k) {
        if (m_queuedKeys[k]) {
            m_queue.push_back({Kind::Key, k, false, false, 0, 0});
            m_queuedKeys[k] = 0;
        }
    }
    for (int b = 0; b < kNumButtons; ++b) {
        if (m_queuedButtons[b]) {
            m_queue.push_back({Kind::Button, b, false, false, m_mouseX, m_mouseY});
            m_queuedButtons[b] = false;
        }
    }
}

void Input::reset()
{
    ++m_eventCount;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    std::fill(std::begin(m_queuedKeys), std::end(m_queuedKeys), 0);
    std::fill(std::begin(m_queuedButtons), std::end(m_queuedButtons), false);
    std::fill(std::begin(m_held), std::end(m_held), 0);
    std::fill(std::begin(m_pressed), std::end(m_pressed), 0);
    std::fill(std::begin(m_buttonHeld), std::end(m_buttonHeld), false);
    std::fill(std::begin(m_buttonPressed), std::end(m_buttonPressed), false);
}

void Input::run(const std::string& line)
{
    if (m_runner) {
        m_runner(line);
    }
}

void Input::dispatch(const Event& e)
{
    if (e.kind == Kind::Key) {
        m_held[e.code] = e.down ? 1 : 0;
        // A repeat updates the held state and runs its line but does not mark a new press.
        if (e.down && !e.repeat) {
            m_pressed[e.code] = 1;
        }
        run(formatString("keyPress %d %d %d", e.code, e.down ? 1 : 0, e.repeat ? 1 : 0));
        return;
    }
    if (e.kind == Kind::Wheel) {
        const char* line = e.code > 0 ? "mouseScrollUp" : "mouseScrollDown";
        // Each notch runs its own line: a code of -3 runs "mouseScrollDown" three times.
        for (int i = 0; i < std::abs(e.code); ++i) {
            run(line);
        }
        return;
    }
    // A button event that matches the held state, such as a second release, changes nothing and
    // runs no line.
    if (m_buttonHeld[e.code] == e.down) {
        return; // no change
    }
    m_buttonHeld[e.code] = e.down;
    if (e.down) {
        m_buttonPressed[e.code] = true;
    }
    // This is set only while this event's line runs, so getDispatchedSeenFrame() reads -1 for
    // presses issued anywhere else.
    m_dispatchedSeen = e.seen;
    run(formatString("buttonPress %d %d %d %d", e.code, e.down ? 1 : 0, e.x, e.y));
    m_dispatchedSeen = -1;
}

void Input::poll()
{
    // The poll is counted before dispatch, so during it getPollCount() gives the frame being
    // played.
    ++m_polls;
    std::deque<Event> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The queue is swapped out under the lock and dispatched without it. A command line that
        // queues new input therefore does not wait on the mutex, and that input is dispatched by
        // the next poll.
        events.swap(m_queue);
    }
    for (const Event& e : events) {
        dispatch(e);
    }
}

bool Input::isKeyHeld(int code) const
{
    return code > 0 && code < kNumKeys && m_held[code] != 0;
}

bool Input::wasKeyPressed(int code) const
{
    return code > 0 && code < kNumKeys && m_pressed[code] != 0;
}

bool Input::isButtonHeld(int button) const
{
    return button >= 0 && button < kNumButtons && m_buttonHeld[button];
}

bool Input::wasButtonPressed(int button) const
{
    return button >= 0 && button < kNumButtons && m_buttonPressed[button];
}

void Input::clearPressed()
{
    std::fill(std::begin(m_pressed), std::end(m_pressed), 0);
    std::fill(std::begin(m_buttonPressed), std::end(m_buttonPressed), false);
}

void Input::getMousePosition(int& x, int& y) const
{
    x = m_mouseX;
    y = m_mouseY;
}

int Input::scanCodeToChar(int code) const
{
    return scanCodeToChar(code, isKeyHeld(DIK_LSHIFT) || isKeyHeld(DIK_RSHIFT));
}

int Input::scanCodeToChar(int code, bool shift)
{
    // For example, code 0x10 reads index 16 of the tables: 'q', or 'Q' with shift.
    if (code < 2 || code > 181) {
        return 0;
    }
    if (code < kTableSize) {
        return static_cast<unsigned char>(shift ? kShift[code] : kPlain[code]);
    }
    // The switch handles 0x4A and 0x4E before the keypad range is checked, so the empty slots of
    // kKeypad at those offsets are never read.
    switch (code) {
    case 0x37:
        return '*';
    case 0x39:
        return ' ';
    case 0x4A:
        return '-';
    case 0x4E:
        return '+';
    case 0x53:
        return '.';
    case 0xB5:
        return '/';
    default:
        break;
    }
    static const char kKeypad[] = "789\0"
                                  "456\0"
                                  "1230";
    // Codes 0x47 … 0x52 index kKeypad in order; for example, 0x4B reads index 4, which is '4'.
    if (code >= 0x47 && code <= 0x52) {
        return static_cast<unsigned char>(kKeypad[code - 0x47]);
    }
    return 0;
}
