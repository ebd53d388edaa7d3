// Trading with another covenant, raiding it and spreading rumours about it,
// the tutorial's buttons and the end of a game, in the headless program on
// the shipped menus with the real server: the relations pages and their
// choosers are clicked and typed into through the interface, and what the
// client queues for the server and what the windows show is checked.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/CovenantClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/app/AppHooks.h"
#include "engine/app/Application.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorCodes.h"
#include "engine/core/DebugSystem.h"
#include "engine/data/Database.h"
#include "engine/data/Localization.h"
#include "game/covenants/Covenant.h"
#include "game/covenants/TradeTerm.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/GameRules.h"
#include "game/definitions/InventoryBase.h"
#include "game/entities/Actor.h"
#include "game/entities/Item.h"
#include "game/entities/Player.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/skills/SkillBase.h"
#include "game/skills/SkillDefinition.h"
#include "game/skills/SkillListBase.h"
#include "game/world/Game.h"
#include "game/world/SpawnSystem.h"
#include "main/ProgramHooks.h"
#include "server/Server.h"
#include "support/HeadlessMenus.h"
#include "support/TestSupport.h"
#include "ui/UISystem.h"
#include "ui/menus/UIMenu.h"
#include "ui/menus/UIRelationsMenu.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UIWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

// Scan codes of the digits 2, 3 and 4.
constexpr int kKeyTwo = 3;
constexpr int kKeyThree = 4;
constexpr int kKeyFour = 5;

class CovenantTrade : public HeadlessMenus {
protected:
    static bool queued(const std::string& line)
    {
        const std::vector<std::string>& lines = Client::instance()->getQueuedCommands();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static int answers()
    {
        int count = 0;
        for (int r = 0; r < kCovenantResponseCount; ++r) {
            count += GameClient::get().getDiplomacyResultCount(r);
        }
        return count;
    }
    static long long money()
    {
        return Client::instance()->getLocalPlayer()->getStat(toIndex(CharacterStat::Money));
    }
    UIRelationsMenu& relations() const
    {
        return *dynamic_cast<UIRelationsMenu*>(ui->findMenu("CovenantRelations"));
    }
    // The covenant screen (R's button) on the main page, then a click on
    // the covenant's crest: its talking page, its covenant the current one.
    void talkTo(int covenant)
    {
        UIRelationsMenu& screen = relations();
        if (!screen.isActive()) {
            click("Hud::Relations");
            step();
        }
        // Back from a covenant's page to the circle: a page of the covenant's
        // goes back to the covenant's page first.
        for (int i = 0; i < 3; ++i) {
            UIMenu* page = screen.getCurrentPage();
            if (!page || page == screen.getPage(UIRelationsMenu::Main)) {
                break;
            }
            click(page->getName() + "::Back");
            step();
        }
        clickCentre(*screen.getEntry(covenant).picture);
        step();
        ASSERT_EQ(screen.getCurrentPage(), screen.getPage(UIRelationsMenu::Diplomacy));
        ASSERT_EQ(GameClient::get().getCurrentCovenant(), covenant);
    }
    // The first message from `from` on holding the text, as shown.
    static std::string said(size_t from, const std::string& part)
    {
        const std::vector<std::string>& log = Client::instance()->getMessageLog();
        for (size_t i = from; i < log.size(); ++i) {
            const std::string line = stripColorCodesCopy(Localization::get().translateCopy(log[i]));
            if (line.find(part) != std::string::npos) {
                return line;
            }
        }
        return std::string();
    }
    static Covenant* otherCovenant(const Covenant* own)
    {
        for (int i = 0; i < Game::instance()->getCovenantCount(); ++i) {
            Covenant* c = Game::instance()->getCovenant(i);
            if (c && c != own && !c->destroyed) {
                return c;
            }
        }
        return nullptr;
    }
};

} // namespace

// A gold offer is put together on the trade page, appraised, proposed and
// answered, the answer shown in the covenant's own words.
TEST_F(CovenantTrade, AGoldOfferIsTypedProposedAndAnswered)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    Player* server = Game::instance()->getFirstPlayer();
    ASSERT_NE(server, nullptr);
    // Skill points that no raise can be bought with for want of copper: the
    // notice says so, in place of "Skill points to spend", until there is
    // copper enough.
    ASSERT_TRUE(menuShown("Status"));
    UIWidget* spend = nullptr;
    UIWidget* questNotice = nullptr;
    for (const auto& widget : ui->findMenu("Status")->getWidgets()) {
        if (widget->getTextValue() == "$$SkillPointsNotice$$") {
            spend = widget.get();
        }
        if (widget->getTextValue() == "$$QuestNoticeText$$") {
            questNotice = widget.get();
        }
    }
    // The quest notice says what brings it up (no quest held, or one done),
    // never that new quests wait: a quest giver may have none.
    ASSERT_NE(questNotice, nullptr);
    EXPECT_EQ(Localization::get().translateCopy(questNotice->getTextValue()), "Quest done, or none taken");
    UIWidget* wantCopper = ui->findWidget("Status::SkillPointsNoMoney");
    ASSERT_NE(spend, nullptr);
    ASSERT_NE(wantCopper, nullptr);
    EXPECT_EQ(Localization::get().translateCopy(wantCopper->getTextValue()), "Skill raises need copper");
    server->setStat(static_cast<int>(CharacterStat::SkillPointsLeft), 3);
    server->setStat(static_cast<int>(CharacterStat::Money), 0);
    ASSERT_TRUE(frameUntil([] {
        return Client::instance()->getLocalPlayer()->getStat(toIndex(CharacterStat::SkillPointsLeft)) == 3 &&
               money() == 0;
    }));
    EXPECT_TRUE(wantCopper->isVisible());
    EXPECT_FALSE(spend->isVisible());
    server->setStat(static_cast<int>(CharacterStat::Money), 50000);
    ASSERT_TRUE(frameUntil([] { return money() == 50000; }));
    EXPECT_FALSE(wantCopper->isVisible());
    EXPECT_TRUE(spend->isVisible());
    // A point that buys no raise (every skill known, so each raise costs
    // two or more): nothing to spend and no copper wanted, though points
    // are held.
    int lastPointsStat = -1;
    for (const SkillBase* skill : server->getSkillList()->getSkills()) {
        const SkillDefinition* definition = skill ? skill->getDefinition() : nullptr;
        if (definition && !definition->isBasic() && definition->statReq == SkillDefinition::kNoStat &&
            skill->getLevel() < 1) {
            lastPointsStat = skill->getPointsStat();
            server->setStat(lastPointsStat, 1);
        }
    }
    server->setStat(static_cast<int>(CharacterStat::SkillPointsLeft), 1);
    ASSERT_TRUE(frameUntil([lastPointsStat] {
        const PlayerClient* mirror = Client::instance()->getLocalPlayer();
        return mirror->getStat(toIndex(CharacterStat::SkillPointsLeft)) == 1 &&
               (lastPointsStat < 0 || mirror->getStat(lastPointsStat) == 1);
    }));
    EXPECT_FALSE(spend->isVisible());
    EXPECT_FALSE(wantCopper->isVisible());
    server->setStat(static_cast<int>(CharacterStat::SkillPointsLeft), 2);
    ASSERT_TRUE(frameUntil([] {
        return Client::instance()->getLocalPlayer()->getStat(toIndex(CharacterStat::SkillPointsLeft)) == 2;
    }));
    EXPECT_TRUE(spend->isVisible());
    // The player's own figures as the rankings count them: the statistics
    // page's people, and (below) the trade page's influence.
    server->getCovenant()->influence.adventure = 345;
    const CovenantClient* listed =
        GameClient::get().getCovenant(Client::instance()->getPlayerCovenantIndex());
    ASSERT_NE(listed, nullptr);
    ASSERT_TRUE(
        frameUntil([&] { return listed->stats.get(toIndex(CovenantStat::AbsoluteInfluence)) == 345; }));
    const int people = listed->stats.get(toIndex(CovenantStat::People));
    EXPECT_GT(people, 0) << "the player counts among the covenant's people";
    ui->showMenu("Statistics");
    step();
    UIWidget* shownPeople = ui->findWidget("Statistics::CovenantPeople");
    ASSERT_NE(shownPeople, nullptr);
    shownPeople->draw(); // a stat value takes its text as it is drawn
    EXPECT_EQ(stripColorCodesCopy(shownPeople->getTextValue()), std::to_string(people));
    // Its hover says how the figure is counted: the square of the member's
    // own level with the share of the next one earned, for the player alone
    // here.
    {
        UIWidget* label = nullptr;
        for (const auto& widget : ui->findMenu("Statistics")->getWidgets()) {
            if (widget->getTextValue() == "$$StatCovenantPeople$$") {
                label = widget.get();
            }
        }
        ASSERT_NE(label, nullptr);
        // The label names a power, which no one reads as a head count.
        EXPECT_EQ(Localization::get().translateCopy(label->getTextValue()), "Members' power");
        UITooltip hover;
        ASSERT_TRUE(label->getTooltip(hover));
        const std::string said = Localization::get().translateCopy(hover.text);
        EXPECT_NE(said.find("square of their own level with the share of the next one earned"),
                  std::string::npos)
            << said;
        const double level = server->getStat(toIndex(CharacterStat::Level)) +
                             static_cast<double>(server->getStat(toIndex(CharacterStat::Xp))) /
                                 server->getStat(toIndex(CharacterStat::XpNeeded));
        EXPECT_EQ(people, static_cast<int>(level * level)) << said;
    }
    ui->hideMenu("Statistics");
    step();

    // The HUD's Relations button shows the relations circle: a click on
    // another covenant's crest talks to it, its Trade button opens the trade
    // page.
    click("Hud::Relations");
    step();
    auto* relations = dynamic_cast<UIRelationsMenu*>(ui->findMenu("CovenantRelations"));
    ASSERT_NE(relations, nullptr);
    ASSERT_TRUE(relations->isActive());
    const int own = Client::instance()->getPlayerCovenantIndex();
    const int other = own == 0 ? 1 : 0;
    UIWidget* crest = relations->getEntry(other).picture;
    ASSERT_NE(crest, nullptr);
    clickCentre(*crest);
    step();
    ASSERT_EQ(relations->getCurrentPage(), relations->getPage(UIRelationsMenu::Diplomacy));
    EXPECT_EQ(GameClient::get().getCurrentCovenant(), other);
    click("RelationsDiplomacy::Trade");
    step();
    ASSERT_EQ(relations->getCurrentPage(), relations->getPage(UIRelationsMenu::Trade));
    // The columns' heads, as read: each side's in the same words and case.
    {
        std::vector<std::string> heads;
        for (const auto& widget : relations->getPage(UIRelationsMenu::Trade)->getWidgets()) {
            widget->prepareDraw();
            heads.push_back(stripColorCodesCopy(Localization::get().translateCopy(widget->getTextValue())));
        }
        const std::string name =
            Localization::get().translateCopy(GameClient::get().getCovenant(other)->getDisplayName());
        for (const std::string& head : {std::string("Your Covenant Has"), std::string("Your Covenant Offers"),
                                        name + " Has", name + " Offers"}) {
            EXPECT_NE(std::find(heads.begin(), heads.end(), head), heads.end()) << head;
        }
    }

    {
        auto* own = dynamic_cast<UIList*>(ui->findWidget("RelationsTrade::PlayerMoney"));
        ASSERT_NE(own, nullptr);
        own->update(0.0f);
        std::string influence;
        for (const ListEntry& row : own->getItems()) {
            if (row.value == "ChooseInfluenceAmount 0") {
                influence = stripColorCodesCopy(row.name);
            }
        }
        EXPECT_EQ(influence, "345 influence");
    }
    // The player's money entry opens the gold chooser; 2 gold, 3 silver and
    // 4 copper typed in go into the offer as copper, for appraisal.
    ASSERT_NO_FATAL_FAILURE(clickRow("RelationsTrade::PlayerMoney", "ChooseGoldAmount 0"));
    ASSERT_TRUE(menuShown("ChooseGoldAmount"));
    ASSERT_NO_FATAL_FAILURE(type("ChooseGoldAmount::Gold", {kKeyTwo}));
    ASSERT_NO_FATAL_FAILURE(type("ChooseGoldAmount::Silver", {kKeyThree}));
    ASSERT_NO_FATAL_FAILURE(type("ChooseGoldAmount::Copper", {kKeyFour}));
    click("ChooseGoldAmount::Ok");
    const std::string terms = std::to_string(other) + " 0 6 20304";
    EXPECT_TRUE(queued("offer 4 " + terms)) << "offer 4 " << terms;
    EXPECT_FALSE(menuShown("ChooseGoldAmount"));
    step();
    auto* offered = dynamic_cast<UIList*>(ui->findWidget("RelationsTrade::PlayerOffer"));
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->getItems().size(), 1u);

    // Propose: the answer page shows what the covenant says to the offer.
    GameClient& game = GameClient::get();
    const int answered = answers();
    click("RelationsTrade::Propose");
    EXPECT_TRUE(queued("offer 0 " + terms));
    ASSERT_EQ(relations->getCurrentPage(), relations->getPage(UIRelationsMenu::TradeResponse));
    ASSERT_TRUE(frameUntil([&] { return answers() > answered; }));
    const std::string said = Localization::get().translateCopy(game.getDiplomacyResponseText());
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.find("$$"), std::string::npos) << said;
    bool shownOnPage = false;
    for (const auto& widget : relations->getPage(UIRelationsMenu::TradeResponse)->getWidgets()) {
        widget->prepareDraw();
        shownOnPage = shownOnPage || widget->getTextValue().rfind(said, 0) == 0;
    }
    EXPECT_TRUE(shownOnPage) << said;
    click("RelationsTradeResponse::Done");
    step();
    EXPECT_EQ(relations->getCurrentPage(), relations->getPage(UIRelationsMenu::Trade));
}

// War asked for names whom the treaties bring in, as the war then brings
// them in: the target's protection pact against the player, the player's
// ally beside it, nobody else.
TEST_F(CovenantTrade, TheWarQuestionNamesWhomTreatiesBringIn)
{
    UserVarSystem::instance()->getVar("NumAiCovenants", "", UserVarSystem::kCreate).setString("3");
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    Game& game = *Game::instance();
    const Covenant* own = game.getFirstPlayer()->getCovenant();
    std::vector<int> others;
    for (int i = 0; i < game.getCovenantCount(); ++i) {
        if (game.getCovenant(i) != own && !game.getCovenant(i)->destroyed) {
            others.push_back(i);
        }
    }
    ASSERT_GE(others.size(), 3u) << "a target, its protector and the player's ally";
    const int target = others[0], protector = others[1], ally = others[2];
    const int pact = toIndex(CovenantTreaty::MutualProtectionPact),
              alliance = toIndex(CovenantTreaty::Alliance);
    for (int i = 0; i < game.getCovenantCount(); ++i) {
        for (int j = i + 1; j < game.getCovenantCount(); ++j) {
            game.announceDiplomacy(i, j, toIndex(CovenantTreaty::Peace), true);
        }
    }
    game.announceDiplomacy(target, protector, pact, true);
    game.announceDiplomacy(own->index, ally, alliance, true);
    ASSERT_TRUE(frameUntil([&] {
        const CovenantClient* t = GameClient::get().getCovenant(target);
        const CovenantClient* a = GameClient::get().getCovenant(ally);
        return t && a && t->getRelationState(protector) == pact &&
               a->getRelationState(own->index) == alliance;
    }));
    const auto named = [](int covenant) {
        return stripColorCodesCopy(
            Localization::get().translateCopy(Game::instance()->getCovenant(covenant)->getDisplayName()));
    };

    ASSERT_NO_FATAL_FAILURE(talkTo(target));
    click("RelationsDiplomacy::War");
    ASSERT_TRUE(ui->findMenu("DeclareWarAsk")->isActive());
    UIWidget* calledIn = ui->findWidget("DeclareWarAsk::CalledIn");
    ASSERT_NE(calledIn, nullptr);
    calledIn->prepareDraw();
    const std::string said = stripColorCodesCopy(Localization::get().translateCopy(calledIn->getTextValue()));
    EXPECT_EQ(said, "Treaties bring " + named(protector) + " into the war against you.\nTreaties bring " +
                        named(ally) + " into the war beside you.");
    click("DeclareWarAsk::Yes");
    ASSERT_TRUE(frameUntil([&] { return own->isHostile(target); }));
    // The war as it came: against the player the target and its protector,
    // beside it the ally; every other covenant stays out.
    for (int i : others) {
        SCOPED_TRACE(named(i));
        EXPECT_EQ(own->isHostile(i), i == target || i == protector);
        EXPECT_EQ(game.getCovenant(i)->isHostile(target), i == ally);
    }

    // Asked of a covenant without treaties, the question names nobody.
    for (int i = 0; i < game.getCovenantCount(); ++i) {
        for (int j = i + 1; j < game.getCovenantCount(); ++j) {
            game.announceDiplomacy(i, j, toIndex(CovenantTreaty::Peace), true);
        }
    }
    ASSERT_TRUE(frameUntil([&] { return !Client::instance()->getPlayerCovenant()->isHostile(target); }));
    ASSERT_NO_FATAL_FAILURE(talkTo(target));
    click("RelationsDiplomacy::War");
    ASSERT_TRUE(ui->findMenu("DeclareWarAsk")->isActive());
    calledIn->prepareDraw();
    EXPECT_EQ(calledIn->getTextValue(), "");
    click("DeclareWarAsk::No");
}

// The allies offer to share the victory: Accept answers the server, which
// takes the offer back and ends the world won, and the window goes.
TEST_F(CovenantTrade, AcceptingTheAlliedVictoryWinsTheWorld)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    Game::instance()->setAlliedVictoryOffered(true);
    ASSERT_TRUE(frameUntil([&] { return menuShown("AlliedVictory"); }));
    click("AlliedVictory::Accept");
    EXPECT_TRUE(queued("alliedVictoryAccept"));
    ASSERT_TRUE(frameUntil([&] { return !menuShown("AlliedVictory"); }));
    EXPECT_FALSE(Game::instance()->isAlliedVictoryOffered());
    ASSERT_TRUE(frameUntil([] { return !GameClient::get().getWonGameText().empty(); }));
    EXPECT_FALSE(menuShown("LoseGame"));

    // Nothing stands over the world: the won text comes with the "WonGame"
    // help topic, whose button opens it and whose Later button closes it.
    const std::string won = Localization::get().translateCopy(GameClient::get().getWonGameText());
    ASSERT_FALSE(won.empty());
    ASSERT_TRUE(menuShown("Status"));
    for (const auto& widget : ui->findMenu("Status")->getWidgets()) {
        EXPECT_FALSE(widget->isVisible() && widget->getSize().x >= 200.0f && widget->getSize().y >= 100.0f)
            << "a panel over the world at " << widget->getPosition().x << "," << widget->getPosition().y;
    }
    ASSERT_TRUE(menuShown("WonGameButton"));
    ASSERT_FALSE(ui->findMenu("WonGameButton")->getWidgets().empty());
    clickCentre(*ui->findMenu("WonGameButton")->getWidgets().front());
    step();
    ASSERT_TRUE(ui->findMenu("helpTopic")->isActive());
    UIWidget* text = ui->findWidget("helpTopic::WonGameText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    text->prepareDraw();
    EXPECT_EQ(Localization::get().translateCopy(text->getTextValue()).rfind(won, 0), 0u)
        << text->getTextValue();
    click("helpTopic::Later");
    EXPECT_FALSE(ui->findMenu("helpTopic")->isActive());
    // Another topic shows no victory text.
    setUserVar("HelpTopic", "LevelUp");
    EXPECT_FALSE(text->isVisible());
}

// The player's covenant destroyed: the lost game's window with its text.
TEST_F(CovenantTrade, ALostCovenantShowsTheLostGameWindow)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    Covenant* covenant = Game::instance()->getFirstPlayer()->getCovenant();
    ASSERT_NE(covenant, nullptr);
    // Fallen while the world map is open: the window is not left under it.
    setUserVar("drawWorldMap", "1");
    covenant->onDestroyed(nullptr, true, true);
    ASSERT_TRUE(frameUntil([&] { return menuShown("LoseGame"); }));
    EXPECT_EQ(getUserVarString("drawWorldMap"), "0");
    GameClient& game = GameClient::get();
    EXPECT_TRUE(game.isGameOver());
    const std::string lost = Localization::get().translateCopy(game.getLostGameText());
    ASSERT_FALSE(lost.empty());
    UIWidget* text = ui->findWidget("LoseGame::Text");
    ASSERT_NE(text, nullptr);
    text->prepareDraw();
    // The words as wrapped in the window's box.
    std::string shownLost = text->getTextValue();
    shownLost.erase(std::remove(shownLost.begin(), shownLost.end(), '\n'), shownLost.end());
    EXPECT_EQ(shownLost.rfind(lost, 0), 0u) << text->getTextValue();
    // Each thing is said once: no text the world's end may draw repeats the
    // title, and the way on stands under it.
    UIWidget* title = ui->findWidget("LoseGame::Title");
    ASSERT_NE(title, nullptr);
    std::string said = Localization::get().translateCopy(title->getTextValue());
    said = said.substr(0, said.find_last_not_of(". ") + 1);
    for (const std::string& each : GameData::get().rules().lostGameText) {
        EXPECT_EQ(Localization::get().translateCopy(each).find(said), std::string::npos) << each;
    }
    UIWidget* wayOn = ui->findWidget("LoseGame::WayOn");
    ASSERT_NE(wayOn, nullptr);
    wayOn->prepareDraw();
    EXPECT_FALSE(Localization::get().translateCopy(wayOn->getTextValue()).empty());
}

// The help row a character had when its covenant fell, unread topics in
// their places, stands again in its New world after Save and exit.
TEST_F(CovenantTrade, TheHelpRowOfALostWorldStandsInTheNewWorld)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    ASSERT_TRUE(frameUntil([] { return GameClient::get().isLoaded(); }));
    for (const char* topic : {"Money", "Stash", "Vendors", "Influence", "Lifestone", "Gambler"}) {
        Client::instance()->showHelpTopic(topic);
    }
    // The buttons standing, by their places.
    const auto helpRow = [this] {
        std::vector<std::pair<std::pair<float, float>, std::string>> buttons;
        for (const auto& menu : ui->getMenus()) {
            if (menu->isActive() && menu->getName().ends_with("Button")) {
                buttons.push_back({{menu->getPosition().y, menu->getPosition().x}, menu->getName()});
            }
        }
        std::sort(buttons.begin(), buttons.end());
        return buttons;
    };
    const auto before = helpRow();
    ASSERT_GE(before.size(), 7u);
    Game::instance()->getFirstPlayer()->getCovenant()->onDestroyed(nullptr, true, true);
    ASSERT_TRUE(frameUntil([&] { return menuShown("LoseGame"); }));
    click("LoseGame::SaveAndExit");
    ASSERT_TRUE(frameUntil([&] { return menuShown("Main"); }));
    click("Main::LoadCharacter");
    step();
    ASSERT_NO_FATAL_FAILURE(clickRow("LoadCharacter::Characters", "Ysolde"));
    click("LoadCharacter::NewWorld");
    step();
    click("NewWorld::Start");
    ASSERT_TRUE(frameUntil([] { return joined(1) && GameClient::get().isLoaded(); }));
    EXPECT_FALSE(GameClient::get().isGameOver());
    EXPECT_EQ(helpRow(), before);
}

// A world that ended, saved by its end's step, then resumed through the main
// menu's Continue in a fresh program: a lost world is still lost (the covenant
// fallen, the server standing still, the lost game's window, the loss counted
// once, no stone warning over it, nothing logged); a won world plays on.
TEST_F(CovenantTrade, AnEndedWorldResumesInAFreshProgramAsItEnded)
{
    const auto restartProgram = [this](const TempDir& folder) {
        quitProgram();
        AppHooks hooks;
        installProgramHooks(hooks, true);
        app = std::make_unique<Application>(headlessOptions(folder), hooks);
        app->startup();
        ui = UISystem::instance();
    };
    const auto worldsLost = [] {
        return Client::instance()->getPlayerCovenant()->funStatTotals.get(
            toIndex(CovenantFunStat::WorldsLost));
    };
    for (bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "lost world" : "won world");
        TempDir folder;
        restartProgram(folder);
        ASSERT_NO_FATAL_FAILURE(newCharacter());
        Game& game = *Game::instance();
        if (lost) {
            // The stone broken, as a lost world's is.
            Covenant* own = game.getFirstPlayer()->getCovenant();
            own->setLifestoneHealth(0);
            own->onDestroyed(nullptr, true, true);
            ASSERT_TRUE(frameUntil([&] { return menuShown("LoseGame"); }));
        } else {
            for (int i = 0; i < game.getCovenantCount(); ++i)
                if (Covenant* other = game.getCovenant(i); other && !other->isPlayerCovenant())
                    other->destroyed = true;
            ASSERT_TRUE(frameUntil([] { return !GameClient::get().getWonGameText().empty(); }));
        }
        ASSERT_TRUE(game.isWorldEnded());
        EXPECT_EQ(worldsLost(), lost ? 1 : 0);

        restartProgram(folder);
        std::vector<std::string> told;
        std::vector<std::string> logged;
        Client::instance()->setTextEventSink(
            [&told](const ClientTextEvent& event) { told.push_back(event.text); });
        const int sink = DebugSystem::get().addSink([&logged](int level, const std::string& text) {
            if (level >= 2)
                logged.push_back(text);
        });
        step();
        click("Main::Continue");
        ASSERT_TRUE(frameUntil([] { return joined(1); }));
        Game& resumed = *Game::instance();
        EXPECT_TRUE(resumed.isWorldEnded());
        const Covenant* own = resumed.getFirstPlayer()->getCovenant();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->destroyed, lost);
        EXPECT_EQ(Server::get().isPaused(), lost);
        if (lost) {
            EXPECT_TRUE(frameUntil([&] { return menuShown("LoseGame"); }));
            EXPECT_TRUE(GameClient::get().isGameOver());
        } else {
            const double before = resumed.getClock().toSeconds();
            EXPECT_TRUE(frameUntil([&] { return resumed.getClock().toSeconds() > before + 1.0; }))
                << "the won world stands still";
            EXPECT_FALSE(menuShown("LoseGame"));
        }
        EXPECT_EQ(worldsLost(), lost ? 1 : 0);
        for (int i = 0; i < 3; ++i)
            step();
        for (const std::string& text : told)
            EXPECT_EQ(text.find("Life stone"), std::string::npos) << text;
        for (const std::string& line : logged)
            ADD_FAILURE() << "logged: " << line;
        DebugSystem::get().removeSink(sink);
        Client::instance()->setTextEventSink(nullptr);
    }
}

// A raid started on the raid page with a recruit chosen ends by the page's
// "Stop raid", whether it was declared beside the target's house or never
// taken there: everyone home, the raid gates gone, a declared raid's end
// announced.
TEST_F(CovenantTrade, ARaidEndsByTheStopRaidButton)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    Player* player = Game::instance()->getFirstPlayer();
    Covenant* own = player->getCovenant();
    Covenant* raided = otherCovenant(own);
    ASSERT_TRUE(own && raided);
    {
        // Before any recruit: the raid page says who goes (the player alone
        // when nobody is chosen), the treaties page that there is nothing to
        // cancel; and each page of the covenant's goes back to its page.
        UIRelationsMenu& screen = relations();
        const auto words = [](const char* name) {
            UIWidget* widget = UISystem::instance()->findWidget(name);
            if (!widget || !widget->isVisible()) {
                return std::string();
            }
            widget->prepareDraw();
            // As read: the lines its box wraps the words into, joined.
            std::string text = stripColorCodesCopy(Localization::get().translateCopy(widget->getTextValue()));
            text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
            return text;
        };
        const std::pair<const char*, const char*> pages[] = {{"Raid", "RelationsRaid"},
                                                             {"Treaties", "RelationsTreaties"},
                                                             {"Trade", "RelationsTrade"},
                                                             {"Rumors", "RelationsRumor"}};
        for (const auto& [button, page] : pages) {
            SCOPED_TRACE(page);
            ASSERT_NO_FATAL_FAILURE(talkTo(raided->index));
            click(std::string("RelationsDiplomacy::") + button);
            step();
            ASSERT_EQ(screen.getCurrentPage(), ui->findMenu(page));
            if (std::string(page) == "RelationsRaid") {
                EXPECT_TRUE(
                    dynamic_cast<UIList*>(ui->findWidget("RelationsRaid::RaidNpcList"))->getItems().empty());
                EXPECT_EQ(words("RelationsRaid::WhoGoes"),
                          "Choose the recruits who go with you. With none chosen, you raid alone.");
            } else if (std::string(page) == "RelationsTreaties") {
                const auto& rows =
                    dynamic_cast<UIList*>(ui->findWidget("RelationsTreaties::Treaties"))->getItems();
                ASSERT_EQ(rows.size(), 1u);
                EXPECT_EQ(Localization::get().translateCopy(rows[0].name),
                          "No treaty or trade route with this covenant: nothing to cancel.");
            }
            click(std::string(page) + "::Back");
            step();
            EXPECT_EQ(screen.getCurrentPage(), screen.getPage(UIRelationsMenu::Diplomacy));
            EXPECT_EQ(GameClient::get().getCurrentCovenant(), raided->index);
        }
        // A covenant another has destroyed counts on the victory page as a
        // rival fallen, not as one the player destroyed.
        Covenant* fallen = nullptr;
        for (int i = 0; i < Game::instance()->getCovenantCount(); ++i) {
            Covenant* c = Game::instance()->getCovenant(i);
            fallen = c && c != own && c != raided ? c : fallen;
        }
        ASSERT_NE(fallen, nullptr);
        fallen->destroyed = true;
        ASSERT_TRUE(frameUntil([&] { return GameClient::get().getCovenant(fallen->index)->destroyed; }));
        click("RelationsDiplomacy::Back");
        step();
        click("RelationsMain::Nav3");
        step();
        ASSERT_EQ(screen.getCurrentPage(), screen.getPage(UIRelationsMenu::WinProgress));
        EXPECT_EQ(words("RelationsWinProgress::MilitaryProgress"),
                  "Progress: 1 rival covenant fallen (by any hand)");
        fallen->destroyed = false;
        ASSERT_TRUE(frameUntil([&] { return !GameClient::get().getCovenant(fallen->index)->destroyed; }));
        click("RelationsWinProgress::Nav0");
        step();
    }
    Actor* recruit = SpawnSystem::get().spawnPotentialRecruit(player->getPosition().zone, 1);
    ASSERT_NE(recruit, nullptr);
    ZonePosition beside = player->getPosition();
    beside.addOffset(40.0f, 0.0f);
    recruit->setPosition(beside);
    recruit->setSecondaryPosition(beside);
    ASSERT_GE(Game::instance()->addEntity(recruit), 0);
    player->recruitToCovenant(recruit, true);
    ASSERT_NE(own->findRecruitByActor(recruit), nullptr);
    ASSERT_TRUE(frameUntil([] {
        std::vector<PlayerCovenantClient::ListRow> rows;
        Client::instance()->getPlayerCovenant()->listRecruits(rows);
        return !rows.empty();
    }));

    struct Case {
        const char* what;
        bool declared; // taken to the target's house first
    };
    const Case cases[] = {{"started and never declared", false}, {"declared", true}};
    UIRelationsMenu& screen = relations();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(talkTo(raided->index));
        click("RelationsDiplomacy::Raid");
        step();
        ASSERT_EQ(screen.getCurrentPage(), screen.getPage(UIRelationsMenu::Raid));
        EXPECT_FALSE(shown("RelationsRaid::StopRaid")) << "no raid yet";
        // The page keeps the rows chosen for the last raid.
        std::vector<std::string> chosen;
        dynamic_cast<UIList*>(ui->findWidget("RelationsRaid::RaidNpcList"))->getSelectedValues(chosen);
        if (std::find(chosen.begin(), chosen.end(), "0") == chosen.end()) {
            ASSERT_NO_FATAL_FAILURE(clickRow("RelationsRaid::RaidNpcList", "0"));
        }
        click("RelationsRaid::StartRaid");
        ASSERT_TRUE(frameUntil([&] { return own->raidTarget == raided->index; }));
        EXPECT_NE(player->getGate(1, 0), nullptr) << "the raid gate";
        EXPECT_TRUE(recruit->isInPartyOf(player)) << "the chosen recruit goes along";

        if (c.declared) {
            player->warp(raided->housePosition);
            ASSERT_TRUE(frameUntil([&] { return own->isRaiding(); }))
                << "the raid is not declared beside the target's house";
        }
        ASSERT_TRUE(frameUntil([] { return Client::instance()->getPlayerCovenant()->raiding; }));
        EXPECT_EQ(own->isRaiding(), c.declared);
        if (c.declared) {
            // While the raid lasts the trade page offers peace: its row says
            // that signing it would end the fighting, not that there is peace.
            const int raid = toIndex(CovenantTreaty::Raid);
            ASSERT_TRUE(frameUntil(
                [&] { return GameClient::get().getTreatyState(raided->index, own->index) == raid; }));
            ASSERT_NO_FATAL_FAILURE(talkTo(raided->index));
            click("RelationsDiplomacy::Trade");
            step();
            const auto& rows =
                dynamic_cast<UIList*>(ui->findWidget("RelationsTrade::PlayerTreaties"))->getItems();
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(stripColorCodesCopy(Localization::get().translateCopy(rows[0].name)),
                      "Peace (ends the fighting)");
            EXPECT_EQ(Localization::get().translateCopy(rows[0].tooltipText),
                      "Ends the war or raid between the two covenants: they are at peace again.");
            click("RelationsTrade::Back");
            step();
        }
        const size_t logFrom = Client::instance()->getMessageLog().size();
        ASSERT_NO_FATAL_FAILURE(talkTo(raided->index));
        click("RelationsDiplomacy::Raid");
        step();
        click("RelationsRaid::StopRaid");
        // The world is told of the end of a declared raid only: nobody knew
        // of the other.
        const std::string ended = " has stopped raiding ";
        ASSERT_TRUE(frameUntil([&] {
            return own->raidTarget == -1 && !Client::instance()->getPlayerCovenant()->raiding &&
                   (!c.declared || !said(logFrom, ended).empty());
        })) << "the raid did not end";
        const std::string line = said(logFrom, ended);
        if (c.declared) {
            EXPECT_NE(line.find(own->getDisplayName()), std::string::npos) << line;
            EXPECT_NE(line.find(raided->getDisplayName()), std::string::npos) << line;
        } else {
            EXPECT_EQ(line, "");
        }
        EXPECT_EQ(player->getGate(1, 0), nullptr);
        EXPECT_EQ(player->getGate(1, 1), nullptr);
        for (const Entity* back : {static_cast<const Entity*>(player), static_cast<const Entity*>(recruit)}) {
            EXPECT_EQ(back->getPosition().zone, own->housePosition.zone);
            EXPECT_LT(ZonePosition::distanceTo(back->getPosition(), own->housePosition), 400.0f);
        }
        step();
        EXPECT_FALSE(shown("RelationsRaid::StopRaid"));
    }
}

// A rumour from the rumour page costs what its line shows, and a success
// takes influence from the covenant talked to, as its outcome line says.
TEST_F(CovenantTrade, ARumourFromItsPageIsPaidAndTakesInfluence)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    Covenant* own = Game::instance()->getFirstPlayer()->getCovenant();
    Covenant* rival = otherCovenant(own);
    ASSERT_TRUE(own && rival);
    GameData::get().mutableRules().rumorChance[1] = 1.0f;
    for (int i = 0; i < Game::instance()->getCovenantCount(); ++i) {
        Game::instance()->getCovenant(i)->influence.adventure = 400;
    }
    const int crystals = toIndex(CovenantStat::Money);
    own->stats.set(crystals, 500);
    ASSERT_TRUE(
        frameUntil([&] { return Client::instance()->getPlayerCovenant()->stats.get(crystals) == 500; }));

    ASSERT_NO_FATAL_FAILURE(talkTo(rival->index));
    click("RelationsDiplomacy::Rumors");
    step();
    ASSERT_EQ(relations().getCurrentPage(), relations().getPage(UIRelationsMenu::Rumor));
    const int cost = GameData::get().getRumorCost(1, rival->level);
    ASSERT_GT(cost, 0);
    UIWidget* price = ui->findWidget("RelationsRumor::RumorText1");
    ASSERT_NE(price, nullptr);
    price->prepareDraw();
    EXPECT_EQ(stripColorCodesCopy(Localization::get().translateCopy(price->getTextValue())),
              "Tales of betrayal: " + std::to_string(cost) + " crystals");
    const int influence = rival->getInfluence();
    const size_t logFrom = Client::instance()->getMessageLog().size();
    click("RelationsRumor::Rumor1");
    ASSERT_TRUE(frameUntil([&] { return !said(logFrom, "A rumour about").empty(); })) << "no outcome line";
    EXPECT_EQ(own->stats.get(crystals), 500 - cost);
    const int taken = influence - rival->getInfluence();
    EXPECT_GT(taken, 0);
    EXPECT_EQ(said(logFrom, "A rumour about"), "A rumour about " + rival->getDisplayName() +
                                                   " spreads: they lose " + std::to_string(taken) +
                                                   " influence.");
}

// "Suggest trade" asks the covenant what it would buy: its offer for an
// item of the bags fills the items page, and proposed it is carried out.
TEST_F(CovenantTrade, ASuggestedTradeComesWhenAskedFor)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    Player* player = Game::instance()->getFirstPlayer();
    Covenant* rival = otherCovenant(player->getCovenant());
    ASSERT_NE(rival, nullptr);
    rival->getLeader()->setStat(toIndex(CharacterStat::Money), 100000);
    // A blade the covenant would pay well for, beside the starting gear.
    auto* blade = static_cast<Item*>(player->getInventory()->createItem());
    blade->setItemEntry(Database::get().findEntry("Runeblade"));
    blade->updateStackValue();
    ASSERT_EQ(player->getInventory()->addItem(blade), InventoryBase::kAddPlaced);
    blade->setOwner(player);

    ASSERT_NO_FATAL_FAILURE(talkTo(rival->index));
    click("RelationsDiplomacy::Trade");
    step();
    const auto count = [](CovenantResponse response) {
        return GameClient::get().getDiplomacyResultCount(toIndex(response));
    };
    const auto good = [&] { return count(CovenantResponse::OfferGood); };

    // With nothing in the bags it would buy, the covenant says so on the items page.
    std::vector<std::pair<int, ItemBase*>> kept;
    for (int group = toIndex(InventoryGroupIndex::Bag1); group <= toIndex(InventoryGroupIndex::Bag4);
         ++group) {
        InventoryGroup* bag = player->getInventory()->getSlot(group);
        for (int slot = 0; bag && slot < bag->getSize(); ++slot) {
            if (bag->getItem(slot)) {
                kept.emplace_back(group, player->getInventory()->clearEntry(group, slot));
            }
        }
    }
    const int none = count(CovenantResponse::NoTradePossible);
    click("RelationsTrade::SuggestTrade");
    ASSERT_TRUE(frameUntil([&] { return count(CovenantResponse::NoTradePossible) > none; })) << "no word";
    UIWidget* response = ui->findWidget("RelationsTradeItems::Response");
    ASSERT_NE(response, nullptr);
    response->prepareDraw();
    EXPECT_FALSE(Localization::get().translateCopy(response->getTextValue()).empty());
    EXPECT_TRUE(GameClient::get().getCurrentOffer().terms.empty());
    for (const auto& [group, item] : kept) {
        ASSERT_EQ(player->getInventory()->addItem(item), InventoryBase::kAddPlaced);
    }
    click("RelationsTradeItems::Back");
    step();

    const int asked = good();
    click("RelationsTrade::SuggestTrade");
    EXPECT_EQ(relations().getCurrentPage(), relations().getPage(UIRelationsMenu::TradeItems));
    ASSERT_TRUE(frameUntil([&] { return good() > asked; })) << "no suggestion";
    const std::vector<TradeTerm> terms = GameClient::get().getCurrentOffer().terms;
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_TRUE(terms[0].side == 0 && terms[0].is(TradeTermKind::TermItem));
    EXPECT_TRUE(terms[1].side == 1 && terms[1].is(TradeTermKind::TermGold));
    int group = 0, slot = 0;
    TradeTerm::readItemPlace(terms[0].value, group, slot);
    const ItemBase* sold = player->getInventory()->getItem(group, slot);
    ASSERT_NE(sold, nullptr) << "an item of the player's bags";

    const long long before = money();
    click("RelationsTradeItems::Propose");
    ASSERT_TRUE(frameUntil([&] { return money() == before + terms[1].value; })) << "the trade was not made";
    EXPECT_NE(player->getInventory()->getItem(group, slot), sold);
}

// The quest log's tutorial buttons: skipped, the tutorial's quests go;
// begun again, its first quest is back.
TEST_F(CovenantTrade, TheTutorialIsSkippedAndRestartedFromTheQuestLog)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    Player* player = Game::instance()->getFirstPlayer();
    const auto tutorialQuests = [] {
        int n = 0;
        Game::instance()->forEachQuest([&](Quest& quest) {
            n += quest.definition && quest.definition->returnNpcType == NpcType::Tutor;
        });
        return n;
    };
    ASSERT_GT(tutorialQuests(), 0);
    click("Hud::Quests");
    step();
    const size_t logFrom = Client::instance()->getMessageLog().size();
    click("Quests::SkipTutorial");
    ASSERT_TRUE(frameUntil([&] { return !said(logFrom, "Tutorial skipped").empty(); }));
    EXPECT_EQ(tutorialQuests(), 0);
    EXPECT_TRUE(player->getFlags65()[0]) << "the tutorial is over";
    click("Quests::RestartTutorial");
    ASSERT_TRUE(frameUntil([&] { return tutorialQuests() > 0; }));
    EXPECT_FALSE(player->getFlags65()[0]) << "the tutorial runs again";
}
