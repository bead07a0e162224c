// The words of every script command and of every TGS frame op, as the soak draws them: what kind
// each word is, so that a drawn step hands a command words it can act on (live objects of the
// family it takes, often; released ones, sometimes; numbers in the range where it does
// something; texts naming the game's own files; addresses of scratch memory where it writes).
//
// A command's words are a space-separated list of tokens, one a word in block order:
//   =X        (first) the command answers an object of family X: the step keeps it in a slot
//   X         a word of family X (a slot's word; sometimes the last word it held, maybe released)
//   &X        the address of a slot variable of family X (releases clear it)
//   LO:HI     a number drawn from LO to HI;  N  the number N;  A|B|C  one of the numbers listed
//   t         a short text          tv  a format text ("%d")     tr  a decimal text ("2.0")
//   tf        a font face           tp  a motion's points        tn  a name of a game file (or none)
//   tw        a file to write       ti  an image file            ts  a sound file
//   tq        a QAG file            ta  a QAD file               tg  a QGM file
//   tl        a cel strip picture   tu  a UI part's face picture tm  a movie file
//   td        the game's own folder, as a name that leaves the base or current folder where it is
//   te        an effect name and its own words (218)
//   tt        a transition name, its type, flag and own words (256)
//   ty        a file name, or a file object's data word (y)      Y   a scratch block, or a data word
//   tx        a file to write, or a file object's data word (y)
//   o         the address of scratch memory the command writes   B   a scratch block it reads
//   M / C     a compiled message text block / choice block
//   sz        a screen's shape: width, height, depth and canvas mode   tb  a page's background
//   !         (first) issued by the soak's own frame steps, never drawn; its words follow
//   K         the tag of a mount of the game's own archive, made just before
//   sv        a save's bank and slot (two words), mostly of a save written just before
//   ==N       (last) the command answers N: the step states it, and another answer is a find
// Families: x surfaces (screens, pictures), p sprites, u UI parts, q QAGs, e effect tasks, c cel
// animations, b sound buffers, l cell images, f fonts, d device drawables, s surface effects,
// a QADs, h file objects, m memory blocks, y data words that file objects and preloads answer.
//
// Commands that reach outside the game (the system's settings, programs) are left out, each with
// its reason; their words are here too, for the tests that hand them only words their handlers
// refuse before they reach outside. Those that change what the soak puts back after each sequence
// run: the base and current folders (on the game's own folder), the clipboard, the display mode
// (to the window mode it is in), and the disc drives' probe (a stand-in disc drive that shows the
// game folder). Those that ask the player (dialogs, message boxes)
// run: a player's hand answers each dialog (command_soak.h). The file commands run on names in the
// game folder (relative names resolve there), and the desktop's (802, 804, 808) through a stand-in
// desktop that opens and starts nothing. A command whose handler hands its words to a plug-in or an
// effect is given the words of one the game has (the built-in archive format, the built-in effects,
// the test sound plug-in), or of none, which it answers at once.
#pragma once

#include <cstddef>

namespace gameapptest {
namespace soak {

struct CommandWords {
    int op;
    const char* name;
    const char* words;
    const char* leftOut;  // why the soak never deals it, when it does not
};
constexpr std::size_t kCommandCount = 809;
extern const CommandWords kCommandWords[kCommandCount];

// Whether the soak deals the command from the table: neither left out nor issued by its own frame
// steps. The others run only with words their handlers refuse.
bool Dealt(const CommandWords& command);
// The words of a command, without the mark of those the frame steps issue.
const char* WordsOf(const CommandWords& command);

// A TGS frame op with its operands, in the same tokens (texts as the frame reads them). Every op
// plays: the waits for the player are answered (command_soak.cpp), and the others end by
// themselves.
struct FrameOpWords {
    int op;
    const char* operands;
};
extern const FrameOpWords kFrameOps[];
extern const std::size_t kFrameOpCount;

}  // namespace soak
}  // namespace gameapptest
