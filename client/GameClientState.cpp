/*
 * Applies the server's state messages to the client's mirror of the game. Each update bumps a
 * counter, creates or refreshes the entity slots it names and stamps them with that counter, then
 * drops slots still carrying an older stamp. The game section sets the time, difficulty,
 * covenants, named values, quests, scale, weather and allied victory. The first update marks the
 * game loaded and sets up the town view, help topics and rain; later updates only remap the UI
 * areas.
 */
#include "client/GameClient.h"
#include "client/StateMessage.h"
#include "client/player/PlayerClient.h"
#include "graphics/effects/EffectSystem.h"

#include "client/Client.h"
#include "engine/object/ClassRegistry.h"
#include "game/world/World.h"

// Numbers outside 0 to kEntityCount-1 return null instead of indexing past the array.
EntityClient* GameClient::getEntity(int number) const
{
    if (number < 0 || number >= kEntityCount) {
        return nullptr;
    }
    return m_entities[static_cast<size_t>(number)].get();
}

// Stamps the entity with the current counter, so removeStaleEntities keeps it until the next
// update; a null entity empties the slot, and an out-of-range number is ignored.
void GameClient::setEntity(int number, std::unique_ptr<EntityClient> entity)
{
    if (number < 0 || number >= kEntityCount) {
        return;
    }
    if (entity) {
        entity->setEntityNumber(number);
        entity->setUpdateCounter(m_updateCounter);
    }
    m_entities[static_cast<size_t>(number)] = std::move(entity);
}

void GameClient::readStateUpdate(const StateMessage& state)
{
    // Bumped before the entities are read, so every entity named in this message carries the new
    // value and removeStaleEntities drops the rest.
    ++m_updateCounter;
    for (const EntityUpdateRecord& record : state.entities) {
        readEntityUpdate(record);
    }
    const GameSectionRecord& game = state.game;
    m_gameTime = game.time;
    setDifficulty(static_cast<int>(game.valueV3));
    // isLastCovenantStanding scans only this many slots, so the count follows the latest message.
    m_covenantCount = static_cast<uint32_t>(game.covenants.size());
    for (size_t i = 0; i < game.covenants.size(); ++i) {
        if (CovenantClient* covenant = getCovenant(static_cast<int>(i), true)) {
            covenant->readSection(game.covenants[i]);
        }
    }
    m_valueV4 = game.valueV4;
    m_namedNumbers.resize(game.namedValues.size());
    m_namedNames.resize(game.namedValues.size());
    for (size_t i = 0; i < game.namedValues.size(); ++i) {
        m_namedNumbers[i] = game.namedValues[i].first;
        m_namedNames[i] = game.namedValues[i].second;
    }
    readQuests(game);
    setScaleFactors(game.valueV1, game.valueV2);
    m_weatherClient->setValues(game.weatherIntensity, game.windX, game.windY);
    setAlliedVictory(game.alliedVictory);
    removeStaleEntities();
    if (!m_loaded) {
        onFirstUpdate();
    } else if (const Client* client = Client::instance()) {
        // The town is known whole from the first frame its record exists,
        // which may come after the first update.
        client->getUi().mapAreas();
    }
}

// A missing slot gets a new EntityClient with the "EntityClient" class record. The client is told
// about it only after the update and snapshot are read, so it sees a filled-in entity.
void GameClient::readEntityUpdate(const EntityUpdateRecord& record)
{
    int number = static_cast<int>(record.number);
    if (number < 0 || number >= kEntityCount) {
        return;
    }
    std::unique_ptr<EntityClient>& slot = m_entities[static_cast<size_t>(number)];
    bool made = !slot;
    if (made) {
        slot = std::make_unique<EntityClient>();
        if (ClassRegistry* classes = ClassRegistry::instance()) {
            slot->setClassRecord(classes->findClass("EntityClient"));
        }
    }
    slot->setEntityNumber(number);
    slot->readUpdate(record);
    slot->readSnapshot(record.typeSection);
    slot->setUpdateCounter(m_updateCounter);
    if (made) {
        if (Client* client = Client::instance()) {
            client->onNewEntity(*slot);
        }
    }
}

// Drops each entity whose stamp differs from the current counter, meaning one the latest update
// did not name.
void GameClient::removeStaleEntities()
{
    for (auto& entity : m_entities) {
        if (entity && entity->getUpdateCounter() != m_updateCounter) {
            entity.reset();
        }
    }
}

// m_loaded is set first, so checkGameEnd and isGameOver can act from this update on.
void GameClient::onFirstUpdate()
{
    // The town stays built while joined; the menus name the topic for this
    // moment.
    m_loaded = true;
    if (World* world = World::instance()) {
        world->addTownView();
    }
    Client* client = Client::instance();
    if (!client) {
        return;
    }
    // The row the character had at its save stands again, in its order,
    // before anything this game offers.
    if (PlayerClient* own = client->getLocalPlayer()) {
        own->putBackHelpTopics();
    }
    std::string topic = client->getUi().firstTopic();
    if (!topic.empty()) {
        client->showHelpTopic(topic);
    }
    // Rain follows the local player; it spawns only while the weather gives it a rate.
    EffectSystem* effects = EffectSystem::instance();
    if (effects && client->getLocalPlayer()) {
        if (EffectInstance* rain = effects->spawnEffect(client->getLocalPlayer(), "rain.eff", "")) {
            rain->active = true;
        }
    }
    client->getUi().mapAreas();
}
