// On-screen text events of the graphics system: adding, ageing, the two
// drawing passes, the scroll commands and the log's save and load.
#include "graphics/GraphicsSystem.h"

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ByteBuffer.h"
#include "engine/core/Clock.h"
#include "engine/core/ColorCodes.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/DebugSystem.h"
#include "graphics/text/TextEventList.h"
#include "graphics/text/TextLayout.h"

namespace {

// A centred text of several lines from its box's corner: each line centred
// under the widest, in the colours and fonts the lines before it left.
void drawCentredLines(GraphicsSystem& graphics, const ResourceHandle& font, const std::string& text, float x,
                      float y, const float colour[3], float alpha)
{
    // Text with no line break after preparation is drawn as given, in one call. Only multi-line
    // text is split.
    const std::string prepared = TextLayout::prepare(text);
    if (prepared.find('\n') == std::string::npos) {
        graphics.drawText(font, text, static_cast<int>(x), static_cast<int>(y), colour, false, alpha);
        return;
    }
    // The whole text's layout width is the box every line is centred in.
    const float width = graphics.layoutText(prepared, font).x;
    std::string codes;
    size_t start = 0;
    // The loop runs while start <= size, so text ending in a newline also yields a final empty
    // line. start = end + 1 past the last line ends it.
    while (start <= prepared.size()) {
        size_t end = prepared.find('\n', start);
        if (end == std::string::npos) {
            end = prepared.size();
        }
        // Colour codes from earlier lines are prefixed, so each line starts in the colour its
        // predecessors left. A code found here spans five characters, hence the skip of four more.
        const std::string line = codes + prepared.substr(start, end - start);
        const float top = start > 0 ? graphics.layoutText(prepared.substr(0, start), font).y : 0.0f;
        const float left = (width - graphics.layoutText(line, font).x) / 2.0f;
        graphics.drawText(font, line, static_cast<int>(x + left), static_cast<int>(y + top), colour, false,
                          alpha);
        for (size_t i = start; i < end; ++i) {
            if (isColorCodeAt(prepared, i)) {
                codes += prepared.substr(i, 5);
                i += 4;
            }
        }
        start = end + 1;
    }
}

} // namespace

double GraphicsSystem::textEventTime() const
{
    // When set, m_textClock overrides the game clock. With neither available, the time is 0.
    if (m_textClock) {
        return m_textClock();
    }
    Clock* clock = Clock::instance();
    return clock ? clock->getGameTime().toSeconds() : 0.0;
}

void GraphicsSystem::registerTextEventCommands()
{
    UserVarSystem* vars = UserVarSystem::instance();
    if (vars) {
        // kCreate makes each variable with the given default when it does not exist yet.
        m_fullUseSlots = vars->getVar("fullUseSlots", "0", UserVarSystem::kCreate);
        // The interface's variables, with its defaults, when it has not made them.
        m_drawUI = vars->getVar("drawUI", "1", UserVarSystem::kCreate);
        m_maxTextEventsShown = vars->getVar("ui_maxTextEventsShown", "10", UserVarSystem::kCreate);
    }
    CommandSystem* commands = CommandSystem::instance();
    if (!commands) {
        return;
    }
    commands->registerCommand(
        [this](const CommandArgs&) {
            // Each scroll reads the current text time and ui_textEventsTime at the moment the
            // command runs.
            m_textEvents->scrollForward(textEventTime(), getVar("ui_textEventsTime").getFloat());
        },
        "nextTextEvent", "Goes to the next text event", "", "", false, 0);
    commands->registerCommand(
        [this](const CommandArgs&) {
            m_textEvents->scrollBack(textEventTime(), getVar("ui_textEventsTime").getFloat());
        },
        "prevTextEvent", "Goes to the prev text event", "", "", false, 0);
    commands->registerCommand([this](const CommandArgs&) { m_textEvents->resetScroll(); }, "resetTextEvent",
                              "Resets the text events", "", "", false, 0);
}

void GraphicsSystem::addTextEvent(const std::string& text, float x, float y, float duration, int kind,
                                  int orientation, int stacked)
{
    // Only stacked log events that are not centred are wrapped. Orientation 1 is centred text,
    // handled below.
    if (kind == TextEventList::kLogKind && stacked != 0 && orientation != 1) {
        // A line wider than the log is kept as several, its first on top (the
        // newest line stands highest): one line ran past the screen's edge.
        const ResourceHandle& logFont = getFontHandle(0);
        const float width = m_frameHooks.messageWidth();
        if (layoutText(text, logFont).x > width) {
            const std::vector<std::string> lines = wrapLines(text, logFont, width);
            // i-- > 0 walks from the last line down to index 0 without the unsigned index
            // wrapping.
            for (size_t i = lines.size(); i-- > 0;) {
                m_textEvents->add(lines[i], x, y, duration, kind, orientation, stacked, textEventTime());
            }
            return;
        }
    }
    // Centred events arrive by their centre and are stored by their top-left corner, measured in
    // the default font. A 100 x 20 text at (400, 300) is stored at (350, 290).
    if (orientation == 1) {
        Vec2 size = layoutText(text, getFontHandle(1));
        x -= size.x / 2.0f;
        y -= size.y / 2.0f;
    }
    m_textEvents->add(text, x, y, duration, kind, orientation, stacked, textEventTime());
}

bool GraphicsSystem::moveTextEvent(int kind, const std::string& was, const std::string& text, float x,
                                   float y)
{
    // Only the first event of the kind is moved, and only while its text still equals was.
    // Otherwise nothing changes and false is returned.
    TextEvent* event = m_textEvents->findFirst(kind);
    if (!event || event->text != was) {
        return false;
    }
    // A centred event is recentred on the new text's size, as addTextEvent does.
    if (event->orientation == 1) {
        const Vec2 size = layoutText(text, getFontHandle(1));
        x -= size.x / 2.0f;
        y -= size.y / 2.0f;
    }
    event->text = text;
    event->x = x;
    event->y = y;
    return true;
}

void GraphicsSystem::updateTextEvents()
{
    // Ageing passes the text time and ui_maxTextEventsSaved as the cap to the list.
    m_textEvents->update(textEventTime(), getVar("ui_maxTextEventsSaved").getInt());
}

// A drawUI variable that does not exist counts as on.
bool GraphicsSystem::textEventsDrawn()
{
    // An editor replaces the game's view, its messages with it.
    return (!m_drawUI.isValid() || m_drawUI.getInt() != 0) && m_frameHooks.gameRunning() &&
           !m_frameHooks.areaEditorActive() && !m_frameHooks.modelEditorActive();
}

bool GraphicsSystem::logBackdrop(const std::vector<const std::string*>& texts, int lines, bool fullUseSlots,
                                 float box[4])
{
    // The box width is the widest text in the log font. With no texts, or only zero widths, there
    // is no box and false is returned.
    const ResourceHandle& logFont = getFontHandle(0);
    float width = 0.0f;
    for (const std::string* text : texts) {
        width = std::max(width, layoutText(*text, logFont).x);
    }
    if (!(width > 0.0f)) {
        return false;
    }
    Vec2 anchor = m_frameHooks.messageAnchor();
    // With fullUseSlots on, the anchor moves by the use-slot offset.
    if (fullUseSlots) {
        anchor = anchor + m_frameHooks.useSlotOffset();
    }
    // The height of "T" serves as one line's height. The box rises lines rows from one line below
    // the anchor, padded 2 on each side: anchor (10, 500), h 16, 3 lines and width 200 give {8,
    // 468, 212, 516}.
    const float h = layoutText("T", logFont).y;
    box[0] = anchor.x - 2.0f;
    box[1] = anchor.y + h - h * static_cast<float>(lines);
    box[2] = anchor.x - 2.0f + width + 4.0f;
    box[3] = anchor.y + h;
    return true;
}

bool GraphicsSystem::getMessageLogBox(float box[4])
{
    // No box while messages are hidden, the mouse is over a menu, or the game menu or world map is
    // shown. There is also none when the box lies under a window.
    if (!textEventsDrawn() || m_frameHooks.mouseOverMenu() || m_frameHooks.gameMenuShown() ||
        m_frameHooks.worldMapShown()) {
        return false;
    }
    const TextEventList::LogView log =
        m_textEvents->logView(m_maxTextEventsShown.isValid() ? m_maxTextEventsShown.getInt() : 10);
    return logBackdrop(log.texts, log.backgroundLines,
                       m_fullUseSlots.isValid() && m_fullUseSlots.getInt() != 0, box) &&
           !m_frameHooks.boxUnderWindow(box);
}

void GraphicsSystem::drawTextEvents(bool logPass)
{
    // Only an existing drawUI set to 0 stops the pass before planning. The other hidden cases
    // still reach the plan.
    if (m_drawUI.isValid() && m_drawUI.getInt() == 0) {
        return;
    }
    const ResourceHandle& logFont = getFontHandle(0);
    const ResourceHandle& defaultFont = getFontHandle(1);
    TextEventList::DrawContext context;
    context.logPass = logPass;
    context.mouseOverMenu = m_frameHooks.mouseOverMenu();
    // The log waits, its lines kept for later, behind the game menu, in
    // the world map's place (it lay over the map and its key) and behind a
    // window over any of its lines (the inventory, a bag, the quests).
    context.logCovered = m_frameHooks.gameMenuShown() || m_frameHooks.worldMapShown();
    // In the log pass the current log box is measured first. A box under a window marks the log as
    // covered for the plan.
    if (logPass && !context.logCovered) {
        const TextEventList::LogView log =
            m_textEvents->logView(m_maxTextEventsShown.isValid() ? m_maxTextEventsShown.getInt() : 10);
        float shown[4];
        context.logCovered = logBackdrop(log.texts, log.backgroundLines,
                                         m_fullUseSlots.isValid() && m_fullUseSlots.getInt() != 0, shown) &&
                             m_frameHooks.boxUnderWindow(shown);
    }
    context.worldMapShown = m_frameHooks.worldMapShown();
    context.paused = m_frameHooks.paused();
    context.now = textEventTime();
    Clock* clock = Clock::instance();
    context.frameSeconds = clock ? clock->getFrameTimeSeconds() : 0.0;
    context.maxShown = m_maxTextEventsShown.isValid() ? m_maxTextEventsShown.getInt() : 10;
    context.fullUseSlots = m_fullUseSlots.isValid() && m_fullUseSlots.getInt() != 0;
    const Vec2 slots = m_frameHooks.useSlotOffset();
    context.useSlotX = slots.x;
    context.useSlotY = slots.y;
    context.logLineHeight = layoutText("T", logFont).y;
    context.defaultLineHeight = layoutText("T", defaultFont).y;
    // The plan is built before the textEventsDrawn check, so the list plans even in frames that
    // then draw nothing.
    TextEventList::Plan plan = m_textEvents->plan(context);
    if (!textEventsDrawn()) {
        return;
    }
    float box[4];
    if (logPass && logBackdrop(plan.logTexts, plan.backgroundLines, context.fullUseSlots, box)) {
        if (const ResourceHandle* black = getStandardTexture(1)) {
            Color c = ColorSystem::getColor(0);
            const float colour[3] = {c.r, c.g, c.b};
            // Line by line from the bottom, each fading with its words: a
            // fading line leaves no dark stripe behind.
            const float h = context.logLineHeight;
            // Row 0 is the bottom line: with box[3] at 516 and h 16 it spans 500 to 516, and row 1
            // spans 484 to 500. Each row uses the alpha of the plan item at the same index, or 1
            // past the items, scaled by 0.75.
            for (int row = 0; row < plan.backgroundLines; ++row) {
                const size_t k = static_cast<size_t>(row);
                const float alpha = k < plan.items.size() ? plan.items[k].alpha : 1.0f;
                const float bottom = box[3] - h * static_cast<float>(row);
                if (alpha > 0.0f) {
                    drawImage(colour, *black, box[0], bottom - h, box[2], bottom, 0.75f * alpha, false,
                              false);
                }
            }
        }
    }
    const float white[3] = {1.0f, 1.0f, 1.0f};
    for (const TextEventList::DrawItem& item : plan.items) {
        // Centred items were stored by their top-left corner and go through drawCentredLines. All
        // other items are drawn as single texts.
        const ResourceHandle& font = item.logFont ? logFont : defaultFont;
        if (item.event->orientation == 1) {
            drawCentredLines(*this, font, item.event->text, item.x, item.y, white, item.alpha);
        } else {
            drawText(font, item.event->text, static_cast<int>(item.x), static_cast<int>(item.y), white, false,
                     item.alpha);
        }
    }
}

void GraphicsSystem::saveTextEvents(ByteBuffer& buffer) const
{
    m_textEvents->write(buffer);
}

bool GraphicsSystem::loadTextEvents(ByteBuffer& buffer, int version)
{
    const Vec2 anchor = m_frameHooks.messageAnchor();
    std::string error;
    // The buffer's version, the message anchor and the current text time go to the list's reader.
    // A failed read prints its error at debug level 2 and returns false.
    if (!m_textEvents->read(buffer, version, anchor.x, anchor.y, textEventTime(), error)) {
        debugPrint(2, "Message log not restored: %s", error.c_str());
        return false;
    }
    return true;
}

void GraphicsSystem::clearTextEvents()
{
    m_textEvents->clear();
}

int GraphicsSystem::getTextEventCount() const
{
    return m_textEvents->size();
}
