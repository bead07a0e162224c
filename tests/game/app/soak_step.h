// One step of a soak sequence in its readable form (command_soak.h), taken apart: the slot its
// result goes to, the command and the argument words as written.
#pragma once

#include <string>
#include <vector>

namespace gameapptest {
namespace soak {

struct ParsedStep {
    std::string slot;  // where the result goes, or empty
    std::string command;
    std::vector<std::string> arguments;
    // A data word slot (y) whose memory holds the argument block instead of the step's own, when
    // the line says "in yK" after its ')': a command then reads its words from an object's data,
    // which the command itself may free. Only steps of one argument word take it.
    std::string blockIn;
};

// Throws std::invalid_argument for a line that is no step. What follows the last ')' besides the
// block's place (a stated answer, soak_oracle.h) is not read.
ParsedStep Parse(const std::string& line);

std::string Trim(const std::string& text);

// The mark a sequence holds where MAIN makes a TGS frame and runs the scene, whose steps follow it.
constexpr const char kSceneMark[] = "scene()";

}  // namespace soak
}  // namespace gameapptest
