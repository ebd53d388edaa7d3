// Monsters and things of the shipped data, through the real server and
// client in this process, windowed under Xvfb at 1024 x 768: a monster
// holding a weapon, whose body and weapon the client queues at the body's
// weapon tag and which on screen changes nothing outside its own rectangle,
// and which the pointer names where it is drawn and nowhere else, as it
// does a pedestal and the gate of the house; each monster family drawn
// unlike the townsfolk, and a killed one lying; and what models fire as
// their animations start and end: a caster's glow and beam drawn while it
// casts, a torch's loop heard while it burns.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/EntityClient.h"
#include "client/player/PlayerClient.h"
#include "engine/app/Application.h"
#include "engine/core/ColorCodes.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Database.h"
#include "engine/data/Localization.h"
#include "engine/resources/MeshSetResource.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/GameData.h"
#include "game/entities/Actor.h"
#include "game/entities/Player.h"
#include "game/entities/Torch.h"
#include "game/skills/Skill.h"
#include "game/skills/SkillListBase.h"
#include "game/world/Game.h"
#include "game/world/SpawnSystem.h"
#include "game/world/Weather.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/effects/EffectSystem.h"
#include "graphics/render/ModelRenderSurface.h"
#include "graphics/render/RenderQueue.h"
#include "sound/SoundDriver.h"
#include "sound/SoundSystem.h"
#include "support/AwakeMonster.h"
#include "support/ClientWaits.h"
#include "support/DrawnEntityMirror.h"
#include "support/PlaySession.h"
#include "support/ScriptedCovenant.h"
#include "support/WindowedGame.h"
#include "ui/UISystem.h"
#include "ui/maps/MiniMap.h"
#include "ui/widgets/UIWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Rect {
    int x0, y0, x1, y1;
    bool has(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// A screen rectangle of a model (640 x 480 points) in pixels of the shot,
// grown by `grow` pixels.
bool modelRect(const Picture& p, const ModelResource& model, int animation, const ZonePosition3& at,
               float scale, int grow, Rect& out)
{
    float r[4];
    if (!GraphicsSystem::get().getModelScreenRect(model, animation, at, 0, scale, r)) {
        return false;
    }
    out = {static_cast<int>(r[0] * p.width / 640.0f) - grow,
           static_cast<int>(r[1] * p.height / 480.0f) - grow,
           static_cast<int>(std::ceil(r[2] * p.width / 640.0f)) + grow,
           static_cast<int>(std::ceil(r[3] * p.height / 480.0f)) + grow};
    return true;
}

// The other drawn entities (townsfolk, the player), grown for their walk.
std::vector<Rect> othersRects(const Picture& p, int except)
{
    std::vector<Rect> rects;
    for (int number = 0; number < 1000; ++number) {
        const EntityClient* e = number == except ? nullptr : GameClient::get().getEntity(number);
        const ModelResource* model = e ? e->getModel() : nullptr;
        ZonePosition3 at;
        Matrix3 turn;
        Rect r;
        if (model) {
            e->getWorldTransform(at, turn);
            if (modelRect(p, *model, e->getAnimation(), at, e->getScale(), 16, r)) {
                rects.push_back(r);
            }
        }
    }
    return rects;
}

bool samePlace(const ZonePosition& a, const ZonePosition& b)
{
    return a.zone == b.zone && std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f;
}

// The mirror stands where the server's entity stands. Once paused, the last
// step's state still reaches the mirror a frame or so later.
bool caughtUp(const Actor& held, int number)
{
    const EntityClient* e = GameClient::get().getEntity(number);
    return e && samePlace(e->getPosition(), held.getPosition());
}
// The view is centred on the client's player, which follows the server's
// alike (a new character is still set down on its start point).
bool viewCaughtUp(const Player& player)
{
    return samePlace(Client::get().getPlayerPosition(), player.getPosition());
}

TEST(ArmedMonsterXvfbTest, AGoblinWithAHandAxeDrawsBodyAndAxeInsideItsRectangle)
{
    WindowedGame screen;
    // Exact colours, full brightness (no day or night change between the
    // shots) and no ground shadows: only the model itself is compared.
    if (!screen.start("compressedTextures 0\nr_screenshotType 1\nr_width 1024\nr_height 768\n"
                      "r_fullbright 1\nr_shadows 0\nui_inGameHealthBars 0\nPlayerName \"Wren\"\n")) {
        GTEST_SKIP() << "no X server can be started";
    }
    Application::runConsoleLine("start both 0");
    ASSERT_TRUE(screen.waitForGame()) << screen.logTail();
    Game& game = Game::get();
    Player* player = game.getFirstPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(screen.frameUntil([] { return Client::get().getPlayerSlot() >= 0; }))
        << "the server names the local player";
    Weather::Settings still = game.weather().settings();
    still.maxFronts = 0;
    game.weather().setSettings(still);
    game.weather().clear();

    // The mouse away from everything (no tooltip), no texts on screen.
    screen.moveTo(620, 300);
    // An awake goblin comes at the player, or at the townsfolk, and fights
    // for as long as the world runs: it comes while the world stands still
    // (the server goes on sending its state) and its models load then; a
    // few frames of play give its mirror a pose, and the world stands still
    // again.
    Application::runConsoleLine("set paused 1");
    ZonePosition beside = player->getPosition();
    beside.addOffset(64.0f, 0.0f);
    Actor* goblin = addAwakeMonster(game, GameData::get().findMonsterType("GoblinWarrior"), 4, beside);
    ASSERT_NE(goblin, nullptr);
    ASSERT_TRUE(goblin->giveItem("HandAxe", false));
    const int number = goblin->getEntityNumber();

    // Its mirror with the axe in a slot, the axe and the body loaded.
    const ModelResource* body = nullptr;
    const ModelResource* axe = nullptr;
    int axeSlot = -1;
    auto armed = [&] {
        const EntityClient* e = GameClient::get().getEntity(number);
        body = e ? e->getModel() : nullptr;
        axe = nullptr;
        axeSlot = -1;
        for (int s = 0; e && s < EntityClient::kAttachmentSlots; ++s) {
            const AttachmentSlot* slot = e->getAttachmentSlot(s);
            if (slot && slot->model.getFileName() == "Models/Items/handAxe.mdl" && slot->model.isLoaded()) {
                axe = ResourceSystem::get().getAs<ModelResource>(slot->model);
                axeSlot = s;
            }
        }
        return body && axe && body->getMeshSet() && WindowedGame::loaderIdle();
    };
    auto posed = [&] {
        const EntityClient* e = GameClient::get().getEntity(number);
        return armed() && e->getAnimation() >= 0 && e->getFadeValue() == 1.0f;
    };
    ASSERT_TRUE(screen.frameUntil(armed, 1200)) << "the goblin's state with its axe";
    Application::runConsoleLine("set paused 0");
    ASSERT_TRUE(screen.frameUntil(posed)) << "the goblin's pose";
    Application::runConsoleLine("set paused 1");
    GraphicsSystem::get().clearTextEvents();
    screen.frame();
    ASSERT_TRUE(screen.frameUntil([&] { return caughtUp(*goblin, number) && viewCaughtUp(*player); }))
        << "the goblin's mirror reaches the server's place";
    const EntityClient& mirror = *GameClient::get().getEntity(number);
    EXPECT_EQ(mirror.getAttachmentSlot(axeSlot)->tagName, "tag_weapon");

    // The queued frame: every mesh of the body, and the axe at the body's
    // weapon tag of the frame drawn.
    int bodyMeshes = 0, axeMeshes = 0;
    ZonePosition3 at;
    Matrix3 turn;
    mirror.getWorldTransform(at, turn);
    ZonePosition3 tag;
    Matrix3 tagTurn;
    ASSERT_TRUE(mirror.getTagTransform(body->findAttachPoint("tag_weapon"), tag, tagTurn));
    for (RenderSurface* s : GraphicsSystem::get().getRenderQueue().getQueued()) {
        const auto* m = dynamic_cast<ModelRenderSurface*>(s);
        if (!m || m->shadowPass) {
            continue;
        }
        bodyMeshes +=
            m->model == body && m->position.zone == at.zone && m->position.x == at.x && m->position.y == at.y;
        // Another wanderer with an axe may be in view on a slow machine:
        // only this goblin's axe, at its weapon tag, counts.
        axeMeshes += m->model == axe && m->position.zone == tag.zone &&
                     std::abs(m->position.x - tag.x) < 0.01f && std::abs(m->position.y - tag.y) < 0.01f &&
                     std::abs(m->position.z - tag.z) < 0.01f;
    }
    EXPECT_EQ(bodyMeshes, body->getMeshSet()->getNumMeshes());
    EXPECT_EQ(axeMeshes, axe->getMeshSet() ? axe->getMeshSet()->getNumMeshes() : -1);

    // Settled shots: two alike frames in a row.
    const Picture with = screen.stillShot();
    Rect inside, held;
    ASSERT_TRUE(modelRect(with, *body, mirror.getAnimation(), at, mirror.getScale(), 2, inside));
    ASSERT_TRUE(modelRect(with, *axe, 0, tag, mirror.getScale(), 2, held));
    const Vec2 centre = Client::get().worldToScreen(ZonePosition(at.zone, at.x, at.y), true);
    EXPECT_TRUE(inside.has(static_cast<int>(centre.x * with.width / 640.0f),
                           static_cast<int>(centre.y * with.height / 480.0f)))
        << "the rectangle lies at the goblin's projected place";
    const std::vector<Rect> others = othersRects(with, number);

    // ---- The pointer names what is drawn under it: the goblin with its
    // axe, a pedestal of the house and the house's gate, each hidden for one
    // shot. Where hiding it changes the shot it is picked; where nothing of
    // it shows it is not, but for the box a pick falls back on beside it (a
    // walking figure is seldom met on its limbs), and above that its hover
    // text is not drawn.
    {
        const auto picksWhatIsDrawn = [&](Entity& held) {
            const int n = held.getEntityNumber();
            const EntityClient* shown = GameClient::get().getEntity(n);
            ASSERT_NE(shown, nullptr);
            std::string name;
            shown->getTooltipText(name, true, true, false);
            name = stripColorCodesCopy(Localization::get().translateCopy(name));
            SCOPED_TRACE(name);
            // The world stands still; what moves of itself (the gate's light)
            // differs between the first and the last shot and is left out.
            const Picture all = screen.shot();
            held.setFade(0.0f);
            ASSERT_TRUE(screen.frameUntil([&] { return shown->getFadeValue() == 0.0f; }));
            const Picture hidden = screen.shot();
            held.setFade(1.0f);
            ASSERT_TRUE(screen.frameUntil([&] { return shown->getFadeValue() == 1.0f; }));
            const Picture again = screen.shot();
            // Pixels the whole way within `grow` of one that hiding it
            // changes, or with none within `grow` that it changes; either
            // way the same in the shots before and after.
            const auto around = [&](int x, int y, int grow, bool shows) {
                for (int dy = -grow; dy <= grow; ++dy) {
                    for (int dx = -grow; dx <= grow; ++dx) {
                        const int px = x + dx, py = y + dy;
                        if (px < 0 || py < 0 || px >= all.width || py >= all.height ||
                            pointsDiffer(all, again, px, py) ||
                            pointsDiffer(again, hidden, px, py) != shows) {
                            return false;
                        }
                    }
                }
                return true;
            };
            // What the pointer leaves out: the player's own character, in
            // front of which what stands behind it is picked.
            const EntityClient* excluded = Client::get().getLocalPlayer()->pickExclusion();
            std::vector<Rect> others;
            if (const EntityClient* own = GameClient::get().getEntity(Client::get().getPlayerSlot())) {
                ZonePosition3 at;
                Matrix3 turn;
                own->getWorldTransform(at, turn);
                Rect r;
                ASSERT_TRUE(modelRect(all, *own->getModel(), own->getAnimation(), at, own->getScale(), 8, r));
                others.push_back(r);
            }
            const Vec2 foot = Client::get().worldToScreen(shown->getPosition(), true);
            const ScreenRect box = Client::get().getProjection().getPickRect(*shown);
            const auto inBox = [&](float x, float y) {
                return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
            };
            int missed = 0, strays = 0, beside = 0;
            std::vector<Vec2> drawn;
            Vec2 sum{}, top{foot.x, foot.y};
            for (int y = static_cast<int>(foot.y) - 150; y < static_cast<int>(foot.y) + 60; y += 2) {
                for (int x = static_cast<int>(foot.x) - 80; x < static_cast<int>(foot.x) + 80; x += 2) {
                    const int px = x * all.width / 640, py = y * all.height / 480;
                    if (x < 4 || x > 636 || y < 40 || y > 400 || MiniMap::get().covers(x, y)) {
                        continue;
                    }
                    const bool shows = around(px, py, 2, true);
                    const bool bare = around(px, py, 3, false) &&
                                      std::none_of(others.begin(), others.end(),
                                                   [&](const Rect& r) { return r.has(px, py); });
                    if (!shows && !bare) {
                        continue;
                    }
                    const EntityClient* picked =
                        Client::get().pickEntity(static_cast<float>(x), static_cast<float>(y), excluded);
                    if (shows) {
                        drawn.emplace_back(static_cast<float>(x), static_cast<float>(y));
                        missed += picked != shown;
                        sum = {sum.x + static_cast<float>(x), sum.y + static_cast<float>(y)};
                        top = y < top.y ? Vec2{static_cast<float>(x), static_cast<float>(y)} : top;
                    } else if (inBox(static_cast<float>(x), static_cast<float>(y))) {
                        beside += picked == shown;
                    } else {
                        strays += picked == shown;
                    }
                }
            }
            ASSERT_GT(drawn.size(), 10u) << "too little of it on the clear screen";
            EXPECT_EQ(missed, 0) << "of " << drawn.size()
                                 << " points that show it, these pick another or none";
            EXPECT_EQ(strays, 0) << "points where nothing of it shows pick it, outside its box";
            EXPECT_GT(beside, 0) << "no point beside it within its box picks it";
            // The hover text over the middle of it names it; over the ground
            // just above its box, it is not of it.
            const auto hoverText = [&](const Vec2& at) {
                screen.moveTo(static_cast<int>(at.x), static_cast<int>(at.y));
                screen.frame();
                UITooltip tip;
                if (!UISystem::get().getTooltip(tip)) {
                    return std::string();
                }
                std::string text = stripColorCodesCopy(Localization::get().translateCopy(tip.text));
                unescapeNewlines(text);
                return text.substr(0, text.find('\n'));
            };
            const Vec2 centre{sum.x / static_cast<float>(drawn.size()),
                              sum.y / static_cast<float>(drawn.size())};
            const Vec2 middle =
                *std::min_element(drawn.begin(), drawn.end(), [&](const Vec2& a, const Vec2& b) {
                    return std::hypot(a.x - centre.x, a.y - centre.y) <
                           std::hypot(b.x - centre.x, b.y - centre.y);
                });
            EXPECT_EQ(hoverText(middle), name) << "over its middle";
            bool ground = false;
            const float above = std::min(top.y, box.top) - 4.0f;
            for (float y = above; y > above - 40.0f && y > 40.0f && !ground; y -= 1.0f) {
                const int px = static_cast<int>(top.x) * all.width / 640,
                          py = static_cast<int>(y) * all.height / 480;
                ground =
                    around(px, py, 3, false) &&
                    std::none_of(others.begin(), others.end(), [&](const Rect& r) { return r.has(px, py); });
                // Another of its name may stand behind: the hover is not it.
                if (ground && hoverText({top.x, y}) == name) {
                    EXPECT_NE(Client::get().getHoverEntity(), shown)
                        << "over the ground above it, at " << top.x << ", " << y;
                }
            }
            EXPECT_TRUE(ground) << "no ground to be seen above it";
            screen.moveTo(620, 300);
            screen.frame();
        };
        ASSERT_NO_FATAL_FAILURE(picksWhatIsDrawn(*goblin));
        const Covenant* own = player->getCovenant();
        ASSERT_NE(own, nullptr);
        // The pedestal in view that stands farthest from the goblin and the
        // player, who may stand in front of the others.
        Entity* pedestal = nullptr;
        float apart = 0.0f;
        for (int i = 0; i < 4; ++i) {
            Entity* p = own->getPedestal(i);
            const EntityClient* e = p ? GameClient::get().getEntity(p->getEntityNumber()) : nullptr;
            const Vec2 at = e ? Client::get().worldToScreen(e->getPosition(), true) : Vec2{};
            const float away = std::min(
                ZonePosition::distanceTo(p ? p->getPosition() : ZonePosition(), beside),
                ZonePosition::distanceTo(p ? p->getPosition() : ZonePosition(), player->getPosition()));
            if (e && at.x > 100 && at.x < 540 && at.y > 140 && at.y < 400 && away > apart) {
                pedestal = p;
                apart = away;
            }
        }
        ASSERT_NE(pedestal, nullptr) << "no pedestal of the house in view";
        ASSERT_NO_FATAL_FAILURE(picksWhatIsDrawn(*pedestal));
        const int gate = findEntity([&](const EntityClient& e) {
            return e.isGate() && ZonePosition::distanceTo(e.getPosition(), player->getPosition()) < 200.0f;
        });
        ASSERT_GE(gate, 0) << "no gate at the house";
        ASSERT_NO_FATAL_FAILURE(picksWhatIsDrawn(*game.getEntity(gate)));
    }

    game.deleteEntity(goblin, true);
    ASSERT_TRUE(screen.frameUntil([&] { return GameClient::get().getEntity(number) == nullptr; }))
        << "the goblin's removal reaches the client";
    GraphicsSystem::get().clearTextEvents(); // the server's notices of the fight
    const Picture without = screen.stillShot();

    // Nothing changes in a band of 80 pixels around the two rectangles, but
    // for the other entities.
    const Rect band{std::min(inside.x0, held.x0) - 80, std::min(inside.y0, held.y0) - 80,
                    std::max(inside.x1, held.x1) + 80, std::max(inside.y1, held.y1) + 80};
    int differing = 0, strays = 0;
    for (int y = std::max(0, band.y0); y < std::min(with.height, band.y1); ++y) {
        for (int x = std::max(0, band.x0); x < std::min(with.width, band.x1); ++x) {
            if (!pointsDiffer(with, without, x, y)) {
                continue;
            }
            if (inside.has(x, y) || held.has(x, y)) {
                ++differing;
            } else if (std::none_of(others.begin(), others.end(),
                                    [&](const Rect& r) { return r.has(x, y); })) {
                ++strays;
            }
        }
    }
    EXPECT_GT(differing, (inside.x1 - inside.x0) * (inside.y1 - inside.y0) / 10) << "the goblin is drawn";
    EXPECT_EQ(strays, 0) << "nothing changes outside the goblin and its axe";

    // Each monster family is drawn unlike the townsfolk's blue-robed box
    // man, and a killed one lies down. One after another above the player,
    // clear of the gate and the townsfolk east of the start: a townsman, a
    // goblin, a skeleton and a spider, each seen in a settled shot with it
    // and one without; then a goblin killed there, once its body lies.
    struct Look {
        double r = 0, g = 0, b = 0; // mean colour of the points it changes
        int points = 0;
        int left = 0, top = 0, right = 0, bottom = 0; // their extent
        int width() const { return right - left + 1; }
        int height() const { return bottom - top + 1; }
    };
    // What the mirror changes in its rectangle between a shot with it and
    // one without (the world still between them); points where the other
    // entities stand are left out.
    auto lookOf = [&](const Picture& shown, const Picture& bare, const Rect& area,
                      const std::vector<Rect>& others) {
        Look look;
        look.left = shown.width;
        look.top = shown.height;
        for (int y = std::max(0, area.y0); y < std::min(shown.height, area.y1); ++y) {
            for (int x = std::max(0, area.x0); x < std::min(shown.width, area.x1); ++x) {
                const uint8_t* a = shown.at(x, y);
                if (!pointsDiffer(shown, bare, x, y) ||
                    std::any_of(others.begin(), others.end(), [&](const Rect& r) { return r.has(x, y); })) {
                    continue;
                }
                look.r += a[0];
                look.g += a[1];
                look.b += a[2];
                ++look.points;
                look.left = std::min(look.left, x);
                look.top = std::min(look.top, y);
                look.right = std::max(look.right, x);
                look.bottom = std::max(look.bottom, y);
            }
        }
        if (look.points > 0) {
            look.r /= look.points;
            look.g /= look.points;
            look.b /= look.points;
        }
        return look;
    };
    // A monster of the type brought above the player, its mirror loaded,
    // posed and standing where it stands; the world still after. With
    // `kill`, it is killed facing north-east (across the screen) and the
    // world runs until its body lies. Then its look, and it is gone.
    auto bringAndLook = [&](const char* typeName, bool kill, Look& out, std::string& model) {
        const MonsterType* type = GameData::get().findMonsterType(typeName);
        ASSERT_NE(type, nullptr) << typeName;
        Actor* actor = addAwakeMonster(game, type, 1, Client::get().screenToWorld(320.0f, 150.0f));
        ASSERT_NE(actor, nullptr) << typeName;
        const int n = actor->getEntityNumber();
        auto mirrorOf = [n] { return GameClient::get().getEntity(n); };
        ASSERT_TRUE(screen.frameUntil(
            [&] { return mirrorOf() && mirrorOf()->getModel() && WindowedGame::loaderIdle(); }, 1200))
            << typeName;
        model = mirrorOf()->getModel()->getFileName();
        if (kill) {
            actor->setDirection(NorthEast);
            actor->takeDamage(actor->getMaxHealth() * 2, nullptr);
        }
        Application::runConsoleLine("set paused 0");
        ASSERT_TRUE(screen.frameUntil([&] {
            const EntityClient* e = mirrorOf();
            return e && e->getAnimation() >= 0 && e->getAnimation() == actor->getAnimation() &&
                   (kill ? actor->getDeathState() >= Actor::kCorpse : e->getFadeValue() == 1.0f);
        })) << typeName;
        Application::runConsoleLine("set paused 1");
        ASSERT_TRUE(screen.frameUntil([&] { return caughtUp(*actor, n) && viewCaughtUp(*player); }))
            << typeName;
        GraphicsSystem::get().clearTextEvents();
        // Still around it: elsewhere an animation plays on while paused.
        const Picture shown = screen.stillShot(240, 60, 400, 240);
        const EntityClient& e = *mirrorOf();
        ZonePosition3 place;
        Matrix3 facing;
        e.getWorldTransform(place, facing);
        Rect area;
        ASSERT_TRUE(modelRect(shown, *e.getModel(), e.getAnimation(), place, e.getScale(), 8, area));
        std::vector<Rect> others = othersRects(shown, n);
        game.deleteEntity(actor, true);
        ASSERT_TRUE(screen.frameUntil([&] { return mirrorOf() == nullptr; })) << typeName;
        GraphicsSystem::get().clearTextEvents();
        const Picture bare = screen.stillShot(240, 60, 400, 240);
        const std::vector<Rect> after = othersRects(bare, -1);
        others.insert(others.end(), after.begin(), after.end());
        out = lookOf(shown, bare, area, others);
        EXPECT_GT(out.points, 100) << typeName << " is drawn";
    };
    struct Row {
        const char* type;
        Look look;
        std::string model;
    };
    Row rows[] = {{"NpcWarmaster", {}, {}},
                  {"GoblinScout", {}, {}},
                  {"SkeletonWarrior", {}, {}},
                  {"CaveSpider", {}, {}}};
    for (Row& row : rows) {
        bringAndLook(row.type, false, row.look, row.model);
    }
    Look corpse;
    std::string corpseModel;
    bringAndLook("GoblinScout", true, corpse, corpseModel);
    // Mean colours (townsman about 135 130 146, goblin 96 114 48, skeleton
    // 206 201 182, spider 47 30 28) lie well apart.
    const Look& townsman = rows[0].look;
    for (const Row& row : rows) {
        const double apart = std::abs(row.look.r - townsman.r) + std::abs(row.look.g - townsman.g) +
                             std::abs(row.look.b - townsman.b);
        if (&row != &rows[0]) {
            EXPECT_GT(apart, 90.0) << row.type << " (" << row.model
                                   << ") is drawn in the townsfolk's colours: " << row.look.r << " "
                                   << row.look.g << " " << row.look.b << " against " << townsman.r << " "
                                   << townsman.g << " " << townsman.b;
        }
    }
    EXPECT_EQ(rows[3].model, "Models/BoxMan/spider.mdl") << "the model the spider's data names";
    // The spider sprawls on its legs: about twice a townsman's width.
    EXPECT_GT(rows[3].look.width() * 2, townsman.width() * 3)
        << rows[3].look.width() << " against " << townsman.width();
    // The killed goblin lies across the screen: about half as high as
    // standing.
    EXPECT_LT(corpse.height() * 10, rows[1].look.height() * 7)
        << "a killed goblin stands upright: " << corpse.width() << " x " << corpse.height() << " against "
        << rows[1].look.width() << " x " << rows[1].look.height();

    // A covenant's members of each class, as the shipped recruits are (the
    // Warrior and the Mage men, the Rogue and the Priest women), side by side
    // above the player facing across the screen: each stands upright in
    // every animation its model has, at its first frame and half way
    // through, played at the priority its callers use; struck down, it lies;
    // raised by its covenant, it stands up and plays them all again.
    {
        // The ground without them, the world still (a caster's beam left
        // standing while paused is not in it).
        GraphicsSystem::get().clearTextEvents();
        const Picture bare = screen.stillShot(150, 40, 490, 240);
        const std::vector<Rect> before = othersRects(bare, -1);
        ScriptedCovenant& house = addScriptedCovenant(game);
        house.resurrectTime = 1.0f;
        const char* const types[] = {"RecruitWarrior", "RecruitRogue", "RecruitPriest", "RecruitMage"};
        const float across[] = {200.0f, 275.0f, 350.0f, 425.0f};
        std::vector<Actor*> members;
        std::vector<ZonePosition> spots;
        for (int i = 0; i < 4; ++i) {
            spots.push_back(Client::get().screenToWorld(across[i], 110.0f));
            Actor* member = addAwakeMonster(game, GameData::get().findMonsterType(types[i]), 6, spots.back());
            ASSERT_NE(member, nullptr) << types[i];
            member->setCovenantIndex(house.index);
            member->setDirection(NorthEast);
            // It does what the test plays, and no wander of its own.
            member->clearBehaviors();
            members.push_back(member);
        }
        house.returnPosition = spots[0];
        const auto mirrorOf = [&](int i) {
            return GameClient::get().getEntity(members[i]->getEntityNumber());
        };
        const auto animationOf = [&](int i) {
            const EntityClient* e = mirrorOf(i);
            const ModelAnimation* a =
                e && e->getModel() ? e->getModel()->getAnimation(e->getAnimation()) : nullptr;
            return a ? a->name : std::string();
        };
        ASSERT_TRUE(screen.frameUntil(
            [&] {
                for (int i = 0; i < 4; ++i) {
                    if (!mirrorOf(i) || !mirrorOf(i)->getModel() || mirrorOf(i)->getFadeValue() != 1.0f) {
                        return false;
                    }
                }
                return WindowedGame::loaderIdle();
            },
            1200))
            << "the members' mirrors";
        // Paused, the mirrors where the server's members stand and playing
        // what they play: a shot of all four, and their figures' animations,
        // frames and rectangles in it.
        struct Shown {
            Picture picture;
            std::vector<Rect> areas;
            std::vector<std::vector<Rect>> others; // all the drawn but the member
            std::vector<std::string> animations;
            std::vector<float> frames;
            Picture hidden; // the members hidden, where effects of theirs play
        };
        std::vector<std::pair<std::string, Shown>> shots;
        const auto shoot = [&](const std::string& when) {
            Application::runConsoleLine("set paused 1");
            ASSERT_TRUE(screen.frameUntil([&] {
                for (int i = 0; i < 4; ++i) {
                    if (!caughtUp(*members[i], members[i]->getEntityNumber()) ||
                        mirrorOf(i)->getAnimation() != members[i]->getAnimation()) {
                        return false;
                    }
                }
                return viewCaughtUp(*player);
            })) << when;
            GraphicsSystem::get().clearTextEvents();
            Shown s;
            s.picture = screen.stillShot(150, 40, 490, 240);
            for (int i = 0; i < 4; ++i) {
                const EntityClient& e = *mirrorOf(i);
                ZonePosition3 place;
                Matrix3 facing;
                e.getWorldTransform(place, facing);
                Rect area;
                ASSERT_TRUE(
                    modelRect(s.picture, *e.getModel(), e.getAnimation(), place, e.getScale(), 8, area));
                s.areas.push_back(area);
                s.animations.push_back(animationOf(i));
                s.frames.push_back(e.getAnimationTime());
                s.others.push_back(othersRects(s.picture, members[i]->getEntityNumber()));
            }
            // A beam or glow they started stays in the picture while they
            // are hidden: what changes then is their figures alone.
            if (when.find("half way") != std::string::npos) {
                const auto faded = [&](float fade) {
                    for (int i = 0; i < 4; ++i) {
                        if (mirrorOf(i)->getFadeValue() != fade) {
                            return false;
                        }
                    }
                    return true;
                };
                for (Actor* member : members) {
                    member->setFade(0.0f);
                }
                ASSERT_TRUE(screen.frameUntil([&] { return faded(0.0f); })) << when;
                s.hidden = screen.stillShot(150, 40, 490, 240);
                for (Actor* member : members) {
                    member->setFade(1.0f);
                }
                ASSERT_TRUE(screen.frameUntil([&] { return faded(1.0f); })) << when;
            }
            shots.emplace_back(when, std::move(s));
        };
        // Each of the model's animations but dying and dead, from its first
        // frame; before the fall, also half way through it, the world running
        // until then.
        const auto playAll = [&](const std::string& phase) {
            const ModelResource& model = *mirrorOf(0)->getModel();
            for (int index = 0; index < model.getNumAnimations(); ++index) {
                const ModelAnimation& animation = *model.getAnimation(index);
                const int priority = callerPriority(animation.name);
                ASSERT_GE(priority, 0) << "no caller of \"" << animation.name << "\"";
                if (animation.name == "dying" || animation.name == "dead") {
                    continue;
                }
                for (Actor* member : members) {
                    ASSERT_EQ(member->getModel(), &model);
                    member->playAnimationIndex(index, priority, animation.loop ? Actor::kModeLoop : 0, false);
                }
                ASSERT_NO_FATAL_FAILURE(shoot(phase + animation.name + " at its start"));
                if (animation.getNumFrames() < 2 || !phase.empty()) {
                    continue;
                }
                // A walk goes on while the member walks (standing, it stops).
                for (int i = 0; animation.moves && i < 4; ++i) {
                    ZonePosition away = spots[i];
                    away.addOffset(96.0f, 96.0f);
                    members[i]->moveAlongPathTo(away);
                }
                bool on[4] = {true, true, true, true};
                Application::runConsoleLine("set paused 0");
                ASSERT_TRUE(screen.frameUntil([&] {
                    bool half = true;
                    for (int i = 0; i < 4; ++i) {
                        on[i] = on[i] && animationOf(i) == animation.name;
                        half = half &&
                               (!on[i] || mirrorOf(i)->getAnimationTime() >= animation.getNumFrames() / 2);
                    }
                    return half;
                })) << phase
                    << animation.name << " goes on";
                ASSERT_NO_FATAL_FAILURE(shoot(phase + animation.name + " half way"));
                for (int i = 0; animation.moves && i < 4; ++i) {
                    members[i]->stopMoving();
                    members[i]->setPosition(spots[i]);
                    members[i]->setDirection(NorthEast);
                }
            }
        };
        ASSERT_NO_FATAL_FAILURE(playAll(""));
        // Struck down facing across the screen: it falls and lies.
        for (Actor* member : members) {
            member->setDirection(NorthEast);
            member->takeDamage(member->getHealth(), nullptr);
        }
        Application::runConsoleLine("set paused 0");
        ASSERT_TRUE(screen.frameUntil([&] {
            return std::all_of(members.begin(), members.end(),
                               [](const Actor* m) { return m->getDeathState() >= Actor::kCorpse; });
        })) << "the members fall";
        ASSERT_NO_FATAL_FAILURE(shoot("dead"));
        // Its covenant raises it at its return point; back in its place.
        Application::runConsoleLine("set paused 0");
        ASSERT_TRUE(screen.frameUntil([&] {
            return std::all_of(members.begin(), members.end(), [](const Actor* m) { return m->isAlive(); });
        })) << "the covenant raises its members";
        Application::runConsoleLine("set paused 1");
        for (int i = 0; i < 4; ++i) {
            members[i]->setPosition(spots[i]);
            members[i]->setDirection(NorthEast);
        }
        ASSERT_NO_FATAL_FAILURE(shoot("risen, idle as it stands up"));
        ASSERT_NO_FATAL_FAILURE(playAll("risen, "));
        for (Actor* member : members) {
            const int n = member->getEntityNumber();
            game.deleteEntity(member, true);
            ASSERT_TRUE(screen.frameUntil([&] { return GameClient::get().getEntity(n) == nullptr; }));
        }
        for (const auto& [when, s] : shots) {
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(std::string(types[i]) + ", " + when + ": \"" + s.animations[i] + "\" frame " +
                             std::to_string(s.frames[i]));
                std::vector<Rect> others = before;
                others.insert(others.end(), s.others[i].begin(), s.others[i].end());
                const Look look =
                    lookOf(s.picture, s.hidden.rgb.empty() ? bare : s.hidden, s.areas[i], others);
                EXPECT_GT(look.points, 100) << "drawn";
                EXPECT_NE(when.find(s.animations[i]), std::string::npos) << "plays another animation";
                if (when == "dead") {
                    EXPECT_LT(look.height(), look.width())
                        << "lies: " << look.width() << " x " << look.height();
                } else {
                    EXPECT_GT(look.height() * 10, look.width() * 13)
                        << "stands upright: " << look.width() << " x " << look.height();
                }
            }
        }
    }

    // A goblin under the mini-map, at its default opacity: drawn there
    // while the map is off, hidden by it while it is on; only its marker
    // changes the map.
    const UISettings& settings = UISystem::get().getSettings();
    const Vec2 mask{settings.miniMapMaskPosition.x + settings.miniMapMaskSize.x / 2.0f,
                    settings.miniMapMaskPosition.y + settings.miniMapMaskSize.y / 2.0f};
    const float disc = settings.miniMapMaskSize.x / 2.0f * 63.0f / 64.0f - 4.0f;
    // It comes as the first one came: a fight would bring the townsfolk
    // and their markers over it.
    Actor* under = addAwakeMonster(game, GameData::get().findMonsterType("GoblinWarrior"), 4,
                                   Client::get().screenToWorld(mask.x, mask.y + 20.0f));
    ASSERT_NE(under, nullptr);
    const int underNumber = under->getEntityNumber();
    auto underLoaded = [&] {
        const EntityClient* e = GameClient::get().getEntity(underNumber);
        return e && e->getModel() && WindowedGame::loaderIdle();
    };
    ASSERT_TRUE(screen.frameUntil(underLoaded, 1200)) << "the goblin under the map";
    Application::runConsoleLine("set paused 0");
    ASSERT_TRUE(screen.frameUntil([&] {
        const EntityClient* e = GameClient::get().getEntity(underNumber);
        return underLoaded() && e->getAnimation() >= 0 && e->getFadeValue() == 1.0f;
    })) << "the goblin's pose under the map";
    Application::runConsoleLine("set paused 1");
    // Awake, it may have set out over those frames, and the player may have
    // been set down on its start point, the view with it: paused, with the
    // view where it stays, the goblin is set under the map.
    ASSERT_TRUE(screen.frameUntil([&] { return viewCaughtUp(*player); })) << "the view stands still";
    Entity::teleportNear(under, Client::get().screenToWorld(mask.x, mask.y + 20.0f));
    ASSERT_TRUE(screen.frameUntil([&] { return caughtUp(*under, underNumber); }))
        << "the goblin's mirror reaches the server's place";
    GraphicsSystem::get().clearTextEvents();
    const EntityClient& shown = *GameClient::get().getEntity(underNumber);
    shown.getWorldTransform(at, turn);
    // Still over the disc: elsewhere an animation plays on while paused,
    // and a whole screen never settles.
    const auto stillDisc = [&] {
        return screen.stillShot(std::max(0, static_cast<int>(mask.x - disc)),
                                std::max(0, static_cast<int>(mask.y - disc)),
                                std::min(640, static_cast<int>(mask.x + disc) + 1),
                                std::min(480, static_cast<int>(mask.y + disc) + 1));
    };
    const Picture mapped = stillDisc();
    Rect body2;
    ASSERT_TRUE(modelRect(mapped, *shown.getModel(), shown.getAnimation(), at, shown.getScale(), 0, body2));
    Application::runConsoleLine("set miniMapOn 0");
    const Picture unmapped = stillDisc();
    Application::runConsoleLine("set miniMapOn 1");
    // The markers on the map, on the interface.
    std::vector<Vec2> markers;
    {
        const MiniMap& mini = MiniMap::get();
        const ZonePosition target = mini.getLastCentre();
        for (const MapLabel& label : mini.getLabels()) {
            const Vec2 place = mini.markerPlace(label);
            ZonePosition p(target.zone, target.x + mini.getPlacement().x + place.x * mini.getScale(),
                           target.y + mini.getPlacement().y + place.y * mini.getScale());
            p.needsNormalizing = false;
            markers.push_back(Client::get().worldToScreen(p, true));
        }
    }
    game.deleteEntity(under, true);
    ASSERT_TRUE(screen.frameUntil([&] { return GameClient::get().getEntity(underNumber) == nullptr; }));
    GraphicsSystem::get().clearTextEvents();
    const Picture gone = stillDisc();
    Application::runConsoleLine("set miniMapOn 0");
    const Picture goneUnmapped = stillDisc();
    Application::runConsoleLine("set miniMapOn 1");
    // Its bounds' rectangle stands at its place but at no facing or frame:
    // one that turned is drawn partly beside it. So what the goblin changes
    // is counted over the whole disc, where nothing else moves while paused;
    // the rectangle tells that it stands under the map. With the map on,
    // its markers are left out: the goblin's own goes with it. Without the
    // map none is drawn, and the townsfolk's around the player's own at the
    // disc's middle would leave out most of the goblin.
    int covered = 0, drawnOff = 0, showing = 0;
    for (int y = 0; y < mapped.height; ++y) {
        for (int x = 0; x < mapped.width; ++x) {
            const float ix = (x + 0.5f) * 640.0f / mapped.width, iy = (y + 0.5f) * 480.0f / mapped.height;
            if (std::hypot(ix - mask.x, iy - mask.y) > disc) {
                continue;
            }
            covered += body2.has(x, y) ? 1 : 0;
            drawnOff += pointsDiffer(unmapped, goneUnmapped, x, y) ? 1 : 0;
            const bool marked = std::any_of(markers.begin(), markers.end(), [&](const Vec2& m) {
                return std::hypot(m.x - ix, m.y - iy) < 10.0f;
            });
            showing += !marked && pointsDiffer(mapped, gone, x, y) ? 1 : 0;
        }
    }
    ASSERT_GT(covered, 100) << "the goblin stands under the map";
    EXPECT_GT(drawnOff * 10, covered) << "the goblin is drawn there without the map";
    EXPECT_EQ(showing, 0) << "the goblin shows through the map";
}

// A cult initiate casting its bolt plays the "cast" animation of the box
// man: a glow at its hand and a beam ahead of it start with the animation,
// are drawn (the beam's line is lit in a shot and dark in a shot after),
// and stop when the animation ends. A torch's flame loops from the moment
// its mirror burns ("idle") and stops when the torch is put out.
TEST(ArmedMonsterXvfbTest, ACastersGlowAndBeamLastAsItsCastAndATorchSoundsWhileItBurns)
{
    WindowedGame screen;
    if (!screen.start("compressedTextures 0\nr_screenshotType 1\nr_width 1024\nr_height 768\n"
                      "r_fullbright 1\nr_shadows 0\nui_inGameHealthBars 0\nPlayerName \"Wren\"\n")) {
        GTEST_SKIP() << "no X server can be started";
    }
    Application::runConsoleLine("start both 0");
    ASSERT_TRUE(screen.waitForGame()) << screen.logTail();
    Game& game = Game::get();
    Player* player = game.getFirstPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(screen.frameUntil([] { return Client::get().getPlayerSlot() >= 0; }));
    Weather::Settings still = game.weather().settings();
    still.maxFronts = 0;
    game.weather().setSettings(still);
    game.weather().clear();
    screen.moveTo(620, 300);

    // At this window size too the game's texts keep off the skills, the
    // quests, the inventory and a bag.
    {
        PlaySession session{screen};
        for (const auto& window : {std::pair<SDL_Scancode, const char*>{SDL_SCANCODE_K, "Skills"},
                                   {SDL_SCANCODE_Q, "Quests"},
                                   {SDL_SCANCODE_I, "Inventory"}}) {
            const SDL_Scancode key = window.first;
            const char* name = window.second;
            screen.key(key);
            ASSERT_TRUE(screen.frameUntil([&] { return menuActive(name); })) << name;
            ASSERT_TRUE(screen.waitForLoads(100));
            expectNothingOverWindow(screen, name);
            if (key == SDL_SCANCODE_I) {
                session.clickWidget("Inventory::Bag0", SDL_BUTTON_RIGHT);
                ASSERT_TRUE(screen.frameUntil([] { return menuActive("bag0"); }));
                expectNothingOverWindow(screen, "bag0");
            }
            screen.key(key);
            ASSERT_TRUE(screen.frameUntil([&] { return !menuActive(name); })) << name;
        }
        screen.moveTo(620, 300);
    }

    // At this window size the help row with every topic offered stands
    // whole inside the screen.
    ASSERT_NO_FATAL_FAILURE(expectWholeHelpRow(screen));
    screen.moveTo(620, 300);

    // The torch first: a lit one beside the player; its loop is a channel
    // the torch owns, looping and playing.
    SoundSystem& sound = SoundSystem::get();
    ASSERT_TRUE(sound.isInitialized());
    const DatabaseEntry* torchEntry = Database::get().findEntry("TorchWall");
    ASSERT_NE(torchEntry, nullptr);
    auto* torch = new Torch();
    torch->setEntry(torchEntry, torchEntry->getName());
    torch->loadFromDatabase();
    ZonePosition torchAt = player->getPosition();
    torchAt.addOffset(-64.0f, 32.0f);
    torch->setPosition(torchAt);
    torch->setSecondaryPosition(torchAt);
    ASSERT_GE(game.addEntity(torch), 0);
    torch->onPlaced();
    const int torchNumber = torch->getEntityNumber();
    auto flame = [&]() -> const SoundChannel* {
        for (int i = 0; i < SoundSystem::kChannelCount; ++i) {
            const SoundChannel* c = sound.getChannel(i);
            if (c && c->inUse && c->owner == torchNumber && c->looping &&
                c->resource.getFileName() == "Sounds/Objects/torchFlame.wav") {
                return c;
            }
        }
        return nullptr;
    };
    auto torchPlays = [&](const char* animation) {
        const EntityClient* e = GameClient::get().getEntity(torchNumber);
        return e && e->getModel() && e->getAnimation() == e->findAnimation(animation);
    };
    ASSERT_TRUE(screen.frameUntil([&] {
        const SoundChannel* c = flame();
        return torchPlays("idle") && c && SoundSystem::getDriver()->isPlaying(c->source);
    })) << "the burning torch is silent";
    torch->use(player);
    ASSERT_FALSE(torch->isLit());
    ASSERT_TRUE(screen.frameUntil([&] { return torchPlays("off"); })) << "the torch never went out";
    EXPECT_EQ(flame(), nullptr) << "the torch's flame goes on sounding once it is out";
    torch->use(player);
    EXPECT_TRUE(screen.frameUntil([&] { return torchPlays("idle") && flame(); })) << "lit again, silent";
    game.deleteEntity(torch, true);

    // The caster, awake beside the player on the side away from the tutor
    // (who stands east of the start: beside him the beam was at times not
    // drawn where the test reads it), told of the player; its bolt is asked
    // for now and then until its mirror casts with a beam and a glow on.
    ZonePosition beside = player->getPosition();
    beside.addOffset(-120.0f, 0.0f);
    Actor* caster = addAwakeMonster(game, GameData::get().findMonsterType("CultInitiate"), 5, beside);
    ASSERT_NE(caster, nullptr);
    caster->alert(player);
    const int number = caster->getEntityNumber();
    auto* bolt = dynamic_cast<Skill*>(caster->getSkillList()->findByName("CultistCultBolt"));
    ASSERT_NE(bolt, nullptr);
    const EffectSystem& effects = EffectSystem::get();
    auto mirror = [&] { return GameClient::get().getEntity(number); };
    auto casting = [&] {
        const EntityClient* e = mirror();
        return e && e->getModel() && e->getAnimation() >= 0 && e->getAnimation() == e->findAnimation("cast");
    };
    auto beamOn = [&]() -> const BeamInstance* {
        for (const BeamInstance* b : effects.getBeams()) {
            if (mirror() && b->entity == mirror() && b->definitionName == "spellBeam.bem") {
                return b;
            }
        }
        return nullptr;
    };
    auto glowOn = [&]() -> const EffectInstance* {
        for (const EffectInstance* e : effects.getEffects()) {
            if (mirror() && e->entity == mirror() && e->definitionName == "castGlow.eff") {
                return e;
            }
        }
        return nullptr;
    };
    int frames = 0;
    ASSERT_TRUE(screen.frameUntil(
        [&] {
            const EntityClient* e = mirror();
            if (casting() && beamOn() && beamOn()->active && glowOn() && glowOn()->active &&
                !glowOn()->particles.empty()) {
                return true;
            }
            if (e && e->getFadeValue() == 1.0f && !casting() && ++frames % 40 == 1 && caster->isAlive()) {
                bolt->use(caster, nullptr, Skill::kStageRequest, true);
            }
            return false;
        },
        2400))
        << "the caster never cast with its glow and beam";
    Application::runConsoleLine("set paused 1");
    GraphicsSystem::get().clearTextEvents();
    // The beam's line on the screen, from the hand to its far end, once the
    // caster's mirror stands where the server's caster stands. Its world
    // points are kept: the view may have moved by the later shot, which is
    // read at the same points of the world. (Nothing settles while paused:
    // the gate's pane and the braziers shimmer on.)
    ASSERT_TRUE(screen.frameUntil([&] { return caughtUp(*caster, number); }));
    ASSERT_TRUE(casting());
    const BeamInstance* beam = beamOn();
    ASSERT_NE(beam, nullptr);
    const ZonePosition3 start = beam->start, end = beam->end;
    struct Line {
        Vec2 from, to;
    };
    auto lineOnScreen = [&] {
        auto at = [](const ZonePosition3& p) {
            return Client::get().screenPositionOf(ZonePosition(p.zone, p.x, p.y), p.z);
        };
        return Line{at(start), at(end)};
    };
    const Line shown = lineOnScreen();
    ASSERT_GT(std::hypot(shown.to.x - shown.from.x, shown.to.y - shown.from.y), 25.0f)
        << "the beam runs along the screen";
    const Picture with = screen.shot();

    // The cast ends, and with it the glow and the beam, while the caster
    // stands on.
    Application::runConsoleLine("set paused 0");
    ASSERT_TRUE(screen.frameUntil([&] { return !casting(); })) << "the cast never ended";
    ASSERT_NE(mirror(), nullptr);
    EXPECT_TRUE(beamOn() == nullptr || !beamOn()->active) << "the beam outlasts the cast";
    EXPECT_TRUE(glowOn() == nullptr || !glowOn()->active) << "the glow outlasts the cast";

    // Without the caster, its effects faded, the same part of the world.
    game.deleteEntity(caster, true);
    ASSERT_TRUE(screen.frameUntil([&] {
        return mirror() == nullptr && std::none_of(effects.getBeams().begin(), effects.getBeams().end(),
                                                   [](const BeamInstance* b) { return b->alpha > 0.0f; });
    }));
    Application::runConsoleLine("set paused 1");
    GraphicsSystem::get().clearTextEvents();
    const Line later = lineOnScreen();
    const Picture without = screen.shot();
    // Along the far two thirds of the line (clear of the caster's body),
    // some pixel within the beam's jag of each point is lit blue-white.
    auto pixelOf = [](const Picture& p, const Vec2& from, const Vec2& to, float t, int dx,
                      int dy) -> const uint8_t* {
        const int x = static_cast<int>((from.x + (to.x - from.x) * t) * p.width / 640.0f) + dx;
        const int y = static_cast<int>((from.y + (to.y - from.y) * t) * p.height / 480.0f) + dy;
        return x >= 0 && y >= 0 && x < p.width && y < p.height ? p.at(x, y) : nullptr;
    };
    int lit = 0, points = 0;
    for (float t = 0.35f; t <= 0.95f; t += 0.05f, ++points) {
        bool found = false;
        for (int dy = -8; dy <= 8 && !found; ++dy) {
            for (int dx = -8; dx <= 8 && !found; ++dx) {
                const uint8_t* w = pixelOf(with, shown.from, shown.to, t, dx, dy);
                const uint8_t* o = pixelOf(without, later.from, later.to, t, dx, dy);
                found = w && o && w[2] >= w[0] && (w[0] + w[1] + w[2]) - (o[0] + o[1] + o[2]) > 90;
            }
        }
        lit += found ? 1 : 0;
    }
    EXPECT_GE(lit * 4, points * 3) << lit << " of " << points << " points of the beam's line lit";
    Application::runConsoleLine("set paused 0");

    // A would-be recruit walking back and forth above the player is drawn
    // where it stands through its walk: at frames across the walk, the
    // middle of what it changes on the screen (a shot with it, one with it
    // hidden, the world still) keeps its place by its feet. It ran ahead by
    // up to a tile and jumped back at each loop of the walk, so a click
    // where it was drawn a moment before met nothing. A press where it is
    // drawn, as it walks on, reaches it: its window opens.
    {
        Actor* wanderer = SpawnSystem::get().spawnPotentialRecruit(player->getPosition().zone, 1);
        ASSERT_NE(wanderer, nullptr);
        ZonePosition from;
        game.findFreeSpotNear(Client::get().screenToWorld(240.0f, 140.0f), 5, from, wanderer, true);
        wanderer->setPosition(from);
        wanderer->setSecondaryPosition(from);
        ASSERT_GE(game.addEntity(wanderer), 0);
        const int n = wanderer->getEntityNumber();
        const auto shown = [n] { return GameClient::get().getEntity(n); };
        ASSERT_TRUE(screen.frameUntil(
            [&] {
                return shown() && shown()->getModel() && shown()->getFadeValue() == 1.0f &&
                       WindowedGame::loaderIdle();
            },
            1200))
            << "the wanderer's mirror";
        bool out = true;
        const auto walking = [&] {
            if (!wanderer->isMoving()) {
                ZonePosition goal = from;
                goal.addOffset(out ? 96.0f : 0.0f, out ? 96.0f : 0.0f);
                wanderer->moveAlongPathTo(goal);
                out = !out;
            }
            const EntityClient* e = shown();
            const ModelAnimation* a = e->getModel()->getAnimation(e->getAnimation());
            return a && a->name == "walk";
        };
        const auto faded = [&](float fade) {
            wanderer->setFade(fade);
            return screen.frameUntil([&] { return shown()->getFadeValue() == fade; });
        };
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        Vec2 pressAt;
        for (const int frame : {1, 3, 5, 7}) {
            SCOPED_TRACE("walk frame " + std::to_string(frame));
            Application::runConsoleLine("set paused 0");
            ASSERT_TRUE(screen.frameUntil([&] {
                return walking() && static_cast<int>(shown()->getAnimationTime()) == frame;
            })) << "it never walks";
            Application::runConsoleLine("set paused 1");
            ASSERT_TRUE(screen.frameUntil([&] { return caughtUp(*wanderer, n) && viewCaughtUp(*player); }));
            GraphicsSystem::get().clearTextEvents();
            const Vec2 feet = Client::get().worldToScreen(shown()->getPosition(), true);
            const int x0 = std::max(0, static_cast<int>(feet.x) - 70),
                      x1 = std::min(640, static_cast<int>(feet.x) + 70);
            const int y0 = std::max(40, static_cast<int>(feet.y) - 90),
                      y1 = std::min(480, static_cast<int>(feet.y) + 30);
            const Picture with = screen.stillShot(x0, y0, x1, y1);
            ASSERT_TRUE(faded(0.0f));
            const Picture without = screen.stillShot(x0, y0, x1, y1);
            ASSERT_TRUE(faded(1.0f));
            std::vector<Vec2> drawn;
            Vec2 sum{};
            for (int y = y0 * with.height / 480; y < y1 * with.height / 480; ++y) {
                for (int x = x0 * with.width / 640; x < x1 * with.width / 640; ++x) {
                    if (pointsDiffer(with, without, x, y)) {
                        const Vec2 at{(x + 0.5f) * 640.0f / with.width, (y + 0.5f) * 480.0f / with.height};
                        drawn.push_back(at);
                        sum = {sum.x + at.x, sum.y + at.y};
                    }
                }
            }
            ASSERT_GT(drawn.size(), 300u) << "it is drawn";
            const Vec2 middle{sum.x / static_cast<float>(drawn.size()),
                              sum.y / static_cast<float>(drawn.size())};
            left = std::min(left, middle.x - feet.x);
            right = std::max(right, middle.x - feet.x);
            top = std::min(top, middle.y - feet.y);
            bottom = std::max(bottom, middle.y - feet.y);
            pressAt = *std::min_element(drawn.begin(), drawn.end(), [&](const Vec2& a, const Vec2& b) {
                return std::hypot(a.x - middle.x, a.y - middle.y) <
                       std::hypot(b.x - middle.x, b.y - middle.y);
            });
        }
        EXPECT_LT(right - left, 4.0f)
            << "its middle drawn from " << left << " to " << right << " across its feet";
        EXPECT_LT(bottom - top, 4.0f)
            << "its middle drawn from " << top << " to " << bottom << " above its feet";
        EXPECT_LT(std::max(std::abs(left), std::abs(right)), 4.0f) << "drawn beside its feet";
        // The press in the frame that follows the last shot's, as it walks on.
        Application::runConsoleLine("set paused 0");
        screen.clickNow(static_cast<int>(pressAt.x), static_cast<int>(pressAt.y));
        EXPECT_TRUE(screen.frameUntil([&] {
            return menuActive("NpcPotentialRecruitMenu") && menuActive("Recruit") &&
                   Client::get().getLocalPlayer()->getTargetEntityNumber(false) == n;
        })) << "a press on it, at "
            << pressAt.x << ", " << pressAt.y << ", opened no window of it";
    }
}

} // namespace
