// The player's controls for what has no window of its own, reached with the
// mouse and keys alone in the whole program, windowed under Xvfb on the
// shipped data: the tutor in the first view where the first help topic
// says he waits, a quest given up from the journal, the next target, the
// recruits one by one, the party's rows (a member picked, one sent home
// once asked), a covenant's life stone picked on the relations screen, a
// quest skipped from a giver's offer, the quest marks over the givers, war
// asked before it is declared, and the way on once the covenant has fallen;
// and a new mage's first fight: the help topics' row (a "?" seen and taken
// while it blinks off), the mini-map's hover box over a paused game, a
// giver clicked where it is drawn while the player walks, its targets
// chosen by mouse and keys and a spell cast from the hot bar at melee range.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/EntityClient.h"
#include "client/mirrors/QuestClient.h"
#include "client/mirrors/RecruitClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorCodes.h"
#include "engine/core/Random.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntryType.h"
#include "engine/data/Localization.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/MonsterType.h"
#include "game/entities/Actor.h"
#include "game/entities/Player.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/skills/SkillBase.h"
#include "game/skills/SkillDefinition.h"
#include "game/world/Game.h"
#include "game/world/SpawnSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/text/TextEvent.h"
#include "graphics/text/TextEventList.h"
#include "support/ClientWaits.h"
#include "support/PlaySession.h"
#include "support/WindowedGame.h"
#include "ui/UIDrawing.h"
#include "ui/UISystem.h"
#include "ui/maps/MiniMap.h"
#include "ui/menus/UIMenu.h"
#include "ui/menus/UIRelationsMenu.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UISkillSlot.h"
#include "ui/widgets/UIText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

int targetNumber()
{
    return Client::get().getLocalPlayer()->getTargetEntityNumber(false);
}

UIWidget* widget(const char* path)
{
    return UISystem::get().findWidget(path);
}

// Clicks the row of the list whose value is `value` (the list shows it
// without scrolling); false when no row has it or the click chose another.
bool clickRow(WindowedGame& window, const char* path, const std::string& value)
{
    auto* list = dynamic_cast<UIList*>(widget(path));
    if (!list) {
        return false;
    }
    const std::vector<ListEntry>& rows = list->getItems();
    for (size_t i = 0; i < rows.size() && static_cast<int>(i) < list->getVisibleRows(); ++i) {
        if (rows[i].value == value) {
            const Vec2 at = list->getScreenPosition();
            const float row = static_cast<float>(list->getItemHeight());
            window.click(static_cast<int>(at.x + 20.0f),
                         static_cast<int>(at.y + row * static_cast<float>(i) + row / 2));
            return list->getSelectedIndex() == static_cast<int>(i);
        }
    }
    return false;
}

// A health bar's colour: red well over blue, as the status's own bars.
bool healthRed(const uint8_t* c)
{
    return c[0] > c[2] + 60 && c[0] > 90;
}

// A new actor of the town a few steps from the player, on a free spot.
Actor* placeBeside(Actor* actor, const Player& player, float dx, float dy)
{
    if (!actor) {
        return nullptr;
    }
    ZonePosition at = player.getPosition();
    at.addOffset(dx, dy);
    ZonePosition spot;
    Game::get().findFreeSpotNear(at, 5, spot, actor, true);
    actor->setPosition(spot);
    actor->setSecondaryPosition(spot);
    if (Game::get().addEntity(actor) < 0) {
        delete actor;
        return nullptr;
    }
    return actor;
}

// A line of the message log holds the text.
bool logged(const std::string& text)
{
    for (const TextEvent& e : GraphicsSystem::get().getTextEvents().events()) {
        if (stripColorCodesCopy(Localization::get().translateCopy(e.text)).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The gold of a quest mark's "!" as drawn, lit or not: its channels keep
// their ratios, apart from a torch's flame (bluer) and the hot bar's frame
// (no blue at all).
bool questMarkGold(const uint8_t* c)
{
    const float r = c[0], g = c[1], b = c[2];
    return r >= 120.0f && g >= 0.78f * r && g <= 0.9f * r && b >= 0.17f * r && b <= 0.29f * r;
}

// The interface points where a quest mark's bar stands in the shot: the top
// of every run of at least five of its gold pixels down a column.
std::vector<Vec2> questMarks(const Picture& shot)
{
    std::vector<Vec2> marks;
    for (int x = 0; x < shot.width; ++x) {
        int run = 0;
        for (int y = 0; y < shot.height; ++y) {
            run = questMarkGold(shot.at(x, y)) ? run + 1 : 0;
            if (run == 5) {
                marks.push_back({static_cast<float>(x) * 640.0f / static_cast<float>(shot.width),
                                 static_cast<float>(y - 4) * 480.0f / static_cast<float>(shot.height)});
            }
        }
    }
    return marks;
}

// A mark stands over the entity: over its feet on the screen, within a
// body's height.
bool markOver(const Vec2& mark, const EntityClient& e)
{
    const Vec2 feet = Client::get().screenPositionOf(e.getPosition(), 0.0f);
    return std::abs(mark.x - feet.x) <= 12.0f && mark.y <= feet.y && mark.y >= feet.y - 130.0f;
}

TEST(PlayerControlsXvfbTest, QuestsTargetsRecruitsPartyAndLifeStoneByMouseAndKeys)
{
    WindowedGame window;
    if (!window.start("compressedTextures 0\nr_screenshotType 1\n")) {
        GTEST_SKIP() << "no X server can be started";
    }
    PlaySession s{window};
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Main"); }));
    Random::setState(0, 20261208u);
    window.click(320, 206);
    ASSERT_TRUE(menuActive("NewCharacter"));
    window.click(145, 130);
    ASSERT_NO_FATAL_FAILURE(s.startNamed("Orla", "Fen Wardens"));
    Player* server = Game::get().getFirstPlayer();
    ASSERT_NE(server, nullptr);
    PlayerClient* player = Client::get().getLocalPlayer();
    ASSERT_NE(player, nullptr);

    // The tutor stands in a new player's first view, a quest mark over him,
    // where the first help topic says he waits: to the right of the life
    // stone.
    {
        const EntityClient* tutor = nullptr;
        const EntityClient* stone = nullptr;
        const int own = Client::get().getPlayerCovenantIndex();
        ASSERT_TRUE(window.frameUntil([&] {
            for (int n = 0; n < GameClient::kEntityCount; ++n) {
                const auto* actor = dynamic_cast<const Actor*>(Game::get().getEntity(n));
                const EntityClient* e = GameClient::get().getEntity(n);
                if (actor && actor->getNpcType() == toIndex(NpcType::Tutor) && e &&
                    e->hasNewQuestForPlayer()) {
                    tutor = e;
                }
                if (e && e->isLifeStone() && e->getCovenantIndex() == own) {
                    stone = e;
                }
            }
            return tutor && stone;
        })) << "no tutor with a lesson on offer, or no life stone";
        const std::string welcome = Localization::get().translateCopy("$$HelpTextWelcome$$");
        EXPECT_NE(welcome.find("to the right of your life stone"), std::string::npos) << welcome;
        const Vec2 feet = Client::get().screenPositionOf(tutor->getPosition(), 0.0f);
        const Vec2 base = Client::get().screenPositionOf(stone->getPosition(), 0.0f);
        EXPECT_GT(feet.x - base.x, 2.0f * std::abs(feet.y - base.y))
            << "the tutor at " << feet.x << ", " << feet.y << " is not to the right of the life stone at "
            << base.x << ", " << base.y;
        window.moveTo(600, 300);
        ASSERT_TRUE(window.waitForLoads(100));
        const std::vector<Vec2> marks = questMarks(window.stillShot());
        EXPECT_TRUE(
            std::any_of(marks.begin(), marks.end(), [&](const Vec2& m) { return markOver(m, *tutor); }))
            << "no mark over the tutor at " << feet.x << ", " << feet.y;
    }

    // The town's quests on offer: one with a solved kind (a story quest,
    // skipped below) and one of any other kind (given up).
    int storyGiver = -1, storyQuest = -1, plainQuest = -1;
    ASSERT_TRUE(window.frameUntil([&] {
        const int zone = Client::get().getPlayerPosition().zone;
        for (int number = 0; number < GameClient::kEntityCount; ++number) {
            const EntityClient* e = GameClient::get().getEntity(number);
            if (!e || e->getPosition().zone != zone || !e->talks() || !e->givesQuests()) {
                continue;
            }
            for (int32_t id : e->getOfferedQuests()) {
                const Quest* quest = Game::get().getQuest(id);
                if (!quest || !quest->open || !quest->definition) {
                    continue;
                }
                if (quest->definition->questSolvedBit >= 0 && storyQuest < 0) {
                    storyQuest = id;
                    storyGiver = number;
                } else if (quest->definition->questSolvedBit < 0 && plainQuest < 0) {
                    plainQuest = id;
                }
            }
        }
        return storyQuest >= 0 && plainQuest >= 0;
    })) << "story quest "
        << storyQuest << ", other quest " << plainQuest;

    // ---- Given up from the journal: the row picked, "Give up", then the
    // question answered. "Keep it" keeps the quest; "Give up" takes it out
    // of the player's slots and ends it in the Game.
    {
        ASSERT_NE(server->acceptQuest(plainQuest), nullptr);
        const std::string slot = std::to_string(server->findQuestSlot(plainQuest));
        ASSERT_TRUE(window.frameUntil([&] { return player->hasQuest(plainQuest); }));
        window.key(SDL_SCANCODE_Q);
        ASSERT_TRUE(menuActive("Quests"));
        ASSERT_TRUE(window.frameUntil([&] { return clickRow(window, "Quests::QuestList", slot); }))
            << "no row of the journal holds slot " << slot;
        // Pressed twice and double-clicked, it asks once and takes the answer.
        s.openTwiceThenAnswer([&] { return widget("Quests::GiveUp"); }, "QuestGiveUp", "QuestGiveUp::Keep");
        ASSERT_TRUE(server->hasQuest(plainQuest));
        for (const char* answer : {"QuestGiveUp::Keep", "QuestGiveUp::GiveUp"}) {
            SCOPED_TRACE(answer);
            ASSERT_TRUE(widget("Quests::GiveUp")->isVisible());
            s.clickWidget("Quests::GiveUp");
            ASSERT_TRUE(menuActive("QuestGiveUp"));
            EXPECT_EQ(getUserVarString("QuestToDecline"), slot);
            s.clickWidget(answer);
            EXPECT_FALSE(menuActive("QuestGiveUp"));
            EXPECT_TRUE(menuActive("Quests"));
        }
        ASSERT_TRUE(window.frameUntil([&] { return !server->hasQuest(plainQuest); })) << window.logTail();
        EXPECT_LT(server->findQuestSlot(plainQuest), 0);
        const Quest* left = Game::get().getQuest(plainQuest);
        EXPECT_TRUE(left == nullptr || !left->open) << "the Game's quest goes on";
        EXPECT_TRUE(window.frameUntil([&] { return !player->hasQuest(plainQuest); }));
        window.key(SDL_SCANCODE_Q);
        ASSERT_FALSE(menuActive("Quests"));
    }

    // ---- Tab: the next foe in reach as the target, then the other one.
    {
        std::vector<Actor*> foes;
        const MonsterType* goblin = GameData::get().findMonsterType("GoblinWarrior");
        ASSERT_NE(goblin, nullptr);
        for (float dx : {-160.0f, 160.0f}) {
            // Asleep where it stands (no fight before the keys), not hidden.
            auto* foe = new Actor();
            foe->initFromMonsterType(goblin, 1);
            foe->setFlags(foe->getFlags() & ~Actor::kFlagHidden);
            foe->setChecksActivity(false);
            foe->setActiveNow(false);
            ASSERT_NE(placeBeside(foe, *server, dx, 120.0f), nullptr);
            foe->setHomePosition(foe->getPosition());
            foes.push_back(foe);
        }
        std::set<int> numbers;
        for (const Actor* foe : foes) {
            numbers.insert(foe->getEntityNumber());
        }
        ASSERT_TRUE(window.frameUntil([&] {
            return std::all_of(numbers.begin(), numbers.end(), [](int n) {
                const EntityClient* e = GameClient::get().getEntity(n);
                return e && e->getMouseAction(true, false) == PlayerClient::kActionAttack;
            });
        })) << "the foes are not there to attack on the client";
        std::set<int> chosen;
        for (int press = 0; press < 2; ++press) {
            const int before = targetNumber();
            window.key(SDL_SCANCODE_TAB);
            const int now = targetNumber();
            EXPECT_NE(now, before) << "press " << press;
            EXPECT_TRUE(numbers.count(now)) << "press " << press << " chose " << now;
            chosen.insert(now);
        }
        EXPECT_EQ(chosen, numbers) << "the two presses chose one foe twice";
        for (Actor* foe : foes) {
            Game::get().deleteEntity(foe, false);
        }
        ASSERT_TRUE(window.frameUntil([&] {
            return std::none_of(numbers.begin(), numbers.end(),
                                [](int n) { return GameClient::get().getEntity(n) != nullptr; });
        }));
    }

    // ---- Two recruits in the party: P picks the first, ] and [ step on and
    // back through the covenant's recruits, past its empty places and round.
    std::vector<int> recruits;
    {
        for (float dx : {-70.0f, 70.0f}) {
            Actor* actor = placeBeside(
                SpawnSystem::get().spawnPotentialRecruit(server->getPosition().zone, 1), *server, dx, 60.0f);
            ASSERT_NE(actor, nullptr);
            server->recruitToCovenant(actor, true);
            recruits.push_back(actor->getEntityNumber());
        }
        ASSERT_EQ(server->getFollowers().size(), 2u) << window.logTail(8);
        ASSERT_TRUE(window.frameUntil([&] {
            const PlayerCovenantClient* covenant = Client::get().getPlayerCovenant();
            return player->partyMembers.size() == 2 && covenant &&
                   std::all_of(recruits.begin(), recruits.end(), [&](int n) {
                       return covenant->findRecruitSlot(n) >= 0 && GameClient::get().getEntity(n);
                   });
        })) << "the recruits did not reach the client";
        const PlayerCovenantClient* covenant = Client::get().getPlayerCovenant();
        std::sort(recruits.begin(), recruits.end(),
                  [&](int a, int b) { return covenant->findRecruitSlot(a) < covenant->findRecruitSlot(b); });
        // Empty places after the two, passed over on the way round.
        ASSERT_EQ(covenant->getRecruitSlotCount(), GameData::get().rules().maxRecruits);
        ASSERT_GT(covenant->getRecruitSlotCount(), 2);
        struct Case {
            SDL_Scancode key;
            int recruit; // index into recruits
        };
        const Case cases[] = {
            {SDL_SCANCODE_P, 0},           {SDL_SCANCODE_RIGHTBRACKET, 1}, {SDL_SCANCODE_RIGHTBRACKET, 0},
            {SDL_SCANCODE_LEFTBRACKET, 1}, {SDL_SCANCODE_LEFTBRACKET, 0},  {SDL_SCANCODE_P, 0}};
        for (size_t i = 0; i < std::size(cases); ++i) {
            window.key(cases[i].key);
            EXPECT_EQ(targetNumber(), recruits[static_cast<size_t>(cases[i].recruit)]) << "press " << i;
        }
    }

    // ---- The party's rows on the screen: each member's name over its
    // health; a click on a name makes it the target, "Send home" on a row
    // sends that member away: it leaves the party, the other moves up.
    {
        UIWidget* second = widget("Status::Party1");
        UIWidget* health = widget("Status::Party1Health");
        ASSERT_NE(second, nullptr);
        ASSERT_NE(health, nullptr);
        ASSERT_TRUE(window.frameUntil([&] { return second->isVisible() && health->isVisible(); }));
        EXPECT_FALSE(widget("Status::Party2")->isVisible()) << "a row for a third member";
        window.waitForLoads();
        window.moveTo(600, 300);
        const Picture shot = window.stillShot();
        for (const char* bar : {"Status::Party0Health", "Status::Party1Health"}) {
            const UIWidget* w = widget(bar);
            const Vec2 at = w->getScreenPosition();
            EXPECT_TRUE(healthRed(pixelAt(shot, static_cast<int>(at.x) + 4, static_cast<int>(at.y) + 2)))
                << bar << " is not drawn";
        }
        const int member1 = player->partyMembers[1];
        const int member0 = player->partyMembers[0];
        s.clickWidget("Status::Party1");
        EXPECT_EQ(targetNumber(), member1);
        s.clickWidget("Status::Party0");
        EXPECT_EQ(targetNumber(), member0);
        // The rows lie over the game: "Send home" asks first, naming the
        // member. Kept, it stays (a second ask then sends the first place's
        // member, the other one, were it gone).
        s.openTwiceThenAnswer([&] { return widget("Status::Party0Home"); }, "PartySendHomeAsk",
                              "PartySendHomeAsk::No");
        ASSERT_EQ(server->getFollowers().size(), 2u);
        for (const char* answer : {"PartySendHomeAsk::No", "PartySendHomeAsk::Yes0"}) {
            SCOPED_TRACE(answer);
            s.clickWidget("Status::Party0Home");
            ASSERT_TRUE(menuActive("PartySendHomeAsk")) << "sent home without asking";
            UIWidget* named = widget("PartySendHomeAsk::Name0");
            ASSERT_NE(named, nullptr);
            named->prepareDraw();
            std::string name;
            GameClient::get().getEntity(member0)->getDisplayName(name, true, false);
            EXPECT_NE(named->getTextValue().find(name), std::string::npos) << named->getTextValue();
            s.clickWidget(answer);
            EXPECT_FALSE(menuActive("PartySendHomeAsk"));
        }
        ASSERT_TRUE(window.frameUntil([&] { return server->getFollowers().size() == 1; }))
            << window.logTail();
        EXPECT_EQ(server->getFollowers()[0]->getEntityNumber(), member1) << "the wrong member left";
        ASSERT_TRUE(window.frameUntil([&] { return player->partyMembers.size() == 1; }));
        EXPECT_EQ(player->partyMembers[0], member1);
        EXPECT_TRUE(window.frameUntil([&] { return !second->isVisible(); })) << "the second row stays";
        // Still a recruit of the covenant, at home.
        EXPECT_GE(Client::get().getPlayerCovenant()->findRecruitSlot(member0), 0);
    }

    // ---- The covenant's life stone: a click on its bar under the crest on
    // the relations screen makes it the target, and the screen gives way to
    // the game where its health bar shows.
    {
        const int own = Client::get().getPlayerCovenantIndex();
        ASSERT_GE(own, 0);
        int stone = -1;
        ASSERT_TRUE(window.frameUntil([&] {
            for (int n = 0; n < GameClient::kEntityCount && stone < 0; ++n) {
                const EntityClient* e = GameClient::get().getEntity(n);
                if (e && e->isLifeStone() && e->getCovenantIndex() == own) {
                    stone = n;
                }
            }
            return stone >= 0;
        })) << "the covenant's life stone is not on the client";
        window.key(SDL_SCANCODE_R);
        ASSERT_TRUE(menuActive("CovenantRelations"));
        auto* relations = dynamic_cast<UIRelationsMenu*>(UISystem::get().findMenu("CovenantRelations"));
        ASSERT_NE(relations, nullptr);
        ASSERT_TRUE(window.frameUntil(
            [&] { return relations->getCurrentPage() == relations->getPage(UIRelationsMenu::Main); }));
        window.frame();
        const UIWidget* bar = relations->getEntry(own).lifestoneBar;
        ASSERT_NE(bar, nullptr);
        const Vec2 at = bar->getScreenPosition();
        ASSERT_NE(targetNumber(), stone);
        window.click(static_cast<int>(at.x + bar->getSize().x / 2),
                     static_cast<int>(at.y + bar->getSize().y / 2));
        EXPECT_EQ(targetNumber(), stone);
        EXPECT_FALSE(menuActive("CovenantRelations"));
        UIWidget* targetHealth = widget("Status::TargetHealth");
        ASSERT_TRUE(window.frameUntil([&] { return targetHealth->isVisible(); }));
        window.moveTo(600, 300);
        const Picture shot = window.stillShot();
        const Vec2 drawn = targetHealth->getScreenPosition();
        EXPECT_TRUE(healthRed(pixelAt(shot, static_cast<int>(drawn.x) + 4, static_cast<int>(drawn.y) + 2)))
            << "the life stone's health bar is not drawn";
    }

    // ---- Skipped from the giver's offer: the story quest's Skip shows only
    // once the player has solved that quest before; then it skips it.
    {
        ASSERT_TRUE(s.talkTo(storyGiver, "GetQuest")) << window.logTail();
        ASSERT_TRUE(window.frameUntil([&] {
            return clickRow(window, "GetQuest::Quests", std::to_string(storyQuest));
        })) << "the giver does not offer quest "
            << storyQuest;
        UIWidget* skip = widget("GetQuest::Skip");
        ASSERT_NE(skip, nullptr);
        EXPECT_FALSE(skip->isVisible()) << "Skip for a quest never solved";
        const Quest* quest = Game::get().getQuest(storyQuest);
        ASSERT_NE(quest, nullptr);
        std::vector<bool>& solved = server->getFlags65();
        const size_t bit =
            static_cast<size_t>(Game::get().getSolvedBitBase() + quest->definition->questSolvedBit);
        ASSERT_LT(bit, solved.size());
        solved[bit] = true;
        ASSERT_TRUE(window.frameUntil([&] { return skip->isVisible(); }))
            << "no Skip for a quest solved before";
        s.clickWidget("GetQuest::Skip");
        ASSERT_TRUE(window.frameUntil([&] { return Game::get().getQuest(storyQuest) == nullptr; }))
            << "the quest was not skipped\n"
            << window.logTail();
        const std::string said = stripColorCodesCopy(Localization::get().translateCopy("$$QuestSkipped$$"));
        const std::string words = said.substr(0, said.find('%'));
        ASSERT_FALSE(words.empty());
        EXPECT_TRUE(window.frameUntil([&] { return logged(words); })) << "no \"" << words << "\" in the log";
    }

    // ---- Quest marks only over people: with quests held and the map
    // closed, every quest mark on the game view stands over someone whose
    // own mark it is, the help topics' row (shown) wears no quest mark, and
    // a giver whose quests the player took shows none.
    {
        for (const char* window_ : {"GetQuest", "QuestNpcMenu", "NpcChat"}) {
            if (menuActive(window_)) {
                window.key(SDL_SCANCODE_ESCAPE);
            }
        }
        ASSERT_EQ(getUserVarString("drawWorldMap"), "0");
        const int zone = Client::get().getPlayerPosition().zone;
        auto onScreen = [](const EntityClient& e) {
            const Vec2 at = Client::get().screenPositionOf(e.getPosition(), 0.0f);
            return at.x > 20.0f && at.x < 620.0f && at.y > 150.0f && at.y < 400.0f &&
                   !underAWindow(at.x, at.y);
        };
        // The givers in view with a quest new to the player.
        std::vector<int> givers;
        ASSERT_TRUE(window.frameUntil([&] {
            givers.clear();
            for (int n = 0; n < GameClient::kEntityCount; ++n) {
                const EntityClient* e = GameClient::get().getEntity(n);
                if (e && e->getPosition().zone == zone && e->talks() && e->hasNewQuestForPlayer() &&
                    onScreen(*e)) {
                    givers.push_back(n);
                }
            }
            return !givers.empty();
        })) << "no giver with a quest in view";
        window.moveTo(600, 300);
        ASSERT_TRUE(window.waitForLoads(100));
        const Picture before = window.stillShot();
        const std::vector<Vec2> offered = questMarks(before);
        for (int n : givers) {
            EXPECT_TRUE(
                std::any_of(offered.begin(), offered.end(),
                            [&](const Vec2& m) { return markOver(m, *GameClient::get().getEntity(n)); }))
                << "giver " << n << " shows no mark";
        }
        // Every quest the first giver offers taken, as far as the slots go.
        const int taken = givers.front();
        for (int32_t id : GameClient::get().getEntity(taken)->getOfferedQuests()) {
            server->acceptQuest(id);
        }
        ASSERT_TRUE(window.frameUntil([&] {
            const EntityClient* e = GameClient::get().getEntity(taken);
            return e && !e->hasNewQuestForPlayer();
        })) << "the giver still has a quest new to the player";
        ASSERT_TRUE(std::any_of(UISystem::get().getMenus().begin(), UISystem::get().getMenus().end(),
                                [](const auto& m) {
                                    const std::string& name = m->getName();
                                    return m->isActive() && name.size() > 6 &&
                                           name.compare(name.size() - 6, 6, "Button") == 0;
                                }))
            << "no help topic offered";
        const Picture held = window.stillShot();
        std::vector<const EntityClient*> marked;
        for (int n = 0; n < GameClient::kEntityCount; ++n) {
            const EntityClient* e = GameClient::get().getEntity(n);
            if (e && e->getPosition().zone == zone && !e->getOverheadIconName().empty()) {
                marked.push_back(e);
            }
        }
        const EntityClient* giver = GameClient::get().getEntity(taken);
        ASSERT_NE(giver, nullptr);
        ASSERT_TRUE(onScreen(*giver));
        std::string stray;
        for (const Vec2& mark : questMarks(held)) {
            if (markOver(mark, *giver) ||
                std::none_of(marked.begin(), marked.end(),
                             [&](const EntityClient* e) { return markOver(mark, *e); })) {
                stray += " (" + std::to_string(static_cast<int>(mark.x)) + ", " +
                         std::to_string(static_cast<int>(mark.y)) + ")";
            }
        }
        EXPECT_EQ(stray, "") << "quest marks over no one with a quest to give or take in";
    }

    // ---- War asks first on a covenant's talking page: Escape and "No"
    // declare nothing, "Declare war" does; on a covenant at war "War" only
    // says so. Escape and the covenants key close the screen from its
    // inner pages.
    {
        const int own = Client::get().getPlayerCovenantIndex();
        const Covenant* ours = Game::get().getCovenant(own);
        ASSERT_NE(ours, nullptr);
        std::vector<int> peaceful;
        for (int i = 0; i < Game::get().getCovenantCount(); ++i) {
            const Covenant* c = Game::get().getCovenant(i);
            if (c && i != own && !c->destroyed && !ours->isHostile(i)) {
                peaceful.push_back(i);
            }
        }
        ASSERT_GE(peaceful.size(), 2u) << "two covenants at peace with the player's";
        const int spared = peaceful[0], fought = peaceful[1];
        const Covenant* foe = Game::get().getCovenant(fought);
        ASSERT_NE(foe->getRelationState(spared), static_cast<int>(CovenantTreaty::Alliance));
        ASSERT_NE(foe->getRelationState(spared), static_cast<int>(CovenantTreaty::MutualProtectionPact));
        auto* relations = dynamic_cast<UIRelationsMenu*>(UISystem::get().findMenu("CovenantRelations"));
        ASSERT_NE(relations, nullptr);
        auto talkTo = [&](int covenant) {
            if (!menuActive("CovenantRelations")) {
                window.key(SDL_SCANCODE_R);
            }
            ASSERT_TRUE(menuActive("CovenantRelations"));
            // A covenant's page of its own goes back to the covenant's page first.
            for (int i = 0; i < 3 && relations->getCurrentPage() != relations->getPage(UIRelationsMenu::Main);
                 ++i) {
                s.clickWidget((relations->getCurrentPage()->getName() + "::Back").c_str());
            }
            ASSERT_TRUE(window.frameUntil(
                [&] { return relations->getCurrentPage() == relations->getPage(UIRelationsMenu::Main); }));
            window.frame();
            const UIWidget* crest = relations->getEntry(covenant).picture;
            const Vec2 at = crest->getScreenPosition();
            window.click(static_cast<int>(at.x + crest->getSize().x / 2), static_cast<int>(at.y + 20.0f));
            ASSERT_EQ(relations->getCurrentPage(), relations->getPage(UIRelationsMenu::Diplomacy));
        };
        const std::string spareName = stripColorCodesCopy(
            Localization::get().translateCopy(Game::get().getCovenant(spared)->getDisplayName()));
        ASSERT_NO_FATAL_FAILURE(talkTo(spared));
        s.clickWidget("RelationsDiplomacy::War");
        ASSERT_TRUE(menuActive("DeclareWarAsk"));
        {
            UIWidget* question = widget("DeclareWarAsk::Question");
            question->prepareDraw();
            EXPECT_NE(stripColorCodesCopy(Localization::get().translateCopy(question->getTextValue()))
                          .find(spareName),
                      std::string::npos)
                << question->getTextValue();
        }
        window.key(SDL_SCANCODE_ESCAPE);
        EXPECT_FALSE(menuActive("DeclareWarAsk"));
        ASSERT_TRUE(menuActive("CovenantRelations")) << "Escape on the question closed the screen";
        s.clickWidget("RelationsDiplomacy::War");
        ASSERT_TRUE(menuActive("DeclareWarAsk"));
        s.clickWidget("DeclareWarAsk::No");
        EXPECT_FALSE(menuActive("DeclareWarAsk"));
        // The screen's openers pressed twice and double-clicked: "War" asks
        // once and its "No" answers, the screen staying; a page's tab shows
        // its page, whose Close closes the screen, and the ground under it
        // walks again.
        s.openTwiceThenAnswer(
            [&]() -> const UIWidget* {
                talkTo(spared);
                return widget("RelationsDiplomacy::War");
            },
            "DeclareWarAsk", "DeclareWarAsk::No", [] { return true; }, "CovenantRelations");
        EXPECT_FALSE(ours->isHostile(spared)) << "\"No\" declared war";
        s.openTwiceThenAnswer(
            [&]() -> const UIWidget* {
                const UIMenu* main = relations->getPage(UIRelationsMenu::Main);
                if (menuActive("CovenantRelations") && relations->getCurrentPage() != main) {
                    window.key(SDL_SCANCODE_R);
                }
                if (!menuActive("CovenantRelations")) {
                    window.key(SDL_SCANCODE_R);
                }
                return relations->getCurrentPage() == main ? widget("RelationsMain::Nav1") : nullptr;
            },
            "CovenantRelations", "RelationsPowerCompare::Close");
        // War on the other: once it stands, any line the answers above sent
        // has been carried out before it.
        ASSERT_NO_FATAL_FAILURE(talkTo(fought));
        s.clickWidget("RelationsDiplomacy::War");
        ASSERT_TRUE(menuActive("DeclareWarAsk"));
        s.clickWidget("DeclareWarAsk::Yes");
        EXPECT_FALSE(menuActive("DeclareWarAsk"));
        ASSERT_TRUE(window.frameUntil([&] {
            return ours->isHostile(fought) && Client::get().getPlayerCovenant()->isHostile(fought);
        })) << window.logTail();
        EXPECT_FALSE(ours->isHostile(spared)) << "\"No\" declared war";
        s.clickWidget("RelationsDiplomacy::War");
        EXPECT_FALSE(menuActive("DeclareWarAsk")) << "asked again at war";
        const std::string foeName =
            stripColorCodesCopy(Localization::get().translateCopy(foe->getDisplayName()));
        EXPECT_TRUE(window.frameUntil([&] { return logged("Already at war with " + foeName); }));

        struct Case {
            const char* page; // the talking page's button to it; none: the circle
            SDL_Scancode key;
        };
        for (const Case& c :
             {Case{nullptr, SDL_SCANCODE_R}, Case{"RelationsDiplomacy::Raid", SDL_SCANCODE_ESCAPE},
              Case{"RelationsDiplomacy::Rumors", SDL_SCANCODE_R},
              Case{"RelationsDiplomacy::Trade", SDL_SCANCODE_ESCAPE},
              Case{"RelationsDiplomacy::Treaties", SDL_SCANCODE_R}}) {
            SCOPED_TRACE(c.page ? c.page : "RelationsMain");
            if (c.page) {
                ASSERT_NO_FATAL_FAILURE(talkTo(spared));
                s.clickWidget(c.page);
                ASSERT_NE(relations->getCurrentPage(), relations->getPage(UIRelationsMenu::Diplomacy));
            } else {
                ASSERT_TRUE(menuActive("CovenantRelations"));
                s.clickWidget("RelationsDiplomacy::Back");
                ASSERT_EQ(relations->getCurrentPage(), relations->getPage(UIRelationsMenu::Main));
            }
            window.key(c.key);
            EXPECT_FALSE(menuActive("CovenantRelations"));
        }
    }

    // ---- The covenant fallen: its window names the way on with the
    // character, in words drawn whole in their box. The world stands lit
    // behind it (the game paused within the frame it fell, whose lights
    // were then never added: only the signs over the people showed, over
    // black), and an alarm at its house no longer shows over it.
    {
        UIWidget* alarm = nullptr;
        for (const auto& w : UISystem::get().findMenu("Status")->getWidgets()) {
            alarm = w->getTextValue() == "$$BeingRaidedNotice$$" ? w.get() : alarm;
        }
        ASSERT_NE(alarm, nullptr);
        // The white of its words, at their brightest over a blink of them.
        const auto alarmStrokes = [&] {
            size_t most = 0;
            const Vec2 at = alarm->getScreenPosition(), size = alarm->getSize();
            for (int i = 0; i < 4; ++i) {
                GraphicsSystem::get().clearTextEvents();
                const Picture shot = window.shot();
                most = std::max(most,
                                whiteStrokes(shot, static_cast<int>(at.x), static_cast<int>(at.y),
                                             static_cast<int>(at.x + size.x), static_cast<int>(at.y + size.y))
                                    .size());
                window.frameUntil([] { return false; }, 10);
            }
            return most;
        };
        // The ground's light left of the window, under the party's rows.
        const auto groundLight = [](const Picture& shot) {
            double sum = 0.0;
            int n = 0;
            for (int y = 240; y < 400; y += 2) {
                for (int x = 20; x < 160; x += 2) {
                    const uint8_t* c = pixelAt(shot, x, y);
                    sum += c[0] + c[1] + c[2];
                    ++n;
                }
            }
            return sum / (3.0 * n);
        };
        Covenant* own = Game::get().getFirstPlayer()->getCovenant();
        window.moveTo(600, 460);
        const double lit = groundLight(window.stillShot());
        ASSERT_GT(lit, 20.0) << "the town's ground before the fall";
        own->onDestroyed(nullptr, true, true);
        ASSERT_TRUE(window.frameUntil([] { return menuActive("LoseGame"); }));
        ASSERT_TRUE(window.waitForLoads(100));
        window.moveTo(600, 460);
        EXPECT_GT(groundLight(window.stillShot()), 0.5 * lit) << "the world behind the lost game";
        own->raiseAlarm();
        ASSERT_TRUE(window.frameUntil([] { return Client::get().getPlayerCovenant()->houseAttacked; }));
        EXPECT_EQ(alarmStrokes(), 0u) << "the alarm over the lost game";
        auto* wayOn = dynamic_cast<UIText*>(widget("LoseGame::WayOn"));
        ASSERT_NE(wayOn, nullptr);
        std::string way;
        for (const std::string& line : wayOn->getLines()) {
            way += line;
        }
        const Localization& words = Localization::get();
        for (const char* button : {"$$MenuSaveAndExit$$", "$$MenuLoadCharacter$$", "$$MenuNewWorld$$"}) {
            EXPECT_NE(way.find(words.translateCopy(button)), std::string::npos) << way << " / " << button;
        }
        EXPECT_LE(static_cast<int>(wayOn->getLines().size()), wayOn->getVisibleLineCount())
            << "the way on does not fit its box";
        ASSERT_TRUE(window.waitForLoads(100));
        window.moveTo(600, 460);
        const Picture shot = window.stillShot();
        const Vec2 at = wayOn->getScreenPosition(), size = wayOn->getSize();
        int light = 0;
        for (int y = static_cast<int>(at.y * shot.height / 480); y < (at.y + size.y) * shot.height / 480;
             ++y) {
            for (int x = static_cast<int>(at.x * shot.width / 640); x < (at.x + size.x) * shot.width / 640;
                 ++x) {
                const uint8_t* c = shot.at(x, y);
                light += std::min({c[0], c[1], c[2]}) > 180 ? 1 : 0;
            }
        }
        EXPECT_GT(light, 500) << "the way on is not drawn";
    }
}

// The length of a bar's red fill on its middle row, as a fraction of its width.
float redFill(const Picture& shot, const UIWidget& bar)
{
    const Vec2 at = bar.getScreenPosition();
    const int width = static_cast<int>(bar.getSize().x);
    int red = 0;
    for (int x = 0; x < width; ++x) {
        red +=
            healthRed(pixelAt(shot, static_cast<int>(at.x) + x, static_cast<int>(at.y + bar.getSize().y / 2)))
                ? 1
                : 0;
    }
    return static_cast<float>(red) / static_cast<float>(width);
}

// The yellow bar over a person of no covenant: its longest row of yellow
// over the person's pick box, as a share of the bar's 40 units at the
// view's zoom; 0 when none is drawn.
float overheadYellowFill(const Picture& shot, const EntityClient& person)
{
    const ScreenRect box = Client::get().getEntityScreenRect(person);
    const float zoom = Client::get().getViewParameters().zoom;
    const float width = 40.0f / (zoom > 0.0f ? zoom : 1.0f);
    int longest = 0;
    for (int y = static_cast<int>(box.top - 60.0f); y < static_cast<int>(box.bottom); ++y) {
        int run = 0;
        for (int x = static_cast<int>(box.left - width); x < static_cast<int>(box.right + width); ++x) {
            const uint8_t* c = pixelAt(shot, x, y);
            // Pure yellow; a quest mark's gold has less green.
            run = c[0] > 200 && c[1] > 0.95f * c[0] && c[2] < 80 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return static_cast<float>(longest) / width;
}

// A goblin asleep where it stands (no fight before the test acts), not
// hidden, near the player.
Actor* sleepingGoblin(const Player& player, float dx, float dy)
{
    const MonsterType* goblin = GameData::get().findMonsterType("GoblinWarrior");
    if (!goblin) {
        return nullptr;
    }
    auto* foe = new Actor();
    foe->initFromMonsterType(goblin, 1);
    foe->setFlags(foe->getFlags() & ~Actor::kFlagHidden);
    foe->setChecksActivity(false);
    foe->setActiveNow(false);
    if (!placeBeside(foe, player, dx, dy)) {
        return nullptr;
    }
    foe->setHomePosition(foe->getPosition());
    return foe;
}

bool overlaps(const ScreenRect& a, const ScreenRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A new mage's first fight, as a user plays it, in a 1280 x 1024 window.
// With itself selected (a closed window leaves it so) the target bar shows
// the player's own health; a quest giver hurt and healed shows in the
// target bar the share that the bar over its head shows; a click on a help
// topic's "?" or on the mini-map walks nowhere, one beside the row of "?"
// reaches the world; paused, the mini-map's hover box leaves "Paused" in
// sight; a click on the quest giver, the player walking and the view just
// zoomed, chooses the giver where it is drawn; with a
// quest giver or the player itself selected, a right click on a monster
// standing next to the player selects the monster, not the player; Tab
// selects a foe a few steps away; Firebolt from the hot bar is cast at
// melee range, over the effect a blow leaves at the monster; a blow at a
// monster that hides says "Can't see"; a pedestal opens the house, whose
// empty guard place says where a guard comes from; and coins dropped
// behind the mage show as a pile of gold on the floor.
TEST(PlayerControlsXvfbTest, ACastersFirstFightTargetsAndCastsAtMeleeRange)
{
    WindowedGame window;
    if (!window.start("compressedTextures 0\nr_screenshotType 1\nr_width 1280\nr_height 1024\n")) {
        GTEST_SKIP() << "no X server can be started";
    }
    PlaySession s{window};
    ASSERT_TRUE(window.frameUntil([] { return menuActive("Main"); }));
    Random::setState(0, 20261208u);
    window.click(320, 206);
    ASSERT_TRUE(menuActive("NewCharacter"));
    s.clickWidget("NewCharacter::ClassMage");
    ASSERT_EQ(getUserVarString("PlayerClass"), "$$ClassMage$$");
    ASSERT_NO_FATAL_FAILURE(s.startNamed("Ysolde", "Ember Hall"));
    Player* server = Game::get().getFirstPlayer();
    ASSERT_NE(server, nullptr);
    PlayerClient* player = Client::get().getLocalPlayer();
    ASSERT_NE(player, nullptr);
    const int giver =
        findEntity([](const EntityClient& e) { return e.isNpc() && e.givesQuests() && e.talks(); });
    ASSERT_GE(giver, 0) << "the town has no quest giver who talks";

    // ---- Itself selected: Escape on the giver's window selects the
    // player, and the target bar shows its health as its own bar does.
    {
        ASSERT_TRUE(s.talkTo(giver, "QuestNpcMenu")) << window.logTail();
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_FALSE(menuActive("QuestNpcMenu"));
        ASSERT_EQ(targetNumber(), player->getEntityNumber());
        server->setHealth(server->getMaxHealth() / 2);
        const EntityClient* mirror = player->getServerMirror();
        ASSERT_TRUE(window.frameUntil([&] { return mirror->getHealth() * 10 < mirror->getMaxHealth() * 6; }));
        UIWidget* target = widget("Status::TargetHealth");
        UIWidget* own = widget("Status::HealthBar");
        ASSERT_TRUE(target && own);
        ASSERT_TRUE(window.frameUntil([&] { return target->isVisible(); })) << "no target bar for the player";
        window.moveTo(600, 300);
        const Picture shot = window.shot();
        const float ownFill = redFill(shot, *own);
        EXPECT_LT(ownFill, 0.7f) << "the player's own bar";
        EXPECT_NEAR(redFill(shot, *target), ownFill, 2.5f / 120.0f) << "the target bar of the player itself";
    }

    // ---- The giver hurt, then healed in part and whole, with a right
    // click selected: the target bar shows the share of its health that the
    // yellow bar over its head shows, and whole, a full bar.
    {
        auto* person = dynamic_cast<Entity*>(Game::get().getEntity(giver));
        const EntityClient* mirror = GameClient::get().getEntity(giver);
        ASSERT_TRUE(person && mirror);
        ASSERT_LT(mirror->getCovenantIndex(), 0) << "the giver's bar is not yellow";
        const int most = person->getMaxHealth();
        person->setHealth(most * 2 / 5);
        ASSERT_TRUE(window.frameUntil([&] { return mirror->getHealth() < most / 2; }));
        ASSERT_TRUE(s.aimAndClick(*mirror, SDL_BUTTON_RIGHT));
        ASSERT_EQ(targetNumber(), giver);
        const UIWidget* target = widget("Status::TargetHealth");
        ASSERT_NE(target, nullptr);
        for (int share : {85, 100}) {
            SCOPED_TRACE(formatString("healed to %d %%", share));
            person->heal(most * share / 100 - person->getHealth(), nullptr, true);
            ASSERT_TRUE(window.frameUntil([&] { return mirror->getHealth() * 100 >= most * share - 100; }));
            window.moveTo(600, 300);
            const Picture shot = window.shot();
            const float held = static_cast<float>(mirror->getHealth()) / static_cast<float>(most);
            const float shown = redFill(shot, *target);
            EXPECT_NEAR(shown, held, 2.5f / 120.0f) << "the target bar";
            if (share < 100) {
                EXPECT_NEAR(overheadYellowFill(shot, *mirror), shown, 0.05f) << "the bar over its head";
            }
        }
    }

    // ---- The help topics' row with six more topics offered: a press on a
    // "?" opens its topic and walks nowhere; one a little above or below the
    // row reaches the world. A press on the mini-map stays there.
    {
        UISystem& ui = UISystem::get();
        ASSERT_TRUE(window.frameUntil([&] {
            const UIMenu* first = ui.findMenu((ui.getStartHelpTopic() + "Button").c_str());
            return first && first->isActive();
        })) << "no help topic offered at the start";
        for (int topic = 8; topic < 14; ++topic) {
            ui.addHelpTopicButton(topic);
        }
        std::vector<const UIMenu*> row;
        for (const auto& menu : ui.getMenus()) {
            if (menu->isActive() && menu->getName().ends_with("Button") && !menu->getWidgets().empty()) {
                row.push_back(menu.get());
            }
        }
        ASSERT_GE(row.size(), 7u);
        ASSERT_FALSE(player->hasDestination());
        // Blinking off, a "?" is still drawn (dimmed): the player sees where
        // to press. Its pixels differ from the ground drawn without it.
        {
            const UIWidget& mark = *row.front()->getWidgets().front();
            const Vec2 at = mark.getScreenPosition(), size = mark.getSize();
            window.moveTo(600, 460);
            ASSERT_TRUE(window.waitForLoads(100));
            Picture off;
            bool stayedOff = false;
            for (int tries = 0; tries < 10 && !stayedOff; ++tries) {
                ASSERT_TRUE(window.frameUntil([&] { return !ui.isBlinkOn(0.5f); }));
                off = window.shot();
                stayedOff = !ui.isBlinkOn(0.5f);
            }
            ASSERT_TRUE(stayedOff) << "no shot within a blink's off half";
            UIMenu* first = ui.findMenu(row.front()->getName());
            ui.hideMenu(first);
            const Picture ground = window.shot();
            ui.showMenu(first);
            ASSERT_TRUE(first->isActive());
            int differ = 0;
            for (float y = at.y + 1.0f; y < at.y + size.y - 1.0f; y += 0.5f) {
                for (float x = at.x + 1.0f; x < at.x + size.x - 1.0f; x += 0.5f) {
                    const uint8_t* a = pixelAt(off, static_cast<int>(x), static_cast<int>(y));
                    const uint8_t* b = pixelAt(ground, static_cast<int>(x), static_cast<int>(y));
                    differ += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 40;
                }
            }
            EXPECT_GT(differ, 100) << "the \"?\" vanishes while it blinks off";
        }
        // A press on each "?" (at the middle of its place) opens that topic,
        // the first while it blinks off, the second while it blinks on.
        for (const UIMenu* menu : row) {
            const std::string topic = menu->getName().substr(0, menu->getName().size() - 6);
            const UIWidget& mark = *menu->getWidgets().front();
            const Vec2 at = mark.getScreenPosition();
            SCOPED_TRACE(topic);
            if (menu == row[0] || menu == row[1]) {
                const bool on = menu == row[1];
                ASSERT_TRUE(window.frameUntil([&] { return ui.isBlinkOn(0.5f) == on; }));
            }
            window.click(static_cast<int>(at.x + mark.getSize().x / 2),
                         static_cast<int>(at.y + mark.getSize().y / 2));
            EXPECT_TRUE(menuActive("helpTopic"));
            EXPECT_EQ(getUserVarString("HelpTopic"), topic);
            EXPECT_FALSE(player->hasDestination()) << "a press on a help topic walked the player";
            if (menuActive("helpTopic")) {
                window.key(SDL_SCANCODE_ESCAPE);
            }
            ASSERT_FALSE(menuActive("helpTopic"));
        }
        // Four points above and below the first "?" the press is the world's.
        const UIWidget& first = *row.front()->getWidgets().front();
        const Vec2 at = first.getScreenPosition();
        const ZonePosition home = Client::get().getPlayerPosition();
        for (float y : {at.y - 4.0f, at.y + first.getSize().y + 4.0f}) {
            SCOPED_TRACE(formatString("a press at %.0f, %.0f", at.x + first.getSize().x / 2, y));
            const int before = targetNumber();
            window.click(static_cast<int>(at.x + first.getSize().x / 2), static_cast<int>(y));
            EXPECT_FALSE(menuActive("helpTopic"));
            EXPECT_TRUE(player->hasDestination() || targetNumber() != before)
                << "the press beside the row was lost";
            if (menuActive("helpTopic")) {
                window.key(SDL_SCANCODE_ESCAPE);
            }
            player->setTarget(player, true);
            ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
        }
        // Back beside the giver: the row stands in a corner of the view,
        // and the presses beside it walked the player far off.
        player->setTarget(player, true);
        ASSERT_NO_FATAL_FAILURE(s.walkBack(home));
        const UISettings& settings = ui.getSettings();
        window.click(static_cast<int>(settings.miniMapMaskPosition.x + settings.miniMapMaskSize.x / 2),
                     static_cast<int>(settings.miniMapMaskPosition.y + settings.miniMapMaskSize.y / 2));
        EXPECT_FALSE(player->hasDestination()) << "a click on the mini-map walked the player";

        // Read one by one with their "Read" button, the last place's topic
        // first, then a middle one's, the others, and the first's last (its
        // walk-through read before, so that it leads nowhere): a press on
        // each of those places once empty goes nowhere, also after the
        // world map has hidden the row and shown it again, and when no "?"
        // is left.
        std::vector<const UIMenu*> places = row;
        std::sort(places.begin(), places.end(), [](const UIMenu* a, const UIMenu* b) {
            return a->getPosition().y < b->getPosition().y ||
                   (a->getPosition().y == b->getPosition().y && a->getPosition().x < b->getPosition().x);
        });
        ASSERT_EQ(places.front()->getName(), ui.getStartHelpTopic() + "Button")
            << "a topic stands before the first one offered";
        std::vector<int> walk;
        for (int t = ui.findHelpTopic(ui.getNextHelpTopic(ui.findHelpTopic(ui.getStartHelpTopic()))); t >= 0;
             t = ui.findHelpTopic(ui.getNextHelpTopic(t))) {
            walk.push_back(t);
        }
        for (auto t = walk.rbegin(); t != walk.rend(); ++t) {
            player->setHelpTopicRead(*t);
        }
        const UIMenu* last = places.back();
        const UIMenu* middle = places[places.size() / 2];
        std::vector<const UIMenu*> order{last, middle};
        for (const UIMenu* menu : places) {
            if (menu != last && menu != middle && menu != places.front()) {
                order.push_back(menu);
            }
        }
        order.push_back(places.front());
        for (const UIMenu* menu : order) {
            const std::string topic = menu->getName().substr(0, menu->getName().size() - 6);
            SCOPED_TRACE(topic + " read");
            const UIWidget& mark = *menu->getWidgets().front();
            const Vec2 at = mark.getScreenPosition() + mark.getSize() * 0.5f;
            ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
            window.click(static_cast<int>(at.x), static_cast<int>(at.y));
            ASSERT_TRUE(menuActive("helpTopic"));
            ASSERT_EQ(getUserVarString("HelpTopic"), topic);
            s.clickWidget("helpTopic::Read");
            ASSERT_FALSE(menuActive("helpTopic"));
            ASSERT_FALSE(menu->isActive());
            // Past the moment a place just left stays the "?"'s.
            const double read = ui.getTimeSeconds();
            ASSERT_TRUE(window.frameUntil([&] { return ui.getTimeSeconds() - read > 1.05; }));
            if (menu == last) {
                window.key(SDL_SCANCODE_M);
                ASSERT_EQ(getUserVarString("drawWorldMap"), "1");
                window.key(SDL_SCANCODE_M);
                ASSERT_EQ(getUserVarString("drawWorldMap"), "0");
            }
            if (menu != last && menu != middle && menu != places.front()) {
                continue;
            }
            window.moveTo(static_cast<int>(at.x), static_cast<int>(at.y));
            window.button(static_cast<int>(at.x), static_cast<int>(at.y), true);
            EXPECT_FALSE(player->isMoveButtonHeld()) << "a press on " << topic << "'s empty place walked";
            window.button(static_cast<int>(at.x), static_cast<int>(at.y), false);
            if (menuActive("helpTopic")) {
                // A topic the game offered meanwhile has taken the place.
                EXPECT_NE(getUserVarString("HelpTopic"), topic);
                window.key(SDL_SCANCODE_ESCAPE);
            }
        }
    }

    // ---- Paused by the game menu, the mouse on the mini-map's mark of the
    // widest hover text: its box is drawn below the mark, and "Paused" at
    // the top centre stays in sight. No mark's text offers a click.
    {
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(window.frameUntil([] { return menuActive("PauseMenu") && Client::get().isPaused(); }));
        UISystem& ui = UISystem::get();
        const MiniMap& map = *MiniMap::instance();
        window.frame();
        Vec2 mark{-1.0f, -1.0f};
        float widest = 0.0f;
        for (const MapLabel& label : map.getLabels()) {
            const Vec2 place = map.markerPlace(label);
            const ZonePosition centre = map.getLastCentre();
            ZonePosition at(centre.zone, centre.x + map.getPlacement().x + map.getScale() * place.x,
                            centre.y + map.getPlacement().y + map.getScale() * place.y);
            at.needsNormalizing = false;
            const Vec2 screen = Client::get().worldToScreen(at, true);
            const float width = ui.getDrawing()->layoutText(ui.getDefaultFont(), label.text).x;
            if (width > widest && map.covers(static_cast<int>(screen.x), static_cast<int>(screen.y))) {
                widest = width;
                mark = screen;
            }
        }
        ASSERT_GT(widest, 200.0f) << "no mark on the mini-map with a wide hover text";
        // The map takes a press on a mark: no mark's text offers a click,
        // a person's neither.
        bool person = false;
        for (const MapLabel& label : map.getLabels()) {
            EXPECT_EQ(label.text.find(" click"), std::string::npos) << label.text;
            for (int n = 0; n < GameClient::kEntityCount && !person; ++n) {
                const EntityClient* e = GameClient::get().getEntity(n);
                std::string name;
                if (e && e->isNpc() && e->isShownOnMap(false)) {
                    e->getDisplayName(name, true, true);
                    person = !name.empty() && label.text.find(name) != std::string::npos;
                }
            }
        }
        EXPECT_TRUE(person) << "no person's mark on the mini-map";
        window.moveTo(600, 460);
        const Picture bare = window.stillShot();
        const auto banner = whiteStrokes(bare, 250, 30, 390, 62);
        ASSERT_GT(banner.size(), 40u) << "no \"Paused\" at the top centre";
        window.moveTo(static_cast<int>(mark.x), static_cast<int>(mark.y));
        UITooltip tip;
        ASSERT_TRUE(ui.getTooltip(tip) && tip.below) << "no mini-map hover text at its mark";
        EXPECT_EQ(tip.text.find(" click"), std::string::npos) << tip.text;
        const Picture hovered = window.stillShot();
        const auto over = whiteStrokes(hovered, 250, 30, 390, 62);
        const size_t kept =
            static_cast<size_t>(std::count_if(banner.begin(), banner.end(), [&](const auto& p) {
                return std::find(over.begin(), over.end(), p) != over.end();
            }));
        EXPECT_GE(kept * 10, banner.size() * 9)
            << kept << " of " << banner.size() << " of the banner's strokes";
        // The box's words stand below the mark.
        EXPECT_GT(whiteStrokes(hovered, static_cast<int>(mark.x) - 60, static_cast<int>(mark.y) + 24,
                               static_cast<int>(mark.x) + 60, static_cast<int>(mark.y) + 60)
                      .size(),
                  whiteStrokes(bare, static_cast<int>(mark.x) - 60, static_cast<int>(mark.y) + 24,
                               static_cast<int>(mark.x) + 60, static_cast<int>(mark.y) + 60)
                          .size() +
                      20)
            << "no hover box below the mark";
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("PauseMenu") && !Client::get().isPaused(); }));
    }

    // ---- The quest giver clicked while the player walks fast round it
    // (the button held on the ground ahead), in the frame after the view
    // zoomed: the press goes where the last frame drew the giver, found by
    // its quest mark in that frame's shot, and selects it.
    {
        const EntityClient* person = GameClient::get().getEntity(giver);
        ASSERT_NE(person, nullptr);
        ASSERT_TRUE(person->hasNewQuestForPlayer());
        ASSERT_TRUE(s.talkTo(giver, "QuestNpcMenu")) << window.logTail();
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_FALSE(menuActive("QuestNpcMenu"));
        // A frame's step wider than a person on the screen.
        const int pace = static_cast<int>(player->getMovement());
        server->setStat(PlayerClient::kStatMovement, 2400);
        ASSERT_TRUE(window.frameUntil([&] { return player->getMovement() >= 2400.0f; }));
        // The left button let go at a point, queued for the next frame.
        auto letGo = [](const Vec2& at) {
            SDL_Event up{};
            up.type = SDL_MOUSEBUTTONUP;
            up.button.windowID = SDL_GetWindowID(Platform::get().getWindow());
            up.button.button = SDL_BUTTON_LEFT;
            up.button.state = SDL_RELEASED;
            WindowedGame::windowPoint(static_cast<int>(at.x), static_cast<int>(at.y), up.button.x,
                                      up.button.y);
            Platform::get().handleEvent(up);
        };
        bool clicked = false;
        for (int attempt = 0; attempt < 8 && !clicked; ++attempt) {
            // Round the giver some 160 points away, one way or the other,
            // as far as the view lets the pointer go.
            const Vec2 centre = Client::get().worldToScreen(Client::get().getPlayerPosition(), true);
            const Vec2 them = Client::get().worldToScreen(person->getPosition(), true);
            const float d = std::max(1.0f, std::hypot(centre.x - them.x, centre.y - them.y));
            const Vec2 out{(centre.x - them.x) / d, (centre.y - them.y) / d};
            const float side = attempt % 2 == 0 ? 1.0f : -1.0f;
            const float reach = 160.0f - d;
            const Vec2 way{out.x * reach - out.y * side * 200.0f, out.y * reach + out.x * side * 200.0f};
            Vec2 to{-1.0f, -1.0f};
            for (float k = 1.0f; k > 0.4f && to.x < 0; k -= 0.1f) {
                const Vec2 p{centre.x + way.x * k, centre.y + way.y * k};
                if (p.x > 4 && p.x < 636 && p.y > 140 && p.y < 400 && !underAWindow(p.x, p.y) &&
                    !Client::get().pickEntity(p.x, p.y, nullptr)) {
                    to = p;
                }
            }
            if (to.x < 0) {
                // Elsewhere first.
                ASSERT_TRUE(s.clickFreeGround());
                ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
                continue;
            }
            window.moveTo(static_cast<int>(to.x), static_cast<int>(to.y));
            window.button(static_cast<int>(to.x), static_cast<int>(to.y), true);
            // Three notches of the wheel, taken in the frame of the shot:
            // it is drawn zoomed.
            const ZonePosition before = Client::get().getPlayerPosition();
            SDL_Event wheel{};
            wheel.type = SDL_MOUSEWHEEL;
            wheel.wheel.windowID = SDL_GetWindowID(Platform::get().getWindow());
            wheel.wheel.y = GraphicsSystem::get().getZoom() > 0.9f ? 3 : -3;
            wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            Platform::get().handleEvent(wheel);
            const float zoom = GraphicsSystem::get().getZoom();
            const Picture shot = window.shot();
            ASSERT_NE(GraphicsSystem::get().getZoom(), zoom) << "the wheel did not zoom";
            // Its mark: the one nearest where the frame's camera shows the
            // giver (the graphics' own zoom and slant, not the client's).
            ViewParameters drawnView;
            drawnView.zoom = GraphicsSystem::get().getZoom();
            drawnView.verticalScale = GraphicsSystem::get().getDistanceRatio();
            GraphicsSystem::get().getDrawableSize(drawnView.width, drawnView.height);
            const Vec2 expected = ScreenProjection(Client::get().getCameraCentre(), drawnView)
                                      .screenPositionOf(person->getPosition(), 0.0f);
            Vec2 best{-1.0f, -1.0f};
            for (const Vec2& m : questMarks(shot)) {
                if (std::abs(m.x - expected.x) < 40.0f && m.y < expected.y && m.y > expected.y - 200.0f &&
                    (best.x < 0 || std::abs(m.x - expected.x) < std::abs(best.x - expected.x))) {
                    best = m;
                }
            }
            // Its chest, below the mark, well off the middle of the view;
            // the player walking in the frame of the shot.
            const Vec2 aim{best.x, best.y + 45.0f / drawnView.zoom};
            if (best.x < 0 || aim.x < 4 || aim.x > 636 || aim.y < 40 || aim.y > 400 ||
                underAWindow(aim.x, aim.y) || std::hypot(aim.x - 320.0f, aim.y - 240.0f) < 100.0f ||
                distance(Client::get().getPlayerPosition(), before) < 0.5f) {
                letGo(to);
                window.frame();
                continue;
            }
            letGo(aim);
            window.clickNow(static_cast<int>(aim.x), static_cast<int>(aim.y));
            clicked = true;
            EXPECT_EQ(targetNumber(), giver)
                << "the press at " << aim.x << ", " << aim.y << " did not choose the giver drawn there";
        }
        ASSERT_TRUE(clicked) << "no press on the giver while walking";
        // The view back to its zoom, the walk to its pace.
        GraphicsSystem::get().setZoom(1.0f);
        server->setStat(PlayerClient::kStatMovement, pace);
        ASSERT_TRUE(window.frameUntil([&] { return player->getMovement() == static_cast<float>(pace); }));
    }

    // ---- The giver still selected after a talk (a step away closes its
    // window): a right click on the monster beside the player selects it,
    // and so it does with the player itself selected.
    Actor* beside = nullptr;
    {
        ASSERT_TRUE(s.talkTo(giver, "QuestNpcMenu")) << window.logTail();
        ASSERT_TRUE(s.clickFreeGround());
        ASSERT_TRUE(window.frameUntil([&] { return !player->hasDestination(); }));
        ASSERT_EQ(targetNumber(), giver);
        const ScreenRect own = Client::get().getEntityScreenRect(*player->getServerMirror());
        // Straight below the player on the screen, near enough for the
        // two to overlap there.
        for (float d : {20.0f, 28.0f, 36.0f}) {
            beside = sleepingGoblin(*server, d, -d);
            ASSERT_NE(beside, nullptr);
            const int n = beside->getEntityNumber();
            ASSERT_TRUE(window.frameUntil([&] { return GameClient::get().getEntity(n) != nullptr; }));
            window.frame();
            if (overlaps(Client::get().getEntityScreenRect(*GameClient::get().getEntity(n)), own)) {
                break;
            }
            Game::get().deleteEntity(beside, false);
            ASSERT_TRUE(window.frameUntil([&] { return GameClient::get().getEntity(n) == nullptr; }));
            beside = nullptr;
        }
        ASSERT_NE(beside, nullptr) << "no goblin stands over the player on the screen";
        const EntityClient* foe = GameClient::get().getEntity(beside->getEntityNumber());
        const ScreenRect box = Client::get().getEntityScreenRect(*foe);
        // Its middle, and the point of it nearest the player's middle.
        const float ox = (own.left + own.right) / 2, oy = (own.top + own.bottom) / 2;
        const Vec2 points[] = {
            {(box.left + box.right) / 2, (box.top + box.bottom) / 2},
            {std::clamp(ox, box.left + 1, box.right - 1), std::clamp(oy, box.top + 1, box.bottom - 1)}};
        // With the giver selected the player stays pickable, so only the
        // monster's middle is its own; with itself selected both points are.
        for (const Vec2& p : points) {
            for (EntityClient* selected : {GameClient::get().getEntity(giver),
                                           static_cast<EntityClient*>(player), player->getServerMirror()}) {
                if (&p != &points[0] && selected->getEntityNumber() == giver) {
                    continue;
                }
                SCOPED_TRACE(formatString("right click at %.0f, %.0f with %d selected", p.x, p.y,
                                          selected->getEntityNumber()));
                player->setTarget(selected, true);
                window.clickNow(static_cast<int>(p.x), static_cast<int>(p.y), SDL_BUTTON_RIGHT);
                EXPECT_EQ(targetNumber(), beside->getEntityNumber());
            }
        }
    }

    // ---- Tab: a foe a few steps away, with the giver selected and with
    // the inventory or the quest log open.
    Actor* further = sleepingGoblin(*server, 150.0f, 90.0f);
    ASSERT_NE(further, nullptr);
    ASSERT_TRUE(window.frameUntil([&] {
        const EntityClient* e = GameClient::get().getEntity(further->getEntityNumber());
        return e && e->getMouseAction(true, false) == PlayerClient::kActionAttack;
    }));
    for (SDL_Scancode open : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_I, SDL_SCANCODE_Q}) {
        SCOPED_TRACE(formatString("window key %d", static_cast<int>(open)));
        if (open != SDL_SCANCODE_UNKNOWN) {
            window.key(open);
        }
        player->setTarget(GameClient::get().getEntity(giver), true);
        window.key(SDL_SCANCODE_TAB);
        const int now = targetNumber();
        EXPECT_TRUE(now == beside->getEntityNumber() || now == further->getEntityNumber())
            << "Tab chose " << now;
        if (open != SDL_SCANCODE_UNKNOWN) {
            window.key(open);
        }
    }

    // ---- Firebolt, dragged from the skills page to the hot bar, cast with
    // its key at the monster beside the player over the effect of a blow
    // there: the monster is hurt, and nothing says "Can't see".
    {
        window.key(SDL_SCANCODE_K);
        ASSERT_TRUE(menuActive("Skills"));
        UISkillSlot* bolt = nullptr;
        ASSERT_TRUE(window.frameUntil([&] {
            for (const auto& w : UISystem::get().findMenu("SkillsTree0")->getWidgets()) {
                auto* slot = dynamic_cast<UISkillSlot*>(w.get());
                if (slot && slot->isVisible() && slot->getSkill() &&
                    slot->getSkill()->getDefinition()->name == "MageFirebolt") {
                    bolt = slot;
                }
            }
            return bolt != nullptr;
        })) << "no Firebolt on the first page";
        for (const UIWidget* w :
             {static_cast<const UIWidget*>(bolt), static_cast<const UIWidget*>(widget("HotBar::Use1"))}) {
            const Vec2 at = w->getScreenPosition();
            window.click(static_cast<int>(at.x + w->getSize().x / 2),
                         static_cast<int>(at.y + w->getSize().y / 2));
        }
        window.key(SDL_SCANCODE_K);
        ASSERT_EQ(player->getHotkey(1).values[0], 1) << "no skill on the second place";
        const EntityClient* foe = GameClient::get().getEntity(beside->getEntityNumber());
        const ScreenRect box = Client::get().getEntityScreenRect(*foe);
        window.clickNow(static_cast<int>((box.left + box.right) / 2),
                        static_cast<int>((box.top + box.bottom) / 2), SDL_BUTTON_RIGHT);
        ASSERT_EQ(targetNumber(), beside->getEntityNumber());
        ASSERT_LE(server->distanceToEntity(beside, true), 96.0f) << "the monster is not at melee range";
        ASSERT_NE(Game::get().spawnEntity("EffectNormalHit", beside->getPosition(), 5.0f), nullptr);
        const int health = beside->getHealth();
        window.key(SDL_SCANCODE_2);
        EXPECT_TRUE(window.frameUntil([&] { return beside->getHealth() < health || logged("Can't see"); }));
        EXPECT_FALSE(logged("Can't see"));
        EXPECT_LT(beside->getHealth(), health) << "the bolt did not hurt the monster";
    }

    // ---- The monster beside hides while the player strikes it: the blow
    // says why it cannot land.
    {
        ASSERT_GT(beside->getHealth(), 0);
        const EntityClient* foe = GameClient::get().getEntity(beside->getEntityNumber());
        ASSERT_TRUE(window.frameUntil([&] {
            if (server->getAction() == Player::ActionAttack) {
                return true;
            }
            const ScreenRect box = Client::get().getEntityScreenRect(*foe);
            window.clickNow(static_cast<int>((box.left + box.right) / 2),
                            static_cast<int>((box.top + box.bottom) / 2));
            return server->getAction() == Player::ActionAttack;
        })) << "no blow asked for";
        ASSERT_EQ(targetNumber(), beside->getEntityNumber());
        EXPECT_FALSE(logged("Can't see"));
        beside->setFlags(beside->getFlags() | EntityBase::kFlagHidden);
        EXPECT_TRUE(window.frameUntil([&] { return logged("Can't see"); })) << window.logTail();
    }

    // ---- A pedestal at the house opens the house's window, and the hover
    // text of an empty guard place says where a guard comes from.
    {
        const Covenant* own = server->getCovenant();
        const Entity* pedestal = own ? own->getPedestal(0) : nullptr;
        ASSERT_NE(pedestal, nullptr);
        ASSERT_TRUE(s.talkTo(pedestal->getEntityNumber(), "House")) << window.logTail();
        const UIWidget* place = widget("House::Guard0");
        ASSERT_NE(place, nullptr);
        const Vec2 at = place->getScreenPosition();
        window.moveTo(static_cast<int>(at.x + place->getSize().x / 2),
                      static_cast<int>(at.y + place->getSize().y / 2));
        UITooltip tip;
        ASSERT_TRUE(UISystem::get().getTooltip(tip)) << "no hover text over the empty guard place";
        const std::string said = Localization::get().translateCopy(tip.text);
        EXPECT_NE(said.find("guard contract from the Guard in town"), std::string::npos) << said;
        window.key(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(window.frameUntil([] { return !menuActive("House"); }));
    }

    // ---- Coins dropped behind the mage show on the town's grey floor: a
    // pile of gold where the client places them, none there before.
    {
        ZonePosition at = server->getPosition();
        at.x -= 120.0f;
        at.y -= 60.0f;
        const auto goldIn = [](const Picture& shot, const ScreenRect& box) {
            int gold = 0;
            const int x0 = std::max(0, static_cast<int>(box.left * shot.width / 640));
            const int x1 = std::min(shot.width, static_cast<int>(box.right * shot.width / 640));
            const int y0 = std::max(0, static_cast<int>(box.top * shot.height / 480));
            const int y1 = std::min(shot.height, static_cast<int>(box.bottom * shot.height / 480));
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const uint8_t* c = shot.at(x, y);
                    gold += c[0] > 180 && c[1] > 130 && c[2] < 110 && c[0] > c[2] + 100 ? 1 : 0;
                }
            }
            return gold;
        };
        window.moveTo(2, 2);
        const Picture bare = window.shot();
        ASSERT_NE(SpawnSystem::get().dropRandomItemAt(Database::get().findEntry("Money"), at), nullptr);
        const EntityClient* coins = nullptr;
        ASSERT_TRUE(window.frameUntil([&] {
            coins = nullptr;
            for (int n = 0; n < GameClient::kEntityCount; ++n) {
                const EntityClient* e = GameClient::get().getEntity(n);
                if (e && e->getType() == static_cast<int>(DatabaseEntryType::Money) &&
                    ZonePosition::distanceTo(e->getPosition(), at) < 64.0f) {
                    coins = e;
                }
            }
            return coins != nullptr;
        })) << "no coins on the client";
        ASSERT_TRUE(window.waitForLoads()) << "the coins' model";
        const Picture shown = window.shot();
        const ScreenRect box = Client::get().getEntityScreenRect(*coins);
        EXPECT_GT(goldIn(shown, box), goldIn(bare, box) + 20)
            << "no gold drawn at " << box.left << ", " << box.top << " - " << box.right << ", " << box.bottom;
    }
}

} // namespace
