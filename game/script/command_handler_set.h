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

// Test seam: a watch over the command calls, told of each handler the command call is about to
// call and the argument block as the handler will read it (the script's own or its copy), before
// the handler runs, on the thread that runs the script. The program never sets it (only the
// tests' soak counts which calls reached their handlers); null watches nothing.
using CommandCallWatch = void (*)(CommandHandler handler, const std::uint32_t* block);
extern CommandCallWatch g_commandCallWatch;
// Told when the handler the call watch was told of has returned (not when it threw), with what it
// answered.
using CommandReturnWatch = void (*)(std::uint32_t answer);
extern CommandReturnWatch g_commandReturnWatch;
