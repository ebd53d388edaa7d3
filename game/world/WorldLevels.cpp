// Per-level questions; each gives its neutral value for -1 and out of range.
#include "game/definitions/WorldRules.h"
#include "game/world/AreaDefinition.h"
#include "game/world/Level.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

std::string World::getLevelName(int level) const
{
    // Every getter here runs the index through getLevel and treats a null result as "no level", so
    // -1 or an out-of-range index gives the neutral answer instead of touching a level.
    const Level* l = getLevel(level);
    return l ? l->getName() : std::string();
}

int World::getLevelMonsterLevel(int level) const
{
    const Level* l = getLevel(level);
    // With no level the monster level is 1, the same floor that pickLevelForMonsterLevel applies
    // to its range ends.
    return l ? l->monsterLevel : 1;
}

void World::getLevelGridPosition(int level, int& lateral, int& depth) const
{
    const Level* l = getLevel(level);
    lateral = l ? l->gridColumn : 0;
    depth = l ? l->gridRow : 0;
}

ZonePosition World::getLevelStoredPosition(int level) const
{
    const Level* l = getLevel(level);
    // Zone -1 means no position; randomPositionInLevel gives the same value when there is no
    // level.
    return l ? l->gateSpot : ZonePosition(-1, 0.0f, 0.0f);
}

int World::getNeighbourLevel(int level, int direction) const
{
    const Level* l = getLevel(level);
    // Only directions 0 to 7 index the neighbour table; any other direction gives -1, the same "no
    // level" value as a missing level.
    return l && direction >= 0 && direction < 8 ? l->neighbours[direction] : -1;
}

AreaDefinition* World::getLevelDefinition(int level) const
{
    const Level* l = getLevel(level);
    return l ? l->definition : nullptr;
}

std::string World::getLevelSoundFile(int level) const
{
    // This getter and the three after it go through getLevelDefinition, so a missing level and a
    // level without a definition both give the empty string or false.
    const AreaDefinition* d = getLevelDefinition(level);
    return d ? d->soundFileName : std::string();
}

std::string World::getLevelTextFile(int level) const
{
    const AreaDefinition* d = getLevelDefinition(level);
    return d ? d->textFile : std::string();
}

std::string World::getTreasureMapChestName(int level) const
{
    const AreaDefinition* d = getLevelDefinition(level);
    return d ? d->treasureMapChestName : std::string();
}

bool World::levelAllowsUniqueMonsters(int level) const
{
    const AreaDefinition* d = getLevelDefinition(level);
    return d && d->uniqueMonstersAllowed;
}

ZonePosition World::randomPositionInLevel(int level)
{
    Level* l = getLevel(level);
    return l ? l->randomPositionInArea() : ZonePosition(-1, 0.0f, 0.0f);
}

int World::pickLevelForMonsterLevel(int monsterLevel, float roll, bool skipSubLevels) const
{
    std::vector<int> exact;
    std::vector<int> inRange;
    for (const auto& level : m_levels) {
        const AreaDefinition* d = level->definition;
        // A level is a candidate only if it has a definition with a positive monster chance; the
        // negated test also rejects a NaN chance.
        if (!d || !(d->monsterChancePerBlock > 0.0f) || (skipSubLevels && level->subLevel)) {
            continue;
        }
        // Secret levels are found, never sent to.
        if (m_firstSecretLevel >= 0 && level->zone >= m_firstSecretLevel) {
            continue;
        }
        if (level->monsterLevel == monsterLevel) {
            exact.push_back(level->zone);
        }
        // For example, a level of monster level 5 with offsets -2 and +3 accepts 3 to 8. With
        // offsets -6 and -5, both ends clamp to 1, so it accepts only 1.
        const int lo = std::max(level->monsterLevel + d->minMonsterLevelOffset, 1);
        const int hi = std::max(level->monsterLevel + d->maxMonsterLevelOffset, 1);
        if (monsterLevel >= lo && monsterLevel <= hi) {
            inRange.push_back(level->zone);
        }
    }
    // Exact matches win. The ranged list is used only when no candidate has exactly the asked
    // monster level.
    const std::vector<int>& from = exact.empty() ? inRange : exact;
    if (from.empty()) {
        return -1;
    }
    const int n = static_cast<int>(from.size());
    // The roll picks an index in proportion. For example, roll 0.6 over 3 candidates gives
    // floor(1.8) = 1, the second. A NaN or infinite roll takes the first, and the clamp keeps
    // rolls below 0 or from 1 up inside the list.
    const int k = std::isfinite(roll) ? static_cast<int>(std::floor(roll * static_cast<float>(n))) : 0;
    return from[static_cast<size_t>(std::clamp(k, 0, n - 1))];
}

int World::getRootLevel(int level) const
{
    Level* l = getLevel(level);
    // A level with no parent gives -1, not its own zone.
    return l && l->parent ? l->getRootLevel()->zone : -1;
}

bool World::isSubLevel(int level) const
{
    const Level* l = getLevel(level);
    return l && l->subLevel;
}

std::string World::getGateName(int level, int kind, int targetLevel) const
{
    // Kind 1 has a fixed name whatever the level or target, even with no definition.
    if (kind == 1) {
        return "ObjectGate";
    }
    const AreaDefinition* d = getLevelDefinition(level);
    if (!d) {
        return {};
    }
    const Level* target = getLevel(targetLevel);
    // A secret level hangs from no level, but the way into it from the open
    // world goes in as a dungeon's does: no "Stairs Up" on a surface level.
    const bool intoSecret =
        target && target->definition && target->definition->secretLevel && !d->secretLevel;
    // A gate counts as downward when the target is a direct child of this level, or when it leads
    // from a non-secret level into a secret one.
    const bool downward = target && ((target->parent && target->parent->zone == level) || intoSecret);
    return d->getGateName(targetLevel, downward);
}

int World::rollMonsterCountAt(int level, int place) const
{
    const Level* l = getLevel(level);
    return l ? l->rollMonsterCountAt(place) : 0;
}

int World::rollChestCountAt(int level, int place) const
{
    const Level* l = getLevel(level);
    return l ? l->rollChestCountAt(place) : 0;
}

bool World::isPlaceUsable(int level, int x, int y) const
{
    const Level* l = getLevel(level);
    return l && l->isPlaceUsable(x, y);
}

MonsterType* World::pickMonsterToSpawn(int level, int& monsterLevel) const
{
    const Level* l = getLevel(level);
    // monsterLevel is written even when no monster comes back, and is 1 without a level.
    monsterLevel = l ? l->monsterLevel : 1;
    return l && l->definition ? l->definition->pickMonsterToSpawn() : nullptr;
}
