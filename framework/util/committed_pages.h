// How far memory may be read from an address without a fault: the committed pages that allow
// reading, asked of the system page range by page range.
#pragma once

#include <cstddef>
#include <cstdint>

// Committed readable bytes from `address`, at most `limit`.
std::size_t CommittedReadableBytes(std::uintptr_t address, std::size_t limit);
