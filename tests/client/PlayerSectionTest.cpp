/*
 * Checks that the player section written by the server's Player is consumed byte for byte by the
 * client's StateSectionScanner. The fixture adds a freshly built player to a test world with a
 * fixed gate source of three pairs. leftOver() writes the section, scans it and returns how many
 * bytes the scanner did not reach, which must be zero. The tests cover a fresh player; a player
 * with every inventory group, quest slot, gate, visited level and a follower filled; and a dead
 * player, whose resurrection animation priority is written once and then reset.
 */
#include "client/StateSectionScanner.h"
#include "engine/core/ByteBuffer.h"
#include "game/definitions/DefinitionReader.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/InventoryGroup.h"
#include "game/entities/Item.h"
#include "game/entities/Player.h"
#include "game/quests/Quest.h"
#include "support/FixedGateSource.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The player section as the client's scanner reads it: it must end exactly
// where the server's writer ended.
class PlayerSection : public ::testing::Test {
protected:
    PlayerSection() : gates({{7, 1}, {7, 2}, {7, 4}})
    {
        player = std::make_unique<Player>();
        world.game->addEntity(player.get());
        player->buildForWorld();
    }
    ~PlayerSection() override
    {
        // The game was given only the raw pointer, so the player is removed from it before the
        // unique_ptr frees the player.
        world.game->removeEntity(player.get());
        player.reset();
    }

    // Writes the section and scans it; the bytes the scanner left over.
    size_t leftOver(ByteBuffer& out)
    {
        out.clear();
        player->writePlayerSection(out);
        // The scanner reads its own buffer over a copy of the written bytes, so the writer's
        // buffer can still be measured afterwards.
        ByteBuffer in(out.bytes());
        ByteRange range;
        std::string field;
        // On failure, field names where the scan stopped, and it is printed with the failed
        // expectation.
        EXPECT_TRUE(StateSectionScanner::scanPlayerSection(in, StateSectionScanner::worldGateFlagCount(),
                                                           range, field))
            << field;
        EXPECT_EQ(range.begin, 0u);
        // Bytes past the scanned range's end; zero means the scanner stopped exactly where the
        // writer did.
        return out.size() - range.end;
    }

    TestWorld world;
    FixedGateSource gates;
    std::unique_ptr<Player> player;
};

} // namespace

TEST_F(PlayerSection, FreshWarriorScansExactly)
{
    ByteBuffer out;
    EXPECT_EQ(leftOver(out), 0u);
    // No automatic target is sent as 0xFFFFFFFF: the word before the two
    // flag lists (visited levels empty, 65 flags) and the stash: nothing
    // open, so its flag 0 and its image.
    ByteBuffer stash;
    player->getInventory()->writeOwnGroups(stash, false, toIndex(InventoryGroupIndex::Loot),
                                           toIndex(InventoryGroupIndex::LootBag8));
    ByteBuffer in(out.bytes());
    // Stepping back from the end over the stash image and kFlagCount + 4 four-byte words lands on
    // the automatic-target word that the comment above describes.
    in.setReadPos(out.size() - stash.size() - 4 * (1 + 1 + 1 + Player::kFlagCount + 1));
    EXPECT_EQ(in.readUInt(), Player::kNoTarget);
}

TEST_F(PlayerSection, FullPlayerScansExactly)
{
    InventoryBase& inventory = *player->getInventory();
    const DatabaseEntry* potion = DefinitionReader::findEntry("MinorHealthPotion");
    ASSERT_NE(potion, nullptr);
    // Groups with no slots get 4, so that every group writes items; each slot holds a freshly
    // generated potion.
    for (int g = 0; g < kInventoryGroupCount; ++g) {
        InventoryGroup* group = inventory.getOwnGroup(g);
        if (group->getSize() == 0)
            group->setSize(4);
        for (int i = 0; i < group->getSize(); ++i) {
            auto* item = new Item();
            item->clear();
            item->setItemEntry(potion);
            item->generate();
            group->setItem(i, item);
        }
    }
    // Each quest slot gets a different level and seed, so that no two quests write the same bytes.
    for (int slot = 0; slot < Player::kQuestSlots; ++slot)
        player->getQuest(slot)->setup(3 + slot, GameTime(), 1234u + slot, toIndex(QuestType::KillMonsters),
                                      0);
    for (GateRecord& record : player->getGates().getRecords())
        record.activated = 1;
    player->getVisitedLevels().assign(9, true);
    player->getFlags65()[0] = true;
    Sentient follower;
    world.game->addEntity(&follower);
    // Setting the leader gives the player one follower, whose data is then part of the section.
    follower.setLeader(player.get(), 4);
    ASSERT_EQ(player->getFollowers().size(), 1u);

    ByteBuffer out;
    EXPECT_EQ(leftOver(out), 0u);
    // The follower lives on the stack, so it is detached from its leader and removed from the game
    // before it goes out of scope.
    follower.clearLeader();
    world.game->removeEntity(&follower);
}

TEST_F(PlayerSection, DeadPlayerScansExactlyAndPriorityOneGoesOnce)
{
    player->setModel("BoxMan/boxman.mdl");
    ASSERT_NE(player->getModel(), nullptr);
    player->setHealth(0);
    player->update(0.05f);
    // Zero health and one update move the player to death stage 1, whose extra fields the scan
    // must also consume.
    EXPECT_EQ(player->getDeathStage(), 1);
    ByteBuffer out;
    EXPECT_EQ(leftOver(out), 0u);

    // Coming back plays "idle" at priority 1 (the test model has no death
    // animations: another one stands in).
    ASSERT_TRUE(player->playAnimation("walk", 15, EntityBase::kModeLoop, true));
    player->resurrect(false);
    ASSERT_EQ(player->getAnimationPriority(), 1);
    auto priority = [&] {
        ByteBuffer section;
        player->writePlayerSection(section);
        ByteBuffer in(section.bytes());
        // The animation priority is the third four-byte word of the section.
        in.setReadPos(8);
        return in.readUInt();
    };
    EXPECT_EQ(priority(), 1u);
    // Writing the section reports priority 1 once; later writes send 0.
    EXPECT_EQ(priority(), 0u);
    EXPECT_EQ(priority(), 0u);
}
