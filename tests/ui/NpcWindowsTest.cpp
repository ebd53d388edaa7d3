// Talking to people in the headless program on the shipped menus with the
// real server: a click on the person opens its windows, their buttons reach
// the server, and the windows go again as a player expects.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/EntityClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorCodes.h"
#include "engine/data/Database.h"
#include "engine/data/Localization.h"
#include "engine/resources/ModelResource.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "game/entities/Actor.h"
#include "game/entities/Player.h"
#include "game/quests/Quest.h"
#include "game/skills/SkillBase.h"
#include "game/skills/SkillListBase.h"
#include "game/world/Game.h"
#include "game/world/SpawnSystem.h"
#include "support/DrawnEntityMirror.h"
#include "support/HeadlessMenus.h"
#include "ui/UISystem.h"
#include "ui/menus/UIMenu.h"
#include "ui/widgets/UISkillSlotRecruit.h"
#include "ui/widgets/UIWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// How far from where a mirror stands the middle of its drawn figure lies:
// its meshes skinned on the pose of the frame drawn, turned as it faces.
float drawnOffset(const EntityClient& e)
{
    const std::vector<Vec3> vertices = drawnVertices(e, e.getAnimationTime());
    if (vertices.empty()) {
        return -1.0f;
    }
    Vec3 sum;
    for (const Vec3& p : vertices) {
        sum += p;
    }
    const float count = static_cast<float>(vertices.size());
    return std::hypot(sum.x / count, sum.y / count);
}

class NpcWindows : public HeadlessMenus {
protected:
    // Through the client, as a window's mouse gives it.
    void clickThroughClient(const std::string& fullName)
    {
        UIWidget* widget = ui->findWidget(fullName);
        ASSERT_NE(widget, nullptr) << fullName;
        ASSERT_TRUE(widget->isVisible()) << fullName;
        const Vec2 at = widget->getScreenPosition();
        const int x = static_cast<int>(at.x + widget->getSize().x / 2.0f);
        const int y = static_cast<int>(at.y + widget->getSize().y / 2.0f);
        Client::get().onButtonPress(0, true, x, y);
        Client::get().onButtonPress(0, false, x, y);
    }
    // On the stack or shown: the talking windows have no widgets of their own.
    bool menuActive(const char* name) const
    {
        UIMenu* menu = ui->findMenu(name);
        return menu && menu->isActive();
    }
    std::string stack() const
    {
        std::string names;
        for (const UIMenu* m : ui->getMenuStack()) {
            names += m->getName() + " ";
        }
        return names;
    }

    // A left click on the screen point where the client picks the entity,
    // searched around its projected feet, as the mouse gives it.
    void clickEntity(int number)
    {
        Client& client = Client::get();
        const EntityClient* entity = GameClient::get().getEntity(number);
        ASSERT_NE(entity, nullptr) << "no mirror of " << number;
        const Vec2 feet = client.worldToScreen(entity->getPosition(), true);
        const PlayerClient* player = client.getLocalPlayer();
        // The mouse gives whole points: the one picked is the one pressed.
        for (int dy = -40; dy <= 8; dy += 2) {
            for (int dx = -16; dx <= 16; dx += 2) {
                const int x = static_cast<int>(feet.x) + dx, y = static_cast<int>(feet.y) + dy;
                if (client.pickEntity(static_cast<float>(x), static_cast<float>(y),
                                      player->pickExclusion()) == entity) {
                    client.onButtonPress(0, true, x, y);
                    client.onButtonPress(0, false, x, y);
                    return;
                }
            }
        }
        FAIL() << "no screen point picks entity " << number;
    }

    void newCharacter()
    {
        HeadlessMenus::newCharacter();
        player = Game::instance()->getFirstPlayer();
        ASSERT_NE(player, nullptr);
    }

    // Save and exit, then the main menu's Continue, as a player resumes.
    void saveExitAndContinue()
    {
        Application::runConsoleLine("saveAndExit");
        ASSERT_TRUE(frameUntil([&] { return menuActive("Main"); }));
        click("Main::Continue");
        ASSERT_TRUE(frameUntil([] { return Client::get().isJoined() && Client::get().getLocalPlayer(); }));
        player = Game::instance()->getFirstPlayer();
        ASSERT_NE(player, nullptr);
    }

    // A wandering recruit on free ground a few steps from the player: of a
    // random class at level 1, or of the type and level given, made as the
    // server makes one.
    Actor* wanderer(const MonsterType* type = nullptr, int level = 1)
    {
        Game* game = Game::instance();
        SpawnSystem* spawns = SpawnSystem::instance();
        const int zone = player->getPosition().zone;
        Actor* actor = type ? spawns->spawnMonster(type, zone, MonsterRarity::Normal, level)
                            : spawns->spawnPotentialRecruit(zone, 1);
        if (actor && type) {
            actor->addStatusEffect(Database::get().findEntry("EnhancementRecruitBasic"), nullptr, level);
        }
        if (!actor) {
            return nullptr;
        }
        ZonePosition at = player->getPosition();
        at.addOffset(90.0f, 40.0f);
        ZonePosition spot;
        game->findFreeSpotNear(at, 5, spot, actor, true);
        actor->setPosition(spot);
        actor->setSecondaryPosition(spot);
        if (game->addEntity(actor) < 0) {
            delete actor;
            return nullptr;
        }
        return actor;
    }

    // The first town person the test takes, by its mirror.
    static int person(const std::function<bool(const EntityClient&)>& which)
    {
        for (int number = 0; number < GameClient::kEntityCount; ++number) {
            const EntityClient* e = GameClient::get().getEntity(number);
            if (e && !e->isDead() && e->getCovenantIndex() < 0 && which(*e)) {
                return number;
            }
        }
        return -1;
    }
    // The server puts the player on free ground beside the person, so that
    // the person is on screen to be clicked.
    void standBeside(int number)
    {
        Game* game = Game::instance();
        const Entity* entity = game->getEntity(number);
        ASSERT_NE(entity, nullptr);
        ZonePosition at = entity->getPosition();
        at.addOffset(-60.0f, 60.0f);
        ZonePosition spot;
        game->findFreeSpotNear(at, 5, spot, player, true);
        player->warp(spot);
        ASSERT_TRUE(frameUntil([&] {
            const ZonePosition seen = Client::get().getPlayerPosition();
            return seen.zone == spot.zone && std::abs(seen.x - spot.x) < 4.0f &&
                   std::abs(seen.y - spot.y) < 4.0f;
        }));
    }
    static void pressEscape()
    {
        Client::get().onKeyPress(kEscape, true, false);
        Client::get().onKeyPress(kEscape, false, false);
    }
    static constexpr int kEscape = 1;

    Player* player = nullptr;
};

} // namespace

// One who would join: a click opens its recruit window beside its talk,
// showing each of its skills at the level the server gives it, for every
// recruit class, new and a few levels on. "To the covenant" takes the last
// in on the server, and it stays a member, with its skill levels, over Save
// and exit and Continue.
TEST_F(NpcWindows, AClickOnAWouldBeRecruitOpensItsWindowAndTakesItIn)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    Covenant* own = player->getCovenant();
    ASSERT_NE(own, nullptr);
    const GameData& data = GameData::get();
    Actor* recruit = nullptr;
    for (const std::string& name : data.rules().recruitMonsterTypes) {
        for (int level : {1, 5}) {
            SCOPED_TRACE(name + " of level " + std::to_string(level));
            if (recruit) {
                pressEscape();
                step();
                ASSERT_FALSE(menuActive("Recruit")) << stack();
                recruit->scheduleDelete(0.0f);
            }
            recruit = wanderer(data.findMonsterType(name), level);
            ASSERT_NE(recruit, nullptr);
            const int number = recruit->getEntityNumber();
            ASSERT_TRUE(frameUntil([&] { return GameClient::get().getEntity(number) != nullptr; }));

            ASSERT_NO_FATAL_FAILURE(clickEntity(number));
            ASSERT_TRUE(frameUntil([&] { return menuActive("NpcPotentialRecruitMenu"); })) << stack();
            EXPECT_TRUE(menuActive("Recruit"));
            EXPECT_TRUE(menuActive("NpcChat"));
            EXPECT_EQ(Client::get().getLocalPlayer()->action, 24);

            // Its required skill and two chosen ones; the places after them
            // stay empty. A level-5 recruit has spent points on one of them.
            const std::vector<SkillBase*>& skills = recruit->getSkillList()->getSkills();
            ASSERT_EQ(skills.size(), 3u);
            int pointsSpent = 0;
            for (size_t n = 0; n <= skills.size(); ++n) {
                auto* slot =
                    dynamic_cast<UISkillSlotRecruit*>(ui->findWidget("Recruit::Skill" + std::to_string(n)));
                ASSERT_NE(slot, nullptr) << n;
                if (n == skills.size()) {
                    EXPECT_EQ(slot->getDefinition(), nullptr);
                    break;
                }
                EXPECT_EQ(slot->getDefinition(), skills[n]->getDefinition()) << n;
                EXPECT_EQ(slot->getLevel(), skills[n]->getLevel()) << n;
                pointsSpent += n > 0 ? skills[n]->getLevel() : 0;
            }
            EXPECT_EQ(pointsSpent > 0, level > 1);
        }
    }

    const int before = own->getRecruitCount();
    clickThroughClient("Recruit::ToCovenant");
    ASSERT_TRUE(frameUntil([&] { return own->isMember(recruit); }));
    EXPECT_EQ(own->getRecruitCount(), before + 1);
    // The window answers: it goes once the person is the covenant's.
    EXPECT_TRUE(frameUntil([&] { return !menuActive("NpcPotentialRecruitMenu") && !menuActive("Recruit"); }))
        << stack();

    // "Join party" by its button: she follows the player, the window goes,
    // and the party's first row names her with her health, on no window.
    {
        Actor* joining = wanderer();
        ASSERT_NE(joining, nullptr);
        const int number = joining->getEntityNumber();
        ASSERT_TRUE(frameUntil([&] { return GameClient::get().getEntity(number) != nullptr; }));
        if (menuActive("Recruit")) {
            pressEscape();
            ASSERT_TRUE(frameUntil([&] { return !menuActive("Recruit"); })) << stack();
        }
        // She wanders: through her walk her figure is drawn where she stands
        // (it ran ahead and jumped back at each step), and a click on it as
        // she walks reaches her.
        ZonePosition from = joining->getPosition();
        int walked = 0;
        ASSERT_TRUE(frameUntil([&] {
            if (!joining->isMoving()) {
                ZonePosition to = from;
                to.addOffset(walked % 2 ? 160.0f : -160.0f, 0.0f);
                joining->moveAlongPathTo(to);
                from = joining->getPosition();
            }
            const EntityClient* e = GameClient::get().getEntity(number);
            const ModelAnimation* playing =
                e && e->getModel() ? e->getModel()->getAnimation(e->getAnimation()) : nullptr;
            if (playing && playing->name == "walk") {
                const float offset = drawnOffset(*e);
                EXPECT_GE(offset, 0.0f);
                EXPECT_LT(offset, 8.0f)
                    << "drawn that far from where she stands, at frame " << e->getAnimationTime();
                ++walked;
            }
            return walked >= 40;
        })) << "she never walked";
        ASSERT_TRUE(joining->isMoving());
        ASSERT_NO_FATAL_FAILURE(clickEntity(number));
        ASSERT_TRUE(frameUntil([&] {
            return menuActive("Recruit") &&
                   Client::get().getLocalPlayer()->getTargetEntityNumber(false) == number;
        })) << stack();
        clickThroughClient("Recruit::ToParty");
        ASSERT_TRUE(frameUntil([&] { return joining->getLeader() == player && own->isMember(joining); }));
        EXPECT_TRUE(frameUntil([&] {
            return !menuActive("NpcPotentialRecruitMenu") && !menuActive("Recruit");
        })) << "the window stays after Join party: "
            << stack();
        EXPECT_TRUE(frameUntil([&] {
            const std::vector<std::string>& log = Client::get().getMessageLog();
            return std::any_of(log.begin(), log.end(), [](const std::string& line) {
                return Localization::get().translateCopy(line).find("joins your party.") != std::string::npos;
            });
        })) << "nothing says she joined";
        UIWidget* row = ui->findWidget("Status::Party0");
        UIWidget* health = ui->findWidget("Status::Party0Health");
        ASSERT_TRUE(row && health);
        ASSERT_TRUE(frameUntil([&] {
            return row->isVisible() && health->isVisible() && row->getEntity() &&
                   row->getEntity()->getEntityNumber() == number;
        })) << "no party row for her";
        const Vec2 middle = row->getScreenPosition() + row->getSize() * 0.5f;
        for (const UIMenu* menu : ui->getDrawnMenus()) {
            if (menu->getName() != "Status") {
                for (const auto& widget : menu->getWidgets()) {
                    EXPECT_FALSE(widget->isVisible() && widget->containsPoint(middle.x, middle.y))
                        << menu->getName() << " lies over her row";
                }
            }
        }
    }

    // Save and exit, then Continue: the member comes back with its skills
    // at the levels it had.
    std::vector<std::pair<const SkillDefinition*, int>> kept;
    for (const SkillBase* skill : recruit->getSkillList()->getSkills()) {
        kept.emplace_back(skill->getDefinition(), skill->getLevel());
    }
    int slot = -1;
    for (int i = 0; i < own->getRecruitSlotCount(); ++i) {
        slot = own->getRecruitActor(i) == recruit ? i : slot;
    }
    ASSERT_GE(slot, 0);
    // The client writes the character's files from its mirrors: the member
    // reaches them with the next state message.
    ASSERT_TRUE(frameUntil([&] {
        const PlayerCovenantClient* mirror = Client::get().getPlayerCovenant();
        return mirror && mirror->findRecruitSlot(recruit->getEntityNumber()) == slot;
    }));
    ASSERT_NO_FATAL_FAILURE(saveExitAndContinue());
    const Actor* back = player->getCovenant() ? player->getCovenant()->getRecruitActor(slot) : nullptr;
    ASSERT_NE(back, nullptr) << "the member did not come back";
    std::vector<std::pair<const SkillDefinition*, int>> restored;
    for (const SkillBase* skill : back->getSkillList()->getSkills()) {
        restored.emplace_back(skill->getDefinition(), skill->getLevel());
    }
    EXPECT_EQ(restored, kept);
}

// A monster selected shows its rank once at the top of the screen: in the
// name for a champion and an elite, under it for the others.
TEST_F(NpcWindows, ASelectedMonstersRankIsSaidOnce)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    const MonsterType* scout = GameData::get().findMonsterType("GoblinScout");
    ASSERT_NE(scout, nullptr);
    const struct {
        MonsterRarity rarity;
        const char* rank;
    } rows[] = {{MonsterRarity::Common, "Champion"}, {MonsterRarity::Rare, "Elite"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rank);
        Actor* monster = SpawnSystem::get().spawnMonster(scout, player->getPosition().zone, row.rarity, 1);
        ASSERT_NE(monster, nullptr);
        ZonePosition at = player->getPosition();
        at.addOffset(200.0f, 0.0f);
        monster->setPosition(at);
        monster->setSecondaryPosition(at);
        ASSERT_GE(Game::instance()->addEntity(monster), 0);
        const int number = monster->getEntityNumber();
        ASSERT_TRUE(frameUntil([&] { return GameClient::get().getEntity(number) != nullptr; }));
        Client::get().getLocalPlayer()->selectEntity(GameClient::get().getEntity(number));
        step();
        int said = 0;
        std::string texts;
        for (const auto& widget : ui->findMenu("Status")->getWidgets()) {
            if (!widget->isVisible()) {
                continue;
            }
            widget->prepareDraw();
            const std::string text =
                stripColorCodesCopy(Localization::get().translateCopy(widget->getTextValue()));
            for (size_t at = text.find(row.rank); at != std::string::npos; at = text.find(row.rank, at + 1)) {
                ++said;
            }
            texts += text + " | ";
        }
        EXPECT_EQ(said, 1) << texts;
        monster->setHealth(0);
        Game::instance()->deleteEntity(monster, false);
    }
}

// Escape over a quest giver's talk and quests ends the talk: the windows go
// and the game is not paused. With no talk open it opens the pause menu.
TEST_F(NpcWindows, EscapeClosesAQuestGiversWindowsInsteadOfPausing)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    const int giver = person([](const EntityClient& e) {
        return e.talks() && e.givesQuests() && !e.isVendor() && e.getMouseAction(true, false) == 24;
    });
    ASSERT_GE(giver, 0) << "no quest giver in the town";
    ASSERT_NO_FATAL_FAILURE(standBeside(giver));
    ASSERT_NO_FATAL_FAILURE(clickEntity(giver));
    ASSERT_TRUE(frameUntil([&] { return menuActive("QuestNpcMenu"); })) << stack();
    EXPECT_TRUE(menuShown("NpcChat"));
    EXPECT_TRUE(menuShown("GetQuest"));
    // The first words are the giver's introduction; "Who are you?" has it
    // again, which a second talk would not.
    const auto introduced = [] { return GameClient::get().getNpcChatText().rfind("$$NpcIntro", 0) == 0; };
    ASSERT_TRUE(frameUntil(introduced)) << GameClient::get().getNpcChatText();
    click("NpcChat::Introduce");
    EXPECT_TRUE(GameClient::get().getNpcChatText().empty());
    EXPECT_TRUE(frameUntil(introduced)) << GameClient::get().getNpcChatText();

    pressEscape();
    step();
    EXPECT_FALSE(menuActive("QuestNpcMenu")) << stack();
    EXPECT_FALSE(menuShown("NpcChat"));
    EXPECT_FALSE(menuShown("GetQuest"));
    EXPECT_FALSE(menuActive("PauseMenu")) << stack();
    EXPECT_EQ(Client::get().getLocalPlayer()->action, 0);

    pressEscape();
    step();
    EXPECT_TRUE(menuActive("PauseMenu")) << stack();
    pressEscape();
    step();

    // After Save and exit and Continue the giver and the tutor know the
    // player: the giver's first words are no introduction.
    const NpcType giverType = static_cast<NpcType>(GameClient::get().getEntity(giver)->getNpcType());
    Actor* tutor = Game::instance()->getTutor();
    ASSERT_NE(tutor, nullptr) << "a new character has a tutor";
    tutor->introGiven = true; // as a talk to him sets it
    ASSERT_NO_FATAL_FAILURE(saveExitAndContinue());
    ASSERT_NE(Game::instance()->getTutor(), nullptr);
    EXPECT_TRUE(Game::instance()->getTutor()->introGiven);
    const Actor* again = Game::instance()->getTownNpc(toIndex(giverType));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(frameUntil([&] { return GameClient::get().getEntity(again->getEntityNumber()) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(standBeside(again->getEntityNumber()));
    GameClient::get().setNpcChatText("");
    ASSERT_NO_FATAL_FAILURE(clickEntity(again->getEntityNumber()));
    ASSERT_TRUE(frameUntil([] { return !GameClient::get().getNpcChatText().empty(); })) << stack();
    EXPECT_FALSE(introduced()) << GameClient::get().getNpcChatText();
}

// A merchant's goods come with the inventory; its Close, or Escape, takes
// both away again, so nothing is left over the middle of the screen.
TEST_F(NpcWindows, AMerchantsCloseTakesItsGoodsAndTheInventoryAway)
{
    ASSERT_NO_FATAL_FAILURE(newCharacter());
    const int merchant = person([](const EntityClient& e) {
        return e.isVendor() && e.talks() && e.getMouseAction(true, false) == 22;
    });
    ASSERT_GE(merchant, 0) << "no merchant in the town";
    ASSERT_NO_FATAL_FAILURE(standBeside(merchant));
    auto openGoods = [&] {
        ASSERT_NO_FATAL_FAILURE(clickEntity(merchant));
        ASSERT_TRUE(frameUntil([&] {
            return menuActive("VendorMenu") || menuActive("VendorMenuWithQuests");
        })) << stack();
        click(menuActive("VendorMenu") ? "VendorMenu::BuyAndSell" : "VendorMenuWithQuests::BuyAndSell");
        ASSERT_TRUE(frameUntil([&] { return menuActive("Buy-sell"); })) << stack();
        EXPECT_TRUE(menuShown("Vendor"));
        EXPECT_TRUE(menuShown("Inventory"));
    };
    ASSERT_NO_FATAL_FAILURE(openGoods());
    clickThroughClient("Vendor::Close");
    step();
    EXPECT_FALSE(menuActive("Buy-sell")) << stack();
    EXPECT_FALSE(menuShown("Vendor"));
    EXPECT_FALSE(menuShown("Inventory"));

    ASSERT_NO_FATAL_FAILURE(openGoods());
    pressEscape();
    step();
    EXPECT_FALSE(menuActive("Buy-sell")) << stack();
    EXPECT_FALSE(menuShown("Vendor"));
    EXPECT_FALSE(menuShown("Inventory"));
    EXPECT_FALSE(menuActive("PauseMenu")) << stack();

    // Carried off, the merchant is named in the news by its trade in words.
    auto* taken = dynamic_cast<Actor*>(Game::instance()->getEntity(merchant));
    ASSERT_NE(taken, nullptr);
    Quest kidnapping;
    kidnapping.setup(5, Game::instance()->getClock(), 777, toIndex(QuestType::Kidnapping), 0);
    kidnapping.questNpc = taken;
    kidnapping.monsterType = GameData::get().findMonsterType("GoblinScout");
    Client::get().clearMessageLog();
    kidnapping.announce();
    kidnapping.questNpc = nullptr;
    std::string news;
    const bool told = frameUntil([&] {
        for (const std::string& line : Client::get().getMessageLog()) {
            const std::string shown = stripColorCodesCopy(Localization::get().translateCopy(line));
            if (shown.find(" has carried off ") != std::string::npos) {
                news = shown;
            }
        }
        return !news.empty();
    });
    ASSERT_TRUE(told);
    const std::string trade =
        Localization::get().translateCopy("$$NpcType" + getNpcTypeName(taken->getNpcType()) + "$$");
    EXPECT_NE(news.find(" has carried off " + taken->getName() + " (" + trade + ")!"), std::string::npos)
        << news;
    EXPECT_EQ(news.find('$'), std::string::npos) << news;
}
