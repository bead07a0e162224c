/*
 * Wraps a critical section with an owner id and a depth, both written only while the section is
 * held; ScopedLock counts its own holds and returns the remaining ones when it is destroyed.
 */
#include "framework/runtime/recursive_lock.h"

namespace {
const DWORD kNoOwner = static_cast<DWORD>(-1);
}

RecursiveLock::RecursiveLock() : m_owner(kNoOwner), m_depth(0) {
    InitializeCriticalSection(&m_section);
}

RecursiveLock::~RecursiveLock() { DeleteCriticalSection(&m_section); }

std::int32_t RecursiveLock::Enter() {
    EnterCriticalSection(&m_section);
    m_owner = GetCurrentThreadId();
    return ++m_depth;
}

bool RecursiveLock::TryEnter() {
    if (!TryEnterCriticalSection(&m_section)) return false;
    m_owner = GetCurrentThreadId();
    ++m_depth;
    return true;
}

void RecursiveLock::Leave() {
    // The owner is cleared while the section is still held; done after leaving, it could wipe out
    // the id the next owner has just written.
    if (--m_depth == 0) m_owner = kNoOwner;
    LeaveCriticalSection(&m_section);
}

// Needs no lock: only the calling thread ever stores its own id here.
bool RecursiveLock::IsOwnedByCaller() { return m_owner == GetCurrentThreadId(); }

ScopedLock::ScopedLock(RecursiveLock& lock) : m_lock(&lock), m_count(0) { Acquire(); }

ScopedLock::~ScopedLock() {
    while (m_count > 0) {
        --m_count;
        m_lock->Leave();
    }
}

void ScopedLock::Acquire() {
    m_lock->Enter();
    ++m_count;
}

void ScopedLock::Release() {
    if (m_count == 0) return;
    --m_count;
    m_lock->Leave();
}
