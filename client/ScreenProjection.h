#pragma once

#include "engine/core/MathUtil.h"
#include "engine/core/ZonePosition.h"
#include "engine/core/ZonePosition3.h"

class EntityClient;
class GameClient;

// What the frame renderer tells the client each frame: the camera zoom, the
// vertical scale of the isometric view and the window size in pixels.
struct ViewParameters {
    float zoom = 1.0f;
    float verticalScale = 1.0f;
    int width = 640;
    int height = 480;
};

struct ScreenRect {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

// The isometric projection between world positions and the 640 x 480
// virtual screen around a camera centre: offsets turned by 45 degrees and
// squashed vertically.
class ScreenProjection {
public:
    ScreenProjection(const ZonePosition& camera, const ViewParameters& view) : m_camera(camera), m_view(view)
    {
    }

    Vec2 worldToScreen(const ZonePosition& position, bool applyZoom) const;
    // worldToScreen with zoom, lifted by the height.
    Vec2 screenPositionOf(const ZonePosition& position, float height) const;
    Vec2 screenToWorldOffset(float x, float y, bool applyZoom) const;
    // The point under the screen position, normalised, carrying the flag
    // in its flag byte (needsNormalizing).
    ZonePosition screenToWorld(float x, float y, bool flag = true) const;
    ZonePosition screenToWorldFrom(const ZonePosition& position, float x, float y) const;
    // The box round the body as drawn (its model's frame bounds). Without
    // a model, or while one is loading: its pick box.
    ScreenRect getEntityScreenRect(const EntityClient& entity) const;
    // Width from the entity's radius (at least half a tile), height from its
    // model's bounds (at least 72): where the pointer picks it when it is on
    // no drawn figure.
    ScreenRect getPickRect(const EntityClient& entity) const;
    // Whether the drawn body covers the point, and the depth of the nearest
    // of it there: 1 it does, 0 it does not (or nothing of it is drawn), -1
    // nothing to tell by yet (no model, or one loading; the depth is then
    // where it stands).
    int coversPoint(const EntityClient& entity, float x, float y, float& depth) const;
    // The mirror drawn under the point: ground items weigh less than
    // creatures and objects, then the one in front, then the lower number.
    // Its box alone decides for a mirror with nothing to tell by. On no
    // drawn figure: the one whose pick box holds the point, by weight, then
    // the nearest middle, then the lower number.
    EntityClient* pickEntity(const GameClient& game, float x, float y, const EntityClient* excluded,
                             int playerSlot) const;
    // A place (with height) as an offset from the camera centre.
    Vec3 fromCamera(const ZonePosition3& position) const;
    // A point at that offset on the screen with zoom, and its depth along
    // the view in z (more is farther).
    Vec3 project(const Vec3& fromCamera) const;

    float aspectFactor() const;

private:
    enum class Cover { Covers, Misses, NotDrawn, Unknown };
    Cover coverAt(const EntityClient& entity, float x, float y, float& depth) const;

    ZonePosition m_camera;
    ViewParameters m_view;
};
