// The game as a new user plays it: the whole program windowed under Xvfb on
// the shipped data, driven with the mouse and keys only, through the main
// menu, a new character with three "Hard" computer covenants chosen in the
// New Game window, the town, a quest taken from its giver, done by putting on
// the kit and solved, a walk out of the town to a level with a gate, that
// gate activated and taken home, the house gate's world map back to it, a
// fight and what it left picked up, death and Resurrect at the stone, an offer
// accepted, a recruit taken in, the quest and relations screens, save and
// exit, the character resumed as it was left, and a vendor's purchase and
// sale. A screenshot at each stage is checked at known pixels, and the state
// behind it.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/EntityClient.h"
#include "client/mirrors/RecruitClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Random.h"
#include "engine/core/StringUtil.h"
#include "engine/core/ZoneTopology.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseEntryType.h"
#include "engine/input/Input.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "game/covenants/ActorCovenant.h"
#include "game/covenants/Covenant.h"
#include "game/covenants/TradeOffer.h"
#include "game/covenants/TradeTerm.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/GateList.h"
#include "game/definitions/InventoryGroup.h"
#include "game/definitions/ItemBase.h"
#include "game/entities/Actor.h"
#include "game/entities/Gate.h"
#include "game/entities/Item.h"
#include "game/entities/ItemGround.h"
#include "game/entities/Player.h"
#include "game/quests/Quest.h"
#include "game/quests/RecruitBase.h"
#include "game/skills/SkillBase.h"
#include "game/skills/SkillDefinition.h"
#include "game/skills/SkillListBase.h"
#include "game/world/Game.h"
#include "game/world/GameHooks.h"
#include "game/world/Level.h"
#include "game/world/SpawnSystem.h"
#include "game/world/World.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/text/TextEvent.h"
#include "graphics/text/TextEventList.h"
#include "support/ClientWaits.h"
#include "support/LevelRoute.h"
#include "support/WindowedGame.h"
#include "ui/ClientView.h"
#include "ui/UISystem.h"
#include "ui/maps/MapLabel.h"
#include "ui/maps/MiniMap.h"
#include "ui/maps/WorldMap.h"
#include "ui/menus/UIMenu.h"
#include "ui/menus/UIRelationsMenu.h"
#include "ui/widgets/UIDropDownBox.h"
#include "ui/widgets/UIHelp.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UIList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The share of the pixels of a box of the interface that differ between two
// shots.
double differingShare(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1)
{
    int differing = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x, ++all) {
            const uint8_t *p = pixelAt(a, x, y), *q = pixelAt(b, x, y);
            differing += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24 ? 1 : 0;
        }
    }
    return all ? static_cast<double>(differing) / all : 0.0;
}

// The nearest living actor on the player's level that is its enemy; with
// `seenOnly`, none hidden (the game gives a hidden one no click).
Actor* nearestFoe(Player& player, float range, bool seenOnly = false)
{
    Actor* best = nullptr;
    float bestDistance = range;
    const ZonePosition at = player.getPosition();
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        auto* actor = dynamic_cast<Actor*>(Game::get().getEntity(i));
        if (!actor || !actor->isAlive() || actor->getPosition().zone != at.zone || !player.isEnemyOf(actor) ||
            (seenOnly && actor->hasFlag(EntityBase::kFlagHidden))) {
            continue;
        }
        const Vec2 p = ZonePosition::getLocal(actor->getPosition(), at);
        const float d = std::hypot(p.x - at.x, p.y - at.y);
        if (d < bestDistance) {
            best = actor;
            bestDistance = d;
        }
    }
    return best;
}

// A run of at least `length` red pixels in a row, as an enemy's health bar
// draws, within a box of the interface.
bool redBarIn(const Picture& p, int x0, int y0, int x1, int y1, int length)
{
    for (int y = std::max(0, y0); y < std::min(480, y1); ++y) {
        int run = 0;
        for (int x = std::max(0, x0); x < std::min(640, x1); ++x) {
            const uint8_t* c = pixelAt(p, x, y);
            run = c[0] > 150 && c[0] > c[1] + 80 && c[0] > c[2] + 80 ? run + 1 : 0;
            if (run >= length) {
                return true;
            }
        }
    }
    return false;
}

// The white pixels of the message log's text at the screen's lower left.
int logTextPixels(const Picture& shot)
{
    // Around the newest lines, at the log's anchor.
    const Vec2 anchor = UISystem::get().getSettings().eventsTextPosition;
    const int top = static_cast<int>(anchor.y) - 20;
    int lit = 0;
    for (int y = top; y < top + 40; ++y) {
        for (int x = static_cast<int>(anchor.x) - 2; x < 200; ++x) {
            const uint8_t* c = pixelAt(shot, x, y);
            lit += std::min({c[0], c[1], c[2]}) > 170 ? 1 : 0;
        }
    }
    return lit;
}

// A line of the message log holds the text.
bool logged(const char* text)
{
    for (const TextEvent& e : GraphicsSystem::get().getTextEvents().events()) {
        if (e.kind == TextEventList::kLogKind && e.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void expectColour(const uint8_t* c, int r, int g, int b, const char* what)
{
    EXPECT_NEAR(c[0], r, 12) << what;
    EXPECT_NEAR(c[1], g, 12) << what;
    EXPECT_NEAR(c[2], b, 12) << what;
}

// The menu's widget of that name, null when the menu or the widget is missing.
UIWidget* widgetOf(const char* menuName, const char* widgetName)
{
    UIMenu* menu = UISystem::get().findMenu(menuName);
    return menu ? menu->findWidget(widgetName) : nullptr;
}

// The first item slot of a shown menu whose item passes the test.
UIItemSlot* slotWith(const char* menuName, const std::function<bool(const ItemBase&)>& test)
{
    UIMenu* menu = UISystem::get().findMenu(menuName);
    if (!menu) {
        return nullptr;
    }
    for (const auto& widget : menu->getWidgets()) {
        auto* slot = dynamic_cast<UIItemSlot*>(widget.get());
        const ItemBase* item = slot ? slot->getItem() : nullptr;
        if (item && slot->isVisible() && test(*item)) {
            return slot;
        }
    }
    return nullptr;
}

int gold(const Player& player)
{
    return player.getStat(toIndex(CharacterStat::Money));
}

// The first person of the level who passes the test, as the server holds
// it; -1 when there is none.
int personOn(int level, const std::function<bool(const Actor&)>& test)
{
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        const auto* actor = dynamic_cast<const Actor*>(Game::get().getEntity(i));
        if (actor && actor->isAlive() && actor->getPosition().zone == level && test(*actor)) {
            return i;
        }
    }
    return -1;
}

} // namespace

TEST(WholeGameXvfbTest, EveryScreenFromTheMainMenuThroughAWorldAndBack)
{
    const auto began = std::chrono::steady_clock::now();
    WindowedGame game;
    if (!game.start("compressedTextures 0\nr_screenshotType 1\nr_higherResFonts 0\n")) {
        GTEST_SKIP() << "no X server can be started";
    }
    ASSERT_TRUE(game.frameUntil([] { return menuActive("Main"); }));
    // The same world on every run.
    Random::setState(0, 20261208u);

    // ---- The main menu: its title band.
    {
        const Picture menu = game.shot(false, "main-menu.png");
        expectColour(pixelAt(menu, 126, 100), 150, 104, 40, "the title band");
    }

    // A click on a widget of a shown menu, where the mouse would press it.
    auto clickWidget = [&](const char* menuName, const char* widgetName, uint8_t which = SDL_BUTTON_LEFT) {
        UIWidget* w = widgetOf(menuName, widgetName);
        if (!w) {
            ADD_FAILURE() << menuName << " has no " << widgetName;
            return;
        }
        const Vec2 at = w->getScreenPosition();
        game.click(static_cast<int>(at.x + w->getSize().x / 2), static_cast<int>(at.y + w->getSize().y / 2),
                   which);
    };
    // ---- New Game: the Warrior, a typed name and covenant, three computer
    // covenants of the "Hard" difficulty, Start.
    game.click(320, 206);
    ASSERT_TRUE(menuActive("NewCharacter"));
    game.click(145, 130);
    EXPECT_EQ(UserVarSystem::get().findVar("PlayerClass")->getString(), "$$ClassWarrior$$");
    game.click(300, 230);
    for (int i = 0; i < 24; ++i) {
        game.key(SDL_SCANCODE_BACKSPACE);
    }
    game.type("Brannoc");
    game.key(SDL_SCANCODE_TAB);
    game.type("Ash Vigil");
    game.waitForLoads();
    const Picture beforeOptions = game.shot();
    // The covenant count's box opened with a click, "3 covenants" chosen
    // from its rows, then the "Hard" button.
    {
        auto* box = dynamic_cast<UIDropDownBox*>(widgetOf("NewCharacter", "CovenantCount"));
        ASSERT_NE(box, nullptr);
        const Vec2 at = box->getScreenPosition();
        game.click(static_cast<int>(at.x) + 70, static_cast<int>(at.y) + 10);
        ASSERT_TRUE(box->isOpen());
        int row = -1;
        for (size_t i = 0; i < box->getEntries().size(); ++i) {
            if (box->getEntries()[i].value == "3") {
                row = static_cast<int>(i);
            }
        }
        ASSERT_GE(row, 0) << "no choice of three covenants";
        bool chosen = false;
        for (int y = static_cast<int>(at.y); y < static_cast<int>(at.y) + 140 && !chosen; y += 2) {
            if (box->rowAt(at.x + 40, static_cast<float>(y)) == row) {
                game.click(static_cast<int>(at.x) + 40, y + 1);
                chosen = true;
            }
        }
        ASSERT_TRUE(chosen) << "the row of three covenants is not shown";
        EXPECT_EQ(UserVarSystem::get().findVar("NumAiCovenants")->getInt(), 3);
        clickWidget("NewCharacter", "DifficultyHard");
        EXPECT_EQ(UserVarSystem::get().findVar("CovenantDifficultyLevel")->getString(), "Hard");
    }
    {
        // The box now reads "3 covenants" where it read "Random", and the
        // difficulty's yellow name beside the buttons changed.
        const Picture shot = game.shot(false, "new-game.png");
        EXPECT_GT(differingShare(beforeOptions, shot, 252, 298, 388, 314), 0.02)
            << "the covenant count shown";
        EXPECT_GT(differingShare(beforeOptions, shot, 250, 330, 326, 346), 0.02) << "the difficulty shown";
        int yellow = 0;
        for (int y = 330; y < 346; ++y) {
            for (int x = 250; x < 326; ++x) {
                const uint8_t* c = pixelAt(shot, x, y);
                yellow += c[0] > 180 && c[1] > 160 && c[2] < 90 ? 1 : 0;
            }
        }
        EXPECT_GT(yellow, 10) << "the difficulty's name in yellow";
    }
    // The same world on every run: every stream seeded just before Start (the
    // menu's frames draw from stream 0 as many times as the machine's speed
    // gives them, so a seed set earlier made a new world on each run).
    for (int stream = 0; stream < Random::kStreamCount; ++stream) {
        Random::setState(stream, 20261208u + 7919u * static_cast<uint32_t>(stream));
    }
    game.click(490, 408);
    ASSERT_TRUE(game.waitForGame(1200)) << "the game did not start";
    ASSERT_TRUE(game.frameUntil(standsOnBuiltLevel, 2400)) << "the town was not built";
    Player* player = Game::get().getFirstPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getName(), "Brannoc");
    const int town = Client::get().getPlayerPosition().zone;
    const int ownCovenant = player->getCovenantIndex();
    {
        int computers = 0;
        for (int i = 0; i < Game::get().getCovenantCount(); ++i) {
            if (auto* c = dynamic_cast<ActorCovenant*>(Game::get().getCovenant(i))) {
                ++computers;
                EXPECT_EQ(c->getDifficulty(), static_cast<int>(parseCovenantDifficultyLevel("Hard")));
            }
        }
        EXPECT_EQ(computers, 3);
    }

    // ---- The town: the character's model drawn at the camera's centre,
    // where a frame without models shows the ground.
    {
        ASSERT_NE(Client::get().getLocalPlayer()->getServerMirror()->getModel(), nullptr)
            << "the player's body";
        game.waitForLoads();
        const Picture with = game.shot(false, "town.png");
        Application::runConsoleLine("set drawModel 0");
        const Picture without = game.shot();
        Application::runConsoleLine("set drawModel 1");
        const Vec2 centre = Client::get().worldToScreen(Client::get().getPlayerPosition(), true);
        const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
        EXPECT_GT(differingShare(with, without, cx - 6, cy - 30, cx + 6, cy), 0.3)
            << "the character in the town";
    }

    auto clickSlot = [&](UIItemSlot* slot, uint8_t which) {
        const Vec2 at = slot->getScreenPosition();
        game.click(static_cast<int>(at.x + slot->getSize().x / 2),
                   static_cast<int>(at.y + slot->getSize().y / 2), which);
    };

    // A click that met a help topic's button (one shows for each new notice)
    // opened the topic, which keeps the clicks meant for the world: read
    // with its Read, which puts the button away too.
    auto readHelpTopic = [&] {
        if (!menuActive("helpTopic")) {
            return false;
        }
        clickWidget("helpTopic", "Read");
        return true;
    };
    // A point where a click picks the entity as the last frame drew it (its
    // mirror, which a slow frame leaves behind the server's), clear of the
    // Hud, the mini-map (which takes its own clicks) and the screen's edges;
    // else why there is none: its mirror missing or taking no click (hidden,
    // or dead to the client while the server's lives), its box off the clear
    // screen, or every point of it nearer another entity's middle (`cover`,
    // its number).
    struct Aim {
        bool picks = false;
        int x = 0, y = 0;
        int cover = -1;
        bool unclickable = false;
        // The reason, and what the mirror and the server's entity hold.
        std::string why, detail;
    };
    auto aim = [&](int number) {
        Aim a;
        const EntityClient* shown = GameClient::get().getEntity(number);
        const Entity* held = Game::get().getEntity(number);
        const std::string server =
            held ? formatString(" (the server's: %d health, %s)", held->getHealth(),
                                held->hasFlag(EntityBase::kFlagHidden) ? "hidden" : "not hidden")
                 : std::string(" (none on the server)");
        if (!shown) {
            a.why = "its mirror is missing";
            a.detail = server;
            return a;
        }
        if (shown->getMouseAction(false, false) == 0) {
            a.unclickable = true;
            a.why = shown->hasFlag(EntityBase::kFlagHidden) ? "its mirror is hidden, which takes no click"
                    : shown->isDead()                       ? "its mirror is dead"
                                                            : "its mirror takes no click";
            a.detail =
                formatString(" (the mirror's health %d of %d)", shown->getHealth(), shown->getMaxHealth()) +
                server;
            return a;
        }
        // Over its body, nearest its middle first, then anywhere in its box:
        // a body or an item lying across part of it takes the clicks there.
        const Vec2 p = Client::get().worldToScreen(shown->getPosition(), true);
        const ScreenRect box = Client::get().getEntityScreenRect(*shown);
        std::vector<std::pair<int, int>> points;
        for (const int up : {12, 6, 20, 0, 28, 36}) {
            for (const int aside : {0, -6, 6, -12, 12}) {
                points.emplace_back(static_cast<int>(p.x) + aside, static_cast<int>(p.y) - up);
            }
        }
        for (int y = static_cast<int>(std::ceil(box.top)); y <= static_cast<int>(box.bottom); y += 3) {
            for (int x = static_cast<int>(std::ceil(box.left)); x <= static_cast<int>(box.right); x += 3) {
                points.emplace_back(x, y);
            }
        }
        const EntityClient* excluded = Client::get().getLocalPlayer()->pickExclusion();
        std::map<int, int> covers;
        int clear = 0;
        for (const auto& [px, py] : points) {
            if (px <= 40 || px >= 600 || py <= 60 || py >= 420 || MiniMap::get().covers(px, py)) {
                continue;
            }
            ++clear;
            const EntityClient* picked =
                Client::get().pickEntity(static_cast<float>(px), static_cast<float>(py), excluded);
            if (picked == shown) {
                a.picks = true;
                a.x = px;
                a.y = py;
                return a;
            }
            if (picked) {
                ++covers[picked->getEntityNumber()];
            }
        }
        if (clear == 0) {
            a.why = "its box lies off the clear screen";
            a.detail = formatString(" ((%.0f, %.0f)-(%.0f, %.0f))", box.left, box.top, box.right, box.bottom);
            return a;
        }
        int most = 0;
        for (const auto& [other, count] : covers) {
            if (count > most) {
                a.cover = other;
                most = count;
            }
        }
        const EntityClient* over = a.cover >= 0 ? GameClient::get().getEntity(a.cover) : nullptr;
        a.why = over ? formatString("covered by %s (entity %d)",
                                    over->getEntry() ? over->getEntry()->getName().c_str() : "?", a.cover)
                     : "no point of its box picks anything";
        return a;
    };
    auto aimAt = [&](int number, int& x, int& y) {
        const Aim a = aim(number);
        x = a.x;
        y = a.y;
        return a.picks;
    };
    // A monster that strikes the character on its way is fought off first,
    // as a player would: one click on it (the attack goes on by itself).
    // True while there is one to fight.
    auto fightOffStriker = [&] {
        Actor* foe = nearestFoe(*player, 160.0f);
        if (!foe || foe->getTarget() != player) {
            return false;
        }
        // Only one a click would attack (the cursor's sword over it).
        const EntityClient* shown = GameClient::get().getEntity(foe->getEntityNumber());
        int x = 0, y = 0;
        if (!shown || shown->getMouseAction(true, false) != PlayerClient::kActionAttack ||
            !aimAt(foe->getEntityNumber(), x, y)) {
            return false;
        }
        if (Client::get().getLocalPlayer()->getTargetEntityNumber(true) != foe->getEntityNumber()) {
            game.clickNow(x, y);
        }
        return true;
    };
    // A point of the ground to click: one under the mini-map is the map's
    // (a click there goes no further), so it is taken nearer the character.
    auto groundPoint = [](Vec2 p) {
        const Vec2 self = Client::get().worldToScreen(Client::get().getPlayerPosition(), true);
        for (int i = 0; i < 8 && MiniMap::get().covers(static_cast<int>(p.x), static_cast<int>(p.y)); ++i) {
            p = {(p.x + self.x) / 2.0f, (p.y + self.y) / 2.0f};
        }
        return p;
    };
    // Walking to an entity: clicks on the ground towards it until it is on
    // the screen, then a click on it, again now and then, until `done`.
    auto approach = [&](int number, const std::function<bool()>& done, int frameBudget = 3000) {
        int frames = 0;
        const bool reached = game.frameUntil(
            [&] {
                if (done()) {
                    return true;
                }
                const Entity* e = Game::get().getEntity(number);
                if (!e || frames++ % 40 != 0) {
                    return false;
                }
                // A click that met someone else on the way opened their
                // talk: it is closed and the approach goes on.
                if (menuActive("NpcChat") &&
                    Client::get().getLocalPlayer()->getTargetEntityNumber(true) != number) {
                    clickWidget("NpcChat", "Close");
                    return false;
                }
                if (readHelpTopic()) {
                    return false;
                }
                // A gate passed on the way opened its world map: closed
                // with its Close, and the approach goes on.
                if (WorldMap::get().isShown() &&
                    Client::get().getLocalPlayer()->getTargetEntityNumber(true) != number) {
                    clickWidget("WorldMap", "Close");
                    return false;
                }
                if (fightOffStriker()) {
                    return false;
                }
                const ZonePosition at = Client::get().getPlayerPosition();
                const EntityClient* mirror = GameClient::get().getEntity(number);
                const Vec2 p =
                    Client::get().worldToScreen(mirror ? mirror->getPosition() : e->getPosition(), true);
                int x = 0, y = 0;
                if (aimAt(number, x, y)) {
                    game.clickNow(x, y);
                } else if (mirror && p.x > 40 && p.x < 600 && p.y > 80 && p.y < 400) {
                    // Someone stands before it: a click meets them, or it
                    // walks the character on until it does not.
                    const Vec2 g = groundPoint({p.x, p.y - 14.0f});
                    game.click(static_cast<int>(g.x), static_cast<int>(g.y));
                } else {
                    // Far off: a few cells along a route over free ground
                    // (water and woods lie between), else straight at it.
                    ZonePosition toward = at;
                    const ZonePosition goal = e->getPosition();
                    const std::vector<ZonePosition> route =
                        goal.zone == at.zone ? routeToPoint(at, goal) : std::vector<ZonePosition>{};
                    if (route.size() > 1) {
                        toward = route[std::min<size_t>(route.size() - 1, 5)];
                    } else {
                        const Vec2 local = ZonePosition::getLocal(goal, at);
                        const float d = std::max(1.0f, std::hypot(local.x - at.x, local.y - at.y));
                        toward.addOffset((local.x - at.x) / d * 160.0f, (local.y - at.y) / d * 160.0f);
                    }
                    const Vec2 q = groundPoint(Client::get().worldToScreen(toward, true));
                    game.click(static_cast<int>(q.x), static_cast<int>(q.y));
                }
                return false;
            },
            frameBudget);
        if (!reached) {
            game.shot(false, "approach-failed.png");
            const EntityClient* e = GameClient::get().getEntity(number);
            const Entity* held = Game::get().getEntity(number);
            const ZonePosition at = Client::get().getPlayerPosition();
            const ZonePosition to = held ? held->getPosition() : ZonePosition(-1, 0.0f, 0.0f);
            const Actor* foe = nearestFoe(*player, 160.0f);
            std::printf(
                "approach failed: action %d, target %d, entity %d at %s; the character at %d %.0f %.0f "
                "(alive %d), the entity at %d %.0f %.0f; the nearest foe %d (its target %d)\n",
                Client::get().getLocalPlayer()->action,
                Client::get().getLocalPlayer()->getTargetEntityNumber(true), number,
                e ? "a mirror" : "no mirror", at.zone, at.x, at.y, player->isAlive() ? 1 : 0, to.zone, to.x,
                to.y, foe ? foe->getEntityNumber() : -1,
                foe && foe->getTarget() ? foe->getTarget()->getEntityNumber() : -1);
        }
        return reached;
    };
    // The talk's windows closed with the Close of the first one shown.
    auto closeTalk = [&] {
        for (const char* name : {"Vendor", "GetQuest", "SolveQuest", "NpcChat"}) {
            if (menuActive(name)) {
                clickWidget(name, "Close");
                break;
            }
        }
        EXPECT_TRUE(game.frameUntil([] { return !menuActive("NpcChat") && !menuActive("Vendor"); }, 60))
            << "the talk did not end";
        EXPECT_FALSE(menuActive("PauseMenu"));
        // The goods' inventory and an opened bag stay: a right click on the
        // bag closes it, the inventory's key the inventory (the first press
        // may only take over the one the goods showed).
        for (int i = 0; i < 3 && menuActive("bag0"); ++i) {
            if (!menuActive("Inventory")) {
                game.key(SDL_SCANCODE_I);
            }
            clickWidget("Inventory", "Bag0", SDL_BUTTON_RIGHT);
        }
        for (int i = 0; i < 3 && menuActive("Inventory"); ++i) {
            game.key(SDL_SCANCODE_I);
        }
        EXPECT_FALSE(menuActive("Inventory"));
        EXPECT_FALSE(menuActive("bag0"));
    };

    // ---- A quest from a giver: the tutorial's "equip a weapon", taken in
    // the giver's window, done by equipping the kit from the bag, solved
    // with the giver for its reward.
    int questNumber = -1;
    int giver = -1;
    for (int n = 0; n < Game::get().getQuestTableSize() && questNumber < 0; ++n) {
        const Quest* q = Game::get().getQuest(n);
        if (q && q->type == toIndex(QuestType::TutorialEquipWeapon)) {
            questNumber = n;
        }
    }
    ASSERT_GE(questNumber, 0) << "no tutorial quest in the new world";
    giver = personOn(town, [&](const Actor& a) {
        const auto offered = Game::get().collectQuestsOfferedBy(const_cast<Actor*>(&a));
        return std::find(offered.begin(), offered.end(), questNumber) != offered.end();
    });
    ASSERT_GE(giver, 0) << "nobody in the town offers the tutorial quest";
    ASSERT_TRUE(approach(giver, [] { return menuActive("GetQuest"); })) << "the giver's window did not open";
    game.waitForLoads();
    {
        const Picture shot = game.shot(false, "quest-giver.png");
        expectColour(pixelAt(shot, 350, 80), 26, 29, 41, "the quest window's panel");
    }
    clickWidget("GetQuest", "Accept");
    ASSERT_TRUE(game.frameUntil([&] { return player->hasQuest(questNumber); }, 120)) << "the quest not taken";
    closeTalk();

    // The kit: the inventory on its key, the first bag opened with a right
    // click, the weapon in it put on with another.
    const int kMainHand = 14;
    EXPECT_EQ(player->getItem(1, kMainHand), nullptr) << "the weapon starts in the bag";
    game.key(SDL_SCANCODE_I);
    ASSERT_TRUE(menuActive("Inventory"));
    clickWidget("Inventory", "Bag0", SDL_BUTTON_RIGHT);
    ASSERT_TRUE(game.frameUntil([] { return menuActive("bag0"); }, 60)) << "the first bag did not open";
    game.waitForLoads();
    game.shot(false, "inventory.png");
    UIItemSlot* weapon = slotWith("bag0", [](const ItemBase& item) { return item.isWeapon(); });
    ASSERT_NE(weapon, nullptr) << "no weapon in the bag";
    clickSlot(weapon, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(game.frameUntil([&] { return player->getItem(1, kMainHand) != nullptr; }, 120))
        << "the weapon was not put on";
    const std::string weaponName = player->getItem(1, kMainHand)->getName();
    game.key(SDL_SCANCODE_I);
    EXPECT_FALSE(menuActive("Inventory"));

    // Back to the giver, whose window now takes the quest back.
    const int goldBeforeReward = gold(*player);
    // The server counts the weapon put on at its next step.
    EXPECT_TRUE(game.frameUntil([&] { return player->isQuestComplete(questNumber); }, 120))
        << "the quest is done";
    // The client learns it with the next state: until then a click on the
    // giver asks for a quest.
    EXPECT_TRUE(game.frameUntil(
        [&] {
            const EntityClient* shown = GameClient::get().getEntity(giver);
            return shown && shown->getMouseAction(true, false) == PlayerClient::kActionSolveQuest;
        },
        120))
        << "the client does not take the quest back";
    ASSERT_TRUE(approach(giver, [] { return menuActive("SolveQuest"); })) << "the solve window did not open";
    game.waitForLoads();
    // The experience bar's lit columns at the Hud's lower left.
    auto xpBarColumns = [&](const Picture& shot) {
        UIWidget* bar = widgetOf("Status", "XpBar");
        if (!bar) {
            ADD_FAILURE() << "no experience bar";
            return -1;
        }
        const Vec2 at = bar->getScreenPosition();
        const int y = static_cast<int>(at.y + bar->getSize().y / 2);
        int lit = 0;
        for (int x = static_cast<int>(at.x); x < static_cast<int>(at.x + bar->getSize().x); ++x) {
            const uint8_t* c = pixelAt(shot, x, y);
            lit += c[0] > 110 && c[0] - c[2] > 50 ? 1 : 0;
        }
        return lit;
    };
    const int xpBefore = player->getStat(toIndex(CharacterStat::Xp));
    const Picture solveShot = game.shot(false, "quest-solved.png");
    expectColour(pixelAt(solveShot, 350, 80), 26, 29, 41, "the solve window's panel");
    clickWidget("SolveQuest", "CompleteQuest");
    ASSERT_TRUE(game.frameUntil([&] { return !player->hasQuest(questNumber); }, 120)) << "not solved";
    EXPECT_GT(gold(*player), goldBeforeReward) << "the reward";
    {
        // The reward's experience, on the server, in the client's copy and
        // filling the bar by its share of the level's need.
        const int xp = player->getStat(toIndex(CharacterStat::Xp));
        const int needed = player->getStat(toIndex(CharacterStat::XpNeeded));
        EXPECT_GT(xp, xpBefore) << "the reward's experience";
        ASSERT_TRUE(game.frameUntil(
            [&] { return Client::get().getLocalPlayer()->getStat(toIndex(CharacterStat::Xp)) == xp; }, 120))
            << "the client's experience";
        const Picture shot = game.shot(false, "quest-reward.png");
        const int before = xpBarColumns(solveShot), after = xpBarColumns(shot);
        const double width = widgetOf("Status", "XpBar")->getSize().x;
        std::printf("quest reward: %d xp of %d needed, the bar %d columns lit, %d before\n", xp, needed,
                    after, before);
        EXPECT_GT(after, before) << "the bar grew by the reward";
        EXPECT_NEAR(after, width * xp / std::max(1, needed), 2.5) << "the bar's share";
    }
    closeTalk();

    // The giver's next quest, taken and held over Save and exit.
    auto heldQuest = [&] {
        for (int n = 0; n < Game::get().getQuestTableSize(); ++n) {
            if (player->hasQuest(n)) {
                return n;
            }
        }
        return -1;
    };
    ASSERT_EQ(heldQuest(), -1);
    ASSERT_TRUE(approach(giver, [] { return menuActive("GetQuest"); })) << "the giver offers no next quest";
    clickWidget("GetQuest", "Accept");
    ASSERT_TRUE(game.frameUntil([&] { return heldQuest() >= 0; }, 120)) << "the next quest was not taken";
    const int nextQuest = heldQuest();
    closeTalk();

    // ---- Out of the town on foot, across its edge.
    // Walking a route: a click on the ground a few cells on, the next one
    // when the character comes near it, the same again when it stands still.
    // A click that meets a person opens its talk instead (the giver just left
    // stands beside the character): the talk is closed and the walk goes on
    // from a cell further.
    auto walk = [&](const std::vector<ZonePosition>& route, const std::function<bool()>& done) {
        if (route.empty()) {
            return true;
        }
        auto distance = [](const ZonePosition& to, const ZonePosition& at) {
            const Vec2 local = ZonePosition::getLocal(to, at);
            return std::hypot(local.x - at.x, local.y - at.y);
        };
        size_t next = 0;
        while (next + 1 < route.size() && distance(route[next], Client::get().getPlayerPosition()) < 80.0f) {
            ++next;
        }
        bool clicked = false;
        int still = 0;
        int frames = 0;
        bool fighting = false;
        ZonePosition last = Client::get().getPlayerPosition();
        return game.frameUntil(
            [&] {
                const ZonePosition at = Client::get().getPlayerPosition();
                if (done() || at.zone != route.front().zone) {
                    return true;
                }
                if (++frames % 20 == 0) {
                    fighting = fightOffStriker();
                    clicked = clicked && !fighting;
                }
                if (fighting) {
                    return false;
                }
                if (menuActive("NpcChat") || menuActive("Vendor")) {
                    closeTalk();
                    next = std::min(route.size() - 1, next + 1);
                    clicked = false;
                    return false;
                }
                if (readHelpTopic()) {
                    clicked = false;
                    return false;
                }
                const bool near = distance(route[next], at) < 40.0f;
                if (near && next + 1 == route.size()) {
                    return true;
                }
                still = at.zone == last.zone && at.x == last.x && at.y == last.y ? still + 1 : 0;
                last = at;
                if (near) {
                    next = std::min(route.size() - 1, next + 4);
                    clicked = false;
                }
                if (!clicked || still > 60) {
                    clicked = true;
                    still = 0;
                    const Vec2 p = groundPoint(Client::get().worldToScreen(route[next], true));
                    game.click(static_cast<int>(p.x), static_cast<int>(p.y));
                }
                return false;
            },
            6000);
    };
    // Out across the edge toward a level with a gate: the seeded world has
    // one beside the town.
    int side = -1;
    {
        const int dx[] = {0, 1, 0, -1};
        const int dy[] = {-1, 0, 1, 0};
        for (int d = 0; d < 4 && side < 0; ++d) {
            const int zone = ZoneTopology::current().neighbour(town, dx[d], dy[d]);
            const Level* level = zone >= 0 ? World::get().getLevel(zone) : nullptr;
            side = level && level->gateFlag ? d : -1;
        }
    }
    ASSERT_GE(side, 0) << "no level beside the town has a gate";
    {
        const std::vector<ZonePosition> route = routeToLevelEdge(Client::get().getPlayerPosition(), side);
        ASSERT_FALSE(route.empty()) << "no way out of the town";
        walk(route, [&] { return Client::get().getPlayerPosition().zone != town; });
        // The server may still place it on the town's side for a moment.
        ASSERT_TRUE(game.frameUntil(
            [&] { return Client::get().getPlayerPosition().zone != town && standsOnBuiltLevel(); }, 2400))
            << "the character did not leave the town: it stands on level "
            << Client::get().getPlayerPosition().zone << " (the server's " << player->getPosition().zone
            << ")\n"
            << game.logTail(12);
    }

    // The first level discovered lifts the new character a level; the line
    // is in the message log at the screen's lower left.
    {
        ASSERT_TRUE(
            game.frameUntil([&] { return player->getStat(toIndex(CharacterStat::Level)) >= 2; }, 1200))
            << "no level-up";
        EXPECT_TRUE(game.frameUntil([] { return logged("level 2"); }, 600)) << "the level-up line";
        EXPECT_GT(logTextPixels(game.shot()), 20) << "the log's text";
    }

    const int beyond = Client::get().getPlayerPosition().zone;

    // ---- The level's gate: the first use activates it, the next carries
    // the character home to the town.
    auto gateOn = [](int zone, const std::function<bool(const Gate&)>& test) {
        for (int i = 0; i < Game::kMaxEntities; ++i) {
            const auto* g = dynamic_cast<const Gate*>(Game::get().getEntity(i));
            if (g && g->getPosition().zone == zone && test(*g)) {
                return i;
            }
        }
        return -1;
    };
    // Back on its feet at the stone after a death, and out over the town's
    // edge to the level again. The server sets the character at the stone
    // at once; the client's own position follows with the next state, and
    // the way out is walked from there.
    auto riseAndReturn = [&] {
        if (!game.frameUntil([] { return menuActive("PlayerDead"); }, 120)) {
            return false;
        }
        clickWidget("PlayerDead", "Resurrect");
        if (!game.frameUntil(
                [&] {
                    return player->isAlive() && Client::get().getPlayerPosition().zone == town &&
                           standsOnBuiltLevel();
                },
                2400)) {
            return false;
        }
        walk(routeToLevelEdge(Client::get().getPlayerPosition(), side),
             [&] { return Client::get().getPlayerPosition().zone != town; });
        return game.frameUntil(
            [&] { return Client::get().getPlayerPosition().zone == beyond && standsOnBuiltLevel(); }, 2400);
    };
    // The level's monsters may kill the character on its way to the gate:
    // then it rises and walks out again.
    auto reachGate = [&](int gate, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!player->isAlive() && !riseAndReturn()) {
                std::printf("the character did not rise and walk out again: it stands on level %d (the "
                            "server's %d), alive %d\n",
                            Client::get().getPlayerPosition().zone, player->getPosition().zone,
                            player->isAlive() ? 1 : 0);
                return false;
            }
            if (approach(
                    gate, [&] { return done() || !player->isAlive(); }, 6000) &&
                done()) {
                return true;
            }
            const ZonePosition at = player->getPosition();
            std::printf("on the way to the gate: %s at %d %.0f %.0f\n",
                        player->isAlive() ? "still" : "killed", at.zone, at.x, at.y);
            std::fflush(stdout);
        }
        return false;
    };
    {
        const int gate = gateOn(beyond, [](const Gate& g) { return g.getKind() == Gate::kLevelGate; });
        ASSERT_GE(gate, 0) << "the level has no gate";
        auto activated = [&] {
            const GateRecord* r = player->getGates().find(World::get().getWorldSize()->entryId, beyond);
            return r && r->activated;
        };
        EXPECT_FALSE(activated());
        ASSERT_TRUE(reachGate(gate, activated)) << "the gate was not activated";
        // A blow may fell it just as the gate woke.
        if (!player->isAlive()) {
            ASSERT_TRUE(riseAndReturn()) << "the character did not come back to the level";
        }
        EXPECT_TRUE(game.frameUntil([] { return logged("Gate activated!"); }, 60)) << "the gate's line";
        EXPECT_GT(logTextPixels(game.shot(false, "gate.png")), 20) << "the log's text";
        EXPECT_EQ(Client::get().getPlayerPosition().zone, beyond) << "the first use only activates it";
    }

    // ---- The gate's next use carries the character home to the town.
    {
        const int gate = gateOn(beyond, [](const Gate& g) { return g.getKind() == Gate::kLevelGate; });
        ASSERT_TRUE(reachGate(gate, [&] {
            return player->isAlive() && Client::get().getPlayerPosition().zone == town;
        })) << "the gate did not carry the character home";
        EXPECT_TRUE(player->isAlive()) << "home through the gate, not the stone";
        ASSERT_TRUE(game.frameUntil(standsOnBuiltLevel, 2400));
    }

    // ---- The house gate: its world map lists the activated gate, whose
    // label takes the character back to that level.
    {
        const int houseGate =
            gateOn(town, [&](const Gate& g) { return g.getCovenantIndex() == ownCovenant; });
        ASSERT_GE(houseGate, 0) << "no gate at the house";
        ASSERT_TRUE(approach(houseGate, [] {
            return WorldMap::get().isShown() && WorldMap::get().isAtGate();
        })) << "the world map did not open at the gate";
        game.frame();
        const Picture shot = game.shot(false, "world-map.png");
        const MapLabel* label = nullptr;
        for (const MapLabel& l : WorldMap::get().getLabels()) {
            // The activated gate's label carries its place in the gate
            // list; the level's connections are drawn as gates too.
            if (l.kind == MapLabel::Gate && l.position.zone == beyond && l.target >= 0) {
                label = &l;
            }
        }
        ASSERT_NE(label, nullptr) << "the activated gate is not on the map";
        const Vec2 p = WorldMap::get().screenPointOf(label->position);
        expectColour(pixelAt(shot, static_cast<int>(p.x), static_cast<int>(p.y)),
                     static_cast<int>(label->colour[0] * 255.0f), static_cast<int>(label->colour[1] * 255.0f),
                     static_cast<int>(label->colour[2] * 255.0f), "the gate's mark on the map");
        game.moveTo(static_cast<int>(p.x), static_cast<int>(p.y));
        // The mouse over it enlarges it (the hover), and names it.
        ASSERT_GE(WorldMap::get().getHoveredLabel(), 0);
        EXPECT_EQ(WorldMap::get().getLabels()[static_cast<size_t>(WorldMap::get().getHoveredLabel())].target,
                  label->target)
            << "the gate's label under the mouse";
        // The mouse back on the house's own mark, then moved to the gate
        // and pressed before a frame is drawn: the press is the gate's. It
        // went by the mark hovered last, the house's, which closed the map
        // with no travel and no word.
        const MapLabel* house = nullptr;
        for (const MapLabel& l : WorldMap::get().getLabels()) {
            if (l.kind == MapLabel::Covenant && l.target == ownCovenant) {
                house = &l;
            }
        }
        ASSERT_NE(house, nullptr) << "the house is not on the map";
        const Vec2 home = WorldMap::get().screenPointOf(house->position);
        game.moveTo(static_cast<int>(home.x), static_cast<int>(home.y));
        const int hovered = WorldMap::get().getHoveredLabel();
        ASSERT_GE(hovered, 0);
        ASSERT_EQ(WorldMap::get().getLabels()[static_cast<size_t>(hovered)].kind, MapLabel::Covenant)
            << "the house's mark under the mouse";
        game.clickNow(static_cast<int>(p.x), static_cast<int>(p.y), SDL_BUTTON_RIGHT);
        ASSERT_TRUE(game.frameUntil(
            [&] { return Client::get().getPlayerPosition().zone == beyond && standsOnBuiltLevel(); }, 2400))
            << "the map's gate did not carry the character\n"
            << game.logTail(10);
        EXPECT_FALSE(WorldMap::get().isShown());
    }

    // Where the last fight's monster fell, and its number.
    ZonePosition fightSpot{};
    int lastFoe = -1;

    // ---- A fight: the nearest enemy, walked towards with clicks on the
    // ground and attacked with a click on it, its health bar drawn over it;
    // each fight ends with one of them dead. A monster may fall before it
    // strikes: then the next one, up to four.
    {
        // Struck: the character's health fell between two frames of a fight
        // (it may come in hurt and healing, so its first health is no mark).
        int lastHealth = player->getHealth();
        bool struck = false;
        bool barSeen = false;
        // Places walked towards until a monster shows within reach; one met
        // nowhere on the way to a place sends the walk on to the next.
        const ZonePosition goals[] = {{0, 2048.0f, 2048.0f}, {0, 1024.0f, 1024.0f}, {0, 3072.0f, 1024.0f},
                                      {0, 1024.0f, 3072.0f}, {0, 3072.0f, 3072.0f}, {0, 2048.0f, 1024.0f},
                                      {0, 1024.0f, 2048.0f}, {0, 3072.0f, 2048.0f}};
        int fights = 0;
        for (int place = 0; place < 8 && fights < 4 && !(struck && barSeen) && player->isAlive(); ++place) {
            Actor* foe = nullptr;
            const ZonePosition from = Client::get().getPlayerPosition();
            ZonePosition goal = goals[place];
            goal.zone = from.zone;
            // A hidden one is passed by: no click picks it until it comes out
            // (then it is the nearest, or it strikes first).
            walk(routeToPoint(from, goal), [&] {
                foe = nearestFoe(*player, 600.0f, true);
                return foe != nullptr;
            });
            if (!foe) {
                continue;
            }
            ++fights;
            const int foeNumber = foe->getEntityNumber();
            lastFoe = foeNumber;
            int frames = 0;
            // Neither the character nor the monster's health moved for a
            // while: the attack did not take (a click met another, or the
            // monster stepped aside), and a step towards it starts afresh.
            int stuck = 0;
            ZonePosition lastAt = Client::get().getPlayerPosition();
            int lastFoeHealth = foe->getHealth();
            // Why no click picked it, counted per check; the steps aside.
            std::map<std::string, int> misses;
            int asides = 0;
            const bool ended = game.frameUntil(
                [&] {
                    auto* target = dynamic_cast<Actor*>(Game::get().getEntity(foeNumber));
                    if (!target || !target->isAlive() || !player->isAlive()) {
                        return true;
                    }
                    struck = struck || player->getHealth() < lastHealth;
                    lastHealth = player->getHealth();
                    if (++frames % 10 != 0 || readHelpTopic()) {
                        return false;
                    }
                    const ZonePosition at = Client::get().getPlayerPosition();
                    const bool still = at.zone == lastAt.zone && at.x == lastAt.x && at.y == lastAt.y &&
                                       target->getHealth() == lastFoeHealth;
                    stuck = still ? stuck + 1 : 0;
                    lastAt = at;
                    lastFoeHealth = target->getHealth();
                    // Aimed at the monster as drawn: the server's may be a
                    // slow frame ahead of it.
                    const Aim a = aim(foeNumber);
                    if (!a.picks) {
                        ++misses[a.why];
                    }
                    int x = a.x, y = a.y;
                    if (stuck < 10 && a.picks) {
                        if (!barSeen) {
                            barSeen =
                                redBarIn(game.shot(false, "fight.png"), x - 40, y - 128, x + 40, y + 12, 12);
                        }
                        // One click on it: the attack goes on by itself, a
                        // new click would start the swing again. The shot
                        // took a frame: aimed afresh.
                        if (Client::get().getLocalPlayer()->getTargetEntityNumber(true) != foeNumber &&
                            aimAt(foeNumber, x, y)) {
                            game.clickNow(x, y);
                        }
                        return false;
                    }
                    stuck = 0;
                    const Vec2 local = ZonePosition::getLocal(target->getPosition(), at);
                    const float d = std::max(1.0f, std::hypot(local.x - at.x, local.y - at.y));
                    const Vec2 along{(local.x - at.x) / d, (local.y - at.y) / d};
                    // Covered, or hidden from clicks: a walk past it would
                    // press the character against it for good. A step to
                    // one side of it, then the other, moves the monster
                    // that follows out from behind the other and brings the
                    // character within its sight.
                    if (a.cover >= 0 || a.unclickable) {
                        const float side = (++asides % 2 == 0 ? 1.0f : -1.0f) * 80.0f;
                        ZonePosition beside = target->getPosition();
                        beside.addOffset(-along.y * side, along.x * side);
                        const Vec2 q = Client::get().worldToScreen(beside, true);
                        if (q.x > 40 && q.x < 600 && q.y > 60 && q.y < 420) {
                            game.click(static_cast<int>(q.x), static_cast<int>(q.y));
                            return false;
                        }
                    }
                    ZonePosition toward = at;
                    toward.addOffset(along.x * 160.0f, along.y * 160.0f);
                    const Vec2 q = groundPoint(Client::get().worldToScreen(toward, true));
                    game.click(static_cast<int>(q.x), static_cast<int>(q.y));
                    return false;
                },
                8000);
            if (!ended) {
                const auto* target = dynamic_cast<const Actor*>(Game::get().getEntity(foeNumber));
                const Aim a = aim(foeNumber);
                std::string missed;
                for (const auto& [why, count] : misses) {
                    missed += formatString("\n  %d checks: %s", count, why.c_str());
                }
                FAIL() << "the fight did not end: " << (target ? target->getName() : std::string("?"))
                       << " at "
                       << (target ? ZonePosition::distanceTo(target->getPosition(), player->getPosition())
                                  : -1.0f)
                       << " units with " << (target ? target->getHealth() : 0)
                       << " health, the character's target "
                       << Client::get().getLocalPlayer()->getTargetEntityNumber(true) << " (the monster is "
                       << foeNumber << ", its target "
                       << (target && target->getTarget() ? target->getTarget()->getEntityNumber() : -1)
                       << "), its action " << Client::get().getLocalPlayer()->action << "; "
                       << (a.picks ? "a click on it would pick it" : "no click picks it: " + a.why + a.detail)
                       << "; the checks that found no point:" << (missed.empty() ? " none" : missed) << "\n"
                       << game.logTail(10);
            }
            if (const Entity* fallen = Game::get().getEntity(foeNumber)) {
                fightSpot = fallen->getPosition();
            } else {
                fightSpot = player->getPosition();
            }
            struck = struck || player->getHealth() < lastHealth;
            lastHealth = player->getHealth();
        }
        ASSERT_GT(fights, 0) << "no monster on the level beyond the town";
        EXPECT_TRUE(struck) << "the monsters fought back";
        EXPECT_TRUE(barSeen) << "a health bar over the monster";
    }

    // ---- Loot: what lies on the ground near the character (the fight's
    // kill drops through the monster's own loot path when it left nothing),
    // its name shown with Alt held, picked up with a click; then in the bag
    // on the server and in the client's copy of it.
    auto groundItemNear = [&](const ZonePosition& at, float range) {
        int best = -1;
        float bestDistance = range;
        for (int i = 0; i < Game::kMaxEntities; ++i) {
            const auto* ground = dynamic_cast<const ItemGround*>(Game::get().getEntity(i));
            const Item* item = ground ? ground->getGroundItem() : nullptr;
            // A soul stone a death left is the character's own, not loot.
            if (!item || ground->isItemTaken() || ground->getPosition().zone != at.zone ||
                item->getEntryType() != toIndex(DatabaseEntryType::Item) || item->getBool("Bound")) {
                continue;
            }
            const float d = ZonePosition::distanceTo(ground->getPosition(), at);
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    };
    bool looted = false;
    auto pickUpLoot = [&](const ZonePosition& dropAt, int monster) {
        int loot = groundItemNear(player->getPosition(), 250.0f);
        int draws = 0;
        for (; draws < 40 && loot < 0; ++draws) {
            auto* fallen = dynamic_cast<Actor*>(monster >= 0 ? Game::get().getEntity(monster) : nullptr);
            if (fallen && !fallen->isAlive() && Game::get().hooks().dropMonsterLoot) {
                Game::get().hooks().dropMonsterLoot(fallen, 1.0f, 0, 0.0f, 0.0f);
            } else {
                SpawnSystem::get().dropRandomItemAt(nullptr, dropAt);
            }
            loot = groundItemNear(dropAt, 250.0f);
        }
        ASSERT_GE(loot, 0) << "nothing dropped";
        // Shown, and faded in far enough to take a label.
        ASSERT_TRUE(game.frameUntil(
            [&] {
                const EntityClient* shown = GameClient::get().getEntity(loot);
                return shown && shown->isHintTarget(true);
            },
            240))
            << "the loot is not shown";
        const Item* item = static_cast<const ItemGround*>(Game::get().getEntity(loot))->getGroundItem();
        const std::string name = item->getName();
        // A character still walking where the fight sent it carries the
        // camera, and the label with it, further with each slow frame: it
        // comes to rest first.
        game.frameUntil([] { return !Client::get().getLocalPlayer()->hasDestination(); }, 240);
        const EntityClient* mirror = GameClient::get().getEntity(loot);
        ASSERT_NE(mirror, nullptr) << "the loot is not shown";
        const Vec2 at = Client::get().worldToScreen(mirror->getPosition(), true);
        const int lx = static_cast<int>(at.x), ly = static_cast<int>(at.y);
        ASSERT_TRUE(lx > 20 && lx < 620 && ly > 40 && ly < 440) << "the loot lies off the screen";
        // The mouse on bare ground, over no entity and no window, so that
        // no hover box shows: one shot without Alt, one with it held.
        const int groundX = lx < 320 ? 560 : 80;
        int groundY = -1;
        for (int y : {300, 260, 340, 220, 120}) {
            game.moveTo(groundX, y);
            if (!Client::get().getHoverEntity() && !UISystem::get().isMouseOverMenu()) {
                groundY = y;
                break;
            }
        }
        ASSERT_GE(groundY, 0) << "no bare ground to rest the mouse on";
        const Picture without = game.shot();
        game.send(SDL_SCANCODE_LALT, true);
        // Let go on every way out, a failed check's too: held on, it would
        // show every label in the shots that follow.
        struct AltHeld {
            WindowedGame& game;
            bool held = true;
            void release()
            {
                if (held) {
                    held = false;
                    game.send(SDL_SCANCODE_LALT, false);
                }
            }
            ~AltHeld() { release(); }
        } alt{game};
        const Picture with = game.shot(false, "loot.png");
        // Where the interface places the item's label (asked of it with the
        // mouse's point alone, no frame between): the box's edges.
        auto* help = dynamic_cast<UIHelp*>(UISystem::get().getHelpWidget());
        ASSERT_NE(help, nullptr);
        auto labelAt = [&](int x, int y) {
            Input::get().setMousePosition(x, y);
            return x >= 0 && x < 640 && y >= 0 && y < 480 && help->findLabelAtMouse() == loot;
        };
        // Anywhere on the screen: labels step aside for each other, up,
        // down or right.
        auto findLabel = [&](int& x, int& y) {
            int mouseX = 0, mouseY = 0;
            Input::get().getMousePosition(mouseX, mouseY);
            bool found = false;
            for (int sy = 0; sy < 480 && !found; sy += 3) {
                for (int sx = 0; sx < 640 && !found; sx += 6) {
                    if (labelAt(sx, sy)) {
                        x = sx;
                        y = sy;
                        found = true;
                    }
                }
            }
            Input::get().setMousePosition(mouseX, mouseY);
            return found;
        };
        int labelX = -1, labelY = -1;
        if (!findLabel(labelX, labelY)) {
            const EntityClient* shown = GameClient::get().getEntity(loot);
            FAIL() << "no label of " << name << " under Alt; the loot "
                   << (shown && shown->isHintTarget(true) ? "is" : "is not") << " labelled, at " << lx << ", "
                   << ly << " before the shots";
        }
        int left = labelX, right = labelX, top = labelY, bottom = labelY;
        while (labelAt(left - 1, labelY)) {
            --left;
        }
        while (labelAt(right + 1, labelY)) {
            ++right;
        }
        const int middle = (left + right) / 2;
        while (labelAt(middle, top - 1)) {
            --top;
        }
        while (labelAt(middle, bottom + 1)) {
            ++bottom;
        }
        Input::get().setMousePosition(groundX, groundY);
        // One line of text: the name, not the hover box's hints.
        EXPECT_LT(bottom - top, 30) << "a label of one line";
        EXPECT_GT(right - left, 20);
        // Over whatever the shot without Alt shows there (ground, the
        // character): a black box with the name's letters lit in it.
        EXPECT_GT(differingShare(with, without, left, top, right + 1, bottom + 1), 0.3) << "the label drawn";
        int dark = 0, letters = 0, all = 0;
        for (int y = top + 4; y <= bottom - 4; ++y) {
            for (int x = left + 4; x <= right - 4; ++x, ++all) {
                const uint8_t* c = pixelAt(with, x, y);
                const uint8_t* b = pixelAt(without, x, y);
                dark += std::max({c[0], c[1], c[2]}) < 16 ? 1 : 0;
                const bool changed =
                    std::abs(c[0] - b[0]) + std::abs(c[1] - b[1]) + std::abs(c[2] - b[2]) > 24;
                letters += changed && std::max({c[0], c[1], c[2]}) > 170 ? 1 : 0;
            }
        }
        EXPECT_GT(dark, all / 2) << "the label's black ground";
        EXPECT_GT(letters, all / 20) << "the name's letters";
        // A left click on the label, Alt still held, picks it up. Labels
        // step aside for each other and follow the camera, so while the
        // character stands still short of it the label is found again where
        // it is now and clicked there.
        game.clickNow(middle, (top + bottom) / 2);
        // A character that keeps moving without taking it (its click met
        // something else on the way) is aimed again now and then too.
        int aims = 1, still = 0, sinceAim = 0;
        ZonePosition last = Client::get().getPlayerPosition();
        const bool taken = game.frameUntil(
            [&] {
                if (Game::get().getEntity(loot) == nullptr || !player->isAlive()) {
                    return true;
                }
                if (readHelpTopic()) {
                    return false;
                }
                const ZonePosition at = Client::get().getPlayerPosition();
                still = at.zone == last.zone && at.x == last.x && at.y == last.y ? still + 1 : 0;
                last = at;
                if (still < 20 && ++sinceAim < 200) {
                    return false;
                }
                still = 0;
                sinceAim = 0;
                int x = 0, y = 0;
                if (findLabel(x, y)) {
                    ++aims;
                    game.clickNow(x, y);
                }
                return false;
            },
            600);
        alt.release();
        ASSERT_TRUE(taken) << "the loot was not picked up after " << aims << " clicks on its label";
        if (!player->isAlive()) {
            // Another monster felled it on its way to the loot: the death
            // below takes it to the stone, where it loots instead.
            std::printf("killed on the way to %s\n", name.c_str());
            return;
        }
        int group = -1, place = -1;
        for (int g = 0; g < kInventoryGroupCount && group < 0; ++g) {
            const InventoryGroup* held = player->getInventoryGroup(g);
            const int found = held ? held->findItem(item) : -1;
            group = found >= 0 ? g : -1;
            place = found;
        }
        if (group < 0) {
            // Stacked onto one of its kind already carried.
            for (int g = 0; g < kInventoryGroupCount && group < 0; ++g) {
                const InventoryGroup* held = player->getInventoryGroup(g);
                for (int i = 0; held && i < held->getSize() && group < 0; ++i) {
                    if (held->getItem(i) && held->getItem(i)->getName() == name) {
                        group = g;
                        place = i;
                    }
                }
            }
        }
        ASSERT_GE(group, 0) << name << " is not in the character's bag";
        EXPECT_TRUE(game.frameUntil(
            [&] {
                const ItemBase* copy = Client::get().getLocalPlayer()->getItem(group, place);
                return copy && copy->getName() == name;
            },
            120))
            << name << " is not in the client's bag";
        std::printf("picked up %s %s (%d drops caused), its label %d x %d: %d of %d black, %d lit\n",
                    name.c_str(), player->getPosition().zone == town ? "at the stone" : "where the fight was",
                    draws, right - left + 1, bottom - top + 1, dark, all, letters);
        looted = true;
    };
    if (player->isAlive()) {
        pickUpLoot(fightSpot, lastFoe);
    }

    // ---- Death: a monster's last blows (dealt through the server's own
    // damage when the fight left the character standing), then the death
    // window's Resurrect at the covenant's stone.
    {
        if (player->isAlive()) {
            player->takeDamage(player->getHealth() + 10, nullptr);
        }
        ASSERT_TRUE(game.frameUntil([] { return menuActive("PlayerDead"); }, 120)) << "no death window";
        game.waitForLoads();
        const Picture shot = game.shot(false, "death.png");
        expectColour(pixelAt(shot, 205, 240), 26, 29, 41, "the death window's panel");
        clickWidget("PlayerDead", "Resurrect");
        ASSERT_TRUE(game.frameUntil([&] { return player->isAlive() && !menuActive("PlayerDead"); }, 600))
            << "not resurrected\n"
            << game.logTail(8);
        // The client's own position follows the server's with the next state.
        ASSERT_TRUE(game.frameUntil(
            [&] {
                return standsOnBuiltLevel() &&
                       Client::get().getPlayerPosition().zone == player->getPosition().zone;
            },
            2400));
        EXPECT_EQ(Client::get().getPlayerPosition().zone, town) << "back at the stone in the town";
        const Entity* stone = Game::get().getCovenant(ownCovenant)->getLifestone();
        ASSERT_NE(stone, nullptr);
        EXPECT_LT(ZonePosition::distanceTo(player->getPosition(), stone->getPosition()), 400.0f)
            << "beside the stone";
    }
    // The fight cost the character's life before it could loot: something
    // lies beside it at the stone instead.
    if (!looted) {
        pickUpLoot(player->getPosition(), -1);
    }

    // ---- An offer: a computer covenant's trade (up to ten of its crystals
    // for five gold), sent through its own offer path with terms both sides
    // can meet as play left them, answered with Accept on the trade-request
    // page that the relations key opens while it waits.
    {
        // The computer covenant with the most crystals pays, one not at
        // war with the player's when play left one so: a longer walk gives
        // a covenant time to go to war on everyone, and such an offer was
        // seen never to reach the client.
        Covenant* own = Game::get().getCovenant(ownCovenant);
        ASSERT_NE(own, nullptr);
        auto hostile = [&](const ActorCovenant& c) {
            const int state = c.getRelationState(own->index);
            return state == toIndex(CovenantTreaty::War) || state == toIndex(CovenantTreaty::Raid);
        };
        PlayerCovenantClient* mirror = Client::get().getPlayerCovenant();
        ASSERT_NE(mirror, nullptr);
        // The game runs on while the offer waits: the covenant may withdraw
        // it (a war or a raid it starts on the player's covenant, or an offer
        // of its own in its place), more often on a slow machine where the
        // screens take longer. A withdrawn offer is made again, the covenant
        // chosen again as play left them.
        constexpr int kOfferAttempts = 4;
        ActorCovenant* other = nullptr;
        int paid = 0;
        int crystals = 0;
        int goldBefore = 0;
        bool answered = false;
        for (int attempt = 0; attempt < kOfferAttempts && !answered; ++attempt) {
            other = nullptr;
            for (int i = 0; i < Game::get().getCovenantCount(); ++i) {
                auto* c = dynamic_cast<ActorCovenant*>(Game::get().getCovenant(i));
                if (!c || c->destroyed) {
                    continue;
                }
                const bool better =
                    !other || (hostile(*other) && !hostile(*c)) ||
                    (hostile(*other) == hostile(*c) && c->stats.get(toIndex(CovenantStat::Money)) >
                                                           other->stats.get(toIndex(CovenantStat::Money)));
                if (better) {
                    other = c;
                }
            }
            ASSERT_NE(other, nullptr);
            auto withdrawn = [&] { return other->getPendingOffer(own->index).offer.terms.empty(); };
            paid = std::clamp(other->stats.get(toIndex(CovenantStat::Money)) / 2, 1, 10);
            TradeOffer trade;
            trade.type = 0;
            trade.addEntry(toIndex(TradeTermKind::TermCrystals), paid, 0);
            trade.addEntry(toIndex(TradeTermKind::TermGold), 5, 1);
            ASSERT_TRUE(trade.canBeFulfilled(other, own)) << other->stats.get(toIndex(CovenantStat::Money))
                                                          << " crystals against " << gold(*player) << " gold";
            crystals = own->stats.get(toIndex(CovenantStat::Money));
            goldBefore = gold(*player);
            const int accepted = GameClient::get().getDiplomacyResultCount(
                toIndex(CovenantResponse::TradeAcceptedConfirmation));
            const int expired =
                GameClient::get().getDiplomacyResultCount(toIndex(CovenantResponse::OfferExpired));
            std::printf("offer: %d of %s's %d crystals for 5 of %d gold\n", paid, other->getName().c_str(),
                        other->stats.get(toIndex(CovenantStat::Money)), goldBefore);
            other->sendOffer(own, trade);
            // Waited for as the client holds it: an offer another covenant
            // made while play went on may wait beside it.
            auto offerWaits = [&] {
                const PlayerCovenantClient::PendingOffer* offer = mirror->getPendingOffer(other->index);
                return offer && !offer->entries.empty();
            };
            const bool reached = game.frameUntil([&] { return offerWaits() || withdrawn(); }, 120);
            if (reached && !offerWaits() && withdrawn()) {
                std::printf("offer of %s withdrawn before it reached the client; made again\n",
                            other->getName().c_str());
                continue;
            }
            ASSERT_TRUE(reached && offerWaits())
                << "the offer did not reach the client; the first offer waiting is "
                << mirror->findPendingOffer() << "'s, " << other->index << " sent it\n"
                << game.logTail(12);
            // The relations key opens the first offer waiting: one of a
            // covenant listed before it is turned down first.
            for (int tries = 0; tries < Game::get().getCovenantCount() &&
                                mirror->findPendingOffer() != other->index && !withdrawn();
                 ++tries) {
                game.key(SDL_SCANCODE_R);
                ASSERT_TRUE(menuActive("RelationsTradeRequest"))
                    << "the relations key opens the waiting offer";
                const int first = mirror->findPendingOffer();
                std::printf("offer of covenant %d turned down\n", first);
                clickWidget("RelationsTradeRequest", "Reject");
                EXPECT_TRUE(game.frameUntil([&] { return mirror->findPendingOffer() != first; }, 60))
                    << "the offer turned down still waits";
                for (int i = 0; i < 3 && menuActive("CovenantRelations"); ++i) {
                    game.key(SDL_SCANCODE_ESCAPE);
                }
                // Off the Reject button, which would show lit under it.
                game.moveTo(160, 40);
            }
            if (withdrawn()) {
                std::printf("offer of %s withdrawn while others were turned down; made again\n",
                            other->getName().c_str());
                continue;
            }
            ASSERT_TRUE(offerWaits()) << "the offer went from the client while the covenant holds it";
            game.key(SDL_SCANCODE_R);
            ASSERT_TRUE(menuActive("CovenantRelations"));
            ASSERT_TRUE(menuActive("RelationsTradeRequest")) << "the relations key opens the waiting offer";
            ASSERT_EQ(mirror->findPendingOffer(), other->index) << "the offer shown";
            game.waitForLoads();
            const Picture shot = game.shot(false, "offer.png");
            expectColour(pixelAt(shot, 125, 404), 28, 36, 62, "the Accept button");
            expectColour(pixelAt(shot, 235, 404), 28, 36, 62, "the Reject button");
            std::array<int, kCovenantResponseCount> resultsBefore{};
            for (int r = 0; r < kCovenantResponseCount; ++r) {
                resultsBefore[static_cast<size_t>(r)] = GameClient::get().getDiplomacyResultCount(r);
            }
            clickWidget("RelationsTradeRequest", "Accept");
            auto resultCame = [&](CovenantResponse r, int before) {
                return GameClient::get().getDiplomacyResultCount(toIndex(r)) > before;
            };
            ASSERT_TRUE(game.frameUntil(
                [&] {
                    return resultCame(CovenantResponse::TradeAcceptedConfirmation, accepted) ||
                           (resultCame(CovenantResponse::OfferExpired, expired) && withdrawn());
                },
                120))
                << "no answer to the accepted offer; the answers that came instead:" <<
                [&] {
                    std::string came;
                    for (int r = 0; r < kCovenantResponseCount; ++r) {
                        const int n = GameClient::get().getDiplomacyResultCount(r) -
                                      resultsBefore[static_cast<size_t>(r)];
                        if (n > 0) {
                            came += " " + getCovenantResponseName(r) + " x" + std::to_string(n);
                        }
                    }
                    return came.empty() ? std::string(" none") : came;
                }()
                << "; the offer " << (offerWaits() ? "still waits" : "is gone") << " in the client, "
                << (withdrawn() ? "gone" : "still pending") << " with the covenant\n"
                << game.logTail(12);
            answered = resultCame(CovenantResponse::TradeAcceptedConfirmation, accepted);
            if (!answered) {
                // Expired while the window was open: nothing was paid.
                std::printf("offer of %s withdrawn before the Accept; made again\n",
                            other->getName().c_str());
                EXPECT_EQ(own->stats.get(toIndex(CovenantStat::Money)), crystals) << "no crystals came";
                EXPECT_EQ(gold(*player), goldBefore) << "no gold went";
                for (int i = 0; i < 3 && menuActive("CovenantRelations"); ++i) {
                    game.key(SDL_SCANCODE_ESCAPE);
                }
                game.moveTo(160, 40);
            }
        }
        ASSERT_TRUE(answered) << "every one of " << kOfferAttempts
                              << " offers was withdrawn before its answer";
        EXPECT_EQ(own->stats.get(toIndex(CovenantStat::Money)), crystals + paid) << "the crystals came";
        EXPECT_EQ(gold(*player), goldBefore - 5) << "the gold went";
        EXPECT_FALSE(GameClient::get().getDiplomacyResponseText().empty()) << "their answer is shown";
        game.key(SDL_SCANCODE_ESCAPE);
        EXPECT_FALSE(menuActive("CovenantRelations"));
    }

    // ---- A recruit: one who would join, clicked in the town, taken into the
    // covenant with its window's "to the covenant". Wanderers come with
    // time: one's arrival is caused through the server's own spawning, a few
    // steps from the character.
    {
        Covenant* own = Game::get().getCovenant(ownCovenant);
        int recruit = -1;
        {
            Actor* actor = SpawnSystem::get().spawnPotentialRecruit(town, 1);
            ASSERT_NE(actor, nullptr);
            ZonePosition at = player->getPosition();
            at.addOffset(90.0f, 40.0f);
            ZonePosition spot;
            Game::get().findFreeSpotNear(at, 5, spot, actor, true);
            actor->setPosition(spot);
            actor->setSecondaryPosition(spot);
            recruit = Game::get().addEntity(actor);
            if (recruit < 0) {
                delete actor;
            }
            ASSERT_GE(recruit, 0) << "no room for a wanderer";
        }
        const int before = own->getRecruitCount();
        ASSERT_TRUE(approach(recruit, [] { return menuActive("NpcPotentialRecruitMenu"); }))
            << "the recruit window did not open";
        EXPECT_TRUE(menuActive("Recruit"));
        // The window opens as the character reaches the candidate; the
        // server's preview of it comes with the next state message.
        {
            int frames = 0;
            ASSERT_TRUE(game.frameUntil(
                [&] {
                    const PlayerCovenantClient* mirror = Client::get().getPlayerCovenant();
                    ++frames;
                    return mirror && mirror->recruitCandidate &&
                           mirror->recruitCandidate->entityNumber == recruit;
                },
                120))
                << "no preview of the candidate on the client";
            std::printf("the recruit's preview came %d frames after its window\n", frames - 1);
        }
        game.waitForLoads();
        {
            // Its panel beside the talk, and a skill icon in each place of
            // the skills the server's candidate has, the place after them
            // empty (drawn black).
            const Picture shot = game.shot(false, "recruit.png");
            const Vec2 at = UISystem::get().findMenu("Recruit")->getPosition();
            expectColour(pixelAt(shot, static_cast<int>(at.x) + 150, static_cast<int>(at.y) + 60), 26, 29, 41,
                         "the recruit window's panel");
            const auto* candidate = dynamic_cast<const Actor*>(Game::get().getEntity(recruit));
            ASSERT_NE(candidate, nullptr);
            const std::vector<SkillBase*>& skills = candidate->getSkillList()->getSkills();
            ASSERT_FALSE(skills.empty()) << "a recruit without skills";
            // The client's preview behind the window lists the same skills.
            const RecruitBase* preview = UISystem::get().getClientView()->getSelectedRecruit();
            ASSERT_NE(preview, nullptr) << "no recruit preview on the client";
            const std::vector<SkillDefinition*> definitions = GameData::get().getSkillDefinitionList();
            for (size_t n = 0; n <= skills.size(); ++n) {
                const int id = preview->getSkill(static_cast<int>(n));
                if (n == skills.size()) {
                    EXPECT_LT(id, 0) << "a skill past the candidate's in the preview";
                    break;
                }
                const DatabaseEntry* entry = id >= 0 ? Database::get().getEntryByIndex(id) : nullptr;
                const int index = entry ? GameData::get().findSkillIndex(entry->getName()) : -1;
                ASSERT_TRUE(index >= 0 && index < static_cast<int>(definitions.size()))
                    << "skill " << n << " of the preview";
                EXPECT_EQ(definitions[static_cast<size_t>(index)], skills[n]->getDefinition())
                    << "skill " << n << " of the preview";
            }
            // In the shot: an icon is lit and of many colours; an empty
            // place is black.
            auto place = [&](size_t n, int& lit, int& colours) {
                UIWidget* slot = widgetOf("Recruit", ("Skill" + std::to_string(n)).c_str());
                lit = colours = -1;
                if (!slot) {
                    return false;
                }
                const Vec2 icon = slot->getScreenPosition();
                std::vector<int> seen;
                int all = 0;
                lit = 0;
                for (int y = 3; y < static_cast<int>(slot->getSize().y) - 3; ++y) {
                    for (int x = 3; x < static_cast<int>(slot->getSize().x) - 3; ++x, ++all) {
                        const uint8_t* c =
                            pixelAt(shot, static_cast<int>(icon.x) + x, static_cast<int>(icon.y) + y);
                        lit += std::max({c[0], c[1], c[2]}) > 40 ? 1 : 0;
                        seen.push_back((c[0] >> 5) << 6 | (c[1] >> 5) << 3 | (c[2] >> 5));
                    }
                }
                std::sort(seen.begin(), seen.end());
                colours = static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
                lit = all ? lit * 100 / all : 0;
                return true;
            };
            for (size_t n = 0; n <= skills.size(); ++n) {
                int lit = 0, colours = 0;
                ASSERT_TRUE(place(n, lit, colours)) << "the recruit window has no skill place " << n;
                std::printf("recruit skill place %zu: %d %% lit, %d colours\n", n, lit, colours);
                if (n < skills.size()) {
                    EXPECT_GT(lit, 30) << "the icon of " << skills[n]->getDefinition()->name;
                    EXPECT_GT(colours, 6) << "the icon of " << skills[n]->getDefinition()->name;
                } else {
                    EXPECT_LT(lit, 5) << "the place after the last skill is empty";
                }
            }
        }
        clickWidget("Recruit", "ToCovenant");
        ASSERT_TRUE(game.frameUntil([&] { return own->isMember(Game::get().getEntity(recruit)); }, 120))
            << "nobody was recruited\n"
            << game.logTail(8);
        EXPECT_EQ(own->getRecruitCount(), before + 1);
        closeTalk();
    }
    const int recruits = Game::get().getCovenant(ownCovenant)->getRecruitCount();
    EXPECT_GT(recruits, 0);

    // ---- The quest and relations screens open on their keys.
    game.key(SDL_SCANCODE_Q);
    EXPECT_TRUE(menuActive("Quests"));
    // A title, a row for each quest held (the one handed in leaves none), and
    // the skip button only with its label.
    {
        const UIWidget* title = widgetOf("Quests", "Title");
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->isVisible() && title->getTextValue() == "$$Quests$$");
        auto* rows = dynamic_cast<UIList*>(widgetOf("Quests", "QuestList"));
        ASSERT_NE(rows, nullptr);
        int held = 0;
        for (int slot = 0; slot < PlayerClient::kQuestSlots; ++slot) {
            held += Client::get().getLocalPlayer()->isQuestSlotActive(slot) ? 1 : 0;
        }
        EXPECT_GT(held, 0);
        EXPECT_TRUE(game.frameUntil([&] { return static_cast<int>(rows->getItems().size()) == held; }));
        for (const ListEntry& row : rows->getItems()) {
            EXPECT_FALSE(row.name.empty()) << "a blank row";
        }
        const UIWidget* skip = widgetOf("Quests", "Skip");
        ASSERT_NE(skip, nullptr);
        for (const auto& w : UISystem::get().findMenu("Quests")->getWidgets()) {
            if (w->getTextValue() == "$$SkipQuest$$") {
                EXPECT_EQ(w->isVisible(), skip->isVisible()) << "the skip button and its label";
            }
        }
    }
    const Picture quests = game.shot(false, "quests.png");
    // The journal's panel in the middle, above the hot bar, the level still
    // drawn on the right (under the mini-map, above the reminders).
    expectColour(pixelAt(quests, 400, 320), 26, 29, 41, "the quest panel");
    {
        // The level goes on moving: its pixels are not the panel's.
        int level = 0, all = 0;
        for (int y = 232; y < 360; y += 2) {
            for (int x = 470; x < 630; x += 2, ++all) {
                const uint8_t* c = pixelAt(quests, x, y);
                level += std::abs(c[0] - 26) + std::abs(c[1] - 29) + std::abs(c[2] - 41) > 24 ? 1 : 0;
            }
        }
        EXPECT_GT(level, all / 2) << "the level beside it";
    }
    game.key(SDL_SCANCODE_Q);
    EXPECT_FALSE(menuActive("Quests"));
    // The relations screen on its key, on its main page: an offer that came
    // meanwhile (the longer play runs, the likelier) is shown first, turned
    // down, and the key pressed again.
    auto openRelations = [&] {
        auto* screen = dynamic_cast<UIRelationsMenu*>(UISystem::get().findMenu("CovenantRelations"));
        auto onPage = [&](UIRelationsMenu::Page page) {
            return screen && screen->isActive() && screen->getCurrentPage() &&
                   screen->getCurrentPage() == screen->getPage(page);
        };
        for (int tries = 0; screen && tries < 3; ++tries) {
            if (!screen->isActive()) {
                game.key(SDL_SCANCODE_R);
            }
            if (onPage(UIRelationsMenu::Main)) {
                break;
            }
            if (onPage(UIRelationsMenu::TradeRequest)) {
                clickWidget("RelationsTradeRequest", "Reject");
            }
            for (int i = 0; i < 3 && screen->isActive(); ++i) {
                game.key(SDL_SCANCODE_ESCAPE);
            }
        }
        return onPage(UIRelationsMenu::Main);
    };
    ASSERT_TRUE(openRelations()) << "the relations screen on its key";
    game.waitForLoads();
    const Picture relations = game.shot(false, "relations.png");
    // Its buttons along the bottom.
    expectColour(pixelAt(relations, 60, 465), 28, 36, 62, "the Covenants button");
    expectColour(pixelAt(relations, 600, 465), 28, 36, 62, "the Close button");
    game.key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(menuActive("CovenantRelations"));

    // ---- Save and exit from the game menu, then Continue from the main
    // menu: the character as it was left, at its stone in the town.
    const int level = player->getStat(toIndex(CharacterStat::Level));
    const int money = gold(*player);
    const int covenants = Game::get().getCovenantCount();
    const uint32_t seed = World::get().getWorldSeed();
    game.key(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(menuActive("PauseMenu"));
    game.click(320, 262);
    ASSERT_TRUE(game.frameUntil([] { return menuActive("Main"); }));
    EXPECT_FALSE(GameClient::get().isLoaded());
    EXPECT_EQ(UserVarSystem::get().findVar("resumeGameChar")->getString(), "Brannoc");
    game.click(320, 250);
    ASSERT_TRUE(game.waitForGame(1200)) << "the saved character did not resume\n" << game.logTail();
    ASSERT_TRUE(game.frameUntil(standsOnBuiltLevel, 2400));
    player = Game::get().getFirstPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getName(), "Brannoc");
    EXPECT_EQ(player->getStat(toIndex(CharacterStat::Level)), level);
    EXPECT_EQ(gold(*player), money);
    ASSERT_NE(player->getItem(1, kMainHand), nullptr) << "the weapon in hand";
    EXPECT_EQ(player->getItem(1, kMainHand)->getName(), weaponName);
    EXPECT_EQ(World::get().getWorldSeed(), seed) << "the same world";
    EXPECT_EQ(Client::get().getPlayerPosition().zone, town);
    EXPECT_EQ(Game::get().getCovenant(ownCovenant)->getRecruitCount(), recruits);
    EXPECT_TRUE(player->hasQuest(nextQuest)) << "the quest held";
    EXPECT_EQ(Game::get().getCovenantCount(), covenants);
    EXPECT_TRUE(menuActive("Hud"));
    // The message log comes back at its own place: a line anchored elsewhere
    // leaves the log's backdrop standing empty over the field.
    for (const TextEvent& e : GraphicsSystem::get().getTextEvents().events()) {
        if (e.kind == TextEventList::kLogKind) {
            EXPECT_EQ(e.x, UISystem::get().getSettings().eventsTextPosition.x) << e.text;
            EXPECT_EQ(e.y, UISystem::get().getSettings().eventsTextPosition.y) << e.text;
        }
    }
    const Picture resumed = game.shot();
    expectColour(pixelAt(resumed, 510, 470), 46, 40, 30, "the Hud's strip");
    // The relations screen on its key: a crest for each covenant of the
    // client's list, the character's own and the three chosen in New Game,
    // standing on the circle a quarter turn apart, the own one on top; no
    // crest between them.
    {
        ClientView* view = UISystem::get().getClientView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(game.frameUntil([&] { return view->getCovenantCount() == covenants; }, 240))
            << "the client lists " << view->getCovenantCount() << " covenants";
        int others = 0;
        for (int i = 0; i < view->getCovenantCount(); ++i) {
            others += view->getCovenant(i) && i != view->getPlayerCovenantIndex() ? 1 : 0;
        }
        EXPECT_EQ(others, 3) << "the computer covenants in the client's list";
        ASSERT_TRUE(openRelations()) << "the covenants' circle on the relations key";
        // The mouse on a bare corner, so that no tooltip covers the circle.
        game.moveTo(160, 40);
        game.waitForLoads();
        const Picture shot = game.shot(false, "relations-resumed.png");
        // A crest's middle is its figure: a box of strongly coloured pixels
        // (lettering and lines are too thin to fill one).
        auto crestAt = [&](int cx, int cy) {
            int coloured = 0, all = 0;
            for (int y = cy - 6; y <= cy + 6; ++y) {
                for (int x = cx - 6; x <= cx + 6; ++x, ++all) {
                    const uint8_t* c = pixelAt(shot, x, y);
                    const int high = std::max({c[0], c[1], c[2]}), low = std::min({c[0], c[1], c[2]});
                    coloured += high > 80 && high - low > 40 ? 1 : 0;
                }
            }
            return coloured * 10 > all * 8;
        };
        const UISettings& settings = UISystem::get().getSettings();
        int crests = 0;
        for (int eighth = 0; eighth < 8; ++eighth) {
            const double angle = (-90.0 - 45.0 * eighth) * 3.14159265358979 / 180.0;
            const int x = static_cast<int>(
                std::lround(settings.relationsCenter.x + settings.relationsRadius * std::cos(angle)));
            const int y = static_cast<int>(
                std::lround(settings.relationsCenter.y + settings.relationsRadius * std::sin(angle)));
            const bool drawn = crestAt(x, y - 3);
            crests += drawn ? 1 : 0;
            EXPECT_EQ(drawn, eighth % 2 == 0) << "the circle at " << x << ", " << y;
        }
        EXPECT_EQ(crests, 4) << "the character's crest and the three computer covenants'";
        game.key(SDL_SCANCODE_ESCAPE);
        EXPECT_FALSE(menuActive("CovenantRelations"));
    }
    // ---- Back in the town, a vendor: the goods beside the inventory; one bought with a right
    // click, then sold again by carrying it onto the vendor's goods.
    // The vendor as the client shows it: one who buys and sells, not the
    // gambler nor the guards' vendor.
    int vendor = -1;
    for (int i = 0; i < Game::kMaxEntities && vendor < 0; ++i) {
        const EntityClient* e = GameClient::get().getEntity(i);
        if (e && e->getPosition().zone == town && e->isVendor() && !e->isGambler() && !e->isGuardVendor() &&
            e->talks() && Game::get().getEntity(i)) {
            vendor = i;
        }
    }
    ASSERT_GE(vendor, 0) << "no vendor in the town";
    ASSERT_TRUE(approach(vendor, [] {
        return menuActive("VendorMenu") || menuActive("VendorMenuWithQuests");
    })) << "the vendor's window did not open";
    clickWidget(menuActive("VendorMenu") ? "VendorMenu" : "VendorMenuWithQuests", "BuyAndSell");
    ASSERT_TRUE(game.frameUntil([] { return menuActive("Vendor"); }, 60)) << "the goods are not shown";
    game.waitForLoads();
    const int goldBeforeBuying = gold(*player);
    UIItemSlot* ware =
        slotWith("Vendor", [&](const ItemBase& item) { return item.getPrice() <= goldBeforeBuying / 4; });
    ASSERT_NE(ware, nullptr) << "nothing the character can afford";
    {
        const Picture shot = game.shot(false, "vendor.png");
        expectColour(pixelAt(shot, 120, 292), 26, 29, 41, "the vendor's panel");
    }
    clickSlot(ware, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(game.frameUntil([&] { return gold(*player) < goldBeforeBuying; }, 120)) << "nothing bought";
    const int goldAfterBuying = gold(*player);
    if (!menuActive("bag0")) {
        clickWidget("Inventory", "Bag0", SDL_BUTTON_RIGHT);
    }
    ASSERT_TRUE(game.frameUntil([] { return menuActive("bag0"); }, 60));
    game.waitForLoads();
    UIItemSlot* sold = slotWith("bag0", [](const ItemBase& item) {
        return !item.isNoDrop() && !item.isStack() && item.getPrice() > 0;
    });
    ASSERT_NE(sold, nullptr) << "nothing to sell";
    clickSlot(sold, SDL_BUTTON_LEFT);
    UIWidget* goods = widgetOf("Vendor", "Stock0");
    ASSERT_NE(goods, nullptr);
    clickSlot(static_cast<UIItemSlot*>(goods), SDL_BUTTON_LEFT);
    ASSERT_TRUE(game.frameUntil([&] { return gold(*player) > goldAfterBuying; }, 120)) << "nothing sold";
    std::printf("gold %d, bought for %d, sold for %d\n", gold(*player), goldBeforeBuying - goldAfterBuying,
                gold(*player) - goldAfterBuying);

    std::printf("the walk took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}
