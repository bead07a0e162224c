// The current choice list: the list part (type 6) a script names with command 789, whose rows
// show which choices were taken before, and the choice marks the message-text commands hand it.
//
// The list is kept as the script's part word and found through the UI-part lookup at every use,
// so a list deleted while it is current is never reached. The marks point at the script core's
// flag arrays: the global array (choice-flag kind 0) lives as long as the engine; the current
// module's (kind 1) stands for the module on top only, so the engine takes the marks away before
// a module is unloaded and before the modules are reset. Used on the script thread.
#pragma once

#include <cstdint>

class ListPart;

// Takes the marks off the current list and forgets it; then `part` becomes the current list when
// it names a live list part (true), else there is none (false).
bool SetCurrentChoiceList(std::uint32_t part);
// The current list, or null when there is none or its part is gone.
ListPart* CurrentChoiceList();
// Tells the current list that there are no choice marks (no flag array, base 0); nothing
// without a list.
void ClearChoiceMarks();
// Tells the current list where the flags of the message text's choices live: for choice-flag
// kind 0 the global choice flags, for 1 those of the module on top, for 2 (or without flag
// records) none; with the choice block's flag base. Nothing without a list.
void UpdateChoiceMarks();
