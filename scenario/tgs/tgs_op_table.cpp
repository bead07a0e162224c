/*
 * Holds a constant table that describes the TGS opcodes by number, name, operand list and effect,
 * and finds a row by number or by name. Nothing here runs an op: the rows are text, and both
 * lookups hand out pointers into the same table. An operand list is a comma-separated string in
 * which each operand has a kind (number, text, target or any), a name and sometimes a default
 * after an equals sign; an empty string means no operands. Long lists are split into adjacent
 * literals that the language joins, so each piece has to end with its own comma and space.
 */
#include "scenario/tgs/tgs_op_table.h"

#include <cstring>

// Opcodes 0-11 run inside the executor itself, 12-129 through the handlers the op families
// install. Waits marked "cut" take part in the skip chain: with that operand set, a wait the
// player cut short lets the next such wait finish at once.
const TgsOpDescriptor kTgsOpTable[] = {
    {0, "GotoUnless", "target to", "jumps inside the scene when the instruction's condition is false (a scene source's [if] lines and blocks compile to it)"},
    {1, "Goto", "target to", "jumps inside the scene"},
    {2, "Goto2", "target to", "jumps inside the scene (as Goto)"},
    {3, "Goto3", "target to", "jumps inside the scene (as Goto)"},
    {4, "Nop", "", "does nothing"},
    {5, "PrintNumber", "number value", "adds the number to the message text"},
    {6, "PrintText", "text value", "adds the text to the message text"},
    {7, "Call", "target label, text module",
     "calls a label of this scene or of the module named, returning after this op"},
    {8, "Jump", "target label, text module", "goes on at a label of this scene or of the module named"},
    {9, "Return", "target label, text module", "returns from a Call (to the label given instead, if any)"},
    {10, "LoadModule", "text module", "loads a scene module"},
    {11, "UnloadModule", "text module", "unloads a scene module"},
    {12, "ReadFlag", "number flag",
     "makes the flag the read flag of the text that follows (skipping stops at unread text when the player asks)"},
    {13, "Choices",
     "any unused, text choice1, text choice2, text choice3, text choice4, text choice5, text choice6, text choice7, "
     "text choice8, number flagbase",
     "shows the choices (up to the first omitted one) after the text before them; the number of the one taken goes "
     "to start variable 0"},
    {14, "NewLine", "", "a line break in the message window, where the text has reached"},
    {16, "EndMessage", "", "shows the text so far and waits for a click, then starts a new page"},
    {17, "ChoiceWait", "", "waits for the player to take one of the choices Choices showed"},
    {18, "SceneTitle", "text title", "the scene's title, which save files show (40 characters at most)"},
    {19, "DisableChoice", "number choice", "the choice (0-4) of the next Choices cannot be taken"},
    {20, "Wait", "number ms", "waits the milliseconds (a click cuts it short)"},
    {21, "WaitUncut", "number ms", "stops skipping and waits the milliseconds; nothing cuts it short"},
    {22, "SelectWindow", "number window", "the message window (0-4) the text goes to"},
    {23, "PlaceWindow", "number anchor, number x, number y, number frame, number opacity, number window",
     "moves and dresses a message window"},
    {24, "WindowAtSlot", "number slot, number dx, number dy, number group",
     "places the message window by a character slot"},
    {25, "Speaker", "text name, text voice",
     "the speaker's name and voice for the next text (16 and 15 characters at most)"},
    {26, "RubyStart", "", "starts a span of text that a ruby goes over"},
    {27, "Ruby", "text ruby", "draws the ruby over the last character or the open span"},
    {28, "Font", "number size, number colour, number shadow, text face", "changes the message font from here on"},
    {29, "ShowWindow", "number show, number window", "shows or hides a message window (-1 the current, below -1 all)"},
    {30, "ClearWindow", "number window", "empties a message window (-1 the current, below -1 all)"},
    {31, "AnimatedMessage", "text script, number speed=500, number window, number flag",
     "moves the message window by a motion script; with the flag, shows the text first and waits for a click"},
    {32, "WindowMotion", "text script, number window", "applies a motion script to a message window"},
    {33, "WaitWindowEffect", "number window, number cut", "waits for a message window's motion to end"},
    {34, "StopWindowEffect", "number window", "ends a message window's motion"},
    {35, "Background", "text picture, number page",
     "the background picture of a page (0 shown, 1 the back page a transition reveals)"},
    {36, "ClearBackground", "number colour, number page", "clears a page's background to a colour"},
    {37, "BackgroundColour", "number colour, number page", "the background colour of a page"},
    {38, "FilterBackground", "number filter, number flipx, number flipy, number letterbox, number page",
     "filters a page's background"},
    {39, "BlurBackground", "number radius, number page", "blurs a page's background"},
    {40, "ScrollBackground", "number x, number y, number page", "scrolls a page's background"},
    {41, "FreezeBackground", "number page, number hide", "freezes a page's background"},
    {42, "UnfreezeBackground", "number page", "unfreezes a page's background"},
    {43, "BackgroundRect", "number left, number top, number width, number height, number page",
     "the part of the picture the background shows"},
    {44, "ZoomBackground", "text zoom, number x=512, number y=288, number page", "zooms the background about a point"},
    {45, "RotateBackground", "number angle, text zoom, number x, number y, number page",
     "turns and zooms the background"},
    {46, "BgZoom", "text zoom, number x=512, number y=288, number ms=1000, text easing, number page",
     "zooms the background over time (\"bg_zoom\")"},
    {47, "BgRotate", "number angle, text zoom, number x, number y, number ms=1000, text easing, number page",
     "turns the background over time (\"bg_rot\")"},
    {48, "BgMotion", "text script, number ms=1000, number cache, number snapshot, number hide, number page, "
                     "number slot",
     "moves the background by a motion script (\"bg_panime\")"},
    {49, "ApplyBgMotion", "text script, number page", "applies a motion script to the background at once"},
    {50, "BgBlur", "number x=512, number y=288, text zoom, text angle, text endzoom, text endangle, number ms=1000, "
                   "number alpha, text easing, number blend, number page",
     "a radial blur of the background (\"bg_blur\")"},
    {51, "BgBlurPath", "text path, number spline, number ms=1000, number alpha, text easing, number blend, "
                       "number page",
     "a blur of the background along a path"},
    {52, "BgBlurInto", "number x=512, number y=288, text zoom, text angle, text endzoom, text endangle, "
                       "number ms=1000, number alpha, text easing, number flipx, number flipy, number blend, "
                       "number delay, number page, number wait, number cut",
     "a radial blur drawn into the background"},
    {53, "BgBlurImage", "text picture, number x=512, number y=288, text zoom, text angle, text endzoom, "
                        "text endangle, number ms=1000, number alpha, text easing, number flipx, number flipy, "
                        "number blend, number delay, number page, number wait, number cut",
     "a radial blur of a picture drawn into the background"},
    {54, "BgBlurPathInto", "text path, number spline, number ms=1000, number alpha, text easing, number flipx, "
                           "number flipy, number blend, number delay, number page, number wait, number cut",
     "a path blur drawn into the background"},
    {55, "BgBlurPathImage", "text picture, text path, number spline, number ms=1000, number alpha, text easing, "
                            "number flipx, number flipy, number blend, number delay, number page, number wait, "
                            "number cut",
     "a path blur of a picture drawn into the background"},
    {56, "ApplyBgBlur", "number x=512, number y=288, text zoom, text angle, number page",
     "a blur of the background at once"},
    {57, "WaitBackgroundEffect", "number page, number cut", "waits for the page's background effect to end"},
    {58, "StopBackgroundEffect", "number page", "ends the page's background effect"},
    {59, "Noise", "number slot, number opacity, number canvas0, number canvas1", "a noise over the screen (\"noise\")"},
    {60, "BgRasterHaze", "number index, number amplitude, number length, number period, number page, number ms, "
                         "number fadein, number fadeout, number fill",
     "a raster (0) or haze (1, 2) wave over the background"},
    {61, "BgLoop", "number direction, number period, number cycles, number page",
     "the background scrolls round (\"bg_loop\")"},
    {62, "ScreenParts", "text file, number priority, number page, number slot, number canvas0, number canvas1, "
                        "number paint",
     "pieces of pictures over the screen (\"sp_parts\")"},
    {63, "BgCross", "number period=2000, number cycles, number mode, number page",
     "the background fades to and fro (\"bg_cross\")"},
    {64, "Weather", "number slot, number kind, number count, number random, text speed, number canvas0, "
                    "number canvas1",
     "paper (0), light (1), snow (2) or rain (3) over the screen"},
    {65, "ChangeScreenEffect", "number slot, number flag1, number flag2", "changes a screen effect"},
    {66, "StopScreenEffect", "number slot, number now", "ends a screen effect"},
    {67, "WaitScreenEffect", "number slot, number cut", "waits for a screen effect (0-2) to end"},
    {68, "BackgroundAnime", "text anime, number range, number page", "a QAD animation as the background"},
    {69, "StopBackgroundAnime", "number page", "ends the background animation"},
    {70, "StartBackgroundAnime", "number page", "starts the background animation"},
    {71, "WaitBackgroundAnimeLabel", "number page", "waits for the background animation's label"},
    {72, "LeaveBackgroundAnimeLoop", "number page", "lets the background animation leave its label loop"},
    {73, "WaitBackgroundAnime", "number page, number cut", "waits for the background animation to end"},
    {74, "CharacterTint", "number on", "character tint on or off"},
    {75, "Character", "number slot, text picture, number preset, number page, number front, number group",
     "a character picture in a slot (no picture: the slot is cleared), at a preset position (-1 keeps it)"},
    {76, "FilterCharacter", "number slot, number filter, number flipx, number flipy, number page, number group",
     "filters a character"},
    {77, "BlurCharacter", "number slot, number radius, number page, number group", "blurs a character"},
    {78, "PlaceCharacter", "number slot, number preset, number offscreen, number page, number group",
     "moves a character to a preset position"},
    {79, "MoveCharacter", "number slot, number left, number top, number page, number group",
     "moves a character to a point"},
    {80, "CharacterToFront", "number slot, number page, number group", "brings a character to the front"},
    {81, "CharacterToBack", "number slot, number page, number group", "sends a character to the back"},
    {82, "ClearCharacters", "number page, number group", "clears the characters of a page (group -1: all groups)"},
    {83, "CrossFadeCharacter", "number slot, text picture, number preset, number ms=300, number front, number page, "
                               "number group",
     "a character changes picture through a cross-fade (\"sp_cfade\")"},
    {84, "CharacterMotion", "number slot, text script, number speed=500, number page, number group, number persistent",
     "moves a character by a motion script (\"sp_panime\")"},
    {85, "ApplyCharacterMotion", "number slot, text script, number page, number group",
     "applies a motion script to a character at once"},
    {86, "ChangeCharacter", "number slot, text picture, text script, number mode, number ms=500, number front, "
                            "number size, number page, number group",
     "a character changes picture (\"sp_change\")"},
    {87, "CharacterParts", "number slot, number parts, number persistent, number page, number group",
     "pieces of pictures on a character (\"sp_parts\")"},
    {88, "WaitCharacterEffect", "number slot, number page, number group, number cut",
     "waits for a character's effect to end"},
    {89, "StopCharacterEffect", "number slot, number page, number group, number now", "ends a character's effect"},
    {90, "Preload", "text picture", "loads a picture ahead of its use"},
    {91, "MirrorRulesX", "number on", "rule pictures mirrored left to right"},
    {92, "MirrorRulesY", "number on", "rule pictures mirrored top to bottom"},
    {93, "CopyToBack", "", "copies the shown page to the back page"},
    {94, "WaitTransition", "number cut", "waits for the transition to end"},
    {95, "FinishTransition", "", "ends the transition at once"},
    {96, "Cross", "number ms", "cross-fades to the back page"},
    {97, "Rule", "number rule, number ms, number width", "reveals the back page through SYS\\RULEnnn.ELG"},
    {98, "Trans", "number routine, number ms, number reverse", "reveals the back page through a transition routine"},
    {99, "FilterTransition", "number index, number ms, number a, number b, number c",
     "reveals the back page through a filter transition"},
    {100, "Scroll", "number ms, number direction, number style, text easing", "scrolls the back page in"},
    {101, "Ripple", "number ms, text speed, number x, number y, number rings, number height, text scale",
     "reveals the back page through ripples"},
    {102, "CrossFromBlack", "number ms", "the back page black, then a cross-fade to it"},
    {103, "CrossFromWhite", "number ms", "the back page white, then a cross-fade to it"},
    {104, "CrossTo", "text picture, number ms, number filter, number flipx, number flipy, number letterbox",
     "a new background with no characters on the back page, then a cross-fade to it"},
    {105, "RuleTo", "text picture, number rule, number ms, number width, number filter, number flipx, number flipy, "
                    "number letterbox",
     "a new background with no characters, then a rule transition"},
    {106, "TransTo", "text picture, number routine, number ms, number reverse, number filter, number flipx, "
                     "number flipy, number letterbox",
     "a new background with no characters, then a transition routine"},
    {107, "CrossCharacter", "number slot, text picture, number preset, number ms=300, number front, number group",
     "a character in a slot through a cross-fade"},
    {108, "CrossWithoutCharacters", "number ms=300, number rule, number width, number group",
     "a group of characters leaves through a cross-fade (rule below 0) or a rule"},
    {109, "QuakeFilter", "number b, number c, number ms, text damping, number f, number g",
     "the screen shakes through a filter"},
    {110, "QuakeFilterWave", "number b, number c, number a, number ms, text damping, number f, number g",
     "the screen shakes through a filter, with a wave"},
    {111, "Quake", "number x, number y, number ms, text endscale, number fill, number canvas0, number canvas1, "
                   "number page",
     "the screen shakes (\"quake\")"},
    {112, "QuakeWave", "number x, number y, number wave, number ms, text endscale, number fill, number canvas0, "
                       "number canvas1, number page",
     "the screen shakes in a wave"},
    {113, "WaitQuake", "number page, number cut", "waits for the quake to end"},
    {114, "StopQuake", "number page", "ends the quake"},
    {115, "Flash", "number ms, number colour", "the screen flashes a colour"},
    {116, "FlashPicture", "text picture, number ms, number colour", "the screen flashes to a picture"},
    {117, "FadeWindows", "number in, number ms=300, number cut", "fades the message windows in or out"},
    {118, "ShowWindows", "number show", "shows or hides the message windows and the bar"},
    {119, "Music", "number track, number fade, number flag",
     "plays music track n (BGM\\BGMnn.OGG), fading in over the milliseconds"},
    {120, "WaitMusicFade", "number cut", "waits for the music's fade to end"},
    {121, "WaitMusicEnd", "number cut", "waits for the music to end"},
    {122, "Sound", "text file, number channel, number stream, number loop", "plays a sound file in a channel"},
    {123, "SoundFadeIn", "text file, number fade=1000, number channel, number loop", "plays a sound file, fading in"},
    {124, "FadeOutSound", "number fade=1000, number channel", "fades a channel out"},
    {125, "StopSound", "number channel", "stops a channel"},
    {126, "UnloadSounds", "", "frees the channels' sounds"},
    {127, "WaitSoundTag", "number channel, number stop, number skip, number cut",
     "waits for a channel's sound to reach its tag"},
    {128, "WaitSound", "number channel, number skip, number cut", "waits for a channel's sound to end"},
    {129, "Voice", "text name, number loop", "plays a voice by its name in the voice table"},
};

// Worked out from the array, so a new row is counted without a change here. Opcodes 0 to 14 give
// 15 rows and 16 to 129 give 114, so the size is 129 and the last index 128; the size happens to
// equal the highest opcode and must not be taken for the number of opcodes up to it. The division
// needs the complete array type, which is known where the rows are, while a declaration without
// bounds would not do. A loop over the table should run on this size, not on opcode values.
const std::size_t kTgsOpTableSize = sizeof kTgsOpTable / sizeof kTgsOpTable[0];

// Compares the opcode of each row in turn instead of using it as an index, because there is no row
// for 15 and every later row sits one place below its number. Opcode 20 (Wait) is at index 19,
// while index 20 holds WaitUncut. The search also means that rows need not be in numeric order.
// The result points into the constant table, so it stays valid for the whole run and is not to be
// freed.
const TgsOpDescriptor* FindTgsOp(std::uint32_t opcode) {
    // The loop variable is a reference on purpose: its address is returned, and the address of a
    // copy would be dead as soon as the loop moved on. If two rows had the same opcode, the
    // earlier one would hide the later.
    for (const TgsOpDescriptor& op : kTgsOpTable)
        if (op.opcode == opcode) return &op;
    // Reached for 15 and for every number above 129. Callers working with an opcode taken from a
    // scene have to test for null before they read the name or the operand list. Null says only
    // that the table has no description, not whether a handler is installed for that number.
    return nullptr;
}

// Finds a row by its name field alone, compared exactly and with regard to case: "Goto" finds
// opcode 1, "goto" finds nothing, and "Goto2" is a row of its own. The lower-case names quoted in
// some descriptions are not searched, so "BgZoom" finds opcode 46 but "bg_zoom" gives null. The
// name passed in must not be null, since strcmp reads it from the first row on.
const TgsOpDescriptor* FindTgsOpByName(const char* name) {
    // strcmp gives 0 only when both strings end together, so a name that is the start of another,
    // such as "Trans" and "TransTo", does not match it. Every row needs a non-null name, because a
    // search that goes past the row reads it. Names are unique in the table; a repeated one would
    // make the later row unreachable from here, though FindTgsOp would still find it by number.
    for (const TgsOpDescriptor& op : kTgsOpTable)
        if (std::strcmp(op.name, name) == 0) return &op;
    // No row has this name, and there is no nearest match to fall back on. For a row that does
    // exist the two lookups agree: taking the name FindTgsOp gives for 46 and passing it here
    // leads back to the same row, which holds as long as names and numbers both stay unique.
    return nullptr;
}
