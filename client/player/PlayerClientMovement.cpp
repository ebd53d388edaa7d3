// The local player walks itself: click-to-move along grid paths, approach of
// the target, and where it may stand among the client's mirrors.
#include "client/player/PlayerClient.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/SkillListClient.h"
#include "engine/input/Input.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/GameData.h"
#include "game/skills/SkillBase.h"
#include "game/skills/SkillDefinition.h"
#include "game/world/PathFinder.h"
#include "game/world/World.h"

#include <cmath>

namespace {

// Group bit passed as groupMask to canStandAt and checked by markObstacles: only with this bit set
// do other solid entities count as obstacles.
constexpr uint32_t kGroupMask = 1;
// Ring count for findStandablePoint: with 6 rings the search covers a 13 by 13 block of grid
// points around the goal.
constexpr int kFreeSpotRings = 6;

// Cell size from the game rules, falling back to 32 when no game data exists or the rule is not
// positive.
float gridSize()
{
    const GameData* data = GameData::instance();
    return data && data->rules().gridSize > 0.0f ? data->rules().gridSize : 32.0f;
}

// Grid points from every caller are snapped and normalized the same way, so they compare and feed
// the path search alike.
ZonePosition gridPoint(const ZonePosition& position)
{
    ZonePosition snapped = snapToGrid(position);
    snapped.normalize();
    return snapped;
}

// The point dx, dy cells away; with size 32, the step (1, -1) from (64, 64) gives (96, 32),
// normalized afterwards.
ZonePosition stepFrom(const ZonePosition& position, int dx, int dy)
{
    float size = gridSize();
    ZonePosition next(position.zone, position.x + static_cast<float>(dx) * size,
                      position.y + static_cast<float>(dy) * size);
    next.normalize();
    return next;
}

// A null entity counts as not hidden.
bool hiddenEntity(const EntityClient* entity)
{
    return entity && entity->hasFlag(EntityBase::kFlagHidden);
}

} // namespace

// The raw position is kept as the destination, but the path goal is its grid point; with
// findFreeSpot an unstandable goal moves to the first standable point found within the rings, and
// stays as it is when none is found. The search itself runs later, in followPath, once the player
// stands at a waypoint.
void PlayerClient::setDestination(const ZonePosition& position, bool findFreeSpot)
{
    m_destination = position;
    // A new destination ends any following; approachTarget sets the followed entity again right
    // after calling this.
    stopFollowing();
    m_pathGoal = gridPoint(position);
    if (findFreeSpot && !canStandAt(m_pathGoal, kGroupMask)) {
        ZonePosition free;
        if (findStandablePoint(m_pathGoal, kFreeSpotRings, free)) {
            m_pathGoal = free;
        }
    }
    m_hasDestination = true;
    m_needsPath = true;
}

// Tests square rings outward from r = 0, the point itself, and returns the first standable point;
// each ring is scanned row by row from dy = -r and left to right, so the pick follows that order,
// not exact distance. out is written only on success.
bool PlayerClient::findStandablePoint(const ZonePosition& around, int rings, ZonePosition& out) const
{
    for (int r = 0; r <= rings; ++r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                // Only border cells of ring r are tested; for r = 2 the nine cells with both
                // offsets within 1 are skipped.
                if (std::abs(dx) != r && std::abs(dy) != r) {
                    continue; // inside the ring: searched already
                }
                ZonePosition candidate = stepFrom(around, dx, dy);
                if (canStandAt(candidate, kGroupMask)) {
                    out = candidate;
                    return true;
                }
            }
        }
    }
    return false;
}

// Within one cell of the target the player only stops following; otherwise it heads for the
// target's position without a free-spot search and follows it. followPath calls this every frame
// while attacking or approaching, so each waypoint reached starts a new search toward the target's
// current place.
void PlayerClient::approachTarget(EntityClient* entity)
{
    if (!entity) {
        return;
    }
    if (distanceToEntity(entity, true) < gridSize()) {
        stopFollowing();
        return;
    }
    setDestination(entity->getPosition(), false);
    m_followEntity = entity;
}

// True at once within one cell of the entity; otherwise a path must exist from the player's
// position to the entity's grid point.
bool PlayerClient::canWalkUpTo(EntityClient& entity)
{
    // The search the approach would run: to the entity's grid point, ending
    // within reach of it.
    if (distanceToEntity(&entity, true) < gridSize()) {
        return true;
    }
    PathFinder* finder = PathFinder::instance();
    GridPath path;
    // With no path finder the walk counts as possible; the entity is passed so the search may end
    // beside it rather than on it.
    return !finder || finder->findPath(this, m_position, gridPoint(entity.getPosition()), &entity, path);
}

void PlayerClient::stopFollowing()
{
    m_followEntity = nullptr;
}

// Leaves the current step alone: a step under way still runs to its waypoint in followPath, then
// the empty path ends the walk.
void PlayerClient::stopMoving()
{
    stopFollowing();
    m_hasDestination = false;
    m_needsPath = false;
    m_path.clear();
}

// Only a player standing at a waypoint can be in reach. With cells of 32 the reach is 48; the
// second test also adds both radii, measuring to the target's grid point rather than the target.
bool PlayerClient::isTargetInReach() const
{
    const EntityClient* current = target.get();
    if (!m_atWaypoint || !current) {
        return false;
    }
    // The approach's path ends within this reach of the target's grid point,
    // which may lie half a cell nearer than the target itself: that end
    // counts too, or the player would stand there short of it for good.
    const float reach = 1.5f * gridSize();
    return distanceToEntity(current, true) < reach ||
           ZonePosition::distanceTo(m_position, gridPoint(current->getPosition())) <
               reach + getRadius() + current->getRadius();
}

// One step from the player's grid point toward the direction of code, which the player also faces;
// followPath walks it to m_waypoint.
void PlayerClient::startStep(int code)
{
    GridStep step = gridStepOfCode(code);
    m_waypoint = stepFrom(gridPoint(m_position), step.dx, step.dy);
    m_walkingStep = true;
    m_atWaypoint = false;
    setDirection(code);
}

// Per frame: leave unstandable spots, keep approaching the target, run a pending search at a
// waypoint, spend the frame's movement over as many steps as it covers, then set position, facing
// and animation. Returns whether the player moved.
bool PlayerClient::followPath(float dt)
{
    movedThisFrame = false;
    EntityClient* mirror = serverMirror.get();
    // Without a live mirror the player stops where it is and counts as standing at its waypoint,
    // so no step continues.
    if (!mirror || mirror->isDead()) {
        stopFollowing();
        m_atWaypoint = true;
        m_walkingStep = false;
        return false;
    }

    // Pushed onto a spot it cannot stand on: step to the nearest free grid point.
    if (!m_walkingStep && !canStandAt(m_position, kGroupMask)) {
        ZonePosition own = gridPoint(m_position);
        bool found = false;
        float best = 0.0f;
        int bestCode = -1;
        for (int code = 0; code < 8; ++code) {
            GridStep step = gridStepOfCode(code);
            ZonePosition candidate = stepFrom(own, step.dx, step.dy);
            float distance = ZonePosition::distanceTo(m_position, candidate);
            if (canStandAt(candidate, kGroupMask) && (!found || distance < best)) {
                found = true;
                best = distance;
                bestCode = code;
            }
        }
        if (found) {
            startStep(bestCode);
        }
    }

    EntityClient* current = target.get();
    if (current && !hiddenEntity(current) && (action == kActionAttack || action == kActionApproach)) {
        approachTarget(current);
    }

    // Searching only at a waypoint makes the path start from a grid point; on failure the
    // destination is dropped and a notice appears at the mouse pointer.
    if (m_atWaypoint && m_needsPath) {
        PathFinder* finder = PathFinder::instance();
        m_path.clear();
        if (!finder || !finder->findPath(this, m_position, m_pathGoal, m_followEntity.get(), m_path)) {
            m_path.clear();
            m_hasDestination = false;
            if (Client* client = Client::instance()) {
                int x = 0;
                int y = 0;
                if (const Input* input = Input::instance()) {
                    input->getMousePosition(x, y);
                }
                // At the pointer, or the nearest place beside it that no
                // window, the mini-map or the message log covers, whole on
                // the screen.
                client->showNotice("Path blocked", Vec2(static_cast<float>(x), static_cast<float>(y)), 5.0f,
                                   8);
            }
        }
        // Cleared on failure too, so a failed search is not retried until a new destination asks
        // for one.
        m_needsPath = false;
    }

    // The frame's distance: movement 100 and dt 0.05 give 5 units, which can finish one step and
    // start the next in the same loop.
    float budget = getMovement() * dt;
    ZonePosition position = m_position;
    while (budget > 0.0f) {
        if (m_walkingStep) {
            Vec2 offset = ZonePosition::getOffset(position, m_waypoint);
            float distance = vec2Length(offset);
            movedThisFrame = true;
            // Reaching the waypoint keeps the rest of the budget for the next path step.
            if (distance <= budget) {
                position = m_waypoint;
                budget -= distance;
                m_walkingStep = false;
                m_atWaypoint = true;
            } else {
                // The waypoint is out of this frame's reach: the player moves the whole budget
                // along the offset, which ends the loop.
                position = position.offset({offset.x * budget / distance, offset.y * budget / distance});
                position.normalize();
                budget = 0.0f;
            }
            continue;
        }
        // A destination set mid-step raised m_needsPath; the player stops at the waypoint so next
        // frame's search starts from a grid point.
        if (m_needsPath) {
            break; // a new search waits for this waypoint
        }
        // Every step taken: the destination is reached and following ends.
        if (m_path.stepIndex >= m_path.stepCount) {
            stopFollowing();
            m_hasDestination = false;
            m_path.clear();
            break;
        }
        // The index advances before the check below, and a blocked step clears the path anyway.
        int code = m_path.codes[static_cast<size_t>(m_path.stepIndex++)];
        GridStep step = gridStepOfCode(code);
        ZonePosition next = stepFrom(gridPoint(position), step.dx, step.dy);
        // The grid may have filled since the search: a blocked step drops the destination and the
        // player stops, with no new search.
        if (!canStandAt(next, kGroupMask)) {
            m_hasDestination = false;
            m_path.clear();
            break;
        }
        m_waypoint = next;
        m_walkingStep = true;
        m_atWaypoint = false;
        setDirection(code);
    }

    setPosition(position);
    // Standing still, the player faces a live, visible attack target (the one read before
    // walking), or when idle its auto-attack entity; never itself.
    if (!movedThisFrame) {
        EntityClient* facing = nullptr;
        if (action == kActionAttack && current && current->isAlive() && !hiddenEntity(current)) {
            facing = current;
        } else if (action == kActionNone && autoAttackEntity >= 0) {
            GameClient* game = GameClient::instance();
            EntityClient* automatic = game ? game->getEntity(autoAttackEntity) : nullptr;
            if (automatic && automatic->isAlive() && !hiddenEntity(automatic)) {
                facing = automatic;
            }
        }
        if (facing && facing != this) {
            faceEntity(facing);
        }
        stopAnimation("walk");
    } else {
        playAnimation("walk", 0, 0, false);
    }
    return movedThisFrame;
}

// A jump without walking; the player counts as at a waypoint, so the next destination is searched
// at once.
void PlayerClient::warpTo(const ZonePosition& position)
{
    stopMoving();
    m_walkingStep = false;
    m_atWaypoint = true;
    setPosition(position);
    m_secondaryPosition = position;
}

// Tests the grid point nearest position, not the position itself: its level must be loaded and a
// circle of the player's radius unblocked; with the group bit, no other solid entity may lie
// closer than both radii together. The no-collision flag skips every test.
bool PlayerClient::canStandAt(const ZonePosition& position, uint32_t groupMask) const
{
    if (hasFlag(kFlagNoCollision)) {
        return true;
    }
    ZonePosition snapped = gridPoint(position);
    World* world = World::instance();
    if (!world || !world->isLevelLoaded(snapped.zone) || world->isCircleBlocked(snapped, getRadius())) {
        return false;
    }
    GameClient* game = GameClient::instance();
    if (!game || (groupMask & kGroupMask) == 0) {
        return true;
    }
    for (int number = 0; number < GameClient::kEntityCount; ++number) {
        // The player's own entity number is skipped as well as its pointer.
        const EntityClient* other = number == getEntityNumber() ? nullptr : game->getEntity(number);
        if (other && other != this && other->isSolid() &&
            ZonePosition::distanceTo(snapped, other->getPosition()) < other->getRadius() + getRadius()) {
            return false;
        }
    }
    return true;
}

// Marks each solid entity inside the box of half sizes halfWidth and halfHeight around the player
// as an obstacle in grid; nothing is marked without the group bit.
void PlayerClient::markObstacles(PathGrid& grid, float halfWidth, float halfHeight, uint32_t mask)
{
    GameClient* game = GameClient::instance();
    if (!game || (mask & kGroupMask) == 0) {
        return;
    }
    for (int number = 0; number < GameClient::kEntityCount; ++number) {
        EntityClient* other = number == getEntityNumber() ? nullptr : game->getEntity(number);
        if (other && other->isSolid() &&
            ZonePosition::isWithinBox(other->getPosition(), m_position, halfWidth, halfHeight)) {
            PathFinder::markObstacle(grid, other);
        }
    }
}

// An enemy is any other entity whose click action would be an attack; the player is never its own
// enemy.
bool PlayerClient::isEnemy(const SkillEntity* other) const
{
    const auto* entity = dynamic_cast<const EntityClient*>(other);
    return entity && entity != this && entity->getMouseAction(true, true) == kActionAttack;
}

// Friendly means selectable and with the same covenant index as the player.
bool PlayerClient::isTargetFriendly() const
{
    const EntityClient* current = target.get();
    return current && current->isSelectable() && current->getCovenantIndex() == getCovenantIndex();
}

// Requirement 0 is always met; otherwise the class may allow it, or any skill in any tree and slot
// whose definition names it and that is basic or has a level above 0.
bool PlayerClient::meetsItemRequirement(int requirement) const
{
    if (requirement == 0) {
        return true;
    }
    const GameData* data = GameData::instance();
    const CharacterClass* characterClass =
        data ? data->findCharacterClassById(stats.get(kStatClass)) : nullptr;
    if (characterClass && characterClass->allowsItemRequirement(requirement)) {
        return true;
    }
    for (int tree = 0; tree < SkillBase::kTreeCount; ++tree) {
        for (int slot = 0; slot < SkillBase::kSlotCount; ++slot) {
            const SkillBase* skill = skills->findByTreeSlot(tree, slot);
            const SkillDefinition* definition = skill ? skill->getDefinition() : nullptr;
            if (definition && definition->itemRequirement == requirement &&
                (definition->basicSkill || skill->getLevel() > 0)) {
                return true;
            }
        }
    }
    return false;
}
