/*
 * Exercises how an actor covenant handles items: storing found items in the house, stash or
 * recruits' equipment, selling what it cannot place, taking loot from a recruit's kill and pricing
 * items for sale. The fixture builds an Ironbound actor covenant with initNew and a human test
 * covenant led by a player, and dismissRecruits empties every recruit slot so that items can only
 * go to the house or stash or be sold. Items come from makeItem, and those never handed to an
 * inventory are held in unique_ptr by the test. The last test replays the random streams to
 * predict a found item and checks that the covenant's own find matches it.
 */
#include "game/covenants/ActorCovenantFixture.h"
#include "game/definitions/DefinitionReader.h"
#include "game/definitions/GameData.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/InventoryGroup.h"
#include "game/entities/Item.h"
#include "game/entities/Player.h"
#include "game/entities/Recruit.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {
// Inventory calls take group indexes as int, so the enum values are converted once here.
constexpr int kStash = static_cast<int>(InventoryGroupIndex::Stash);
constexpr int kLoot = static_cast<int>(InventoryGroupIndex::Loot);

// Returns a heap Item with its entry looked up by name and its level set; updateStackValue runs
// last so the stack value reflects that level.
Item* makeItem(const char* entry, int level = 1)
{
    auto* item = new Item();
    item->setItemEntry(DefinitionReader::findEntry(entry));
    item->setLevel(level);
    item->updateStackValue();
    return item;
}
} // namespace

class ActorCovenantItemsTest : public ActorCovenantFixture {
protected:
    // a is declared before human, so initialising them in this order matches the order in which
    // the members are built.
    ActorCovenantItemsTest() : a(addActorCovenant("Ironbound")), human(addTestCovenant(*world.game, "Human"))
    {
        a.initNew(nav.tileCentre(0, 30, 30), 5, 1);
        player = addPlayerLeading(*world.game, human, nav.tileCentre(0, 60, 60));
    }

    // Without recruits every item goes to the house, the stash or is sold.
    void dismissRecruits()
    {
        // Each filled slot has its actor dismissed before the recruit itself is deleted.
        for (int i = 0; i < a.getRecruitSlotCount(); ++i) {
            if (Recruit* r = a.getRecruit(i)) {
                r->dismissActor();
                a.deleteRecruit(r);
            }
        }
    }

    ActorCovenant& a;
    TestCovenant& human;
    Player* player = nullptr;
};

// While the player is choosing this covenant, the test expects found items to be turned straight
// into gold, leaving the worth of held items unchanged, and loot on a victim to stay where it is.
TEST_F(ActorCovenantItemsTest, WhileThePlayerTalksFoundItemsTurnIntoGoldAndLootStays)
{
    player->setAction(Player::ActionChooseCovenant, static_cast<uint32_t>(a.index));
    const int gold = a.getLeaderGold();
    const int worth = a.covenantItemsWorth(false);
    CovenantReward reward;
    reward.minimum = 3;
    reward.maximum = 3;
    // No finder is given, and the reward fixes the count at exactly three items.
    a.gainRandomItems(nullptr, &reward, 0);
    EXPECT_GT(a.getLeaderGold(), gold);
    EXPECT_EQ(a.covenantItemsWorth(false), worth);

    Actor* victim = spawn(findType("RecruitWarrior"), 3, 50, 50);
    ASSERT_TRUE(victim->getInventory()->getSlot(kLoot)->addItem(makeItem("ChainShirt")));
    a.takeLootFromActor(victim);
    EXPECT_EQ(victim->getInventory()->countItemsInGroup(kLoot), 1);
}

// With no recruits, bread cannot be placed: storeItem reports false, gold does not fall and the
// stash stays empty.
TEST_F(ActorCovenantItemsTest, UnplaceableItemsAreSoldAndWeakerRelicsStayOutOfTheHouse)
{
    dismissRecruits();
    const int gold = a.getLeaderGold();
    EXPECT_FALSE(a.storeItem(makeItem("TravelBread")));
    EXPECT_GE(a.getLeaderGold(), gold);
    EXPECT_EQ(a.inventory->countItemsInGroup(kStash), 0);

    // Every relic slot is filled with a Relic3, so a Relic1 has no slot it could take:
    // findRelicSlot gives -1 and the first relic in the house is left untouched.
    for (int i = 0; i < Covenant::kRelicSlots; ++i)
        ASSERT_TRUE(a.storeItem(makeItem("Relic3")));
    const ItemBase* before = a.getHouseItem(Covenant::kFirstRelicSlot);
    std::unique_ptr<Item> weak(makeItem("Relic1"));
    EXPECT_EQ(a.findRelicSlot(weak.get()), -1);
    EXPECT_FALSE(a.storeItem(makeItem("Relic1")));
    EXPECT_EQ(a.getHouseItem(Covenant::kFirstRelicSlot), before);
}

TEST_F(ActorCovenantItemsTest, ReplacingAStashItemWithdrawsTheOffersThatPromiseIt)
{
    dismissRecruits();
    // The stash is filled with shirts of levels 1 up to kStashSize, so any further shirt has to
    // replace one of them.
    for (int i = 0; i < ActorCovenant::kStashSize; ++i)
        ASSERT_TRUE(a.storeItem(makeItem("ChainShirt", 1 + i)));
    // The cheapest is the level-1 shirt in slot 0.
    TradeOffer offer;
    // The offer promises the item in stash slot 0, which is exactly the slot the level-30 shirt is
    // expected to replace.
    offer.addEntry(static_cast<int>(TradeTermKind::TermItem), TradeTerm::itemPlace(kStash, 0), 0);
    a.sendOffer(&human, offer);
    ASSERT_FALSE(a.getPendingOffer(human.index).offer.terms.empty());
    ASSERT_TRUE(a.storeItem(makeItem("ChainShirt", 30)));
    // Replacing that item empties the pending offer's terms and reports one expiry to the human
    // covenant.
    EXPECT_TRUE(a.getPendingOffer(human.index).offer.terms.empty());
    ASSERT_EQ(human.expired.size(), 1u);
}

// At or below minSellPercentPrice the sale value is minSellPercent of the worth; above it the
// percent falls from maxSellPercent by the share worth/threshold. For example, if w were 10 with a
// threshold of 11, a maximum of 0.5 and a minimum of 0.2, the value would be (0.5 − 0.3 × 10 / 11)
// × 10, about 2.27.
TEST_F(ActorCovenantItemsTest, WorthAtTheMinimumSellPriceUsesTheMinimumPercent)
{
    dismissRecruits();
    std::unique_ptr<Item> bread(makeItem("TravelBread"));
    const int w = Covenant::itemWorth(bread.get());
    ASSERT_GT(w, 0);
    // The shared rules are altered through const_cast, and the saved copy is written back at the
    // end so that later tests see the original values.
    auto& rules = const_cast<GameRules&>(world.data->rules());
    const GameRules saved = rules;
    rules.minSellPercentPrice = w;
    EXPECT_FLOAT_EQ(a.getItemSaleValue(bread.get(), false), rules.minSellPercent * static_cast<float>(w));
    rules.minSellPercentPrice = w + 1;
    EXPECT_FLOAT_EQ(a.getItemSaleValue(bread.get(), false),
                    (rules.maxSellPercent - (rules.maxSellPercent - rules.minSellPercent) *
                                                static_cast<float>(w) / static_cast<float>(w + 1)) *
                        static_cast<float>(w));
    rules = saved;
}

TEST_F(ActorCovenantItemsTest, ARecruitsKillDropsHalfTheLootAndTheCovenantTakesWhatItWants)
{
    // The hero may be in either slot 0 or slot 1, so whichever of them holds an actor is used.
    Actor* recruit = a.getRecruitActor(0) ? a.getRecruitActor(0) : a.getRecruitActor(1);
    ASSERT_NE(recruit, nullptr);
    EXPECT_FLOAT_EQ(recruit->getLootShare(), 0.5f);
    // Sharing the covenant index is not enough on its own: an actor that is not a recruit gets a
    // loot share of zero.
    Actor* stranger = spawn(findType("RecruitWarrior"), 3, 52, 50);
    stranger->setCovenantIndex(a.index);
    EXPECT_FLOAT_EQ(stranger->getLootShare(), 0.0f);

    Actor* victim = spawn(findType("RecruitWarrior"), 3, 50, 50);
    ASSERT_TRUE(victim->getInventory()->getSlot(kLoot)->addItem(makeItem("ChainShirt", 40)));
    recruit->giveLoot(victim);
    EXPECT_EQ(victim->getInventory()->countItemsInGroup(kLoot), 0);
}

// A recruit's kill: what the covenant cannot place is sold for its income and
// stays in the victim's loot for whoever comes next; a kept item leaves it.
TEST_F(ActorCovenantItemsTest, LootTheCovenantCannotPlaceIsSoldAndStaysWithTheVictim)
{
    Actor* recruit = a.getRecruitActor(0) ? a.getRecruitActor(0) : a.getRecruitActor(1);
    ASSERT_NE(recruit, nullptr);
    // The sale value of a potion, as the covenant sells it.
    int gold = a.getLeaderGold();
    // Selling a probe potion measures the sale value from the change in gold, so the expectation
    // below does not depend on how prices are worked out.
    std::unique_ptr<Item> probe(makeItem("HealthPotion", 30));
    a.sellItem(probe.get());
    const int saleValue = a.getLeaderGold() - gold;
    ASSERT_GT(saleValue, 0);

    Actor* victim = spawn(findType("RecruitWarrior"), 3, 50, 50);
    InventoryGroup* loot = victim->getInventory()->getSlot(kLoot);
    Item* potion = makeItem("HealthPotion", 30);
    ASSERT_TRUE(loot->addItem(potion));
    gold = a.getLeaderGold();
    const int worth = a.covenantItemsWorth(false);
    recruit->giveLoot(victim);
    EXPECT_EQ(a.getLeaderGold(), gold + saleValue);
    EXPECT_EQ(victim->getInventory()->countItemsInGroup(kLoot), 1);
    // The item stays in the victim's loot slot as the same pointer, and the covenant's held worth
    // is unchanged, so the potion was only sold and never kept.
    EXPECT_EQ(loot->getItem(0), potion) << "the same item, not a copy";
    EXPECT_EQ(a.covenantItemsWorth(false), worth);

    // A shirt it keeps leaves the loot; the unplaceable potion is sold again.
    Item* shirt = makeItem("ChainShirt", 40);
    ASSERT_TRUE(loot->addItem(shirt));
    recruit->giveLoot(victim);
    EXPECT_EQ(victim->getInventory()->countItemsInGroup(kLoot), 1);
    EXPECT_EQ(loot->getItem(0), potion);
    // The shirt counts as kept if it is found in any recruit's equipment or in the stash.
    bool held = false;
    for (int slot = 0; slot < a.getRecruitSlotCount(); ++slot)
        if (Actor* member = a.getRecruitActor(slot); member && member->getInventory())
            held =
                held || member->getInventory()->findItem(toIndex(InventoryGroupIndex::Equipment), shirt) >= 0;
    held = held || a.inventory->getOwnGroup(kStash)->findItem(shirt) >= 0;
    EXPECT_TRUE(held) << "the shirt went to a member or the stash";
}

// Found items take the finder's level (plus the reward's bonus) as their base
// level and its MagicChance as their increased magic chance.
TEST_F(ActorCovenantItemsTest, FoundItemsFollowTheFindersLevelAndMagicChance)
{
    Sentient* finder = a.getLeader();
    ASSERT_NE(finder, nullptr);
    finder->setStat(toIndex(CharacterStat::ExtraMoney), 0);
    CovenantReward reward;
    // A chance of 1 with a count of exactly one means every draw yields a single item, found at
    // the finder's level plus 3.
    reward.chance = 1.0f;
    reward.minimum = reward.maximum = 1;
    reward.levelBonus = 3;
    // Gathers item pointers from the stash, the house and each recruit's equipment; a new find is
    // any pointer absent from the list taken before the draw.
    auto storedItems = [this] {
        std::vector<const ItemBase*> items;
        for (int group : {kStash, static_cast<int>(InventoryGroupIndex::House)})
            if (const InventoryGroup* g = a.inventory->getOwnGroup(group))
                for (int i = 0; i < g->getSize(); ++i)
                    if (g->getItem(i))
                        items.push_back(g->getItem(i));
        for (int slot = 0; slot < a.getRecruitSlotCount(); ++slot)
            if (Actor* member = a.getRecruitActor(slot); member && member->getInventory())
                if (const InventoryGroup* g =
                        member->getInventory()->getOwnGroup(static_cast<int>(InventoryGroupIndex::Equipment)))
                    for (int i = 0; i < g->getSize(); ++i)
                        if (g->getItem(i))
                            items.push_back(g->getItem(i));
        return items;
    };
    // Seeds whose draws hold no set or unique item: the world remembers those,
    // so a second draw of one differs.
    int kept = 0;
    int magical = 0;
    for (uint32_t seed : {7u, 8u, 9u, 10u, 11u, 13u}) {
        SCOPED_TRACE(seed);
        // A find the finder puts on works its stats out afresh: the figures
        // are set again before each draw.
        finder->setStat(toIndex(CharacterStat::Level), 30);
        finder->setStat(toIndex(CharacterStat::MagicChance), 400);
        // The finder's own figures, as its stats give them after the change.
        const int level = finder->getStat(toIndex(CharacterStat::Level)) + reward.levelBonus;
        const int magic = finder->getStat(toIndex(CharacterStat::MagicChance));
        ASSERT_GT(magic, 0);
        // The level and the magic chance must differ, or a draw that swapped the two would go
        // unnoticed.
        ASSERT_NE(level, finder->getStat(toIndex(CharacterStat::MagicChance)) + reward.levelBonus);
        // The same draws once more, with the reading's level and chance.
        std::array<uint32_t, Random::kStreamCount> states{};
        // Each stream's state is XORed with the seed and recorded; restore writes those states
        // back, so the predicted draw and the covenant's real draw start from the same streams.
        for (int i = 0; i < Random::kStreamCount; ++i)
            states[static_cast<size_t>(i)] = Random::getState(i) ^ seed;
        auto restore = [&] {
            for (int i = 0; i < Random::kStreamCount; ++i)
                Random::setState(i, states[static_cast<size_t>(i)]);
        };
        restore();
        // These two calls use up the draws the test expects gainRandomItems to take before it
        // creates the item, so createRandomItem starts at the same point in the streams.
        randomFloat(0);
        SpawnSystem::rollExtraCount(1, 1,
                                    static_cast<float>(finder->getStat(toIndex(CharacterStat::ItemsChance))));
        std::unique_ptr<Item> expected =
            spawns.createRandomItem(level, magic, -1, -1, -1.0f, -1, false, 0, nullptr, ItemRarity::Normal);
        ASSERT_NE(expected, nullptr);

        restore();
        const std::vector<const ItemBase*> before = storedItems();
        const int gold = a.getLeaderGold();
        a.gainRandomItems(finder, &reward, 0);
        const ItemBase* found = nullptr;
        for (const ItemBase* item : storedItems())
            if (std::find(before.begin(), before.end(), item) == before.end())
                found = item;
        // When no new item appears, the find is expected to have been sold, and the pass is
        // skipped.
        if (!found) {
            EXPECT_GT(a.getLeaderGold(), gold) << "not kept: sold";
            continue;
        }
        EXPECT_EQ(found->getEntry(), expected->getEntry());
        EXPECT_EQ(found->getRarity(), expected->getRarity());
        EXPECT_EQ(found->getLevel(), expected->getLevel());
        ++kept;
        magical += found->getRarity() != ItemRarity::Normal ? 1 : 0;
    }
    // At least three of the six seeds must keep their item, and at least one of the kept items
    // must be magical, so the comparisons cannot all be skipped.
    EXPECT_GE(kept, 3);
    EXPECT_GE(magical, 1);
}
