// Commands 505-509: the choices of the SOB message text (SobMessageText::Current()). Without a
// message text each answers as for a choice that does not exist.
#pragma once

#include <cstdint>

#include "framework/interfaces/cross_module.h"

// w0 choice n, w1 buffer, w2 its size. 0 copied; 1 no such choice; 2 no text or a null buffer; 3
// the text with its zero does not fit: the size is too small, or the buffer is not that much
// writable script memory (nothing is written then).
std::uint32_t XM_CDECL CmdCopyChoiceText(std::uint32_t* arguments);
// w0 choice n. The address of the choice's text, 0 when there is no such choice.
std::uint32_t XM_CDECL CmdGetChoiceText(std::uint32_t* arguments);
// w0 choice n (its low byte). Records the choice as taken; 1.
std::uint32_t XM_CDECL CmdSelectChoice(std::uint32_t* arguments);
// The choice taken, 0xFF when the choices did not come from a choice block.
std::uint32_t XM_CDECL CmdGetSelectedChoice(std::uint32_t* arguments);
// w0 choice n (its low byte). 1 when its choice flag is set, else 0.
std::uint32_t XM_CDECL CmdIsChoiceTaken(std::uint32_t* arguments);
