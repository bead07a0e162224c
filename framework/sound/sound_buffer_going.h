// The going hook of the sound buffers: told of every SoundBuffer as it goes, whoever destroys it
// (the device, a music player, a channel table that shrinks or is made again, the manager at the
// end of the run), so that an object that keeps a plain pointer to the buffer (a lip sync) lets
// go of it first.
//
// The hook runs from the buffer's destructor on the thread that destroys it, once the buffer is
// out of SoundBuffers(): the buffer is past use by then, so the hook compares its address and
// never calls it. One hook for the program; null for none.
#pragma once

class SoundBuffer;

using SoundBufferGoingHook = void (*)(const SoundBuffer* buffer);
void SetSoundBufferGoingHook(SoundBufferGoingHook hook);
