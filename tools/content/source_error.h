// A mistake in a source file at one of its lines; game_content prints it as FILE:LINE: message.
#pragma once

#include <stdexcept>
#include <string>

namespace testsupport {

struct SourceError : std::invalid_argument {
    SourceError(int line, const std::string& message)
        : std::invalid_argument("line " + std::to_string(line) + ": " + message), line(line), message(message) {}
    int line;  // from 1
    std::string message;
};

}  // namespace testsupport
