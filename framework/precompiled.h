// The system headers most of the program's own sources read, compiled once and shared by every
// library of the program (CMakeLists.txt, sorahane_product_compile): parsing them was about half
// of each source's compile time. Only headers whose meaning no source changes with a macro of its
// own belong here (dinput.h, which takes DIRECTINPUT_VERSION from its includer, does not). The
// sources still include what they use; this only makes it cheap.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <ddraw.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>
