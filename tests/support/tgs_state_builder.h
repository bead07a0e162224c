// Writer of the TGS frame's saved state, field by field from its layout (never through the
// frame's own writer): the module state, the scenario block, the layer, slot and window records,
// the history, the looping sounds, the title and the screen block. Every field is a plain
// member; names longer than their field fill it without a zero, and a few overrides make the
// broken states the loader must refuse.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// Turns plain fields into the byte image of a saved state, so that a loader can be tested against
// bytes made independently. A test changes the fields it needs and calls Bytes(), which builds the
// whole image anew from them, so one builder can give several variants. The module state comes
// first and varies in length, then the records of fixed size, then the tail of varying length that
// ends with the screen block behind its own length. RecordsOffset() uses the same ModuleState
// step, which lets a test find and patch a byte in the fixed records. Numbers are written low byte
// first.
class TgsStateBuilder {
public:
    struct Return {
        std::int32_t module;
        std::uint32_t offset;
    };
    // Takes 76 bytes in the state: the kind, six words and the 48-byte name.
    struct Effect {
        std::int32_t kind = 0;
        std::int32_t p[6] = {};
        std::string name;  // 48-byte field
    };
    // Takes 124 bytes. Bytes() sets the layout, not the order here: it puts two zero bytes between
    // filter and flipH.
    struct Background {
        std::string name;   // 32-byte field
        std::string anime;  // 32-byte field
        std::int32_t tintClass = 0;
        std::uint32_t colour = 0;
        std::uint8_t frozen = 0, filter = 0, flipH = 0, flipV = 0, letterbox = 0, blur = 0;
        std::int32_t x = 0, y = 0;
        std::int32_t rect[4] = {-1, 0, 0, 0};
        float zoom = 0.0f;
        std::int32_t angle = 0, animePlaying = 0, animeRange = 0, animeFrame = 0;
    };
    // Takes 140 bytes. In the state the byte fields are spread over three groups of four, with
    // zeros in the gaps, and alpha opens the third group.
    struct Slot {
        std::string name;  // 32-byte field
        std::int32_t character = -1;
        std::int32_t x = 0, y = 0, anchorX = 0, anchorY = 0;
        std::uint32_t z = 0;
        std::uint8_t filter = 0, flipH = 0, flipV = 0, blur = 0, alpha = 255;
        float zoom = 0.0f;
        std::int32_t angle = 0, pivotX = 0, pivotY = 0, animation = 0, animationArg = 0;
        std::string animationName;  // 48-byte field
    };
    // Takes 48 bytes, with two zero bytes after anchorMode.
    struct Window {
        std::int32_t x = 512, y = 534;
        std::uint8_t shown = 0, anchorMode = 0;
        std::int32_t anchorX = 512, anchorY = 534, frameImage = -1, opacity = -1, frameImageShown = 0;
        float zoom = 0.0f;
        std::int32_t angle = 0, pivotX = 0, pivotY = 0;
    };
    struct Sound {
        std::string name;  // empty: none
        std::uint8_t streaming = 0;
        // Writes 'X' where the closing zero belongs and leaves the length byte as it was. It has
        // no effect on a sound without a name.
        bool dropZero = false;  // the length counts a last byte that is not 0
    };
    struct Choice {
        std::int32_t value = -1;
        std::uint8_t flag = 0;
        std::string text;
    };
    struct WindowText {
        std::string message;  // empty: none
        std::string speaker;  // empty: none
        std::string voice;    // empty: none
        // From 0 up, replaces the written length while the message bytes stay the same. Being 64
        // bits wide, it can carry any 32-bit length, even 0xFFFFFFFF, and still use -1 for "take
        // the real size".
        std::int64_t lengthField = -1;
    };

    // Slots in the state's order: base 10000 front 0-2, back 0-2; base 20000 front 0-4, back
    // 0-4; base 30000 front 0-2, back 0-2. Their z as a fresh frame sets them.
    static constexpr int kSlotRecords = 22;
    // Gives the index in slots for a base, a page (0 front, 1 back) and a position. For example
    // (20000, 1, 2) is 6 + 5 + 2 = 13, and (30000, 1, 2) is 21, the last record. Nothing is
    // range-checked, and any other base is treated as 30000.
    static int SlotRecord(int base, int page, int index) {
        switch (base) {
            case 10000: return page * 3 + index;
            case 20000: return 6 + page * 5 + index;
            default: return 16 + page * 3 + index;
        }
    }

    // Both pages get the same depths: position 4 of base 20000 has z 20400 in record 10 and in
    // record 15.
    TgsStateBuilder() {
        for (int base : {10000, 20000, 30000}) {
            const int count = base == 20000 ? 5 : 3;
            for (int page = 0; page < 2; ++page)
                for (int i = 0; i < count; ++i)
                    slots[SlotRecord(base, page, i)].z = static_cast<std::uint32_t>(base + 100 * i);
        }
    }

    // Module state.
    std::vector<std::string> callLoaded{"M"};
    std::vector<std::string> resident;
    std::vector<Return> returns;
    std::int32_t currentIndex = -1;
    std::uint32_t pcOffset = 0;
    // Scenario block.
    std::int32_t readFlagNumber = -1;
    std::uint8_t ruleMirrorH = 0, ruleMirrorV = 0, characterTint = 0;
    std::uint32_t quakeRunning = 0;
    std::int32_t quakeWords[5] = {};
    std::int32_t currentWindow = 0, bgmTrack = 0, channelRotation = 0;
    std::uint8_t choiceMarks[5] = {};
    std::uint8_t choicesShown = 0, clickWait = 0;
    std::int32_t voiceWindow = -1;
    Effect effects[3];
    // Records.
    Background backgrounds[2];
    Slot slots[kSlotRecords];
    Window windows[5];
    // History: the flag and the store's saved bytes.
    std::uint8_t historyFlag = 0;
    // Copied as it is, without a length, and only when historyFlag is not 0.
    std::vector<std::uint8_t> history;
    Sound sounds[4];
    std::string title;
    // Screen block.
    std::vector<Choice> choices;
    std::int32_t choiceBase = 0;
    // From 0 up, replaces the count byte alone. The base and the rows still follow choices, so a
    // count of 3 with no choices gives a block that promises rows it does not hold.
    std::int32_t choiceCountField = -1;
    WindowText texts[5];
    // From 0 up, replaces the length in front of the screen block, without cutting or padding the
    // block.
    std::int64_t screenLengthField = -1;

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out;
        ModuleState(out);
        // The module state varies in length, so the two layout checks below measure from this
        // point.
        const std::size_t scenario = out.size();
        I32(out, readFlagNumber);
        out.insert(out.end(), {ruleMirrorH, ruleMirrorV, characterTint, 0});
        U32(out, quakeRunning);
        for (std::int32_t w : quakeWords) I32(out, w);
        I32(out, currentWindow);
        I32(out, bgmTrack);
        I32(out, channelRotation);
        out.insert(out.end(), choiceMarks, choiceMarks + 5);
        out.insert(out.end(), {choicesShown, clickWait, 0});
        I32(out, voiceWindow);
        for (const Effect& e : effects) {
            I32(out, e.kind);
            for (std::int32_t w : e.p) I32(out, w);
            Field(out, e.name, 48);
        }
        // 56 bytes of single fields and three effects of 76 make 284. A field added or dropped
        // above throws here instead of shifting all the later records.
        Expect(out.size() - scenario == 284);
        for (const Background& b : backgrounds) {
            Field(out, b.name, 32);
            Field(out, b.anime, 32);
            I32(out, b.tintClass);
            U32(out, b.colour);
            out.insert(out.end(), {b.frozen, b.filter, 0, 0, b.flipH, b.flipV, b.letterbox, b.blur});
            I32(out, b.x);
            I32(out, b.y);
            for (std::int32_t r : b.rect) I32(out, r);
            Real(out, b.zoom);
            I32(out, b.angle);
            I32(out, b.animePlaying);
            I32(out, b.animeRange);
            I32(out, b.animeFrame);
        }
        for (const Slot& s : slots) {
            Field(out, s.name, 32);
            for (std::int32_t w : {s.character, s.x, s.y, s.anchorX, s.anchorY}) I32(out, w);
            U32(out, s.z);
            out.insert(out.end(), {s.filter, 0, 0, 0, s.flipH, s.flipV, s.blur, 0, s.alpha, 0, 0, 0});
            Real(out, s.zoom);
            for (std::int32_t w : {s.angle, s.pivotX, s.pivotY, s.animation, s.animationArg}) I32(out, w);
            Field(out, s.animationName, 48);
        }
        for (const Window& w : windows) {
            I32(out, w.x);
            I32(out, w.y);
            out.insert(out.end(), {w.shown, w.anchorMode, 0, 0});
            for (std::int32_t v : {w.anchorX, w.anchorY, w.frameImage, w.opacity, w.frameImageShown}) I32(out, v);
            Real(out, w.zoom);
            for (std::int32_t v : {w.angle, w.pivotX, w.pivotY}) I32(out, v);
        }
        // 284, two backgrounds of 124, 22 slots of 140 and five windows of 48 make 3852.
        Expect(out.size() - scenario == 3852);
        out.push_back(historyFlag);
        if (historyFlag) out.insert(out.end(), history.begin(), history.end());
        for (const Sound& s : sounds) {
            if (s.name.empty()) {
                out.push_back(0);
                continue;
            }
            // The length includes the closing zero and must fit one byte, so a name may have at
            // most 254 characters; 255 would wrap to 0, which stands for no sound.
            out.push_back(static_cast<std::uint8_t>(s.name.size() + 1));
            out.insert(out.end(), s.name.begin(), s.name.end());
            out.push_back(s.dropZero ? 'X' : 0);
            out.push_back(s.streaming);
        }
        Name(out, title);
        // Built in a buffer of its own because its length is written ahead of it.
        std::vector<std::uint8_t> screen;
        screen.push_back(static_cast<std::uint8_t>(choiceCountField >= 0 ? choiceCountField : choices.size()));
        if (!choices.empty()) {
            I32(screen, choiceBase);
            for (const Choice& c : choices) {
                I32(screen, c.value);
                screen.push_back(c.flag);
                Name(screen, c.text);
            }
        }
        for (const WindowText& t : texts) {
            U32(screen, static_cast<std::uint32_t>(t.lengthField >= 0 ? t.lengthField : t.message.size()));
            // An empty message ends the window's entry after the length, even when lengthField
            // claims more; its speaker and voice are then left out.
            if (t.message.empty()) continue;
            screen.insert(screen.end(), t.message.begin(), t.message.end());
            Name(screen, t.speaker);
            Name(screen, t.voice);
        }
        U32(out, static_cast<std::uint32_t>(screenLengthField >= 0 ? screenLengthField : screen.size()));
        out.insert(out.end(), screen.begin(), screen.end());
        return out;
    }

    // Where the scenario block starts in Bytes() (the module state's length).
    std::size_t RecordsOffset() const {
        // With the default fields the result is 24: 4 for the first count, 4 for the name "M" (two
        // length bytes, the letter, a zero), 4 each for the two empty lists, and 8 for the index
        // and the offset.
        std::vector<std::uint8_t> out;
        ModuleState(out);
        return out.size();
    }

private:
    // Throws rather than asserts, so a slip in the builder's own layout also stops tests built
    // without assertions.
    static void Expect(bool holds) {
        if (!holds) throw std::logic_error("state layout");
    }
    static void U32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    static void I32(std::vector<std::uint8_t>& out, std::int32_t v) { U32(out, static_cast<std::uint32_t>(v)); }
    static void Real(std::vector<std::uint8_t>& out, float v) {
        // Copies the bit pattern instead of converting the value: 1.0f is written as 00 00 80 3F.
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(out, bits);
    }
    // A fixed field: the bytes that fit, zeros after them.
    static void Field(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    // Byte (length + 1) and the text with its zero; byte 0 for none.
    static void Name(std::vector<std::uint8_t>& out, const std::string& text) {
        if (text.empty()) {
            out.push_back(0);
            return;
        }
        out.push_back(static_cast<std::uint8_t>(text.size() + 1));
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    void ModuleState(std::vector<std::uint8_t>& out) const {
        // Both lists have the same form: a count, then the names. The length here takes two bytes,
        // low byte first, unlike the single byte of Name(): a name of 300 characters has length
        // 301 and starts with 2D 01. An empty name is still written, as length 1 and a zero.
        for (const auto* names : {&callLoaded, &resident}) {
            U32(out, static_cast<std::uint32_t>(names->size()));
            for (const std::string& n : *names) {
                out.push_back(static_cast<std::uint8_t>(n.size() + 1));
                out.push_back(static_cast<std::uint8_t>((n.size() + 1) >> 8));
                out.insert(out.end(), n.begin(), n.end());
                out.push_back(0);
            }
        }
        U32(out, static_cast<std::uint32_t>(returns.size()));
        for (const Return& r : returns) {
            I32(out, r.module);
            U32(out, r.offset);
        }
        I32(out, currentIndex);
        U32(out, pcOffset);
    }
};

}  // namespace testsupport
