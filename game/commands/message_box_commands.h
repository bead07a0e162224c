// Command 57 answers the address of the game's message box 0 or 1 (w0 must be 0; anything else
// answers 0). Command 58, the game-message-box control: its sub-command in the first word picks a
// shared sound or cursor routine (0-4), an operation of the in-game message box 0 (5 the notice,
// 6 the pointer glide to a part, 7 the modal box) or of the TGS frame (8, 9), or the
// variable-table position of an address (10); any other sub-command does nothing and answers 1.
#pragma once

#include <cstdint>

#include "framework/interfaces/cross_module.h"

std::uint32_t XM_CDECL CmdGetGameMessageBox(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGameMessageBoxControl(std::uint32_t* arguments);
