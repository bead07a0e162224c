// Extension lists that plug-ins hand the archive and image hosts.
#include "framework/plugins/plugin_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SORAHANE_TEST_FILE {
namespace {

using Names = std::vector<std::string>;

TEST(ReadExtensionList, NamesUpToTheEmptyOne) {
    // The literal's first two names each end with one zero. The second zero after DAT reads as an
    // empty name and closes the list, so IGNORED must not appear.
    const char list[] = "QPK\0DAT\0\0IGNORED\0";
    EXPECT_EQ((Names{"QPK", "DAT"}), ReadExtensionList(list));
    EXPECT_EQ(Names{}, ReadExtensionList("\0"));
    EXPECT_EQ(Names{}, ReadExtensionList(nullptr));
}

TEST(ReadExtensionList, NamesOfUpTo255CharactersAreKept) {
    // The longest name that is kept: 255 characters, with the terminator as the 256th.
    std::string list = std::string(255, 'L');
    list.push_back('\0');
    list += "BMP";
    list.push_back('\0');
    list.push_back('\0');
    EXPECT_EQ((Names{std::string(255, 'L'), "BMP"}), ReadExtensionList(list.c_str()));
}

TEST(ReadExtensionList, ANameWithoutEndStopsTheList) {
    // 256 characters and no terminator within them: nothing further is read.
    std::string list = "ELG";
    list.push_back('\0');
    // One character more than the longest allowed name, so the terminator comes 257th. ELG, read
    // before it, stays in the result; BMP after it is lost.
    list += std::string(256, 'X');
    list.push_back('\0');
    list += "BMP";
    list.push_back('\0');
    list.push_back('\0');
    EXPECT_EQ(Names{"ELG"}, ReadExtensionList(list.c_str()));
}

TEST(ReadExtensionList, AtMost256Names) {
    std::string list;
    // Of E0 to E299 the first 256 are kept, so E255 is last and the other 44 are dropped.
    for (int i = 0; i < 300; ++i) {
        list += "E" + std::to_string(i);
        list.push_back('\0');
    }
    list.push_back('\0');
    const Names names = ReadExtensionList(list.c_str());
    ASSERT_EQ(256u, names.size());
    EXPECT_EQ("E0", names.front());
    EXPECT_EQ("E255", names.back());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
