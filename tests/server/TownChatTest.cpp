// What the town says and hears: NPC chat with its event lines, deaths and
// fallen covenants told, respawns queued, rumours between covenants, and town
// people who stand still to be talked to, on the headless program with data/.
#include "engine/core/ByteBuffer.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Localization.h"
#include "game/covenants/ActorCovenant.h"
#include "game/definitions/GameRules.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/MonsterArchetype.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Chest.h"
#include "game/quests/NpcChat.h"
#include "game/quests/Quest.h"
#include "game/world/Level.h"
#include "game/world/NpcDisplayName.h"
#include "game/world/World.h"
#include "support/PlayerWorld.h"
#include "support/RandomScript.h"
#include "support/TestCovenant.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

// Stat, covenant stat and inventory group enums turned into the plain int indices that the
// getters, setters and slot lookups below take.
constexpr int kLevel = toIndex(CharacterStat::Level);
constexpr int kMoney = toIndex(CovenantStat::Money);
constexpr int kStash = toIndex(InventoryGroupIndex::Stash);

// Builds on PlayerWorld's server and player. Every test starts with the town's NPCs created and a
// level-5 player named Aldric, the name the intro lines below quote.
class TownChat : public PlayerWorld {
protected:
    void SetUp() override
    {
        PlayerWorld::SetUp();
        server.game->createTownNpcs();
        player->setName("Aldric");
        player->setStat(kLevel, 5);
    }
    // Looks the NPC up by its type's index. It can be null, so tests assert on it before use.
    Actor* townNpc(NpcType type) const { return server.game->getTownNpc(toIndex(type)); }
    // Gives the player an action with the NPC's entity number as its argument. The intro expected
    // right after this call shows that getNpcChat then answers for that NPC.
    void talkTo(Actor* npc) { player->setAction(24, static_cast<uint32_t>(npc->getEntityNumber())); }
    // Runs the client command and returns the newest output line only if the command added one. An
    // empty string therefore means no reply at all, unlike the reply npcChat "" with empty quotes.
    std::string getNpcChat()
    {
        const size_t before = lines().size();
        Server::get().runClientCommands({"getNpcChat"}, player);
        return lines().size() > before ? lines().back() : std::string();
    }
    // Searches only the lines from index from onward. Tests record lines().size() before acting so
    // that output from earlier steps cannot satisfy a check.
    bool saw(size_t from, const std::string& line) const
    {
        return std::find(lines().begin() + static_cast<long>(from), lines().end(), line) != lines().end();
    }
    // Spawns a Normal monster of the named type and places it dx beside the player. Returns null
    // when the spawn gives nothing, which callers assert against.
    Actor* monster(const char* type, float dx)
    {
        Actor* a =
            server.spawns->spawnMonster(GameData::get().findMonsterType(type), 0, MonsterRarity::Normal, 5);
        return a ? add(a, besidePlayer(dx)) : nullptr;
    }
};

TEST_F(TownChat, AnNpcIntroducesItselfOnceThenSpeaksItsLinesAndEventLines)
{
    Actor* warmaster = townNpc(NpcType::Warmaster);
    ASSERT_NE(warmaster, nullptr);
    talkTo(warmaster);
    // The first call gives the intro, with the player's name inside the ~<…@@>~ markup.
    EXPECT_EQ(getNpcChat(), "npcChat \"$$NpcIntroWarmaster~<Aldric@@>~$$\"");
    const std::string second = getNpcChat();
    // rfind from position 0 can only match at the start, so this checks a prefix: after the intro
    // the warmaster speaks one of its own lines.
    EXPECT_EQ(second.rfind("npcChat \"$$ChatWarmasterLow", 0), 0u) << second;

    // Event lines: never at chance 0; at 1 the one with most time left, once.
    const int type = toIndex(NpcType::Warmaster);
    // Two event lines with different time left. The ordering checks below depend on Newer having
    // more time left than Older.
    server.game->addDynamicChat(type, "$$Older$$", 100.0f);
    server.game->addDynamicChat(type, "$$Newer$$", 200.0f);
    server.game->mutableSettings().dynamicChatChance = 0.0f;
    // At chance 0 the event line is never picked, however often the player asks.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(getNpcChat().find("$$Newer$$"), std::string::npos);
    }
    server.game->mutableSettings().dynamicChatChance = 1.0f;
    // At chance 1 the line with the most time left comes first (200 s before 100 s). Each line is
    // used once and is then gone from the queue.
    EXPECT_EQ(getNpcChat(), "npcChat \"$$Newer$$\"");
    EXPECT_EQ(getNpcChat(), "npcChat \"$$Older$$\"");
    EXPECT_FALSE(server.game->hasDynamicChat(type));

    // A quote in the player's name becomes an apostrophe.
    player->setName("Al\"dric");
    // Resetting the intro makes the next reply the intro again, so the name handling can be
    // checked.
    Server::get().runClientCommands({"resetNpcIntro"}, player);
    // The reply is itself wrapped in quotes, and the quote in the name comes back as an
    // apostrophe.
    EXPECT_EQ(getNpcChat(), "npcChat \"$$NpcIntroWarmaster~<Al'dric@@>~$$\"");

    // With only event entries of other kinds, after the intro: an empty line.
    MonsterArchetype* record = const_cast<MonsterArchetype*>(warmaster->getMonsterType()->archetype);
    const std::vector<std::string> kept = record->npcChats;
    record->npcChats = {"ChatEventRain"};
    server.game->mutableSettings().dynamicChatChance = 0.0f;
    // At chance 0, with only an event entry of another kind, the reply is an empty quoted line and
    // not a missing reply.
    EXPECT_EQ(getNpcChat(), "npcChat \"\"");
    record->npcChats = kept;
}

TEST_F(TownChat, EventLineRecordsAreReusedSavedAndRefusedWholeWhenCut)
{
    Game& game = *server.game;
    // Line A expires after 5 s and B after 50 s. The 6 s update below uses up A but not B.
    game.addDynamicChat(3, "$$A$$", 5.0f);
    game.addDynamicChat(3, "$$B$$", 50.0f);
    EXPECT_EQ(game.getDynamicChats().size(), 2u);
    game.updateDynamicChats(6.0f);
    game.addDynamicChat(4, "$$C$$", 30.0f);
    // C takes over A's spent record, so the list stays at two entries with C in A's place at index
    // 0.
    ASSERT_EQ(game.getDynamicChats().size(), 2u);
    EXPECT_EQ(game.getDynamicChats()[0].text, "$$C$$");

    game.clear();
    // The same key and text added twice are kept as two records. Spent runs out in the 1 s update,
    // so only the two guard lines are written.
    game.addDynamicChat(9, "ChatGuardRain", 301.5f);
    game.addDynamicChat(9, "ChatGuardRain", 301.5f);
    game.addDynamicChat(2, "Spent", 1.0f);
    game.updateDynamicChats(1.0f);
    ByteBuffer block;
    game.writeDynamicChats(block);
    // Expects a fixed 4 bytes plus 22 per kept line, for the two ChatGuardRain lines.
    ASSERT_EQ(block.size(), 4u + 2u * 22u);
    const std::vector<DynamicChatLine> before = game.getDynamicChats();
    // Every prefix of the block, from 0 bytes up to one byte short, must be refused and must leave
    // the current list untouched. A read is all or nothing.
    for (size_t cut = 0; cut < block.size(); ++cut) {
        ByteBuffer part(std::vector<uint8_t>(block.data(), block.data() + cut));
        EXPECT_FALSE(game.readDynamicChats(part)) << cut;
        ASSERT_EQ(game.getDynamicChats().size(), before.size());
    }
    ByteBuffer whole(std::vector<uint8_t>(block.data(), block.data() + block.size()));
    ASSERT_TRUE(game.readDynamicChats(whole));
    ASSERT_EQ(game.getDynamicChats().size(), 2u);
    for (const DynamicChatLine& line : game.getDynamicChats()) {
        EXPECT_EQ(line.key, 9u);
        EXPECT_EQ(line.text, "ChatGuardRain");
        // 301.5 s less the 1 s update leaves 300.5 s, and the read gives back that value.
        EXPECT_EQ(line.secondsLeft, 300.5f);
    }
}

TEST_F(TownChat, AKidnappedNpcKilledByItsKidnapperIsNotAnnouncedButItsFellowsReact)
{
    NpcChat* reaction = GameData::get().findNpcChat("ChatEventNpcKilledByNormalMonster");
    ASSERT_NE(reaction, nullptr);
    const float keptChance = reaction->dynamicChance;
    // The reaction chance is forced to 1 so the fellows' reaction is certain and not left to a
    // draw.
    reaction->dynamicChance = 1.0f;
    Actor* steward = townNpc(NpcType::Steward);
    Actor* kidnapper = monster("GoblinScout", 120.0f);
    ASSERT_TRUE(steward && kidnapper);
    // As a kidnapping leaves its NPC: a quest actor, marked kidnapped.
    steward->setQuestActor(true);
    // Sets the two marks a kidnapping leaves on its NPC.
    steward->setFlags(steward->getFlags() | EntityBase::kFlagKidnapped);
    const int stewardType = toIndex(NpcType::Steward);
    // Drains the steward type's queue, so hasDynamicChat at the end reflects only this death.
    while (server.game->hasDynamicChat(stewardType)) {
        server.game->takeDynamicChat(stewardType);
    }
    const size_t from = lines().size();
    // Damage of current health plus 5 is sure to be lethal.
    steward->takeDamage(steward->getHealth() + 5, kidnapper);
    server.game->update(0.05f);
    // The chance is restored before the assertions, because a failed ASSERT returns early and
    // would otherwise leave it at 1.
    reaction->dynamicChance = keptChance;
    ASSERT_TRUE(steward->isDead());
    // No death announcement may appear in any line written after the kill.
    for (size_t i = from; i < lines().size(); ++i) {
        EXPECT_EQ(lines()[i].find("has died!"), std::string::npos) << lines()[i];
        EXPECT_EQ(lines()[i].find("was killed by"), std::string::npos) << lines()[i];
    }
    EXPECT_TRUE(server.game->hasDynamicChat(stewardType));
}

TEST_F(TownChat, DeathsAreToldAndTheNpcsOfTheVictimsTypeReact)
{
    NpcChat* reaction = GameData::get().findNpcChat("ChatEventNpcKilledByNormalMonster");
    ASSERT_NE(reaction, nullptr);
    const float keptChance = reaction->dynamicChance;
    reaction->dynamicChance = 1.0f;
    Actor* steward = townNpc(NpcType::Steward);
    Actor* apothecary = townNpc(NpcType::Apothecary);
    Actor* scout = monster("GoblinScout", 120.0f);
    ASSERT_TRUE(steward && apothecary && scout);
    const int stewardType = toIndex(NpcType::Steward);
    struct Row {
        Actor* victim;
        Actor* killer;
        std::string line;
        bool reacts;
    };
    // A wandering recruit is an NPC of no town slot and no shop.
    Actor* wanderer = monster("RecruitWarrior", 200.0f);
    ASSERT_NE(wanderer, nullptr);
    // Any killing actor makes the victim's type react; no townsfolk are of
    // a wandering recruit's type, so its reaction finds nobody to store.
    const Row rows[] = {
        {steward, scout, getNpcDisplayName(steward) + " was killed by a Goblin Scout!", true},
        {steward, apothecary, getNpcDisplayName(steward) + " has died!", true},
        // No one's recruit yet: its name with the wandering recruit's words,
        // not "(Recruit)", which reads as the player's.
        {wanderer, scout, wanderer->getName() + " ($$WanderingRecruit$$) has died!", false},
    };
    // All types' queues are drained before each row, so a queued line can only come from this
    // row's death.
    for (const Row& row : rows) {
        for (int t = 0; t < kNpcTypeCount; ++t) {
            while (server.game->hasDynamicChat(t)) {
                server.game->takeDynamicChat(t);
            }
        }
        const size_t from = lines().size();
        server.game->announceDeath(row.victim, row.killer, false);
        // The announcement names the killer's type when one is given as a monster (first row).
        // With a town NPC as the killer (second row) it says only "has died!".
        EXPECT_TRUE(saw(from, "msg 3 \"" + row.line + "\"")) << row.line;
        // The killer's type reaches the lines of the victim's type only.
        const int victimType = row.victim->getNpcType();
        EXPECT_EQ(server.game->hasDynamicChat(victimType), row.reacts) << row.line;
        // For the wanderer row the steward's queue stays empty, so a reaction never spills into
        // another type's lines.
        if (victimType != stewardType) {
            EXPECT_FALSE(server.game->hasDynamicChat(stewardType));
        }
    }
    reaction->dynamicChance = keptChance;

    // A monster killed in the town is not queued again; one in a wild level is.
    Actor* townMonster = monster("GoblinScout", 60.0f);
    townMonster->respawn = true;
    townMonster->spawnPosition = townMonster->getPosition();
    // Its spawn position is where it stands beside the player, on the town's level, so nothing is
    // queued there.
    server.game->scheduleMonsterRespawn(townMonster, player);
    Actor* wild = monster("GoblinScout", 90.0f);
    wild->respawn = true;
    wild->spawnPosition = ZonePosition{1, 500.0f, 500.0f};
    server.game->scheduleMonsterRespawn(wild, player);
    // Once it is marked noRespawn, the second schedule call adds no record, and level 1 keeps
    // exactly one.
    wild->noRespawn = true;
    server.game->scheduleMonsterRespawn(wild, player);
    EXPECT_EQ(server.game->countRespawns(0), 0);
    EXPECT_EQ(server.game->countRespawns(1), 1);
}

TEST_F(TownChat, AFallenCovenantLeavesItsChestToThePlayersCovenantOnly)
{
    Game& game = *server.game;
    TestCovenant& ours = addTestCovenant(game, "Human");
    player->setCovenantIndex(ours.index);
    ours.leader = player;
    GameRules& rules = GameData::get().mutableRules();
    const int keptBonus = rules.rewardChestLevelBonus;
    struct Row {
        const char* name;
        int leaderLevel;
        int bonus;
        bool byUs;
        // With byUs set, the expected chest level is the leader's level plus the bonus. For
        // example, 7 + 1 gives 8, while 1 − 1 gives 0, so no chest. Without byUs there is never a
        // chest.
        int chestLevel; // 0: none
    };
    const Row rows[] = {
        {"Ironmark", 7, 1, true, 8},
        {"Thorns", 7, 1, true, 8},
        {"Ashfold", 1, -1, true, 0},
        {"Ironmark", 7, 1, false, 0},
    };
    NpcChat* talk = GameData::get().findNpcChat("ChatEventMonstersDestroyedCovenant");
    ASSERT_NE(talk, nullptr);
    const float keptChance = talk->dynamicChance;
    talk->dynamicChance = 1.0f;
    for (const Row& row : rows) {
        // Each row ends a fresh covenant, so rows never share a fallen covenant's state.
        TestCovenant& fallen = addTestCovenant(game, "Human");
        fallen.name = row.name;
        fallen.housePosition = besidePlayer(300.0f);
        Actor* leader = monster("GoblinScout", 400.0f);
        leader->setStat(kLevel, row.leaderLevel);
        fallen.leader = leader;
        rules.rewardChestLevelBonus = row.bonus;
        // Drains the warmaster's queue, so the check for monster talk below sees only this fall.
        while (game.hasDynamicChat(toIndex(NpcType::Warmaster))) {
            game.takeDynamicChat(toIndex(NpcType::Warmaster));
        }
        const int entities = game.getEntityCount();
        const size_t from = lines().size();
        // A null ender stands for a fall to monsters.
        game.onCovenantEnded(&fallen, row.byUs ? static_cast<Covenant*>(&ours) : nullptr);
        const std::string coloured = game.getCovenantColoredName(fallen.index);
        // Ironmark becomes Ironmark's, and a name ending in s, such as Thorns, takes only an
        // apostrophe.
        const std::string suffix = coloured.back() == 's' ? "'" : "'s";
        const std::string told = "msg 3 \"Reward chest (lvl " + std::to_string(row.chestLevel) +
                                 ") now available in " + coloured + suffix + " house!\"";
        EXPECT_EQ(saw(from, told), row.chestLevel > 0) << row.name;
        // Fallen to monsters: the town talks of it (every NPC is offered the line).
        if (!row.byUs) {
            EXPECT_TRUE(game.hasDynamicChat(toIndex(NpcType::Warmaster)));
        }
        // A chest is the only entity a fall may add: one with a chest, none otherwise.
        EXPECT_EQ(game.getEntityCount(), entities + (row.chestLevel > 0 ? 1 : 0)) << row.name;
        if (row.chestLevel > 0) {
            const Chest* chest = nullptr;
            for (Entity* e : game.collectEntitiesOnLevel(fallen.housePosition.zone)) {
                // Keeps the last chest found on the fallen covenant's house level.
                chest = dynamic_cast<const Chest*>(e) ? dynamic_cast<const Chest*>(e) : chest;
            }
            ASSERT_NE(chest, nullptr);
            EXPECT_EQ(chest->getEntry()->getName(), "ChestRewardSmall");
            // The chest's stat 10 is expected to equal the row's chest level.
            EXPECT_EQ(chest->getStat(10), row.chestLevel);
        }
    }

    // Fallen to a computer-run covenant: it takes the chest's contents and
    // no chest stays behind.
    auto made = std::make_unique<ActorCovenant>();
    ActorCovenant& taker = *made;
    taker.setDefinitionByName("Ironbound");
    // The Game takes ownership of the covenant, and taker stays a reference to it.
    game.addCovenant(std::move(made));
    taker.initNew(besidePlayer(-600.0f), 5, 1);
    ASSERT_NE(taker.getLeader(), nullptr);
    TestCovenant& fallen = addTestCovenant(game, "Human");
    fallen.housePosition = besidePlayer(300.0f);
    Actor* leader = monster("GoblinScout", 400.0f);
    leader->setStat(kLevel, 7);
    fallen.leader = leader;
    // The same leader level and bonus as the Ironmark row, which left a level-8 chest when the
    // player's covenant was the ender.
    rules.rewardChestLevelBonus = 1;
    // What it holds: gold, what its people carry, its stash and its house.
    auto holding = [&taker] {
        // countItems runs before each reading so that the Items stat is current.
        taker.countItems();
        return std::array<int, 4>{taker.getLeaderGold(), taker.stats.get(toIndex(CovenantStat::Items)),
                                  taker.inventory->countItemsInGroup(kStash),
                                  taker.covenantItemsWorth(false)};
    };
    const std::array<int, 4> before = holding();
    const int entities = game.getEntityCount();
    const size_t from = lines().size();
    game.onCovenantEnded(&fallen, &taker);
    EXPECT_TRUE(
        std::none_of(lines().begin() + static_cast<long>(from), lines().end(),
                     [](const std::string& l) { return l.find("Reward chest") != std::string::npos; }));
    EXPECT_EQ(game.getEntityCount(), entities);
    const std::array<int, 4> after = holding();
    bool gained = false;
    // Nothing the taker holds may drop, and at least one of the four measures must rise.
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_GE(after[i], before[i]) << i;
        gained = gained || after[i] > before[i];
    }
    EXPECT_TRUE(gained) << "the chest's items were sold or kept";
    rules.rewardChestLevelBonus = keptBonus;
    talk->dynamicChance = keptChance;
}

TEST_F(TownChat, ARespawnWaitsForAQuestThereAndNoPlayerNear)
{
    Game& game = *server.game;
    const GameRules& rules = worldRules();
    const ZonePosition spot{1, 500.0f, 500.0f};
    Actor* wild = monster("GoblinScout", 90.0f);
    wild->respawn = true;
    wild->spawnPosition = spot;
    game.scheduleMonsterRespawn(wild, player);
    ASSERT_EQ(game.countRespawns(1), 1);
    const size_t onLevel = game.collectEntitiesOnLevel(1).size();

    // Not yet due; then due without a quest there: queued again.
    game.runRespawnQueues(rules.monsterRespawnTime - 1.0f);
    game.runRespawnQueues(1.0f);
    // With no quest on level 1 the due record stays queued and nothing is spawned.
    EXPECT_EQ(game.countRespawns(1), 1);
    EXPECT_EQ(game.collectEntitiesOnLevel(1).size(), onLevel);

    // A quest there, but the player stands beside the spot: again.
    auto quest = std::make_unique<Quest>();
    ASSERT_TRUE(quest->setup(5, game.getClock(), 4711u, toIndex(QuestType::KillMonsters), 0));
    quest->rollChoices(false);
    quest->randomizeParameters();
    quest->targetLevel = 1;
    game.addQuest(std::move(quest));
    // Setting the quest's target level to 1 is what makes the level a quest target.
    ASSERT_TRUE(game.isLevelQuestTarget(1));
    // Places the player 100 units from the spawn spot on the same level.
    player->setPosition(ZonePosition{1, 600.0f, 500.0f});
    game.runRespawnQueues(rules.respawnDelay);
    EXPECT_EQ(game.countRespawns(1), 1);
    // The record stays queued, and the only new entity on level 1 is the player who moved there.
    EXPECT_EQ(game.collectEntitiesOnLevel(1).size(), onLevel + 1) << "only the player came";

    // The player far off: a monster of the level stands there, though the
    // level is not built, and the record is gone.
    player->setPosition(ZonePosition{1, 500.0f, 500.0f + rules.respawnDistance + 100.0f});
    ASSERT_FALSE(server.world->isLevelLoaded(1));
    game.runRespawnQueues(rules.respawnDelay);
    EXPECT_EQ(game.countRespawns(1), 0);
    EXPECT_EQ(game.collectEntitiesOnLevel(1).size(), onLevel + 2);
    // The monster was placed even though its level is not loaded, and the placing flag stays off.
    EXPECT_FALSE(server.spawns->placesInUnbuiltLevels());
}

TEST_F(TownChat, ARumourCostsItsPriceAndMovesInfluenceOrBackfires)
{
    Game& game = *server.game;
    TestCovenant& ours = addTestCovenant(game, "Human");
    player->setCovenantIndex(ours.index);
    ours.leader = player;
    TestCovenant& rival = addTestCovenant(game, "Human");
    TestCovenant& third = addTestCovenant(game, "Human");
    rival.level = 7;
    ours.influence.world = 100;
    rival.influence.world = 300;
    third.influence.world = 200;

    // Only levels 0 … 2 are rumours, and only about another covenant.
    ours.stats.set(kMoney, 1000);
    // The first two commands use levels outside 0…2, and the third targets the player's own
    // covenant. All are refused without charge.
    for (const std::string& line : {std::string("startRumor 1 3"), std::string("startRumor 1 -1"),
                                    "startRumor " + std::to_string(ours.index) + " 1"}) {
        Server::get().runClientCommands({line}, player);
        EXPECT_EQ(ours.stats.get(kMoney), 1000) << line;
    }

    // Level 1 against a level-7 covenant: ceil(12.5 x 7) = 88 crystals. A
    // success with a fraction of 0.1 takes ceil(200 x 0.1) = 20.
    GameRules& rules = GameData::get().mutableRules();
    const GameRules keptRules = rules;
    rules.rumorChance = {0.6f, 0.45f, 0.3f};
    rules.rumorMinPercentChange = 0.05f;
    rules.rumorMaxPercentChange = 0.15f;
    // The first draw falls below level 1's chance of 0.45, so the rumour succeeds. The second draw
    // picks the fraction at 0.49…0.5 of the 0.05…0.15 range, about 0.1. ceil(200 × 0.099) and
    // ceil(200 × 0.1) both give 20.
    ASSERT_TRUE(scriptDraws({drawBelow(0.45f), drawBetween(0.49f, 0.5f)}));
    size_t from = lines().size();
    Server::get().runClientCommands({"startRumor " + std::to_string(rival.index) + " 1"}, player);
    // 1000 minus ceil(12.5 × 7) = 88 crystals.
    EXPECT_EQ(ours.stats.get(kMoney), 1000 - 88);
    EXPECT_EQ(rival.influence.transferred, -20);
    EXPECT_TRUE(
        saw(from, "msg 2 \"" +
                      wrapText("RumorSuccess", "%s %s %s", game.getCovenantColoredName(rival.index).c_str(),
                               "20", game.getCovenantColoredName(ours.index).c_str()) +
                      "\""));
    // A success leaves the rival without a record of who spread it.
    EXPECT_TRUE(rival.rumorsFrom.empty());

    // Against a covenant without influence nothing moves, and the line
    // tells of no loss.
    TestCovenant& empty = addTestCovenant(game, "Human");
    ASSERT_TRUE(scriptDraws({drawBelow(0.45f), nullptr}));
    from = lines().size();
    // Calls resolveRumor directly and skips the command's own checks.
    game.resolveRumor(1, &ours, &empty);
    EXPECT_EQ(empty.influence.transferred, 0);
    EXPECT_TRUE(saw(from, "msg 2 \"" +
                              wrapText("RumorSuccessNoInfluence", "%s %s %s",
                                       game.getCovenantColoredName(empty.index).c_str(), "0",
                                       game.getCovenantColoredName(ours.index).c_str()) +
                              "\""));

    // A complete backfire: the rival gains and learns who spread it.
    rules.rumorFailureChance = {0.0f, 0.0f, 0.0f, 1.0f};
    const int before = rival.influence.transferred;
    // A first draw at or above 0.45 makes the level-1 rumour fail.
    ASSERT_TRUE(scriptDraws({drawAtLeast(0.45f), nullptr, nullptr}));
    game.resolveRumor(1, &ours, &rival);
    EXPECT_GT(rival.influence.transferred, before);
    ASSERT_EQ(rival.rumorsFrom.size(), 1u);
    EXPECT_EQ(rival.rumorsFrom[0], &ours);

    // One that cannot be paid does nothing at all.
    ours.stats.set(kMoney, 10);
    from = lines().size();
    game.resolveRumor(2, &ours, &rival);
    EXPECT_EQ(ours.stats.get(kMoney), 10);
    // No crystals are taken and no line is written: the price check comes before anything else.
    EXPECT_EQ(lines().size(), from);
    rules.rumorFailureChance = keptRules.rumorFailureChance;
}

TEST_F(TownChat, EachLevelGetsOneBonusChestByItsDepthUntilItIsOpened)
{
    Game& game = *server.game;
    World& world = *server.world;
    // Depths 3 and 5 as shipped: rows 4 and 6 take the good and the great
    // chest, a near row the plain one.
    const GameRules& rules = worldRules();
    ASSERT_EQ(rules.bonusChestGoodDepth, 3);
    ASSERT_EQ(rules.bonusChestGreatDepth, 5);
    struct Row {
        int depth;
        const char* chest;
        int level = -1;
    };
    // A level of −1 marks a depth with no level found yet.
    Row rows[] = {{1, "ChestWooden"}, {4, "ChestRewardMedium"}, {6, "ChestRewardLarge"}};
    for (int i = 1; i < world.getLevelCount(); ++i) {
        const Level* level = world.getLevel(i);
        for (Row& row : rows) {
            // Takes the first level with a definition that is not a sub-level and lies on the
            // row's grid row.
            if (row.level < 0 && level->definition && !level->subLevel && level->gridRow == row.depth) {
                row.level = i;
            }
        }
    }
    auto chestOn = [&](int level) {
        const Chest* found = nullptr;
        int count = 0;
        for (Entity* e : game.collectEntitiesOnLevel(level)) {
            if (const auto* chest = dynamic_cast<const Chest*>(e); chest && chest->isBonusChest()) {
                found = chest;
                ++count;
            }
        }
        // Returns null unless exactly one bonus chest exists, so a duplicate fails like a missing
        // chest.
        return count == 1 ? found : nullptr;
    };
    // Lets chests be placed in levels that are not built. It is switched back off at the end so
    // other tests are not affected.
    server.spawns->setPlaceInUnbuiltLevels(true);
    for (const Row& row : rows) {
        ASSERT_GE(row.level, 0) << "no level at depth " << row.depth;
        game.placeBonusChest(row.level);
        // A second placement on the same level must not add another chest.
        game.placeBonusChest(row.level);
        const Chest* chest = chestOn(row.level);
        ASSERT_NE(chest, nullptr) << "one chest, however often the level comes up";
        EXPECT_EQ(chest->getEntry()->getName(), row.chest);
    }
    // Level 0 is the town, and it must get no chest of any kind.
    game.placeBonusChest(0);
    const std::vector<Entity*> town = game.collectEntitiesOnLevel(0);
    EXPECT_TRUE(std::none_of(town.begin(), town.end(), [](Entity* e) { return dynamic_cast<Chest*>(e); }))
        << "the town has none";

    // Opened: its level is marked in the saved flags, and a loaded world
    // places the unopened levels' chests again but not that one.
    auto* opened = const_cast<Chest*>(chestOn(rows[1].level));
    opened->use(player);
    // The saved level flags keep one entry per level index, and opening the chest sets its level's
    // entry.
    ASSERT_TRUE(game.getLevelFlags(0)[static_cast<size_t>(rows[1].level)]);
    TestCovenant& ours = addTestCovenant(game, "Human");
    player->setCovenantIndex(ours.index);
    game.setWorldGenerated(true);
    ByteBuffer saved;
    ASSERT_TRUE(game.saveWorld(saved));
    // The world's things are not kept in the save.
    for (const Row& row : rows) {
        if (const Chest* chest = chestOn(row.level)) {
            game.deleteEntity(const_cast<Chest*>(chest), true);
        }
    }
    ByteBuffer in(saved.bytes());
    std::string what;
    size_t offset = 0;
    ASSERT_TRUE(game.loadWorld(in, what, offset)) << what << " at " << offset;
    for (const Row& row : rows) {
        game.placeBonusChest(row.level);
        // After the load, chests come back on the unopened levels only, and the opened level's
        // flag keeps it empty.
        EXPECT_EQ(chestOn(row.level) != nullptr, row.level != rows[1].level) << row.chest;
    }
    server.spawns->setPlaceInUnbuiltLevels(false);
}

} // namespace

TEST_F(TownChat, TownPeopleMostlyStandStillWithThePlayerBesideThem)
{
    // Three game minutes, the player beside each town person in turn for an
    // equal share; a person moves in a step when its place changes.
    std::vector<Actor*> people;
    for (int slot = 0; slot < server.game->getTownNpcCount(); ++slot)
        if (Actor* npc = server.game->getTownNpcAt(slot))
            people.push_back(npc);
    ASSERT_GE(people.size(), 5u);
    constexpr float kStep = 0.05f;
    // 180 s at 0.05 s a step gives 3600 steps. Each person's share is 3600 divided by the number
    // of people, for example 600 each with six.
    constexpr int kSteps = static_cast<int>(180.0f / kStep);
    const int share = kSteps / static_cast<int>(people.size());
    std::vector<ZonePosition> last;
    for (const Actor* npc : people)
        last.push_back(npc->getPosition());
    std::vector<int> moving(people.size(), 0);
    for (int i = 0; i < kSteps; ++i) {
        // The clamp gives any steps left over by the integer division to the last person.
        const Actor* beside = people[std::min(static_cast<size_t>(i / share), people.size() - 1)];
        ZonePosition at = beside->getPosition();
        // Places the player 48 units to the side of the person, next to them.
        at.x += 48.0f;
        player->setPosition(at);
        server.game->update(kStep);
        // A person counts as moving in a step when its position changed by more than 0.5 since the
        // previous step.
        for (size_t n = 0; n < people.size(); ++n) {
            const ZonePosition now = people[n]->getPosition();
            moving[n] += ZonePosition::distanceTo(now, last[n]) > 0.5f ? 1 : 0;
            last[n] = now;
        }
    }
    for (size_t n = 0; n < people.size(); ++n) {
        const double movingShare = static_cast<double>(moving[n]) / kSteps;
        // Each person may move in at most 10 % of all steps, counted over the whole run and not
        // only over its own share.
        EXPECT_LE(movingShare, 0.10) << people[n]->getName();
        // Prints each person's moving share, shown whether or not the expectation above passes.
        std::printf("%-24s moved %4.1f %% of the time\n", people[n]->getName().c_str(), movingShare * 100.0);
    }
}
