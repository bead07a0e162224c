// Writes the screen block a TGS frame state carries (the pending choices and the five message
// windows' texts), as a committed load hands it to the frame's rebuild:
//   byte choice count; when non-zero: int32 choice-flag base, then per choice int32 value (-1:
//   the row's own number), byte flag (1: disabled), byte (length + 1), text and NUL;
//   per window 0-4: int32 message length (0: nothing more), the message bytes, speaker name and
//   voice name, each byte (length + 1) with the text and NUL, or byte 0.
// Little-endian. Lengths are written as given, so a test can also write damaged blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ScreenBlockChoice {
    std::string text;
    std::int32_t value = -1;
    std::uint8_t flag = 0;
};

struct ScreenBlockWindow {
    std::string message;  // empty: the window holds no message
    std::string speaker;
    std::string voice;
};

class TgsScreenBlockWriter {
public:
    TgsScreenBlockWriter& Choices(std::int32_t base, std::vector<ScreenBlockChoice> choices) {
        m_base = base;
        m_choices = std::move(choices);
        return *this;
    }
    TgsScreenBlockWriter& Window(std::int32_t index, ScreenBlockWindow window) {
        if (index >= 0 && index < 5) m_windows[index] = std::move(window);
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out;
        out.push_back(static_cast<std::uint8_t>(m_choices.size()));
        if (!m_choices.empty()) {
            Word(out, m_base);
            for (const ScreenBlockChoice& choice : m_choices) {
                Word(out, choice.value);
                out.push_back(choice.flag);
                Name(out, choice.text, true);
            }
        }
        for (const ScreenBlockWindow& window : m_windows) {
            Word(out, static_cast<std::int32_t>(window.message.size()));
            if (window.message.empty()) continue;
            out.insert(out.end(), window.message.begin(), window.message.end());
            Name(out, window.speaker, false);
            Name(out, window.voice, false);
        }
        return out;
    }

private:
    static void Word(std::vector<std::uint8_t>& out, std::int32_t value) {
        const auto v = static_cast<std::uint32_t>(value);
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    // An empty name is byte 0, unless it must be written (a choice's text always is).
    static void Name(std::vector<std::uint8_t>& out, const std::string& text, bool always) {
        if (text.empty() && !always) {
            out.push_back(0);
            return;
        }
        out.push_back(static_cast<std::uint8_t>(text.size() + 1));
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }

    std::int32_t m_base = -1;
    std::vector<ScreenBlockChoice> m_choices;
    ScreenBlockWindow m_windows[5];
};

}  // namespace testsupport
