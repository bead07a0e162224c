// Commands 685-701: the creation of UI parts on the panel, with the order of the words, the
// option switch and the values used when the options are left out.
#include "game/commands/ui_part_commands.h"

#include <initializer_list>

#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/device_command_services.h"
#include "game/commands/file_script_words.h"
#include "game/commands/surface_resolution.h"
#include "game/commands/ui_part_pins.h"
#include "graphics/device/screen_device.h"
#include "scenario/text/game_part_group.h"
#include "scenario/text/sob_message_text.h"
#include "scenario/ui/slider_part_base.h"
#include "scenario/ui/ui_part.h"

using command_args::Bool;
using command_args::Byte;
using command_args::HandleWord;
using command_args::Int;

namespace {

// The option switch of most creations; 696, 697 and 699 test for -1 instead.
constexpr std::uint32_t kOptionsOff = 0xFFFF;
// All 32 bits set, which is how -1 looks as an unsigned word. The two switch values don't match
// each other: a word of 65535 leaves the options on where this one is tested, and -1 leaves them
// on where kOptionsOff is tested.
constexpr std::uint32_t kOptionsOffWord = 0xFFFFFFFF;
constexpr std::uint8_t kOpaque = 255;

// Gives only the pointer and cannot report a refused word, so the bodies pass the same word
// through TextsOrNone before they use this.
const char* TextOf(std::uint32_t word) { return file_script_words::Text(word); }

// Whether each of the words is a text or 0 (none): any other word is refused with the creation,
// never taken for the missing text.
bool TextsOrNone(const std::uint32_t* w, std::initializer_list<int> places) {
    // Scratch for the check alone; the pointers the panel gets are fetched again through TextOf.
    const char* text = nullptr;
    for (const int place : places)
        if (!file_script_words::OptionalText(w[place], &text)) return false;
    return true;
}

// A font word: 0 is none; a word the device does not list fails the creation.
bool FontOf(std::uint32_t word, Font** font) {
    *font = nullptr;
    // Answered before the device is looked up, so a part without a font can be made even when
    // there is no screen device.
    if (word == 0) return true;
    ScreenDevice* const device = CommandScreenDevice();
    *font = device ? device->FindFont(word) : nullptr;
    // A nonzero word with no device fails here as well, the same as a word missing from the font
    // list.
    return *font != nullptr;
}

// A group leader's word: 0 is none; a word that names no live part fails the creation.
bool PartOf(UiPanelPort& panel, std::uint32_t word, UiPart** part) {
    *part = word == 0 ? nullptr : panel.FindUiPart(word);
    // Success with a null part means "no leader"; the failure is a nonzero word for which the
    // panel's table gave nothing.
    return word == 0 || *part != nullptr;
}

// The creation's answer: the part's word, with the objects it keeps pinned; 0 when refused.
std::uint32_t Made(std::int32_t code, UiPart* part, std::uint32_t fontWord = 0, std::uint32_t rubyWord = 0,
                   std::uint32_t imageWord = 0) {
    // Leaves before any pin is set, so a refused creation keeps no font or image pinned.
    if (code != 0 || !part) return 0;
    // Each kind of object has its own slot on the part, so a text window can hold its font and its
    // ruby font at once. A word of 0 means there is nothing to hold.
    if (fontWord != 0) KeepPinned(part, PinSlot::kFont, fontWord);
    if (rubyWord != 0) KeepPinned(part, PinSlot::kRubyFont, rubyWord);
    if (imageWord != 0) KeepPinned(part, PinSlot::kImage, imageWord);
    return HandleWord(part);
}

// The group's shared listener goes to every slider the commands make.
void ShareSliderState(UiPart* part) {
    GamePartGroup* const group = CommandPartGroup();
    // The type test guards the static_cast below: only a slider has this listener. Without a group
    // the slider is still made, just with no listener set.
    if (group && part && lookup_report::KindTaken(HandleWord(part), part->TypeCode()) == kUiSlider)
        static_cast<SliderPartBase*>(part)->SetListener(group->PartOwner());
}

// Words: x, y, width, height, disabled face, caption, font, priority. w4 is both the switch and
// the first option: 0 means options given with no disabled face, while 65535 means w5 to w7 are
// not read at all.
std::uint32_t NewTextButtonBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    const bool options = w[4] != kOptionsOff;
    Font* font = nullptr;
    // The font and caption are checked only with the options on; otherwise w5 and w6 are not the
    // caller's words and must not refuse the button.
    if (options && (!FontOf(w[6], &font) || !TextsOrNone(w, {5}))) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        options ? panel->NewTextButton(&part, Int(w[0]), Int(w[1]), Int(w[2]), Int(w[3]), Bool(w[4]), TextOf(w[5]),
                                       font, Int(w[7]))
                : panel->NewTextButton(&part, Int(w[0]), Int(w[1]), Int(w[2]), Int(w[3]), false, nullptr, nullptr, 0);
    // The font word is passed for pinning only if the font went into the button; with the options
    // off the button was made with a null font.
    return Made(code, part, options ? w[6] : 0);
}

// w3 switches the options. Left out, they give no disabled face, a pressed face, blend mode 2, key
// position -1, -1 and priority 0. The alpha is kOpaque on both paths, so no word sets it.
std::uint32_t NewImageButtonBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel || !TextsOrNone(w, {2})) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        w[3] != kOptionsOff
            ? panel->NewImageButton(&part, Int(w[0]), Int(w[1]), TextOf(w[2]), Bool(w[3]), Bool(w[4]), Byte(w[5]),
                                    kOpaque, Int(w[6]), Int(w[7]), Int(w[8]))
            : panel->NewImageButton(&part, Int(w[0]), Int(w[1]), TextOf(w[2]), false, true, 2, kOpaque, -1, -1, 0);
    return Made(code, part);
}

// Like NewImageButtonBody, but the picture is a surface already loaded. There are no key position
// words, so the priority moves up to w6.
std::uint32_t NewImageObjectButtonBody(std::uint32_t* w) {
    // Resolved before the panel is asked for, so a bad surface word answers -1 even when there is
    // no panel. That answer is nonzero: a caller that tests only for 0 would take it for a part.
    Image* const image = ImageOfSurface(w[2]);
    if (!image) return static_cast<std::uint32_t>(-1);
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        w[3] != kOptionsOff
            ? panel->NewImageObjectButton(&part, Int(w[0]), Int(w[1]), image, Bool(w[3]), Bool(w[4]), Byte(w[5]),
                                          kOpaque, Int(w[6]))
            : panel->NewImageObjectButton(&part, Int(w[0]), Int(w[1]), image, false, true, 2, kOpaque, 0);
    // The two zeros skip the font slots; w2 pins the image for as long as the button uses it.
    return Made(code, part, 0, 0, w[2]);
}

// The kind in w3 is required and read on both paths; the switch is w4. With the options off the
// part has no group leader, whatever w5 holds.
std::uint32_t NewCheckPartBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    const bool options = w[4] != kOptionsOff;
    UiPart* leader = nullptr;
    // The leader is looked up among the live parts, so the leader of a group must be created
    // before the parts that name it.
    if ((options && !PartOf(*panel, w[5], &leader)) || !TextsOrNone(w, {2})) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        options ? panel->NewCheckPart(&part, Int(w[0]), Int(w[1]), TextOf(w[2]), Byte(w[3]), Bool(w[4]), leader,
                                      Byte(w[6]), kOpaque, Int(w[7]), Int(w[8]), Int(w[9]))
                : panel->NewCheckPart(&part, Int(w[0]), Int(w[1]), TextOf(w[2]), Byte(w[3]), false, nullptr, 2,
                                      kOpaque, -1, -1, 0);
    return Made(code, part);
}

// Two different failures: a bad image in w2 answers -1, while a bad leader in w5 answers 0 like
// any refused creation.
std::uint32_t NewCheckPartFromImageBody(std::uint32_t* w) {
    Image* const image = ImageOfSurface(w[2]);
    if (!image) return static_cast<std::uint32_t>(-1);
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    const bool options = w[4] != kOptionsOff;
    UiPart* leader = nullptr;
    if (options && !PartOf(*panel, w[5], &leader)) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        options ? panel->NewCheckPartFromImage(&part, Int(w[0]), Int(w[1]), image, Byte(w[3]), Bool(w[4]), leader,
                                               Byte(w[6]), kOpaque, Int(w[7]))
                : panel->NewCheckPartFromImage(&part, Int(w[0]), Int(w[1]), image, Byte(w[3]), false, nullptr, 2,
                                               kOpaque, 0);
    return Made(code, part, 0, 0, w[2]);
}

// There is no option switch: all eight words are always read. The three colours in w4 to w6 pass
// through unconverted, so 0xFFFF there is an ordinary colour value.
std::uint32_t NewFrameButtonPartBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        panel->NewFrameButtonPart(&part, Int(w[0]), Int(w[1]), Int(w[2]), Int(w[3]), w[4], w[5], w[6], Int(w[7]));
    return Made(code, part);
}

// The font in w2 comes before the switch, so it is checked and pinned on both paths. The switch
// shares w4 with the margin, which means a margin of 65535 cannot be asked for; it selects margin
// 2, a border and priority 0.
std::uint32_t NewTextBoxPartBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    Font* font = nullptr;
    if (!FontOf(w[2], &font)) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        w[4] != kOptionsOff
            ? panel->NewTextBoxPart(&part, Int(w[0]), Int(w[1]), font, Int(w[3]), Int(w[4]), Bool(w[5]), Int(w[6]))
            : panel->NewTextBoxPart(&part, Int(w[0]), Int(w[1]), font, Int(w[3]), 2, true, 0);
    return Made(code, part, w[2]);
}

// w3 is the line count here and the length moves to w4, so the words of NewTextBoxPartBody don't
// fit. The switch is the margin in w5; left out, margin and line spacing are both 2.
std::uint32_t NewTextBoxPartExBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    Font* font = nullptr;
    if (!FontOf(w[2], &font)) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        w[5] != kOptionsOff ? panel->NewTextBoxPartEx(&part, Int(w[0]), Int(w[1]), font, Int(w[3]), Int(w[4]),
                                                      Int(w[5]), Int(w[6]), Bool(w[7]), Int(w[8]))
                            : panel->NewTextBoxPartEx(&part, Int(w[0]), Int(w[1]), font, Int(w[3]), Int(w[4]), 2, 2,
                                                      true, 0);
    return Made(code, part, w[2]);
}

// The direction in w2 is always read. The breadth in w3 is the switch: 65535 replaces it with 16
// and all five colours with the fixed ones below, so colours cannot be given without a breadth.
std::uint32_t NewSliderPartBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        w[3] != kOptionsOff ? panel->NewSliderPart(&part, Int(w[0]), Int(w[1]), Bool(w[2]), Int(w[3]), w[4], w[5],
                                                   w[6], w[7], w[8], Int(w[9]))
                            : panel->NewSliderPart(&part, Int(w[0]), Int(w[1]), Bool(w[2]), 16, 0xD4D0C8, 0xE2DFDA,
                                                   0x400080FF, 0x4000FF80, 0, 0);
    // Done only for a slider that was made, and before its word is handed out, so the script never
    // holds a slider that still waits for its listener.
    if (code == 0) ShareSliderState(part);
    return Made(code, part);
}

std::uint32_t NewSliderPartExBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    // Two switches: w5 for the caps and the other images, w12 for the faces and the rest.
    const bool images = w[5] != kOptionsOff;
    // The switches work independently and the words keep their places. With w5 at 65535 and w12 at
    // 1, the caps are 0 and the track and arrow files null, yet w13 to w17 are still read.
    const bool faces = w[12] != kOptionsOff;
    // The thumb file in w4 belongs to neither switch and is always checked; the other three texts
    // count only when w5 turns them on.
    if (!TextsOrNone(w, {4}) || (images && !TextsOrNone(w, {7, 10, 11}))) return 0;
    UiPart* part = nullptr;
    // With the faces left out, the slider is vertical, because the direction in w13 falls under
    // the second switch.
    const std::int32_t code = panel->NewSliderPartEx(
        &part, Int(w[0]), Int(w[1]), Int(w[2]), Int(w[3]), TextOf(w[4]), images ? Int(w[5]) : 0,
        images ? Int(w[6]) : 0, images ? TextOf(w[7]) : nullptr, images ? Int(w[8]) : 0, images ? Int(w[9]) : 0,
        images ? TextOf(w[10]) : nullptr, images ? TextOf(w[11]) : nullptr, faces ? Bool(w[12]) : false,
        faces ? Bool(w[13]) : true, faces ? Byte(w[14]) : std::uint8_t{2}, kOpaque, faces ? Int(w[15]) : -1,
        faces ? Int(w[16]) : -1, faces ? Int(w[17]) : 0);
    if (code == 0) ShareSliderState(part);
    return Made(code, part);
}

// 696 and 697: the words from w5 on are left out when w5 is -1.
struct TextWindowWords {
    Font* font = nullptr;  // held: call
    Font* rubyFont = nullptr;  // held: call
    // Kept beside the pointer because pins are set by word. It stays 0 when the options are off,
    // so no ruby font is pinned.
    std::uint32_t rubyWord = 0;
    const char* names[3] = {nullptr, nullptr, nullptr};
    std::int32_t priority = 0;
};

// Fills a freshly made TextWindowWords; the fields it doesn't reach keep their defaults, and the
// early success relies on that. After a false answer the struct may be half filled and must not be
// used.
bool ReadTextWindowWords(const std::uint32_t* w, TextWindowWords* out) {
    if (!FontOf(w[4], &out->font)) return false;
    // Only -1 ends the reading. A w5 of 0 means no ruby font, and w6 to w9 are still read.
    if (w[5] == kOptionsOffWord) return true;
    if (!FontOf(w[5], &out->rubyFont)) return false;
    out->rubyWord = w[5];
    // w6, w7 and w8 become the decoration, mask A and mask B names, in that order. A word of 0
    // leaves its name out; a refused one fails the whole creation.
    for (int i = 0; i < 3; ++i)
        if (!file_script_words::OptionalText(w[6 + i], &out->names[i])) return false;
    out->priority = Int(w[9]);
    return true;
}

// The reading comes before the panel call, so a bad font or name never leaves a half-made window
// behind.
std::uint32_t NewTextWindowPartBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    TextWindowWords words;
    if (!panel || !ReadTextWindowWords(w, &words)) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        panel->NewTextWindowPart(&part, Int(w[0]), Int(w[1]), Int(w[2]), Int(w[3]), words.font, words.rubyFont,
                                 words.names[0], words.names[1], words.names[2], words.priority);
    return Made(code, part, w[4], words.rubyWord);
}

// Takes the same words as NewTextWindowPartBody. The message text and the scheduler come from the
// running game, not from the script.
std::uint32_t NewSobMessageWindowBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    TextWindowWords words;
    if (!panel || !ReadTextWindowWords(w, &words)) return 0;
    UiPart* part = nullptr;
    const std::int32_t code = panel->NewSobMessageWindow(
        &part, SobMessageText::Current(), CommandEffectScheduler(), Int(w[0]), Int(w[1]), Int(w[2]), Int(w[3]),
        words.font, words.rubyFont, words.names[0], words.names[1], words.names[2], words.priority);
    return Made(code, part, w[4], words.rubyWord);
}

// No option switch: all seven words are read, with the spacing in w4 ahead of the font in w5.
std::uint32_t NewListPartBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    Font* font = nullptr;
    if (!FontOf(w[5], &font)) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        panel->NewListPart(&part, Int(w[0]), Int(w[1]), Int(w[2]), Int(w[3]), Int(w[4]), font, Int(w[6]));
    return Made(code, part, w[5]);
}

// The switch is the focus x in w4. Since -1 is also its default, a script that gives -1 there
// loses its w5 to w7: a focus y of 10 becomes -1 and both flags become false.
std::uint32_t NewHitRectPartBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    UiPart* part = nullptr;
    const std::int32_t code =
        w[4] != kOptionsOffWord
            ? panel->NewHitRectPart(&part, Int(w[0]), Int(w[1]), Int(w[2]), Int(w[3]), Int(w[4]), Int(w[5]),
                                    Bool(w[6]), Bool(w[7]))
            : panel->NewHitRectPart(&part, Int(w[0]), Int(w[1]), Int(w[2]), Int(w[3]), -1, -1, false, false);
    return Made(code, part);
}

// The panel takes the height and width before the position, while the script gives x and y first.
// So w3 is the height and w4 the width, the reverse of the other creations here that take a size.
std::uint32_t NewSelectListPartBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    Font* font = nullptr;
    if (!FontOf(w[2], &font)) return 0;
    // w11 is the blend mode as well as the switch; left out, the list gets blend mode 2, no mark
    // file, spacing 3 and priority 0.
    const bool options = w[11] != kOptionsOff;
    if (!TextsOrNone(w, {5}) || (options && !TextsOrNone(w, {12}))) return 0;
    UiPart* part = nullptr;
    const std::int32_t code = panel->NewSelectListPart(
        &part, font, Int(w[3]), Int(w[4]), Int(w[0]), Int(w[1]), TextOf(w[5]), Int(w[6]), Int(w[7]), Int(w[8]),
        Int(w[9]), Int(w[10]), options ? Byte(w[11]) : std::uint8_t{2}, options ? TextOf(w[12]) : nullptr,
        options ? Int(w[13]) : 3, options ? Int(w[14]) : 0);
    return Made(code, part, w[2]);
}

// The file name comes first here, then the region count, and only then the position in w2 and w3.
// A name word of 0 passes the check and reaches the panel as a null name.
std::uint32_t NewHitMapPartBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel || !TextsOrNone(w, {0})) return 0;
    UiPart* part = nullptr;
    const std::int32_t code = panel->NewHitMapPart(&part, TextOf(w[0]), Byte(w[1]), Int(w[2]), Int(w[3]), Bool(w[4]));
    return Made(code, part);
}

}  // namespace

// The entries hold no logic of their own: each binds its body at compile time as a template
// argument of GuardedCommand. A change to word order or defaults belongs in the body.
std::uint32_t XM_CDECL CmdNewTextButton(std::uint32_t* arguments) {
    return GuardedCommand<NewTextButtonBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewImageButton(std::uint32_t* arguments) {
    return GuardedCommand<NewImageButtonBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewImageObjectButton(std::uint32_t* arguments) {
    return GuardedCommand<NewImageObjectButtonBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewCheckPart(std::uint32_t* arguments) {
    return GuardedCommand<NewCheckPartBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewCheckPartFromImage(std::uint32_t* arguments) {
    return GuardedCommand<NewCheckPartFromImageBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewFrameButtonPart(std::uint32_t* arguments) {
    return GuardedCommand<NewFrameButtonPartBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewTextBoxPart(std::uint32_t* arguments) {
    return GuardedCommand<NewTextBoxPartBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewTextBoxPartEx(std::uint32_t* arguments) {
    return GuardedCommand<NewTextBoxPartExBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewSliderPart(std::uint32_t* arguments) {
    return GuardedCommand<NewSliderPartBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewSliderPartEx(std::uint32_t* arguments) {
    return GuardedCommand<NewSliderPartExBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewTextWindowPart(std::uint32_t* arguments) {
    return GuardedCommand<NewTextWindowPartBody, 0>(arguments);
}
// A change to ReadTextWindowWords changes this command and CmdNewTextWindowPart together.
std::uint32_t XM_CDECL CmdNewSobMessageWindow(std::uint32_t* arguments) {
    return GuardedCommand<NewSobMessageWindowBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewListPart(std::uint32_t* arguments) {
    return GuardedCommand<NewListPartBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewHitRectPart(std::uint32_t* arguments) {
    return GuardedCommand<NewHitRectPartBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewSelectListPart(std::uint32_t* arguments) {
    return GuardedCommand<NewSelectListPartBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdNewHitMapPart(std::uint32_t* arguments) {
    return GuardedCommand<NewHitMapPartBody, 0>(arguments);
}
