#pragma once

// Errands and trade: in the town now and then the player goes round the
// givers of quests it can finish and a vendor, whose window it buys from (a
// scroll of return, better gear, potions) and sells to.
#include "support/selfplay/Part.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

class ItemBase;
class Vendor;

namespace selfplay {

class Trade : public Part {
public:
    explicit Trade(Bot& bot);

    // The errands planned now and then (and when asked) are run: true while
    // there are some.
    bool errands(Figures& figures);
    // Walks up to the errand's NPC by clicking it; its window opens and the
    // player takes a quest or trades through the window's buttons.
    void runErrand(Figures& figures);
    void nextErrand();
    // The errands are dropped and the windows closed.
    void dropErrands();
    // Errands are planned at the next chance (back from the dead).
    void planErrandsNow() { m_planErrands = true; }
    bool hasErrands() const { return !m_errands.empty(); }
    size_t errandCount() const { return m_errands.size(); }
    // When the last errands were planned for the next time.
    int nextErrandsAt() const { return m_nextErrands; }
    // A vendor's window is being traded in.
    bool trading() const { return m_tradeStage != 0; }
    // Its money pays for a healing potion as the vendor last seen sold
    // them (any money before one was seen): a trip home for potions is
    // otherwise a walk there and back.
    bool canPayForPotion() const { return money() >= m_potionPrice; }
    // A vendor of its town who sells healing potions it can pay for stands
    // there: with the merchant and the apothecary fallen, each trip home
    // for potions was a walk there and back.
    bool potionsSoldAtHome() const;
    // Healing potions it sets out with: a few while poor, two stacks once
    // fifty would not empty its purse and one mends a sixth of its health.
    // A mage of level 30 with thousands to spare and three potions walked
    // into its next pack half hurt; a belt of minor potions only left a
    // warrior poorer.
    int potionsWanted() const;
    // Rich in such potions, more carried than the poor few: it drinks
    // before a fight leaves it half dead.
    bool sparePotions() const
    {
        return potionsWanted() > kPotionsCarried && m_ctx.carriedPotionCount() > kPotionsCarried;
    }

    // The windows of an errand the player left are closed: a click on the
    // ground.
    void closeWindows();

    // In a vendor's talk window, its "Buy and sell" button clicked: true when
    // such a window was up; `lost` when it had no button (a fault, named
    // after `who`).
    bool clickBuyAndSell(const char* who, bool& lost);

private:
    // The nearest quest giver and vendor of the player's level, in that order.
    void planErrands();

    // A vendor's window starts from nothing bought or sold.
    void startTrade();

    // The vendor's window: purchases (a right click on its goods), then
    // sales (a bag item dropped on the vendor's goods), more than one while
    // the bags have little room.
    void trade(Vendor& vendor, Figures& figures);

    // The first bag item that may be sold, a healing potion last; not one
    // the player is yet to put on. A guard vendor takes only the contracts
    // of fallen guards.
    std::pair<int, int> sellableItem(bool guardVendor) const;

    // What the vendor asks for an item of its goods in that slot.
    static double priceAt(const Vendor& vendor, int slot, const ItemBase& item);
    // An item of the vendor's goods (not one it buys back) the player can
    // pay for.
    bool affordableAt(const Vendor& vendor, int slot, const ItemBase* item) const;

    // The vendor's goods hold something wanted that the player can pay for
    // (something better to wear, a scroll of return).
    bool sellsAffordable(const Vendor& vendor, const std::function<bool(const ItemBase&)>& wanted) const;

    // A piece of the vendor's goods the player can pay for: a scroll of
    // return, a potion while it has few, then something better to wear or
    // wield; with `anything` (the visit's first purchase), else the first
    // it can pay for.
    int affordableSlot(Vendor& vendor, bool anything) const;
    // What a piece of the vendor's goods adds to what the player wears, by
    // price, when it is better, paid for with the `reserve` for potions
    // to spare and its place not bought for this visit; else 0.
    int upgradeGain(const Vendor& vendor, int slot, const ItemBase& item, double reserve) const;
    // The money kept for the potions it sets out with, at this vendor's price.
    double potionReserve(const Vendor& vendor) const;
    // The slot of the best such weapon, or -1 (always for a class that
    // fights with spells).
    int weaponSlot(const Vendor& vendor, double reserve) const;
    // The vendor's price of its cheapest healing potion; 0 when it sells none.
    // `heal`, when given, is what that potion mends at most.
    int potionPriceAt(const Vendor& vendor, int* heal = nullptr) const;
    // A vendor that trades: alive, not turned to stone, neither the Guard
    // nor the gambler.
    static bool isShop(const Entity* e);

    // Fewer than it sets out with: one bought a visit was drunk in the next
    // fight, and the player fought on without one.
    bool fewPotions() const { return m_ctx.carriedPotionCount() < potionsWanted(); }
    static constexpr int kPotionsCarried = 3;
    static constexpr int kPotionsCarriedRich = 8;
    // What of its bags it keeps from a vendor, for the trace.
    std::string unsold() const;

    bool m_planErrands = true;
    int m_nextErrands = 0;
    std::vector<int> m_errands;
    size_t m_errandGivers = 0; // the errands at the front that are for quests
    int m_errandUntil = 0;
    int m_tradeStage = 0;
    int m_tradeTries = 0;
    bool m_buyAfterSale = false;
    int m_buysHere = 0;               // purchases at this vendor
    int m_potionsHere = 0;            // of them potions
    int m_salesHere = 0;              // sales after the first there
    std::set<int> m_placesBoughtHere; // the places worn that they are for
    std::set<int> m_vendorsSeen;      // vendors whose goods it has been to see
    int m_fundsBefore = -1;
    int m_filledBefore = 0; // bag places filled before a sale
    int m_potionPrice = 0;  // of a healing potion at the vendor last traded with
    int m_potionHeal = 0;   // and what it mends at most
};

} // namespace selfplay
