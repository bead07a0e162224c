// Read before every source the source checks parse: what GCC's headers give the mingw build
// that clang's own intrinsics headers, which clang reads in their place, do not.
#pragma once
#if defined(__clang__)
typedef long long __m64_u __attribute__((__vector_size__(8), __aligned__(1)));
#endif
