// The content tool's source form of a settings description, as the sample game keeps it: the
// bytes it makes are spelled here field by field from the file layout.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/content/content_tool.h"

namespace {

TEST(DescriptionSource, LinesBecomeGroupsAndItemsInTheFileLayout) {
    const std::vector<std::uint8_t> bytes = testsupport::BuildSettingsFromLines(
        "config", "# comment\ngroup = G\nchoice = 4 1 1 2 | VS | a; b | why\nnumber = 2 14 2 7 | N\n");
    const std::vector<std::uint8_t> expected = {
        'C', 'C', 'I', '2', 1, 0, 0, 0,  // magic, one group
        2, 0, 0, 0, 'G', 0,              // title
        2, 0, 0, 0,                      // two items
        4, 1, 1, 0, 0, 0, 1,             // record 4, shown, offset 1, width 1
        3, 0, 0, 0, 'V', 'S', 0, 0,      // name, type choice
        2, 0, 0, 0,                      // default 2
        2, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 2, 0, 0, 0, 'b', 0,  // two choices
        4, 0, 0, 0, 'w', 'h', 'y', 0,    // description
        2, 1, 14, 0, 0, 0, 2,            // record 2, shown, offset 14, width 2
        2, 0, 0, 0, 'N', 0, 1,           // name, type number
        7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // default 7, no choices, no description
    };
    EXPECT_EQ(expected, bytes);
}

TEST(DescriptionSource, MistakesNameTheirLine) {
    const char* const kBad[] = {
        "choice = 4 1 1 0 | before any group",
        "group = G\nslider = 4 1 1 0 | unknown type",
        "group = G\nchoice = 6 1 1 0 | record out of range",
        "group = G\nchoice = 4 1 5 0 | width out of range",
        "group = G\nchoice = 4 1 1 | no default",
        "group = G\nchoice = 4 1 1 0 |  ",
        "group = G\nchoice = 4 1 1 0",
    };
    for (const char* lines : kBad) {
        try {
            testsupport::BuildSettingsFromLines("config", lines);
            ADD_FAILURE() << "accepted: " << lines;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find("line ")) << lines;
        }
    }
}

}  // namespace
