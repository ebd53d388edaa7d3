#include "client/ScreenProjection.h"

#include "client/GameClient.h"
#include "client/mirrors/AttachmentSlot.h"
#include "client/mirrors/EntityClient.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseEntryType.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshSetResource.h"
#include "engine/resources/ModelAnimation.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/SkeletonResource.h"
#include "game/definitions/GameData.h"
#include "graphics/render/ModelRenderSurface.h"
#include "graphics/render/PoseCache.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.017453293f;
constexpr float kMinPickHeight = 72.0f;
constexpr float kHalfRoot2 = 0.70710678f;
// Entity flag bit 0: not drawn.
constexpr uint32_t kNotDrawn = 1u << 0;

float halfTile()
{
    const GameData* data = GameData::instance();
    return data ? data->rules().tileSize * 0.5f : 16.0f;
}

// The top of the model's bounds at the current frame, or none while the
// model (or its animation) is not loaded: picking never waits for the loader.
bool modelTop(const EntityClient& entity, float& top)
{
    const ResourceHandle& model = entity.getModelHandle();
    if (!model.isValid() || !model.isLoaded()) {
        return false;
    }
    const ModelAnimation* animation = entity.getAnimationRecord(entity.getAnimation());
    if (!animation || !animation->animation.isValid() || !animation->animation.isLoaded()) {
        top = 0.0f;
        return true;
    }
    const auto* bounds = animation->animation.getAs<AnimationResource>();
    top = bounds ? bounds->getFrameBoundsMax(static_cast<int>(entity.getAnimationTime())).z : 0.0f;
    return true;
}

// One model as the frame draws it: posed at a whole frame of one of its
// animations, placed, turned and scaled.
struct DrawnModel {
    const SkeletonResource* skeleton = nullptr;
    const MeshSetResource* meshes = nullptr;
    const AnimationResource* keys = nullptr;
    int frame = 0;
    ZonePosition3 position;
    Matrix3 orientation;
    float scale = 1.0f;
    const std::vector<bool>* shown = nullptr; // null: every mesh
};

enum class Drawn { Unknown, Nothing, Model };

// The object of a loaded entry, null while it loads: picking never waits
// for the loader.
template <class T> const T* loaded(const ResourceHandle& handle)
{
    ResourceSystem* resources = ResourceSystem::instance();
    return resources && handle.isValid() ? dynamic_cast<const T*>(resources->peek(handle.getIndex()))
                                         : nullptr;
}

// Unknown while a piece of the model is still loading; Nothing when the
// renderer would draw none of it. The skeleton and meshes only with
// `meshes` (the bounds need neither).
Drawn drawnModel(const ResourceHandle& handle, int animationIndex, float time, bool meshes, DrawnModel& out)
{
    const auto* model = loaded<ModelResource>(handle);
    if (!model) {
        return Drawn::Unknown;
    }
    const ModelAnimation* animation = model->getAnimation(animationIndex);
    if (!animation || !animation->animation.isValid()) {
        return Drawn::Nothing;
    }
    out.keys = loaded<AnimationResource>(animation->animation);
    if (meshes) {
        out.skeleton = loaded<SkeletonResource>(model->getSkeletonHandle());
        out.meshes = loaded<MeshSetResource>(model->getMeshSetHandle());
        if (!out.keys || !out.skeleton || !out.meshes) {
            return Drawn::Unknown;
        }
        if (out.skeleton->getNumBones() != out.keys->getNumBones() ||
            out.meshes->getMaxBoneIndex() >= out.skeleton->getNumBones()) {
            return Drawn::Nothing;
        }
    } else if (!out.keys) {
        return Drawn::Unknown;
    }
    out.frame = ModelRenderSurface::frameOf(time, out.keys->getNumFrames());
    return Drawn::Model;
}

// The body and what it wears as EntityClient::draw puts them on screen, the
// body first. Unknown without a model or while the body's is loading; a
// worn model still loading is left out.
Drawn drawnModels(const EntityClient& entity, bool meshes, std::vector<DrawnModel>& out)
{
    out.clear();
    DrawnModel body;
    const Drawn drawn =
        drawnModel(entity.getModelHandle(), entity.getAnimation(), entity.getAnimationTime(), meshes, body);
    if (drawn != Drawn::Model) {
        return drawn;
    }
    if (entity.hasFlag(kNotDrawn) || !(entity.getFadeValue() > 0.0f)) {
        return Drawn::Nothing;
    }
    entity.getWorldTransform(body.position, body.orientation);
    body.scale = entity.getScale();
    // A set without any bit on counts as none: every mesh drawn.
    const std::vector<bool>& flags = entity.getVisualFlags();
    if (meshes && std::find(flags.begin(), flags.end(), true) != flags.end()) {
        body.shown = &flags;
    }
    out.push_back(body);
    for (int slot = 0; slot < EntityClient::kAttachmentSlots; ++slot) {
        const AttachmentSlot* s = entity.getAttachmentSlot(slot);
        DrawnModel worn;
        if (!s || !s->model.isValid() || drawnModel(s->model, 0, 0.0f, meshes, worn) != Drawn::Model) {
            continue;
        }
        const int tag = entity.findAttachPoint(s->tagName);
        if (tag < 0 || !entity.getTagTransform(tag, worn.position, worn.orientation)) {
            continue;
        }
        worn.scale = body.scale * (s->scale > 0.0f ? s->scale : 1.0f);
        out.push_back(worn);
    }
    return Drawn::Model;
}

// Ground items weigh less than creatures and objects that overlap them.
float pickWeight(const EntityClient& entity)
{
    const int type = entity.getEntry() ? entity.getEntry()->getTypeInherited() : 0;
    const bool groundItem = type == static_cast<int>(DatabaseEntryType::Item) ||
                            type == static_cast<int>(DatabaseEntryType::Money) ||
                            type == static_cast<int>(DatabaseEntryType::QuestItem);
    return groundItem ? 0.75f : 1.0f;
}

// Twice the signed area of the screen triangle a, b, c.
float edge(const Vec3& a, const Vec3& b, float x, float y)
{
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

} // namespace

float ScreenProjection::aspectFactor() const
{
    float ratio = static_cast<float>(m_view.width) / static_cast<float>(m_view.height);
    return ratio > 1.4f ? ratio / 1.3333333f : 1.0f;
}

Vec2 ScreenProjection::worldToScreen(const ZonePosition& position, bool applyZoom) const
{
    Vec2 local = ZonePosition::getLocal(position, m_camera);
    Vec2 v{local.x - m_camera.x, local.y - m_camera.y};
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    float angle = (vec2Angle(v) - 45.0f) * kDegreesToRadians;
    float sx = std::cos(angle) * length;
    float sy = std::sin(angle) * length;
    if (applyZoom) {
        sx /= m_view.zoom;
        sy /= m_view.zoom;
    }
    return Vec2{sx / aspectFactor() + 320.0f, 240.0f - sy / m_view.verticalScale};
}

Vec2 ScreenProjection::screenPositionOf(const ZonePosition& position, float height) const
{
    Vec2 screen = worldToScreen(position, true);
    screen.y -= height / m_view.verticalScale;
    return screen;
}

Vec2 ScreenProjection::screenToWorldOffset(float x, float y, bool applyZoom) const
{
    float dx = x - 320.0f;
    float dy = 240.0f - y;
    float wideX = dx / m_view.verticalScale * aspectFactor();
    float angle = (vec2Angle(Vec2{wideX, dy}) + 45.0f) * kDegreesToRadians;
    float length = std::sqrt(wideX * wideX + dy * dy) * m_view.verticalScale;
    Vec2 offset{std::cos(angle) * length, std::sin(angle) * length};
    if (applyZoom) {
        offset.x *= m_view.zoom;
        offset.y *= m_view.zoom;
    }
    return offset;
}

ZonePosition ScreenProjection::screenToWorld(float x, float y, bool flag) const
{
    ZonePosition result = m_camera.offset(screenToWorldOffset(x, y, true));
    // Normalising clears the flag byte; the caller's flag is what it keeps.
    result.needsNormalizing = flag;
    return result;
}

ZonePosition ScreenProjection::screenToWorldFrom(const ZonePosition& position, float x, float y) const
{
    return position.offset(screenToWorldOffset(x, y, false));
}

Vec3 ScreenProjection::fromCamera(const ZonePosition3& position) const
{
    const Vec2 local = ZonePosition::getLocal(ZonePosition(position.zone, position.x, position.y), m_camera);
    return Vec3{local.x - m_camera.x, local.y - m_camera.y, position.z};
}

Vec3 ScreenProjection::project(const Vec3& v) const
{
    // worldToScreen taken apart: turned by 45 degrees, it is linear in the
    // offset, and a height lifts a point as far as that much depth would.
    const float across = (v.x + v.y) * kHalfRoot2;
    const float away = (v.y - v.x) * kHalfRoot2;
    // Along one pixel's line of sight away + z stays the same: more depth
    // is farther from the eye.
    return Vec3{across / m_view.zoom / aspectFactor() + 320.0f,
                240.0f - (away + v.z) / m_view.verticalScale / m_view.zoom, away - v.z};
}

ScreenRect ScreenProjection::getEntityScreenRect(const EntityClient& entity) const
{
    // The box round what is drawn: the frame bounds of the body and of what
    // it wears, as they stand.
    thread_local std::vector<DrawnModel> models;
    if (drawnModels(entity, false, models) == Drawn::Model && models.front().keys->hasBounds()) {
        ScreenRect rect{1e30f, -1e30f, -1e30f, 1e30f};
        // The projection is linear: each axis of a model adds its own
        // least and greatest share to its origin's point, the corners of
        // the box taken at once.
        const float kx = kHalfRoot2 / m_view.zoom / aspectFactor();
        const float ky = 1.0f / m_view.verticalScale / m_view.zoom;
        for (const DrawnModel& m : models) {
            if (!m.keys->hasBounds()) {
                continue;
            }
            const Vec3 lo = m.keys->getFrameBoundsMin(m.frame) * m.scale;
            const Vec3 hi = m.keys->getFrameBoundsMax(m.frame) * m.scale;
            const Vec3 origin = project(fromCamera(m.position));
            ScreenRect box{origin.x, origin.y, origin.x, origin.y};
            const float low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
            for (int i = 0; i < 3; ++i) {
                const Vec3 axis = m.orientation.row(i);
                const float sx = (axis.x + axis.y) * kx;
                const float sy = -((axis.y - axis.x) * kHalfRoot2 + axis.z) * ky;
                box.left += std::min(low[i] * sx, high[i] * sx);
                box.right += std::max(low[i] * sx, high[i] * sx);
                box.top += std::min(low[i] * sy, high[i] * sy);
                box.bottom += std::max(low[i] * sy, high[i] * sy);
            }
            rect.left = std::min(rect.left, box.left);
            rect.right = std::max(rect.right, box.right);
            rect.top = std::min(rect.top, box.top);
            rect.bottom = std::max(rect.bottom, box.bottom);
        }
        return rect;
    }
    return getPickRect(entity);
}

ScreenRect ScreenProjection::getPickRect(const EntityClient& entity) const
{
    Vec2 screen = worldToScreen(entity.getPosition(), true);
    float top = 0.0f;
    bool hasModel = modelTop(entity, top);
    float r = hasModel ? std::max(entity.getRadius(), entity.getSelectRadius()) : 0.0f;
    float w = std::max(r, halfTile());
    float h = hasModel ? top * entity.getScale() / m_view.verticalScale : 0.0f;
    h = std::max(h, kMinPickHeight);
    ScreenRect rect;
    rect.left = screen.x - w;
    rect.right = screen.x + w;
    rect.bottom = screen.y + r / m_view.verticalScale;
    rect.top = screen.y - h / m_view.zoom;
    return rect;
}

int ScreenProjection::coversPoint(const EntityClient& entity, float x, float y, float& depth) const
{
    const Cover cover = coverAt(entity, x, y, depth);
    return cover == Cover::Unknown ? -1 : cover == Cover::Covers ? 1 : 0;
}

ScreenProjection::Cover ScreenProjection::coverAt(const EntityClient& entity, float x, float y,
                                                  float& depth) const
{
    thread_local std::vector<DrawnModel> models;
    const Drawn drawn = drawnModels(entity, true, models);
    if (drawn == Drawn::Nothing) {
        return Cover::NotDrawn;
    }
    if (drawn == Drawn::Unknown) {
        // Nothing drawn to go by yet: its box, at the depth where it stands.
        const ZonePosition at = entity.getPosition();
        depth = project(fromCamera(ZonePosition3(at.zone, at.x, at.y, 0.0f))).z;
        return Cover::Unknown;
    }
    // The meshes skinned as the renderer skins them, on the screen, with
    // each vertex's height.
    struct Point {
        Vec3 screen;
        float height;
    };
    thread_local std::vector<BonePose> pose;
    thread_local std::vector<Point> points;
    bool hit = false;
    for (const DrawnModel& model : models) {
        pose.clear();
        PoseCache::computePose(*model.skeleton, *model.keys, model.frame, pose);
        const Vec3 origin = fromCamera(model.position);
        for (int m = 0; m < model.meshes->getNumMeshes(); ++m) {
            const std::vector<bool>* shown = model.shown;
            if (shown && static_cast<size_t>(m) < shown->size() && !(*shown)[static_cast<size_t>(m)]) {
                continue;
            }
            const Mesh* mesh = model.meshes->getMesh(m);
            if (!mesh) {
                continue;
            }
            points.resize(mesh->vertices.size());
            for (size_t v = 0; v < mesh->vertices.size(); ++v) {
                int bone = -1;
                const Vec3 placed =
                    ModelRenderSurface::skinVertex(*mesh, mesh->vertices[v], pose.data(), bone) * model.scale;
                const Vec3 at = origin + transformVectorByMatrix(placed, model.orientation);
                points[v] = {project(at), at.z};
            }
            for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
                const uint32_t i0 = mesh->triangles[t], i1 = mesh->triangles[t + 1],
                               i2 = mesh->triangles[t + 2];
                if (i0 >= points.size() || i1 >= points.size() || i2 >= points.size()) {
                    continue;
                }
                const Vec3 &a = points[i0].screen, &b = points[i1].screen, &c = points[i2].screen;
                const float area = edge(a, b, c.x, c.y);
                if (area == 0.0f) {
                    continue;
                }
                // Barycentric weights: all of them 0 or more inside (edges count).
                const float wa = edge(b, c, x, y) / area, wb = edge(c, a, x, y) / area,
                            wc = edge(a, b, x, y) / area;
                if (wa < 0.0f || wb < 0.0f || wc < 0.0f) {
                    continue;
                }
                // What a model sinks below the ground the ground hides.
                if (wa * points[i0].height + wb * points[i1].height + wc * points[i2].height < 0.0f) {
                    continue;
                }
                const float d = wa * a.z + wb * b.z + wc * c.z;
                if (!hit || d < depth) {
                    depth = d;
                    hit = true;
                }
            }
        }
    }
    return hit ? Cover::Covers : Cover::Misses;
}

EntityClient* ScreenProjection::pickEntity(const GameClient& game, float x, float y,
                                           const EntityClient* excluded, int playerSlot) const
{
    // Drawn under the point, else by the pick box alone.
    EntityClient* best = nullptr;
    float bestWeight = 0.0f;
    float bestDepth = 0.0f;
    EntityClient* boxed = nullptr;
    float boxedWeight = 0.0f;
    float boxedDistance = 0.0f;
    const EntityClient* player = playerSlot >= 0 ? game.getEntity(playerSlot) : nullptr;
    bool excludePlayer = excluded && player && excluded->getEntityNumber() == playerSlot;
    auto holds = [x, y](const ScreenRect& rect) {
        return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
    };
    for (int number = 0; number < GameClient::kEntityCount; ++number) {
        EntityClient* entity = game.getEntity(number);
        if (!entity || entity == excluded || (excludePlayer && entity == player) ||
            entity->getMouseAction(false, false) == 0) {
            continue;
        }
        // What the frame draws under the point decides first: a box reaches
        // over its neighbours, and a hover text or a click there named
        // someone standing aside. Of two drawn there, the one in front.
        float depth = 0.0f;
        const Cover cover =
            holds(getEntityScreenRect(*entity)) ? coverAt(*entity, x, y, depth) : Cover::Misses;
        if (cover == Cover::Covers || cover == Cover::Unknown) {
            const float weight = pickWeight(*entity);
            if (!best || weight > bestWeight || (weight == bestWeight && depth < bestDepth)) {
                best = entity;
                bestWeight = weight;
                bestDepth = depth;
            }
            continue;
        }
        // On no figure, the pick box: a walking or slight figure is seldom
        // met on its limbs.
        if (best || cover == Cover::NotDrawn) {
            continue;
        }
        // Most stand well aside: a look across before the whole box.
        const ZonePosition at = entity->getPosition();
        const float across = project(fromCamera(ZonePosition3(at.zone, at.x, at.y, 0.0f))).x - x;
        if (std::abs(across) > std::max({entity->getRadius(), entity->getSelectRadius(), halfTile()})) {
            continue;
        }
        const ScreenRect rect = getPickRect(*entity);
        if (!holds(rect)) {
            continue;
        }
        const float weight = pickWeight(*entity);
        float cx = (rect.left + rect.right) * 0.5f - x;
        float cy = (rect.top + rect.bottom) * 0.5f - y;
        float distance = cx * cx + cy * cy;
        if (!boxed || weight > boxedWeight || (weight == boxedWeight && distance < boxedDistance)) {
            boxed = entity;
            boxedWeight = weight;
            boxedDistance = distance;
        }
    }
    return best ? best : boxed;
}
