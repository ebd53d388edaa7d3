#pragma once

#include <string>

// The start screens' message (the user variable StartMessage, shown on the
// main menu, Load character, New world and New character).
namespace StartNotes {

// What stays true for the whole run, a line each: the user folder kept
// elsewhere than beside the game, a settings or statistics file that could
// not be read (and is not written), statistics read in part, a save that
// stands unfinished.
std::string standing();

// Why no game starts while the last save stands unfinished, and what the
// player can do; `withSettings`: settings changed meanwhile are said not to
// be kept when a write of them would be refused (the main menu's box has the
// room for it, and the key bindings are reached from there).
std::string unfinishedSave(bool withSettings = false);

// Sets the message: the text, or, with none, the standing notes.
void tell(const std::string& text);

} // namespace StartNotes
