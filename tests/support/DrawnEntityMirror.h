#pragma once

#include "client/mirrors/EntityClient.h"
#include "client/mirrors/StatusEffectClient.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshSetResource.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/SkeletonResource.h"
#include "game/definitions/GameEnums.h"
#include "graphics/render/ModelRenderSurface.h"
#include "graphics/render/PoseCache.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// An entity mirror whose definition and animation a drawing test sets.
class DrawnEntityMirror : public EntityClient {
public:
    // As a state message starts an animation.
    using EntityClient::applyAnimation;
    void setEntry(const DatabaseEntry* entry) { m_entry = entry; }
    void setAnimationState(int animation, float time)
    {
        m_animation = animation;
        m_animationTime = time;
    }
    void addStatusEffect(const DatabaseEntry* entry)
    {
        m_effects.push_back(std::make_unique<StatusEffectClient>());
        m_effects.back()->setEntry(entry, 1, nullptr);
    }
    void setQuestSigns(bool rescued, bool delivery, bool escorted)
    {
        m_canBeRescued = rescued;
        m_canReceiveDelivery = delivery;
        m_canBeEscorted = escorted;
    }
    void setOfferedQuests(std::vector<int32_t> quests) { m_offeredQuests = std::move(quests); }
    void clearFloatingTexts() { m_floatingTexts.clear(); }
    void setNpc(bool npc, bool sentient)
    {
        m_npc = npc;
        m_sentient = sentient;
    }
};

// What a mirror draws at a frame of its animation: its meshes' vertices
// skinned on the posed skeleton, scaled and turned as it stands, about the
// point it stands on. Empty without a model, animation, skeleton or meshes.
inline std::vector<Vec3> drawnVertices(const EntityClient& e, float frame)
{
    std::vector<Vec3> out;
    const ModelResource* model = e.getModel();
    const ModelAnimation* animation = model ? model->getAnimation(e.getAnimation()) : nullptr;
    const AnimationResource* keys = animation ? animation->getAnimationResource() : nullptr;
    const SkeletonResource* skeleton = model ? model->getSkeleton() : nullptr;
    const MeshSetResource* meshes = model ? model->getMeshSet() : nullptr;
    if (!keys || !skeleton || !meshes) {
        return out;
    }
    std::vector<BonePose> pose;
    PoseCache::computePose(*skeleton, *keys, ModelRenderSurface::frameOf(frame, keys->getNumFrames()), pose);
    ZonePosition3 at;
    Matrix3 turn;
    e.getWorldTransform(at, turn);
    for (int m = 0; m < meshes->getNumMeshes(); ++m) {
        const Mesh& mesh = *meshes->getMesh(m);
        for (const MeshVertex& vertex : mesh.vertices) {
            int bone = -1;
            out.push_back(transformVectorByMatrix(
                ModelRenderSurface::skinVertex(mesh, vertex, pose.data(), bone) * e.getScale(), turn));
        }
    }
    return out;
}

// The priority an animation of the figures is played at where the game plays
// it; -1 for one no caller plays.
inline int callerPriority(const std::string& animation)
{
    const std::pair<const char*, AnimationPriority> callers[] = {
        {"idle", AnimationPriority::Idle},     {"walk", AnimationPriority::Movement},
        {"attack", AnimationPriority::Attack}, {"cast", AnimationPriority::SpecialAttack},
        {"dying", AnimationPriority::Dying},   {"dead", AnimationPriority::Dead}};
    for (const auto& [name, priority] : callers) {
        if (animation == name) {
            return toIndex(priority);
        }
    }
    return -1;
}
