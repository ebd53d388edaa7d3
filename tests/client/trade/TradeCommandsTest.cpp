// The offer screen as the menus drive it: one transcript of commands with
// the program flag over three covenants of the shipped data (the player's
// last), the lines it queues, the lists it fills and the answers it records.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/ColorCodes.h"
#include "engine/core/Random.h"
#include "game/definitions/GameEnums.h"
#include "support/ClientMessageBytes.h"
#include "support/JoinedClient.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each test starts on covenant 1's offer page, seen by the player of covenant 2, with three
// covenants in the game.
class TradeCommandsTest : public ::testing::Test {
protected:
    // The game starts and joins first, and the state message with three covenants is dispatched
    // before any covenant is looked up or set.
    TradeCommandsTest()
    {
        // showMenu and hideMenu are registered as recording commands, so a row that opens a menu
        // leaves "showMenu <name>" in menus instead of drawing it.
        for (const char* name : {"showMenu", "hideMenu"}) {
            world.commands.registerCommand(
                [this, name](const CommandArgs& a) { menus.push_back(std::string(name) + " " + a[0]); }, name,
                "", "menuName", "s", false, 0);
        }
        // Text events such as "Not enough money" are kept in texts for checking.
        client.setTextEventSink([this](const ClientTextEvent& e) { texts.push_back(e); });
        EXPECT_TRUE(client.startGame(false));
        client.join();
        ClientMessageBytes::StateValues s;
        s.game.covenants = 3;
        ByteBuffer bytes = ClientMessageBytes::state(s);
        client.dispatchMessage(bytes, NetAddress());
        // The player belongs to covenant 2, the last of the three.
        client.getPlayerCovenant()->index = 2;
        // Covenant 1's page is the one whose offer the commands build.
        GameClient::get().setCurrentCovenant(1);
        // The Ironbound definition supplies covenant 1's answer words, such as "$$DipIronbound…".
        other().setDefinitionByName("Ironbound");
    }
    CovenantClient& other() { return *GameClient::get().getCovenant(1, false); }
    bool run(const std::string& line) { return world.commands.execute(line, nullptr, false, true); }
    // Returns only the lines queued since the last call; seen marks where that call stopped.
    std::vector<std::string> takeQueued()
    {
        const std::vector<std::string>& all = client.getQueuedCommands();
        // min keeps the start inside the list when it holds fewer lines than seen.
        std::vector<std::string> lines(all.begin() + static_cast<long>(std::min(seen, all.size())),
                                       all.end());
        seen = all.size();
        return lines;
    }
    // Fills the rows that a named list function gives, as a menu would show them.
    std::vector<ListEntry> list(const char* provider)
    {
        std::vector<ListEntry> out;
        world.commands.callListFunction(provider, out);
        return out;
    }
    // Each row's value is the command line the row runs when chosen.
    std::vector<std::string> values(const char* provider)
    {
        std::vector<std::string> out;
        for (const ListEntry& e : list(provider)) {
            out.push_back(e.value);
        }
        return out;
    }
    // Sets the three amount variables that addGoldToOffer reads; silver and copper default to "0".
    void gold(const char* g, const char* s = "0", const char* c = "0")
    {
        world.vars.setVar("GoldAmount", g);
        world.vars.setVar("SilverAmount", s);
        world.vars.setVar("CopperAmount", c);
    }

    TestWorld world{true, false};
    JoinedClient client;
    std::vector<ClientTextEvent> texts;
    std::vector<std::string> menus;
    // The number of queued lines takeQueued has already returned.
    size_t seen = 0;
};

} // namespace

TEST_F(TradeCommandsTest, AmountsAreCheckedAndEachSideKeepsOneOfAKind)
{
    PlayerClient& player = *client.getLocalPlayer();
    // 30000 covers the first offer of 20304.
    player.stats.set(toIndex(CharacterStat::Money), 30000);
    world.vars.setVar("TradeSide", "0");
    // 2 gold, 3 silver and 4 copper go out as the single value 20304, in the triple "0 6 20304":
    // side 0, type 6, then the amount.
    gold("2", "3", "4");
    ASSERT_TRUE(run("addGoldToOffer"));
    EXPECT_EQ(takeQueued(), (std::vector<std::string>{"offer 4 1 0 6 20304"}));
    // At 20000 the player cannot cover 20304, so nothing is queued and one text event says so.
    player.stats.set(toIndex(CharacterStat::Money), 20000);
    ASSERT_TRUE(run("addGoldToOffer"));
    EXPECT_TRUE(takeQueued().empty());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Not enough money");
    EXPECT_EQ(texts[0].kind, 8);
    EXPECT_EQ(texts[0].lifetime, 5.0f);
    EXPECT_EQ(texts[0].x, 320.0f);
    EXPECT_EQ(texts[0].y, 240.0f);
    // An amount this large is refused with a second text event.
    gold("300000"); // past 32 bits in copper
    ASSERT_TRUE(run("addGoldToOffer"));
    EXPECT_EQ(texts.size(), 2u);
    // A negative amount is logged and queues nothing.
    gold("-1");
    world.log.clear();
    ASSERT_TRUE(run("addGoldToOffer"));
    EXPECT_TRUE(world.log.contains("negative amount", 2));
    EXPECT_TRUE(takeQueued().empty());
    // Through all three refusals the offer keeps its one gold term.
    EXPECT_EQ(GameClient::get().getCurrentOffer().terms.size(), 1u);

    // Influence: one entry per side, the later amount.
    client.getPlayerCovenant()->stats.set(toIndex(CovenantStat::AbsoluteInfluence), 100);
    other().stats.set(toIndex(CovenantStat::AbsoluteInfluence), 100);
    // The second amount replaces the first, so side 0 keeps one influence entry of 20.
    for (const char* amount : {"10", "20"}) {
        world.vars.setVar("InfluenceAmount", amount);
        ASSERT_TRUE(run("addInfluenceToOffer"));
    }
    // Side 1 gets an influence entry of its own.
    world.vars.setVar("TradeSide", "1");
    ASSERT_TRUE(run("addInfluenceToOffer"));
    // The whole offer goes out after each change, as side, type, value triples: the gold, then the
    // influence on each side.
    EXPECT_EQ(takeQueued().back(), "offer 4 1 0 6 20304 0 1 20 1 1 20");
    // The player's two rows remove their terms by position in the offer.
    EXPECT_EQ(values("getTradePlayerOffer"),
              (std::vector<std::string>{"removeFromOffer 0", "removeFromOffer 1"}));
    EXPECT_EQ(list("getTradeOtherOffer")[0].name, "20 influence");
    // Three removals at index 0 take out all three terms.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(run("removeFromOffer 0"));
    }
    // Only two of the three removals queue an offer line. The removal that empties the offer sends
    // nothing and sets the blank-offer words instead.
    EXPECT_EQ(takeQueued().size(), 2u) << "the last removal sends nothing";
    EXPECT_FALSE(GameClient::get().getDiplomacyResponseText().empty()) << "OfferBlank";

    // Crystal entries.
    client.getPlayerCovenant()->stats.set(toIndex(CovenantStat::Money), 1);
    // Each side's crystals come from that covenant's money stat.
    other().stats.set(toIndex(CovenantStat::Money), 1234);
    std::vector<ListEntry> mine = list("getTradePlayerCrystals");
    std::vector<ListEntry> theirs = list("getTradeOtherCrystals");
    ASSERT_EQ(mine.size(), 1u);
    // One crystal takes the singular; 1234 takes the plural and a thousands comma.
    EXPECT_EQ(mine[0].name, "1 crystal");
    EXPECT_EQ(mine[0].value, "ChooseCrystalsAmount 0");
    EXPECT_EQ(theirs[0].name, "1,234 crystals");
    EXPECT_EQ(theirs[0].value, "ChooseCrystalsAmount 1");
    // Running a crystal row opens the amount menu through the recording showMenu.
    ASSERT_TRUE(run(theirs[0].value));
    EXPECT_EQ(menus, (std::vector<std::string>{"showMenu ChooseCrystalsAmount"}));
}

TEST_F(TradeCommandsTest, TreatiesFollowTheRelation)
{
    // While at war with the player's covenant 2, the player's side offers only "addToOffer 2 2".
    other().setRelationState(2, toIndex(CovenantTreaty::War));
    EXPECT_EQ(values("getTradePlayerTreaties"), (std::vector<std::string>{"addToOffer 2 2"}));

    // At peace, with a trade route of 2 and covenant 1 at war with covenant 0, the other side
    // lists treaties 3 to 5, a shared adventure, the chooseOtherCovenant rows and trade routes 3
    // to 5.
    other().setRelationState(2, toIndex(CovenantTreaty::Peace));
    other().setTradeRoute(2, 2, GameTime());
    other().setRelationState(0, toIndex(CovenantTreaty::War)); // someone to make peace with
    const std::vector<std::string> starting = values("getTradeOtherTreaties");
    const std::vector<std::string> expected = {"addToOffer 2 3",          "addToOffer 2 4",
                                               "addToOffer 2 5",          "addAdventureToOffer",
                                               "chooseOtherCovenant 2 2", "chooseOtherCovenant 3 2",
                                               "chooseOtherCovenant 1 1", "addTradeRouteToOffer 3",
                                               "addTradeRouteToOffer 4",  "addTradeRouteToOffer 5"};
    EXPECT_EQ(starting, expected);
    // The adventure row's name is the text key itself.
    EXPECT_EQ(list("getTradeOtherTreaties")[3].name, "$$SharedAdventureTitle$$");

    // A pact offered stands under both sides until the covenant takes it;
    // once in force it is no longer offered on either side.
    ASSERT_TRUE(run("addToOffer 2 3"));
    // An offered pact stands on both lists until an answer comes.
    EXPECT_EQ(values("getTradePlayerOffer"), (std::vector<std::string>{"removeFromOffer 0"}));
    EXPECT_EQ(values("getTradeOtherOffer"), (std::vector<std::string>{"removeFromOffer 0"}));
    ASSERT_TRUE(run("offerTrade 0"));
    // The relation becomes the pact before the answer "dipRes 8 1" arrives; the accepting answer
    // then empties both lists.
    other().setRelationState(2, toIndex(CovenantTreaty::NonAggressionPact));
    ASSERT_TRUE(run("dipRes 8 1"));
    EXPECT_TRUE(list("getTradePlayerOffer").empty());
    EXPECT_TRUE(list("getTradeOtherOffer").empty());
    const std::vector<std::string> underPact = values("getTradeOtherTreaties");
    // Once the pact is in force it is no longer offered, and treaty 4 leads the list.
    EXPECT_EQ(std::count(underPact.begin(), underPact.end(), "addToOffer 2 3"), 0);
    EXPECT_EQ(underPact[0], "addToOffer 2 4");
    // An answer about another covenant's page leaves this one's terms.
    ASSERT_TRUE(run("addToOffer 2 4"));
    // "dipRes 8 0" is about another page, so the term just added stays.
    ASSERT_TRUE(run("dipRes 8 0"));
    EXPECT_EQ(list("getTradePlayerOffer").size(), 1u);
    ASSERT_TRUE(run("clearOffer"));
    // Drops the lines that clearing queued, so later checks see only new ones.
    takeQueued();
    other().setRelationState(2, toIndex(CovenantTreaty::Peace));

    // Under the mutual protection pact, treaty 5 leads the list and 4 is not next to it.
    other().setRelationState(2, toIndex(CovenantTreaty::MutualProtectionPact));
    std::vector<std::string> pact = values("getTradeOtherTreaties");
    EXPECT_EQ(pact[0], "addToOffer 2 5");
    EXPECT_NE(pact[1], "addToOffer 2 4");
    // The pact and the trade route set above give two rows to cancel.
    EXPECT_EQ(values("getCurrentTreaties"), (std::vector<std::string>{"MainTreaty", "TradeRoute"}));
    world.vars.setVar("TreatyToCancel", "tradeRoute");
    ASSERT_TRUE(run("cancelCurrentTreaty"));
    // Cancelling the route names covenant 1, the current page.
    EXPECT_EQ(takeQueued(), (std::vector<std::string>{"cancelTradeRoute 1"}));

    // Neither a pact nor a route: the page says there is nothing to cancel,
    // and its row cancels nothing.
    other().setRelationState(2, toIndex(CovenantTreaty::Peace));
    // A route of 0 leaves nothing to cancel beside the plain peace.
    other().setTradeRoute(2, 0, GameTime());
    const std::vector<ListEntry> none = list("getCurrentTreaties");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].name, "$$NoTreatyToCancel$$");
    // The single row's own value, used as the treaty to cancel, queues nothing.
    world.vars.setVar("TreatyToCancel", none[0].value);
    ASSERT_TRUE(run("cancelCurrentTreaty"));
    EXPECT_TRUE(takeQueued().empty());
}

TEST_F(TradeCommandsTest, OffersToThePlayerAreRecordedAnsweredAndDropped)
{
    PlayerCovenantClient& own = *client.getPlayerCovenant();
    // Covenant 1's offer to the player is kept as a pending offer holding its one term.
    ASSERT_TRUE(run("offerToPlayer 2 1 1 6 500 0 0"));
    ASSERT_NE(own.getPendingOffer(1), nullptr);
    ASSERT_EQ(own.getPendingOffer(1)->entries.size(), 1u);
    // Accepting sends the offer's terms back in acceptOffer.
    ASSERT_TRUE(run("acceptTrade"));
    EXPECT_EQ(takeQueued(), (std::vector<std::string>{"acceptOffer 2 1 1 6 500"}));
    // The incoming offer is still listed after it is accepted.
    EXPECT_EQ(list("getIncomingTradePlayerOffer").size(), 1u);

    // With 3 as the first argument, offerToPlayer instead puts its term, value 7, into the current
    // offer.
    ASSERT_TRUE(run("offerToPlayer 3 1 0 8 7"));
    ASSERT_EQ(GameClient::get().getCurrentOffer().terms.size(), 1u);
    EXPECT_EQ(GameClient::get().getCurrentOffer().terms[0].value, 7);

    world.log.clear();
    // A line with no terms and one with 9 in the second place each log one line and leave the
    // pending offer as it was.
    ASSERT_TRUE(run("offerToPlayer 2"));
    ASSERT_TRUE(run("offerToPlayer 2 9 1 6 5"));
    EXPECT_EQ(world.log.lines().size(), 2u);
    EXPECT_TRUE(own.getPendingOffer(1) && own.getPendingOffer(1)->entries.size() == 1u);

    // With no current covenant, ignoring and accepting have nothing to act on.
    GameClient::get().setCurrentCovenant(-1);
    ASSERT_TRUE(run("ignoreTrade"));
    EXPECT_TRUE(own.ignoredOffers.empty());
    ASSERT_TRUE(run("acceptTrade"));
    EXPECT_TRUE(takeQueued().empty());
    // An expired offer loses its terms, but the pending offer for covenant 1 remains.
    ASSERT_TRUE(run("offerExpired 1"));
    EXPECT_TRUE(own.getPendingOffer(1)->entries.empty());
}

TEST_F(TradeCommandsTest, AResponseIsDrawnFromTheClientsOwnStream)
{
    // A relation of 10 toward covenant 2 draws the hated words checked below.
    other().setRelation(2, 10.0f);
    // Random's state 0 is the shared stream, and drawing an answer must leave it unchanged.
    const uint32_t shared = Random::getState(0);
    ASSERT_TRUE(run("dipRes 4 1"));
    const std::string text = GameClient::get().getDiplomacyResponseText();
    EXPECT_EQ(Random::getState(0), shared);
    EXPECT_EQ(text.rfind(formatColorCode(1) + "$$DipIronboundOfferBadHated", 0), 0u) << text;
    // An answer of type 21 leaves no words.
    ASSERT_TRUE(run("dipRes 21 1"));
    EXPECT_EQ(GameClient::get().getDiplomacyResponseText(), "");

    // Clear answers for itself: an appraisal of the cleared terms that
    // arrives after it leaves the blank offer's words.
    ASSERT_TRUE(run("clearOffer"));
    // clearOffer sets its own blank-offer words at once.
    const std::string blank = GameClient::get().getDiplomacyResponseText();
    EXPECT_EQ(blank.find("Hated"), std::string::npos) << blank;
    // Appraisals that arrive after the clear do not replace those words.
    for (const char* late : {"dipRes 2 1", "dipRes 3 1", "dipRes 4 1"}) {
        ASSERT_TRUE(run(late));
        EXPECT_EQ(GameClient::get().getDiplomacyResponseText(), blank) << late;
    }
    // The term is added directly so that removing it empties the offer.
    GameClient::get().getCurrentOffer().terms.push_back(TradeTerm{0, 6, 100});
    ASSERT_TRUE(run("removeFromOffer 0"));
    const std::string emptied = GameClient::get().getDiplomacyResponseText();
    EXPECT_EQ(emptied.rfind("$$DipOfferBlank", 0), 0u) << emptied;
    // Here too, a late appraisal leaves the blank-offer words.
    ASSERT_TRUE(run("dipRes 4 1"));
    EXPECT_EQ(GameClient::get().getDiplomacyResponseText(), emptied) << "the last term taken out";

    // Another covenant's page starts clean: the last one's terms and words
    // stay with it.
    ASSERT_TRUE(run("dipRes 4 1"));
    // The term goes into covenant 1's page, which is still current.
    GameClient::get().getCurrentOffer().terms.push_back(TradeTerm{1, 6, 4300});
    GameClient::get().setCurrentCovenant(1);
    EXPECT_EQ(GameClient::get().getCurrentOffer().terms.size(), 1u) << "the same page keeps them";
    // Covenant 0's page shows its own empty offer and no words.
    GameClient::get().setCurrentCovenant(0);
    EXPECT_TRUE(GameClient::get().getCurrentOffer().terms.empty());
    EXPECT_EQ(GameClient::get().getDiplomacyResponseText(), "");
}
