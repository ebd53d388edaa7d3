// Centred notices: broken into lines that fit the window (one line wider
// than the window ran past both its edges) and placed clear of the open
// windows (at their set places they lay over the inventory's labels). A
// window that opens after a notice was placed moves it: a quest's notice
// lay across the game menu's Quit button, a reward's over the target's bar.
#include "client/Client.h"
#include "engine/core/StringUtil.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/text/TextLayout.h"

#include <algorithm>
#include <array>

namespace {

constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;
// Kept free at each side of the window.
constexpr float kEdge = 10.0f;
// The narrowest lines tried when looking for a clear place.
constexpr float kNarrowest = 120.0f;
// The pause banner's words and home.
constexpr const char* kPauseBanner = "^f004Paused";
constexpr float kPauseX = 320.0f;
constexpr float kPauseY = 50.0f;
constexpr int kPauseKind = 6;

// Left, top, right and bottom of a text centred on `at`.
std::array<float, 4> boxAround(Vec2 at, Vec2 size)
{
    return {at.x - size.x / 2.0f, at.y - size.y / 2.0f, at.x + size.x / 2.0f, at.y + size.y / 2.0f};
}

Vec2 measure(GraphicsSystem& graphics, const std::string& text)
{
    return graphics.layoutText(text, graphics.getFontHandle(1));
}

// The text in lines no wider than `width`, joined by line feeds.
std::string wrapText(GraphicsSystem& graphics, const std::string& text, float width)
{
    std::string out;
    for (const std::string& line : graphics.wrapLines(text, graphics.getFontHandle(1), width)) {
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

} // namespace

ClientUi::Boxes Client::otherNotices(int kind) const
{
    ClientUi::Boxes boxes;
    for (auto it = m_notices.begin(); it != m_notices.end();) {
        const PlacedNotice& notice = it->second;
        // Moved to where it stands: false once it went or was replaced.
        if (!m_textMove || !m_textMove(it->first, notice.shown, notice.shown, notice.at.x, notice.at.y)) {
            it = m_notices.erase(it);
            continue;
        }
        if (it->first != kind) {
            boxes.push_back(boxAround(notice.at, notice.size));
        }
        ++it;
    }
    if (m_pausePlaced && isPaused()) {
        boxes.push_back(boxAround(m_pauseAt, m_pauseSize));
    }
    return boxes;
}

void Client::placeNotice(const std::string& text, Vec2 home, const ClientUi::Boxes& others,
                         std::string& shown, Vec2& at, Vec2& size) const
{
    GraphicsSystem* graphics = GraphicsSystem::instance();
    at = home;
    shown = text;
    size = Vec2();
    if (!graphics) {
        return;
    }
    const std::string prepared = TextLayout::prepare(text);
    size = measure(*graphics, prepared);
    float width = std::min(size.x, kScreenWidth - 2.0f * kEdge);
    if (size.x > width) {
        shown = wrapText(*graphics, prepared, width);
        size = measure(*graphics, shown);
    }
    if (m_ui.clearPlace(home, size, others, at)) {
        return;
    }
    // Narrower lines for a place beside the windows; with none, the lines
    // that fit the window at home, over them.
    while (width > kNarrowest) {
        width = std::max(kNarrowest, width * 0.8f);
        const std::string narrower = wrapText(*graphics, prepared, width);
        const Vec2 narrowerSize = measure(*graphics, narrower);
        if (m_ui.clearPlace(home, narrowerSize, others, at)) {
            shown = narrower;
            size = narrowerSize;
            return;
        }
    }
    at.x = std::clamp(home.x, size.x / 2.0f, std::max(size.x / 2.0f, kScreenWidth - size.x / 2.0f));
    at.y = std::clamp(home.y, size.y / 2.0f, std::max(size.y / 2.0f, kScreenHeight - size.y / 2.0f));
}

void Client::showNotice(const std::string& text, Vec2 home, float lifetime, int kind) const
{
    PlacedNotice notice{text, std::string(), home, Vec2(), Vec2()};
    placeNotice(text, home, otherNotices(kind), notice.shown, notice.at, notice.size);
    addTextEvent(notice.shown, notice.at.x, notice.at.y, lifetime, kind, true, false);
    m_notices[kind] = notice;
}

void Client::addFrameTexts()
{
    const bool paused = isPaused();
    if (!paused) {
        m_pausePlaced = false;
    }
    auto placeBanner = [this](const ClientUi::Boxes& others) {
        GraphicsSystem* graphics = GraphicsSystem::instance();
        m_pauseSize = graphics ? measure(*graphics, kPauseBanner) : Vec2();
        // Beside the windows too: at its home it lay over the inventory's title.
        if (!m_ui.clearPlace(Vec2(kPauseX, kPauseY), m_pauseSize, others, m_pauseAt)) {
            m_pauseAt = Vec2(kPauseX, kPauseY);
        }
        m_pausePlaced = true;
    };
    if (!m_notices.empty()) {
        // Notices that went are forgotten: the windows' layout is watched
        // only while one stands.
        otherNotices(-1);
    }
    if (paused || !m_notices.empty()) {
        const size_t layout = m_ui.layoutOfNotices();
        if (layout != m_noticeLayout) {
            // Each notice placed anew, clear of the windows, the banner
            // and the notices placed before it.
            m_noticeLayout = layout;
            m_pausePlaced = false;
            ClientUi::Boxes placed;
            if (paused) {
                placeBanner(placed);
                placed.push_back(boxAround(m_pauseAt, m_pauseSize));
            }
            for (auto it = m_notices.begin(); it != m_notices.end();) {
                PlacedNotice& notice = it->second;
                std::string shown;
                Vec2 at, size;
                placeNotice(notice.text, notice.home, placed, shown, at, size);
                if (!m_textMove || !m_textMove(it->first, notice.shown, shown, at.x, at.y)) {
                    it = m_notices.erase(it);
                    continue;
                }
                notice.shown = shown;
                notice.at = at;
                notice.size = size;
                placed.push_back(boxAround(at, size));
                ++it;
            }
        }
    }
    if (paused) {
        if (!m_pausePlaced) {
            placeBanner(otherNotices(-1));
        }
        addTextEvent(kPauseBanner, m_pauseAt.x, m_pauseAt.y, 0.0f, kPauseKind, true, false);
    }
    if (m_showPlayerPosition.isValid() && m_showPlayerPosition.getInt() != 0 && getPlayerSlot() != -1) {
        const ZonePosition p = getPlayerPosition();
        addTextEvent(formatString("%d %.1f %.1f", p.zone, p.x, p.y), 10.0f, 30.0f, 1.5f, 3, false, false);
    }
}
