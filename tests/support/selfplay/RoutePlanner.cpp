/*
 * Plans walking on a level laid out as 128 by 128 cells of 32 units, cell index row * 128 +
 * column, and plans the way from level to level. floodLevel spreads breadth-first over the four
 * neighbours of each free cell, storing in previous the cell each was reached from (-2 unreached,
 * -1 the start) and, per side, the first cell found with open ground across. routeToSide and
 * reaches read that flood; stepTowards searches levels breadth-first over open sides and
 * connectionGates. Sides that noteClosedSides stored from earlier floods are skipped on levels
 * other than the start. straightRoute is a separate weighted search within one level.
 */
#include "support/selfplay/RoutePlanner.h"

#include "game/entities/Gate.h"
#include "game/world/Game.h"
#include "game/world/World.h"
#include "support/LevelRoute.h"
#include "support/selfplay/Context.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>

namespace selfplay {

bool LevelFlood::reaches(const ZonePosition& p) const
{
    // A point on a blocked cell, such as a gate, still counts when a cell next to it was reached;
    // p at (100, 40) is cell (3, 1), so columns 2 to 4 and rows 0 to 2 are tried, and a point on
    // another level fails the loop test at once.
    const int cx = static_cast<int>(p.x / 32.0f);
    const int cy = static_cast<int>(p.y / 32.0f);
    for (int y = cy - 1; p.zone == zone && y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x) {
            if (reachedCell(x, y)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<ZonePosition> LevelFlood::routeToSide(int side) const
{
    std::vector<ZonePosition> route;
    // The start cell holds -1 and ends the walk back; a side with no edge cell (-1) gives an empty
    // route.
    for (int cell = edge[static_cast<size_t>(side)]; cell >= 0; cell = previous[static_cast<size_t>(cell)]) {
        route.push_back(ZonePosition(zone, static_cast<float>(cell % 128) * 32.0f + 16.0f,
                                     static_cast<float>(cell / 128) * 32.0f + 16.0f));
    }
    std::reverse(route.begin(), route.end());
    // The extra point lies 48 units past the edge cell's centre: an east edge cell at column 127
    // is centred at 4080, so the point falls at 4128, beyond the level's 4096 width.
    if (!route.empty()) {
        const ZonePosition last = route.back();
        route.push_back(ZonePosition(zone, last.x + static_cast<float>(kSideDx[side]) * 48.0f,
                                     last.y + static_cast<float>(kSideDy[side]) * 48.0f));
    }
    return route;
}

std::vector<ZonePosition> RoutePlanner::straightRoute(const ZonePosition& from, const ZonePosition& goal)
{
    const int zone = from.zone;
    const int sx = static_cast<int>(from.x / 32.0f);
    const int sy = static_cast<int>(from.y / 32.0f);
    if (from.zone != goal.zone || sx < 0 || sx >= 128 || sy < 0 || sy >= 128) {
        return routeToPoint(from, goal);
    }
    auto centre = [zone](int cell) {
        return ZonePosition(zone, static_cast<float>(cell % 128) * 32.0f + 16.0f,
                            static_cast<float>(cell / 128) * 32.0f + 16.0f);
    };
    auto free = [&](int x, int y) {
        return x >= 0 && x < 128 && y >= 0 && y < 128 && walkable(centre(y * 128 + x));
    };
    std::vector<int> cost(128 * 128, std::numeric_limits<int>::max());
    std::vector<int> previous(128 * 128, -1);
    using Entry = std::pair<int, int>;
    // std::greater makes this a min-heap, so the cheapest open cell comes out first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const int start = sy * 128 + sx;
    cost[static_cast<size_t>(start)] = 0;
    open.push({0, start});
    // The start counts as reached, so with no nearer cell reachable the route is the start cell
    // alone.
    int best = start;
    float bestDistance = distance(centre(start), goal);
    while (!open.empty()) {
        const auto [c, cell] = open.top();
        open.pop();
        // A cell pushed again at a lower cost leaves its older, dearer entry in the heap; that
        // entry is skipped here.
        if (c > cost[static_cast<size_t>(cell)]) {
            continue;
        }
        const float d = distance(centre(cell), goal);
        if (d < bestDistance) {
            best = cell;
            bestDistance = d;
        }
        const int x = cell % 128;
        const int y = cell / 128;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // A diagonal step needs both cells beside it free, so the route never cuts a
                // blocked corner.
                if ((dx == 0 && dy == 0) || !free(x + dx, y + dy) ||
                    (dx != 0 && dy != 0 && (!free(x + dx, y) || !free(x, y + dy)))) {
                    continue;
                }
                const int next = (y + dy) * 128 + x + dx;
                // 10 and 14 stand for 1 and roughly the square root of 2, keeping the costs whole
                // numbers.
                const int nextCost = c + (dx != 0 && dy != 0 ? 14 : 10);
                if (nextCost < cost[static_cast<size_t>(next)]) {
                    cost[static_cast<size_t>(next)] = nextCost;
                    previous[static_cast<size_t>(next)] = cell;
                    open.push({nextCost, next});
                }
            }
        }
    }
    std::vector<ZonePosition> route;
    // There is no early stop, so every reachable cell is costed before the route is read back from
    // the nearest one.
    for (int cell = best; cell >= 0; cell = previous[static_cast<size_t>(cell)]) {
        route.push_back(centre(cell));
    }
    std::reverse(route.begin(), route.end());
    return route;
}

LevelFlood RoutePlanner::floodLevel(const ZonePosition& from)
{
    LevelFlood flood;
    flood.zone = from.zone;
    const int sx = static_cast<int>(from.x / 32.0f);
    const int sy = static_cast<int>(from.y / 32.0f);
    // A start off the grid gives a flood with nothing reached and no edge open.
    if (sx < 0 || sx >= 128 || sy < 0 || sy >= 128) {
        return flood;
    }
    std::vector<int> queue{sy * 128 + sx};
    // Marking the start -1 makes it count as reached and ends the walk back in routeToSide.
    flood.previous[static_cast<size_t>(queue.front())] = -1;
    for (size_t head = 0; head < queue.size(); ++head) {
        const int cell = queue[head];
        for (int d = 0; d < 4; ++d) {
            const int nx = cell % 128 + kSideDx[d];
            const int ny = cell / 128 + kSideDy[d];
            const ZonePosition centre(from.zone, static_cast<float>(nx) * 32.0f + 16.0f,
                                      static_cast<float>(ny) * 32.0f + 16.0f);
            if (nx < 0 || nx >= 128 || ny < 0 || ny >= 128) {
                ZonePosition beyond = centre;
                beyond.normalize();
                // A level not built yet is taken as open across the edge.
                if (flood.edge[static_cast<size_t>(d)] < 0 && beyond.zone >= 0 && beyond.zone != from.zone &&
                    (!World::get().isLevelLoaded(beyond.zone) || walkable(beyond))) {
                    flood.edge[static_cast<size_t>(d)] = cell;
                }
                continue;
            }
            const int next = ny * 128 + nx;
            // Only unvisited cells (-2) are queued, so each cell enters the queue once.
            if (flood.previous[static_cast<size_t>(next)] != -2 || !walkable(centre)) {
                continue;
            }
            flood.previous[static_cast<size_t>(next)] = cell;
            queue.push_back(next);
        }
    }
    return flood;
}

std::multimap<int, const Gate*> RoutePlanner::connectionGates()
{
    std::multimap<int, const Gate*> gates;
    // Each entity slot is scanned; a gate counts only as a connection whose linked entity stands
    // on another level, filed under the gate's own level.
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        const auto* gate = dynamic_cast<const Gate*>(Game::get().getEntity(i));
        const Entity* far = gate ? gate->getLinked() : nullptr;
        if (gate && gate->getKind() == Gate::kConnection && far &&
            far->getPosition().zone != gate->getPosition().zone) {
            gates.emplace(gate->getPosition().zone, gate);
        }
    }
    return gates;
}

LevelStep RoutePlanner::stepTowards(int goal, const LevelFlood& flood, int monsterCap,
                                    const std::set<int>& avoid) const
{
    World& world = World::get();
    const std::multimap<int, const Gate*> gates = connectionGates();
    // Each level maps to the first step of the way that first reached it; the start level has
    // length 0.
    std::map<int, LevelStep> first{{flood.zone, LevelStep{-1, nullptr, 0}}};
    std::vector<int> queue{flood.zone};
    for (size_t head = 0; head < queue.size(); ++head) {
        const int level = queue[head];
        const LevelStep way = first[level];
        // The goal is returned when it leaves the queue, so a goal equal to the flood's own level
        // gives a step with no side and no gate.
        if (level == goal) {
            return way;
        }
        auto reach = [&](int next, LevelStep step) {
            // The goal is exempt from both the avoid set and the monster cap.
            if (next < 0 || (next != goal && avoid.contains(next)) ||
                (monsterCap >= 0 && next != goal && world.getLevelMonsterLevel(next) > monsterCap)) {
                return;
            }
            // Past the start level a step keeps the side or gate taken from the start and adds
            // this level's monsters and unseen state, so neither end is weighed.
            if (level != flood.zone) {
                step = way;
                step.hardest = std::max(way.hardest, world.getLevelMonsterLevel(level));
                step.unwalked = way.unwalked + (m_seenLevels.contains(level) ? 0 : 1);
            }
            step.levels = way.levels + 1;
            // Every level of one length is taken from the queue before
            // any of the next, so a level found again as near is not
            // yet passed on.
            const auto found = first.find(next);
            if (found == first.end()) {
                first[next] = step;
                queue.push_back(next);
            } else if (found->second.levels == step.levels && step.hardest < found->second.hardest) {
                found->second = step;
            }
        };
        for (int side = 0; side < 4; ++side) {
            // A side is stored in m_closedSides as level * 4 + side.
            const bool open = level == flood.zone ? flood.edge[static_cast<size_t>(side)] >= 0
                                                  : !m_closedSides.contains(level * 4 + side);
            if (open) {
                reach(world.getNeighbourLevel(level, kSideDx[side], kSideDy[side]), LevelStep{side, nullptr});
            }
        }
        for (auto [at, end] = gates.equal_range(level); at != end; ++at) {
            const Gate* gate = at->second;
            if (level != flood.zone || flood.reaches(gate->getPosition())) {
                reach(gate->getLinked()->getPosition().zone, LevelStep{-1, gate});
            }
        }
    }
    // No way found gives a step of length -1 with no side and no gate.
    return LevelStep{};
}

void RoutePlanner::noteClosedSides(const LevelFlood& flood)
{
    m_seenLevels.insert(flood.zone);
    for (int side = 0; side < 4; ++side) {
        // Sides with no neighbouring level are not stored as closed.
        if (flood.edge[static_cast<size_t>(side)] < 0 &&
            World::get().getNeighbourLevel(flood.zone, kSideDx[side], kSideDy[side]) >= 0) {
            m_closedSides.insert(flood.zone * 4 + side);
        }
    }
}

} // namespace selfplay
