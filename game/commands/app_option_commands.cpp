/*
 * Gives scripts word-sized access to the application's options, strings and settings block and to
 * the engine's voice table. A command takes its argument words, finds the application or engine
 * afresh, picks a field by number and answers with a word: a value, a status or an address. The
 * setting writer and reader share one lookup from group and item to offset and kind, so both touch
 * the same bytes with the same width. The exported commands at the end only wrap the workers in
 * the command guard, which carries the result for a failed call.
 */
#include "game/commands/app_option_commands.h"

#include <cstring>
#include <string>

#include "game/app/application.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/script_string_writer.h"
#include "game/interfaces/settings_files.h"
#include "game/script/script_address.h"
#include "game/script/script_engine.h"
#include "game/script/script_memory.h"
#include "game/script/script_text_copy.h"
#include "graphics/text/glyph_cache.h"

const char kGameIdentifier[] = "SORAHANE";

namespace {

using command_args::Byte;
using command_args::Int;
using command_args::Result;

// Options 7 to 11 become feature indexes by subtracting this: option 7 is feature 0, option 11 is
// feature 4.
constexpr std::uint32_t kFirstFeatureOption = 7;
constexpr std::uint32_t kScreenModeFeatureOption = 11;
// Bytes of the face name field with its terminator. The field starts at offset 36, so it ends just
// before the next item of its group at 68.
constexpr std::size_t kFaceSize = 32;

// Thrown when a text word cannot be read or written. The two commands whose workers throw it are
// guarded with kFailWithScriptFault, so a new thrower needs that guard too.
struct BadWord {};

// Low byte first, put together from single bytes because the halves sit at odd offsets (11) of
// their blocks. Bytes 0x2C, 0x01 give 300.
std::uint16_t Half(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
// Keeps the low 16 bits only: 70000 is stored as 4464.
void SetHalf(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

bool PolicyAllowsSwitching(Application& app) {
    return app.AppSys().bytes[SettingsFiles::AppSys::kScreenModePolicy] != 0;
}

// The result is 0 in every case, so a script cannot tell an unknown option from a stored one.
// Option 13 can be read but not set; it falls to the default here.
std::uint32_t SetAppOption(std::uint32_t* a) {
    Application* const app = Application::Current();
    if (!app) return 0;
    UserCfgRecords& cfg = app->UserCfg();
    PlayerSettings& settings = app->Settings();
    const std::uint32_t index = a[0];
    const std::uint8_t byte = Byte(a[1]);
    switch (index) {
    case 0:
        cfg.block2[10] = byte;
        // Stored twice: the block holds what the option reader answers, the settings object gets
        // the same value. Change both together or they drift apart.
        settings.placeCursorAfterSwitch = byte;
        break;
    case 1:
        cfg.block3[5] = byte;
        // The switch takes a truth value while the block keeps the raw byte, so a script that
        // stores 2 reads back 2.
        app->FrameRate().SetSkipEnabled(byte != 0);
        break;
    case 2:
        cfg.block2[13] = byte;
        break;
    case 3:
        SetHalf(cfg.block2 + 11, a[1]);
        settings.menuRevealDelay = static_cast<std::uint16_t>(a[1] & 0xFFFF);
        break;
    case 4: cfg.block3[7] = byte; break;
    case 5: cfg.block3[9] = byte; break;
    case 6:
        // Also the process-wide capacity that fonts made from now on take.
        SetHalf(cfg.block3 + 11, a[1]);
        GlyphCacheDefaultCapacity = static_cast<std::uint16_t>(a[1] & 0xFFFF);
        break;
    case 7: case 8: case 9: case 10: case 11:
        app->EnableMenuItem(index - kFirstFeatureOption, byte != 0);
        break;
    case 12: app->SetInstallInfo(byte); break;
    default: break;
    }
    return 0;
}

std::uint32_t GetAppOption(std::uint32_t* a) {
    Application* const app = Application::Current();
    if (!app) return 0;
    const UserCfgRecords& cfg = app->UserCfg();
    const std::uint32_t index = a[0];
    switch (index) {
    case 0: return cfg.block2[10];
    case 1: return cfg.block3[5];
    case 2: return cfg.block2[13];
    case 3: return Half(cfg.block2 + 11);
    case 4: return cfg.block3[7];
    case 5: return cfg.block3[9];
    case 6: return Half(cfg.block3 + 11);
    case 7: case 8: case 9: case 10: case 11:
        // While the policy byte is 0 the screen mode option reads as 0, whatever was set through
        // option 11. The other four features are answered directly.
        if (index == kScreenModeFeatureOption && !PolicyAllowsSwitching(*app)) return 0;
        return app->Feature(index - kFirstFeatureOption);
    case 12: return app->InstallInfo();
    case 13: return cfg.block3[14];
    default: return 0;
    }
}

// Without an application, strings 1 and 2 are empty texts rather than failures: the size query
// then answers 1, for the terminator alone.
std::uint32_t GetAppString(std::uint32_t* a) {
    Application* const app = Application::Current();
    std::string text;
    bool none = false;
    switch (a[0]) {
    case 0: text = kGameIdentifier; break;
    case 1: text = app ? app->InstallSourcePath() : std::string(); break;
    case 2: text = app ? app->SaveFolder() : std::string(); break;
    case 3: none = true; break;
    default: return Result(-1);
    }
    // The size query comes before the buffer word is used, so a script may pass any word there.
    // "SORAHANE" has 8 characters and answers 9. String 3 differs from an empty text only here;
    // with a nonzero size it is written as an empty string.
    if (a[2] == 0) return none ? 0 : static_cast<std::uint32_t>(text.size() + 1);
    if (WriteScriptString(a[1], text, a[2]) < 0) throw BadWord{};
    return 0;
}

// Items per group, then the (offset, kind) of each. Group 0 item 7 is the one item that exists
// without a field.
const SettingField kGroup0[] = {{3, kSettingByte},  {4, kSettingByte},  {5, kSettingByte},  {6, kSettingByte},
                                {7, kSettingByte},  {8, kSettingByte},  {9, kSettingByte},  {0, kSettingNone},
                                {10, kSettingByte}, {11, kSettingByte}, {12, kSettingByte}, {13, kSettingByte},
                                {14, kSettingByte}, {15, kSettingByte}, {16, kSettingByte}, {20, kSettingInt32}};
// The position in each table is the item number scripts use, so entries must not be sorted by
// offset. Here item 7 is the 32-bit value at 32 and item 8 the byte at 31.
const SettingField kGroup1[] = {{24, kSettingByte}, {25, kSettingByte}, {26, kSettingByte},
                                {27, kSettingByte}, {28, kSettingByte}, {29, kSettingByte},
                                {30, kSettingByte}, {32, kSettingInt32}, {31, kSettingByte}};
const SettingField kGroup2[] = {{36, kSettingFace}, {68, kSettingByte}, {69, kSettingByte},
                                {70, kSettingByte}, {71, kSettingByte}, {72, kSettingByte},
                                {73, kSettingByte}, {74, kSettingByte}, {76, kSettingInt32}};
// Items 15 to 17 go back to offsets 87, 82 and 88, between those of earlier items.
const SettingField kGroup3[] = {{81, kSettingByte},   {83, kSettingByte},   {84, kSettingByte},
                                {85, kSettingByte},   {86, kSettingByte},   {92, kSettingInt32},
                                {96, kSettingInt32},  {100, kSettingInt32}, {104, kSettingInt32},
                                {108, kSettingByte},  {109, kSettingByte},  {110, kSettingByte},
                                {111, kSettingByte},  {112, kSettingByte},  {113, kSettingByte},
                                {87, kSettingByte},   {82, kSettingByte},   {88, kSettingInt32}};
const SettingField kGroup6[] = {{172, kSettingByte}, {173, kSettingByte}, {158, kSettingByte}, {159, kSettingByte},
                                {166, kSettingByte}, {168, kSettingInt32}, {167, kSettingByte}};

}  // namespace

// An unknown group or item gives kind kSettingNone, which callers must test before using the
// offset, since that offset is 0 and would hit the start of the block. Offsets are single bytes;
// the highest in use is 191, for group 8 item 4.
SettingField SettingFieldOf(std::uint32_t group, std::uint32_t item) {
    auto from = [item](const SettingField* fields, std::size_t count) {
        return item < count ? fields[item] : SettingField{0, kSettingNone};
    };
    switch (group) {
    case 0: return from(kGroup0, std::size(kGroup0));
    case 1: return from(kGroup1, std::size(kGroup1));
    case 2: return from(kGroup2, std::size(kGroup2));
    case 3: return from(kGroup3, std::size(kGroup3));
    case 4:
        // Items 0 and 1, then sixteen keyboard assignments.
        if (item == 0) return {130, kSettingByte};
        if (item == 1) return {131, kSettingByte};
        // Item 2 is offset 114 and item 17 is 129, right below items 0 and 1 at 130 and 131.
        return item < 18 ? SettingField{static_cast<std::uint8_t>(114 + item - 2), kSettingByte} : SettingField{};
    case 5:
        if (item == 0) return {132, kSettingByte};
        // Items 1 to 5 take offsets 149 to 153, above the run of the later items.
        if (item <= 5) return {static_cast<std::uint8_t>(149 + item - 1), kSettingByte};
        // Item 6 is offset 133 and item 21 is 148, which fills the gap between item 0 and items 1
        // to 5.
        return item < 22 ? SettingField{static_cast<std::uint8_t>(133 + item - 6), kSettingByte} : SettingField{};
    case 6: return from(kGroup6, std::size(kGroup6));
    case 7: return item == 0 ? SettingField{186, kSettingByte} : SettingField{};
    case 8: return item < 5 ? SettingField{static_cast<std::uint8_t>(187 + item), kSettingByte} : SettingField{};
    default: return SettingField{};
    }
}

namespace {

// The item counts by its low 8 bits here, so 263 means item 7, while the reader compares the whole
// word.
std::uint32_t SetSettingValue(std::uint32_t* a) {
    const std::uint32_t group = a[0];
    const std::uint32_t item = Byte(a[1]);
    if (group > 8) return 0;
    // Must stay before the lookup: the table lists this item as having no field, which would turn
    // its answer of 1 into -1.
    if (group == 0 && item == 7) return 1;
    const SettingField field = SettingFieldOf(group, item);
    // A missing item is -1 in groups 0 to 5 but 0 in groups 6 to 8, like a group that does not
    // exist.
    if (field.kind == kSettingNone) return group <= 5 ? Result(-1) : 0;
    Application* const app = Application::Current();
    if (!app) return 0;
    std::uint8_t* const at = app->AppCfg().bytes + field.offset;
    switch (field.kind) {
    case kSettingByte: *at = Byte(a[2]); break;
    // Copied as bytes, so the field's place in the byte array need not suit a 32-bit access.
    case kSettingInt32: std::memcpy(at, &a[2], 4); break;
    default: {
        std::string face;
        // The text is read in full before the block is touched, so a bad word leaves the old face
        // name in place.
        if (!ReadScriptText(a[2], &face)) throw BadWord{};
        // At most 31 bytes are kept, so the terminator lands inside the 32-byte field. Bytes
        // behind the terminator keep their earlier content.
        const std::size_t kept = WholeCharacterPrefix(face.data(), face.size(), kFaceSize - 1);
        std::memcpy(at, face.data(), kept);
        at[kept] = '\0';
        break;
    }
    }
    return 0;
}

std::uint32_t GetSettingValue(std::uint32_t* a) {
    const SettingField field = SettingFieldOf(a[0], a[1]);
    Application* const app = Application::Current();
    if (field.kind == kSettingNone || !app) return 0;
    const std::uint8_t* const at = app->AppCfg().bytes + field.offset;
    switch (field.kind) {
    case kSettingByte: return *at;
    case kSettingInt32: {
        std::uint32_t value;
        std::memcpy(&value, at, 4);
        return value;
    }
    // The face name is answered as its address inside the settings block, not as a copy, so a
    // later write to that item shows through a word the script kept.
    default: return AddressOf(at);
    }
}

// "？？？" in Shift-JIS, read-only script memory like the table's own texts: scripts read it
// through the word they get, a word at a time, so it runs to a whole word.
std::uint32_t UnknownVoiceText() {
    static const char text[ScriptTextWords(6)] = "\x81\x48\x81\x48\x81\x48";
    // Made once, on the first call, and before the address is handed out. Both statics last until
    // the program ends, so scripts may keep the word.
    static const ScriptMemoryRegistration region(text, sizeof(text), false);
    return AddressOf(text);
}

// Only fields 0 to 2 can be written; the reader's text fields 3 to 6 answer -1 here, as does an
// index outside the table.
std::uint32_t SetVoiceEntryValue(std::uint32_t* a) {
    ScriptEngine* const engine = ScriptEngine::Current();
    if (!engine) return Result(-1);
    std::vector<VoiceEntry>& voices = engine->Voices().voices;
    const std::int32_t index = Int(a[0]);
    if (index < 0 || static_cast<std::size_t>(index) >= voices.size()) return Result(-1);
    VoiceEntry& entry = voices[static_cast<std::size_t>(index)];
    switch (a[1]) {
    case 0: entry.volume = Int(a[2]); return 0;
    case 1: entry.enabled = Byte(a[2]); return 0;
    case 2: entry.marker = Byte(a[2]); return 0;
    default: return Result(-1);
    }
}

std::uint32_t GetVoiceEntryValue(std::uint32_t* a) {
    ScriptEngine* const engine = ScriptEngine::Current();
    if (!engine) return 0;
    const VoiceTable& table = engine->Voices();
    const std::int32_t index = Int(a[0]);
    if (index < 0 || static_cast<std::size_t>(index) >= table.voices.size()) {
        // An index outside the table answers the number of voices, so a script can pass -1 to
        // learn the count.
        return static_cast<std::uint32_t>(table.voices.size());
    }
    const std::size_t voice = static_cast<std::size_t>(index);
    const VoiceEntry& entry = table.voices[voice];
    const std::uint32_t second = AddressOf(engine->VoiceSecondText(voice));
    switch (a[1]) {
    case 0: return Result(entry.volume);
    case 1: return entry.enabled;
    case 2: return entry.marker;
    case 3: return AddressOf(engine->VoiceFileNameText(voice));
    case 4: return second;
    // The text to show for a voice: the file name while the marker is 0, otherwise the second
    // text, or the placeholder when there is none.
    case 5:
        if (entry.marker == 0) return AddressOf(engine->VoiceFileNameText(voice));
        return second != 0 ? second : UnknownVoiceText();
    case 6:
        // The names point at voices, not the other way round, so they are searched in order; the
        // first name for this voice wins, and 0 means it has none.
        for (std::size_t name = 0; name < table.names.size(); ++name) {
            if (table.names[name].voice == static_cast<std::uint32_t>(index)) {
                return AddressOf(engine->VoiceNameText(name));
            }
        }
        return 0;
    default: return 0;
    }
}

}  // namespace

std::uint32_t XM_CDECL CmdSetAppOption(std::uint32_t* a) { return GuardedCommand<SetAppOption, 0>(a); }
std::uint32_t XM_CDECL CmdGetAppOption(std::uint32_t* a) { return GuardedCommand<GetAppOption, 0>(a); }
std::uint32_t XM_CDECL CmdGetAppString(std::uint32_t* a) {
    return GuardedCommand<GetAppString, kFailWithScriptFault>(a);
}
std::uint32_t XM_CDECL CmdSetSettingValue(std::uint32_t* a) {
    return GuardedCommand<SetSettingValue, kFailWithScriptFault>(a);
}
std::uint32_t XM_CDECL CmdGetSettingValue(std::uint32_t* a) { return GuardedCommand<GetSettingValue, 0>(a); }
std::uint32_t XM_CDECL CmdSetVoiceEntryValue(std::uint32_t* a) { return GuardedCommand<SetVoiceEntryValue, -1>(a); }
std::uint32_t XM_CDECL CmdGetVoiceEntryValue(std::uint32_t* a) { return GuardedCommand<GetVoiceEntryValue, 0>(a); }
