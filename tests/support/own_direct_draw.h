// DirectDraw's own object for the primary display driver, made apart from anything the program
// under test made, for tests that compare the program's answers with DirectDraw's. Null when it
// cannot be made; the caller releases it.
#pragma once

#include <windows.h>
#include <ddraw.h>

namespace testsupport {

inline IDirectDraw7* MakeOwnDirectDraw() {
    using Create = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);
    HMODULE library = LoadLibraryA("ddraw.dll");
    const auto create =
        library ? reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(library, "DirectDrawCreateEx")))
                : nullptr;
    IDirectDraw7* draw = nullptr;
    if (create == nullptr || FAILED(create(nullptr, reinterpret_cast<void**>(&draw), IID_IDirectDraw7, nullptr)))
        return nullptr;
    return draw;
}

}  // namespace testsupport
