/*
 * Implements Entity, the server-side world object built on EntityBase. It loads its numbers from a
 * database entry, which are parsed once per entry into a cached EntityFields. Deletion and fading
 * run through scheduled "delete" and "fadeTo" events. It keeps a parent/child attachment tree,
 * with parents held as entity numbers and children as SafePtrs, applies damage and healing to
 * health, and writes the entity section of the state message. declareEvents must run before
 * bindHandlers, scheduleDelete and fadeTo, since each of them quietly does nothing while the event
 * types are still null. Relevance to a client's viewer is tested first by a square around the
 * viewer, then by the class's own rule, then by ownership.
 */
#include "game/entities/Entity.h"
#include "game/definitions/WorldRules.h"

#include "engine/core/ByteBuffer.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/object/ClassRecord.h"
#include "engine/object/EventSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/AttachmentDefinition.h"
#include "game/definitions/GameData.h"
#include "game/entities/Actor.h"
#include "game/entities/Item.h"
#include "game/entities/ItemGround.h"
#include "game/entities/Sentient.h"
#include "game/world/Game.h"
#include "game/world/ServerLink.h"

#include <algorithm>
#include <cmath>

namespace {
// Half the side of the square around a viewer inside which every entity is relevant: 600 units
// each way, so the square is 1200 wide.
constexpr float kVisibleHalfSquare = 600.0f;

const Database* database()
{
    return Database::instance();
}

// The id written into the state message; an entity without an entry sends all bits set instead of
// an id.
uint32_t entryId(const DatabaseEntry* entry)
{
    return entry ? static_cast<uint32_t>(entry->getId()) : 0xFFFFFFFFu;
}

// An entry's own numbers for the entities made from it, read and parsed
// once per entry (a bad value is reported then): each of a save's members,
// stones and pedestals would otherwise search the entry's fields by name.
struct EntityFields : DatabaseEntry::Derived {
    std::string model;
    bool hasDirection = false;
    int direction = 0;
    float scale = 0.0f;
    std::string useEffect;
    float radius = 0.0f;
    int solidType = 0;
    bool hasLight = false;
    Vec3 light;
    float lightFalloff = 0.0f;
};

// Missing text fields come back empty. An empty "InitDirection" or "LightColor" clears its
// has-flag, so loadFromDatabase keeps the entity's current direction or light. A Scale of 0
// likewise means keep the current scale.
EntityFields readEntityFields(const Database& db, const DatabaseEntry& entry)
{
    EntityFields f;
    f.model = db.getString(&entry, "ModelName");
    std::string direction = db.getString(&entry, "InitDirection");
    f.hasDirection = !direction.empty();
    if (f.hasDirection)
        f.direction = EntityBase::parseDirection(direction);
    f.scale = db.getFloat(&entry, "Scale", 0.0f);
    f.useEffect = db.getString(&entry, "UseStatusEffect");
    f.radius = db.getFloat(&entry, "Radius", 0.0f);
    f.solidType = EntityBase::parseSolidType(db.getString(&entry, "SolidType"));
    std::string light = db.getString(&entry, "LightColor");
    f.hasLight = !light.empty();
    if (f.hasLight) {
        Color c = parseColor(light);
        f.light = Vec3(c.r, c.g, c.b);
    }
    f.lightFalloff = db.getFloat(&entry, "LightFalloff", 0.0f);
    return f;
}
} // namespace

Entity::Entity()
{
    setClassRecord(s_classRecord);
}

// The order matters: the entity leaves the game table first, then drops its model, then unlinks
// from its parent, and last deletes its children, which recursively deletes their own children.
Entity::~Entity()
{
    // Leaves no dangling slot behind when destroyed outside the "delete" path.
    if (Game* game = Game::instance()) {
        game->removeEntity(this);
    }
    releaseModel();
    detachFromParent();
    // The children are moved out so the loop walks a list that no child's destructor can change.
    // Each child is unlinked from this entity before it is deleted, so its own detachFromParent
    // does not edit this entity's list.
    std::vector<SafePtr<Entity>> children = std::move(m_children);
    // A moved-from vector is valid but its contents are unspecified; clearing it guarantees that
    // the destroyed entity holds no children.
    m_children.clear();
    for (SafePtr<Entity>& ptr : children) {
        Entity* child = ptr.get();
        if (!child) {
            continue;
        }
        child->setParent(-1, -1);
        if (Game* game = Game::instance()) {
            game->removeEntity(child);
        }
        delete child;
    }
}

// ---- Class record --------------------------------------------------------------

void Entity::declareEvents(ClassRecord& record)
{
    // Without an event system both event types stay null, and binding, scheduleDelete and fadeTo
    // all skip their work.
    if (EventSystem* events = EventSystem::instance()) {
        s_deleteEvent = events->createEvent("delete");
        s_fadeToEvent = events->createEvent("fadeTo");
    }
}

void Entity::bindHandlers(ClassRecord& record)
{
    if (s_deleteEvent) {
        record.addEventHandler(s_deleteEvent->id, &Entity::onDeleteEvent);
    }
    if (s_fadeToEvent) {
        record.addEventHandler(s_fadeToEvent->id, &Entity::onFadeToEvent);
    }
}

// The entity is taken out of the game before it deletes itself (the destructor repeats the
// removal). Nothing may touch the entity once this handler returns.
void Entity::onDeleteEvent(Event& event)
{
    if (Game* game = Game::instance()) {
        game->removeEntity(this);
    }
    delete this;
}

// Each event carries the target and a per-step change. For example, a fade from 1.0 to 0.0 over 1
// s has step (0−1)·0.05/1 = −0.05, so each event lowers the fade by 0.05 and reschedules itself
// 0.05 s later, about 20 times, until the next value would reach 0. A step of 0 finishes at once.
void Entity::onFadeToEvent(Event& event)
{
    float target = event.readFloat();
    float step = event.readFloat();
    // An event with too few arguments leaves the fade as it is and ends the chain.
    if (event.args().failed()) {
        return;
    }
    float next = m_fade + step;
    bool done = (step < 0.0f && next <= target) || (step > 0.0f && next >= target) || step == 0.0f;
    if (done) {
        m_fade = std::clamp(target, 0.0f, 1.0f);
        return;
    }
    m_fade = std::clamp(next, 0.0f, 1.0f);
    // A new instance each step: the one being handled goes back to the pool.
    Game* game = Game::instance();
    EventSystem* events = EventSystem::instance();
    if (!game || !events || !s_fadeToEvent) {
        return;
    }
    Event* again = events->newEventOfType(*s_fadeToEvent);
    again->writeFloat(target);
    again->writeFloat(step);
    // The chain ends only when the target is reached or the game or event system is gone; fadeTo
    // cancels any pending chain before starting a new one.
    game->scheduleEvent(this, again, kFadeStep);
}

// The delay is in seconds, as the scheduler takes it. Without a game, event system or declared
// "delete" type, nothing is scheduled and the entity lives on.
void Entity::scheduleDelete(float delay)
{
    Game* game = Game::instance();
    EventSystem* events = EventSystem::instance();
    if (!game || !events || !s_deleteEvent) {
        return;
    }
    game->scheduleEvent(this, events->newEventOfType(*s_deleteEvent), delay);
}

// ---- EntityBase operations --------------------------------------------------------

void Entity::loadFromDatabase()
{
    // Per-entity values are copied from the cached fields on every call; only the parsing is
    // shared across entities of one entry. m_keepModel lets an entity keep a model set by other
    // code.
    const DatabaseEntry* entry = getEntry();
    const Database* db = database();
    if (!entry || !db) {
        return;
    }
    const EntityFields& f =
        entry->derived<EntityFields>([db](const DatabaseEntry& e) { return readEntityFields(*db, e); });
    if (!m_keepModel) {
        setModel(f.model);
    }
    if (f.hasDirection) {
        m_direction = f.direction;
    }
    // A Scale of 0 in the data keeps the current scale, so the scale passed to createEntity
    // survives an entry without "Scale".
    if (f.scale != 0.0f) {
        m_scale = f.scale;
    }
    // Looked up each time: the entry it names may come with a later file.
    m_useStatusEffect = f.useEffect.empty() ? nullptr : db->findEntry(f.useEffect);
    m_radius = f.radius;
    m_solidType = f.solidType;
    if (f.hasLight) {
        m_lightColor = f.light;
    }
    m_lightFalloff = f.lightFalloff;
}

// Overrides must reach this method, or the game's spatial index keeps the old position.
void Entity::setPosition(const ZonePosition& position)
{
    EntityBase::setPosition(position);
    if (Game* game = Game::instance()) {
        game->moveEntityInSpatialIndex(this, m_position);
    }
}

// The spot starts as the requested position, so without a game the entity lands exactly there.
// Both positions are set; the secondary one is snapped to the grid by EntityBase.
void Entity::warp(const ZonePosition& position)
{
    ZonePosition spot = position;
    if (Game* game = Game::instance()) {
        const GameRules& rules = worldRules();
        game->findFreeSpotNear(position, rules.freeSpotRingLimit, spot, this, true, kWarpBlocking);
    }
    setPosition(spot);
    setSecondaryPosition(spot);
}

// Rings are tried from 0 outward. The spot is reset after each failed ring, so a partly written
// result from a failed search never survives. After 5 failures the plain position goes to warp,
// which searches again with its own ring limit.
void Entity::teleportNear(Entity* entity, const ZonePosition& position)
{
    if (!entity) {
        return;
    }
    ZonePosition spot = position;
    if (Game* game = Game::instance()) {
        for (int ring = 0; ring <= 4; ++ring) {
            if (game->findFreeSpotOnRing(position, ring, spot, entity)) {
                break;
            }
            spot = position;
        }
    }
    entity->warp(spot);
}

void Entity::releaseModel()
{
    m_model.release();
    m_modelName.clear();
}

void Entity::loadResource(const std::string& name, ResourceHandle& out)
{
    if (ResourceSystem* resources = ResourceSystem::instance()) {
        // The world plays by its models (an idle picked by a draw, the length
        // of a fall): a model is there from the step that names it, so a
        // world plays the same however soon the loader gets to it.
        if (resources->load(name, out))
            resources->get(out);
    }
    // The client learns the name no later than the message carrying the index.
    ServerLink::registerResourceName(name);
}

void Entity::update(float dt)
{
    EntityBase::update(dt);
    // Bits in m_tickFlags last at most one step: they are cleared at the end of every update.
    m_tickFlags = 0;
}

// ---- Damage, healing, use ---------------------------------------------------------

void Entity::takeDamage(int amount, Entity* source)
{
    // Damage is ignored by an invulnerable entity and by one already at 0 health with a max health
    // of 1 or more. An object with max health below 1 still takes damage, clamped at 0.
    if (!(m_maxHealth < 1 || m_health > 0) || hasFlag(kFlagInvulnerable)) {
        return;
    }
    // The arithmetic is done in 64 bits so extreme amounts cannot overflow. For example, health 30
    // and damage 50 gives −20, which is stored as 0.
    long long h = static_cast<long long>(m_health) - amount;
    if (h < 0) {
        h = 0;
    }
    // An entity that cannot die is set back to full health instead of dropping to 0.
    if (hasFlag(kFlagCannotDie) && h < 1) {
        if (DebugSystem* debug = DebugSystem::instance()) {
            debug->playDebugBeep();
        }
        h = m_maxHealth;
    }
    m_health = static_cast<int>(std::min<long long>(h, INT32_MAX));
}

int Entity::heal(int amount, Entity* source, bool showText)
{
    if (isDead()) {
        return 0;
    }
    // Overflow past the maximum is taken off the reported amount. For example, max 100, health 90
    // and heal 25 gives 115, so the entity is capped at 100 and reports 10 healed. A negative
    // amount reports a negative heal and shows no text.
    long long h = static_cast<long long>(m_health) + amount;
    long long healed = amount;
    if (h < 0) {
        h = 0;
    }
    if (h > m_maxHealth) {
        healed -= h - m_maxHealth;
        h = m_maxHealth;
    }
    m_health = static_cast<int>(h);
    if (showText && healed > 0) {
        queueServerLine(ServerLine::Damage, "%d +%d", m_entityNumber, static_cast<int>(healed));
    }
    return static_cast<int>(healed);
}

void Entity::beginUse(Entity* user)
{
    // beginUse and endUse pair up: the entry's effect is added at level 1 on begin and removed on
    // end.
    if (m_useStatusEffect && user) {
        user->addStatusEffect(m_useStatusEffect, nullptr, 1);
    }
}

void Entity::endUse(Entity* user)
{
    if (m_useStatusEffect && user) {
        user->removeStatusEffect(m_useStatusEffect);
    }
}

void Entity::printInfo() const
{
    debugPrintRaw("Health %d/%d\n", m_health, m_maxHealth);
    if (m_animationPlaying) {
        if (const ModelAnimation* animation = getAnimationRecord(m_animation)) {
            debugPrintRaw("Anim name: %s\n", animation->name.c_str());
        }
    }
}

// ---- World links --------------------------------------------------------------

bool Entity::isRelevantTo(const Entity* viewer) const
{
    // By default an entity is relevant only when it is flagged always relevant or its parent is
    // relevant, checked recursively up the chain; the parent != this test stops a self-parent from
    // looping.
    if (m_alwaysRelevant) {
        return true;
    }
    Entity* parent = getParent();
    return parent && parent != this && isEntityRelevantToViewer(parent, viewer);
}

void Entity::addedToWorld()
{
    // Children created before this entity had a number get their parent link set to it now.
    for (SafePtr<Entity>& child : m_children) {
        if (child) {
            child->m_parentEntity = m_entityNumber;
        }
    }
}

float Entity::getHealthFraction() const
{
    // An entity without max health reports itself as full (1.0).
    return m_maxHealth > 0 ? static_cast<float>(m_health) / static_cast<float>(m_maxHealth) : 1.0f;
}

// Only the defence, armour and resistance stats are answered, and only for the entity that is its
// covenant's life stone; every other case returns 0.
int Entity::getStat(int index) const
{
    const bool defence = index == toIndex(CharacterStat::Defense) || index == toIndex(CharacterStat::Armor) ||
                         (index >= toIndex(CharacterStat::ResistancePhysical) &&
                          index <= toIndex(CharacterStat::ResistanceMagic));
    if (!defence || m_covenantIndex < 0) {
        return 0;
    }
    const Covenant* covenant = getCovenant();
    return covenant && covenant->getLifestone() == this ? covenant->getLifestoneStat(index) : 0;
}

Covenant* Entity::getCovenant() const
{
    Game* game = Game::instance();
    return game ? game->getCovenant(m_covenantIndex) : nullptr;
}

bool Entity::isHostileTo(const Entity* other) const
{
    // Without this, raiders that are not players could never take the stone
    // they were sent against as a target.
    const Covenant* own = getCovenant();
    const Covenant* theirs = other ? other->getCovenant() : nullptr;
    // Only a covenant's life stone can be hostile, and only to an entity of another covenant;
    // hostility in either direction counts.
    if (!own || !theirs || own == theirs || own->getLifestone() != this)
        return false;
    return own->isHostile(theirs->index) || theirs->isHostile(own->index);
}

std::string Entity::getFactionName() const
{
    // A non-empty own name replaces the entry's "FactionName"; with neither, the result is empty.
    if (!m_ownFactionName.empty()) {
        return m_ownFactionName;
    }
    const Database* db = Database::instance();
    return db && getEntry() ? db->getString(getEntry(), "FactionName") : std::string();
}

void Entity::playSound(const std::string& name, float radius, float parameter)
{
    if (Game* game = Game::instance()) {
        game->playSound(name, m_position, m_entityNumber, radius, parameter);
    }
}

int Entity::getBearingTo(const EntityBase* other) const
{
    if (!other) {
        // A null other reads as straight ahead (North).
        return North;
    }
    // The other position is brought into coordinates comparable with m_position, so the difference
    // is the offset between the two. std::remainder folds the angle relative to the facing into
    // −180…180 before it is mapped to 8 sectors.
    Vec2 local = ZonePosition::getLocal(other->getPosition(), m_position);
    float toOther = std::atan2(local.y - m_position.y, local.x - m_position.x) * 180.0f / 3.14159265358979f;
    float relative = std::remainder(toOther - directionToAngle(m_direction), 360.0f);
    return angleToDirection8(relative);
}

// The event's frame divided by the frame count; for example, an event on frame 6 of 20 frames
// gives 0.3. The result is 0 without a model animation, without frames or without any frame rate.
float Entity::getAnimationEventFraction(const std::string& eventName) const
{
    const ModelAnimation* animation = getAnimationRecord(m_animation);
    if (!animation || m_animationFrames <= 0) {
        return 0.0f;
    }
    if (m_framesPerSecond <= 0 && animation->framesPerSecond <= 0.0f) {
        return 0.0f;
    }
    return static_cast<float>(ModelAnimation::getEventFrame(animation, eventName)) /
           static_cast<float>(m_animationFrames);
}

Entity* Entity::getParent() const
{
    Game* game = Game::instance();
    return game ? game->getEntity(m_parentEntity) : nullptr;
}

void Entity::detachFromParent()
{
    // The parent is found by number, so a parent already gone from the game is skipped. Dead
    // SafePtrs are pruned from the parent's list in the same pass.
    if (Entity* parent = getParent()) {
        auto& list = parent->m_children;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const SafePtr<Entity>& p) { return !p || p.get() == this; }),
                   list.end());
    }
    m_parentEntity = -1;
    m_parentAttachPoint = -1;
}

void Entity::createAttachments(const std::string& listKey)
{
    const Database* db = database();
    const GameData* data = GameData::instance();
    if (!db || !data || !getEntry()) {
        return;
    }
    // Each name in the entry's list is looked up among the attachment definitions; unknown names
    // are reported at debug level 2 and skipped.
    for (const std::string& name : db->getStringList(getEntry(), listKey)) {
        const AttachmentDefinition* attachment = data->findAttachment(name);
        if (!attachment) {
            debugPrint(2, "%s: unknown attachment %s\n", getEntryName().c_str(), name.c_str());
            continue;
        }
        createEntity(nullptr, attachment->modelName, this, attachment->tagName, attachment->scale);
    }
}

bool Entity::removeAttachedEntity(const std::string& modelName, const std::string& tagName)
{
    int point = findAttachPoint(tagName);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        Entity* child = it->get();
        if (!child || child->m_parentAttachPoint != point) {
            continue;
        }
        const std::string& file = child->getModelName();
        // A child matches by its full model name ignoring case, or by a name that ends the file
        // right after a '/'. For example, "Models/fx/glow.mdl" matches "fx/glow.mdl" and
        // "glow.mdl" but not "low.mdl".
        bool same = equalsNoCase(file, modelName) ||
                    (file.size() > modelName.size() &&
                     equalsNoCase(std::string_view(file).substr(file.size() - modelName.size()), modelName) &&
                     file[file.size() - modelName.size() - 1] == '/');
        if (!same) {
            continue;
        }
        // The erase invalidates the iterator, so the loop must return at once. The child is
        // deleted through its event, not here.
        m_children.erase(it);
        child->scheduleDelete(0.0f);
        return true;
    }
    return false;
}

// ---- State message ------------------------------------------------------------

void Entity::writeUpdate(ByteBuffer& out) const
{
    // Fields go out in a fixed order with no tags, so adding, removing or reordering any write
    // changes the layout that every reader of this section depends on.
    out.writeInt(static_cast<int32_t>(m_entityNumber));
    out.writeInt(entryId(getEntry()));
    out.writeInt(m_flags);
    out.writeInt(static_cast<uint32_t>(m_solid ? 1 : 0));
    out.writeInt(static_cast<int32_t>(m_covenantIndex));
    out.writeZonePosition(m_position);
    out.writeZonePosition(m_secondaryPosition);
    out.writeInt(static_cast<int32_t>(m_parentEntity));
    out.writeInt(static_cast<int32_t>(m_parentAttachPoint));
    out.writeFloat(m_lightColor.x);
    out.writeFloat(m_lightColor.y);
    out.writeFloat(m_lightColor.z);
    out.writeFloat(m_lightFalloff);
    out.writeFloat(m_lightOffset.x);
    out.writeFloat(m_lightOffset.y);
    out.writeInt(static_cast<int32_t>(m_model.getIndex()));
    out.writeInt(static_cast<int32_t>(m_health));
    out.writeInt(static_cast<int32_t>(m_maxHealth));
    out.writeInt(static_cast<int32_t>(m_animation));
    out.writeInt(static_cast<int32_t>(m_animationMode));
    out.writeInt(static_cast<int32_t>(m_direction));
    out.writeFloat(getScale());
    out.writeFloat(getFadeValue());
    out.writeBoolVector(m_visualFlags);
    out.writeInt(static_cast<uint32_t>(m_alwaysRelevant ? 1 : 0));
    std::vector<KeptStatusEffect> effects;
    collectKeptStatusEffects(effects);
    // The kept effects are written as a count followed by that many (entry id, tag) pairs.
    out.writeInt(static_cast<uint32_t>(effects.size()));
    for (const KeptStatusEffect& effect : effects) {
        out.writeInt(effect.first);
        out.writeInt(effect.second);
    }
}

// ---- Helpers ---------------------------------------------------------------

void Entity::fadeTo(Entity* entity, float target, float seconds)
{
    if (!entity) {
        return;
    }
    Game* game = Game::instance();
    if (game) {
        // Pending fades are cancelled first, so only one chain runs per entity.
        game->cancelEvents(s_fadeToEvent, entity);
    }
    // A zero or negative duration sets the fade at once, without clamping.
    if (seconds <= 0.0f) {
        entity->m_fade = target;
        return;
    }
    EventSystem* events = EventSystem::instance();
    if (target == entity->m_fade || !game || !events || !s_fadeToEvent) {
        return;
    }
    Event* event = events->newEventOfType(*s_fadeToEvent);
    event->writeFloat(target);
    // The step is chosen so the fade arrives after the given seconds. For example, going from 0.2
    // to 1.0 over 2 s gives 0.8·0.05/2 = 0.02 per event, which is 40 events.
    event->writeFloat((target - entity->m_fade) * kFadeStep / seconds);
    game->scheduleEvent(entity, event, kFadeStep);
}

void Entity::fadeOutAndDelete(Entity* entity, float seconds)
{
    if (!entity) {
        return;
    }
    fadeTo(entity, 0.0f, seconds);
    // The delete is scheduled at the same delay the fade is given to finish.
    entity->scheduleDelete(seconds);
}

Entity* Entity::createEntity(const DatabaseEntry* entry, const std::string& modelName, Entity* parent,
                             const std::string& tagName, float scale)
{
    Game* game = Game::instance();
    if (!game) {
        return nullptr;
    }
    Entity* entity = new Entity();
    entity->setModel(modelName);
    // The scale is set before the entry is loaded, so a non-zero "Scale" in the entry overrides
    // it.
    entity->m_scale = scale;
    if (entry && entry != entity->getEntry()) {
        entity->setEntry(entry, entry->getName());
        entity->loadFromDatabase();
    }
    // A negative number from addEntity means no slot was free.
    if (game->addEntity(entity) < 0) {
        // A full table: the orphan is not kept.
        delete entity;
        return nullptr;
    }
    entity->m_parentEntity = -1;
    entity->m_parentAttachPoint = -1;
    // The parent links are set only after the entity has a number, so a failed add never leaves a
    // child in the parent's list.
    if (parent) {
        entity->m_parentEntity = parent->m_entityNumber;
        entity->m_parentAttachPoint = parent->findAttachPoint(tagName);
        parent->m_children.emplace_back(entity);
    }
    return entity;
}

Entity* Entity::spawnAttachedEffect(const std::string& modelName, Entity* parent, const std::string& tagName,
                                    float seconds)
{
    Entity* entity = createEntity(nullptr, modelName, parent, tagName, 1.0f);
    if (entity) {
        // The flag marks the entity as a temporary effect, and the delete is scheduled after the
        // given seconds.
        entity->m_flags |= kFlagTemporaryEffect;
        entity->scheduleDelete(seconds);
    }
    return entity;
}

// ---- Visibility -------------------------------------------------------------

bool isOwnedByViewer(const Entity* entity, const Entity* viewer)
{
    if (!entity || !viewer) {
        return false;
    }
    // The cases are checked in order; a ground item returns from its own branch and never reaches
    // the actor test.
    if (const auto* sentient = dynamic_cast<const Sentient*>(entity);
        sentient && sentient->isInPartyOf(viewer)) {
        return true;
    }
    // A ground item bound to the viewer (its soul stone).
    if (const auto* ground = dynamic_cast<const ItemGround*>(entity)) {
        const Item* item = ground->getGroundItem();
        return item && item->getBool("Bound") && item->getOwner() == viewer;
    }
    // The NPCs of the viewer's covenant.
    const auto* actor = dynamic_cast<const Actor*>(entity);
    // A viewer without a covenant (index −1) owns no NPCs.
    return actor && actor->isNpc() && viewer->getCovenantIndex() >= 0 &&
           actor->getCovenantIndex() == viewer->getCovenantIndex();
}

bool isEntityRelevantToViewer(const Entity* entity, const Entity* viewer)
{
    if (!entity || !viewer) {
        return false;
    }
    Vec2 local = ZonePosition::getLocal(entity->getPosition(), viewer->getPosition());
    float dx = local.x - viewer->getPosition().x;
    float dy = local.y - viewer->getPosition().y;
    // The bounds are strict, so an entity exactly 600 away on an axis falls outside and must pass
    // the class or ownership tests instead.
    if (dx > -kVisibleHalfSquare && dx < kVisibleHalfSquare && dy > -kVisibleHalfSquare &&
        dy < kVisibleHalfSquare) {
        return true;
    }
    return entity->isRelevantTo(viewer) || isOwnedByViewer(entity, viewer);
}
