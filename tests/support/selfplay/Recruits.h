#pragma once

// Recruits and guards: a person who would join is asked to through its
// window, and a guard for the house is hired with a contract bought from a
// guard vendor and laid into the House window.
#include "game/covenants/Covenant.h"
#include "support/selfplay/Part.h"

#include <array>
#include <map>
#include <utility>

class ItemBase;
class Vendor;

namespace selfplay {

class Recruits : public Part {
public:
    explicit Recruits(Bot& bot);

    // A person of its level who would join is asked to join the covenant:
    // a click on it opens its window, whose button recruits. One farther
    // than `reach` is not gone to.
    bool recruitSomeone(float reach = 1.0e9f);

    // Pushing its luck, the player still takes in a would-be recruit it
    // passes (within kOnTheWay on its level) while its covenant has none:
    // left for later, the push ended at its death far off, and none came
    // its way again in the run.
    bool recruitOnTheWay();

    // The level where a would-be recruit not yet asked stands, the
    // player's own first, one whose monsters the player's journeys reach;
    // -1 for none, or once its covenant has a recruit.
    int recruitLevel() const;

    // One it died going to is passed by for a while: with the time spent
    // fighting not counted, it walked back into the fight beside one after
    // each death.
    void noteDeath();

    // A would-be recruit hurt within the reach of the player's fight (farther
    // while its covenant has none) is asked first: left to the fight, it
    // falls to the monsters before the fight is done, and a recruit taken in
    // rises again at the stone.
    bool recruitBeset();

    // A guard for the covenant's house, as a user hires one: a contract
    // bought from a guard vendor of the house's level (paid in the
    // covenant's crystals, so only when they cover its price), then laid
    // into a free guard place of the House window the house's pedestal
    // opens. Tried again a few minutes after it fails or ends.
    bool hireGuard(Figures& figures);

    // Its house has no guard standing, it is not trying again too soon, and
    // it carries a contract or a guard vendor's contract is within its
    // covenant's crystals (or a vendor not yet visited may have one): home
    // to hire a guard.
    bool guardWanted() const;

    // The recruit it asked for joined; a guard of its house fell.
    void count(Figures& figures);

    // A contract whose guard died (its dead flag set): it comes back to the
    // bag when a live one takes its place, and only a guard vendor buys it.
    static bool isDeadContract(const ItemBase& item);

private:
    static constexpr float kOnTheWay = 1000.0f;

    void endGuardHire();

    // A guard of its house fell outside a raid with a member of a covenant
    // at war with its own by it: that covenant's members walk the town and
    // set on the next guard too, so while that war lasts and no recruit
    // stands with a guard the crystals wait (they come once a tax period).
    void watchGuards();
    bool guardHeldBack() const;

    // The guard vendor's window: a right click on a contract buys it.
    bool buyContract(Covenant& own);

    // The House window: the contract taken up from its bag and let go on a
    // free guard place.
    bool layContract(Covenant& own, int place);

    // The first of the house's four guard places that holds nothing, or a
    // contract whose guard died, and no guard.
    int freeGuardPlace(const Covenant& own) const;

    // The bag place of a live guard contract the player carries.
    std::pair<int, int> carriedContract() const;

    static bool notStocked(Vendor& vendor);
    // A guard vendor to go to for a contract: alive, not turned to stone,
    // with one the crystals pay for or goods not seen yet. One turned to
    // stone takes no click: it called the player home from its quests
    // every five minutes, to stand two minutes before it and leave again.
    static bool sellsContract(Vendor& vendor, const Covenant& own);

    // A would-be recruit passed by a while after a try. Not for good: one
    // given up while the player fought beside it stood there to the end of
    // the game, and its number goes to the next one made.
    bool passedBy(int entity) const;
    void passBy(int entity);

    // A guard vendor's goods place holding a contract the covenant's
    // crystals pay for.
    static int contractSlot(Vendor& vendor, const Covenant& own);

    int m_recruit = -1;
    int m_recruitUntil = 0;
    int m_recruitTriedAt = 0;          // the last step it was gone after
    std::map<int, int> m_recruitTried; // entity, frame it may be tried again
    int m_recruitsBefore = 0;
    int m_recruitAskedAt = -1;
    int m_guardStage = 0; // 1 buying a contract, 2 laying it in the house
    int m_guardVendor = -1;
    int m_guardTries = 0;
    int m_guardUntil = 0;
    int m_guardLaid = -1;
    int m_nextGuardLook = 0;
    std::array<bool, Covenant::kGuardSlots> m_guardStood{};
    int m_guardKillers = -1; // the covenant whose members killed its last guard in the town
};

} // namespace selfplay
