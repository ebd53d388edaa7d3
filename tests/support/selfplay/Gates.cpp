/*
 * Moves the bot through doors and gates. It opens a door it stands stuck beside, takes its
 * covenant's house gate toward a far journey goal by clicking the goal's gate on the world map,
 * wakes each level's gate, and goes home by a scroll of return or its level's gate, for a raid or
 * for potions. Each method is called frame by frame and returns true while it acts this frame.
 * Members carry an attempt across frames: m_door, m_gateOutSince and m_gateOutIndex, m_scrollZone
 * with m_scrollReadAt, and m_potionTrip. m_gateTries is shared by throughLevelGate,
 * homeByLevelGate and homeForPotions, and m_gatesMissed by homeByLevelGate and gateLevelHome.
 */
#include "support/selfplay/Gates.h"

#include "engine/core/StringUtil.h"
#include "engine/input/Input.h"
#include "game/covenants/Covenant.h"
#include "game/entities/Door.h"
#include "game/entities/Gate.h"
#include "support/selfplay/Bot.h"
#include "ui/maps/MapLabel.h"
#include "ui/maps/WorldMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace selfplay {

Gates::Gates(Bot& bot) : Part(bot) {}

bool Gates::openDoor()
{
    const ZonePosition& here = player()->getPosition();
    // A zone change or a move of more than one unit restarts the still-since count, so only a
    // player standing still for 100 frames looks for a door.
    if (here.zone != m_stillAt.zone || distance(here, m_stillAt) > 1.0f) {
        m_stillAt = here;
        m_stillSince = frame();
    }
    auto closed = [&](Entity* e) {
        const auto* door = dynamic_cast<const Door*>(e);
        return door && door->getState() == Door::Closed && !leftAlone(m_triedDoors, e->getEntityNumber());
    };
    // A door still closed 100 frames after it was chosen, or no longer closed, is left alone for
    // ten minutes. For example, a door chosen at frame 500 and still shut at frame 601 is skipped
    // until frame 601 + 10 * kFramesPerMinute.
    if (m_door >= 0 && (frame() - m_doorSince > 100 || !closed(Game::get().getEntity(m_door)))) {
        m_triedDoors[m_door] = frame() + 10 * kFramesPerMinute;
        m_door = -1;
    }
    if (m_door < 0) {
        if (frame() - m_stillSince < 100) {
            return false;
        }
        m_door = nearest(closed, 64.0f);
        if (m_door < 0) {
            return false;
        }
        m_doorSince = frame();
        trace("opens a door beside it");
    }
    // A door with no client mirror to click is left alone the same ten minutes.
    EntityClient* clickable = mirrorOf(m_door);
    if (!clickable) {
        m_triedDoors[m_door] = frame() + 10 * kFramesPerMinute;
        m_door = -1;
        return false;
    }
    // The click is repeated only once the last one no longer holds, and the trade windows are
    // closed before it.
    if (!stillClicked(clickable)) {
        m_bot.trade.closeWindows();
        mirror()->selectEntity(clickable);
    }
    return true;
}

bool Gates::gateOut()
{
    const Covenant* own = player()->getCovenant();
    const ZonePosition& here = player()->getPosition();
    // Away from home or before m_gateOutAfter, the attempt is reset, so the next one chooses its
    // gate afresh.
    if (!own || here.zone != own->housePosition.zone || frame() < m_gateOutAfter) {
        m_gateOutSince = -1;
        return false;
    }
    const int goal = m_bot.journey.journeyGoal();
    if (goal < 0 || goal == here.zone) {
        m_gateOutSince = -1;
        return false;
    }
    // The target gate is chosen once, on an attempt's first frame, and kept in m_gateOutIndex
    // until the attempt ends.
    if (m_gateOutSince < 0) {
        m_gateOutIndex = gateNearest(goal);
        if (m_gateOutIndex < 0) {
            // Weighed again a little later: the walk meanwhile.
            m_gateOutAfter = frame() + 200;
            return false;
        }
    }
    const int gateIndex = m_gateOutIndex;
    const Gate* houseGate = nullptr;
    // Scans every entity for a gate of its own covenant on this level that is not a raid gate.
    // With several, the last by entity number is used.
    for (int i = 0; gateIndex >= 0 && i < Game::kMaxEntities; ++i) {
        const auto* gate = dynamic_cast<const Gate*>(Game::get().getEntity(i));
        if (gate && !gate->isRaidGate() && gate->getCovenantIndex() == own->index &&
            gate->getPosition().zone == here.zone) {
            houseGate = gate;
        }
    }
    EntityClient* clickable = houseGate ? mirrorOf(houseGate->getEntityNumber()) : nullptr;
    if (!clickable) {
        m_gateOutSince = -1;
        return false;
    }
    // An attempt that has not gone through within kFramesPerMinute is dropped for five minutes,
    // and a ground click ends the walk or target left from it.
    if (m_gateOutSince < 0) {
        m_gateOutSince = frame();
        trace(formatString("goes by its house's gate to the gate of level %d, bound for level %d",
                           mirror()->levelGates.getRecords()[static_cast<size_t>(gateIndex)].zone, goal)
                  .c_str());
    } else if (frame() - m_gateOutSince > kFramesPerMinute) {
        // The gate or its map did not take it: the walk, and another try later.
        trace("gives up the house's gate");
        m_gateOutSince = -1;
        m_gateOutAfter = frame() + 5 * kFramesPerMinute;
        groundClick();
        return false;
    }
    WorldMap& map = WorldMap::get();
    // Until the map is shown at the gate, it walks to within 200 units of the house gate. Then it
    // clicks the gate, again whenever the target is lost or the action is none.
    if (!map.isShown() || !map.isAtGate()) {
        if (distance(houseGate->getPosition(), here) > 200.0f) {
            m_bot.walker.walkTo(houseGate->getPosition());
        } else if (mirror()->getTarget(false) != clickable || mirror()->action == PlayerClient::kActionNone) {
            mirror()->selectEntity(clickable);
        }
        return true;
    }
    // The map is laid out before its labels are read, and again after the mouse moves so that
    // getHoveredLabel answers for the new position.
    map.layout();
    for (const MapLabel& label : map.getLabels()) {
        if (label.kind != MapLabel::Gate || label.target != gateIndex) {
            continue;
        }
        const Vec2 point = map.screenPointOf(label.position);
        // A non-finite screen point ends the search this frame. Finite ones are clamped to ±1e6 so
        // the int casts stay in range.
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            break;
        }
        const Vec2 at{std::clamp(point.x, -1.0e6f, 1.0e6f), std::clamp(point.y, -1.0e6f, 1.0e6f)};
        const int x = static_cast<int>(at.x);
        const int y = static_cast<int>(at.y);
        Input::get().setMousePosition(x, y);
        map.layout();
        const int hovered = map.getHoveredLabel();
        // Button 1 is pressed and released only when the label under the mouse is that same gate.
        // The use is then recorded in usedGateAt and the walker's route cleared.
        if (hovered >= 0 && map.getLabels()[static_cast<size_t>(hovered)].kind == MapLabel::Gate &&
            map.getLabels()[static_cast<size_t>(hovered)].target == gateIndex) {
            map.onClick(1, true, x, y);
            map.onClick(1, false, x, y);
            m_ctx.usedGateAt = frame();
            m_bot.walker.clearRoute();
            break;
        }
        // The mark lies off the view: the map is dragged towards the
        // middle of the screen, a step at a time.
        constexpr int cx = Input::kScreenWidth / 2;
        constexpr int cy = Input::kScreenHeight / 2;
        // The drag moves the map by at most 100 pixels on each axis per frame. For example, a mark
        // 388 pixels right of the centre gives dx = -100: button 0 is pressed at the centre, moved
        // to cx - 100 and released there.
        const int dx = static_cast<int>(std::clamp(static_cast<float>(cx) - at.x, -100.0f, 100.0f));
        const int dy = static_cast<int>(std::clamp(static_cast<float>(cy) - at.y, -100.0f, 100.0f));
        map.onClick(0, true, cx, cy);
        map.onClick(0, true, cx + dx, cy + dy);
        map.onClick(0, false, cx + dx, cy + dy);
        break;
    }
    return true;
}

int Gates::gateNearest(int goal) const
{
    const LevelFlood flood = RoutePlanner::floodLevel(player()->getPosition());
    // While pushing, no level is shunned in the planning.
    const std::set<int> shunned = m_bot.push.pushing() ? std::set<int>{} : m_bot.journey.shunnedLevels();
    const int walk = m_bot.planner.stepTowards(goal, flood, -1, shunned).levels;
    const std::vector<GateRecord>& records = mirror()->levelGates.getRecords();
    int best = -1;
    // A gate must beat walking by at least two levels, since its way has to be below walk - 1. A
    // walk of 5 levels needs a gate whose level lies at most 3 from the goal; with no walk found
    // (walk < 0), any gate with a way wins.
    int bestWay = walk < 0 ? std::numeric_limits<int>::max() : walk - 1;
    for (size_t i = 0; i < records.size(); ++i) {
        // Gates not yet activated, and the one on the level it stands on, are skipped.
        if (!records[i].activated || records[i].zone == flood.zone) {
            continue;
        }
        // From the far gate every side counts as open on its own level.
        LevelFlood far;
        far.zone = records[i].zone;
        far.edge = {0, 0, 0, 0};
        const int way = m_bot.planner.stepTowards(goal, far, -1, shunned).levels;
        if (way >= 0 && way < bestWay) {
            best = static_cast<int>(i);
            bestWay = way;
        }
    }
    return best;
}

// The same rule as gateNearest toward level 0, but it returns the gate's level rather than its
// record index. Level 0 itself and levels in m_gatesMissed are skipped.
int Gates::gateLevelHome(const LevelFlood& flood, const std::set<int>& shunned) const
{
    const int walk = m_bot.planner.stepTowards(0, flood, -1, shunned).levels;
    int best = -1;
    int bestWay = walk < 0 ? std::numeric_limits<int>::max() : walk - 1;
    for (const GateRecord& record : mirror()->levelGates.getRecords()) {
        if (!record.activated || record.zone <= 0 || record.zone == flood.zone ||
            m_gatesMissed.contains(record.zone)) {
            continue;
        }
        const int way = m_bot.planner.stepTowards(record.zone, flood, -1, shunned).levels;
        if (way >= 0 && way < bestWay) {
            best = record.zone;
            bestWay = way;
        }
    }
    return best;
}

bool Gates::wakeLevelGate()
{
    const int here = player()->getPosition().zone;
    // A stay is counted once on entering a level, so m_stays[here] is how many times the level was
    // entered.
    if (here != m_stayZone) {
        m_stayZone = here;
        ++m_stays[here];
    }
    // Level 0, a push and an already woken level are all left as they are.
    if (here == 0 || m_bot.push.pushing() || m_gatesWoken.contains(here)) {
        return false;
    }
    const Gate* gate = levelGateHere();
    EntityClient* clickable = gate ? mirrorOf(gate->getEntityNumber()) : nullptr;
    // Once the gate is active the level counts as woken. If the gate is still the target, a ground
    // click drops it and the frame is spent on that.
    if (mirror()->isCurrentLevelGateActive()) {
        m_gatesWoken.insert(here);
        if (clickable && mirror()->getTarget(false) == clickable) {
            groundClick();
            return true;
        }
        return false;
    }
    // A level it comes back to lies on its way again and again: its gate
    // is worth the walk from anywhere on it, not only from near.
    const float reach = m_stays[here] > 1 ? std::numeric_limits<float>::max() : kWakeNear;
    if (!gate || distance(gate->getPosition(), player()->getPosition()) > reach) {
        return false;
    }
    // Each level gets one minute from the first frame it turns to its gate. Past that the level is
    // marked woken, so it is never tried again.
    if (m_wakeZone != here) {
        m_wakeZone = here;
        m_wakeUntil = frame() + kFramesPerMinute;
        trace("goes to wake its level's gate");
    }
    if (frame() > m_wakeUntil) {
        m_gatesWoken.insert(here);
        return false;
    }
    if (!clickable || distance(gate->getPosition(), player()->getPosition()) > 200.0f) {
        m_bot.walker.walkTo(gate->getPosition());
    } else if (mirror()->getTarget(false) != clickable || mirror()->action == PlayerClient::kActionNone) {
        mirror()->selectEntity(clickable);
    }
    return true;
}

bool Gates::homeByScroll()
{
    const int here = player()->getPosition().zone;
    // Its pair's gate on this level, when at hand: one opened on an earlier
    // stay far across the level (or beyond a wall) is left for a new one
    // where it stands.
    if (const Gate* near = scrollGateAtHand()) {
        m_bot.walker.takeGate(*near);
        return true;
    }
    // After a read on this level it returns true for kGateOpening frames, then false if no gate
    // has come to hand.
    if (m_scrollZone == here) {
        // The gate takes a few seconds to open.
        return frame() - m_scrollReadAt < kGateOpening;
    }
    // The level's gate is taken only when it is awake and near: walking to
    // one asleep or across the level costs the raid's first half minute.
    const auto [group, slot] = m_ctx.carriedScroll();
    const Gate* gate = levelGateHere();
    const bool gateAtHand = gate && mirror()->isCurrentLevelGateActive() &&
                            distance(gate->getPosition(), player()->getPosition()) <= kGateAtHand;
    // It reads no scroll when none is carried, when at home, or when the level's awake gate is
    // within kGateAtHand.
    if (group < 0 || here == player()->getCovenant()->housePosition.zone || gateAtHand) {
        return false;
    }
    const int used = m_ctx.useBagItem(group, slot);
    // A zero answer from useBagItem keeps it at it (true) without marking a read. A negative one
    // ends it with false.
    if (used <= 0) {
        return used == 0;
    }
    m_scrollZone = here;
    m_scrollReadAt = frame();
    trace("reads a scroll of return");
    return true;
}

bool Gates::homeForPotions()
{
    const int here = player()->getPosition().zone;
    const Covenant* own = player()->getCovenant();
    const bool carries = !m_ctx.carriedPotions().empty();
    // Any carried potion resets the count of trips that came home in vain.
    if (carries) {
        m_homeInVain = 0;
    }
    // Arriving home ends the trip and plans errands at once. The fault is reported only when
    // m_homeInVain reaches kHomeInVain exactly, so it fires once.
    if (m_potionTrip && own && here == own->housePosition.zone) {
        m_potionTrip = false;
        m_bot.trade.planErrandsNow();
        trace("is home for potions");
        // A trip that brings none back is a walk there and back: one went
        // out and came home hundreds of times to a vendor who sold none.
        if (++m_homeInVain == kHomeInVain) {
            fault() << "went home for potions " << kHomeInVain << " times and bought none";
        }
        return false;
    }
    const int most = player()->getStat(toIndex(CharacterStat::MaxHealth));
    // Wanted below half health. With a maximum of 300, health 140 gives 14000 < 15000 and a trip;
    // health 150 gives 15000 and none. A trip also needs a scroll carried to start.
    const bool wanted = own && here != own->housePosition.zone && most > 0 &&
                        player()->getHealth() * 100 < most * 50 && !carries &&
                        m_bot.trade.canPayForPotion() && !m_bot.push.pushing() && !m_bot.raids.raidedNow() &&
                        !m_bot.raids.homewardToRaid() && m_bot.trade.potionsSoldAtHome();
    if (!m_potionTrip && !(wanted && m_ctx.carriedScroll().first >= 0)) {
        return false;
    }
    if (!m_potionTrip) {
        m_potionTrip = true;
        // m_scrollZone is cleared so homeByScroll reads anew rather than waiting on an earlier
        // read on this level.
        m_scrollZone = -1;
        trace(formatString("goes home for potions (health %d of %d)", player()->getHealth(), most).c_str());
    }
    if (homeByScroll()) {
        return true;
    }
    // Its level's woken gate near, it goes by that (the trip began away
    // from home, and ends there above).
    const Gate* gate = levelGateHere();
    // The level gate is used only within kGateAtHand and while m_gateTries is at most six, the
    // same limit homeByLevelGate keeps.
    if (gate && mirror()->isCurrentLevelGateActive() && m_gateTries <= 6 &&
        distance(gate->getPosition(), player()->getPosition()) <= kGateAtHand) {
        return throughLevelGate(*gate);
    }
    // No gate opened, or it was called away: the trip is over.
    m_potionTrip = false;
    return false;
}

const Gate* Gates::scrollGateAtHand() const
{
    // The gate counts only on the player's level, within kScrollGateAtHand and reachable by a
    // flood of the level from where it stands.
    const auto* near = dynamic_cast<const Gate*>(player()->getGate(0, 0));
    return near && near->getPosition().zone == player()->getPosition().zone &&
                   distance(near->getPosition(), player()->getPosition()) <= kScrollGateAtHand &&
                   RoutePlanner::floodLevel(player()->getPosition()).reaches(near->getPosition())
               ? near
               : nullptr;
}

bool Gates::makingGate() const
{
    return m_scrollZone == player()->getPosition().zone && frame() - m_scrollReadAt < kGateOpening &&
           !scrollGateAtHand();
}

bool Gates::scrollHomeBeforeFight()
{
    // While a scroll's gate is opening this returns false without reading again, so the caller may
    // fight meanwhile.
    return !makingGate() && homeByScroll();
}

bool Gates::homeByLevelGate()
{
    const int here = player()->getPosition().zone;
    // It goes only when away from level 0 and either the journey's goal is level 0 or the push
    // asks to go home first.
    if (here == 0 || (m_bot.journey.journeyGoal() != 0 && !m_bot.push.pushHomeFirst())) {
        return false;
    }
    // After more than six tries the level is put in m_gatesMissed, which gateLevelHome skips.
    if (m_gateTries > 6) {
        m_gatesMissed.insert(here);
        return false;
    }
    const Gate* gate = levelGateHere();
    return gate && throughLevelGate(*gate);
}

bool Gates::throughLevelGate(const Gate& gate)
{
    EntityClient* clickable = mirrorOf(gate.getEntityNumber());
    // Beyond 200 units, or with no mirror to click, it walks toward the gate.
    if (!clickable || distance(gate.getPosition(), player()->getPosition()) > 200.0f) {
        m_bot.walker.walkTo(gate.getPosition());
        return true;
    }
    // The gate was just activated by that use, so a ground click clears the target and the next
    // frame clicks the gate anew.
    if (mirror()->getTarget(false) == clickable && mirror()->action == PlayerClient::kActionNoMenu &&
        mirror()->isCurrentLevelGateActive()) {
        // Activated by that use: a click elsewhere, then on the gate again.
        groundClick();
        return true;
    }
    if (mirror()->getTarget(false) != clickable || mirror()->action == PlayerClient::kActionNone) {
        mirror()->selectEntity(clickable);
        m_ctx.usedGateAt = frame();
        // Each fresh click of the gate counts one try toward the limit of six.
        ++m_gateTries;
        trace(formatString("uses its level's gate (action %d)", mirror()->action).c_str());
    }
    return true;
}

const Gate* Gates::levelGateHere() const
{
    const int here = player()->getPosition().zone;
    // Returns the first level gate on the player's level by entity number, scanning every entity
    // on each call, or null if there is none.
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        const auto* gate = dynamic_cast<const Gate*>(Game::get().getEntity(i));
        if (gate && gate->getKind() == Gate::kLevelGate && gate->getPosition().zone == here) {
            return gate;
        }
    }
    return nullptr;
}

} // namespace selfplay
