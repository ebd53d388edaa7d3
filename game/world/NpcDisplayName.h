#pragma once

#include <string>

class Entity;

// The name the diplomacy and chat texts show for an entity: its own name,
// then its covenant's coloured name, or for an NPC outside covenants its
// type in words ("Theranak (Armorsmith)"). "" for none.
std::string getNpcDisplayName(const Entity* entity);

// True when that name ends in the NPC's type.
bool npcDisplayNameShowsType(const Entity* entity);
