// The choice marks the message-text commands hand the current choice list (command 789's list
// part, ui_part_pins.h): where the flags of the shown choices live, so that the rows of choices
// taken before are drawn marked.
//
// The list is reached only while the UI-part lookup still lists it as a live list part. The
// marks point at the script core's flag arrays: the global array (choice-flag kind 0) lives as
// long as the engine; the current module's (kind 1) stands for the module on top only, so the
// engine takes the marks away before a module is unloaded, before the modules are reset and
// when it ends. Used on the script thread.
#pragma once

class ListPart;

// The current choice list as a live list part, or null.
ListPart* CurrentChoiceListPart();
// Tells the current list that there are no choice marks (no flag array, base 0); nothing
// without a list.
void ClearChoiceMarks();
// Tells the current list where the flags of the message text's choices live: for choice-flag
// kind 0 the global choice flags, for 1 those of the module on top, for 2 (or without flag
// records) none; with the choice block's flag base. Nothing without a list.
void UpdateChoiceMarks();
