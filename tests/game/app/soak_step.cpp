/*
 * Cuts a step's line at its first '(' and last ')' into slot, command, arguments and block place,
 * trimming spaces off each piece.
 */
#include "tests/game/app/soak_step.h"

#include <stdexcept>

namespace gameapptest {
namespace soak {

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

ParsedStep Parse(const std::string& line) {
    ParsedStep step;
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        throw std::invalid_argument("not a step: " + line);
    std::string head = line.substr(0, open);
    // Only the text before '(' is searched, so an '=' inside an argument makes no slot.
    const std::size_t equals = head.find('=');
    if (equals != std::string::npos) {
        step.slot = Trim(head.substr(0, equals));
        head = head.substr(equals + 1);
    }
    step.command = Trim(head);
    std::string argument;
    bool quoted = false;
    for (std::size_t i = open + 1; i < close; ++i) {
        const char c = line[i];
        // The quote marks stay in the argument; they only stop commas between them from splitting
        // it.
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            step.arguments.push_back(Trim(argument));
            argument.clear();
        } else {
            argument += c;
        }
    }
    // An empty last piece is dropped, so "f()" has no arguments, while "f(a,,b)" keeps its empty
    // middle one.
    if (!Trim(argument).empty()) step.arguments.push_back(Trim(argument));
    const std::string rest = Trim(line.substr(close + 1));
    if (rest.compare(0, 3, "in ") == 0) {
        // In "in y3 = 5" the next space is at index 5, so 5 - 3 characters, "y3", are taken.
        step.blockIn = Trim(rest.substr(3, rest.find(' ', 3) == std::string::npos ? std::string::npos : rest.find(' ', 3) - 3));
        if (step.blockIn.size() < 2 || step.blockIn[0] != 'y' || step.arguments.size() != 1)
            throw std::invalid_argument("no block place for this step: " + line);
    }
    return step;
}

}  // namespace soak
}  // namespace gameapptest
