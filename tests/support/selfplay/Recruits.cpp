/*
 * Recruits the player's covenant and hires its house guards. Each frame, count() settles a recruit
 * asked for and watchGuards() notes which covenant at war killed a guard, which guardHeldBack()
 * later reads. recruitSomeone() and recruitBeset() share one target in m_recruit, with a deadline
 * in m_recruitUntil. passBy() keeps a skipped person out of every later search for five minutes.
 * hireGuard() runs in stages: 0 looks for a place and a vendor, 1 buys a contract at a guard
 * vendor, and 2 lays it on a guard place in the House window; m_guardLaid then waits for the
 * server to show the guard.
 */
#include "support/selfplay/Recruits.h"

#include "engine/core/StringUtil.h"
#include "game/covenants/Covenant.h"
#include "game/covenants/PlayerCovenant.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/ItemBase.h"
#include "game/entities/Actor.h"
#include "game/entities/Vendor.h"
#include "game/world/World.h"
#include "support/selfplay/Bot.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UIWidget.h"

#include <cmath>

namespace selfplay {

namespace {
// The inventory group that the House window's guard places are read from in freeGuardPlace().
constexpr int kHouse = toIndex(InventoryGroupIndex::House);
// The reach of a fight (Fights::choose).
constexpr float kBesetReach = 400.0f;
// … and while its covenant has no recruit: one set on out of that reach
// falls before the fight is done, and another may be long in coming.
constexpr float kBesetReachWithoutRecruit = 1000.0f;
} // namespace

Recruits::Recruits(Bot& bot) : Part(bot) {}

void Recruits::count(Figures& figures)
{
    // Twenty frames after the ToCovenant click, the server's answer is taken to be in: a recruit
    // counts only if the covenant's recruit count rose above m_recruitsBefore, which was read at
    // the click.
    if (m_recruitAskedAt >= 0 && frame() - m_recruitAskedAt >= 20) {
        const Covenant* own = player()->getCovenant();
        figures.recruits += own && own->getRecruitCount() > m_recruitsBefore ? 1 : 0;
        m_recruitAskedAt = -1;
        groundClick();
    }
    watchGuards();
}

void Recruits::watchGuards()
{
    const Covenant* own = player()->getCovenant();
    if (!own) {
        return;
    }
    for (int place = 0; place < Covenant::kGuardSlots; ++place) {
        const Entity* guard = own->getGuard(place);
        const bool standing = guard && guard->isAlive();
        // Only a guard that stood last frame and still exists but is dead is looked into. A guard
        // that falls while the covenant is raided is blamed on no one here.
        if (m_guardStood[static_cast<size_t>(place)] && guard && !standing && !m_bot.raids.raidedNow()) {
            const ZonePosition at = guard->getPosition();
            const Entity* by = nullptr;
            // The killer is the first entity found in entity-number order, not the nearest. It
            // must be a living actor of a covenant at war with the player's, on the guard's level
            // and within kBesetReach of the body.
            for (int i = 0; i < Game::kMaxEntities && !by; ++i) {
                const Entity* e = Game::get().getEntity(i);
                const Covenant* theirs = e ? e->getCovenant() : nullptr;
                if (theirs && theirs != own && dynamic_cast<const Actor*>(e) && e->isAlive() &&
                    own->getRelationState(theirs->index) == static_cast<int>(CovenantTreaty::War) &&
                    e->getPosition().zone == at.zone && distance(e->getPosition(), at) < kBesetReach) {
                    by = e;
                }
            }
            if (by) {
                m_guardKillers = by->getCovenant()->index;
                trace(formatString("its guard at place %d fell to covenant %d, at war with it", place,
                                   m_guardKillers)
                          .c_str());
            }
        }
        // The standing state is kept for every place on every call, so a later fall is seen as a
        // change from standing.
        m_guardStood[static_cast<size_t>(place)] = standing;
    }
}

// With no recruit, guard hiring holds back while the covenant that killed a guard is still at war
// with the player's covenant and not destroyed. It never holds back once that killer covenant is
// gone or at peace.
bool Recruits::guardHeldBack() const
{
    const Covenant* own = player()->getCovenant();
    const Covenant* killers = m_guardKillers >= 0 ? Game::get().getCovenant(m_guardKillers) : nullptr;
    return own && own->getRecruitCount() == 0 && killers && !killers->destroyed &&
           own->getRelationState(m_guardKillers) == static_cast<int>(CovenantTreaty::War);
}

bool Recruits::recruitOnTheWay()
{
    const Covenant* own = player()->getCovenant();
    // Goes after someone only within kOnTheWay, and only while the covenant has no recruit at all.
    return own && own->getRecruitCount() == 0 && recruitSomeone(kOnTheWay);
}

bool Recruits::recruitSomeone(float reach)
{
    const Covenant* own = player()->getCovenant();
    if (!own || !own->hasRoomForRecruit() || m_ctx.letsRaidsThrough) {
        return false;
    }
    // Only the time spent going to it counts: the time ran out while the
    // player fought beside one, which stood there to the end of the game.
    if (m_recruit >= 0 && frame() - m_recruitTriedAt > kFramesPerMinute / 60) {
        m_recruitUntil += frame() - m_recruitTriedAt;
    }
    m_recruitTriedAt = frame();
    // A new person is chosen when there is none or the deadline has passed. The one that ran out
    // is passed by, so the search that follows skips it.
    if (m_recruit < 0 || frame() > m_recruitUntil) {
        if (m_recruit >= 0) {
            passBy(m_recruit);
        }
        // A would-be recruit anywhere on the level: a click on it walks
        // up and opens its recruit window beside its talk.
        m_recruit = nearest(
            [&](Entity* e) {
                auto* actor = dynamic_cast<Actor*>(e);
                return actor && actor->isAlive() && actor->getNpcType() == toIndex(NpcType::Recruit) &&
                       PlayerCovenant::isRecruitCandidate(*player(), actor) &&
                       !passedBy(e->getEntityNumber());
            },
            reach, false);
        // The deadline is set even when no one is found, but it takes effect only once someone is
        // chosen.
        m_recruitUntil = frame() + 3 * kFramesPerMinute / 2;
        if (m_recruit < 0) {
            return false;
        }
        trace(formatString("goes to recruit %d", m_recruit).c_str());
    }
    auto* npc = dynamic_cast<Actor*>(Game::get().getEntity(m_recruit));
    // Someone dead, already in a covenant, or on another level than the player is dropped and
    // passed by.
    if (!npc || !npc->isAlive() || npc->getCovenant() ||
        npc->getPosition().zone != player()->getPosition().zone) {
        passBy(m_recruit);
        m_recruit = -1;
        return false;
    }
    // The window of this person, not one left open by the last.
    if (menuShown("Recruit") && mirror()->getTarget(false) == mirrorOf(m_recruit) && mirror()->action == 24) {
        if (!clickWidget(shownWidget("Recruit::ToCovenant"))) {
            fault() << "the recruit window has no ToCovenant button";
        }
        trace("recruits");
        passBy(m_recruit);
        m_recruit = -1;
        // These two values are what count() compares against twenty frames later.
        m_recruitsBefore = own->getRecruitCount();
        m_recruitAskedAt = frame();
        return true;
    }
    // Until the person has a mirror and is within 300, the player walks to them.
    if (!mirrorOf(m_recruit) || distance(npc->getPosition(), player()->getPosition()) > 300.0f) {
        m_bot.walker.walkTo(npc->getPosition());
        return true;
    }
    // The person is selected again only when another target is held or the mirror is idle. A
    // selection already under way is left alone.
    if (mirror()->getTarget(false) != mirrorOf(m_recruit) || mirror()->action == PlayerClient::kActionNone) {
        mirror()->selectEntity(mirrorOf(m_recruit));
    }
    return true;
}

void Recruits::noteDeath()
{
    if (m_recruit >= 0) {
        passBy(m_recruit);
        m_recruit = -1;
    }
}

bool Recruits::passedBy(int entity) const
{
    const auto tried = m_recruitTried.find(entity);
    return tried != m_recruitTried.end() && frame() < tried->second;
}

void Recruits::passBy(int entity)
{
    m_recruitTried[entity] = frame() + 5 * kFramesPerMinute;
}

int Recruits::recruitLevel() const
{
    const Covenant* own = player()->getCovenant();
    // Returns -1 when there is no room, a recruit is already held, or raids are let through.
    // Otherwise any candidate on this level wins at once.
    if (!own || !own->hasRoomForRecruit() || own->getRecruitCount() > 0 || m_ctx.letsRaidsThrough) {
        return -1;
    }
    const int here = player()->getPosition().zone;
    const int reach = ownLevel() + m_bot.journey.reach();
    int best = -1;
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        auto* actor = dynamic_cast<Actor*>(Game::get().getEntity(i));
        if (!actor || !actor->isAlive() || actor->getNpcType() != toIndex(NpcType::Recruit) || passedBy(i) ||
            !PlayerCovenant::isRecruitCandidate(*player(), actor)) {
            continue;
        }
        const int level = actor->getPosition().zone;
        if (level == here) {
            return here;
        }
        // Otherwise the result is the first level, in entity order, that the journey does not shun
        // and that is the town (level 0) or has monsters no stronger than reach. For example, at
        // own level 5 with a journey reach of 2, levels with monster level up to 7 qualify.
        if (best < 0 && !m_bot.journey.shuns(level) &&
            (level == 0 || World::get().getLevelMonsterLevel(level) <= reach)) {
            best = level;
        }
    }
    return best;
}

bool Recruits::recruitBeset()
{
    const Covenant* own = player()->getCovenant();
    if (!own || !own->hasRoomForRecruit() || m_ctx.letsRaidsThrough) {
        return false;
    }
    // A candidate counts as beset when it is wounded below full health. The search reaches 1000
    // while the covenant has no recruit and 400 otherwise.
    const int beset = nearest(
        [&](Entity* e) {
            auto* actor = dynamic_cast<Actor*>(e);
            return actor && actor->isAlive() && actor->getNpcType() == toIndex(NpcType::Recruit) &&
                   actor->getHealth() < actor->getMaxHealth() &&
                   PlayerCovenant::isRecruitCandidate(*player(), actor) && !passedBy(e->getEntityNumber());
        },
        own->getRecruitCount() == 0 ? kBesetReachWithoutRecruit : kBesetReach, false);
    if (beset < 0) {
        return false;
    }
    // A newly beset person gets only half a minute. The same one still unreached after that is
    // passed by, and the player turns back to its fight.
    if (beset != m_recruit) {
        m_recruit = beset;
        m_recruitUntil = frame() + kFramesPerMinute / 2;
        trace(formatString("goes to recruit %d, beset", m_recruit).c_str());
    } else if (frame() > m_recruitUntil) {
        // Not reached in time: the fight goes on.
        passBy(m_recruit);
        m_recruit = -1;
        return false;
    }
    // The deadline set here keeps recruitSomeone() on this person instead of choosing another,
    // because it chooses again only once the deadline has passed.
    return recruitSomeone();
}

bool Recruits::hireGuard(Figures& figures)
{
    Covenant* own = player()->getCovenant();
    // A house left to its raiders is left without guards too (and without
    // recruits, see Context::letsRaidsThrough).
    if (!own || frame() < m_nextGuardLook || m_ctx.letsRaidsThrough) {
        return false;
    }
    // A laid contract is given the 40 frames set by layContract(). A guard seen at its place
    // counts as hired; otherwise the hire ends once those frames pass.
    if (m_guardLaid >= 0) {
        // The server takes the contract with the next state.
        if (own->getGuard(m_guardLaid)) {
            ++figures.guards;
            trace(formatString("hires a guard at place %d", m_guardLaid).c_str());
        } else if (frame() <= m_guardUntil) {
            return true;
        } else {
            trace("its guard contract was not taken");
        }
        m_guardLaid = -1;
        endGuardHire();
        return true;
    }
    const int place = freeGuardPlace(*own);
    const int here = player()->getPosition().zone;
    // Stage 0 starts only in the house's town with a free place. A contract already carried skips
    // straight to laying it down. Every start gets two minutes and a fresh count of tries.
    if (m_guardStage == 0) {
        if (place < 0 || own->housePosition.zone != here) {
            return false;
        }
        if (carriedContract().first >= 0) {
            m_guardStage = 2;
        } else if (guardHeldBack()) {
            return false;
        } else if (m_ctx.freeBagPlaces() == 0) {
            // Full bags take no contract: the errands' sales at a vendor
            // make room first.
            m_bot.trade.planErrandsNow();
            // The errands run first, and guard hiring looks again a quarter minute later.
            m_nextGuardLook = frame() + kFramesPerMinute / 4;
            return false;
        } else {
            // The reach of 1.0e9 lets any guard vendor that sells a contract be chosen, however
            // far away it is.
            m_guardVendor = nearest(
                [&](Entity* e) {
                    auto* v = dynamic_cast<Vendor*>(e);
                    return v && sellsContract(*v, *own);
                },
                1.0e9f, false);
            if (m_guardVendor < 0) {
                m_nextGuardLook = frame() + kFramesPerMinute;
                return false;
            }
            m_guardStage = 1;
            trace(formatString("goes to buy a guard contract (%d crystals)",
                               own->stats.get(toIndex(CovenantStat::Money)))
                      .c_str());
        }
        m_guardTries = 0;
        m_guardUntil = frame() + 2 * kFramesPerMinute;
    }
    // Checked on every call in stages 1 and 2: the hire is given up if the place is taken, the
    // player has left the town, or the two minutes are over.
    if (place < 0 || own->housePosition.zone != here || frame() > m_guardUntil) {
        trace("guard hiring given up");
        endGuardHire();
        return false;
    }
    return m_guardStage == 1 ? buyContract(*own) : layContract(*own, place);
}

bool Recruits::guardWanted() const
{
    const Covenant* own = player()->getCovenant();
    if (!own || m_ctx.letsRaidsThrough || frame() < m_nextGuardLook || freeGuardPlace(*own) < 0) {
        return false;
    }
    // Only a house with no guard standing calls it home: the next is hired
    // on its next visit to the town. Called home for each that fell to a
    // covenant at war with it, a mage walked eight levels home and back
    // three times and never reached its quest.
    for (int place = 0; place < Covenant::kGuardSlots; ++place) {
        if (own->getGuard(place)) {
            return false;
        }
    }
    // No guard stands at any place, so a contract already in the bags is reason enough to go home.
    if (carriedContract().first >= 0) {
        return true;
    }
    // Full bags take no contract: called home for one, it stood there
    // among its errands and never set out again.
    if (m_ctx.freeBagPlaces() == 0 || guardHeldBack()) {
        return false;
    }
    // Only a guard vendor in its house's town: one carried off to another
    // level (a kidnapping) called it home, where none stood, again and again.
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        auto* vendor = dynamic_cast<Vendor*>(Game::get().getEntity(i));
        if (vendor && vendor->getPosition().zone == own->housePosition.zone && sellsContract(*vendor, *own)) {
            return true;
        }
    }
    return false;
}

void Recruits::endGuardHire()
{
    m_guardStage = 0;
    m_guardVendor = -1;
    // After any end, successful or not, guard hiring waits five minutes before it looks again.
    m_nextGuardLook = frame() + 5 * kFramesPerMinute;
    groundClick();
}

bool Recruits::buyContract(Covenant& own)
{
    auto* vendor = dynamic_cast<Vendor*>(Game::get().getEntity(m_guardVendor));
    // A vendor that is dead, turned to stone, or on another level than the player ends the hire.
    if (!vendor || !vendor->isAlive() || !Quests::canTalk(*vendor) ||
        vendor->getPosition().zone != player()->getPosition().zone) {
        endGuardHire();
        return false;
    }
    // Success in stage 1 is seen as a contract turning up in the bags, not as the click itself.
    if (carriedContract().first >= 0) {
        trace("bought a guard contract");
        m_guardStage = 2;
        m_guardTries = 0;
        groundClick();
        return true;
    }
    EntityClient* clickable = mirrorOf(m_guardVendor);
    if (!menuShown("Vendor")) {
        bool lost = false;
        // The vendor's window is reached through the trade code's Buy and sell click first. If
        // that click fails, the player walks within 400 of the vendor or selects it.
        if (m_bot.trade.clickBuyAndSell("the guard vendor", lost)) {
            if (lost) {
                endGuardHire();
            }
        } else if (!clickable || distance(vendor->getPosition(), player()->getPosition()) > 400.0f) {
            m_bot.walker.walkTo(vendor->getPosition());
        } else if (mirror()->getTarget(false) != clickable || mirror()->action == PlayerClient::kActionNone) {
            mirror()->selectEntity(clickable);
        }
        return true;
    }
    // The goods arrive with the state after the window opens.
    const int slot = contractSlot(*vendor, own);
    // Up to four tries while the window is open, because the stock can still be empty on the first
    // look. The hire ends if no affordable contract shows by then.
    if (++m_guardTries > 4 || slot < 0) {
        trace("no guard contract bought");
        endGuardHire();
        return false;
    }
    if (!clickWidget(shownWidget(formatString("Vendor::Stock%d", slot)), 1)) {
        fault() << "the guard vendor's window shows no goods place " << slot;
        endGuardHire();
    }
    return true;
}

bool Recruits::layContract(Covenant& own, int place)
{
    // Up to 60 calls are spent on opening the House window at pedestal 0, then the bag's window,
    // then moving the contract to the place.
    const auto [group, slot] = carriedContract();
    Entity* pedestal = own.getPedestal(0);
    if (group < 0 || !pedestal || pedestal->getPosition().zone != player()->getPosition().zone ||
        ++m_guardTries > 60) {
        trace("no guard contract laid down");
        endGuardHire();
        return false;
    }
    if (!menuShown("House")) {
        EntityClient* clickable = mirrorOf(pedestal->getEntityNumber());
        if (!clickable || distance(pedestal->getPosition(), player()->getPosition()) > 300.0f) {
            m_bot.walker.walkTo(pedestal->getPosition());
        } else if (mirror()->getTarget(false) != clickable || mirror()->action == PlayerClient::kActionNone) {
            mirror()->selectEntity(clickable);
        }
        return true;
    }
    // The bag window's name and its button number are the bag group's offset from kBag1.
    const std::string bag = formatString("bag%d", group - kBag1);
    if (!menuShown(bag.c_str())) {
        if (!clickWidget(shownWidget(formatString("Inventory::Bag%d", group - kBag1)), 1)) {
            fault() << "the House window shows no inventory to open " << bag << " from";
            endGuardHire();
        }
        return true;
    }
    UIItemSlot* from = findSlot(bag.c_str(), group, slot);
    UIWidget* to = shownWidget(formatString("House::Guard%d", place));
    if (!from || !to) {
        fault() << "the House window has no guard place " << place << " or " << bag << " no place " << slot;
        endGuardHire();
        return false;
    }
    // The contract's slot is clicked, then the guard place. The guard's arrival is judged later,
    // in hireGuard().
    clickWidget(from);
    clickWidget(to);
    m_guardLaid = place;
    m_guardUntil = frame() + 40;
    return true;
}

// Returns the first place that is empty or holds a dead contract and has no guard standing, or -1
// if there is none.
int Recruits::freeGuardPlace(const Covenant& own) const
{
    // The House window shows the player's own House group. A contract whose
    // guard died hires no one: a live one laid on it takes its place, and
    // the dead one comes back to the bag.
    InventoryBase* inventory = player()->getInventory();
    for (int place = 0; inventory && place < Covenant::kGuardSlots; ++place) {
        const ItemBase* item = inventory->getItemAt(kHouse, place);
        if ((!item || isDeadContract(*item)) && !own.getGuard(place)) {
            return place;
        }
    }
    return -1;
}

bool Recruits::isDeadContract(const ItemBase& item)
{
    // A guard contract whose guard has broken free counts as dead: it hires no one.
    return item.getItemType() == ItemType::Guard && item.hasBrokenFree();
}

std::pair<int, int> Recruits::carriedContract() const
{
    // Any guard contract in the bags that is not dead, as its group and slot.
    return m_ctx.findInBags(
        [](const ItemBase& item) { return item.getItemType() == ItemType::Guard && !isDeadContract(item); });
}

bool Recruits::notStocked(Vendor& vendor)
{
    for (int slot = 0; slot < Vendor::kSlotCount; ++slot) {
        if (vendor.getStockItem(slot)) {
            return false;
        }
    }
    return true;
}

// A guard vendor that can be talked to qualifies with an affordable contract in stock. One showing
// no stock at all also qualifies while the covenant has any money, since its goods are not shown
// yet.
bool Recruits::sellsContract(Vendor& vendor, const Covenant& own)
{
    // A vendor no one has traded with yet shows its goods only once visited.
    return vendor.isAlive() && vendor.isGuardVendor() && Quests::canTalk(vendor) &&
           (contractSlot(vendor, own) >= 0 ||
            (notStocked(vendor) && own.stats.get(toIndex(CovenantStat::Money)) > 0));
}

// Buy-back slots are skipped. The price is the floor of the item's price for one times the slot's
// factor. For example, a price of 150 with a factor of 1.2 costs 180 and can be bought with 180
// crystals. The first such slot is returned, or -1.
int Recruits::contractSlot(Vendor& vendor, const Covenant& own)
{
    const int crystals = own.stats.get(toIndex(CovenantStat::Money));
    for (int slot = 0; slot < Vendor::kSlotCount; ++slot) {
        const ItemBase* item = vendor.getStockItem(slot);
        if (item && item->getItemType() == ItemType::Guard && !vendor.isBuyBackSlot(slot) &&
            std::floor(item->getPrice(1) * static_cast<double>(vendor.getSlotPriceFactor(slot))) <=
                static_cast<double>(crystals)) {
            return slot;
        }
    }
    return -1;
}

} // namespace selfplay
