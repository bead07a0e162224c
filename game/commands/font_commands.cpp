/*
 * Carries out the script commands that create, configure and release fonts, measure and draw text,
 * and read the installed font list. Each body gets its arguments as raw 32-bit words and turns
 * them into fonts, images, texts and numbers before it acts. A font word is looked up anew in the
 * screen device on every command, so scripts hold words and not pointers. Most bodies run their
 * work through OnFont, which supplies the answer for an unlisted font, and the macro at the end
 * wraps each body in a guarded entry point. The name commands read the list that CmdEnumerateFonts
 * fills, so a script enumerates before it asks for names.
 */
#include "game/commands/font_commands.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/device_command_services.h"
#include "game/commands/file_script_words.h"
#include "game/commands/handed_texts.h"
#include "game/commands/script_formatter.h"
#include "game/commands/script_string_writer.h"
#include "game/commands/surface_resolution.h"
#include "game/script/script_memory.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/default_font.h"
#include "graphics/text/font_list.h"
#include "graphics/text/gdi_font.h"
#include "framework/util/lookup_report.h"

using command_args::Byte;
using command_args::HandleWord;
using command_args::Int;
using command_args::Result;
using file_script_words::PutOptionalOut;
using file_script_words::Text;

namespace {

// Defines the public function `name` around the body called `name` plus "Body", so a body must
// keep that exact spelling and be declared above its macro line. The body and the failure value
// are both template arguments of the guard, fixed at compile time.
#define FONT_COMMAND(name, failure)                             \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {      \
        return GuardedCommand<name##Body, failure>(arguments);  \
    }

// The most bytes 189 draws, and the room 194 writes into at most (with the terminator).
constexpr std::size_t kFormatLimit = 511;
// Room for the 31 name bytes CmdGetFontNameBody measures at most (LF_FACESIZE - 1) plus the
// terminator; the two must change together.
constexpr std::size_t kFaceNameRoom = 32;
// The words a format may take (a format asking for more is refused): a conversion takes at
// most two words for each byte it prints into the formatter's 1023.
constexpr std::size_t kMostFormatWords = 2046;

// Null covers both no screen device and a word the device does not list, so callers need only one
// test.
Font* FontOf(std::uint32_t word) {
    ScreenDevice* const device = CommandScreenDevice();
    return device ? device->FindFont(word) : nullptr;
}

// The kind tag is compared before the downcast, because the static_cast itself checks nothing. A
// font of another kind gives null, which the callers turn into their own answer.
GdiFont* GdiFontOf(Font& font) {
    return lookup_report::KindOf(&font, font.Kind() == kFontGdi) ? static_cast<GdiFont*>(&font) : nullptr;
}
AntialiasFont* AntialiasFontOf(Font& font) {
    return lookup_report::KindOf(&font, font.Kind() == kFontAntialias) ? static_cast<AntialiasFont*>(&font) : nullptr;
}

// Takes three consecutive words, one per channel, in the order the array stores them. The array
// reference makes the compiler refuse a buffer of any other size.
void PutColour(std::uint8_t (&rgb)[3], const std::uint32_t* words) {
    rgb[0] = Byte(words[0]);
    rgb[1] = Byte(words[1]);
    rgb[2] = Byte(words[2]);
}

// Splits one 0xRRGGBB word into the same order PutColour uses: 0xFF8040 becomes 255, 128, 64. The
// top eight bits are dropped.
void PutPacked(std::uint8_t (&rgb)[3], std::uint32_t colour) {
    rgb[0] = static_cast<std::uint8_t>(colour >> 16);
    rgb[1] = static_cast<std::uint8_t>(colour >> 8);
    rgb[2] = static_cast<std::uint8_t>(colour);
}

// One font's operation; `null` for a word that names no listed font.
template <class Operation>
std::uint32_t OnFont(std::uint32_t word, std::int32_t null, Operation operation) {
    // `null` differs between commands: those that pass on a setter's code use -1, those that
    // answer 1 for done use 0. The operation gets a reference and needs no null test of its own.
    Font* const font = FontOf(word);
    if (!font) return Result(null);
    return Result(operation(*font));
}

// ---- Fonts of the device ----

std::uint32_t CmdReleaseAllFontsBody(std::uint32_t*) {
    // Without a device there is nothing to release, and the answer is 0 either way.
    if (ScreenDevice* const device = CommandScreenDevice()) device->ReleaseAllFonts();
    return 0;
}

// The device method is a template argument, so both create commands share these checks and differ
// only in the method called. 0 means that no font was made, whatever the reason.
template <std::int32_t (ScreenDevice::*Create)(Font**, const char*, std::int32_t)>
std::uint32_t CreateFontBody(std::uint32_t* w) {
    ScreenDevice* const device = CommandScreenDevice();
    if (!device) return 0;
    // A face word that is no text names no face: no font, rather than the default face.
    const char* const face = Text(w[0]);
    if (!face) return 0;
    Font* font = nullptr;
    // The device answers 0 for success; any other code is folded into the word 0, so the script
    // cannot tell the failures apart.
    if ((device->*Create)(&font, face, Int(w[1])) != 0) return 0;
    return HandleWord(font);
}

std::uint32_t CmdCreateGdiFontBody(std::uint32_t* w) { return CreateFontBody<&ScreenDevice::CreateGdiFont>(w); }
std::uint32_t CmdCreateAntialiasFontBody(std::uint32_t* w) {
    return CreateFontBody<&ScreenDevice::CreateAntialiasFont>(w);
}

// w[0] is the address of the script variable that holds the font word, not the font word itself.
// An unreadable address or a held 0 answers 1, a word that names no listed font answers 2, and
// otherwise the device's own code is passed on.
std::uint32_t CmdReleaseFontBody(std::uint32_t* w) {
    std::uint32_t held = 0;
    if (!file_script_words::ReadWord(w[0], &held) || held == 0) return 1;
    Font* font = FontOf(held);
    ScreenDevice* const device = CommandScreenDevice();
    if (!font || !device) return 2;
    // The device gets the address of the local pointer, so what it does to that pointer never
    // reaches the script's variable.
    const std::int32_t code = device->ReleaseFont(&font);
    // Cleared only on success: a second release through the same variable then finds 0 and answers
    // 1, while a font that was not released stays reachable by its word.
    if (code == 0) script_memory::WriteWord(w[0], 0);
    return Result(code);
}

// A word that names no listed font answers 0 and leaves the current default in place.
std::uint32_t CmdSetDefaultFontBody(std::uint32_t* w) {
    Font* const font = FontOf(w[0]);
    if (!font) return 0;
    DefaultFont = font;
    return 1;
}

// ---- Settings ----

std::uint32_t CmdSetFontFaceBody(std::uint32_t* w) {
    // The text is tested before the font is looked up, so a bad text and an unlisted font both
    // give -1 and neither changes anything.
    const char* const face = Text(w[1]);
    if (!face) return Result(-1);
    return OnFont(w[0], -1, [face](Font& f) { return f.SetFace(face); });
}
std::uint32_t CmdSetFontSizeBody(std::uint32_t* w) {
    return OnFont(w[0], -1, [w](Font& f) { return f.SetSize(Int(w[1])); });
}
std::uint32_t CmdSetFontBoldBody(std::uint32_t* w) {
    return OnFont(w[0], -1, [w](Font& f) { return f.SetBold(Byte(w[1]) != 0, Byte(w[2])); });
}
std::uint32_t CmdSetFontEscapementBody(std::uint32_t* w) {
    return OnFont(w[0], -1, [w](Font& f) { return f.SetEscapement(Int(w[1])); });
}
std::uint32_t CmdSetFontQualityBody(std::uint32_t* w) {
    // The setter's result is not passed on; 1 says only that the font was found.
    return OnFont(w[0], 0, [w](Font& f) {
        f.SetLevel(Byte(w[1]));
        return 1;
    });
}
std::uint32_t CmdSetFontColourBody(std::uint32_t* w) {
    return OnFont(w[0], 0, [w](Font& f) {
        PutColour(f.colour, w + 1);
        return 1;
    });
}
std::uint32_t CmdSetFontDecorationBody(std::uint32_t* w) {
    // Writes the fields shared by all font kinds, so it works on GDI and anti-aliased fonts alike.
    // The outline width is left as it was.
    return OnFont(w[0], 0, [w](Font& f) {
        f.effect = Byte(w[1]);
        f.effectOffsetX = Int(w[2]);
        f.effectOffsetY = Int(w[3]);
        return 1;
    });
}
std::uint32_t CmdSetFontDecorationColourBody(std::uint32_t* w) {
    return OnFont(w[0], 0, [w](Font& f) {
        PutColour(f.effectColour, w + 1);
        return 1;
    });
}
std::uint32_t CmdSetFontColourModeBody(std::uint32_t* w) {
    return OnFont(w[0], 0, [w](Font& f) {
        // A GDI font takes all four words, any other kind only the last three as its background
        // colour. With 1, 10, 20, 30 a GDI font gets SetBackground(1, 10, 20, 30), while another
        // font stores 10, 20, 30 and the 1 is not used.
        if (GdiFont* const gdi = GdiFontOf(f)) {
            gdi->SetBackground(Byte(w[1]), Byte(w[2]), Byte(w[3]), Byte(w[4]));
        } else {
            PutColour(f.background, w + 2);
        }
        return 1;
    });
}
std::uint32_t CmdSetFontLineSpacingBody(std::uint32_t* w) {
    return OnFont(w[0], 0, [w](Font& f) {
        f.lineSpacing = Int(w[1]);
        return 1;
    });
}

// ---- Settings of one kind ----

std::uint32_t CmdSetGdiFontOptionBody(std::uint32_t* w) {
    // Three outcomes stay distinct: -1 for no such font, -2 for a font that is not GDI, and
    // otherwise the option setter's own answer.
    return OnFont(w[0], -1, [w](Font& f) {
        GdiFont* const gdi = GdiFontOf(f);
        return gdi ? gdi->SetOption(Byte(w[1]), Byte(w[2])) : -2;
    });
}
std::uint32_t CmdSetGdiFontOption2Body(std::uint32_t* w) {
    return OnFont(w[0], -1, [w](Font& f) {
        GdiFont* const gdi = GdiFontOf(f);
        return gdi ? gdi->SetOption2(Byte(w[1])) : -2;
    });
}
std::uint32_t CmdSetGlyphCacheCapacityBody(std::uint32_t* w) {
    return OnFont(w[0], 0, [w](Font& f) {
        AntialiasFont* const font = AntialiasFontOf(f);
        // A font of the wrong kind gives the same 0 as an unlisted one.
        if (!font) return 0;
        font->SetGlyphCacheCapacity(w[1]);
        return 1;
    });
}
std::uint32_t CmdLoadImageGlyphsBody(std::uint32_t* w) {
    return OnFont(w[0], -1, [w](Font& f) {
        AntialiasFont* const font = AntialiasFontOf(f);
        // The kind is tested before the file name, so a font of the wrong kind answers -2 even
        // when the name is missing too.
        if (!font) return -2;
        const char* const file = Text(w[1]);
        // A missing name is a file that does not load.
        if (!file) return 1;
        return font->LoadImageGlyphs(file, Int(w[2]), Int(w[3]), Int(w[4]), Byte(w[5]));
    });
}

// The shadow setting of an anti-aliased font (see the header).
std::int32_t SetShadow(AntialiasFont& font, std::uint32_t mode, std::uint32_t textColour, std::uint32_t effectColour,
                       std::int32_t size) {
    // Tested before the first write so that a refused mode leaves the font as it was. The mode is
    // unsigned, so a script's -1 arrives as 0xFFFFFFFF and is refused as well.
    if (mode > 2) return -1;
    font.effect = static_cast<std::uint8_t>(mode);
    PutPacked(font.colour, textColour);
    PutPacked(font.effectColour, effectColour);
    // Both colours are stored for every accepted mode, but the size goes only to the field the
    // mode uses. Mode 0 keeps the earlier offsets and outline width.
    if (mode == 1) {
        font.effectOffsetX = size;
        font.effectOffsetY = size;
    } else if (mode == 2) {
        font.outlineWidth = size;
    }
    return 0;
}

std::uint32_t CmdSetFontShadowBody(std::uint32_t* w) {
    return OnFont(w[0], -1, [w](Font& f) {
        AntialiasFont* const font = AntialiasFontOf(f);
        // The size is fixed at 1: mode 1 gives a shadow offset of (1, 1), mode 2 an outline width
        // of 1.
        return font ? SetShadow(*font, w[1], w[2], w[3], 1) : -2;
    });
}
std::uint32_t CmdSetFontOutlineBody(std::uint32_t* w) {
    return OnFont(w[0], 0, [w](Font& f) {
        AntialiasFont* const font = AntialiasFontOf(f);
        if (!font) return 0;
        return font->SetOutline(Int(w[1]), Int(w[2])) ? 1 : 0;
    });
}

// ---- Measures ----

std::uint32_t CmdGetTextExtentBody(std::uint32_t* w) {
    // 0 measures no text (the font's answer for none); another word that is no text is refused.
    const char* text = nullptr;
    if (!file_script_words::OptionalText(w[1], &text)) return Result(-1);
    return OnFont(w[0], -1, [w, text](Font& f) {
        std::int32_t size[2] = {0, 0};
        std::int32_t x = 0;
        std::int32_t y = 0;
        const std::int32_t answer = f.TextExtent(text, size, &x, &y, true, nullptr);
        // On an answer of 0 the script's variables keep their old values, so a script must look at
        // the answer before it reads them.
        if (answer != 0) {
            PutOptionalOut(w[2], size[0]);
            PutOptionalOut(w[3], size[1]);
            PutOptionalOut(w[4], x);
            PutOptionalOut(w[5], y);
        }
        return answer;
    });
}

std::uint32_t CmdGetRotatedTextExtentBody(std::uint32_t* w) {
    // 0 measures no text (the font's answer for none); another word that is no text is refused.
    const char* text = nullptr;
    if (!file_script_words::OptionalText(w[1], &text)) return Result(-1);
    return OnFont(w[0], -1, [w, text](Font& f) {
        std::int32_t size[2] = {0, 0};
        const std::int32_t answer = f.TextExtent(text, size, nullptr, nullptr, true, nullptr);
        if (answer != 0) {
            RECT bounds = {};
            // The upright size is measured first, then the box from (0, 0) to that size is turned.
            // Its left and top can be negative: bounds from (-10, -5) to (30, 15) give the script
            // 40, 20, -10, -5.
            f.GetRotatedTextBounds(&bounds, 0, 0, size[0], size[1]);
            PutOptionalOut(w[2], static_cast<std::int32_t>(bounds.right - bounds.left));
            PutOptionalOut(w[3], static_cast<std::int32_t>(bounds.bottom - bounds.top));
            PutOptionalOut(w[4], static_cast<std::int32_t>(bounds.left));
            PutOptionalOut(w[5], static_cast<std::int32_t>(bounds.top));
        }
        return answer;
    });
}

// ---- Text on images ----

std::uint32_t CmdDrawTextFormatBody(std::uint32_t* w) {
    Image* const image = ImageOfSurface(w[0]);
    const char* const format = Text(w[3]);
    if (!image || !format) return Result(-1);
    // The values for the format start at w[4], after surface, x, y and format. The count bounds
    // how many words the formatter may take from the script's argument area.
    const std::size_t wordCount = script_memory::ArgumentWords(w, 4, kMostFormatWords);
    std::string text;
    if (FormatScriptText(format, w + 4, wordCount, kFormatLimit, text) < 0) return Result(-1);
    // The text drawn is the formatted one up to its first zero byte.
    text.resize(WholeCharacterPrefix(text.data(), std::strlen(text.c_str()), kFormatLimit));
    // This command has no font word; the null font is what DrawTextBody also passes when its font
    // word is 0.
    return Result(image->DrawTextGdi(Int(w[1]), Int(w[2]), text.c_str(), nullptr));
}

// One body for the three drawing commands, which differ only in the Image method given as template
// argument. Words: surface, x, y, text, font.
template <std::int32_t (Image::*Draw)(std::int32_t, std::int32_t, const char*, Font*)>
std::uint32_t DrawTextBody(std::uint32_t* w) {
    Image* const image = ImageOfSurface(w[0]);
    const char* const text = Text(w[3]);
    // 0 for the font is the default one; any other word that names no listed font is refused.
    Font* const font = FontOf(w[4]);
    // A null font alone is ambiguous, so the word itself is tested: 0 goes on as null, a non-zero
    // word without a font is refused with -1.
    if (!image || !text || (w[4] != 0 && !font)) return Result(-1);
    return Result((image->*Draw)(Int(w[1]), Int(w[2]), text, font));
}

std::uint32_t CmdDrawTextGdiBody(std::uint32_t* w) { return DrawTextBody<&Image::DrawTextGdi>(w); }
std::uint32_t CmdDrawTextBody(std::uint32_t* w) { return DrawTextBody<&Image::DrawText>(w); }
std::uint32_t CmdDrawTextAntialiasBody(std::uint32_t* w) { return DrawTextBody<&Image::DrawTextAntialias>(w); }

// ---- Font list ----

std::uint32_t CmdEnumerateFontsBody(std::uint32_t* w) {
    FontList* const list = CommandFontList();
    const HWND window = CommandDeviceSettings()->MainWindow();
    const HDC dc = GetDC(window);
    // Without a device context Enumerate is not called, so the list keeps what it held.
    if (!dc) return 0;
    const std::int32_t count = list->Enumerate(dc, Byte(w[0]), Byte(w[1]));
    // The context has to go back with the same window it was taken from, and before the return,
    // since nothing else releases it.
    ReleaseDC(window, dc);
    return Result(count);
}

const char* FaceAt(std::uint32_t index) {
    FontList* const list = CommandFontList();
    // Compared unsigned, so a negative index from the script becomes a huge number and fails the
    // same test. With 5 entries, 0 to 4 pass.
    if (index >= static_cast<std::uint32_t>(list->Count())) return nullptr;
    return list->At(static_cast<std::int32_t>(index)).lfFaceName;
}

std::uint32_t CmdGetFontNameBody(std::uint32_t* w) {
    const char* const face = FaceAt(w[0]);
    const char* const text = face ? face : "";
    // An index past the end still writes an empty string, so the script's buffer does not keep an
    // older name. A zero address skips the write and leaves just the 1 or 0 answer. strnlen stops
    // the count at 31 bytes even if the name has no terminator.
    if (w[1] != 0 && WriteScriptString(w[1], text, strnlen(text, LF_FACESIZE - 1), kFaceNameRoom) < 0) {
        file_script_words::Fault();
    }
    return face ? 1 : 0;
}

// Scripts read a face name through the address they get: they get a copy that is script memory,
// one per entry.
std::uint32_t CmdGetFontNamePointerBody(std::uint32_t* w) {
    // Static because scripts keep the addresses after the command returns. The key is the list
    // index: if a later enumeration puts another name there, the next request for that index
    // replaces the copy behind the earlier address.
    static HandedTexts copies;
    const char* const face = FaceAt(w[0]);
    if (!face) return 0;
    // The temporary string guarantees a terminator for Hand, which takes its own copy before the
    // temporary is destroyed at the end of the statement.
    return file_script_words::AddressWord(copies.Hand(w[0], std::string(face, strnlen(face, LF_FACESIZE - 1)).c_str()));
}

}  // namespace

// These stand outside the unnamed namespace so that they match the header's declarations. Keep
// each failure value in line with what its body answers for an unlisted font or a failed lookup,
// such as 2 for CmdReleaseFont and 0 for the create commands.
FONT_COMMAND(CmdReleaseAllFonts, 0)
FONT_COMMAND(CmdCreateGdiFont, 0)
FONT_COMMAND(CmdCreateAntialiasFont, 0)
FONT_COMMAND(CmdReleaseFont, 2)
FONT_COMMAND(CmdSetDefaultFont, 0)
FONT_COMMAND(CmdSetFontFace, -1)
FONT_COMMAND(CmdSetFontSize, -1)
FONT_COMMAND(CmdSetFontBold, -1)
FONT_COMMAND(CmdSetFontEscapement, -1)
FONT_COMMAND(CmdSetFontQuality, 0)
FONT_COMMAND(CmdSetFontColour, 0)
FONT_COMMAND(CmdSetFontDecoration, 0)
FONT_COMMAND(CmdSetFontDecorationColour, 0)
FONT_COMMAND(CmdSetFontColourMode, 0)
FONT_COMMAND(CmdSetFontLineSpacing, 0)
FONT_COMMAND(CmdSetGdiFontOption, -1)
FONT_COMMAND(CmdSetGdiFontOption2, -1)
FONT_COMMAND(CmdSetGlyphCacheCapacity, 0)
FONT_COMMAND(CmdLoadImageGlyphs, -1)
FONT_COMMAND(CmdSetFontShadow, -1)
FONT_COMMAND(CmdSetFontOutline, 0)
FONT_COMMAND(CmdGetTextExtent, -1)
FONT_COMMAND(CmdGetRotatedTextExtent, -1)
FONT_COMMAND(CmdDrawTextFormat, -1)
FONT_COMMAND(CmdDrawTextGdi, -1)
FONT_COMMAND(CmdDrawText, -1)
FONT_COMMAND(CmdDrawTextAntialias, -1)
FONT_COMMAND(CmdEnumerateFonts, 0)
FONT_COMMAND(CmdGetFontName, kFailWithScriptFault)
FONT_COMMAND(CmdGetFontNamePointer, 0)
