// The system headers nearly every test file reads, compiled once per test program: parsing them
// was most of the build's time. Only headers whose meaning no file changes with a macro of its
// own belong here (dinput.h, which takes DIRECTINPUT_VERSION from its includer, does not).
#pragma once

#include <windows.h>
#include <ddraw.h>

#include <algorithm>
#include <atomic>
#include <climits>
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
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
