#include "game/world/NpcDisplayName.h"

#include "engine/core/StringUtil.h"
#include "engine/data/Localization.h"
#include "game/covenants/Covenant.h"
#include "game/covenants/CovenantNames.h"
#include "game/definitions/GameEnums.h"
#include "game/entities/Actor.h"
#include "game/entities/Player.h"

namespace {
// The one-shot NPC type shows no type.
constexpr int kOneShotNpc = static_cast<int>(NpcType::OneShot);
} // namespace

std::string getNpcDisplayName(const Entity* entity)
{
    if (!entity)
        return std::string();
    const auto* actor = dynamic_cast<const Actor*>(entity);
    const auto* player = dynamic_cast<const Player*>(entity);
    std::string name = player ? player->getName() : actor ? actor->getName() : entity->getEntryName();
    if (const Covenant* covenant = entity->getCovenant()) {
        name += " (" + coloredName(covenant) + ")";
    } else if (npcDisplayNameShowsType(entity)) {
        // The name goes into the arguments of translated texts, which
        // cannot carry text keys: the type is put in words here.
        const std::string key = "$$NpcType" + getNpcTypeName(actor->getNpcType()) + "$$";
        const Localization* localization = Localization::instance();
        name += " (" + (localization ? localization->translateCopy(key) : stripTextKeyMarkers(key)) + ")";
    }
    return name;
}

bool npcDisplayNameShowsType(const Entity* entity)
{
    const auto* actor = dynamic_cast<const Actor*>(entity);
    if (!actor || entity->getCovenant()) {
        return false;
    }
    const int type = actor->getNpcType();
    return type > 0 && type != kOneShotNpc;
}
