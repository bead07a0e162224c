// The handlers the command-call instruction may call: every handler a script core has put in its
// command table. The instruction takes its handler from an operand word, which scripts can
// rewrite like any other; a word that is not one of these ends the run as an invalid script.
// The set only grows (handlers are functions of the program), so a check takes no lock.
#pragma once

#include <cstdint>

#include "game/script/command_handler.h"

// False when the set is full (a few thousand distinct handlers).
bool RegisterCommandHandler(CommandHandler handler);
bool IsCommandHandler(std::uint32_t address);
