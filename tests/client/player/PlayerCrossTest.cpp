// The local player mirror against the server's player: each side reads what
// the other wrote, to the last byte.
#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/InventoryClient.h"
#include "client/player/PlayerClient.h"
#include "engine/core/ByteBuffer.h"
#include "game/definitions/DefinitionReader.h"
#include "game/entities/Item.h"
#include "game/entities/Player.h"
#include "support/FixedGateSource.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each test gets a test world, a gate source fixed to three entries, and a server player that is
// added to the world's game and then built for the world.
class PlayerCross : public ::testing::Test {
protected:
    // The three gate entries given here match the three level gates the section test expects the
    // mirror to count.
    PlayerCross() : gates({{7, 1}, {7, 2}, {9, 4}})
    {
        GameClient::registerCommands();
        player = std::make_unique<Player>();
        world.game->addEntity(player.get());
        player->buildForWorld();
    }
    ~PlayerCross() override
    {
        // The game was handed only a raw pointer, so the player leaves the game before the
        // unique_ptr frees it.
        world.game->removeEntity(player.get());
        player.reset();
        GameClient::destroy();
    }

    // Members are built in this order, so the world exists before the constructor body hands the
    // player to its game.
    TestWorld world;
    FixedGateSource gates;
    std::unique_ptr<Player> player;
};

} // namespace

TEST_F(PlayerCross, ServerPlayerSectionParsesWhole)
{
    // A robe in the personal stash while nothing is open: the inventory's
    // loot group shows nothing, the stash's own image has it.
    const int loot = toIndex(InventoryGroupIndex::Loot);
    auto* robe = new Item();
    robe->setItemEntry(DefinitionReader::findEntry("LinenRobe"));
    // The robe goes to slot 5 of the loot group the player owns; the saved image is later read at
    // that same slot.
    player->getInventory()->getOwnGroup(loot)->setItem(5, robe);
    ByteBuffer out;
    player->writePlayerSection(out);
    // The written bytes are copied into a fresh buffer, so the mirror reads from the first byte.
    ByteBuffer in(out.bytes());
    PlayerClient mirror;
    mirror.setWorldIdentity(0, 0);
    ASSERT_TRUE(mirror.readServerUpdate(in));
    // The mirror must have read exactly what the server wrote; a true result with bytes left over
    // still fails here.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(mirror.stats.get(PlayerClient::kStatLevel), player->getStat(PlayerClient::kStatLevel));
    EXPECT_EQ(mirror.stats.get(PlayerClient::kStatMaxDamage), player->getStat(PlayerClient::kStatMaxDamage));
    EXPECT_EQ(mirror.getLevelGateCount(), 3);
    EXPECT_EQ(mirror.inventory->countItemsInGroup(loot), 0);
    // The saved inventory comes back as an owned unique_ptr, which lives until the end of the
    // test.
    const std::unique_ptr<InventoryClient> saved = mirror.savedInventory();
    const ItemBase* kept = saved->getItemAt(loot, 5);
    ASSERT_NE(kept, nullptr);
    // Entries are compared rather than pointers, because the mirror holds items of its own.
    EXPECT_EQ(kept->getItemEntry(), robe->getItemEntry());
}

TEST_F(PlayerCross, LoadedCharacterJoinReadsWholeInBothWorlds)
{
    Client client;
    // The writer below passes identity 0, 0: the first pass matches it, and the second (5, 6)
    // stands for another world.
    for (bool same : {true, false}) {
        client.clearMessageLog();
        // Each pass starts with exactly one log entry, so the check after the join shows whether
        // the join cleared it.
        client.addTextEvent("You found a sword", 0, 0, 1, Client::kMessageLogKind, false, true);
        PlayerClient mirror;
        mirror.loadedFromFile = true;
        mirror.setName("Aldric");
        mirror.setMaxHealth(50);
        mirror.setHealth(40);
        mirror.stats.set(PlayerClient::kStatLevel, 3);
        mirror.exploredLevels = {true, false, true};
        mirror.returnPosition = ZonePosition(2, 64.0f, 96.0f);
        mirror.partyRecruits = {1};
        mirror.setWorldIdentity(same ? 0u : 5u, same ? 0u : 6u);
        ByteBuffer join;
        mirror.writeJoinSection(join, 0, 0);
        // Another world's join drops the old world's message log.
        EXPECT_EQ(client.getMessageLog().size(), same ? 1u : 0u) << same;
        ByteBuffer in(join.bytes());
        // The joining player lives on the stack, so it is taken out of the game at the end of each
        // pass, before it goes out of scope.
        Player joined;
        world.game->addEntity(&joined);
        std::string field;
        // On failure, the name of the field that failed is printed.
        EXPECT_TRUE(joined.initNewCharacter(in, field)) << field;
        EXPECT_TRUE(in.atEnd()) << same;
        EXPECT_EQ(joined.getStat(PlayerClient::kStatLevel), 3);
        // Positions and explored levels travel only within the same world.
        const std::vector<bool>& visited = joined.getVisitedLevels();
        if (same) {
            EXPECT_EQ(visited, (std::vector<bool>{true, false, true}));
        } else {
            // In another world no level may be marked visited, whatever the length of the list.
            EXPECT_EQ(std::count(visited.begin(), visited.end(), true), 0);
        }
        // The gate position equals the return position only when both identities match.
        EXPECT_EQ(joined.getPlayerGatePosition() == mirror.returnPosition, same) << same;
        world.game->removeEntity(&joined);
    }
}
