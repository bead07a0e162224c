// ScriptTextLending: how a part of the scenario lends one of its own text buffers to the scripts
// as read-only script memory, for the commands that hand that buffer out by address (a text
// box's edited text): a script then reads the text as it is now, with the machine's own
// instructions. The lender lends a buffer once it is made and withdraws it before the buffer is
// freed or made anew; the buffer runs to a whole word past the text's last possible terminator,
// since scripts read a word at a time. The lender also makes and frees the buffers it lends, so
// that the program can keep them where an address of a freed one is refused; a part frees each
// buffer through the lender that made it. The game's start-up installs the program's lending;
// the object outlives every part that uses it. Used on the game thread.
#pragma once

#include <cstddef>
#include <new>

class ScriptTextLending {
public:
    virtual ~ScriptTextLending() = default;
    // Lends [start, start + size); false when it cannot be made script memory.
    virtual bool Lend(const void* start, std::size_t size) = 0;
    // Ends the loan of the buffer at `start`.
    virtual void Withdraw(const void* start) = 0;
    // `size` zeroed bytes for a buffer to lend (at least one); null without memory. On the heap
    // unless the lender keeps its buffers elsewhere.
    virtual char* MakeBuffer(std::size_t size) { return new (std::nothrow) char[size](); }
    // Frees a buffer MakeBuffer made, once its loan has ended; null does nothing.
    virtual void FreeBuffer(char* buffer) { delete[] buffer; }
};
