// A MessageText whose owner hooks are plain tables: read and choice flags as sets, inline values
// as a map of addresses (kind 0 names the characters, other kinds a word holding their address),
// and a count of rewinds.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scenario/text/message_text.h"
#include "tests/support/message_block_writer.h"

namespace msgtest {

// Fill values and pointers before handing over a block, then read the sets and counters to see
// which hooks ran.
class TestMessageText : public MessageText {
public:
    ~TestMessageText() = default;

    bool XM_METHOD TestReadFlag(std::uint8_t kind, std::uint16_t index) override {
        return readFlags.count(Key(kind, index)) != 0;
    }
    // The set hides repeats, so the counter is what shows a flag being written twice.
    void XM_METHOD SetReadFlag(std::uint8_t kind, std::uint16_t index) override {
        readFlags.insert(Key(kind, index));
        ++readFlagWrites;
    }
    void XM_METHOD OnRewind() override { ++rewinds; }
    // The text points into the map and stays valid only while that value is left alone. On failure
    // both outputs are untouched. The length is passed apart, so a value may hold zero bytes.
    bool XM_METHOD ReadInlineValue(std::uint8_t kind, std::uint32_t address, const char** text,
                                   std::uint32_t* length) override {
        // Other kinds take one step more: with pointers[0x40] = 0x10 and values[0x10] = "v",
        // address 0x40 reads "v". An address missing from either map fails the lookup.
        if (kind != 0) {
            auto word = pointers.find(address);
            if (word == pointers.end()) return false;
            address = word->second;
        }
        auto value = values.find(address);
        if (value == values.end()) return false;
        *text = value->second.data();
        *length = static_cast<std::uint32_t>(value->second.size());
        return true;
    }
    bool XM_METHOD TestChoiceFlag(std::uint8_t kind, std::uint16_t index) override {
        return choiceFlags.count(Key(kind, index)) != 0;
    }
    void XM_METHOD SetChoiceFlag(std::uint8_t kind, std::uint16_t index) override {
        choiceFlags.insert(Key(kind, index));
    }

    // Kind above, 16-bit index below, so no two pairs share a key: kind 1, index 101 gives
    // 0x10065.
    static std::uint32_t Key(std::uint8_t kind, std::uint16_t index) { return (std::uint32_t{kind} << 16) | index; }

    // A block set whole (the region ends with the block).
    std::int32_t Set(const msgblock::Bytes& block) {
        return SetTextBlock(block.data(), static_cast<std::uint32_t>(block.size()));
    }
    std::int32_t Set(const std::string& markup, std::uint8_t kind = 0, std::uint16_t index = 0) {
        return Set(msgblock::TextBlock(kind, index, markup));
    }
    std::int32_t SetChoices(const msgblock::Bytes& block) {
        return SetChoiceBlock(block.data(), static_cast<std::uint32_t>(block.size()));
    }
    std::string Name(std::int32_t part = 0) const {
        char buffer[300] = {};
        const std::uint32_t size = CopyName(buffer, sizeof buffer, part);
        return size ? std::string(buffer) : std::string("<none>");
    }
    // Built from both ends of the text rather than up to a zero, since a data block may hold
    // zeros. Rest is the same from the cursor on, so the two agree after a rewind.
    std::string Body() const { return Text() ? std::string(Text(), TextEnd()) : std::string("<none>"); }
    std::string Rest() const { return Cursor() ? std::string(Cursor(), TextEnd()) : std::string("<none>"); }
    // The texts are copied, so a result can be compared after the message has moved on.
    std::vector<std::string> Choices() const {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < ChoiceCount(); ++i) out.push_back(GetChoice(i));
        return out;
    }

    std::set<std::uint32_t> readFlags;
    std::set<std::uint32_t> choiceFlags;
    int readFlagWrites = 0;
    int rewinds = 0;
    std::map<std::uint32_t, std::string> values;
    std::map<std::uint32_t, std::uint32_t> pointers;
};

}  // namespace msgtest
