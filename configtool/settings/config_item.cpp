/*
 * Classifies settings items by type, builds their tree labels and puts them back to their
 * defaults. Three type tests decide how an item's value is read: as a choice index, as a plain
 * number or not at all for text. The label code goes through those tests and ends in one cut that
 * keeps the label within its fixed buffer.
 */
#include "configtool/settings/config_item.h"

#include <cstdio>
#include <cstring>

#include "framework/files/shift_jis.h"

const std::string* ConfigItem::ChoiceAt(std::int32_t index) const {
    if (index < 0 || index >= ChoiceCount()) return nullptr;
    return &choices[static_cast<std::size_t>(index)];
}

bool IsChoiceType(std::uint8_t type) {
    return type == ConfigChoice || type == ConfigAdapter || type == ConfigDevice || type == ConfigScreenMode;
}

bool IsDeviceType(std::uint8_t type) { return type == ConfigAdapter || type == ConfigDevice; }

bool IsNumericType(std::uint8_t type) {
    return type == ConfigChoice || type == ConfigNumber || type == ConfigNumber2 || type == ConfigDigit;
}

std::string CutOnWholeCharacter(const std::string& text, std::size_t maxLength) {
    if (text.size() <= maxLength) return text;
    return text.substr(0, ShiftJisWholePrefix(text.data(), text.size(), maxLength));
}

// A choice item with value 7 and only three choices gets no choice text, just "name : ". A number
// item shows value, space and unit, so 80 with unit "ms" ends in "80 ms".
std::string FormatItemText(const ConfigItem& item) {
    std::string label = item.name + " : ";
    if (IsChoiceType(item.type)) {
        if (const std::string* choice = item.ChoiceAt(item.value)) label += *choice;
    } else if (item.type == ConfigText) {
        label += item.text;
    } else {
        char number[16];
        std::snprintf(number, sizeof number, "%d ", static_cast<int>(item.value));
        label += number;
        if (!item.choices.empty()) label += item.choices[0];
    }
    return CutOnWholeCharacter(label, kConfigLabelCapacity - 1);
}

std::int32_t FormatItemText(const ConfigItem* item, char* buffer) {
    if (!item || !buffer) return 1;
    const std::string label = FormatItemText(*item);
    // The label is at most 255 bytes, so with its NUL it fits the 256-byte buffer.
    std::memcpy(buffer, label.c_str(), label.size() + 1);
    return 0;
}

bool ResetItemToDefault(ConfigItem& item) {
    if (item.type == ConfigText) {
        // A text item keeps its default in choice 0, and without choices the default is empty.
        const std::string wanted = item.choices.empty() ? std::string() : item.choices[0];
        if (item.text == wanted) return false;
        item.text = wanted;
        return true;
    }
    if (item.value == item.defaultValue) return false;
    item.value = item.defaultValue;
    return true;
}
