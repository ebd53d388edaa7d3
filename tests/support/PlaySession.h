#pragma once

// A user's hand on the whole program in a window (WindowedGame): widgets
// clicked by name, entities aimed at and clicked in the world, and walks to
// a person until its window opens. Points are of the 640 x 480 interface.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/EntityClient.h"
#include "client/player/PlayerClient.h"
#include "engine/core/MathUtil.h"
#include "engine/core/StringUtil.h"
#include "engine/core/ZonePosition.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/input/Input.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/text/TextEvent.h"
#include "graphics/text/TextEventList.h"
#include "support/ClientWaits.h"
#include "support/WindowedGame.h"
#include "ui/UISystem.h"
#include "ui/maps/MiniMap.h"
#include "ui/menus/UIMenu.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UIWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

inline float distance(const ZonePosition& a, const ZonePosition& b)
{
    const Vec2 p = ZonePosition::getLocal(a, b);
    return std::hypot(p.x - b.x, p.y - b.y);
}

// A point under a window's widget or the mini-map (a click there goes to
// them, not to the world); whole-screen layers such as the help box are
// left out.
inline bool underAWindow(float x, float y)
{
    if (MiniMap::instance() && MiniMap::instance()->covers(static_cast<int>(x), static_cast<int>(y))) {
        return true;
    }
    for (const auto& menu : UISystem::get().getMenus()) {
        // Pages of a window count with the window.
        if (!menu->isActive() || menu->isSubMenu()) {
            continue;
        }
        // A window's box, the gaps between its places too, is its own.
        const Vec2 box = menu->getSize();
        if (!(box.x >= 600.0f && box.y >= 400.0f) &&
            menu->coversPoint(static_cast<int>(x), static_cast<int>(y))) {
            return true;
        }
        for (const auto& widget : menu->getWidgets()) {
            const Vec2 size = widget->getSize();
            if (widget->isVisible() && !(size.x >= 600.0f && size.y >= 400.0f) &&
                widget->containsPoint(x, y)) {
                return true;
            }
        }
    }
    return false;
}

struct PlaySession {
    WindowedGame& window;

    // On the open New Character page: the character's and the covenant's
    // names typed into their boxes, Start clicked, and the town built.
    void startNamed(const char* name, const char* covenant)
    {
        window.click(300, 230);
        for (int i = 0; i < 24; ++i) {
            window.key(SDL_SCANCODE_BACKSPACE);
        }
        window.type(name);
        window.key(SDL_SCANCODE_TAB);
        window.type(covenant);
        window.click(490, 408);
        ASSERT_TRUE(window.waitForGame(1200)) << window.logTail();
        ASSERT_TRUE(window.frameUntil(standsOnBuiltLevel, 2400)) << "the town was not built";
    }

    void clickWidget(const char* path, uint8_t which = SDL_BUTTON_LEFT)
    {
        UIWidget* widget = UISystem::get().findWidget(path);
        ASSERT_NE(widget, nullptr) << path;
        const Vec2 at = widget->getScreenPosition();
        window.click(static_cast<int>(at.x + widget->getSize().x / 2),
                     static_cast<int>(at.y + widget->getSize().y / 2), which);
    }

    // Aims as a user does: the mouse goes over points of the entity's pick
    // box, its middle first, until the client's own hover names the entity
    // on two frames running (the view follows a walking player); the click
    // (of the button given) goes there. False when no point of the box names
    // it.
    bool aimAndClick(const EntityClient& entity, uint8_t which = SDL_BUTTON_LEFT)
    {
        Client& client = Client::get();
        const ScreenRect box = client.getEntityScreenRect(entity);
        const float cx = (box.left + box.right) * 0.5f, cy = (box.top + box.bottom) * 0.5f;
        std::vector<Vec2> points;
        for (float y = box.top + 2.0f; y < box.bottom - 1.0f; y += 4.0f) {
            for (float x = box.left + 2.0f; x < box.right - 1.0f; x += 4.0f) {
                if (x >= 4 && x <= 636 && y >= 40 && y <= 400 && !underAWindow(x, y)) {
                    points.push_back(Vec2{x, y});
                }
            }
        }
        std::stable_sort(points.begin(), points.end(), [&](const Vec2& a, const Vec2& b) {
            return std::hypot(a.x - cx, a.y - cy) < std::hypot(b.x - cx, b.y - cy);
        });
        // Where another entity wins the pick there is no use trying
        // the points beside it one by one: a handful of tries is enough.
        int tries = 0;
        for (const Vec2& p : points) {
            if (client.pickEntity(p.x, p.y, client.getPlayerEntity()) != &entity &&
                client.pickEntity(p.x, p.y, nullptr) != &entity) {
                continue;
            }
            if (++tries > 8) {
                break;
            }
            const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
            const ZonePosition before = client.getPlayerPosition();
            window.moveTo(x, y);
            if (client.getHoverEntity() != &entity) {
                continue;
            }
            window.frame();
            if (client.getHoverEntity() != &entity || distance(client.getPlayerPosition(), before) > 0.01f) {
                continue;
            }
            window.button(x, y, true, which);
            window.button(x, y, false, which);
            return true;
        }
        return false;
    }

    // A click on the ground near the player where no window and no entity
    // would take it.
    bool clickFreeGround()
    {
        const Vec2 at = freeGround();
        if (at.x < 0.0f) {
            return false;
        }
        window.click(static_cast<int>(at.x), static_cast<int>(at.y));
        return true;
    }
    // A point of the ground beside the player that no window covers and
    // where nobody stands; x < 0 when there is none.
    static Vec2 freeGround()
    {
        const Client& client = Client::get();
        const Vec2 centre = client.worldToScreen(client.getPlayerPosition(), true);
        for (float reach : {80.0f, 120.0f, 160.0f}) {
            for (int turn = 0; turn < 16; ++turn) {
                const float angle = static_cast<float>(turn) * 0.3927f;
                const float px = centre.x + std::cos(angle) * reach, py = centre.y + std::sin(angle) * reach;
                if (px < 4 || px > 636 || py < 40 || py > 400 || underAWindow(px, py) ||
                    client.pickEntity(px, py, nullptr) != nullptr) {
                    continue;
                }
                return Vec2{px, py};
            }
        }
        return Vec2{-1.0f, -1.0f};
    }

    // Clicks the entity (after walks toward it while it cannot be clicked)
    // until its window is open; the player walks into reach by itself.
    bool talkTo(int number, const char* menu)
    {
        int wait = 0, walking = 0, strolling = 0;
        const bool opened = window.frameUntil(
            [&] {
                if (menuActive(menu)) {
                    return true;
                }
                // A help button met by a click on the way: its topic read later.
                if (menuActive("helpTopic")) {
                    clickWidget("helpTopic::Later");
                    return false;
                }
                const PlayerClient* player = Client::get().getLocalPlayer();
                const EntityClient* entity = GameClient::get().getEntity(number);
                // On its way to the entity: given a while before a new click.
                const bool onItsWay = player->action != 0 && player->getTargetEntityNumber(false) == number;
                walking = onItsWay ? walking + 1 : 0;
                if (!entity || --wait > 0 || (onItsWay && walking < 300)) {
                    return false;
                }
                walking = 0;
                // A step on the ground is walked to its end before the next
                // aim: the view stands still then.
                if (player->hasDestination() && !onItsWay && ++strolling < 300) {
                    return false;
                }
                strolling = 0;
                if (aimAndClick(*entity)) {
                    wait = 10;
                    return false;
                }
                // A step toward it, not over another entity: a click there
                // would select that one instead.
                const ZonePosition at = Client::get().getPlayerPosition();
                const Vec2 centre = Client::get().worldToScreen(at, true);
                const Vec2 there = Client::get().worldToScreen(entity->getPosition(), true);
                const float heading = std::atan2(there.y - centre.y, there.x - centre.x);
                const float length = std::hypot(there.x - centre.x, there.y - centre.y);
                for (float turn : {0.0f, 0.4f, -0.4f, 0.8f, -0.8f}) {
                    for (float step : {140.0f, 90.0f, 180.0f}) {
                        const float reach = std::min(step, length);
                        const float px = centre.x + std::cos(heading + turn) * reach;
                        const float py = centre.y + std::sin(heading + turn) * reach;
                        const EntityClient* over =
                            px < 4 || px > 636 || py < 40 || py > 400
                                ? nullptr
                                : Client::get().pickEntity(px, py, Client::get().getPlayerEntity());
                        if (px < 4 || px > 636 || py < 40 || py > 400 || underAWindow(px, py) ||
                            (over && over != entity)) {
                            continue;
                        }
                        window.click(static_cast<int>(px), static_cast<int>(py));
                        wait = 30;
                        return false;
                    }
                }
                // No such point: straight on all the same.
                const float reach = std::min(140.0f, length);
                window.click(static_cast<int>(centre.x + std::cos(heading) * reach),
                             static_cast<int>(centre.y + std::sin(heading) * reach));
                wait = 30;
                return false;
            },
            3000);
        if (!opened) {
            // What stood in the way: the open windows, and the entities
            // near the wanted one with their pick boxes.
            const PlayerClient* player = Client::get().getLocalPlayer();
            std::string windows;
            for (const auto& m : UISystem::get().getMenus()) {
                if (m->isActive() && !m->isSubMenu()) {
                    windows += m->getName() + " ";
                }
            }
            std::string near;
            const EntityClient* wanted = GameClient::get().getEntity(number);
            for (int n = 0; n < 1000 && wanted; ++n) {
                const EntityClient* e = GameClient::get().getEntity(n);
                if (!e || distance(e->getPosition(), wanted->getPosition()) > 150.0f) {
                    continue;
                }
                const ScreenRect r = Client::get().getEntityScreenRect(*e);
                near += "\n  " + std::to_string(n) + " " + (e->getEntry() ? e->getEntry()->getName() : "?") +
                        " box " + std::to_string(int(r.left)) + "," + std::to_string(int(r.top)) + " - " +
                        std::to_string(int(r.right)) + "," + std::to_string(int(r.bottom));
            }
            ADD_FAILURE() << menu << " not open: action " << player->action << ", target "
                          << player->getTargetEntityNumber(false) << " (wanted " << number << "), windows "
                          << windows << near;
        }
        return opened;
    }
    // The widget pressed at `point` (its middle when x < 0), then pressed
    // again `ms` milliseconds of play after the first press: a double click
    // below half a second, two presses above it. The second press goes
    // where the widget still shows beside what the first opened, and
    // `point` keeps that place.
    void pressTwice(const UIWidget& widget, int ms, Vec2& point)
    {
        UISystem& ui = UISystem::get();
        const Vec2 at = widget.getScreenPosition(), size = widget.getSize();
        if (point.x < 0.0f) {
            point = at + size * 0.5f;
        }
        window.moveTo(static_cast<int>(point.x), static_cast<int>(point.y));
        window.button(static_cast<int>(point.x), static_cast<int>(point.y), true);
        const double first = ui.getTimeSeconds();
        window.button(static_cast<int>(point.x), static_cast<int>(point.y), false);
        auto shows = [&](Vec2 p) {
            Input::get().setMousePosition(static_cast<int>(p.x), static_cast<int>(p.y));
            return ui.getWidgetAtMouse(false) == &widget;
        };
        for (float y = at.y + 1.0f; !shows(point) && y < at.y + size.y - 1.0f; y += 2.0f) {
            for (float x = at.x + 1.0f; x < at.x + size.x - 1.0f; x += 2.0f) {
                if (shows({x, y})) {
                    point = {x, y};
                    break;
                }
            }
        }
        ASSERT_TRUE(window.frameUntil([&] { return ui.getTimeSeconds() - first >= ms / 1000.0 - 0.001; }));
        window.moveTo(static_cast<int>(point.x), static_cast<int>(point.y));
        window.button(static_cast<int>(point.x), static_cast<int>(point.y), true);
        window.button(static_cast<int>(point.x), static_cast<int>(point.y), false);
    }

    // A window's opener that stays pressable while the window shows (a
    // toggle, a button of another window, a "?"), pressed twice and
    // double-clicked (100 ms and 250 ms): the window stands open (a toggle
    // pressed again after it closed it), its button `answer` takes it away
    // (and `answered` then holds), and a second on, the ground where it
    // stood walks the player. Over a screen that lies on the whole game
    // (`over`), the screen stays open instead, with no ground beneath.
    void openTwiceThenAnswer(
        const std::function<const UIWidget*()>& opener, const char* name, const char* answer,
        const std::function<bool()>& answered = [] { return true; }, const char* over = nullptr)
    {
        UISystem& ui = UISystem::get();
        const PlayerClient* player = Client::get().getLocalPlayer();
        const ZonePosition home = Client::get().getPlayerPosition();
        Vec2 point{-1.0f, -1.0f};
        for (int ms : {700, 100, 250}) {
            SCOPED_TRACE(std::string(name) + ", its opener pressed twice " + std::to_string(ms) +
                         " ms apart");
            ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
            const UIWidget* button = opener();
            ASSERT_NE(button, nullptr);
            pressTwice(*button, ms, point);
            if (!menuActive(name)) {
                const double closed = ui.getTimeSeconds();
                ASSERT_TRUE(window.frameUntil([&] { return ui.getTimeSeconds() - closed > 0.6; }));
                window.click(static_cast<int>(point.x), static_cast<int>(point.y));
            }
            ASSERT_TRUE(menuActive(name));
            const std::vector<UIMenu*> stack = ui.getMenuStack();
            const UIMenu* menu = ui.findMenu(name);
            EXPECT_LE(std::count(stack.begin(), stack.end(), menu), 1) << "stacked twice";
            const Vec2 at = menu->getPosition(), size = menu->getSize();
            // Pressed as a hand does, the press handed over by the system's
            // queue with the frame after the one it was made over.
            const UIWidget* reply = ui.findWidget(answer);
            ASSERT_NE(reply, nullptr) << answer;
            const Vec2 on = reply->getScreenPosition() + reply->getSize() * 0.5f;
            window.moveTo(static_cast<int>(on.x), static_cast<int>(on.y));
            window.queueButton(static_cast<int>(on.x), static_cast<int>(on.y), true);
            window.queueButton(static_cast<int>(on.x), static_cast<int>(on.y), false);
            window.frame();
            EXPECT_FALSE(menuActive(name)) << answer << " did not answer";
            EXPECT_TRUE(window.frameUntil(answered)) << answer;
            if (over) {
                EXPECT_TRUE(menuActive(over)) << answer << " closed " << over << " too";
                continue;
            }
            // Where it stood, clear of the windows still open and of people,
            // as near the player as may be.
            const double gone = ui.getTimeSeconds();
            ASSERT_TRUE(window.frameUntil([&] { return ui.getTimeSeconds() - gone > 1.05; }));
            const Vec2 centre = Client::get().worldToScreen(Client::get().getPlayerPosition(), true);
            Vec2 ground{-1.0f, -1.0f};
            for (float y = at.y + 10.0f; y < at.y + size.y - 8.0f; y += 16.0f) {
                for (float x = at.x + 10.0f; x < at.x + size.x - 8.0f; x += 16.0f) {
                    if (x > 4 && x < 636 && y > 40 && y < 440 &&
                        std::hypot(x - centre.x, y - centre.y) > 40.0f && !underAWindow(x, y) &&
                        !Client::get().pickEntity(x, y, nullptr) &&
                        (ground.x < 0.0f || std::hypot(x - centre.x, y - centre.y) <
                                                std::hypot(ground.x - centre.x, ground.y - centre.y))) {
                        ground = {x, y};
                    }
                }
            }
            if (ground.x < 0.0f) {
                continue;
            }
            const int x = static_cast<int>(ground.x), y = static_cast<int>(ground.y);
            window.moveTo(x, y);
            window.queueButton(x, y, true);
            window.frame();
            EXPECT_TRUE(player->isMoveButtonHeld())
                << "a press on the ground at " << x << ", " << y << " walked nowhere";
            window.queueButton(x, y, false);
            window.frame();
            walkBack(home);
        }
    }

    // Back where the player stood, in clicks on the ground toward it (one
    // that met someone there selects the player again).
    void walkBack(const ZonePosition& home)
    {
        PlayerClient* player = Client::get().getLocalPlayer();
        ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
        for (int step = 0; step < 12 && distance(Client::get().getPlayerPosition(), home) > 40.0f; ++step) {
            const Vec2 from = Client::get().worldToScreen(Client::get().getPlayerPosition(), true);
            const Vec2 to = Client::get().worldToScreen(home, true);
            const float length = std::hypot(to.x - from.x, to.y - from.y);
            const Vec2 aim = from + (to - from) * std::min(1.0f, 150.0f / length);
            window.click(static_cast<int>(aim.x), static_cast<int>(aim.y));
            player->setTarget(player, true);
            ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
        }
    }

    // Takes the quest from the person as a player does: its window, the
    // quest selected on offer, Accept, Close. "held" says when the server
    // has given it.
    void takeQuest(int person, int quest, const std::function<bool()>& held)
    {
        ASSERT_TRUE(talkTo(person, "GetQuest")) << window.logTail();
        auto* list = dynamic_cast<UIList*>(UISystem::get().findWidget("GetQuest::Quests"));
        ASSERT_NE(list, nullptr);
        std::string value;
        ASSERT_TRUE(window.frameUntil([&] { return list->getSelectedValue(value); }));
        ASSERT_EQ(std::atoi(value.c_str()), quest);
        clickWidget("GetQuest::Accept");
        ASSERT_TRUE(window.frameUntil(held)) << window.logTail();
        clickWidget("GetQuest::Close");
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("GetQuest") && !menuActive("NpcChat"); }));
    }
};

// The first entity mirror on the player's level that the test holds.
inline int findEntity(const std::function<bool(const EntityClient&)>& wanted)
{
    const int zone = Client::get().getPlayerPosition().zone;
    for (int number = 0; number < 1000; ++number) {
        const EntityClient* e = GameClient::get().getEntity(number);
        if (e && e->getPosition().zone == zone && wanted(*e)) {
            return number;
        }
    }
    return -1;
}

// With a window open (named; a bag with its inventory, the quests, the
// skills), what the game draws over the world keeps off it: the message
// log's lines, "Path blocked" said while the pointer rests on the window (a
// walk no path reaches) and the hover of a thing beside it leave no pixel
// inside the window's panel. The notice stands whole on the screen, off the
// mini-map.
inline void expectNothingOverWindow(WindowedGame& window, const char* name)
{
    SCOPED_TRACE(name);
    UISystem& ui = UISystem::get();
    Client& client = Client::get();
    GraphicsSystem& graphics = GraphicsSystem::get();
    const UIMenu* menu = ui.findMenu(name);
    ASSERT_TRUE(menu && menu->isActive());
    const UIWidget* panel = nullptr;
    for (const auto& widget : menu->getWidgets()) {
        if (!panel && widget->getDrawOrder() < 0.0f && widget->hasTexture() && widget->isVisible()) {
            panel = widget.get();
        }
    }
    ASSERT_NE(panel, nullptr);
    const Vec2 at = panel->getScreenPosition(), size = panel->getSize();
    const std::array<float, 4> box{at.x + 1.0f, at.y + 1.0f, at.x + size.x - 1.0f, at.y + size.y - 1.0f};
    auto over = [&](const Picture& shown, const Picture& bare) {
        return changedPoints(shown, bare, box[0], box[1], box[2], box[3]);
    };
    // On the strip beside its buttons nothing hovers.
    const int restX = 520, restY = 470;
    graphics.clearTextEvents();
    window.moveTo(restX, restY);
    const Picture bare = window.stillShot();
    const Vec2 anchor = ui.getSettings().eventsTextPosition;
    for (int line = 0; line < 10; ++line) {
        client.addTextEvent("The log's line " + std::to_string(line) + " " + std::string(40, 'W'), anchor.x,
                            anchor.y, 600.0f, Client::kMessageLogKind, false, true);
    }
    EXPECT_EQ(over(window.stillShot(), bare), 0) << "the message log over the window";

    window.moveTo(static_cast<int>(at.x + size.x / 2), static_cast<int>(at.y + size.y / 2));
    const ZonePosition here = client.getPlayerPosition();
    client.getLocalPlayer()->setDestination(ZonePosition(here.zone, here.x + 4000.0f, here.y), false);
    TextEvent said;
    ASSERT_TRUE(window.frameUntil([&] {
        for (const TextEvent& e : graphics.getTextEvents().events()) {
            if (e.text == "Path blocked") {
                said = e;
                return true;
            }
        }
        return false;
    })) << "no path, and nothing said";
    const Vec2 words = graphics.layoutText(said.text, graphics.getFontHandle(1));
    // (A centred text event keeps its top left corner.)
    const float left = said.x, top = said.y;
    EXPECT_TRUE(left >= 0.0f && top >= 0.0f && left + words.x <= 640.0f && top + words.y <= 480.0f)
        << "\"Path blocked\" runs off the screen at " << left << ", " << top;
    const UISettings& s = ui.getSettings();
    EXPECT_FALSE(
        left < s.miniMapMaskPosition.x + s.miniMapMaskSize.x && s.miniMapMaskPosition.x < left + words.x &&
        top < s.miniMapMaskPosition.y + s.miniMapMaskSize.y && s.miniMapMaskPosition.y < top + words.y)
        << "\"Path blocked\" over the mini-map at " << left << ", " << top;
    window.moveTo(restX, restY);
    EXPECT_EQ(over(window.stillShot(), bare), 0) << "\"Path blocked\" over the window";
    graphics.clearTextEvents();

    // The things nearest the window's edge, hovered.
    std::vector<std::pair<float, Vec2>> near;
    for (int number = 0; number < 1000; ++number) {
        const EntityClient* e = GameClient::get().getEntity(number);
        if (!e || number == client.getPlayerSlot()) {
            continue;
        }
        const ScreenRect r = client.getEntityScreenRect(*e);
        const float x = (r.left + r.right) / 2, y = r.top + (r.bottom - r.top) * 0.3f;
        if (x < 4 || x > 636 || y < 40 || y > 440 || underAWindow(x, y) ||
            client.pickEntity(x, y, client.getPlayerEntity()) != e) {
            continue;
        }
        const float dx = std::max({at.x - x, 0.0f, x - at.x - size.x});
        const float dy = std::max({at.y - y, 0.0f, y - at.y - size.y});
        near.push_back({std::hypot(dx, dy), Vec2{x, y}});
    }
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < near.size() && i < 3; ++i) {
        const Vec2 p = near[i].second;
        window.moveTo(static_cast<int>(p.x), static_cast<int>(p.y));
        if (!client.getHoverEntity()) {
            continue;
        }
        EXPECT_EQ(over(window.stillShot(), bare), 0) << "the hover of what stands at " << p.x << ", " << p.y;
    }
    window.moveTo(restX, restY);
}

// Every help topic offered at once: each "?" of the row is drawn whole, as
// wide as the row's first (its pixels against the same frame drawn without
// the row, while the row blinks on), with the ground showing beside it on
// the screen as a screenshot has it. The topics are read afterwards, which
// leaves the row's places empty.
inline void expectWholeHelpRow(WindowedGame& window)
{
    UISystem& ui = UISystem::get();
    for (int topic = 0; topic < ui.getHelpTopicCount(); ++topic) {
        ui.addHelpTopicButton(topic);
    }
    std::vector<UIMenu*> buttons;
    for (const auto& menu : ui.getMenus()) {
        if (menu->isActive() && menu->getName().ends_with("Button") && !menu->getWidgets().empty()) {
            buttons.push_back(menu.get());
        }
    }
    ASSERT_EQ(static_cast<int>(buttons.size()), ui.getHelpTopicCount());
    window.moveTo(300, 300);
    ASSERT_TRUE(window.waitForLoads(100));
    Picture shown, bare;
    for (int tries = 0; tries < 10; ++tries) {
        ASSERT_TRUE(window.frameUntil([&] { return ui.isBlinkOn(0.5f); }));
        Application::runConsoleLine("set paused 1");
        shown = window.shot();
        for (UIMenu* button : buttons) {
            button->setVisibleFlag(false);
        }
        bare = window.shot();
        for (UIMenu* button : buttons) {
            button->setVisibleFlag(true);
        }
        const bool on = ui.isBlinkOn(0.5f);
        Application::runConsoleLine("set paused 0");
        if (on) {
            break;
        }
    }
    // The window's pixels per interface point (a shot leaves out its last
    // columns and rows).
    int width = 0, height = 0;
    Platform::get().getWindowSize(width, height);
    const float sx = static_cast<float>(width) / 640.0f, sy = static_cast<float>(height) / 480.0f;
    // The first and last columns of the shot whose pixels the "?" changes.
    auto drawn = [&](const UIWidget& mark) {
        const Vec2 at = mark.getScreenPosition(), size = mark.getSize();
        std::pair<int, int> columns{-1, -1};
        for (int x = static_cast<int>(at.x * sx);
             x < std::min(shown.width, static_cast<int>((at.x + size.x) * sx) + 1); ++x) {
            for (int y = static_cast<int>(at.y * sy);
                 y < std::min(shown.height, static_cast<int>((at.y + size.y) * sy)); ++y) {
                const uint8_t* p = shown.at(x, y);
                const uint8_t* q = bare.at(x, y);
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) {
                    columns.first = columns.first < 0 ? x : columns.first;
                    columns.second = x;
                    break;
                }
            }
        }
        return columns;
    };
    const UIWidget& firstMark = *ui.findMenu(ui.getStartHelpTopic() + "Button")->getWidgets().front();
    const std::pair<int, int> first = drawn(firstMark);
    const int whole = first.second - first.first + 1;
    EXPECT_GT(whole, static_cast<int>(firstMark.getSize().x * sx / 2.0f));
    for (const UIMenu* button : buttons) {
        const UIWidget& mark = *button->getWidgets().front();
        const Vec2 at = mark.getScreenPosition();
        SCOPED_TRACE(button->getName() + formatString(" at %.0f, %.0f", at.x, at.y));
        const std::pair<int, int> columns = drawn(mark);
        EXPECT_GE(columns.second - columns.first + 1, whole - 1) << "the \"?\" is cut";
        EXPECT_LT(columns.second + 2, shown.width) << "the \"?\" stands at the screen's right edge";
    }
    Application::runConsoleLine("readAllHelpTopics");
}
