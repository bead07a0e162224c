/*
 * Checks how the script engine passes the settings block on to the message window, list, font,
 * page history, tooltips and scenario frame. Stubs stand in for these and write the calls that
 * change something, as text, into one shared log, which the tests compare with the calls expected,
 * in order. The fixture fills the block and hands the engine pointers to it, to the changed mark
 * and to the stubs; a test then alters single bytes or swaps a service before it calls the engine.
 * The log grows from call to call, so loops that compare it clear it for each row.
 */
#include "game/script/script_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/runtime/time_span.h"
#include "framework/util/little_endian.h"
#include "game/app/settings_records.h"
#include "tests/support/refused_span_words.h"

namespace {

// Every call the stubs receive, in order, as text.
using CallLog = std::vector<std::string>;

// Serves as window and as list alike: what the engine does with it depends on the type number
// given here, not on its class. The log is held by reference and must outlive the stub.
class StubPart : public SettingsTextPart {
public:
    StubPart(std::int32_t type, CallLog& log) : m_type(type), m_log(log) {}
    std::int32_t TypeCode() override { return m_type; }
    void SetTextColours(std::uint8_t first, std::uint32_t colour, std::uint8_t second) override {
        m_log.push_back("part " + std::to_string(m_type) + " colours " + std::to_string(first) + " " +
                        std::to_string(colour) + " " + std::to_string(second));
    }
    void SetListOption(std::uint8_t option) override {
        m_log.push_back("part " + std::to_string(m_type) + " option " + std::to_string(option));
    }

private:
    std::int32_t m_type;
    CallLog& m_log;
};

// SetFont only logs: the face and weight answered stay those given at construction, so a row's
// starting state cannot shift during a call.
class StubFont : public SettingsFont {
public:
    StubFont(const char* name, bool antialiased, const char* face, std::int32_t weight, CallLog& log)
        : m_name(name), m_antialiased(antialiased), m_face(face), m_weight(weight), m_log(log) {}
    bool IsAntialiased() override { return m_antialiased; }
    void SetDecoration(std::uint8_t mode, std::int32_t dx, std::int32_t dy) override {
        Log("decoration " + std::to_string(mode) + " " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void SetShadow(std::uint8_t setting) override { Log("shadow " + std::to_string(setting)); }
    void SetLevel(std::uint32_t level) override { Log("level " + std::to_string(level)); }
    const char* Face() override { return m_face.c_str(); }
    std::int32_t Weight() override { return m_weight; }
    // No settings byte holds this number, so "font 26" in the log shows that the engine hands back
    // the size it read from the font.
    std::int32_t Size() override { return 26; }
    void SetFont(std::int32_t size, bool bold, const char* face) override {
        Log("font " + std::to_string(size) + (bold ? " bold " : " normal ") + face);
    }

private:
    // The name in front tells the given font from the default one in the shared log.
    void Log(const std::string& call) { m_log.push_back(m_name + " " + call); }

    std::string m_name;
    bool m_antialiased;
    std::string m_face;
    std::int32_t m_weight;
    CallLog& m_log;
};

// Reading the page count leaves no entry and setting it does, so an empty log proves that an equal
// count was not set again.
class StubHistory : public SettingsHistory {
public:
    StubHistory(std::uint32_t pages, CallLog& log) : m_pages(pages), m_log(log) {}
    std::uint32_t Pages() override { return m_pages; }
    void SetPages(std::uint32_t pages) override {
        m_pages = pages;
        m_log.push_back("history " + std::to_string(pages));
    }

private:
    std::uint32_t m_pages;
    CallLog& m_log;
};

class StubFrame : public SettingsScenarioFrame {
public:
    explicit StubFrame(CallLog& log) : m_log(log) {}
    std::uint32_t ApplyUserSettings(bool onlyIfChanged, bool clearMark, SettingsTextPart* window,
                                    SettingsTextPart* list, SettingsFont* font, bool applyFont,
                                    bool applyHistory) override {
        // The two flags and the window's type are joined without a space: flags 1 and 1 with a
        // window of type 111 read "11111". A null argument shows as "-".
        m_log.push_back(std::string("frame ") + (onlyIfChanged ? "1" : "0") + (clearMark ? "1" : "0") +
                        (window ? std::to_string(window->TypeCode()) : "-") + " " +
                        (list ? std::to_string(list->TypeCode()) : "-") + " " + (font ? "font" : "-") + " " +
                        (applyFont ? "1" : "0") + (applyHistory ? "1" : "0"));
        // Neither 0 nor 1, the answers the engine gives on its own, so a test can tell that the
        // frame's answer was passed through.
        return 77;
    }

private:
    CallLog& m_log;
};

class StubTooltips : public SettingsTooltips {
public:
    explicit StubTooltips(CallLog& log) : m_log(log) {}
    void SetTooltipTiming(bool enabled, TimeSpan delay, TimeSpan duration) override {
        // An endless duration is logged in words, and its milliseconds are not asked for.
        m_log.push_back("tooltips " + std::to_string(enabled) + " " + std::to_string(delay.Ms()) + " " +
                        (duration.IsEndless() ? std::string("until stopped") : std::to_string(duration.Ms())));
    }

private:
    CallLog& m_log;
};

const char kFace[] = "\x82\x6c\x82\x72 Face";  // a Shift-JIS face name

// The order of the members matters: `m_log` comes first because the stubs bind to it when they are
// made, and `m_engine` comes last so that it is destroyed before the block, mark and stubs its
// services point to.
class ApplyMessageSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::uint8_t* b = m_appCfg.bytes;
        // Reaches a list as its option, "part 6 option 3".
        b[4] = 3;
        b[16] = 1;
        LittleEndian::Store32(b + 20, 750);
        // Reaches the history as 41, one more than the byte.
        b[29] = 40;
        // The face field is 32 bytes, 36 to 67. It is cleared whole, then the name is copied with
        // its terminator, which `sizeof` counts.
        std::memset(b + 36, 0, 32);
        std::memcpy(b + 36, kFace, sizeof kFace);
        // The engine turns this byte into the font's level: 1 gives level 2, and 2 gives level 4.
        b[68] = 1;
        b[69] = 5;
        b[70] = 2;
        b[71] = 1;
        b[73] = 9;
        b[74] = 200;
        LittleEndian::Store32(b + 76, 0xFD95A4);
        ScriptSettingsServices& services = m_engine.SettingsServices();
        // The engine gets the address of the block, not a copy, so a test can change a byte after
        // SetUp and the next call sees it.
        services.appCfg = m_appCfg.bytes;
        services.settingsChanged = &m_mark;
        services.defaultFont = &m_defaultFont;
        services.history = &m_history;
        services.tooltips = &m_tooltips;
    }

    CallLog m_log;
    AppCfgBlock m_appCfg;
    std::uint8_t m_mark = 1;
    StubFont m_defaultFont{"default", true, kFace, 700, m_log};
    StubHistory m_history{100, m_log};
    StubTooltips m_tooltips{m_log};
    ScriptEngine m_engine;
};

// Passing clearMark as well makes no difference: with nothing changed the call answers 0 before
// any part, font or history is touched.
TEST_F(ApplyMessageSettingsTest, OnlyIfChangedWithTheMarkClearDoesNothing) {
    m_mark = 0;
    StubPart window(5, m_log);
    StubPart list(6, m_log);
    EXPECT_EQ(0u, m_engine.ApplyMessageSettings(true, true, &window, &list, nullptr, true, true));
    EXPECT_EQ(CallLog{}, m_log);
    EXPECT_EQ(0, m_mark);
}

TEST_F(ApplyMessageSettingsTest, PartsOfTheirTypesTakeTheColoursAndListsTheirOption) {
    struct Case {
        // Types 5 and 111 are taken as a window and only 6 as a list, so {6, 5} is a pair of known
        // types in the wrong places and gets no call.
        std::int32_t windowType;  // -1: none
        std::int32_t listType;
        CallLog calls;
    };
    // Bytes 73, 76 to 79 and 74 in that order; the colour 0xFD95A4 is 16618916 in decimal.
    const std::string colours = " colours 9 16618916 200";
    const Case cases[] = {
        {5, 6, {"part 5" + colours, "part 6" + colours, "part 6 option 3"}},
        {111, -1, {"part 111" + colours}},
        {-1, 6, {"part 6" + colours, "part 6 option 3"}},
        // A part of another type as the window or as the list is left alone.
        {6, 5, {}},
        {0, 111, {}},
        {-1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowType) + " " + std::to_string(c.listType));
        m_log.clear();
        m_mark = 1;
        StubPart window(c.windowType, m_log);
        StubPart list(c.listType, m_log);
        // The answer is 1 in the rows without any call too: it tells that the settings had
        // changed, not that a part took them.
        EXPECT_EQ(1u, m_engine.ApplyMessageSettings(true, false, c.windowType < 0 ? nullptr : &window,
                                                    c.listType < 0 ? nullptr : &list, nullptr, false, false));
        EXPECT_EQ(c.calls, m_log);
    }
}

TEST_F(ApplyMessageSettingsTest, TheAntialiasedFontTakesItsSettingsAndIsSetAgainOnlyWhenFaceOrBoldDiffer) {
    struct Case {
        const char* name;
        const char* face;
        std::int32_t weight;
        std::uint8_t bold;  // byte 71
        bool setAgain;
    };
    const Case cases[] = {
        {"same face, bold 700", kFace, 700, 1, false},
        {"same face, weight 699 is not bold", kFace, 699, 1, true},
        {"same face, normal 400", kFace, 400, 0, false},
        {"same face, bold font but normal wanted", kFace, 700, 0, true},
        {"another face", "Other", 700, 1, true},
        {"the face differs in case only", "\x82\x6c\x82\x72 face", 700, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        m_appCfg.bytes[71] = c.bold;
        StubFont font("given", true, c.face, c.weight, m_log);
        m_engine.ApplyMessageSettings(false, false, nullptr, nullptr, &font, true, false);
        // These three calls come whether or not the font is set again; the values are byte 70 with
        // a size of 2 by 2, byte 69, and the level from byte 68.
        CallLog expected = {"given decoration 2 2 2", "given shadow 5", "given level 2"};
        // The size comes from the font, while bold and face come from the settings: a font named
        // "Other" is set to `kFace`. A weight counts as bold from 700 up, and faces are compared
        // with regard to case.
        if (c.setAgain) expected.push_back(std::string("given font 26") + (c.bold ? " bold " : " normal ") + kFace);
        EXPECT_EQ(expected, m_log);
    }
}

TEST_F(ApplyMessageSettingsTest, WithoutAGivenFontTheGlobalOneAndNeverAGdiFont) {
    m_appCfg.bytes[68] = 2;
    EXPECT_EQ(1u, m_engine.ApplyMessageSettings(false, false, nullptr, nullptr, nullptr, true, false));
    // The default font already has the wanted face and weight, so no "font" call follows.
    EXPECT_EQ((CallLog{"default decoration 2 2 2", "default shadow 5", "default level 4"}), m_log);

    m_log.clear();
    // Its face and weight both differ from the settings, so it would be set again if GDI fonts
    // were not left out.
    StubFont gdi("gdi", false, "Other", 400, m_log);
    m_engine.ApplyMessageSettings(false, false, nullptr, nullptr, &gdi, true, false);
    EXPECT_EQ(CallLog{}, m_log) << "a GDI font given: neither it nor the global one";

    m_engine.SettingsServices().defaultFont = nullptr;
    m_engine.ApplyMessageSettings(false, false, nullptr, nullptr, nullptr, true, false);
    EXPECT_EQ(CallLog{}, m_log);

    StubFont font("given", true, kFace, 700, m_log);
    m_engine.ApplyMessageSettings(false, false, nullptr, nullptr, &font, false, false);
    EXPECT_EQ(CallLog{}, m_log) << "applyFont not set";
}

// Byte 70 chooses the decoration, 2 pixels in size, and byte 69 sizes it: its default, 0, asks
// for no other size, so the decoration keeps its 2 pixels and shows.
TEST_F(ApplyMessageSettingsTest, TheShadowSettingSizesTheDecorationAndItsDefaultKeepsTheDecorationsOwnSize) {
    const struct {
        std::uint8_t decoration, shadow;  // bytes 70 and 69
        const char* decorationCall;
        // The shadow call comes even with decoration 0, and a setting of 0 is sent as 2. The
        // engine leaves it to the font to do nothing with a size it has no decoration for.
        const char* shadowCall;
    } rows[] = {
        {2, 0, "given decoration 2 2 2", "given shadow 2"}, {1, 0, "given decoration 1 2 2", "given shadow 2"},
        {2, 1, "given decoration 2 2 2", "given shadow 1"}, {1, 7, "given decoration 1 2 2", "given shadow 7"},
        {0, 0, "given decoration 0 2 2", "given shadow 2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.decoration) + " " + std::to_string(row.shadow));
        m_log.clear();
        m_appCfg.bytes[70] = row.decoration;
        m_appCfg.bytes[69] = row.shadow;
        StubFont font("given", true, kFace, 700, m_log);
        m_engine.ApplyMessageSettings(false, false, nullptr, nullptr, &font, true, false);
        EXPECT_EQ((CallLog{row.decorationCall, row.shadowCall, "given level 2"}), m_log);
    }
}

TEST_F(ApplyMessageSettingsTest, AFaceFieldWithoutItsTerminatorEndsAtTheField) {
    // Fills bytes 36 to 67 and leaves no terminator. Byte 68 is 1, not 0, so a read that ran on
    // past the field would show as a longer face.
    std::memset(m_appCfg.bytes + 36, 'F', 32);
    // The bytes after the field are no part of the face.
    StubFont font("given", true, "x", 700, m_log);
    m_engine.ApplyMessageSettings(false, false, nullptr, nullptr, &font, true, false);
    // Must be fatal, as the next line indexes the fourth entry. That entry exists because the
    // font's face "x" differs from the field.
    ASSERT_EQ(4u, m_log.size());
    EXPECT_EQ("given font 26 bold " + std::string(32, 'F'), m_log[3]);
}

TEST_F(ApplyMessageSettingsTest, TheHistoryKeepsThePagesPlusOneSetOnlyWhenDifferent) {
    struct Case {
        // 0 stays 0 instead of becoming 1, and 255 gives 256, so the sum must not be kept in a
        // byte.
        std::uint8_t pages;  // byte 29
        std::uint32_t current;
        CallLog calls;
    };
    const Case cases[] = {
        {40, 100, {"history 41"}},
        {40, 41, {}},
        {0, 5, {"history 0"}},
        {0, 0, {}},
        {255, 0, {"history 256"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " over " + std::to_string(c.current));
        m_log.clear();
        m_appCfg.bytes[29] = c.pages;
        StubHistory history(c.current, m_log);
        m_engine.SettingsServices().history = &history;
        m_engine.ApplyMessageSettings(false, false, nullptr, nullptr, nullptr, false, true);
        EXPECT_EQ(c.calls, m_log);
    }
    m_log.clear();
    m_engine.ApplyMessageSettings(false, false, nullptr, nullptr, nullptr, false, false);
    EXPECT_EQ(CallLog{}, m_log) << "applyHistory not set";
}

TEST_F(ApplyMessageSettingsTest, TheMarkIsAnsweredAsItWasAndClearedOnlyWithClearMark) {
    struct Case {
        bool onlyIfChanged;
        bool clearMark;
        std::uint8_t mark;
        // The mark's value before the call, whatever the two flags say: with mark 1 and clearMark
        // the answer is still 1 although the mark is 0 afterwards.
        std::uint32_t result;
        std::uint8_t markAfter;
    };
    const Case cases[] = {
        {true, false, 1, 1, 1},
        {true, true, 1, 1, 0},
        {false, false, 0, 0, 0},
        {false, true, 0, 0, 0},
        {false, true, 1, 1, 0},
        {true, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.onlyIfChanged) + std::to_string(c.clearMark) + std::to_string(c.mark));
        m_mark = c.mark;
        StubPart window(5, m_log);
        EXPECT_EQ(c.result, m_engine.ApplyMessageSettings(c.onlyIfChanged, c.clearMark, &window, nullptr, nullptr,
                                                          false, false));
        EXPECT_EQ(c.markAfter, m_mark);
    }
}

TEST_F(ApplyMessageSettingsTest, AScenarioFrameAppliesEverythingItself) {
    StubFrame frame(m_log);
    // With a frame set, the engine passes all arguments to it and calls no part or font itself, so
    // one log entry is all there is.
    m_engine.SettingsServices().scenarioFrame = &frame;
    StubPart window(111, m_log);
    StubPart list(6, m_log);
    StubFont font("given", true, kFace, 700, m_log);
    EXPECT_EQ(77u, m_engine.ApplyMessageSettings(true, true, &window, &list, &font, true, false));
    EXPECT_EQ(CallLog{"frame 11111 6 font 10"}, m_log);
    // clearMark was true, yet the engine leaves the mark at 1.
    EXPECT_EQ(1, m_mark) << "the frame's business";
}

TEST_F(ApplyMessageSettingsTest, HintSettingsGoToThePartGroup) {
    m_engine.ApplyHintSettings();
    // The delay is passed on even when hints are switched off, as the second entry's 0 and 1234
    // show.
    m_appCfg.bytes[16] = 0;
    LittleEndian::Store32(m_appCfg.bytes + 20, 1234);
    m_engine.ApplyHintSettings();
    EXPECT_EQ((CallLog{"tooltips 1 750 until stopped", "tooltips 0 1234 until stopped"}), m_log);
}

// A hint delay the span refuses (a settings file's negative word would keep every hint away for
// weeks) gives the settings' default, 750 ms.
TEST_F(ApplyMessageSettingsTest, AHintDelayTheSpanRefusesGivesTheDefault) {
    struct Case {
        const char* what;
        std::uint32_t word;
        const char* logged;
    };
    std::vector<Case> cases = {{"a day", TimeSpan::kLongestMs, "tooltips 1 86400000 until stopped"},
                               {"0", 0, "tooltips 1 0 until stopped"}};
    // Adds the shared list of words a span does not accept. The row's word has replaced the
    // fixture's 750 by the time of the call, so a logged 750 can only be the engine's default. A
    // full day and 0 are still accepted as they are.
    for (const testsupport::RefusedSpanWord& c : testsupport::kRefusedSpanWords) {
        cases.push_back({c.what, c.word, "tooltips 1 750 until stopped"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        LittleEndian::Store32(m_appCfg.bytes + 20, c.word);
        m_engine.ApplyHintSettings();
        EXPECT_EQ(CallLog{c.logged}, m_log);
    }
}

}  // namespace
