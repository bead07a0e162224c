/*
 * Makes live DirectDraw surfaces report a loss by swapping six entries of their method table for
 * functions that look the surface up in a set of lost ones. LoseAll enumerates the surfaces: the
 * first one supplies the table, whose entries are saved and replaced, and those sharing it join
 * the set. The replacements answer DDERR_SURFACELOST or pass the call on to the saved entry, and
 * Restore takes its surface out of the set. The state is global because the replacements receive
 * no pointer to a LostSurfaces.
 */
#include "tests/graphics/lost_surfaces.h"

#include <windows.h>

#include <set>

namespace testsupport {
namespace {

// IDirectDrawSurface7's method table: IUnknown's three, AddAttachedSurface (3),
// AddOverlayDirtyRect, Blt (5), BltBatch, BltFast (7), ..., GetDC (17), ..., IsLost (24),
// Lock (25), ReleaseDC, Restore (27).
constexpr std::size_t kBlt = 5;
constexpr std::size_t kBltFast = 7;
constexpr std::size_t kGetDc = 17;
constexpr std::size_t kIsLost = 24;
constexpr std::size_t kLock = 25;
constexpr std::size_t kRestore = 27;
constexpr std::size_t kPatched[] = {kBlt, kBltFast, kGetDc, kIsLost, kLock, kRestore};
constexpr std::size_t kTableSpan = kRestore + 1;

using Blt = HRESULT(WINAPI*)(IDirectDrawSurface7*, RECT*, IDirectDrawSurface7*, RECT*, DWORD, DDBLTFX*);
using BltFast = HRESULT(WINAPI*)(IDirectDrawSurface7*, DWORD, DWORD, IDirectDrawSurface7*, RECT*, DWORD);
using GetDc = HRESULT(WINAPI*)(IDirectDrawSurface7*, HDC*);
using Lock = HRESULT(WINAPI*)(IDirectDrawSurface7*, RECT*, DDSURFACEDESC2*, DWORD, HANDLE);
using Plain = HRESULT(WINAPI*)(IDirectDrawSurface7*);

void** g_table = nullptr;
// Indexed by slot number like the table itself, but filled only for the slots in kPatched; the
// others stay null and must not be called.
void* g_original[kTableSpan] = {};
std::set<IDirectDrawSurface7*> g_lost;
std::size_t g_restored = 0;

template <typename Method>
Method Original(std::size_t slot) {
    return reinterpret_cast<Method>(g_original[slot]);
}

// Null counts as not lost, because a Blt that only fills with a colour has no source surface.
bool Lost(IDirectDrawSurface7* surface) { return surface && g_lost.count(surface) != 0; }

// A lost surface refuses to draw, to be drawn from, to be locked and to give a device context,
// as the system's do.
HRESULT WINAPI LostBlt(IDirectDrawSurface7* self, RECT* to, IDirectDrawSurface7* from, RECT* part, DWORD flags,
                       DDBLTFX* fx) {
    if (Lost(self) || Lost(from)) return DDERR_SURFACELOST;
    return Original<Blt>(kBlt)(self, to, from, part, flags, fx);
}
HRESULT WINAPI LostBltFast(IDirectDrawSurface7* self, DWORD x, DWORD y, IDirectDrawSurface7* from, RECT* part,
                           DWORD flags) {
    if (Lost(self) || Lost(from)) return DDERR_SURFACELOST;
    return Original<BltFast>(kBltFast)(self, x, y, from, part, flags);
}
HRESULT WINAPI LostGetDc(IDirectDrawSurface7* self, HDC* dc) {
    if (Lost(self)) return DDERR_SURFACELOST;
    return Original<GetDc>(kGetDc)(self, dc);
}
HRESULT WINAPI LostIsLost(IDirectDrawSurface7* self) {
    if (Lost(self)) return DDERR_SURFACELOST;
    return Original<Plain>(kIsLost)(self);
}
HRESULT WINAPI LostLock(IDirectDrawSurface7* self, RECT* part, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) {
    if (Lost(self)) return DDERR_SURFACELOST;
    return Original<Lock>(kLock)(self, part, desc, flags, event);
}
// erase answers 1 only while the surface is in the set, so a second Restore of the same surface is
// not counted again.
HRESULT WINAPI LostRestore(IDirectDrawSurface7* self) {
    if (g_lost.erase(self)) ++g_restored;
    return Original<Plain>(kRestore)(self);
}

void* Hook(std::size_t slot) {
    switch (slot) {
    case kBlt: return reinterpret_cast<void*>(&LostBlt);
    case kBltFast: return reinterpret_cast<void*>(&LostBltFast);
    case kGetDc: return reinterpret_cast<void*>(&LostGetDc);
    case kIsLost: return reinterpret_cast<void*>(&LostIsLost);
    case kLock: return reinterpret_cast<void*>(&LostLock);
    default: return reinterpret_cast<void*>(&LostRestore);
    }
}

// The table's memory may be read-only, so it is made writable for the change and then given its
// former protection back. VirtualProtect fails without a place for the old value, hence &old in
// the second call too.
void Write(void** table, bool hooks) {
    DWORD old = 0;
    VirtualProtect(table, kTableSpan * sizeof(void*), PAGE_READWRITE, &old);
    for (const std::size_t slot : kPatched) table[slot] = hooks ? Hook(slot) : g_original[slot];
    VirtualProtect(table, kTableSpan * sizeof(void*), old, &old);
}

HRESULT WINAPI Collect(IDirectDrawSurface7* surface, DDSURFACEDESC2*, void*) {
    void** const table = *reinterpret_cast<void***>(surface);
    if (!g_table) {
        g_table = table;
        // The entries must be saved before Write replaces them; saved afterwards, they would be
        // the hooks, and each forwarded call would call itself without end.
        for (const std::size_t slot : kPatched) g_original[slot] = table[slot];
        Write(table, true);
    }
    // Every surface of the object shares one table; one that does not is left as it is.
    if (table == g_table) g_lost.insert(surface);
    // EnumSurfaces adds a reference to each surface it hands over, and keeping it would leak the
    // surface.
    surface->Release();
    return DDENUMRET_OK;
}

}  // namespace

LostSurfaces::~LostSurfaces() {
    if (g_table) Write(g_table, false);
    g_table = nullptr;
    g_lost.clear();
    g_restored = 0;
}

std::size_t LostSurfaces::LoseAll(IDirectDraw7* directDraw) {
    if (!directDraw) return 0;
    // Only newly lost surfaces are counted: with 3 already in the set and 5 after the enumeration,
    // the answer is 2.
    const std::size_t before = g_lost.size();
    directDraw->EnumSurfaces(DDENUMSURFACES_DOESEXIST | DDENUMSURFACES_ALL, nullptr, nullptr, &Collect);
    return g_lost.size() - before;
}

std::size_t LostSurfaces::Restored() const { return g_restored; }

}  // namespace testsupport
