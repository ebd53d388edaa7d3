// The windows of play in a new game, as a user meets them: the whole program
// windowed under Xvfb on the shipped data, driven with the mouse and keys. A
// merchant's windows, buying and selling by the mouse and by the sale key, a
// quest taken from its giver, a bag opened in the covenant's stash, death and
// the way back, a new game after Save and exit, and the message log and the
// target after Continue.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/EntityClient.h"
#include "client/mirrors/QuestClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/app/Application.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorCodes.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/Random.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Localization.h"
#include "engine/input/Input.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/GameRules.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/ItemBase.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Actor.h"
#include "game/entities/Item.h"
#include "game/entities/Player.h"
#include "game/quests/Quest.h"
#include "game/world/Game.h"
#include "game/world/World.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/text/TextEvent.h"
#include "graphics/text/TextEventList.h"
#include "support/ClientWaits.h"
#include "support/PlaySession.h"
#include "support/WindowedGame.h"
#include "ui/ClientView.h"
#include "ui/UIDrawing.h"
#include "ui/UISystem.h"
#include "ui/menus/UIMenu.h"
#include "ui/menus/UIRelationsMenu.h"
#include "ui/widgets/UIDropDownMenu.h"
#include "ui/widgets/UIHelp.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UIStatusEffectIcons.h"
#include "ui/widgets/UIText.h"
#include "ui/widgets/UITextInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <tuple>
#include <vector>

namespace {

std::string widgetText(const char* path)
{
    UIWidget* widget = UISystem::get().findWidget(path);
    if (!widget) {
        return std::string();
    }
    widget->prepareDraw();
    return widget->getTextValue();
}

int playerStat(CharacterStat stat)
{
    return Client::get().getLocalPlayer()->getStat(static_cast<int>(stat));
}

// The items the player carries in its four bags, each of a stack counted
// (a bought potion joins the potions alike).
int carriedItems()
{
    const PlayerClient* player = Client::get().getLocalPlayer();
    int n = 0;
    for (int group = static_cast<int>(InventoryGroupIndex::Bag1);
         group <= static_cast<int>(InventoryGroupIndex::Bag4); ++group) {
        for (int slot = 0; slot < 64; ++slot) {
            if (const ItemBase* item = player->getItem(group, slot)) {
                n += item->isStack() ? item->getQuantity() : 1;
            }
        }
    }
    return n;
}

// The window's panel: its first shown textured widget of negative draw order
// (over a full-screen window's background, which is no panel).
const UIWidget* windowPanel(const UIMenu* window)
{
    for (size_t i = 0; window && i < window->getWidgets().size(); ++i) {
        const UIWidget* widget = window->getWidgets()[i].get();
        if (widget->getDrawOrder() < 0.0f && widget->hasTexture() && widget->isVisible() &&
            widget->getSize().x < 640.0f) {
            return widget;
        }
    }
    return nullptr;
}

// A point on the window's panel (its textured widget of negative draw
// order) that no other shown widget of any open window covers; x < 0 when
// there is none.
Vec2 bareBackground(const char* name)
{
    const UIMenu* window = UISystem::get().findMenu(name);
    const UIWidget* panel = windowPanel(window);
    if (!panel) {
        return Vec2{-1.0f, -1.0f};
    }
    auto covered = [&](float x, float y) {
        for (const auto& menu : UISystem::get().getMenus()) {
            if (!menu->isActive()) {
                continue;
            }
            for (const auto& widget : menu->getWidgets()) {
                if (widget.get() != panel && widget->isVisible() && widget->getDrawOrder() >= 0.0f &&
                    widget->containsPoint(x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    const Vec2 at = panel->getScreenPosition(), size = panel->getSize();
    for (float y = at.y + 3.0f; y < at.y + size.y - 2.0f; y += 3.0f) {
        for (float x = at.x + 3.0f; x < at.x + size.x - 2.0f; x += 3.0f) {
            if (!covered(x, y)) {
                return Vec2{x, y};
            }
        }
    }
    return Vec2{-1.0f, -1.0f};
}

// The points of a window's panel, away from its border, where none of its
// own widgets lies and whose colour is not the panel's own (the commonest
// there): what shows through the window. Fails when there are too few
// points to tell.
int throughPanel(const Picture& shot, const char* name)
{
    const UIMenu* window = UISystem::get().findMenu(name);
    const UIWidget* panel = windowPanel(window);
    EXPECT_NE(panel, nullptr) << name;
    if (!panel) {
        return -1;
    }
    std::vector<const uint8_t*> points;
    // Inside the border its image stretches with it.
    const Vec2 at = panel->getScreenPosition(), size = panel->getSize();
    const float mx = std::max(12.0f, size.x * 3.0f / 64.0f), my = std::max(12.0f, size.y * 3.0f / 64.0f);
    for (float y = at.y + my; y < at.y + size.y - my; y += 2.0f) {
        for (float x = at.x + mx; x < at.x + size.x - mx; x += 2.0f) {
            // Its own widgets, with a margin for their edges' pixels.
            const bool own =
                std::any_of(window->getWidgets().begin(), window->getWidgets().end(), [&](const auto& w) {
                    const Vec2 p = w->getScreenPosition(), q = p + w->getSize();
                    return w.get() != panel && w->isVisible() && x >= p.x - 3.0f && x <= q.x + 3.0f &&
                           y >= p.y - 3.0f && y <= q.y + 3.0f;
                });
            if (!own) {
                points.push_back(pixelAt(shot, static_cast<int>(x), static_cast<int>(y)));
            }
        }
    }
    EXPECT_GT(points.size(), 40u) << name;
    int ground[3];
    for (int c = 0; c < 3; ++c) {
        std::vector<int> channel;
        for (const uint8_t* p : points) {
            channel.push_back(p[c]);
        }
        std::nth_element(channel.begin(), channel.begin() + channel.size() / 2, channel.end());
        ground[c] = channel.empty() ? 0 : channel[channel.size() / 2];
    }
    return static_cast<int>(std::count_if(points.begin(), points.end(), [&](const uint8_t* p) {
        return std::abs(p[0] - ground[0]) > 12 || std::abs(p[1] - ground[1]) > 12 ||
               std::abs(p[2] - ground[2]) > 12;
    }));
}

// Notices (a quest done, the world's news, a relation's change) lie over
// every window for seconds, and a busy machine's slower walk meets more of
// them.
bool noticeShown()
{
    const auto& events = GraphicsSystem::get().getTextEvents().events();
    return std::any_of(events.begin(), events.end(),
                       [](const TextEvent& e) { return e.kind != TextEventList::kLogKind; });
}

// A still shot with no notice drawn.
Picture shotWithoutNotices(WindowedGame& window)
{
    Picture shot;
    EXPECT_TRUE(window.frameUntil([&] {
        if (noticeShown()) {
            return false;
        }
        shot = window.stillShot();
        return !noticeShown();
    })) << "a notice stays over the windows";
    return shot;
}

// A centred notice of the kind given whose words (its line breaks taken as
// blanks) are `said`, as drawn: its box lies on the screen, every line of it
// shows words, and nothing of it lies over the open windows' panels nor over
// the boxes `kept` (left, top, right, bottom). The notice is then taken away
// by an empty one of its kind.
void expectNoticeClear(WindowedGame& window, const std::string& said, int kind,
                       std::initializer_list<const char*> windows,
                       const std::vector<std::array<float, 4>>& kept = {})
{
    SCOPED_TRACE(said);
    GraphicsSystem& graphics = GraphicsSystem::get();
    TextEvent notice;
    ASSERT_TRUE(window.frameUntil([&] {
        for (const TextEvent& e : graphics.getTextEvents().events()) {
            std::string words = e.text;
            std::replace(words.begin(), words.end(), '\n', ' ');
            if (e.kind == kind && words == said) {
                notice = e;
                return true;
            }
        }
        return false;
    })) << "no notice";
    const Vec2 size = graphics.layoutText(notice.text, graphics.getFontHandle(1));
    const float box[4] = {notice.x, notice.y, notice.x + size.x, notice.y + size.y};
    EXPECT_TRUE(box[0] >= 0.0f && box[2] <= 640.0f && box[1] >= 0.0f && box[3] <= 480.0f)
        << "the notice runs off the screen: " << box[0] << ", " << box[1] << " to " << box[2] << ", "
        << box[3];
    window.moveTo(2, 2);
    const Picture shown = window.stillShot();
    graphics.addTextEvent("", notice.x, notice.y, 5.0f, kind, 0, 0);
    const Picture bare = window.stillShot();
    auto changed = [&](float x0, float y0, float x1, float y1) {
        return changedPoints(shown, bare, x0, y0, x1, y1);
    };
    const int lines = static_cast<int>(std::count(notice.text.begin(), notice.text.end(), '\n')) + 1;
    const float row = size.y / static_cast<float>(lines);
    for (int line = 0; line < lines; ++line) {
        EXPECT_GT(changed(box[0], box[1] + row * static_cast<float>(line), box[2],
                          box[1] + row * static_cast<float>(line + 1)),
                  10)
            << "no words drawn in line " << line << " of " << lines;
    }
    for (const char* name : windows) {
        const UIMenu* open = UISystem::get().findMenu(name);
        ASSERT_TRUE(open && open->isActive()) << name;
        // A point in from each edge: the window's first column of pixels may
        // round to what stands beside it, such as the help row, which blinks.
        const Vec2 at = open->getPosition(), extent = open->getSize();
        EXPECT_EQ(changed(at.x + 1.0f, at.y + 1.0f, at.x + extent.x - 1.0f, at.y + extent.y - 1.0f), 0)
            << name << ": the notice at " << box[0] << ", " << box[1] << " lies over it";
    }
    // The world shows through the message log and moves (a gate shimmers):
    // a box kept clear is looked at where the notice could have drawn.
    for (const std::array<float, 4>& b : kept) {
        const float x0 = std::max(b[0], box[0] - 2.0f), y0 = std::max(b[1], box[1] - 2.0f);
        const float x1 = std::min(b[2], box[2] + 2.0f), y1 = std::min(b[3], box[3] + 2.0f);
        EXPECT_EQ(x0 < x1 && y0 < y1 ? changed(x0, y0, x1, y1) : 0, 0)
            << "the notice at " << box[0] << ", " << box[1] << " lies over " << b[0] << ", " << b[1];
    }
}

// The relative luminance of a pixel.
double luminance(const uint8_t* c)
{
    auto linear = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Words over their ground in a box of the interface, looked at every half
// point: the ground is the commonest luminance, the words' pixels those of a
// contrast of 4.5 or more with it.
struct Legibility {
    double ground = 0.0;
    long words = 0;
    long points = 0;
    // The words' strokes take a good share of the box: words of too little
    // contrast leave none, white ones only the thin dark rims of their glyphs.
    bool readable() const { return words * 20 > points; }
};

Legibility legibility(const Picture& shot, float x0, float y0, float x1, float y1)
{
    std::vector<double> shades;
    for (float y = y0; y < y1; y += 0.5f) {
        for (float x = x0; x < x1; x += 0.5f) {
            shades.push_back(luminance(pixelAt(shot, static_cast<int>(x), static_cast<int>(y))));
        }
    }
    Legibility out;
    if (shades.empty()) {
        return out;
    }
    std::vector<double> sorted = shades;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    out.ground = sorted[sorted.size() / 2];
    out.points = static_cast<long>(shades.size());
    out.words = std::count_if(shades.begin(), shades.end(),
                              [&](double shade) { return contrast(shade, out.ground) >= 4.5; });
    return out;
}

// The first widget of a window that shows the text (as translated).
UIWidget* labelOf(const char* window, const std::string& text)
{
    const UIMenu* menu = UISystem::get().findMenu(window);
    const Localization& words = Localization::get();
    for (size_t i = 0; menu && i < menu->getWidgets().size(); ++i) {
        UIWidget* widget = menu->getWidgets()[i].get();
        widget->prepareDraw();
        if (!widget->getTextValue().empty() &&
            words.translateCopy(widget->getTextValue()) == words.translateCopy(text)) {
            return widget;
        }
    }
    return nullptr;
}

// A label's words as drawn, in the box its text is laid out in (centred
// in the widget or from its left edge): their legibility, and the stroke
// that stands out most from their ground, the label's colour.
struct DrawnLabel {
    Legibility words;
    const uint8_t* stroke = nullptr;
};

DrawnLabel drawnLabel(const Picture& shot, UIWidget& label)
{
    label.prepareDraw();
    const Vec2 laid = UISystem::get().getDrawing()->layoutText(label.getFont(), label.getTextValue());
    const Vec2 at = label.getScreenPosition(), size = label.getSize();
    const float x = label.getTextAlignment() == 1 ? at.x + size.x / 2.0f - laid.x / 2.0f : at.x;
    const float y = at.y + size.y / 2.0f - laid.y / 2.0f;
    DrawnLabel out;
    out.words = legibility(shot, x, y, x + laid.x, y + laid.y);
    for (float py = y; py < y + laid.y; py += 0.5f) {
        for (float px = x; px < x + laid.x; px += 0.5f) {
            const uint8_t* c = pixelAt(shot, static_cast<int>(px), static_cast<int>(py));
            if (!out.stroke || contrast(luminance(c), out.words.ground) >
                                   contrast(luminance(out.stroke), out.words.ground)) {
                out.stroke = c;
            }
        }
    }
    return out;
}

// A selected and an unselected label of a button row stand out from their
// grounds, looked at over the box each text is centred in; the selected one
// shows in the reddish colour of selection, the other does not.
void expectLabelsReadable(const Picture& shot, UIWidget* selected, UIWidget* other, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(other, nullptr);
    for (UIWidget* label : {selected, other}) {
        const DrawnLabel drawn = drawnLabel(shot, *label);
        const Legibility& words = drawn.words;
        EXPECT_TRUE(words.readable()) << label->getTextValue() << " (ground luminance " << words.ground
                                      << "): " << words.words << " of " << words.points;
        const uint8_t* stroke = drawn.stroke;
        ASSERT_NE(stroke, nullptr);
        EXPECT_EQ(stroke[0] > stroke[1] + 60, label == selected)
            << label->getTextValue() << ": " << int(stroke[0]) << "," << int(stroke[1]) << ","
            << int(stroke[2]);
    }
}

// A text scrolled to its last line three ways, each from its top: clicks on
// its bar's lower arrow, wheel notches over it, and its thumb dragged to the
// bar's end. After each, `lastShown` looks at a still shot.
void scrollToItsLastLine(WindowedGame& window, UIText& text,
                         const std::function<void(const Picture&, const char*)>& lastShown)
{
    UIScrollBar* bar = text.getScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(window.frameUntil([&] { return bar->isVisible(); })) << "no bar beside the text";
    const int last = static_cast<int>(text.getLines().size()) - 1;
    ASSERT_GT(last + 1, text.getVisibleLineCount()) << "the text fits whole";
    const Vec2 at = bar->getScreenPosition(), size = bar->getSize();
    const Vec2 over = text.getScreenPosition() + Vec2{text.getSize().x * 0.4f, text.getSize().y * 0.5f};
    const int x = static_cast<int>(at.x + size.x / 2.0f);
    auto look = [&](const char* how) {
        EXPECT_EQ(bar->getFirstVisible(), last) << how;
        window.moveTo(600, 300);
        lastShown(window.stillShot(), how);
    };
    auto toTop = [&] {
        for (int i = 0; i <= last && bar->getFirstVisible() > 0; ++i) {
            window.wheel(static_cast<int>(over.x), static_cast<int>(over.y), 1);
        }
        ASSERT_EQ(bar->getFirstVisible(), 0) << "the wheel did not bring the text back to its top";
    };
    toTop();
    for (int i = 0; i <= last && bar->getFirstVisible() < last; ++i) {
        window.click(x, static_cast<int>(at.y + size.y - 4.0f));
    }
    look("by the arrow");
    toTop();
    for (int i = 0; i <= last && bar->getFirstVisible() < last; ++i) {
        window.wheel(static_cast<int>(over.x), static_cast<int>(over.y), -1);
    }
    look("by the wheel");
    toTop();
    window.moveTo(x, static_cast<int>(at.y + bar->getThumbStart() + bar->getThumbLength() / 2.0f));
    window.button(x, static_cast<int>(at.y + bar->getThumbStart() + bar->getThumbLength() / 2.0f), true);
    window.moveTo(x, static_cast<int>(at.y + size.y - 1.0f));
    window.frameUntil([&] { return bar->getFirstVisible() == last; });
    window.button(x, static_cast<int>(at.y + size.y - 1.0f), false);
    look("by the thumb");
}

// The message log's backdrop as drawn: for each line it covers (from the
// bottom), the share of its pixels the backdrop darkens and the count of its
// words' near-white pixels. Empty when the log draws no backdrop.
struct LogBoxLine {
    double dark = 0.0;
    int lit = 0;
};
std::vector<LogBoxLine> logBoxLines(const Picture& shot)
{
    GraphicsSystem& graphics = GraphicsSystem::get();
    float box[4];
    std::vector<LogBoxLine> lines;
    if (!graphics.getMessageLogBox(box)) {
        return lines;
    }
    const float h = graphics.layoutText("T", graphics.getFontHandle(0)).y;
    const int count = static_cast<int>(std::lround((box[3] - box[1]) / h));
    const int x0 = static_cast<int>(box[0] * shot.width / 640.0f) + 1;
    const int x1 = static_cast<int>(box[2] * shot.width / 640.0f) - 1;
    for (int line = 0; line < count; ++line) {
        const float bottom = box[3] - h * static_cast<float>(line), top = bottom - h;
        const int y0 = static_cast<int>(top * shot.height / 480.0f) + 1;
        const int y1 = static_cast<int>(bottom * shot.height / 480.0f) - 1;
        LogBoxLine out;
        int dark = 0, all = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x, ++all) {
                const uint8_t* c = shot.at(x, y);
                dark += std::max({c[0], c[1], c[2]}) < 70 ? 1 : 0;
                out.lit += std::min({c[0], c[1], c[2]}) > 170 ? 1 : 0;
            }
        }
        out.dark = all > 0 ? static_cast<double>(dark) / all : 0.0;
        lines.push_back(out);
    }
    return lines;
}

// A character file with what the moments of play between two saves move
// set aside: the time played (the statistics' milliseconds and days, after
// the version, the name, the two health values, the area and world values,
// two positions and the 112 stats), and the leaders last announced (after
// the covenant's name), which the first comparison after a join sets anew.
std::vector<uint8_t> settledFile(std::vector<uint8_t> bytes, const std::string& name,
                                 const std::string& covenant)
{
    const size_t played = 4 + name.size() + 1 + 16 + 24 + 112 * 4 + 4 * 4;
    const std::string named = covenant + '\0';
    const auto at = std::search(bytes.begin(), bytes.end(), named.begin(), named.end());
    if (bytes.size() < played + 8 || at == bytes.end() ||
        bytes.end() - at < static_cast<long>(named.size() + 8)) {
        ADD_FAILURE() << "not a character file of " << name;
        return {};
    }
    std::fill_n(bytes.begin() + static_cast<long>(played), 8, uint8_t(0));
    std::fill_n(at + static_cast<long>(named.size()), 8, uint8_t(0));
    return bytes;
}

TEST(WindowsOfPlayGameXvfbTest, MerchantQuestStashDeathAndANewGame)
{
    WindowedGame window;
    if (!window.start("compressedTextures 0\nr_screenshotType 1\n")) {
        GTEST_SKIP() << "no X server can be started";
    }
    PlaySession s{window};
    UISystem& ui = UISystem::get();
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Main"); }));
    // The options' video page: its tab and its choices read selected or not.
    s.clickWidget("Main::Options");
    ASSERT_TRUE(window.frameUntil([] { return menuActive("OptionsVideo"); }));
    {
        ASSERT_TRUE(window.waitForLoads(100));
        window.moveTo(600, 460);
        const Picture options = window.stillShot();
        expectLabelsReadable(options, labelOf("Options", "$$OptionsVideo$$"),
                             labelOf("Options", "$$OptionsSound$$"), "tabs");
        ASSERT_EQ(getUserVarString("r_fullscreen"), "0");
        expectLabelsReadable(options, labelOf("OptionsVideo", "$$MenuWindow$$"),
                             labelOf("OptionsVideo", "$$MenuFullScreen$$"), "display");
        ASSERT_EQ(getUserVarString("r_width"), "800");
        expectLabelsReadable(options, labelOf("OptionsVideo", "800"), labelOf("OptionsVideo", "640"),
                             "window width");
    }
    window.key(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Main") && !menuActive("Options"); }));
    Random::setState(0, 20261208u);
    window.click(320, 206);
    ASSERT_TRUE(menuActive("NewCharacter"));
    window.click(145, 130);
    // The class chosen and the others.
    {
        window.moveTo(600, 460);
        const Picture classes = window.stillShot();
        expectLabelsReadable(classes, labelOf("NewCharacter", "$$ClassWarrior$$"),
                             labelOf("NewCharacter", "$$ClassRogue$$"), "classes");
    }
    // Why a start was refused, in red inside the page's frame: none of its
    // words on the panel's border (2 of its image's 64 points, stretched
    // with it) nor beside the panel.
    {
        const UIWidget* panel = windowPanel(ui.findMenu("NewCharacter"));
        ASSERT_NE(panel, nullptr);
        const Vec2 at = panel->getScreenPosition(), size = panel->getSize();
        const float border = size.x * 2.0f / 64.0f;
        const UserVarRef told = UserVarSystem::get().getVar("StartMessage", "", UserVarSystem::kCreate);
        told.setString("The last save could not be finished (Chars/Wandering Soul Fenwy.map: Permission "
                       "denied).\nNo game starts until it is: let the game read and write its folder, then "
                       "try again.");
        window.moveTo(600, 460);
        const Picture refused = window.stillShot();
        told.setString("");
        int inside = 0, outside = 0;
        for (float y = 0.0f; y < 480.0f; y += 0.5f) {
            for (float x = 0.0f; x < 640.0f; x += 0.5f) {
                const uint8_t* c = pixelAt(refused, static_cast<int>(x), static_cast<int>(y));
                if (c[0] > c[1] + 80 && c[0] > c[2] + 80) {
                    const bool within = x >= at.x + border && x < at.x + size.x - border &&
                                        y >= at.y + border && y < at.y + size.y - border;
                    ++(within ? inside : outside);
                }
            }
        }
        EXPECT_GT(inside, 100) << "the refusal is not drawn";
        EXPECT_EQ(outside, 0) << "red words on the page's frame or beside it";
    }
    ASSERT_NO_FATAL_FAILURE(s.startNamed("Edda", "Lantern Hall"));
    Player* server = Game::get().getFirstPlayer();
    ASSERT_NE(server, nullptr);

    // A double click on a window's Close, its second press 100 ms or 250 ms
    // after the first (frames apart): the first closes the window, the
    // second lands where the window stood and is nobody's. The player
    // neither walks nor picks anything.
    auto doubleClickClose = [&](const char* menu, const char* close, const std::function<void()>& open) {
        const PlayerClient* player = Client::get().getLocalPlayer();
        for (int ms : {100, 250}) {
            SCOPED_TRACE(std::string(close) + ", the second press " + std::to_string(ms) + " ms later");
            open();
            ASSERT_TRUE(window.frameUntil([&] { return menuActive(menu); }));
            // Standing still (a new character may still be set on its place).
            ZonePosition last = Client::get().getPlayerPosition();
            int still = 0;
            ASSERT_TRUE(window.frameUntil([&] {
                const ZonePosition now = Client::get().getPlayerPosition();
                still = !player->hasDestination() && distance(now, last) < 0.01f ? still + 1 : 0;
                last = now;
                return still >= 10;
            }));
            const ZonePosition before = Client::get().getPlayerPosition();
            const UIWidget* button = ui.findWidget(close);
            ASSERT_NE(button, nullptr);
            const int x = static_cast<int>(button->getScreenPosition().x + button->getSize().x / 2);
            const int y = static_cast<int>(button->getScreenPosition().y + button->getSize().y / 2);
            window.moveTo(x, y);
            window.button(x, y, true);
            const double first = ui.getTimeSeconds();
            window.button(x, y, false);
            ASSERT_FALSE(menuActive(menu));
            // (The merchant's Close selects the player.)
            const int target = player->getTargetEntityNumber(false);
            ASSERT_TRUE(
                window.frameUntil([&] { return ui.getTimeSeconds() - first >= ms / 1000.0 - 0.001; }));
            window.button(x, y, true);
            window.button(x, y, false);
            // And a press on the middle of the place it left, a moment later.
            const UIWidget* panel = windowPanel(ui.findMenu(menu));
            ASSERT_NE(panel, nullptr);
            const Vec2 middle = panel->getScreenPosition() + panel->getSize() * 0.5f;
            if (!underAWindow(middle.x, middle.y)) {
                window.click(static_cast<int>(middle.x), static_cast<int>(middle.y));
            }
            window.frame();
            EXPECT_FALSE(player->hasDestination());
            EXPECT_LT(distance(Client::get().getPlayerPosition(), before), 0.01f);
            EXPECT_EQ(player->getTargetEntityNumber(false), target);
            EXPECT_FALSE(menuActive(menu));
        }
    };
    doubleClickClose("Character", "Character::Close", [&] { window.key(SDL_SCANCODE_C); });
    doubleClickClose("Quests", "Quests::Close", [&] { window.key(SDL_SCANCODE_Q); });

    // The openers of the game's windows that stay pressable while those
    // show, each pressed twice and double-clicked: the window answers its
    // button, the game menu's Resume resumes, and the ground walks again.
    {
        auto widget = [&](const char* name) {
            return [&ui, name] { return (const UIWidget*)ui.findWidget(name); };
        };
        s.openTwiceThenAnswer(widget("Hud::Menu"), "PauseMenu", "PauseMenu::Resume",
                              [] { return !Client::get().isPaused(); });
        s.openTwiceThenAnswer(widget("Hud::Character"), "Character", "Character::Close");
        s.openTwiceThenAnswer(widget("Hud::Quests"), "Quests", "Quests::Close");
        s.openTwiceThenAnswer(widget("Hud::Inventory"), "Inventory", "Hud::Inventory");
        s.openTwiceThenAnswer(widget("Hud::Relations"), "CovenantRelations", "RelationsMain::Close");
        window.key(SDL_SCANCODE_C);
        ASSERT_TRUE(menuActive("Character"));
        s.openTwiceThenAnswer(widget("Character::Statistics"), "Statistics", "Statistics::Close");
        window.key(SDL_SCANCODE_C);
        ASSERT_FALSE(menuActive("Character"));
        // The help row's first "?", its topic put off.
        s.openTwiceThenAnswer(
            [&]() -> const UIWidget* {
                const UIMenu* first = nullptr;
                for (const auto& menu : ui.getMenus()) {
                    const Vec2 at = menu->getPosition();
                    if (menu->isActive() && menu->getName().ends_with("Button") &&
                        !menu->getWidgets().empty() &&
                        (!first || at.y < first->getPosition().y ||
                         (at.y == first->getPosition().y && at.x < first->getPosition().x))) {
                        first = menu.get();
                    }
                }
                return first ? first->getWidgets().front().get() : nullptr;
            },
            "helpTopic", "helpTopic::Later");
    }

    // A new warrior's attributes are what its class and skills make them:
    // each is drawn in the colour of the unchanged, none raised or lowered.
    ASSERT_NE(server->getCharacterClass(), nullptr);
    ASSERT_EQ(server->getCharacterClass()->name, "Warrior");
    window.key(SDL_SCANCODE_C);
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Character"); }));
    {
        ASSERT_TRUE(window.waitForLoads(100));
        window.moveTo(600, 300);
        const Picture sheet = window.stillShot();
        for (const char* attribute : {"Strength", "Dexterity", "Vitality", "Intelligence", "Spirit"}) {
            UIWidget* value = ui.findWidget((std::string("Character::") + attribute).c_str());
            ASSERT_NE(value, nullptr) << attribute;
            const DrawnLabel drawn = drawnLabel(sheet, *value);
            ASSERT_NE(drawn.stroke, nullptr);
            EXPECT_TRUE(drawn.words.readable()) << attribute;
            const uint8_t* c = drawn.stroke;
            EXPECT_TRUE(std::abs(c[0] - c[1]) < 40 && std::abs(c[1] - c[2]) < 40)
                << attribute << " " << value->getTextValue() << " drawn in " << int(c[0]) << "," << int(c[1])
                << "," << int(c[2]);
        }
        // The sheet stands above the hot bar: its places look the same
        // with the sheet closed. It lay over the first five.
        window.key(SDL_SCANCODE_C);
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("Character"); }));
        const Picture closed = window.stillShot();
        const UIMenu* bar = ui.findMenu("HotBar");
        const Vec2 at = bar->getPosition(), size = bar->getSize();
        EXPECT_EQ(changedPoints(sheet, closed, at.x, at.y, at.x + size.x, at.y + size.y), 0)
            << "the character sheet over the hot bar";
    }

    // The skills window's tree tabs: the open tree's and another.
    window.key(SDL_SCANCODE_K);
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Skills"); }));
    {
        ASSERT_TRUE(window.waitForLoads(100));
        window.moveTo(600, 300);
        const Picture skills = window.stillShot();
        const int open = ui.findMenu("Skills")->getSelectedSubMenu();
        ASSERT_GE(open, 0);
        const std::string shown = "Skills::TabName" + std::to_string(open);
        const std::string other = "Skills::TabName" + std::to_string((open + 1) % 3);
        expectLabelsReadable(skills, ui.findWidget(shown), ui.findWidget(other), "skill trees");
    }
    // Beside the skills window, above the hot bar, the reminders of points
    // to spend stand whole; nothing of the game's texts lies over it, nor
    // over the quests, the inventory and a bag.
    {
        server->setStat(static_cast<int>(CharacterStat::AttributePointsLeft), 5);
        server->setStat(static_cast<int>(CharacterStat::SkillPointsLeft), 5);
        ASSERT_TRUE(window.frameUntil([] { return playerStat(CharacterStat::AttributePointsLeft) == 5; }));
        const UIWidget* skills = windowPanel(ui.findMenu("Skills"));
        ASSERT_NE(skills, nullptr);
        const Vec2 at = skills->getScreenPosition(), size = skills->getSize();
        const UIWidget* bar = ui.findWidget("HotBar::Use0");
        EXPECT_LE(at.y + size.y, bar->getScreenPosition().y) << "the skills window over the hot bar";
        window.moveTo(600, 300);
        const Picture shot = window.stillShot();
        for (UIWidget* reminder :
             {labelOf("Status", "$$AttributePointsNotice$$"), ui.findWidget("Status::SkillPointsToSpend")}) {
            ASSERT_NE(reminder, nullptr);
            ASSERT_TRUE(reminder->isVisible());
            const Vec2 laid = ui.getDrawing()->layoutText(reminder->getFont(), reminder->getTextValue());
            const Vec2 from = reminder->getScreenPosition();
            EXPECT_TRUE(from.x >= at.x + size.x || from.x + laid.x <= at.x || from.y >= at.y + size.y ||
                        from.y + laid.y <= at.y)
                << reminder->getTextValue() << " under the skills window";
            EXPECT_TRUE(drawnLabel(shot, *reminder).words.readable()) << reminder->getTextValue();
        }
        expectNothingOverWindow(window, "Skills");
    }
    window.key(SDL_SCANCODE_K);
    ASSERT_TRUE(window.frameUntil([] { return !menuActive("Skills"); }));
    // The world map hides the reminders: they lay over the map's corner.
    {
        std::vector<UIWidget*> reminders{labelOf("Status", "$$AttributePointsNotice$$"),
                                         ui.findWidget("Status::SkillPointsToSpend")};
        // Points set by hand last until the server counts the character's
        // own again: set them once more.
        server->setStat(static_cast<int>(CharacterStat::AttributePointsLeft), 5);
        server->setStat(static_cast<int>(CharacterStat::SkillPointsLeft), 5);
        ASSERT_TRUE(window.frameUntil([&] {
            return std::all_of(reminders.begin(), reminders.end(),
                               [](const UIWidget* reminder) { return reminder && reminder->isVisible(); });
        }));
        // The pointer on bare ground: a townsman's hover box would lie over
        // the reminders.
        Vec2 bare{-1.0f, -1.0f};
        for (float y = 80.0f; y < 300.0f && bare.x < 0.0f; y += 20.0f) {
            for (float x = 40.0f; x < 400.0f && bare.x < 0.0f; x += 20.0f) {
                if (!Client::get().pickEntity(x, y, nullptr)) {
                    bare = {x, y};
                }
            }
        }
        ASSERT_GE(bare.x, 0.0f);
        window.moveTo(static_cast<int>(bare.x), static_cast<int>(bare.y));
        const Picture game = window.stillShot();
        window.key(SDL_SCANCODE_M);
        ASSERT_TRUE(window.frameUntil([] { return getUserVarString("drawWorldMap") == "1"; }));
        const Picture map = window.stillShot();
        for (UIWidget* reminder : reminders) {
            ASSERT_NE(reminder, nullptr);
            const Vec2 from = reminder->getScreenPosition(), size = reminder->getSize();
            const auto strokes = [&](const Picture& shot) {
                return whiteStrokes(shot, static_cast<int>(from.x), static_cast<int>(from.y),
                                    static_cast<int>(from.x + size.x), static_cast<int>(from.y + size.y))
                    .size();
            };
            EXPECT_GT(strokes(game), 20u) << reminder->getTextValue() << " in the game";
            EXPECT_LT(strokes(map), 3u) << reminder->getTextValue() << " over the world map";
        }
        window.key(SDL_SCANCODE_M);
        ASSERT_TRUE(window.frameUntil([] { return getUserVarString("drawWorldMap") == "0"; }));
    }
    window.key(SDL_SCANCODE_Q);
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Quests"); }));
    expectNothingOverWindow(window, "Quests");
    window.key(SDL_SCANCODE_Q);
    window.key(SDL_SCANCODE_I);
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Inventory"); }));
    s.clickWidget("Inventory::Bag0", SDL_BUTTON_RIGHT);
    ASSERT_TRUE(window.frameUntil([] { return menuActive("bag0"); }));
    expectNothingOverWindow(window, "Inventory");
    expectNothingOverWindow(window, "bag0");
    window.key(SDL_SCANCODE_I);
    ASSERT_TRUE(window.frameUntil([] { return !menuActive("Inventory") && !menuActive("bag0"); }));

    // The merchant: a talking vendor of the town that has quests.
    int vendor = -1;
    ASSERT_TRUE(window.frameUntil([&] {
        vendor =
            findEntity([](const EntityClient& e) { return e.isVendor() && e.talks() && e.givesQuests(); });
        return vendor >= 0;
    })) << "no talking merchant with quests in the town";
    ASSERT_TRUE(s.talkTo(vendor, "VendorMenuWithQuests"))
        << "action " << Client::get().getLocalPlayer()->action << ", target "
        << Client::get().getLocalPlayer()->getTargetEntityNumber(false) << " (merchant " << vendor << ")\n"
        << window.logTail();
    EXPECT_TRUE(menuActive("NpcChat"));
    {
        const EntityClient* mirror = GameClient::get().getEntity(vendor);
        std::string name;
        mirror->getDisplayName(name, true, false);
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(window.frameUntil([&] { return !widgetText("NpcChat::Name").empty(); }));
        EXPECT_NE(widgetText("NpcChat::Name").find(name), std::string::npos)
            << widgetText("NpcChat::Name") << " / " << name;
        EXPECT_TRUE(window.frameUntil([] { return !widgetText("NpcChat::Chat").empty(); }))
            << "the merchant says nothing";
    }

    // A click on the window's bare panel stays with the window: the player
    // neither walks nor turns away from the merchant.
    {
        const Vec2 bare = bareBackground("VendorMenuWithQuests");
        ASSERT_GE(bare.x, 0.0f) << "no bare point on the merchant's window";
        const PlayerClient* player = Client::get().getLocalPlayer();
        ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
        const ZonePosition before = Client::get().getPlayerPosition();
        for (uint8_t button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT}) {
            window.click(static_cast<int>(bare.x), static_cast<int>(bare.y), button);
            EXPECT_FALSE(player->hasDestination()) << "button " << int(button);
            EXPECT_LT(distance(Client::get().getPlayerPosition(), before), 0.01f) << "button " << int(button);
            EXPECT_TRUE(menuActive("VendorMenuWithQuests")) << "button " << int(button);
            EXPECT_EQ(player->getTargetEntityNumber(false), vendor) << "button " << int(button);
        }
    }

    // The message log lies under the talking windows: its lines, however
    // long, show nowhere on their panels.
    {
        GraphicsSystem::get().clearTextEvents();
        const Vec2 anchor = UISystem::get().getSettings().eventsTextPosition;
        for (int line = 0; line < 10; ++line) {
            Client::get().addTextEvent(std::string(60, 'W'), anchor.x, anchor.y, 30.0f,
                                       Client::kMessageLogKind, false, true);
        }
        window.moveTo(600, 300);
        const Picture logged = shotWithoutNotices(window);
        for (const char* name : {"NpcChat", "VendorMenuWithQuests"}) {
            EXPECT_EQ(throughPanel(logged, name), 0) << "the message log shows through " << name;
        }
    }

    // Buy and sell: the goods beside the inventory; a right click buys the
    // first of them at its shown price.
    s.clickWidget("VendorMenuWithQuests::BuyAndSell");
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Vendor") && menuActive("Inventory"); }));
    // The game's menus lie under the windows, but the HUD's open "Game" list
    // lies over the goods it drops onto, its words standing out from its
    // ground; the rest of the HUD keeps its place under the Status bars.
    {
        auto* game = dynamic_cast<UIDropDownMenu*>(ui.findWidget("Hud::Game"));
        ASSERT_NE(game, nullptr);
        // A warrior's power ebbs away out of a fight: full, so that it shows.
        const int most = server->getStat(static_cast<int>(CharacterStat::MaxPower));
        server->setStat(static_cast<int>(CharacterStat::Power), most);
        ASSERT_TRUE(window.frameUntil([&] { return playerStat(CharacterStat::Power) >= most; }));
        ASSERT_TRUE(ui.findMenu("Vendor")->liesOnPanel(30, 50));
        s.clickWidget("Hud::Game");
        ASSERT_TRUE(game->drawsOnTop()) << "the list did not open";
        window.moveTo(600, 300);
        const Picture open = window.stillShot();
        // Over the rows' first 40 points.
        const Vec2 box = game->getScreenPosition();
        const float row = game->getChoiceSize().y;
        const Legibility list = legibility(open, box.x + 1.0f, box.y + row + 1.0f, box.x + 40.0f,
                                           box.y + row * static_cast<float>(game->getChoices().size() + 1));
        ASSERT_GT(list.points, 0);
        EXPECT_TRUE(list.readable()) << "the list's words do not stand out from its ground (luminance "
                                     << list.ground << "): " << list.words << " of " << list.points;
        // The health and power bars, drawn over the HUD's strip.
        const uint8_t *health = pixelAt(open, 110, 454), *power = pixelAt(open, 110, 463);
        EXPECT_GT(int(health[0]), health[2] + 60) << "the health bar under the open list";
        EXPECT_GT(int(power[2]), power[0] + 60) << "the power bar under the open list";
        const Vec2 at = game->getScreenPosition();
        window.click(static_cast<int>(at.x) + 12, static_cast<int>(at.y) + 8);
        EXPECT_FALSE(game->drawsOnTop());
        EXPECT_TRUE(menuActive("Vendor"));
    }
    auto* stock = dynamic_cast<UIItemSlot*>(ui.findWidget("Vendor::Stock0"));
    ASSERT_NE(stock, nullptr);
    ASSERT_TRUE(window.frameUntil([&] { return stock->getItem() != nullptr; }))
        << "the merchant has no goods";
    const int price = stock->getItem()->getPrice(1);
    ASSERT_GT(price, 0);
    if (playerStat(CharacterStat::Money) < price) {
        server->setStat(static_cast<int>(CharacterStat::Money), price * 2);
        ASSERT_TRUE(window.frameUntil([&] { return playerStat(CharacterStat::Money) >= price; }));
    }
    const int moneyBefore = playerStat(CharacterStat::Money);
    const int carriedBefore = carriedItems();
    s.clickWidget("Vendor::Stock0", SDL_BUTTON_RIGHT);
    ASSERT_TRUE(window.frameUntil([&] { return carriedItems() == carriedBefore + 1; })) << window.logTail();
    EXPECT_TRUE(window.frameUntil([&] { return playerStat(CharacterStat::Money) == moneyBefore - price; }))
        << moneyBefore << " - " << price << " -> " << playerStat(CharacterStat::Money);
    // The quest journal opened at the merchant leaves the goods as they were
    // drawn: it lay over their right column.
    {
        const UIWidget* goods = windowPanel(ui.findMenu("Vendor"));
        ASSERT_NE(goods, nullptr);
        const Vec2 at = goods->getScreenPosition(), size = goods->getSize();
        window.moveTo(600, 300);
        const Picture trading = window.stillShot();
        window.key(SDL_SCANCODE_Q);
        ASSERT_TRUE(window.frameUntil([] { return menuActive("Quests"); }));
        window.moveTo(600, 300);
        EXPECT_EQ(changedPoints(trading, window.stillShot(), at.x, at.y, at.x + size.x, at.y + size.y), 0)
            << "the quest journal over the merchant's goods";
        window.key(SDL_SCANCODE_Q);
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("Quests"); }));
        EXPECT_TRUE(menuActive("Vendor"));
    }

    // Sold back: an item picked from its bag (the last filled place) and
    // dropped on the goods.
    {
        s.clickWidget("Inventory::Bag0", SDL_BUTTON_RIGHT);
        ASSERT_TRUE(window.frameUntil([] { return menuActive("bag0"); }));
        UIItemSlot* last = nullptr;
        ASSERT_TRUE(window.frameUntil([&] {
            for (const auto& widget : ui.findMenu("bag0")->getWidgets()) {
                auto* slot = dynamic_cast<UIItemSlot*>(widget.get());
                if (slot && slot->getItem()) {
                    last = slot;
                }
            }
            return last != nullptr;
        }));
        const int moneyBeforeSale = playerStat(CharacterStat::Money);
        const int carried = carriedItems();
        const Vec2 from = last->getScreenPosition();
        window.click(static_cast<int>(from.x + 16), static_cast<int>(from.y + 16));
        ASSERT_EQ(ui.getDragWidget(), last);
        s.clickWidget("Vendor::Stock0");
        EXPECT_TRUE(window.frameUntil([&] { return carriedItems() == carried - 1; })) << window.logTail();
        EXPECT_TRUE(window.frameUntil([&] { return playerStat(CharacterStat::Money) > moneyBeforeSale; }));
    }

    // The sale key (S) on the item under the mouse: over the goods it buys,
    // over the player's bag it sells, over a sold item's place it buys back.
    {
        auto pressOver = [&](const UIItemSlot* slot) {
            const Vec2 at = slot->getScreenPosition();
            window.moveTo(static_cast<int>(at.x + 16), static_cast<int>(at.y + 16));
            window.key(SDL_SCANCODE_S);
        };
        // The last filled place of the bag.
        auto newest = [&] {
            UIItemSlot* found = nullptr;
            for (const auto& widget : ui.findMenu("bag0")->getWidgets()) {
                auto* slot = dynamic_cast<UIItemSlot*>(widget.get());
                if (slot && slot->getItem()) {
                    found = slot;
                }
            }
            return found;
        };
        const int stockPrice = stock->getItem()->getPrice(1);
        if (playerStat(CharacterStat::Money) < stockPrice * 2) {
            server->setStat(static_cast<int>(CharacterStat::Money), stockPrice * 4);
            ASSERT_TRUE(
                window.frameUntil([&] { return playerStat(CharacterStat::Money) >= stockPrice * 2; }));
        }
        int money = playerStat(CharacterStat::Money);
        int carried = carriedItems();
        pressOver(stock);
        ASSERT_TRUE(window.frameUntil([&] { return carriedItems() == carried + 1; })) << "S did not buy";
        EXPECT_TRUE(
            window.frameUntil([&] { return playerStat(CharacterStat::Money) == money - stockPrice; }));

        UIItemSlot* last = nullptr;
        ASSERT_TRUE(window.frameUntil([&] { return (last = newest()) != nullptr; }));
        const DatabaseEntry* kind = last->getItem()->getItemEntry();
        money = playerStat(CharacterStat::Money);
        carried = carriedItems();
        pressOver(last);
        ASSERT_TRUE(window.frameUntil([&] { return carriedItems() == carried - 1; })) << "S did not sell";
        EXPECT_TRUE(window.frameUntil([&] { return playerStat(CharacterStat::Money) > money; }));

        // The place of the goods last back that now holds the item sold.
        UIItemSlot* back = nullptr;
        ASSERT_TRUE(window.frameUntil([&] {
            for (const char* name : {"Vendor::Back22", "Vendor::Back23"}) {
                auto* slot = dynamic_cast<UIItemSlot*>(ui.findWidget(name));
                if (slot && slot->getItem() && slot->getItem()->getItemEntry() == kind) {
                    back = slot;
                }
            }
            return back != nullptr;
        })) << "the sold item is not offered back";
        money = playerStat(CharacterStat::Money);
        carried = carriedItems();
        pressOver(back);
        ASSERT_TRUE(window.frameUntil([&] { return carriedItems() == carried + 1; })) << "S did not buy back";
        EXPECT_TRUE(window.frameUntil([&] { return playerStat(CharacterStat::Money) < money; }));
    }

    // Close takes every merchant window away, the inventory shown beside
    // the goods and the bag opened from it too; a second click on the same
    // merchant talks again.
    ASSERT_TRUE(menuActive("Vendor"));
    ASSERT_TRUE(menuActive("bag0"));
    s.clickWidget("Vendor::Close");
    ASSERT_TRUE(window.frameUntil([] {
        return !menuActive("Vendor") && !menuActive("Buy-sell") && !menuActive("NpcChat") &&
               !menuActive("VendorMenuWithQuests");
    }));
    EXPECT_FALSE(menuActive("Inventory"));
    EXPECT_FALSE(menuActive("bag0"));
    // A double click on the merchant's Close talks to nobody nor walks.
    doubleClickClose("VendorMenuWithQuests", "NpcChat::Close",
                     [&] { EXPECT_TRUE(s.talkTo(vendor, "VendorMenuWithQuests")); });
    // Walked away from the merchant, his windows close; a press within the
    // second on the ground where they stood walks there: the walk took
    // them, and the press was not aimed at them.
    {
        const PlayerClient* player = Client::get().getLocalPlayer();
        ASSERT_TRUE(s.talkTo(vendor, "VendorMenuWithQuests"));
        ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
        std::vector<std::array<float, 4>> boxes;
        for (const char* name : {"NpcChat", "VendorMenuWithQuests"}) {
            const UIMenu* menu = ui.findMenu(name);
            ASSERT_TRUE(menu && menu->isActive()) << name;
            const Vec2 at = menu->getPosition(), size = menu->getSize();
            boxes.push_back({at.x, at.y, at.x + size.x, at.y + size.y});
        }
        const Vec2 away = PlaySession::freeGround();
        ASSERT_GE(away.x, 0.0f) << "no free ground beside the merchant's windows";
        window.click(static_cast<int>(away.x), static_cast<int>(away.y));
        ASSERT_FALSE(menuActive("VendorMenuWithQuests"));
        ASSERT_FALSE(menuActive("NpcChat"));
        const double gone = ui.getTimeSeconds();
        Vec2 stood{-1.0f, -1.0f};
        for (const std::array<float, 4>& b : boxes) {
            for (float y = b[1] + 10.0f; stood.x < 0.0f && y < b[3] - 8.0f; y += 12.0f) {
                for (float x = b[0] + 10.0f; stood.x < 0.0f && x < b[2] - 8.0f; x += 12.0f) {
                    if (y > 40.0f && !underAWindow(x, y) && !Client::get().pickEntity(x, y, nullptr)) {
                        stood = {x, y};
                    }
                }
            }
        }
        ASSERT_GE(stood.x, 0.0f) << "people all over where the merchant's windows stood";
        window.moveTo(static_cast<int>(stood.x), static_cast<int>(stood.y));
        window.button(static_cast<int>(stood.x), static_cast<int>(stood.y), true);
        ASSERT_LT(ui.getTimeSeconds() - gone, 1.0);
        EXPECT_TRUE(player->isMoveButtonHeld())
            << "a press at " << stood.x << ", " << stood.y << " where the windows stood walked nowhere";
        window.button(static_cast<int>(stood.x), static_cast<int>(stood.y), false);
        ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
    }
    // Nor does a press between two places of the hot bar walk the player.
    {
        const PlayerClient* player = Client::get().getLocalPlayer();
        auto stays = [&](const char* what) {
            EXPECT_FALSE(player->hasDestination()) << what;
            EXPECT_FALSE(menuActive("VendorMenuWithQuests")) << what;
        };
        const UIWidget* first = ui.findWidget("HotBar::Use0");
        const UIWidget* second = ui.findWidget("HotBar::Use1");
        ASSERT_TRUE(first && second);
        const float gap =
            (first->getScreenPosition().x + first->getSize().x + second->getScreenPosition().x) / 2;
        const float middle = first->getScreenPosition().y + first->getSize().y / 2;
        ASSERT_FALSE(first->containsPoint(gap, middle) || second->containsPoint(gap, middle));
        window.click(static_cast<int>(gap), static_cast<int>(middle));
        stays("a press between two places of the hot bar");
    }

    // A quest giver: its chat beside its quests; the first is chosen with its
    // own text, and Accept puts it into a free slot of the player.
    {
        int giver = -1;
        ASSERT_TRUE(window.frameUntil([&] {
            giver = findEntity([](const EntityClient& e) {
                return !e.isVendor() && e.talks() && e.givesQuests() && !e.getOfferedQuests().empty();
            });
            return giver >= 0;
        })) << "no quest giver offers a quest in the town";
        ASSERT_TRUE(s.talkTo(giver, "QuestNpcMenu"))
            << "action " << Client::get().getLocalPlayer()->action << ", target "
            << Client::get().getLocalPlayer()->getTargetEntityNumber(false) << ", giver " << giver << " "
            << GameClient::get().getEntity(giver)->getEntry()->getName() << " mouse action "
            << GameClient::get().getEntity(giver)->getMouseAction(true, true) << " new quest "
            << GameClient::get().getEntity(giver)->hasNewQuestForPlayer() << "\n"
            << window.logTail();
        EXPECT_TRUE(menuActive("NpcChat"));
        ASSERT_TRUE(menuActive("GetQuest"));
        auto* list = dynamic_cast<UIList*>(ui.findWidget("GetQuest::Quests"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(
            window.frameUntil([&] { return !list->getItems().empty() && list->getSelectedIndex() >= 0; }));
        std::string value;
        ASSERT_TRUE(list->getSelectedValue(value));
        const int number = std::atoi(value.c_str());
        const std::string title =
            stripColorCodesCopy(list->getItems()[static_cast<size_t>(list->getSelectedIndex())].name);
        ClientView* view = ui.getClientView();
        QuestClient* offered = GameClient::get().getQuest(number);
        ASSERT_NE(offered, nullptr);
        const std::string own = Localization::get().translateCopy(offered->getDescription(
            playerStat(CharacterStat::Level), view->getGameTime(), view->getPlayerName()));
        ASSERT_FALSE(own.empty());
        // The text shown is the chosen quest's: its opening words (the
        // window wraps the lines, and the time left runs on).
        auto words = [](std::string text) {
            text = stripColorCodesCopy(text);
            text.erase(
                std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace(uint8_t(c)); }),
                text.end());
            return text;
        };
        const std::string opening = words(own.substr(0, own.find('\n'))).substr(0, 40);
        ASSERT_TRUE(window.frameUntil([&] {
            return words(widgetText("GetQuest::QuestText")).rfind(opening, 0) == 0;
        })) << widgetText("GetQuest::QuestText")
            << "\n / " << own;
        ASSERT_FALSE(server->hasQuest(number));
        s.clickWidget("GetQuest::Accept");
        ASSERT_TRUE(window.frameUntil([&] { return server->hasQuest(number); })) << window.logTail();
        EXPECT_GE(server->findQuestSlot(number), 0);
        s.clickWidget("GetQuest::Close");
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("QuestNpcMenu") && !menuActive("GetQuest"); }));
        window.key(SDL_SCANCODE_Q);
        ASSERT_TRUE(menuActive("Quests"));
        auto* held = dynamic_cast<UIList*>(ui.findWidget("Quests::QuestList"));
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(window.frameUntil([&] {
            return std::any_of(held->getItems().begin(), held->getItems().end(), [&](const ListEntry& row) {
                return stripColorCodesCopy(row.name) == title &&
                       row.value == std::to_string(server->findQuestSlot(number));
            });
        })) << title;
        window.key(SDL_SCANCODE_Q);
    }

    // The covenant's own stash: its places beside the inventory; a bag in a
    // bag place opens with a right click, and walking away closes it all.
    {
        const int covenant = Client::get().getPlayerCovenant()->index;
        const int stash = findEntity(
            [&](const EntityClient& e) { return e.isPlayerStash() && e.getCovenantIndex() == covenant; });
        ASSERT_GE(stash, 0) << "no personal stash in the town";
        {
            std::string name;
            GameClient::get().getEntity(stash)->getDisplayName(name, true, false);
            EXPECT_EQ(stripColorCodesCopy(name), "Personal Stash");
        }
        // A spare bag, handed to the player by the server as a find would be.
        {
            const DatabaseEntry* entry = Database::get().findEntry("Backpack");
            ASSERT_NE(entry, nullptr);
            auto* bag = static_cast<Item*>(server->getInventory()->createItem());
            bag->setItemEntry(entry);
            bag->updateStackValue();
            ASSERT_EQ(server->getInventory()->addItem(bag), InventoryBase::kAddPlaced);
            bag->setOwner(server);
        }
        ASSERT_TRUE(s.talkTo(stash, "Stash")) << window.logTail();
        EXPECT_TRUE(menuActive("Loot"));
        EXPECT_TRUE(menuActive("Inventory"));
        // Laid in the stash's first bag place from the player's bag.
        s.clickWidget("Inventory::Bag0", SDL_BUTTON_RIGHT);
        ASSERT_TRUE(window.frameUntil([] { return menuActive("bag0"); }));
        UIItemSlot* spare = nullptr;
        ASSERT_TRUE(window.frameUntil([&] {
            for (const auto& widget : ui.findMenu("bag0")->getWidgets()) {
                auto* slot = dynamic_cast<UIItemSlot*>(widget.get());
                const ItemBase* item = slot ? slot->getItem() : nullptr;
                if (item && item->getItemEntry() && item->getItemEntry()->getName() == "Backpack") {
                    spare = slot;
                }
            }
            return spare != nullptr;
        })) << "the spare bag never reached the player's bag";
        const Vec2 from = spare->getScreenPosition();
        window.click(static_cast<int>(from.x + 16), static_cast<int>(from.y + 16));
        ASSERT_EQ(ui.getDragWidget(), spare);
        s.clickWidget("Loot::Bag0");
        auto* place = dynamic_cast<UIItemSlot*>(ui.findWidget("Loot::Bag0"));
        ASSERT_NE(place, nullptr);
        ASSERT_TRUE(window.frameUntil([&] { return place->getItem() != nullptr; })) << window.logTail();
        s.clickWidget("Inventory::Bag0", SDL_BUTTON_RIGHT);
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("bag0"); }));
        s.clickWidget("Loot::Bag0", SDL_BUTTON_RIGHT);
        ASSERT_TRUE(window.frameUntil([] { return menuActive("stashBag0"); })) << window.logTail();
        // Away on foot: a click on free ground beside the player.
        ASSERT_TRUE(s.clickFreeGround());
        EXPECT_TRUE(window.frameUntil([&] {
            return !menuActive("Stash") && !menuActive("Loot") && !menuActive("stashBag0") &&
                   !menuActive("Inventory");
        })) << "Stash "
            << menuActive("Stash") << " Loot " << menuActive("Loot") << " stashBag0 "
            << menuActive("stashBag0") << " Inventory " << menuActive("Inventory");
        // Its hover box stands on a backdrop that lets a quarter of the
        // ground through, as a widget's does: in the box's margin, where no
        // letter is drawn, a pixel is a quarter of itself without the box.
        ASSERT_TRUE(window.frameUntil([] { return !Client::get().getLocalPlayer()->hasDestination(); }));
        const EntityClient* chest = GameClient::get().getEntity(stash);
        ASSERT_NE(chest, nullptr);
        UITooltip tip;
        for (const auto& [x, y] : {std::pair{2, 477}, {637, 477}, {2, 42}, {637, 42}}) {
            window.moveTo(x, y);
            if (!ui.getTooltip(tip)) {
                break;
            }
        }
        ASSERT_FALSE(ui.getTooltip(tip)) << tip.text;
        const Picture bare = window.stillShot();
        const ScreenRect pick = Client::get().getEntityScreenRect(*chest);
        for (float y = pick.top + 2.0f; y < pick.bottom - 1.0f && Client::get().getHoverEntity() != chest;
             y += 4.0f) {
            for (float x = pick.left + 2.0f; x < pick.right - 1.0f && Client::get().getHoverEntity() != chest;
                 x += 4.0f) {
                window.moveTo(static_cast<int>(x), static_cast<int>(y));
            }
        }
        ASSERT_TRUE(window.frameUntil([&] {
            return ui.getTooltip(tip) && Client::get().getHoverEntity() == chest;
        })) << "the stash is not under the mouse";
        const Picture shown = window.stillShot();
        size_t samples = 0;
        const float middle = shareShowingThrough(bare, shown, tip, samples);
        ASSERT_GT(samples, 40u) << "the ground under the box is too dark to tell";
        EXPECT_GT(middle, 0.15f) << "the backdrop hides what lies under it";
        EXPECT_LT(middle, 0.4f) << "the hover box has no backdrop";
    }

    // The tutor's first lesson: taken, done with the weapon put on from the
    // first bag (the inventory's key then closes the bag with it), and
    // handed in for one reward, after which its window goes.
    {
        int lesson = -1;
        for (int n = 0; n < Game::get().getQuestTableSize() && lesson < 0; ++n) {
            const Quest* q = Game::get().getQuest(n);
            if (q && q->type == toIndex(QuestType::TutorialEquipWeapon)) {
                lesson = n;
            }
        }
        ASSERT_GE(lesson, 0) << "no tutorial quest in the new world";
        int tutor = -1;
        ASSERT_TRUE(window.frameUntil([&] {
            tutor = findEntity([&](const EntityClient& e) {
                const auto* actor = dynamic_cast<Actor*>(Game::get().getEntity(e.getEntityNumber()));
                if (!actor) {
                    return false;
                }
                const auto offered = Game::get().collectQuestsOfferedBy(const_cast<Actor*>(actor));
                return std::find(offered.begin(), offered.end(), lesson) != offered.end();
            });
            return tutor >= 0;
        })) << "nobody in the town teaches the first lesson";
        // The reward's line of a window names the book the tutor hands over
        // with the pay.
        auto namesTheBook = [&](const char* widget) {
            auto* told = dynamic_cast<UIText*>(ui.findWidget(widget));
            if (!told) {
                ADD_FAILURE() << widget;
                return;
            }
            std::string lines;
            EXPECT_TRUE(window.frameUntil([&] {
                lines.clear();
                // Blanks left out: the line breaks fall where they may.
                for (const std::string& line : told->getLines()) {
                    for (char c : stripColorCodesCopy(line)) {
                        lines += c == ' ' ? "" : std::string(1, c);
                    }
                }
                const size_t reward = lines.find("Reward:");
                return reward != std::string::npos &&
                       lines.find("TheFounders'Chronicle", reward) < reward + 40;
            })) << widget
                << ": " << lines;
        };
        if (!server->hasQuest(lesson)) {
            ASSERT_TRUE(s.talkTo(tutor, "GetQuest")) << window.logTail();
            namesTheBook("GetQuest::QuestText");
            ASSERT_NO_FATAL_FAILURE(s.takeQuest(tutor, lesson, [&] { return server->hasQuest(lesson); }));
        }
        const int kMainHand = 14;
        window.key(SDL_SCANCODE_I);
        ASSERT_TRUE(menuActive("Inventory"));
        s.clickWidget("Inventory::Bag0", SDL_BUTTON_RIGHT);
        ASSERT_TRUE(window.frameUntil([] { return menuActive("bag0"); }));
        UIItemSlot* weapon = nullptr;
        ASSERT_TRUE(window.frameUntil([&] {
            for (const auto& widget : ui.findMenu("bag0")->getWidgets()) {
                auto* slot = dynamic_cast<UIItemSlot*>(widget.get());
                if (slot && slot->getItem() && slot->getItem()->isWeapon()) {
                    weapon = slot;
                }
            }
            return weapon != nullptr;
        })) << "no weapon in the first bag";
        const Vec2 at = weapon->getScreenPosition();
        window.click(static_cast<int>(at.x + 16), static_cast<int>(at.y + 16), SDL_BUTTON_RIGHT);
        ASSERT_TRUE(window.frameUntil([&] { return server->getItem(1, kMainHand) != nullptr; }))
            << "the weapon was not put on";
        // The lesson done is told beside the open inventory and bag, not
        // over their labels; so is a notice wider than the window, its
        // words in lines that fit.
        const std::string unsaved = "The game could not be saved (Chars/global.sav: Permission denied). The "
                                    "last save is kept. Quit again to leave without saving.";
        expectNoticeClear(window, "Quest completed", TextEventList::kQuestKind, {"Inventory", "bag0"});
        GameClient::get().showErrorMessage(unsaved, true);
        expectNoticeClear(window, unsaved, 8, {"Inventory", "bag0"});
        // Paused with the inventory open (the window left, say): the banner
        // stands beside it, not over its title.
        {
            window.moveTo(2, 2);
            const UIMenu* inventory = ui.findMenu("Inventory");
            const Vec2 at = inventory->getPosition(), extent = inventory->getSize();
            const Picture running = shotWithoutNotices(window);
            Application::runConsoleLine("set paused 1");
            ASSERT_TRUE(window.frameUntil([] { return Client::get().isPaused(); }));
            const Picture paused = window.stillShot();
            Application::runConsoleLine("set paused 0");
            // A point in from each edge: the window's first column of pixels
            // may round to what stands beside it, such as the message log.
            EXPECT_EQ(changedPoints(running, paused, at.x + 1.0f, at.y + 1.0f, at.x + extent.x - 1.0f,
                                    at.y + extent.y - 1.0f),
                      0)
                << "the pause banner lies over the inventory";
            // (Left of the help row, whose white marks blink.)
            const int left = static_cast<int>(ui.getSettings().helpTopicBasePosition.x);
            EXPECT_GT(whiteStrokes(paused, 0, 0, left, static_cast<int>(at.y)).size(),
                      whiteStrokes(running, 0, 0, left, static_cast<int>(at.y)).size() + 40)
                << "no banner above the inventory";
            ASSERT_TRUE(window.frameUntil([] { return !Client::get().isPaused(); }));
        }
        window.key(SDL_SCANCODE_I);
        EXPECT_FALSE(menuActive("Inventory"));
        EXPECT_FALSE(menuActive("bag0"));
        // With no window open it stands whole on the screen.
        GameClient::get().showErrorMessage(unsaved, true);
        expectNoticeClear(window, unsaved, 8, {});

        ASSERT_TRUE(window.frameUntil([&] { return server->isQuestComplete(lesson); }));
        ASSERT_TRUE(s.talkTo(tutor, "SolveQuest")) << window.logTail();
        namesTheBook("SolveQuest::QuestText");
        // The reward's notice while the talk's windows stand open lies beside
        // them and off the target's bar: not over the icon of the tutor's
        // covenant trait (its box found by where its hover answers).
        {
            auto* teacher = dynamic_cast<Actor*>(Game::get().getEntity(tutor));
            ASSERT_NE(teacher, nullptr);
            teacher->addStatusEffectByName("StatusEffectTraitFierce", nullptr, 1);
            auto* icons = dynamic_cast<UIStatusEffectIcons*>(ui.findWidget("Status::TargetEffects"));
            ASSERT_NE(icons, nullptr);
            ASSERT_TRUE(window.frameUntil([&] { return icons->isVisible() && icons->getIconCount() > 0; }));
            std::array<float, 4> icon{1e9f, 1e9f, -1e9f, -1e9f};
            const Vec2 corner = icons->getScreenPosition();
            for (float y = corner.y - 4.0f; y < corner.y + 40.0f; y += 1.0f) {
                for (float x = corner.x - 4.0f; x < corner.x + 200.0f; x += 1.0f) {
                    Input::get().setMousePosition(static_cast<int>(x), static_cast<int>(y));
                    UITooltip tip;
                    if (icons->getTooltip(tip)) {
                        icon = {std::min(icon[0], x), std::min(icon[1], y), std::max(icon[2], x + 1.0f),
                                std::max(icon[3], y + 1.0f)};
                    }
                }
            }
            ASSERT_LT(icon[0], icon[2]) << "no icon on the target's bar";
            GameClient::get().showMessage(2, "$$QuestItemReward$$");
            expectNoticeClear(window, "$$QuestItemReward$$", 8, {"SolveQuest"}, {icon});
        }
        const int before = playerStat(CharacterStat::Money);
        s.clickWidget("SolveQuest::CompleteQuest");
        const UIMenu* solve = ui.findMenu("SolveQuest");
        ASSERT_NE(solve, nullptr);
        const Vec2 solveAt = solve->getPosition(), solveSize = solve->getSize();
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("SolveQuest"); }))
            << "the paid quest's window stays";
        // Gone as the quest is paid, not by the player's walk: a press at
        // once where it stood was aimed at it, and walks nobody.
        {
            const PlayerClient* player = Client::get().getLocalPlayer();
            Vec2 stood{-1.0f, -1.0f};
            for (float y = solveAt.y + 10.0f; stood.x < 0.0f && y < solveAt.y + solveSize.y - 8.0f;
                 y += 12.0f) {
                for (float x = solveAt.x + 10.0f; stood.x < 0.0f && x < solveAt.x + solveSize.x - 8.0f;
                     x += 12.0f) {
                    if (!underAWindow(x, y) && !Client::get().pickEntity(x, y, nullptr)) {
                        stood = {x, y};
                    }
                }
            }
            ASSERT_GE(stood.x, 0.0f) << "no ground where the paid quest's window stood";
            window.moveTo(static_cast<int>(stood.x), static_cast<int>(stood.y));
            window.button(static_cast<int>(stood.x), static_cast<int>(stood.y), true);
            EXPECT_FALSE(player->isMoveButtonHeld()) << "a press where the paid quest's window stood walked";
            window.button(static_cast<int>(stood.x), static_cast<int>(stood.y), false);
        }
        ASSERT_TRUE(window.frameUntil([&] { return !server->hasQuest(lesson); })) << window.logTail();
        ASSERT_TRUE(window.frameUntil([&] { return playerStat(CharacterStat::Money) > before; }));
        const int paid = playerStat(CharacterStat::Money);
        EXPECT_EQ(playerStat(CharacterStat::Money), paid);
        EXPECT_EQ(server->getStat(static_cast<int>(CharacterStat::Money)), paid);
        if (menuActive("NpcChat")) {
            s.clickWidget("NpcChat::Close");
        }
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("NpcChat") && !menuActive("SolveQuest"); }));

        // The next lesson on offer is longer than its box: scrolled to its
        // end, its last line, the reward with its copper, is drawn.
        ASSERT_TRUE(s.talkTo(tutor, "GetQuest")) << window.logTail();
        auto* text = dynamic_cast<UIText*>(ui.findWidget("GetQuest::QuestText"));
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(window.frameUntil([&] {
            return !text->getLines().empty() && text->getLines().back().find("Reward") != std::string::npos;
        })) << widgetText("GetQuest::QuestText");
        // Copper's pixels in the text's box: the reward's coins.
        auto copper = [&](const Picture& shot) {
            const Vec2 at = text->getScreenPosition(), size = text->getSize();
            int n = 0;
            for (float y = at.y; y < at.y + size.y; y += 0.5f) {
                for (float x = at.x; x < at.x + size.x; x += 0.5f) {
                    const uint8_t* c = pixelAt(shot, static_cast<int>(x), static_cast<int>(y));
                    n += c[0] > 150 && c[0] - c[2] > 80;
                }
            }
            return n;
        };
        window.moveTo(600, 300);
        EXPECT_EQ(copper(window.stillShot()), 0) << "the reward shows before the text is scrolled";
        scrollToItsLastLine(window, *text, [&](const Picture& shot, const char* how) {
            EXPECT_GT(copper(shot), 5) << how << ": the reward's line is not drawn";
        });
        s.clickWidget("GetQuest::Close");
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("GetQuest") && !menuActive("NpcChat"); }));
    }

    // Death: the server's damage path kills the player with the inventory
    // and a bag open; the death window is seen at once, its words over
    // them, and its button brings the player back at the life stone with
    // its share of health.
    {
        Covenant* covenant = server->getCovenant();
        ASSERT_NE(covenant, nullptr);
        window.key(SDL_SCANCODE_I);
        ASSERT_TRUE(menuActive("Inventory"));
        s.clickWidget("Inventory::Bag0", SDL_BUTTON_RIGHT);
        ASSERT_TRUE(window.frameUntil([] { return menuActive("bag0"); }));
        // Killed while walking with the button held, a moment after the
        // quest's windows went (a press where they stood is theirs).
        const PlayerClient* player = Client::get().getLocalPlayer();
        const double closed = ui.getTimeSeconds();
        ASSERT_TRUE(window.frameUntil([&] { return ui.getTimeSeconds() - closed > 1.0; }));
        const Vec2 ground = PlaySession::freeGround();
        ASSERT_GE(ground.x, 0.0f) << "no free ground beside the player";
        window.moveTo(static_cast<int>(ground.x), static_cast<int>(ground.y));
        window.button(static_cast<int>(ground.x), static_cast<int>(ground.y), true);
        ASSERT_TRUE(player->isMoveButtonHeld());
        server->takeDamage(server->getHealth() + 1000, nullptr);
        ASSERT_TRUE(server->isDead());
        ASSERT_TRUE(window.frameUntil([] { return menuActive("PlayerDead"); }, 1200)) << window.logTail();
        // The button let go and pressed again, on the death window's
        // Resurrect, as the window came: those events come from the
        // system's queue with the frame after the window's first, made
        // perhaps before it showed. That press is nobody's: the window
        // stays and the character lies dead.
        {
            UIWidget* resurrect = ui.findWidget("PlayerDead::Resurrect");
            ASSERT_NE(resurrect, nullptr);
            const int x = static_cast<int>(resurrect->getScreenPosition().x + resurrect->getSize().x / 2);
            const int y = static_cast<int>(resurrect->getScreenPosition().y + resurrect->getSize().y / 2);
            window.queueButton(static_cast<int>(ground.x), static_cast<int>(ground.y), false);
            window.queueButton(x, y, true);
            window.queueButton(x, y, false);
            ASSERT_TRUE(window.frameUntil([&] { return !player->isMoveButtonHeld(); }));
            EXPECT_TRUE(menuActive("PlayerDead"));
        }
        // Its title in its red over the inventory, also when the inventory's
        // key is pressed again after the death.
        auto deathWindowSeen = [&](const char* when) {
            SCOPED_TRACE(when);
            ASSERT_TRUE(window.waitForLoads(100));
            window.moveTo(600, 300);
            const Picture dead = shotWithoutNotices(window);
            UIWidget* title = ui.findWidget("PlayerDead::Title");
            ASSERT_NE(title, nullptr);
            const DrawnLabel drawn = drawnLabel(dead, *title);
            ASSERT_NE(drawn.stroke, nullptr);
            EXPECT_TRUE(drawn.words.readable()) << "the death window's title is not drawn";
            EXPECT_GT(int(drawn.stroke[0]), drawn.stroke[1] + 60)
                << "the death window's title is not drawn in its red: " << int(drawn.stroke[0]) << ","
                << int(drawn.stroke[1]) << "," << int(drawn.stroke[2]);
        };
        deathWindowSeen("killed with the inventory open");
        EXPECT_TRUE(server->isDead()) << "resurrected by a press made before the death window showed";
        window.key(SDL_SCANCODE_I);
        ASSERT_FALSE(menuActive("Inventory"));
        window.key(SDL_SCANCODE_I);
        ASSERT_TRUE(menuActive("Inventory"));
        deathWindowSeen("the inventory opened after the death");
        // The game menu opened while dead lies over the death window: nothing
        // shows through its panel, its Resume is drawn where the death's red
        // title would be and takes the press. Options, from the game menu or
        // the Hud's "Game" list, hides the death window, and takes presses.
        {
            // Notices wait while the game is paused: none is let in first.
            ASSERT_TRUE(window.frameUntil([] { return !noticeShown(); })) << "a notice stays";
            window.key(SDL_SCANCODE_ESCAPE);
            ASSERT_TRUE(menuActive("PauseMenu"));
            // The dead neither walk nor choose: a click on the ground beside
            // the game menu leaves the death window where it is.
            {
                const Vec2 beside = PlaySession::freeGround();
                ASSERT_GE(beside.x, 0.0f) << "no free ground beside the game menu";
                window.click(static_cast<int>(beside.x), static_cast<int>(beside.y));
                EXPECT_TRUE(menuActive("PlayerDead")) << "a click on the ground took the death window away";
            }
            window.moveTo(600, 300);
            UIWidget* resume = labelOf("PauseMenu", "$$MenuResume$$");
            ASSERT_NE(resume, nullptr);
            const Picture gameMenu = window.stillShot();
            EXPECT_EQ(throughPanel(gameMenu, "PauseMenu"), 0) << "the death window over the game menu";
            const DrawnLabel drawn = drawnLabel(gameMenu, *resume);
            ASSERT_NE(drawn.stroke, nullptr);
            EXPECT_TRUE(drawn.words.readable()) << "the game menu's Resume is not drawn";
            EXPECT_LE(int(drawn.stroke[0]), drawn.stroke[1] + 60)
                << "the death window's red over the game menu: " << int(drawn.stroke[0]) << ","
                << int(drawn.stroke[1]) << "," << int(drawn.stroke[2]);
            s.clickWidget("PauseMenu::Resume");
            ASSERT_TRUE(window.frameUntil([] { return !menuActive("PauseMenu"); }))
                << "the press on Resume was not the game menu's";
            window.key(SDL_SCANCODE_ESCAPE);
            ASSERT_TRUE(menuActive("PauseMenu"));
            s.clickWidget("PauseMenu::Options");
            ASSERT_TRUE(window.frameUntil([] { return menuActive("Options"); }))
                << "the press on Options was not the game menu's";
            ASSERT_TRUE(window.waitForLoads(100));
            // Options drawn alike with the death window open and without.
            auto optionsOverIt = [&] {
                window.moveTo(600, 300);
                const Picture over = window.stillShot();
                ui.hideMenu("PlayerDead");
                const Picture alone = window.stillShot();
                ui.showMenu("PlayerDead");
                EXPECT_LT(changedPoints(over, alone, 190, 150, 450, 300), 5)
                    << "the death window over Options";
            };
            optionsOverIt();
            s.clickWidget("Options::Back");
            ASSERT_TRUE(window.frameUntil([] { return !menuActive("Options") && menuActive("PauseMenu"); }))
                << "the press on Back was not the options'";
            s.clickWidget("PauseMenu::Resume");
            ASSERT_TRUE(window.frameUntil([] { return !menuActive("PauseMenu"); }));
            // Options from the Hud's "Game" list, its first choice, as well.
            auto* game = dynamic_cast<UIDropDownMenu*>(ui.findWidget("Hud::Game"));
            ASSERT_NE(game, nullptr);
            s.clickWidget("Hud::Game");
            ASSERT_TRUE(game->drawsOnTop()) << "the list did not open";
            const Vec2 list = game->getScreenPosition() + Vec2{12.0f, game->getChoiceSize().y * 1.5f};
            window.click(static_cast<int>(list.x), static_cast<int>(list.y));
            ASSERT_TRUE(window.frameUntil([] { return menuActive("Options"); }));
            optionsOverIt();
            s.clickWidget("Options::Back");
            ASSERT_TRUE(window.frameUntil([] { return !menuActive("Options"); }));
            EXPECT_TRUE(menuActive("Inventory"));
        }
        deathWindowSeen("the game menu closed again");
        ASSERT_TRUE(server->isDead());
        // While the covenant raids the return waits: the death window stays
        // over it, telling the death, without its button, until the player
        // stands at the stone.
        {
            Covenant* raided = nullptr;
            for (int i = 0; i < Game::get().getCovenantCount() && !raided; ++i) {
                if (Covenant* other = Game::get().getCovenant(i); other && other != covenant) {
                    raided = other;
                }
            }
            ASSERT_NE(raided, nullptr);
            const int target = covenant->raidTarget;
            const int treaty = covenant->getRelationState(raided->index);
            covenant->raidTarget = raided->index;
            covenant->setRelationState(raided->index, static_cast<int>(CovenantTreaty::Raid));
            ASSERT_TRUE(covenant->isRaiding());
            s.clickWidget("PlayerDead::Resurrect");
            ASSERT_TRUE(window.frameUntil([&] {
                const EntityClient* body = player->getServerMirror();
                return body && body->getProgressKind() == EntityClient::kProgressResurrecting;
            })) << "no wait";
            covenant->raidTarget = target;
            covenant->setRelationState(raided->index, treaty);
            ASSERT_TRUE(server->isDead());
            deathWindowSeen("while the return waits");
            EXPECT_FALSE(ui.findWidget("PlayerDead::Resurrect")->isVisible());
        }
        ASSERT_TRUE(window.frameUntil([&] { return server->isAlive(); }, 1200)) << window.logTail();
        // Read in the frame of the resurrection; the once-a-second
        // regeneration may have added its first few points in it.
        const int health = server->getHealth();
        const int share = static_cast<int>(
            std::floor(static_cast<double>(server->getMaxHealth()) * worldRules().resurrectHealthPercent));
        EXPECT_GE(health, share);
        EXPECT_LE(health, share + std::max(2, server->getMaxHealth() / 50))
            << share << " of " << server->getMaxHealth();
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("PlayerDead"); }, 1200)) << window.logTail();
        ASSERT_NE(covenant->getLifestone(), nullptr);
        EXPECT_LT(distance(server->getPosition(), covenant->getLifestone()->getPosition()), 200.0f);
        if (menuActive("Inventory")) {
            window.key(SDL_SCANCODE_I);
        }
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("Inventory") && !menuActive("bag0"); }));
    }

    // The statistics over the character sheet hide it.
    window.key(SDL_SCANCODE_C);
    ASSERT_TRUE(menuActive("Character"));
    // The Warrior's power sources, scrolled to the last: that line alone is
    // drawn, as wide as its words, in the box's first row.
    {
        auto* power = dynamic_cast<UIText*>(ui.findWidget("Character::PowerSources"));
        ASSERT_NE(power, nullptr);
        ASSERT_TRUE(window.frameUntil([&] { return power->getLines().size() > 4; }))
            << power->getLines().size() << " power sources";
        const float row = UISystem::get().getDrawing()->layoutText(power->getFont(), "Test").y;
        const float wide =
            UISystem::get().getDrawing()->layoutText(power->getFont(), power->getLines().back()).x;
        scrollToItsLastLine(window, *power, [&](const Picture& shot, const char* how) {
            const Vec2 at = power->getScreenPosition();
            const float right = power->getScrollBar()->getScreenPosition().x;
            for (int line = 0; line < power->getVisibleLineCount(); ++line) {
                float from = 1e9f, to = -1e9f;
                for (float y = at.y + row * line; y < at.y + row * (line + 1) - 2.0f; y += 0.5f) {
                    for (float x = at.x; x < right - 1.0f; x += 0.5f) {
                        const uint8_t* c = pixelAt(shot, static_cast<int>(x), static_cast<int>(y));
                        if (std::min({c[0], c[1], c[2]}) > 170) {
                            from = std::min(from, x);
                            to = std::max(to, x);
                        }
                    }
                }
                if (line == 0) {
                    // Ink ends short of the laid-out width by the letters' spacing.
                    EXPECT_GT(to - from, wide - 10.0f) << how << ": the last line's words";
                    EXPECT_LE(to - from, wide + 1.0f) << how << ": the last line's words";
                } else {
                    EXPECT_GT(from, to) << how << ": words in row " << line;
                }
            }
        });
    }
    s.clickWidget("Character::Statistics");
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Statistics"); }));
    ASSERT_TRUE(window.waitForLoads(100));
    window.moveTo(600, 300);
    EXPECT_EQ(throughPanel(shotWithoutNotices(window), "Statistics"), 0)
        << "the character sheet shows through";
    // The hover of "Members' power", a long description: its box stands
    // whole on the screen, its frame's gold rim drawn down both sides, and
    // its words in several lines.
    {
        UIWidget* label = labelOf("Statistics", "$$StatCovenantPeople$$");
        ASSERT_NE(label, nullptr);
        const Picture bare = window.stillShot();
        const Vec2 over = label->getScreenPosition() + label->getSize() * 0.5f;
        window.moveTo(static_cast<int>(over.x), static_cast<int>(over.y));
        UITooltip tip;
        ASSERT_TRUE(window.frameUntil([&] {
            return ui.getTooltip(tip) &&
                   Localization::get().translateCopy(tip.text).rfind("Not a head count: ", 0) == 0;
        })) << tip.text;
        const Picture hovered = window.stillShot();
        auto gold = [](const uint8_t* c) { return c[0] > 170 && c[1] > 130 && c[1] < 190 && c[2] < 100; };
        std::map<int, int> columns;
        float left = 640.0f, right = 0.0f, top = 480.0f, bottom = 0.0f;
        for (float y = 0.0f; y < 480.0f; y += 0.5f) {
            for (float x = 0.0f; x < 640.0f; x += 0.5f) {
                const int ix = static_cast<int>(x), iy = static_cast<int>(y);
                if (gold(pixelAt(hovered, ix, iy)) && !gold(pixelAt(bare, ix, iy))) {
                    ++columns[ix];
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_LT(left, right) << "no hover box drawn";
        const float line = ui.getDrawing()->layoutText(ui.getDefaultFont(), "T").y;
        EXPECT_GT(bottom - top, 2.0f * line) << "its words in one line";
        for (const float side : {left, right}) {
            EXPECT_GE(columns[static_cast<int>(side)], static_cast<int>(2.0f * (bottom - top)))
                << "no rim down the box's side at " << side << " (the box from " << left << " to " << right
                << ")";
        }
        window.moveTo(600, 300);
    }
    window.key(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(window.frameUntil([] { return !menuActive("Statistics"); }));
    if (menuActive("Character")) {
        window.key(SDL_SCANCODE_C);
    }
    ASSERT_TRUE(window.frameUntil([] { return !menuActive("Character") && !menuActive("PauseMenu"); }));

    // A quest's notice shown before the game menu opens moves off the menu;
    // the message log waits behind it: a line that comes meanwhile changes
    // nothing left of the menu, and shows once the menu closes, in lines
    // that end inside the screen.
    {
        Client::get().showNotice("Quest completed", Vec2(QuestClient::kTextX, QuestClient::kTextY), 5.0f,
                                 TextEventList::kQuestKind);
        window.frame();
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(menuActive("PauseMenu"));
        expectNoticeClear(window, "Quest completed", TextEventList::kQuestKind, {"PauseMenu"});
        window.moveTo(2, 2);
        const Picture before = window.stillShot();
        const std::string news = "Gilded Scale honours its Alliance with Thornveil and declares War on "
                                 "Ironbound, which the Reed Chapter, the Ashen Court and Emberwatch follow "
                                 "into the war against you";
        GameClient::get().showMessage(1, news);
        const Picture after = window.stillShot();
        EXPECT_EQ(changedPoints(before, after, 0, 200, 470, 440), 0)
            << "the log's lines beside the game menu";
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("PauseMenu") && !Client::get().isPaused(); }));
        float box[4];
        ASSERT_TRUE(window.frameUntil([&] { return GraphicsSystem::get().getMessageLogBox(box); }));
        EXPECT_LE(box[2], 640.0f) << "the log runs past the screen";
        // Its lines are the log's top two.
        const std::vector<LogBoxLine> shown = logBoxLines(window.stillShot());
        ASSERT_GE(shown.size(), 2u);
        for (size_t line = shown.size() - 2; line < shown.size(); ++line) {
            EXPECT_GT(shown[line].lit, 20) << "no words on line " << line << " of the log";
        }
    }

    // Notices keep off the message log: with the log as tall as the player
    // may set it, a quest's notice and a covenant's news (whose copy joins
    // the log) stand clear of its lines.
    {
        GraphicsSystem::get().clearTextEvents();
        Application::runConsoleLine("set ui_maxTextEventsShown 20");
        const Vec2 anchor = UISystem::get().getSettings().eventsTextPosition;
        // Lines that stay unfaded however slowly the shots come: a fading
        // line changes the log's pixels between two shots.
        for (int line = 0; line < 20; ++line) {
            Client::get().addTextEvent("The log's line " + std::to_string(line) + " " + std::string(30, 'W'),
                                       anchor.x, anchor.y, 600.0f, Client::kMessageLogKind, false, true);
        }
        float box[4];
        ASSERT_TRUE(window.frameUntil([&] { return GraphicsSystem::get().getMessageLogBox(box); }));
        ASSERT_LT(box[1], QuestClient::kTextY) << "the log does not reach the notices' homes";
        Client::get().showNotice("20 monsters left to kill", Vec2(QuestClient::kTextX, QuestClient::kTextY),
                                 5.0f, TextEventList::kQuestKind);
        expectNoticeClear(window, "20 monsters left to kill", TextEventList::kQuestKind, {},
                          {{box[0], box[1], box[2], box[3]}});
        const std::string news = "Lantern Hall and Ironhold start Tiny Trade Route";
        GameClient::get().showMessage(2, news);
        window.frame();
        ASSERT_TRUE(GraphicsSystem::get().getMessageLogBox(box));
        expectNoticeClear(window, news, 8, {}, {{box[0], box[1], box[2], box[3]}});
        Application::runConsoleLine("set ui_maxTextEventsShown 10");
        GraphicsSystem::get().clearTextEvents();
    }

    // The covenants screen covers the game: a covenant's news lies off the
    // covenants' crests and their names.
    {
        window.key(SDL_SCANCODE_R);
        ASSERT_TRUE(window.frameUntil([] { return menuActive("CovenantRelations"); }));
        ASSERT_TRUE(window.waitForLoads(100));
        auto* relations = dynamic_cast<UIRelationsMenu*>(ui.findMenu("CovenantRelations"));
        ASSERT_NE(relations, nullptr);
        std::vector<std::array<float, 4>> crests;
        for (int i = 0; i < Game::get().getCovenantCount(); ++i) {
            for (const auto& widget : relations->getEntry(i).container->getWidgets()) {
                const Vec2 at = widget->getScreenPosition(), size = widget->getSize();
                if (widget->isVisible() && size.x > 0.0f && size.y > 0.0f) {
                    crests.push_back({at.x, at.y, at.x + size.x, at.y + size.y});
                }
            }
        }
        ASSERT_GT(crests.size(), 10u);
        const std::string news = "Gilded Scale and Lantern Hall start Tiny Trade Route";
        GameClient::get().showMessage(2, news);
        expectNoticeClear(window, news, 8, {}, crests);
        window.key(SDL_SCANCODE_R);
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("CovenantRelations"); }));
    }

    // Save and exit from the game menu, then a new game: drawn, running and
    // without the old world's texts.
    GameClient::get().showErrorMessage("A line of the old world", false);
    auto oldText = [] {
        for (const TextEvent& e : GraphicsSystem::get().getTextEvents().events()) {
            if (e.text.find("A line of the old world") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    window.frame();
    ASSERT_TRUE(oldText());
    window.key(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(menuActive("PauseMenu"));
    // "Paused" stands at the top centre over the game menu. Over Options it
    // stands off the window's panel (at its home it lay inside the panel,
    // above the title), drawn on the same pixels wherever the mouse is, and
    // the top right corner holds none of it.
    {
        ASSERT_TRUE(window.frameUntil([] { return Client::get().isPaused(); }));
        window.moveTo(600, 460);
        const Picture gameMenu = window.stillShot();
        const auto banner = whiteStrokes(gameMenu, 250, 36, 390, 56);
        EXPECT_GT(banner.size(), 40u) << "no banner at the top centre";
        s.clickWidget("PauseMenu::Options");
        ASSERT_TRUE(window.frameUntil([] { return menuActive("Options"); }));
        ASSERT_TRUE(window.waitForLoads(100));
        const UIWidget* panel = windowPanel(ui.findMenu("Options"));
        ASSERT_NE(panel, nullptr);
        const Vec2 at = panel->getScreenPosition(), size = panel->getSize();
        std::vector<std::pair<int, int>> first;
        for (const auto& [x, y] : {std::pair{600, 460}, std::pair{320, 250}}) {
            window.moveTo(x, y);
            const Picture options = window.stillShot();
            const TextEvent* shown = nullptr;
            for (const TextEvent& e : GraphicsSystem::get().getTextEvents().events()) {
                shown = e.text.find("Paused") != std::string::npos ? &e : shown;
            }
            ASSERT_NE(shown, nullptr) << "no banner";
            const Vec2 extent =
                GraphicsSystem::get().layoutText(shown->text, GraphicsSystem::get().getFontHandle(1));
            EXPECT_TRUE(shown->x + extent.x <= at.x || shown->x >= at.x + size.x ||
                        shown->y + extent.y <= at.y || shown->y >= at.y + size.y)
                << "the banner at " << shown->x << ", " << shown->y << " lies on the Options panel";
            const auto strokes = whiteStrokes(options, static_cast<int>(shown->x), static_cast<int>(shown->y),
                                              static_cast<int>(shown->x + extent.x) + 1,
                                              static_cast<int>(shown->y + extent.y) + 1);
            EXPECT_GT(strokes.size(), 40u) << "the mouse at " << x << ", " << y << ": no banner drawn";
            if (first.empty()) {
                first = strokes;
            } else {
                EXPECT_EQ(strokes, first) << "the banner moved with the mouse";
            }
            EXPECT_TRUE(whiteStrokes(options, 520, 0, 640, 24).empty()) << "the mouse at " << x << ", " << y;
        }
        // An area's notice that comes while Options covers the screen waits
        // for it to close: nothing is drawn over the tabs, and the notice
        // shows over the game menu afterwards.
        window.moveTo(600, 460);
        const Picture bare = window.stillShot();
        Client::get().addTextEvent("Entering Town", 320.0f, 100.0f, 5.0f, TextEventList::kAreaKind, true,
                                   false);
        const Picture noticed = window.stillShot();
        auto changed = [](const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
            int n = 0;
            for (int y = y0 * a.height / 480; y < y1 * a.height / 480; ++y) {
                for (int x = x0 * a.width / 640; x < x1 * a.width / 640; ++x) {
                    const uint8_t *p = a.at(x, y), *q = b.at(x, y);
                    n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60 ? 1 : 0;
                }
            }
            return n;
        };
        EXPECT_LT(changed(bare, noticed, 90, 84, 442, 108), 5) << "a notice over the Options tabs";
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("Options") && menuActive("PauseMenu"); }));
        EXPECT_GT(whiteStrokes(window.stillShot(), 270, 92, 370, 108).size(),
                  whiteStrokes(gameMenu, 270, 92, 370, 108).size() + 20)
            << "the notice after Options";
    }
    s.clickWidget("PauseMenu::SaveAndExit");
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Main"); }));
    s.clickWidget("Main::NewGame");
    ASSERT_TRUE(menuActive("NewCharacter"));
    // The last game's covenant is not the new character's: its box is empty.
    window.frame();
    {
        auto* covenantBox = dynamic_cast<UITextInput*>(ui.findWidget("NewCharacter::CovenantInput"));
        ASSERT_NE(covenantBox, nullptr);
        EXPECT_EQ(covenantBox->getInputText(), "");
        EXPECT_EQ(getUserVarString("CovenantName"), "");
    }
    ASSERT_NO_FATAL_FAILURE(s.startNamed("Ivo", "Second Hall"));
    EXPECT_FALSE(Client::get().isPaused());
    EXPECT_FALSE(oldText());

    // Ten minutes of play (long frames) with help topics offered and read,
    // through the pointer: a "?" keeps its place from the moment it shows
    // until its topic is read, a press on it opens its topic and walks
    // nobody, and presses aimed at the world (the ground round the player,
    // the people and things of the town, selected with the right button)
    // never open a topic. A read topic's place is no way to the ground.
    {
        const PlayerClient* player = Client::get().getLocalPlayer();
        auto helpRow = [&] {
            std::map<std::string, Vec2> buttons;
            for (const auto& menu : ui.getMenus()) {
                if (menu->isActive() && menu->getName().ends_with("Button") && !menu->getWidgets().empty()) {
                    buttons[menu->getName()] = menu->getWidgets().front()->getScreenPosition();
                }
            }
            return buttons;
        };
        auto settle = [&] { return window.frameUntil([&] { return !player->hasDestination(); }, 200); };
        std::vector<std::string> topics{"StateRequirements", "Distractions", "LowRelation", "YourRecruits",
                                        "Recruit",           "LevelUp",      "Money",       "Stash",
                                        "Influence",         "Lifestone",    "Gambler",     "Bookshelf"};
        std::map<std::string, Vec2> seen = helpRow();
        int presses = 0, reads = 0;
        window.frameMs = 200;
        const double start = ui.getTimeSeconds();
        const ZonePosition home = Client::get().getPlayerPosition();
        for (int round = 0; ui.getTimeSeconds() - start < 600.0; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            ASSERT_FALSE(menuActive("helpTopic"));
            // Every "?" seen stands where it stood.
            const std::map<std::string, Vec2> row = helpRow();
            for (const auto& [name, at] : row) {
                if (seen.count(name)) {
                    EXPECT_EQ(at.x, seen[name].x) << name << " moved";
                    EXPECT_EQ(at.y, seen[name].y) << name << " moved";
                }
            }
            seen = row;
            if (round % 4 == 0 && !topics.empty()) {
                Client::get().showHelpTopic(topics.back());
                topics.pop_back();
            }
            // A point of the play field below the texts at the top, where no
            // window of the game lies (the help row's "?" are not counted:
            // they are to stand where no such press goes), pressed on its
            // way elsewhere.
            {
                const int point = round * 37 % (16 * 16);
                const float x = 20.0f + 40.0f * static_cast<float>(point % 16);
                const float y = 80.0f + 20.0f * static_cast<float>(point / 16);
                bool covered = MiniMap::instance() && MiniMap::instance()->covers(int(x), int(y));
                for (const auto& menu : ui.getMenus()) {
                    if (menu->isActive() && !menu->isSubMenu() && !menu->getName().ends_with("Button") &&
                        menu->getSize().x < 600.0f && menu->coversPoint(int(x), int(y))) {
                        covered = true;
                    }
                }
                if (!covered && !Client::get().pickEntity(x, y, Client::get().getPlayerEntity())) {
                    window.click(static_cast<int>(x), static_cast<int>(y));
                    ++presses;
                    EXPECT_FALSE(menuActive("helpTopic"))
                        << "a press on the ground at " << x << ", " << y << " opened a topic";
                    if (menuActive("helpTopic")) {
                        s.clickWidget("helpTopic::Later");
                    }
                }
            }
            // Out and back home: a press on the ground beside the player.
            const Vec2 centre = Client::get().worldToScreen(Client::get().getPlayerPosition(), true);
            Vec2 aim = Client::get().worldToScreen(home, true);
            if (const float away = std::hypot(aim.x - centre.x, aim.y - centre.y); away > 130.0f) {
                aim = centre + (aim - centre) * (130.0f / away);
            }
            if (round % 2 == 0) {
                const float angle = static_cast<float>(round) * 1.3f;
                aim = {centre.x + std::cos(angle) * 130.0f, centre.y + std::sin(angle) * 130.0f};
            }
            auto free = [&](Vec2 p) {
                return p.x > 4 && p.x < 636 && p.y > 4 && p.y < 440 && !underAWindow(p.x, p.y) &&
                       Client::get().pickEntity(p.x, p.y, Client::get().getPlayerEntity()) == nullptr;
            };
            // Beside anything standing there.
            for (const float turn : {0.5f, -0.5f, 1.0f, -1.0f}) {
                if (free(aim)) {
                    break;
                }
                const Vec2 d = aim - centre;
                const Vec2 turned{centre.x + d.x * std::cos(turn) - d.y * std::sin(turn),
                                  centre.y + d.x * std::sin(turn) + d.y * std::cos(turn)};
                if (free(turned)) {
                    aim = turned;
                }
            }
            if (free(aim)) {
                window.click(static_cast<int>(aim.x), static_cast<int>(aim.y));
                ++presses;
                EXPECT_FALSE(menuActive("helpTopic"))
                    << "a press on the ground at " << aim.x << ", " << aim.y << " opened a topic";
                if (menuActive("helpTopic")) {
                    s.clickWidget("helpTopic::Later");
                }
                settle();
            }
            // A person or thing of the town, selected where it is drawn.
            for (int n = round % 7; n < 1000; n += 7) {
                EntityClient* e = GameClient::get().getEntity(n);
                if (!e || n == Client::get().getPlayerSlot()) {
                    continue;
                }
                const ScreenRect box = Client::get().getEntityScreenRect(*e);
                const float x = (box.left + box.right) / 2, y = box.top + (box.bottom - box.top) * 0.3f;
                if (x < 4 || x > 636 || y < 4 || y > 440 || underAWindow(x, y) ||
                    Client::get().pickEntity(x, y, Client::get().getPlayerEntity()) != e) {
                    continue;
                }
                window.clickNow(static_cast<int>(x), static_cast<int>(y), SDL_BUTTON_RIGHT);
                ++presses;
                EXPECT_FALSE(menuActive("helpTopic")) << "a press on " << e->getEntry()->getName() << " at "
                                                      << x << ", " << y << " opened a topic";
                if (menuActive("helpTopic")) {
                    s.clickWidget("helpTopic::Later");
                }
                break;
            }
            // The covenant's gate among the things pressed shows the world
            // map, which hides the row: closed with its key.
            if (getUserVarString("drawWorldMap") == "1") {
                window.key(SDL_SCANCODE_M);
                ASSERT_EQ(getUserVarString("drawWorldMap"), "0");
            }
            // A "?" clicked, its topic read (or put off), and its place
            // pressed once more.
            if (round % 4 == 2 && !row.empty()) {
                const auto& [name, at] = *std::next(row.begin(), round / 4 % static_cast<int>(row.size()));
                const std::string topic = name.substr(0, name.size() - 6);
                const int x = static_cast<int>(at.x) + 8, y = static_cast<int>(at.y) + 8;
                ASSERT_TRUE(settle());
                window.click(x, y);
                ASSERT_TRUE(menuActive("helpTopic")) << "the click on " << name << " opened nothing";
                EXPECT_EQ(getUserVarString("HelpTopic"), topic);
                EXPECT_FALSE(player->hasDestination()) << "the click on " << name << " walked";
                const bool read = round % 8 == 2;
                s.clickWidget(read ? "helpTopic::Read" : "helpTopic::Later");
                ASSERT_FALSE(menuActive("helpTopic"));
                reads += read ? 1 : 0;
                window.frame();
                window.click(x, y);
                EXPECT_FALSE(player->hasDestination()) << "a press on " << topic << "'s place walked";
                if (menuActive("helpTopic")) {
                    // The topic it leads to has taken its place.
                    EXPECT_NE(read ? topic : std::string(), getUserVarString("HelpTopic"));
                    s.clickWidget("helpTopic::Later");
                }
                seen = helpRow();
            }
        }
        window.frameMs = WindowedGame::kFrameMs;
        EXPECT_GT(presses, 100);
        EXPECT_GE(reads, 5);
    }

    // A won world, saved by its end and resumed by Continue, plays on with
    // nothing over the view: a click beside the player walks it, and the
    // won game's help topic opens with the words drawn for this victory
    // and closes again.
    {
        // The "?" standing, each at its place.
        auto standing = [&] {
            std::map<std::string, Vec2> buttons;
            for (const auto& menu : ui.getMenus()) {
                if (menu->isActive() && menu->getName().ends_with("Button")) {
                    buttons[menu->getName()] = menu->getPosition();
                }
            }
            return buttons;
        };
        // Four more topics offered, the first of them standing read
        // through its "?": a hole before the others.
        std::vector<const UIMenu*> offered;
        for (const char* topic : {"Alt", "GuardVendor", "SharedStash", "HouseLayout"}) {
            Client::get().showHelpTopic(topic);
            const UIMenu* button = ui.findMenu(std::string(topic) + "Button");
            if (button && button->isActive()) {
                offered.push_back(button);
            }
        }
        ASSERT_GE(offered.size(), 2u);
        auto inPlaceOrder = [](const UIMenu* a, const UIMenu* b) {
            return a->getPosition().y < b->getPosition().y ||
                   (a->getPosition().y == b->getPosition().y && a->getPosition().x < b->getPosition().x);
        };
        std::sort(offered.begin(), offered.end(), inPlaceOrder);
        {
            const UIWidget& mark = *offered.front()->getWidgets().front();
            window.click(static_cast<int>(mark.getScreenPosition().x + mark.getSize().x / 2),
                         static_cast<int>(mark.getScreenPosition().y + mark.getSize().y / 2));
            ASSERT_TRUE(menuActive("helpTopic"));
            s.clickWidget("helpTopic::Read");
            ASSERT_FALSE(offered.front()->isActive());
        }
        const std::map<std::string, Vec2> row = standing();
        ASSERT_TRUE(row.count(offered.back()->getName()));
        Game& won = Game::get();
        for (int i = 0; i < won.getCovenantCount(); ++i) {
            if (Covenant* other = won.getCovenant(i); other && !other->isPlayerCovenant()) {
                other->destroyed = true;
            }
        }
        ASSERT_TRUE(window.frameUntil([] { return !GameClient::get().getWonGameText().empty(); }))
            << window.logTail();
        // The ten minutes' last press may have sent the player to someone
        // whose window opens when it arrives: each Escape closes a window
        // or opens the game menu.
        auto windowsShown = [&] {
            std::string names;
            for (const auto& menu : ui.getMenus()) {
                if (menu->isActive() && !menu->getName().ends_with("Button")) {
                    names += " " + menu->getName();
                }
            }
            return names;
        };
        for (int i = 0; i < 3 && !menuActive("PauseMenu"); ++i) {
            const std::string before = windowsShown();
            window.key(SDL_SCANCODE_ESCAPE);
            ASSERT_TRUE(menuActive("PauseMenu") || windowsShown().size() < before.size())
                << "Escape did nothing over" << before;
        }
        ASSERT_TRUE(menuActive("PauseMenu"));
        s.clickWidget("PauseMenu::SaveAndExit");
        ASSERT_TRUE(window.frameUntil([] { return menuActive("Main"); }));
        // Resumed and saved at once, the character's file is what it was,
        // byte for byte: the help row's places with it.
        const std::vector<uint8_t> saved = readFileBytes(window.user.file("Chars/Ivo.chr"));
        ASSERT_FALSE(saved.empty());
        s.clickWidget("Main::Continue");
        ASSERT_TRUE(window.waitForGame(1200)) << window.logTail();
        // The row stands again place for place (the won game's topic, which
        // came after the save, aside).
        {
            const std::map<std::string, Vec2> again = standing();
            for (const auto& [name, at] : row) {
                ASSERT_TRUE(again.count(name)) << name << " is gone";
                EXPECT_TRUE(again.at(name).x == at.x && again.at(name).y == at.y)
                    << name << " stood at " << at.x << ", " << at.y << ", now at " << again.at(name).x << ", "
                    << again.at(name).y;
            }
        }
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(menuActive("PauseMenu"));
        s.clickWidget("PauseMenu::SaveAndExit");
        ASSERT_TRUE(window.frameUntil([] { return menuActive("Main"); }));
        const std::vector<uint8_t> again = readFileBytes(window.user.file("Chars/Ivo.chr"));
        EXPECT_TRUE(settledFile(again, "Ivo", "Second Hall") == settledFile(saved, "Ivo", "Second Hall"))
            << "the resumed character's file changed";
        s.clickWidget("Main::Continue");
        ASSERT_TRUE(window.waitForGame(1200)) << window.logTail();
        ASSERT_TRUE(window.frameUntil(standsOnBuiltLevel, 2400));
        ASSERT_TRUE(window.frameUntil([] { return !GameClient::get().getWonGameText().empty(); }));
        EXPECT_FALSE(Client::get().isPaused());
        const PlayerClient* player = Client::get().getLocalPlayer();
        ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
        const Vec2 centre = Client::get().worldToScreen(Client::get().getPlayerPosition(), true);
        for (float dy = -90.0f; dy <= 90.0f; dy += 15.0f) {
            for (float dx = -140.0f; dx <= 140.0f; dx += 20.0f) {
                EXPECT_FALSE(underAWindow(centre.x + dx, centre.y + dy)) << dx << ", " << dy;
            }
        }
        // Beside the player, where no one else stands.
        Vec2 beside{-1.0f, -1.0f};
        for (float dx : {60.0f, -60.0f, 0.0f}) {
            for (float dy : {0.0f, 50.0f, -50.0f}) {
                if (beside.x < 0.0f && (dx != 0.0f || dy != 0.0f) &&
                    !Client::get().pickEntity(centre.x + dx, centre.y + dy, nullptr)) {
                    beside = {centre.x + dx, centre.y + dy};
                }
            }
        }
        ASSERT_GE(beside.x, 0.0f) << "people all round the player";
        const ZonePosition before = Client::get().getPlayerPosition();
        window.click(static_cast<int>(beside.x), static_cast<int>(beside.y));
        EXPECT_TRUE(window.frameUntil([&] {
            return distance(Client::get().getPlayerPosition(), before) > 8.0f;
        })) << "the click beside the player did not walk it";

        UIMenu* button = ui.findMenu("WonGameButton");
        ASSERT_NE(button, nullptr) << "the won game's help topic was not offered";
        ASSERT_TRUE(button->isActive());
        ASSERT_FALSE(button->getWidgets().empty());
        const UIWidget& icon = *button->getWidgets().front();
        window.click(static_cast<int>(icon.getScreenPosition().x + icon.getSize().x / 2),
                     static_cast<int>(icon.getScreenPosition().y + icon.getSize().y / 2));
        ASSERT_TRUE(menuActive("helpTopic"));
        const std::string said = Localization::get().translateCopy(GameClient::get().getWonGameText());
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(widgetText("helpTopic::Title"), "$$HelpTitleWonGame$$");
        EXPECT_EQ(Localization::get().translateCopy(widgetText("helpTopic::WonGameText")).rfind(said, 0), 0u)
            << widgetText("helpTopic::WonGameText");
        s.clickWidget("helpTopic::Later");
        EXPECT_TRUE(window.frameUntil([] { return !menuActive("helpTopic"); }));
    }

    // At this window size the help row with every topic offered stands
    // whole inside the screen.
    expectWholeHelpRow(window);
}

// What a player can read now, translated as it is drawn: the texts of the
// shown widgets of the open windows, the tooltip and the text events.
std::vector<std::string> readableTexts()
{
    std::vector<std::string> out;
    const Localization* texts = Localization::instance();
    auto translated = [&](const std::string& text) {
        std::string shown = texts ? texts->translateCopy(text) : text;
        unescapeNewlines(shown);
        return shown;
    };
    UISystem& ui = UISystem::get();
    for (const auto& menu : ui.getMenus()) {
        if (!menu->isActive()) {
            continue;
        }
        for (const auto& widget : menu->getWidgets()) {
            if (!widget->isVisible()) {
                continue;
            }
            widget->prepareDraw();
            if (!widget->getTextValue().empty()) {
                out.push_back(menu->getName() + ": " + translated(widget->getTextValue()));
            }
        }
    }
    UITooltip tooltip;
    if (ui.getTooltip(tooltip)) {
        out.push_back("tooltip: " + translated(tooltip.text) + translated(tooltip.secondText));
    }
    for (const TextEvent& event : GraphicsSystem::get().getTextEvents().events()) {
        out.push_back("event: " + translated(event.text));
    }
    return out;
}

// Everything shown is translated, from the main menu through the first
// windows of play: no "$" of a text key in a shown text, a tooltip or a text
// event, and no missing translation logged. A sword's tooltip in a bag names
// what it requires and sets the comparison with what is worn apart; the
// covenant stash's hover text gives its description on a line of its own.
TEST(WindowsOfPlayGameXvfbTest, EveryShownTextIsTranslated)
{
    WindowedGame window;
    // The developer level, where a missing translation is logged.
    if (!window.start("compressedTextures 0\ndeveloper 1\n")) {
        GTEST_SKIP() << "no X server can be started";
    }
    ASSERT_TRUE(DebugSystem::get().isDeveloper());
    std::vector<std::string> missing;
    const int sink = DebugSystem::get().addSink([&missing](int, const std::string& text) {
        if (text.find("No translation for") != std::string::npos) {
            missing.push_back(text);
        }
    });
    std::vector<std::string> keyed;
    auto until = [&](const std::function<bool()>& done, int frames = 600) {
        return window.frameUntil(
            [&] {
                for (const std::string& text : readableTexts()) {
                    if (text.find('$') != std::string::npos &&
                        std::find(keyed.begin(), keyed.end(), text) == keyed.end()) {
                        keyed.push_back(text);
                    }
                }
                return done();
            },
            frames);
    };
    PlaySession s{window};
    UISystem& ui = UISystem::get();
    ASSERT_TRUE(until([] { return menuActive("Main"); }));
    Random::setState(0, 20261209u);
    s.clickWidget("Main::NewGame");
    ASSERT_TRUE(until([] { return menuActive("NewCharacter"); }));
    window.click(300, 230);
    for (int i = 0; i < 24; ++i) {
        window.key(SDL_SCANCODE_BACKSPACE);
    }
    window.type("Wren");
    window.key(SDL_SCANCODE_TAB);
    window.type("Ash Vigil");
    window.click(490, 408);
    ASSERT_TRUE(window.waitForGame(1200)) << window.logTail();
    ASSERT_TRUE(until(standsOnBuiltLevel, 2400)) << "the town was not built";
    Player* server = Game::get().getFirstPlayer();
    ASSERT_NE(server, nullptr);

    // A short sword in the player's first bag, handed over as a find would be.
    {
        const DatabaseEntry* entry = Database::get().findEntry("ShortSword");
        ASSERT_NE(entry, nullptr);
        auto* sword = static_cast<Item*>(server->getInventory()->createItem());
        sword->setItemEntry(entry);
        sword->updateStackValue();
        ASSERT_EQ(server->getInventory()->addItem(sword), InventoryBase::kAddPlaced);
        sword->setOwner(server);
    }
    window.key(SDL_SCANCODE_I);
    ASSERT_TRUE(until([] { return menuActive("Inventory"); }));
    s.clickWidget("Inventory::Bag0", SDL_BUTTON_RIGHT);
    ASSERT_TRUE(until([] { return menuActive("bag0"); }));
    UIItemSlot* swordSlot = nullptr;
    ASSERT_TRUE(until([&] {
        for (const auto& widget : ui.findMenu("bag0")->getWidgets()) {
            auto* slot = dynamic_cast<UIItemSlot*>(widget.get());
            const ItemBase* item = slot ? slot->getItem() : nullptr;
            if (item && item->getItemEntry() && item->getItemEntry()->getName() == "ShortSword") {
                swordSlot = slot;
            }
        }
        return swordSlot != nullptr;
    })) << "the sword never reached the player's bag";
    {
        const Vec2 at = swordSlot->getScreenPosition();
        window.moveTo(static_cast<int>(at.x + 16), static_cast<int>(at.y + 16));
        UITooltip tooltip;
        ASSERT_TRUE(until([&] { return ui.getTooltip(tooltip) && !tooltip.text.empty(); }));
        std::string text = Localization::get().translateCopy(tooltip.text);
        unescapeNewlines(text);
        text = stripColorCodesCopy(text);
        EXPECT_NE(text.find("Requires Swords"), std::string::npos) << text;
        const size_t compared = text.find("Currently equipped");
        ASSERT_NE(compared, std::string::npos) << text;
        ASSERT_GE(compared, 2u);
        EXPECT_EQ(text.substr(compared - 2, 2), "\n\n") << text;
    }
    window.key(SDL_SCANCODE_I);
    ASSERT_TRUE(until([] { return !menuActive("Inventory"); }));

    // The covenant's own stash, as its hover text reads.
    {
        const int covenant = Client::get().getPlayerCovenant()->index;
        const int stash = findEntity(
            [&](const EntityClient& e) { return e.isPlayerStash() && e.getCovenantIndex() == covenant; });
        ASSERT_GE(stash, 0) << "no personal stash in the town";
        std::string hover;
        GameClient::get().getEntity(stash)->getTooltipText(hover, false, true, true);
        hover = Localization::get().translateCopy(hover);
        unescapeNewlines(hover);
        hover = stripColorCodesCopy(hover);
        const size_t first = hover.find('\n');
        ASSERT_NE(first, std::string::npos) << hover;
        EXPECT_EQ(hover.substr(0, first), "Personal Stash") << hover;
        EXPECT_FALSE(trimBlanks(hover.substr(first + 1, hover.find('\n', first + 1) - first - 1)).empty())
            << hover;
    }

    // The windows of the HUD's buttons, one after the other; each key of
    // them, or Escape for the relations screen over the HUD, closes it again.
    const std::tuple<const char*, const char*, SDL_Scancode> buttons[] = {
        {"Hud::Character", "Character", SDL_SCANCODE_C},
        {"Hud::Quests", "Quests", SDL_SCANCODE_Q},
        {"Hud::Relations", "CovenantRelations", SDL_SCANCODE_ESCAPE}};
    for (const auto& [button, menu, key] : buttons) {
        SCOPED_TRACE(menu);
        s.clickWidget(button);
        ASSERT_TRUE(until([menu = menu] { return menuActive(menu); })) << window.logTail();
        window.key(key);
        ASSERT_TRUE(until([menu = menu] { return !menuActive(menu); })) << window.logTail();
    }

    // A merchant's talk and the game menu.
    int vendor = -1;
    ASSERT_TRUE(until([&] {
        vendor =
            findEntity([](const EntityClient& e) { return e.isVendor() && e.talks() && e.givesQuests(); });
        return vendor >= 0;
    }));
    ASSERT_TRUE(s.talkTo(vendor, "VendorMenuWithQuests")) << window.logTail();
    ASSERT_TRUE(until([] { return !widgetText("NpcChat::Chat").empty(); }));
    s.clickWidget("NpcChat::Close");
    ASSERT_TRUE(until([] { return !menuActive("VendorMenuWithQuests"); }));
    window.key(SDL_SCANCODE_ESCAPE);
    // The game menu over the paused game: "Paused" is said once, by the banner.
    auto pausedSaid = [] {
        int count = 0;
        for (const std::string& text : readableTexts()) {
            count += stripColorCodesCopy(text).find("Paused") != std::string::npos;
        }
        return count;
    };
    EXPECT_TRUE(until([&] {
        return menuActive("PauseMenu") && Client::get().isPaused() && pausedSaid() == 1;
    })) << "\"Paused\" said "
        << pausedSaid() << " times";
    ASSERT_TRUE(menuActive("PauseMenu"));
    window.key(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(until([] { return !menuActive("PauseMenu"); }));

    DebugSystem::get().removeSink(sink);
    std::string shown;
    for (size_t i = 0; i < keyed.size() && i < 12; ++i) {
        shown += "\n  " + keyed[i];
    }
    EXPECT_TRUE(keyed.empty()) << keyed.size() << " texts with a key:" << shown;
    std::string lines;
    for (const std::string& line : missing) {
        lines += line;
    }
    EXPECT_TRUE(missing.empty()) << lines;
}

std::vector<std::string> logLines()
{
    std::vector<std::string> out;
    for (const TextEvent& e : GraphicsSystem::get().getTextEvents().events()) {
        if (e.kind == TextEventList::kLogKind) {
            out.push_back(e.text);
        }
    }
    return out;
}

// Continue brings the message log back once, its lines fading, under the
// lines that come with the join: the log's backdrop holds words on every
// line it covers, on the first Continue of a new character and on one
// after a game that still showed a line; Page Up brings the faded lines
// back, End leaves the newest. Then the target at the top of the screen: its
// name, level and health bar show the player itself after a talk window's
// Close selects it; a right click selects the merchant, and one on the
// player leaves it so; one beside the merchant, on no figure, selects it.
TEST(WindowsOfPlayGameXvfbTest, ContinueShowsTheLogWithItsWordsAndTheTargetWithItsName)
{
    WindowedGame window;
    if (!window.start("compressedTextures 0\nr_screenshotType 1\n")) {
        GTEST_SKIP() << "no X server can be started";
    }
    PlaySession s{window};
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Main"); }));
    Random::setState(0, 20261208u);
    s.clickWidget("Main::NewGame");
    ASSERT_TRUE(menuActive("NewCharacter"));
    ASSERT_NO_FATAL_FAILURE(s.startNamed("Edda", "Lantern Hall"));
    // A line from the server in the message log.
    Game::get().getFirstPlayer()->sendMessage(0, "Word of the new game");
    // The world's own news may come first: wait for this line itself.
    ASSERT_TRUE(window.frameUntil([] {
        const std::vector<std::string> shown = logLines();
        return std::find(shown.begin(), shown.end(), "Word of the new game") != shown.end();
    })) << "no line came to the message log";

    for (const char* when :
         {"the first Continue of a new character", "a Continue after a game that showed a line"}) {
        SCOPED_TRACE(when);
        // An item picked up from a bag and still held at Save and exit goes
        // back to its place: over the main menu no icon rides on the pointer.
        window.key(SDL_SCANCODE_I);
        ASSERT_TRUE(menuActive("Inventory"));
        s.clickWidget("Inventory::Bag0", SDL_BUTTON_RIGHT);
        ASSERT_TRUE(window.frameUntil([] { return menuActive("bag0"); }));
        {
            const UIItemSlot* held = nullptr;
            ASSERT_TRUE(window.frameUntil([&] {
                for (const auto& widget : UISystem::get().findMenu("bag0")->getWidgets()) {
                    auto* slot = dynamic_cast<UIItemSlot*>(widget.get());
                    held = !held && slot && slot->isVisible() && slot->getItem() ? slot : held;
                }
                return held != nullptr;
            })) << "nothing in the first bag";
            const Vec2 from = held->getScreenPosition();
            window.click(static_cast<int>(from.x + held->getSize().x / 2),
                         static_cast<int>(from.y + held->getSize().y / 2));
            // Not the item held at the last Save and exit, put down instead.
            ASSERT_EQ(UISystem::get().getDragWidget(), held) << "the click did not pick the item up";
        }
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(menuActive("PauseMenu"));
        s.clickWidget("PauseMenu::SaveAndExit");
        ASSERT_TRUE(window.frameUntil([] { return menuActive("Main"); }));
        {
            // The box a held icon is drawn in, centred on the pointer, but for
            // its lower right quarter, where a pointer's image may lie: the
            // same with the mouse away.
            window.moveTo(560, 300);
            const Picture at = window.stillShot();
            window.moveTo(80, 300);
            const Picture away = window.stillShot();
            EXPECT_LT(
                changedPoints(at, away, 544, 284, 576, 300) + changedPoints(at, away, 544, 300, 560, 316), 5)
                << "an item's icon on the pointer";
        }
        // The log as saved, the world's news to the last included.
        const std::vector<std::string> saved = Client::get().getMessageLog();
        ASSERT_FALSE(saved.empty());
        s.clickWidget("Main::Continue");
        // A line that comes while the character joins, as the server's do.
        const std::string joining = "Word of the join " + std::to_string(saved.size());
        GameClient::get().showMessage(0, joining);
        // Once the character has joined and the restored lines have faded,
        // the log's backdrop stands for the lines of this game alone.
        auto restoredShown = [&] {
            for (const TextEvent& e : GraphicsSystem::get().getTextEvents().events()) {
                if (e.kind == TextEventList::kLogKind && e.visible &&
                    std::find(saved.begin(), saved.end(), e.text) != saved.end()) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(window.frameUntil([&] {
            return GameClient::get().isLoaded() && Client::get().getLocalPlayer() &&
                   Client::get().getLocalPlayer()->getServerMirror() && !restoredShown();
        })) << window.logTail();
        window.moveTo(600, 300);
        std::vector<std::string> expected = saved;
        expected.push_back(joining);
        std::vector<std::string> shown = logLines();
        shown.resize(std::min(shown.size(), expected.size()));
        EXPECT_EQ(shown, expected) << "the saved lines, then the join's";
        const Picture shot = window.shot(false, "continued-log.png");
        const std::vector<LogBoxLine> lines = logBoxLines(shot);
        ASSERT_FALSE(lines.empty()) << "no backdrop under the join's line";
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_GT(lines[i].dark, 0.5) << "the backdrop, line " << i;
            EXPECT_GT(lines[i].lit, 20) << "the backdrop stands without words, line " << i;
        }
        // The faded lines within reach on their keys: each Page Up brings
        // one more back over the log, with its words; Page Down takes one
        // away, End all. The log shows its visible lines, at most
        // ui_maxTextEventsShown, under those brought back.
        {
            auto visibleLines = [] {
                size_t visible = 0;
                for (const TextEvent& e : GraphicsSystem::get().getTextEvents().events()) {
                    visible += e.kind == TextEventList::kLogKind && e.visible ? 1 : 0;
                }
                const int most = std::atoi(getUserVarString("ui_maxTextEventsShown").c_str());
                return most > 0 ? std::min(visible, static_cast<size_t>(most)) : visible;
            };
            const size_t back = std::min<size_t>(saved.size(), 3);
            for (size_t i = 0; i < back; ++i) {
                window.key(SDL_SCANCODE_PAGEUP);
            }
            const std::vector<LogBoxLine> scrolled = logBoxLines(window.shot(false, "log-back.png"));
            EXPECT_EQ(scrolled.size(), visibleLines() + back) << "the lines Page Up brought back";
            for (size_t i = 0; i < scrolled.size(); ++i) {
                EXPECT_GT(scrolled[i].lit, 20) << "no words on line " << i << " brought back";
            }
            window.key(SDL_SCANCODE_PAGEDOWN);
            EXPECT_EQ(logBoxLines(window.shot()).size(), visibleLines() + back - 1) << "after Page Down";
            window.key(SDL_SCANCODE_END);
            EXPECT_EQ(logBoxLines(window.shot()).size(), visibleLines()) << "after End";
        }
        ASSERT_TRUE(window.frameUntil(standsOnBuiltLevel, 2400));
    }

    // A line fading out takes its share of the backdrop with it: the log's
    // clock held in an older line's last tenth of a second and a newer
    // line's full time, the older line's words and its row of the backdrop
    // are both faint, the newer line's both strong. Each row's ground is
    // its middle brightness, against the same row with no log drawn.
    {
        GraphicsSystem& graphics = GraphicsSystem::get();
        graphics.clearTextEvents();
        const Vec2 anchor = UISystem::get().getSettings().eventsTextPosition;
        for (float seconds : {0.0f, 30.0f}) {
            Client::get().addTextEvent("Word of a line that fades", anchor.x, anchor.y, seconds,
                                       Client::kMessageLogKind, false, true);
        }
        const double fading = graphics.getTextEvents().events().front().fadeStart;
        graphics.setTextEventClock([fading] { return fading + 0.9; });
        window.moveTo(600, 300);
        const Picture logged = window.stillShot();
        float box[4];
        ASSERT_TRUE(graphics.getMessageLogBox(box));
        graphics.setTextEventClock(nullptr);
        graphics.clearTextEvents();
        const Picture bare = window.stillShot();
        const float h = graphics.layoutText("T", graphics.getFontHandle(0)).y;
        struct Row {
            int middle = 0;
            int lit = 0;
        };
        auto row = [&](const Picture& shot, int line) {
            std::vector<int> shades;
            Row out;
            const float bottom = box[3] - h * static_cast<float>(line);
            for (float y = bottom - h + 1.0f; y < bottom - 1.0f; y += 0.5f) {
                for (float x = box[0] + 1.0f; x < box[2] - 1.0f; x += 0.5f) {
                    const uint8_t* c = pixelAt(shot, static_cast<int>(x), static_cast<int>(y));
                    shades.push_back(std::max({c[0], c[1], c[2]}));
                    out.lit += std::min({c[0], c[1], c[2]}) > 170 ? 1 : 0;
                }
            }
            std::nth_element(shades.begin(), shades.begin() + static_cast<long>(shades.size() / 2),
                             shades.end());
            out.middle = shades.empty() ? 0 : shades[shades.size() / 2];
            return out;
        };
        const Row faded = row(logged, 0), full = row(logged, 1);
        const Row fadedBare = row(bare, 0), fullBare = row(bare, 1);
        ASSERT_GT(fadedBare.middle, 30) << "the ground under the log is too dark to tell";
        ASSERT_GT(fullBare.middle, 30) << "the ground under the log is too dark to tell";
        EXPECT_LT(full.middle, fullBare.middle / 2) << "the newer line's backdrop";
        EXPECT_GT(full.lit, 20) << "the newer line's words";
        EXPECT_GT(faded.middle, fadedBare.middle * 4 / 5) << "the fading line's backdrop";
        EXPECT_LT(faded.lit, full.lit / 4) << "the fading line's words";
    }

    // The target at the top of the screen: its name, level and bar.
    UISystem& ui = UISystem::get();
    const PlayerClient* player = Client::get().getLocalPlayer();
    const std::string name = player->getGeneratedName();
    ASSERT_FALSE(name.empty());
    auto showsThePlayer = [&](const char* how) {
        SCOPED_TRACE(how);
        const EntityClient* target = Client::get().getTargetEntity();
        EXPECT_TRUE(target && target->isOwnCharacter());
        EXPECT_EQ(widgetText("Status::TargetName"), name);
        EXPECT_EQ(stripColorCodesCopy(widgetText("Status::TargetLevel")),
                  std::to_string(playerStat(CharacterStat::Level)));
        window.moveTo(600, 300);
        const Picture shot = window.shot(false, "target.png");
        // Words in the name's box and the level's, the health bar's red.
        for (const char* path : {"Status::TargetName", "Status::TargetLevel"}) {
            const UIWidget* widget = ui.findWidget(path);
            ASSERT_NE(widget, nullptr) << path;
            const Vec2 at = widget->getScreenPosition(), size = widget->getSize();
            int lit = 0;
            for (int y = static_cast<int>(at.y); y < static_cast<int>(at.y + size.y); ++y) {
                for (int x = static_cast<int>(at.x); x < static_cast<int>(at.x + size.x); ++x) {
                    const uint8_t* c = pixelAt(shot, x, y);
                    lit += std::max({c[0], c[1], c[2]}) > 170 ? 1 : 0;
                }
            }
            EXPECT_GT(lit, 6) << path << " shows no words";
        }
        const UIWidget* bar = ui.findWidget("Status::TargetHealth");
        ASSERT_NE(bar, nullptr);
        const Vec2 at = bar->getScreenPosition(), size = bar->getSize();
        const uint8_t* red = pixelAt(shot, static_cast<int>(at.x + 4), static_cast<int>(at.y + size.y / 2));
        EXPECT_GT(int(red[0]), red[2] + 60) << "the target's health bar";
    };
    int vendor = -1;
    ASSERT_TRUE(window.frameUntil([&] {
        vendor = findEntity([](const EntityClient& e) { return e.isVendor() && e.talks(); });
        return vendor >= 0;
    })) << "no talking merchant in the town";
    ASSERT_TRUE(s.talkTo(vendor, "NpcChat")) << window.logTail();
    s.clickWidget("NpcChat::Close");
    ASSERT_TRUE(window.frameUntil([] { return !menuActive("NpcChat"); }));
    showsThePlayer("the talk window closed");

    // A right click on the merchant selects it only; one on the player then
    // selects the player: beside a person it would not attack the player is
    // among what a click may pick (a foe or itself selected leaves it out).
    const EntityClient* merchant = GameClient::get().getEntity(vendor);
    ASSERT_NE(merchant, nullptr);
    // A right click pressed in the frame that aims it, again until it takes
    // (people walk about).
    auto rightClick = [&](const EntityClient& entity, const std::function<bool()>& taken) {
        return window.frameUntil([&] {
            if (taken()) {
                return true;
            }
            const ScreenRect box = Client::get().getEntityScreenRect(entity);
            const float x = (box.left + box.right) * 0.5f;
            for (float y = (box.top + box.bottom) * 0.5f; y > box.top; y -= 3.0f) {
                const EntityClient* picked = Client::get().pickEntity(x, y, nullptr);
                if (x >= 4 && x <= 636 && y >= 40 && y <= 400 && !underAWindow(x, y) &&
                    (picked == &entity || (picked && entity.isOwnCharacter() && picked->isOwnCharacter()))) {
                    window.clickNow(static_cast<int>(x), static_cast<int>(y), SDL_BUTTON_RIGHT);
                    break;
                }
            }
            return taken();
        });
    };
    ASSERT_TRUE(rightClick(*merchant, [&] { return Client::get().getTargetEntity() == merchant; }))
        << "the merchant was not selected";
    std::string merchantName;
    merchant->getTooltipText(merchantName, true, true, false);
    EXPECT_EQ(widgetText("Status::TargetName"), merchantName);
    const ScreenRect own = Client::get().getEntityScreenRect(*player);
    window.clickNow(static_cast<int>((own.left + own.right) * 0.5f),
                    static_cast<int>((own.top + own.bottom) * 0.5f), SDL_BUTTON_RIGHT);
    const EntityClient* chosen = Client::get().getTargetEntity();
    EXPECT_TRUE(chosen && chosen->isOwnCharacter()) << "a right click on the player chose another";
    // Beside the walking merchant, on no figure drawn and near no one else's
    // place, within half a tile of its place and lower than 72 points above
    // it (at the widest zoom): a right click there selects it too.
    auto clickBeside = [&] {
        if (Client::get().getTargetEntity() == merchant) {
            return true;
        }
        const ScreenProjection view = Client::get().getProjection();
        const Vec2 feet = view.worldToScreen(merchant->getPosition(), true);
        auto clear = [&](float x, float y) {
            if (x < 4 || x > 636 || y < 40 || y > 400 || underAWindow(x, y)) {
                return false;
            }
            for (int n = 0; n < GameClient::kEntityCount; ++n) {
                const EntityClient* e = GameClient::get().getEntity(n);
                float depth = 0.0f;
                if (e && view.coversPoint(*e, x, y, depth) == 1) {
                    return false;
                }
                const Vec2 at = e ? view.worldToScreen(e->getPosition(), true) : Vec2{};
                if (e && e != merchant && !e->isOwnCharacter() && e->getMouseAction(false, false) != 0 &&
                    std::hypot(at.x - x, at.y - y) < 40.0f) {
                    return false;
                }
            }
            return true;
        };
        for (float dy = -8.0f; dy >= -40.0f; dy -= 8.0f) {
            for (float dx : {-12.0f, 12.0f, -9.0f, 9.0f}) {
                const float x = std::round(feet.x + dx), y = std::round(feet.y + dy);
                if (clear(x, y)) {
                    window.clickNow(static_cast<int>(x), static_cast<int>(y), SDL_BUTTON_RIGHT);
                    return Client::get().getTargetEntity() == merchant;
                }
            }
        }
        return false;
    };
    ASSERT_TRUE(window.frameUntil(clickBeside)) << "a right click beside the merchant did not select it";

    // Another character after Save and exit, a new one and then this one
    // loaded again from the list: from the first frame it plays on, none of
    // the character before's log lines is shown.
    auto lastWord = [](const std::string& word) {
        Game::get().getFirstPlayer()->sendMessage(0, word);
        const std::vector<std::string>& log = Client::get().getMessageLog();
        return !log.empty() && log.back() == word;
    };
    auto saveAndExit = [&] {
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(menuActive("PauseMenu"));
        s.clickWidget("PauseMenu::SaveAndExit");
        ASSERT_TRUE(window.frameUntil([] { return menuActive("Main"); }));
    };
    auto noneShownOf = [&](const std::vector<std::string>& before) {
        ASSERT_TRUE(window.frameUntil([] { return Client::get().isJoined(); })) << window.logTail();
        for (const TextEvent& e : GraphicsSystem::get().getTextEvents().events()) {
            EXPECT_FALSE(e.kind == TextEventList::kLogKind && e.visible &&
                         std::find(before.begin(), before.end(), e.text) != before.end())
                << e.text;
        }
    };
    ASSERT_TRUE(window.frameUntil([&] { return lastWord("Edda's last word"); }));
    const std::vector<std::string> eddas = Client::get().getMessageLog();
    ASSERT_NO_FATAL_FAILURE(saveAndExit());
    s.clickWidget("Main::NewGame");
    ASSERT_TRUE(menuActive("NewCharacter"));
    window.click(300, 230);
    for (int i = 0; i < 24; ++i) {
        window.key(SDL_SCANCODE_BACKSPACE);
    }
    window.type("Ivo");
    window.key(SDL_SCANCODE_TAB);
    window.type("Second Hall");
    window.click(490, 408);
    ASSERT_NO_FATAL_FAILURE(noneShownOf(eddas));
    ASSERT_TRUE(window.frameUntil(standsOnBuiltLevel, 2400));
    ASSERT_TRUE(window.frameUntil([&] { return lastWord("Ivo's last word"); }));
    // The world's news both happened to hear is Edda's as well.
    std::vector<std::string> ivos;
    for (const std::string& line : Client::get().getMessageLog()) {
        if (std::find(eddas.begin(), eddas.end(), line) == eddas.end()) {
            ivos.push_back(line);
        }
    }
    ASSERT_NO_FATAL_FAILURE(saveAndExit());
    s.clickWidget("Main::LoadCharacter");
    ASSERT_TRUE(menuActive("LoadCharacter"));
    auto* characters = dynamic_cast<UIList*>(ui.findWidget("LoadCharacter::Characters"));
    ASSERT_NE(characters, nullptr);
    int row = -1;
    for (size_t i = 0; i < characters->getItems().size(); ++i) {
        row = characters->getItems()[i].value == "Edda" ? static_cast<int>(i) : row;
    }
    ASSERT_GE(row, 0) << "Edda is not listed";
    const Vec2 at = characters->getScreenPosition();
    window.click(static_cast<int>(at.x + 40), static_cast<int>(at.y + 30 * row + 15));
    ASSERT_EQ(getUserVarString("PlayerName"), "Edda");
    s.clickWidget("LoadCharacter::Load");
    ASSERT_NO_FATAL_FAILURE(noneShownOf(ivos));
}

} // namespace
