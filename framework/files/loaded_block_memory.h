// LoadedBlockMemory: memory of its own for the files a FileStream loads whole, in place of the
// GlobalAlloc block the file layer loads them into. The game keeps the files its scripts load
// there, so that a word a script kept into a file since closed is refused however the heap has
// moved on. Allocate answers `bytes` zeroed bytes (null without memory), Free gives back what it
// answered; both from any thread. The memory outlives every stream that uses it.
#pragma once

#include <cstddef>

struct LoadedBlockMemory {
    void* (*allocate)(std::size_t bytes);
    void (*free)(void* block);
};
