// Constants the models of the tests compute with (C++17 has no std::numbers).
#pragma once

namespace testsupport {

constexpr double kPi = 3.14159265358979323846;

}  // namespace testsupport
