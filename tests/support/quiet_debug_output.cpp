// The test programs' own OutputDebugStringA.
//
// GoogleTest hands every failure it prints to OutputDebugStringA as well, for a debugger's output
// window. Wine raises a debug-print exception there, and under qemu's i386 emulation dispatching
// it ends the process: the first failing check of a test program took the whole program down
// ("stack smashing detected" or a segfault), and the failures and tests after it were never seen.
// Each test program links this file (not through the support library, whose members are linked
// only for symbols still missing) and so takes its import of the function from here: the text
// goes nowhere, as it does when no debugger listens.
#include <windows.h>

namespace {

void WINAPI DropDebugString(LPCSTR) {}

}  // namespace

// The name the import's pointer has in i686 objects; every call through the import reads it.
extern "C" void(WINAPI* g_outputDebugStringImport)(LPCSTR) __asm__("__imp__OutputDebugStringA@4");
void(WINAPI* g_outputDebugStringImport)(LPCSTR) = DropDebugString;
