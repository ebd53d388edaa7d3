/*
 * Tests ScreenProjection, which maps zone positions to screen points and back for a camera and
 * ViewParameters. It also covers the client's checks on view values, entity picking through the
 * GameClient singleton, screen rectangles with and without a loaded model, how a posed model
 * covers points, and agreement with the graphics system's frame matrices. projection() builds a
 * projection centred on kCamera at 640×480 by default. expectBack() checks that screenToWorld
 * undoes worldToScreen.
 */
#include "client/ScreenProjection.h"
#include "client/Client.h"
#include "client/GameClient.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/ViewPlanes.h"
#include "graphics/render/RenderView.h"
#include "support/GridTopology.h"
#include "support/RenderScene.h"
#include "support/TestEntityMirror.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const ZonePosition kCamera(0, 1000.0f, 1000.0f);

ScreenProjection projection(float zoom = 1.0f, float verticalScale = 1.0f, int width = 640, int height = 480)
{
    ViewParameters view;
    view.zoom = zoom;
    view.verticalScale = verticalScale;
    view.width = width;
    view.height = height;
    return ScreenProjection(kCamera, view);
}

void expectBack(const ScreenProjection& p, const ZonePosition& world)
{
    Vec2 screen = p.worldToScreen(world, true);
    ZonePosition back = p.screenToWorld(screen.x, screen.y);
    // The round-trip result is expressed relative to the original point's zone, so it compares
    // correctly even when it comes back in another zone.
    Vec2 local = ZonePosition::getLocal(back, world);
    EXPECT_NEAR(local.x, world.x, 0.01f);
    EXPECT_NEAR(local.y, world.y, 0.01f);
}

} // namespace

TEST(ScreenProjection, CentreAndKnownPoints)
{
    GridTopology zones(4096.0f, 4096.0f);
    for (float zoom : {0.6f, 1.0f, 3.0f}) {
        ScreenProjection p = projection(zoom);
        // At every zoom, the camera's own position maps to the centre of the 640×480 screen.
        Vec2 centre = p.worldToScreen(kCamera, true);
        EXPECT_NEAR(centre.x, 320.0f, 1e-3f);
        EXPECT_NEAR(centre.y, 240.0f, 1e-3f);
        ZonePosition world = p.screenToWorld(320.0f, 240.0f);
        EXPECT_EQ(world.zone, 0);
        EXPECT_NEAR(world.x, 1000.0f, 1e-3f);
        EXPECT_NEAR(world.y, 1000.0f, 1e-3f);
        // The caller's flag comes back in the result's flag byte.
        EXPECT_TRUE(world.needsNormalizing);
        EXPECT_FALSE(p.screenToWorld(320.0f, 240.0f, false).needsNormalizing);
    }
    ZonePosition point(0, 1100.0f, 1000.0f);
    Vec2 s = projection().worldToScreen(point, true);
    // A point 100 units east moves 70.71 pixels (100 × 0.7071) right and the same down, so it
    // lands at 390.71, 310.71.
    EXPECT_NEAR(s.x, 390.71f, 0.01f);
    EXPECT_NEAR(s.y, 310.71f, 0.01f);
    // At 1280×720, the same offset is 0.75 of 70.71, which is 53.03, giving x = 373.03.
    EXPECT_NEAR(projection(1.0f, 1.0f, 1280, 720).worldToScreen(point, true).x, 373.03f, 0.01f);
    Vec2 zoomed = projection(2.0f).worldToScreen(point, true);
    // Doubling the zoom halves the offset to 35.36 on both axes.
    EXPECT_NEAR(zoomed.x, 355.36f, 0.01f);
    EXPECT_NEAR(zoomed.y, 275.36f, 0.01f);
    // A vertical scale of 2 halves only the y offset, to 35.36.
    EXPECT_NEAR(projection(1.0f, 2.0f).worldToScreen(point, true).y, 275.36f, 0.01f);
    // A height of 10 raises the point by 10 pixels at zoom 1: 310.71 − 10 = 300.71.
    EXPECT_NEAR(projection().screenPositionOf(point, 10.0f).y, 300.71f, 0.01f);

    expectBack(projection(), point);
    expectBack(projection(2.0f), point);
    expectBack(projection(1.0f, 1.0f, 1280, 720), point);
    expectBack(projection(1.0f, 2.0f), point);
}

TEST(ScreenProjection, AcrossAZoneBorder)
{
    GridTopology zones(4096.0f, 4096.0f);
    ViewParameters view;
    // The camera stands 10 units west of the eastern edge of zone 0, assuming the grid built
    // above.
    ScreenProjection p(ZonePosition(0, 4086.0f, 1000.0f), view);
    // 20 units east of the camera lies in zone 1.
    ZonePosition east(1, 10.0f, 1000.0f);
    Vec2 screen = p.worldToScreen(east, true);
    // The point is 20 units east of the camera, so x moves 20 × 0.7071 = 14.142 pixels.
    EXPECT_NEAR(screen.x, 320.0f + 14.142f, 0.01f);
    ZonePosition back = p.screenToWorld(screen.x, screen.y);
    // The inverse returns the point in zone 1, not as an x past the edge of zone 0.
    EXPECT_EQ(back.zone, 1);
    EXPECT_NEAR(back.x, 10.0f, 0.01f);
    EXPECT_NEAR(back.y, 1000.0f, 0.01f);
}

TEST(ScreenProjection, ClientTakesOnlyUsableViewValues)
{
    LogCapture log;
    Client client;
    ViewParameters view;
    view.zoom = 2.0f;
    view.verticalScale = 0.0f;
    view.width = 1280;
    view.height = 720;
    // A vertical scale of 0 is refused, so the default of 1.0 stays while the usable zoom and
    // width are taken.
    client.setViewParameters(view);
    EXPECT_EQ(client.getViewParameters().zoom, 2.0f);
    EXPECT_EQ(client.getViewParameters().verticalScale, 1.0f);
    EXPECT_EQ(client.getViewParameters().width, 1280);
    view.zoom = std::numeric_limits<float>::quiet_NaN();
    view.verticalScale = -1.0f;
    view.height = 0;
    // A NaN zoom, a negative scale and a zero height are each ignored, keeping the earlier values.
    client.setViewParameters(view);
    EXPECT_EQ(client.getViewParameters().zoom, 2.0f);
    EXPECT_EQ(client.getViewParameters().verticalScale, 1.0f);
    EXPECT_EQ(client.getViewParameters().height, 720);
}

namespace {

class PickingTest : public ::testing::Test {
protected:
    PickingTest() { GameClient::registerCommands(); }
    ~PickingTest() override { GameClient::destroy(); }

    // The client takes ownership through setEntity; the returned raw pointer stays usable while
    // the client holds that mirror.
    TestEntityMirror* add(int number, float x, float y, int action = 1)
    {
        auto mirror = std::make_unique<TestEntityMirror>(action);
        mirror->setPosition(ZonePosition(0, x, y));
        TestEntityMirror* raw = mirror.get();
        GameClient::get().setEntity(number, std::move(mirror));
        return raw;
    }

    LogCapture log;
};

} // namespace

TEST_F(PickingTest, ModelLessRectangleAndChoice)
{
    ScreenProjection p = projection();
    TestEntityMirror* a = add(7, 1000.0f, 1000.0f);
    ScreenRect rect = p.getEntityScreenRect(*a);
    // Without game data the half tile is 16, as with a TileSize of 32.
    EXPECT_FLOAT_EQ(rect.left, 304.0f);
    EXPECT_FLOAT_EQ(rect.right, 336.0f);
    EXPECT_FLOAT_EQ(rect.bottom, 240.0f);
    // Without a model, the rectangle's bottom sits at the entity's ground point and its top 72
    // pixels above it.
    EXPECT_FLOAT_EQ(rect.top, 168.0f);

    EXPECT_EQ(p.pickEntity(GameClient::get(), 320.0f, 200.0f, nullptr, -1), a);
    // A point 10 pixels below the rectangle's bottom picks nothing.
    EXPECT_EQ(p.pickEntity(GameClient::get(), 320.0f, 250.0f, nullptr, -1), nullptr);
    // Equal weight and distance: the lower number.
    TestEntityMirror* b = add(3, 1000.0f, 1000.0f);
    // Both entities stand on the same spot, so number 3 wins over number 7.
    EXPECT_EQ(p.pickEntity(GameClient::get(), 320.0f, 200.0f, nullptr, -1), b);
    // Nothing to do with it: passed over.
    b->setMouseAction(0);
    EXPECT_EQ(p.pickEntity(GameClient::get(), 320.0f, 200.0f, nullptr, -1), a);
    // With a given as the fourth argument, nothing is picked, since b is already passed over.
    EXPECT_EQ(p.pickEntity(GameClient::get(), 320.0f, 200.0f, a, -1), nullptr);
}

TEST_F(PickingTest, HoverEntityGoesWithItsMirror)
{
    SafePtr<EntityClient> hover = add(9, 1000.0f, 1000.0f);
    EXPECT_NE(hover.get(), nullptr);
    GameClient::get().setEntity(9, nullptr);
    // Replacing the mirror with nullptr clears the SafePtr held on it.
    EXPECT_EQ(hover.get(), nullptr);
}

TEST(ScreenProjectionModel, LoadedBoxManAndAModelThatNeverLoads)
{
    LogCapture log;
    TempDir user;
    FileSystem files(gameDataPath(), user.path().string());
    ResourceSystem resources;
    useGameData(resources);
    // The model types are registered and the loader started before any mirror asks for a model.
    ModelResource::registerTypes(resources);
    resources.startLoader();
    GameClient::registerCommands();
    ScreenProjection p = projection();

    TestEntityMirror boxMan;
    boxMan.setRadius(12.0f);
    boxMan.setPosition(kCamera);
    boxMan.setModel("BoxMan/boxman.mdl");
    ASSERT_NE(boxMan.getModel(), nullptr); // waits for the loader here, not in the picking
    ASSERT_TRUE(boxMan.getModelHandle().isLoaded());
    ScreenRect rect = p.getEntityScreenRect(boxMan);
    EXPECT_FLOAT_EQ(rect.bottom, 252.0f);
    EXPECT_FLOAT_EQ(rect.top, 168.0f);
    EXPECT_FLOAT_EQ(rect.left, 304.0f);
    // With no animation the frame draws nothing of it, and nothing is picked.
    float depth = 0.0f;
    // The depth argument receives the covered point's depth; here nothing is covered.
    EXPECT_EQ(p.coversPoint(boxMan, 320.0f, 220.0f, depth), 0);

    // Posed, it is picked where its body is drawn: not on the ground beside
    // or above it (within the box of a radius and a least height), nor
    // where the ground hides what sinks below it; the box is the body's.
    ASSERT_TRUE(boxMan.playAnimation("idle", 0, EntityBase::kModeLoop, true));
    // Waits for the loader here, not in the picking.
    ASSERT_NE(boxMan.getAnimationRecord(boxMan.getAnimation())->getAnimationResource(), nullptr);
    const ScreenRect body = p.getEntityScreenRect(boxMan);
    EXPECT_GT(body.top, 168.0f) << "as high as the body, not the least height";
    EXPECT_GT(body.left, 304.0f) << "as wide as the body, not the radius";
    struct Point {
        float x, y;
        int covers;
    };
    // Halfway up the posed body's rectangle, used both as a covered point and to compare the two
    // bodies.
    const float middle = (body.top + body.bottom) * 0.5f;
    const Point points[] = {{320.0f, middle, 1},
                            {320.0f, body.top + 2.0f, 1},
                            {320.0f, body.top - 2.0f, 0},
                            {320.0f, 170.0f, 0},
                            {body.left - 2.0f, middle, 0},
                            {body.right + 2.0f, middle, 0},
                            {320.0f, body.bottom + 2.0f, 0}};
    // The points cover inside the body, just below its top, above it, at the model-less top, left
    // and right of it, and below its bottom.
    for (const Point& at : points) {
        EXPECT_EQ(p.coversPoint(boxMan, at.x, at.y, depth), at.covers) << at.x << ", " << at.y;
    }
    // Of two bodies under a point the one in front is nearer: the one
    // lower on the screen, here a step toward the camera.
    TestEntityMirror before;
    before.setPosition(ZonePosition(0, kCamera.x + 8.0f, kCamera.y - 8.0f));
    before.setModel("BoxMan/boxman.mdl");
    ASSERT_TRUE(before.playAnimation("idle", 0, EntityBase::kModeLoop, true));
    ASSERT_NE(before.getAnimationRecord(before.getAnimation())->getAnimationResource(), nullptr);
    float behind = 0.0f, front = 0.0f;
    ASSERT_EQ(p.coversPoint(boxMan, 320.0f, middle, behind), 1);
    ASSERT_EQ(p.coversPoint(before, 320.0f, middle, front), 1);
    // A smaller depth means nearer, so the body lower on the screen reports less.
    EXPECT_LT(front, behind);

    // With the loader stopped the request stays queued: a model that never
    // loads (a finished failed load would count as loaded, empty).
    resources.stopLoader();
    TestEntityMirror missing;
    missing.setRadius(12.0f);
    missing.setPosition(kCamera);
    missing.setModel("Nowhere/none.mdl");
    ScreenRect none = p.getEntityScreenRect(missing);
    // A model that is not loaded falls back to the model-less rectangle: bottom 240, top 168.
    EXPECT_FLOAT_EQ(none.bottom, 240.0f);
    EXPECT_FLOAT_EQ(none.top, 168.0f);
    // This test is not a fixture, so it destroys the singleton it registered itself.
    GameClient::destroy();
}

// The frame's view and projection matrices put world points where the
// client's projection does, at the window shapes and zooms the game uses.
TEST(ScreenProjection, TheFramesMatricesAgreeWithTheClient)
{
    RenderScene scene;
    GraphicsSystem& g = scene.graphics;
    const ZonePosition target(0, 320.0f, 240.0f);
    g.getFrameHooks().isConnected = [] { return true; };
    g.getFrameHooks().getCameraCentre = [&] { return target; };
    for (float zoom : {1.0f, 1.6f}) {
        // Each zoom sets up the player camera anew before its view matrix is read.
        g.setupPlayerCamera(zoom, false);
        const float* m = g.getView().viewMatrix;
        for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}}) {
            float e[4];
            // The extents give the frame's visible left, right, bottom and top at this window
            // shape and zoom.
            ASSERT_TRUE(projectionExtents(w, h, zoom, e));
            ViewParameters view;
            view.zoom = zoom;
            // The client uses the graphics system's distance ratio as its vertical scale, so both
            // squeeze y alike.
            view.verticalScale = g.getDistanceRatio();
            view.width = w;
            view.height = h;
            const ScreenProjection client(target, view);
            for (float dx : {-300.0f, -95.0f, 0.0f, 140.0f, 290.0f}) {
                for (float dy : {-250.0f, -30.0f, 0.0f, 60.0f, 310.0f}) {
                    const ZonePosition p(0, target.x + dx, target.y + dy);
                    // The point is transformed by the column-major view matrix, using only x and
                    // y.
                    const float ex = m[0] * p.x + m[4] * p.y + m[12];
                    const float ey = m[1] * p.x + m[5] * p.y + m[13];
                    // The eye coordinate's place within the extents is scaled to 640×480, with y
                    // flipped so that screen y grows downward.
                    const float sx = (ex - e[0]) / (e[1] - e[0]) * 640.0f;
                    const float sy = (e[3] - ey) / (e[3] - e[2]) * 480.0f;
                    const Vec2 s = client.worldToScreen(p, true);
                    // The frame's matrices and the client's projection must agree to within half a
                    // pixel.
                    EXPECT_NEAR(sx, s.x, 0.5f) << w << " zoom " << zoom << " at " << dx << " " << dy;
                    EXPECT_NEAR(sy, s.y, 0.5f) << w << " zoom " << zoom << " at " << dx << " " << dy;
                }
            }
        }
    }
}
