// The description of a Recruit quest names the computer covenant nearest to
// taking the recruit, as the server's covenant sections tell the client; the
// reward a description names is what the hand-in pays.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/StateMessage.h"
#include "client/mirrors/CovenantClient.h"
#include "client/mirrors/QuestClient.h"
#include "client/player/PlayerClient.h"
#include "engine/core/ByteBuffer.h"
#include "engine/core/StringUtil.h"
#include "game/definitions/GameData.h"
#include "game/entities/Player.h"
#include "game/quests/QuestDefinition.h"
#include "support/HeadlessServer.h"
#include "support/TestCovenant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A covenant whose recruit quest stands at a kill count the test sets.
class HuntingCovenant : public TestCovenant {
public:
    int getQuestState() const override { return kills; }
    int kills = 0;
};

} // namespace

TEST(QuestDescription, ARecruitQuestNamesTheCovenantWithTheMostKills)
{
    HeadlessServer server;
    Game& game = *server.game;
    std::vector<HuntingCovenant*> hunters;
    for (const char* definition : {"Human", "Ironbound", "Thornveil"}) {
        auto covenant = std::make_unique<HuntingCovenant>();
        covenant->setDefinitionByName(definition);
        hunters.push_back(covenant.get());
        game.addCovenant(std::move(covenant));
    }
    Client client;
    GameClient::registerCommands();
    ASSERT_TRUE(client.startGame(false));
    PlayerClient* player = client.getLocalPlayer();
    QuestClient& quest = *player->quests[0];
    quest.type = toIndex(QuestType::Recruit);
    quest.level = 1;
    quest.goal = 5;
    quest.definition = GameData::get().getQuestDefinition(quest.type);
    ASSERT_NE(quest.definition, nullptr);

    // Each covenant's section as the server writes it, read as the client does.
    auto send = [&](std::vector<int> kills) {
        StateMessage state;
        for (size_t i = 0; i < hunters.size(); ++i) {
            hunters[i]->kills = kills[i];
            ByteBuffer out;
            hunters[i]->writeUpdate(out);
            ByteBuffer in(out.data(), out.size());
            CovenantSection section;
            std::string field;
            EXPECT_TRUE(
                CovenantClient::parseSection(in, static_cast<uint32_t>(hunters.size()), section, field))
                << field;
            state.game.covenants.push_back(section);
        }
        GameClient::get().readStateUpdate(state);
    };
    auto line = [](int index, int count) {
        return "Leading enemy covenant: " + GameClient::get().getColoredCovenantName(index) + " with " +
               std::to_string(count) + (count == 1 ? " kill\n" : " kills\n");
    };
    auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };

    send({0, 0, 0});
    const std::string plain = player->getQuestSlotDescription(0);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.find("Leading enemy covenant"), std::string::npos);

    const struct {
        std::vector<int> kills;
        int leader;
        int count;
    } rows[] = {{{0, 1, 0}, 1, 1}, {{0, 1, 3}, 2, 3}, {{0, 2, 2}, 1, 2}};
    for (const auto& row : rows) {
        send(row.kills);
        const std::string text = player->getQuestSlotDescription(0);
        ASSERT_FALSE(GameClient::get().getColoredCovenantName(row.leader).empty());
        EXPECT_TRUE(endsWith(text, line(row.leader, row.count))) << text;
        EXPECT_EQ(text.substr(0, plain.size()), plain);
    }

    // Another type of quest has no such line.
    quest.type = toIndex(QuestType::KillMonsters);
    quest.definition = GameData::get().getQuestDefinition(quest.type);
    EXPECT_EQ(player->getQuestSlotDescription(0).find("Leading enemy covenant"), std::string::npos);
    GameClient::destroy();
}

// The experience an offer names is what the hand-in pays at the character's
// level then, and the offer and the log both say that it falls as the
// character rises, to how much from the quest's level on: a log read after
// levels gained names less than the offer did, and says why. A quest handed
// in to a person names the person without an article.
TEST(QuestDescription, TheRewardNamedIsTheRewardPaid)
{
    HeadlessServer server;
    Game& game = *server.game;
    Player* hero = addAldricLeading(game);
    ASSERT_NE(hero, nullptr);
    Client client;
    GameClient::registerCommands();
    ASSERT_TRUE(client.startGame(false));
    PlayerClient* player = client.getLocalPlayer();
    QuestClient& quest = *player->quests[0];
    quest.type = toIndex(QuestType::Delivery);
    quest.definition = GameData::get().getQuestDefinition(quest.type);
    ASSERT_NE(quest.definition, nullptr);
    ASSERT_TRUE(quest.definition->returnToSpecificNpc);
    quest.level = 5;
    quest.goal = 1;
    quest.npcName = "Thermund";
    const int levelStat = toIndex(CharacterStat::Level);
    auto named = [](const std::string& text) {
        const size_t at = text.find("Reward: ");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 8);
    };
    const struct {
        int xpReward;
        int playerLevel;
        bool falls; // the note that the XP falls as the character rises
    } rows[] = {{290, 2, true}, {29, 5, true}, {29, 2, true}, {566, 7, true}, {1, 5, false}}; // 1: pays 0
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.xpReward << " XP at level " << row.playerLevel);
        quest.xpReward = row.xpReward;
        player->stats.set(levelStat, row.playerLevel);
        const std::string text = player->getQuestSlotDescription(0);
        hero->setStat(levelStat, row.playerLevel);
        const int paid = hero->awardExperience(quest.level, 2, static_cast<float>(row.xpReward) / 100.0f);
        EXPECT_EQ(named(text), paid > 0 ? paid : -1) << text; // no reward line for nothing
        const size_t note = text.find("it falls as you rise, to ");
        EXPECT_EQ(note != std::string::npos, row.falls) << text;
        if (note != std::string::npos) {
            hero->setStat(levelStat, quest.level);
            const int atQuestLevel =
                hero->awardExperience(quest.level, 2, static_cast<float>(row.xpReward) / 100.0f);
            EXPECT_EQ(std::atoi(text.c_str() + note + 25), atQuestLevel) << text;
            EXPECT_EQ(atQuestLevel < paid, row.playerLevel < quest.level) << text;
            EXPECT_NE(text.find(formatString(" XP from level %d on.", quest.level)), std::string::npos)
                << text;
        }
        EXPECT_NE(text.find("Talk to Thermund in "), std::string::npos) << text;
    }
    // A quest of the first level pays every character alike: no such note.
    quest.level = 1;
    quest.xpReward = 290;
    player->stats.set(levelStat, 1);
    EXPECT_EQ(player->getQuestSlotDescription(0).find("it falls as you rise"), std::string::npos);
    quest.level = 5;

    // The title marks "(here)" in the quest's own area only, whatever the
    // character's level.
    const std::string here = "$$QuestTitlePlayerInQuestLevel$$";
    quest.targetLevel = 3;
    quest.secondTargetLevel = 5;
    const struct {
        int zone;
        int characterLevel;
        bool marked;
    } places[] = {{3, 1, true}, {5, 1, true}, {0, 3, false}, {4, 5, false}, {-1, 3, false}};
    for (const auto& place : places) {
        player->setPosition(ZonePosition(place.zone, 10.0f, 10.0f));
        player->stats.set(levelStat, place.characterLevel);
        const std::string title = player->getQuestSlotTitle(0);
        EXPECT_EQ(title.rfind(here, 0) == 0, place.marked)
            << "in area " << place.zone << " at level " << place.characterLevel << ": " << title;
    }
    GameClient::destroy();
}
