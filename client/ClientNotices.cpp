// Centred notices: broken into lines that fit the window (one line wider
// than the window ran past both its edges) and placed clear of the open
// windows (at their set places they lay over the inventory's labels).
#include "client/Client.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/text/TextLayout.h"

#include <algorithm>

namespace {

constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;
// Kept free at each side of the window.
constexpr float kEdge = 10.0f;
// The narrowest lines tried when looking for a clear place.
constexpr float kNarrowest = 120.0f;

Vec2 measure(GraphicsSystem& graphics, const std::string& text)
{
    return graphics.layoutText(text, graphics.getFontHandle(1));
}

// The text broken at blanks into lines no wider than `width`; a word wider
// than that alone stands on a line of its own. Its own line feeds stay.
std::string wrapText(GraphicsSystem& graphics, const std::string& text, float width)
{
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string::npos ? text.size() : feed;
        std::string line;
        size_t at = start;
        while (at < end) {
            size_t blank = text.find(' ', at);
            if (blank == std::string::npos || blank > end) {
                blank = end;
            }
            const std::string word = text.substr(at, blank - at);
            at = blank + 1;
            if (word.empty()) {
                continue;
            }
            const std::string longer = line.empty() ? word : line + " " + word;
            if (line.empty() || measure(graphics, longer).x <= width) {
                line = longer;
            } else {
                out += line + "\n";
                line = word;
            }
        }
        out += line;
        if (feed == std::string::npos) {
            return out;
        }
        out += "\n";
        start = feed + 1;
    }
}

} // namespace

void Client::showNotice(const std::string& text, Vec2 home, float lifetime, int kind) const
{
    GraphicsSystem* graphics = GraphicsSystem::instance();
    Vec2 at = home;
    if (!graphics) {
        addTextEvent(text, at.x, at.y, lifetime, kind, true, false);
        return;
    }
    const std::string prepared = TextLayout::prepare(text);
    std::string shown = text;
    Vec2 size = measure(*graphics, prepared);
    float width = std::min(size.x, kScreenWidth - 2.0f * kEdge);
    if (size.x > width) {
        shown = wrapText(*graphics, prepared, width);
        size = measure(*graphics, shown);
    }
    if (!m_ui.clearPlace(home, size, at)) {
        // Narrower lines for a place beside the windows; with none, the
        // lines that fit the window at home, over them.
        bool placed = false;
        while (!placed && width > kNarrowest) {
            width = std::max(kNarrowest, width * 0.8f);
            const std::string narrower = wrapText(*graphics, prepared, width);
            placed = m_ui.clearPlace(home, measure(*graphics, narrower), at);
            if (placed) {
                shown = narrower;
            }
        }
        if (!placed) {
            at.x = std::clamp(home.x, size.x / 2.0f, std::max(size.x / 2.0f, kScreenWidth - size.x / 2.0f));
            at.y = std::clamp(home.y, size.y / 2.0f, std::max(size.y / 2.0f, kScreenHeight - size.y / 2.0f));
        }
    }
    addTextEvent(shown, at.x, at.y, lifetime, kind, true, false);
}
