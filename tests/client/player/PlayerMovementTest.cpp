// The local player walks itself on the shipped world: free spots near a
// blocked click, its speed along a path, no path, and dragging the goal.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/StateMessage.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/data/Database.h"
#include "engine/input/Input.h"
#include "game/definitions/GameData.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "support/HeadlessServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The fixture loads the world from a fixed seed and holds its level 0. It starts a client against
// it, gives the local player a warrior's server mirror and a movement stat of 200, and places the
// player at the start of a free row.
class PlayerMovementTest : public ::testing::Test {
protected:
    // Level 0 is held under this key, and TearDown releases it under the same key.
    static constexpr int kViewKey = 12;

    void SetUp() override
    {
        ASSERT_NE(server.world, nullptr);
        server.world->setWorldSeed(4242);
        server.world->load();
        server.world->getLevel(0)->acquire(kViewKey);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Level loading is pumped with 1 ms pauses until level 0 is ready or 120 s pass. The
        // assertion that follows fails the test instead of letting it wait forever.
        while (!server.world->isLevelLoaded(0) && std::chrono::steady_clock::now() < deadline) {
            server.app->getHooks().finishLevels();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(server.world->isLevelLoaded(0));
        client = std::make_unique<Client>();
        GameClient::registerCommands();
        // Every text event the client raises is kept, so tests can look for messages such as "Path
        // blocked" and check where they appear.
        client->setTextEventSink([this](const ClientTextEvent& e) { texts.push_back(e); });
        ASSERT_TRUE(client->startGame(false));
        player = client->getLocalPlayer();
        player->setPlayerEntityNumber(0);
        // The record sets no number of its own; the assertion below checks that reading it gave
        // the local player a server mirror.
        EntityUpdateRecord r;
        r.entryId = static_cast<uint32_t>(Database::get().findEntry("ClassWarrior")->getId());
        r.health = 100;
        r.maxHealth = 100;
        r.solid = 1;
        GameClient::get().readEntityUpdate(r);
        ASSERT_NE(player->getServerMirror(), nullptr);
        // At 0.05 s a frame, a movement of 200 gives the 10 units a frame that the walking test
        // expects.
        player->stats.set(PlayerClient::kStatMovement, 200);
        // The player is placed only after its mirror exists, at the point start() picks.
        player->setPosition(start());
    }
    void TearDown() override
    {
        // The game ends before the GameClient singleton and the client go away. The level is
        // released only if it is still loaded.
        client->endGame();
        GameClient::destroy();
        client.reset();
        if (server.world->isLevelLoaded(0))
            server.world->getLevel(0)->release(kViewKey);
    }

    // A grid point of the town from which the next five points east are free.
    ZonePosition start() const
    {
        const float grid = GameData::get().rules().gridSize;
        ZonePosition at = snapToGrid(GameData::get().getStartPosition());
        // The scan walks east one grid step per try. On every twentieth try it moves back 19 steps
        // and down one row, so each row covers columns 0 to 19. For example, tries 0 to 18 reach
        // columns 1 to 19, and try 19 checks column 19 and then moves to column 0 of the next row.
        // 400 tries cover 20 rows.
        for (int tries = 0; tries < 400; ++tries) {
            bool clear = true;
            // The inner loop checks six points, the candidate and the five east of it, and stops
            // at the first one that is blocked.
            for (int i = 0; i <= 5 && clear; ++i) {
                clear = player->canStandAt(ZonePosition(0, at.x + grid * static_cast<float>(i), at.y), 1);
            }
            if (clear)
                return at;
            at.x += grid * static_cast<float>((tries % 20) == 19 ? -19 : 1);
            at.y += (tries % 20) == 19 ? grid : 0.0f;
        }
        // ADD_FAILURE is used instead of an ASSERT because gtest's fatal assertions cannot return
        // from a function that returns a value. The last point tried is returned.
        ADD_FAILURE() << "no free row in the town";
        return at;
    }

    HeadlessServer server;
    std::unique_ptr<Client> client;
    PlayerClient* player = nullptr;
    std::vector<ClientTextEvent> texts;
};

TEST_F(PlayerMovementTest, WalksAtItsSpeedAndSnapsAtEachWaypoint)
{
    const float grid = GameData::get().rules().gridSize;
    const ZonePosition from = player->getPosition();
    player->setDestination(ZonePosition(0, from.x + 5.0f * grid, from.y), true);
    float travelled = 0.0f;
    int frames = 0;
    // The 100-frame cap ends the loop if the walk never finishes.
    while (player->hasDestination() && frames < 100) {
        ZonePosition before = player->getPosition();
        player->update(0.05f);
        float step = ZonePosition::distanceTo(before, player->getPosition());
        // Only frames that leave a destination still set must be full steps; the frame that ends
        // the walk may be shorter.
        if (player->hasDestination()) {
            EXPECT_NEAR(step, 10.0f, 0.01f) << "frame " << frames; // 200 × 50 ms
        }
        travelled += step;
        ++frames;
        // A walk that lands on a whole step stands on the grid.
        float offset = std::fmod(player->getPosition().x - from.x, grid);
        if (std::fabs(offset) < 0.01f) {
            // A step that lands on a grid column must not have drifted off the starting row.
            EXPECT_FLOAT_EQ(player->getPosition().y, from.y);
        }
    }
    EXPECT_NEAR(player->getPosition().x, from.x + 5.0f * grid, 0.01f);
    // The summed step lengths equal the straight distance only if the walk took no detour.
    EXPECT_NEAR(travelled, 5.0f * grid, 0.05f);
    // 160 units at 10 a frame; the frame after the last step ends the walk.
    EXPECT_EQ(frames, 17);
    // A clear walk must raise no "Path blocked" text.
    for (const ClientTextEvent& e : texts) {
        EXPECT_NE(e.text, "Path blocked");
    }
}

TEST_F(PlayerMovementTest, ABlockedClickWalksToTheNearestFreePointWithinSixSteps)
{
    const float grid = GameData::get().rules().gridSize;
    const ZonePosition from = player->getPosition();
    // The nearest blocked grid point around the start.
    ZonePosition blocked;
    bool found = false;
    // The rings grow outward from the start. Each ring scans its whole square, and the points
    // inside were already checked at smaller radii, so the first hit is a blocked point nearest
    // the start. Radius 1, for example, checks the nine points from (-1, -1) to (1, 1).
    for (int r = 1; r < 20 && !found; ++r) {
        for (int dy = -r; dy <= r && !found; ++dy) {
            for (int dx = -r; dx <= r && !found; ++dx) {
                ZonePosition p(0, from.x + grid * static_cast<float>(dx),
                               from.y + grid * static_cast<float>(dy));
                if (!player->canStandAt(p, 1) && server.world->isLevelLoaded(0)) {
                    blocked = p;
                    found = true;
                }
            }
        }
    }
    ASSERT_TRUE(found);
    player->setDestination(blocked, true);
    // After a click on a blocked point, the path goal must be a point the player can stand on,
    // within six grid steps of the click on each axis.
    ZonePosition goal = player->getPathGoal();
    EXPECT_TRUE(player->canStandAt(goal, 1));
    EXPECT_LE(std::fabs(goal.x - blocked.x), 6.0f * grid + 0.01f);
    EXPECT_LE(std::fabs(goal.y - blocked.y), 6.0f * grid + 0.01f);
    // The player gets up to 200 frames of 50 ms to reach the goal.
    for (int i = 0; i < 200 && player->hasDestination(); ++i) {
        player->update(0.05f);
    }
    EXPECT_LT(ZonePosition::distanceTo(player->getPosition(), goal), 0.01f);
}

TEST_F(PlayerMovementTest, NoPathShowsPathBlockedAndTheDragFollowsTheCursor)
{
    // The cursor position set here is where the "Path blocked" text must appear.
    Input::get().setMousePosition(200, 150);
    const ZonePosition from = player->getPosition();
    // Far beyond the search's grid: no path.
    player->setDestination(ZonePosition(0, from.x + 4000.0f, from.y), false);
    // The list is cleared after the destination is set, so only texts from the update below are
    // counted.
    texts.clear();
    player->update(0.05f);
    // Only events of kind 8 are kept for the checks that follow.
    std::erase_if(texts, [](const ClientTextEvent& e) { return e.kind != 8; });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Path blocked");
    EXPECT_EQ(texts[0].kind, 8);
    EXPECT_FLOAT_EQ(texts[0].lifetime, 5.0f);
    EXPECT_FLOAT_EQ(texts[0].x, 200.0f);
    EXPECT_FLOAT_EQ(texts[0].y, 150.0f);
    // With no path, the destination is dropped and the player has not moved.
    EXPECT_FALSE(player->hasDestination());
    EXPECT_EQ(player->getPosition().x, from.x);

    // Held, the goal follows the cursor every frame.
    ASSERT_TRUE(player->onMouseButton(0, true, 200.0f, 150.0f));
    ZonePosition first = player->getPathGoal();
    Input::get().setMousePosition(400, 150);
    player->update(0.05f);
    EXPECT_NE(player->getPathGoal().x, first.x);
    // The release is routed through the client. Once the button is no longer held, moving the
    // cursor must leave the goal where it was.
    client->onButtonPress(0, false, 400, 150);
    EXPECT_FALSE(player->isMoveButtonHeld());
    ZonePosition released = player->getPathGoal();
    Input::get().setMousePosition(100, 150);
    player->update(0.05f);
    EXPECT_EQ(player->getPathGoal().x, released.x);
}

TEST_F(PlayerMovementTest, AnItemOffItsGridPointIsPickedUpWhereTheApproachEnds)
{
    const float grid = GameData::get().rules().gridSize;
    const ZonePosition from = player->getPosition();
    const uint32_t money = static_cast<uint32_t>(Database::get().findEntry("Money")->getId());
    // Four points east (and a row down), then moved off that point: the
    // path ends within reach of the point, not always of the item.
    struct Spot {
        int row;
        float dx;
        float dy;
    };
    // Each spot is a row and an offset from the point four grid steps east of the start. The last
    // two spots lie on the row below.
    const Spot spots[] = {
        {0, 0.0f, 0.0f}, {0, 15.0f, -15.0f}, {0, 15.0f, 15.0f}, {1, 8.0f, 8.0f}, {1, 0.0f, 15.0f}};
    for (const Spot& s : spots) {
        // Each spot starts from the same place with no target.
        player->warpTo(from);
        player->setTarget(nullptr, true);
        EntityUpdateRecord r;
        // Every spot reuses entity number 30, so the pickup command must name 30 each time.
        r.number = 30;
        r.entryId = money;
        r.position =
            ZonePosition(0, from.x + 4.0f * grid + s.dx, from.y + static_cast<float>(s.row) * grid + s.dy);
        r.health = 1;
        r.maxHealth = 1;
        GameClient::get().readEntityUpdate(r);
        EntityClient* item = GameClient::get().getEntity(30);
        ASSERT_NE(item, nullptr);
        item->setPosition(r.position);
        // The queue length is taken before selecting the item, so the check after can see a new
        // command.
        const size_t sent = client->getQueuedCommands().size();
        player->selectEntity(item);
        ASSERT_EQ(player->action, PlayerClient::kActionApproach);
        // The loop runs until the approach ends, for at most 200 frames.
        for (int i = 0; i < 200 && player->action == PlayerClient::kActionApproach; ++i) {
            player->update(0.05f);
        }
        EXPECT_EQ(player->action, PlayerClient::kActionNone) << s.row << " " << s.dx << " " << s.dy;
        ASSERT_GT(client->getQueuedCommands().size(), sent);
        // The last queued command must be the pickup, even when the item lies off the grid point
        // where the approach stops.
        EXPECT_EQ(client->getQueuedCommands().back(), "pickupEntity 30")
            << s.row << " " << s.dx << " " << s.dy;
        EXPECT_GT(ZonePosition::distanceTo(player->getPosition(), from), grid) << "walked up to it";
    }
}

TEST_F(PlayerMovementTest, TheFirstStateMessageKeepsTheTownBuiltOnce)
{
    // This counts the world's views of level 0 whose key is not -1.
    const auto townViews = [this] {
        int n = 0;
        for (const auto& [key, view] : server.world->getViews()) {
            n += view.level == 0 && key != -1 ? 1 : 0;
        }
        return n;
    };
    int before = townViews();
    std::vector<std::string> offered;
    // The UI hooks are replaced so that "Welcome" is the only help topic, at index 0. Each offered
    // button records its topic index.
    client->getUi().pendingFirstTopic = [] { return std::string("Welcome"); };
    client->getUi().findHelpTopic = [](const std::string& name) { return name == "Welcome" ? 0 : -1; };
    client->getUi().helpTopicCount = [] { return 1; };
    client->getUi().addHelpTopicButton = [&offered](int topic) { offered.push_back(std::to_string(topic)); };
    // The first update marks the game loaded, adds one view of the town and offers topic 0.
    GameClient::get().onFirstUpdate();
    EXPECT_TRUE(GameClient::get().isLoaded());
    EXPECT_EQ(townViews(), before + 1);
    EXPECT_EQ(offered, std::vector<std::string>{"0"});
    // A second call must not add another view of the town.
    GameClient::get().onFirstUpdate();
    EXPECT_EQ(townViews(), before + 1);
}

TEST_F(PlayerMovementTest, GateTextsNameLevelsOfTheWorld)
{
    player->secondPosition = ZonePosition(0, 64.0f, 64.0f);
    EntityUpdateRecord r;
    r.number = 5;
    r.entryId = static_cast<uint32_t>(Database::get().findEntry("ObjectGate")->getId());
    r.position = ZonePosition(1, 100.0f, 100.0f);
    r.typeSection.kind = EntityTypeSection::Kind::Gate;
    // The gate leads to the player's second position in zone 0, so the tooltip names level 0 as
    // the target.
    r.typeSection.gateTarget = player->secondPosition;
    GameClient::get().readEntityUpdate(r);
    EntityClient* gate = GameClient::get().getEntity(5);
    ASSERT_NE(gate, nullptr);
    ASSERT_FALSE(server.world->getLevelName(0).empty());
    std::string text;
    gate->getTooltipText(text, true, true, true);
    EXPECT_EQ(text, "Gate to " + server.world->getLevelName(0));
    // With a target zone of -1, the text instead names level 1, the zone the gate stands in.
    r.typeSection.gateTarget = ZonePosition(-1, 0.0f, 0.0f);
    GameClient::get().readEntityUpdate(r);
    gate->getTooltipText(text, true, true, true);
    EXPECT_EQ(text, server.world->getLevelName(1) + " Gate");
}

// The per-frame upkeep: a level named on arrival, a dead player kept down
// unless the game is lost, and a far target let go unless it is one's own.
TEST_F(PlayerMovementTest, TheUpdateNamesLevelsKeepsTheDeadDownAndLetsFarStrangersGo)
{
    const std::string town = server.world->getLevelName(0);
    const std::string wild = server.world->getLevelName(1);
    ASSERT_FALSE(wild.empty());
    // Level 0 is explored and level 1 is not. One update at home, followed by clearing the list,
    // drops whatever that first frame says.
    player->exploredLevels = {true, false};
    player->update(0.0f);
    texts.clear();
    const ZonePosition home = player->getPosition();
    struct Move {
        int zone;
        bool explored;
        std::string shown; // empty: nothing
    };
    // The first entry into the unexplored level says "Discovered". Staying there says nothing,
    // even though the level is still unexplored. Going back to the town says "Entering", and so
    // does a later entry into level 1 once it is marked explored.
    const Move moves[] = {{1, false, "Discovered " + wild},
                          {1, false, ""},
                          {0, true, "Entering " + town},
                          {1, true, "Entering " + wild}};
    for (const Move& m : moves) {
        player->exploredLevels[1] = m.explored;
        // The qualified call runs EntityBase's setPosition rather than any PlayerClient version of
        // it.
        player->EntityBase::setPosition(ZonePosition(m.zone, home.x, home.y));
        texts.clear();
        player->update(0.0f);
        // Only events of kind 2 are checked.
        std::erase_if(texts, [](const ClientTextEvent& e) { return e.kind != 2; });
        if (m.shown.empty()) {
            EXPECT_TRUE(texts.empty()) << m.zone;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << m.shown;
        EXPECT_EQ(texts[0].text, m.shown);
        EXPECT_FLOAT_EQ(texts[0].x, 320.0f);
        EXPECT_FLOAT_EQ(texts[0].y, 100.0f);
        EXPECT_FLOAT_EQ(texts[0].lifetime, 5.0f);
    }
    // The player returns home before the death checks.
    player->EntityBase::setPosition(home);
    player->update(0.0f);

    // The server's mirror dies: action 1, except once the game is lost.
    const uint32_t warrior = static_cast<uint32_t>(Database::get().findEntry("ClassWarrior")->getId());
    // This resends the player's server mirror with the given health.
    const auto mirrorHealth = [warrior](int health) {
        EntityUpdateRecord r;
        r.entryId = warrior;
        r.health = health;
        r.maxHealth = 100;
        r.solid = 1;
        GameClient::get().readEntityUpdate(r);
    };
    struct Death {
        bool loaded;
        bool destroyed;
        bool down;
    };
    // The player stays dead unless the game is loaded and the covenant is destroyed at the same
    // time. The first row is not loaded, the second is not destroyed, and only the third has both.
    for (const Death& d : {Death{false, true, true}, Death{true, false, true}, Death{true, true, false}}) {
        // onFirstUpdate runs once, and the game stays loaded for the last row.
        if (d.loaded && !GameClient::get().isLoaded()) {
            GameClient::get().onFirstUpdate();
        }
        client->getPlayerCovenant()->destroyed = d.destroyed;
        // Full health first, so each row starts with no action.
        mirrorHealth(100);
        player->update(0.0f);
        ASSERT_EQ(player->action, PlayerClient::kActionNone);
        mirrorHealth(0);
        player->update(0.0f);
        EXPECT_EQ(player->action == PlayerClient::kActionDead, d.down) << d.loaded << d.destroyed;
    }
    // Full health is restored with the covenant intact before the target checks.
    client->getPlayerCovenant()->destroyed = false;
    mirrorHealth(100);
    player->update(0.0f);

    // Targets beyond the selection distance: only the player's own people stay.
    player->setCovenantIndex(0);
    const float reach = GameData::get().rules().maxSelectedEntityDistance;
    ASSERT_GT(reach, 0.0f);
    struct Far {
        const char* entry;
        int covenant;
        float away;
        bool kept;
    };
    // A far stranger of covenant 3 and a far entity of covenant -1 are let go. A far entity of the
    // player's own covenant 0, and a stranger within reach, are kept.
    const Far rows[] = {{"RecruitWarrior", 3, reach + 200.0f, false},
                        {"RecruitWarrior", -1, reach + 200.0f, false},
                        {"RecruitWarrior", 0, reach + 200.0f, true},
                        {"RecruitWarrior", 3, reach - 200.0f, true}};
    // Numbers start at 20 and are cleared after the loop.
    uint32_t number = 20;
    for (const Far& f : rows) {
        EntityUpdateRecord r;
        r.number = number++;
        r.entryId = static_cast<uint32_t>(Database::get().findEntry(f.entry)->getId());
        r.covenant = f.covenant;
        r.position = ZonePosition(0, home.x + f.away, home.y);
        r.health = 100;
        r.maxHealth = 100;
        r.solid = 1;
        r.typeSection.kind = EntityTypeSection::Kind::Sentient;
        r.typeSection.equipped.fill(-1);
        GameClient::get().readEntityUpdate(r);
        EntityClient* other = GameClient::get().getEntity(static_cast<int>(r.number));
        ASSERT_NE(other, nullptr);
        player->setTarget(other, true);
        player->update(0.0f);
        EXPECT_EQ(player->target.get() == other, f.kept) << f.covenant << " at " << f.away;
    }
    // Setting each entry to null takes these entities out of the client before the tab checks.
    for (uint32_t n = 20; n < number; ++n) {
        GameClient::get().setEntity(static_cast<int>(n), nullptr);
    }
    player->setTarget(nullptr, true);

    // Tab: the foes in sight, the nearest first, then one behind a closed
    // door; never one in hiding, beyond the selection distance or where no
    // path leads (past the path search's reach, as across a level's edge:
    // the walk to it says "Path blocked"), and nothing while the player is
    // dead. The numbers run against that order.
    const float grid = GameData::get().rules().gridSize;
    {
        EntityUpdateRecord door;
        door.number = 29;
        door.entryId = static_cast<uint32_t>(Database::get().findEntry("DoorWooden")->getId());
        // The door stands two grid steps north, between home and the foe four steps north.
        door.position = ZonePosition(0, home.x, home.y + 2.0f * grid);
        door.solid = 1;
        GameClient::get().readEntityUpdate(door);
        ASSERT_NE(GameClient::get().getEntity(29), nullptr);
    }
    const ZonePosition behindDoor(0, home.x, home.y + 4.0f * grid);
    const uint32_t goblin = static_cast<uint32_t>(Database::get().findEntry("GoblinWarrior")->getId());
    const auto foe = [&](uint32_t n, const ZonePosition& at, uint32_t flags) {
        EntityUpdateRecord r;
        r.number = n;
        r.entryId = goblin;
        r.flags = flags;
        r.position = at;
        r.health = 100;
        r.maxHealth = 100;
        r.solid = 1;
        r.typeSection.kind = EntityTypeSection::Kind::Sentient;
        r.typeSection.sentient = true;
        r.typeSection.equipped.fill(-1);
        GameClient::get().readEntityUpdate(r);
        EntityClient* made = GameClient::get().getEntity(static_cast<int>(n));
        EXPECT_NE(made, nullptr);
        return made;
    };
    // The hidden foe is one step east, the nearer foe two steps east and the further foe five
    // steps east. One foe stands beyond reach, and the pathless one is 27 steps east, which the
    // assertion below keeps within reach.
    EntityClient* hiding = foe(30, ZonePosition(0, home.x + grid, home.y), EntityBase::kFlagHidden);
    EntityClient* walledOff = foe(31, behindDoor, 0);
    EntityClient* further = foe(32, ZonePosition(0, home.x + 5.0f * grid, home.y), 0);
    EntityClient* nearer = foe(33, ZonePosition(0, home.x + 2.0f * grid, home.y), 0);
    EntityClient* far = foe(34, ZonePosition(0, home.x + reach + 200.0f, home.y), 0);
    EntityClient* pathless = foe(35, ZonePosition(0, home.x + 27.0f * grid, home.y), 0);
    ASSERT_TRUE(hiding && walledOff && further && nearer && far && pathless);
    ASSERT_LT(27.0f * grid, reach);
    // Every foe except the hidden one offers attack as its mouse action, so what tab skips comes
    // from its own rules, not from the foes failing to count as foes.
    for (const EntityClient* e : {walledOff, further, nearer, far, pathless}) {
        ASSERT_EQ(e->getMouseAction(true, false), PlayerClient::kActionAttack) << e->getEntityNumber();
    }
    ASSERT_FALSE(player->isInSight(*walledOff));
    ASSERT_TRUE(player->isInSight(*nearer) && player->isInSight(*further));
    const auto tab = [&] {
        EXPECT_TRUE(CommandSystem::get().execute("nextTarget", nullptr, false, true));
        return player->target.get();
    };
    mirrorHealth(0);
    player->update(0.0f);
    ASSERT_EQ(player->action, PlayerClient::kActionDead);
    // While the player is dead, tab chooses nothing.
    EXPECT_EQ(tab(), nullptr) << "a foe chosen by the dead";
    mirrorHealth(100);
    player->update(0.0f);
    // Tab cycles through the nearer foe, the further foe and the one behind the door, then wraps
    // to the nearer foe. The hidden, far and pathless foes are never chosen.
    for (EntityClient* expected : {nearer, further, walledOff, nearer}) {
        const EntityClient* chosen = tab();
        EXPECT_EQ(chosen, expected) << "chose " << (chosen ? chosen->getEntityNumber() : -1) << ", expected "
                                    << expected->getEntityNumber();
    }
    // Chosen, the one no path leads to is walked at in vain.
    player->setTarget(pathless, true);
    player->setAction(PlayerClient::kActionAttack, false, true);
    texts.clear();
    // Three frames of 50 ms are enough to raise "Path blocked" when walking at the pathless foe.
    for (int i = 0; i < 3; ++i) {
        player->update(0.05f);
    }
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const ClientTextEvent& e) { return e.text == "Path blocked"; }));
}

} // namespace
