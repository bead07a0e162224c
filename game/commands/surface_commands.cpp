/*
 * Turns script argument words into screen device calls that make, query, key, fill and release
 * surfaces, and turns the outcome back into one result word. An exported command is a thin guard
 * around the function of the same name ending in Body, which does the work. Creation bodies check
 * their text, data or font words first, then go through Made, which runs the device call and
 * converts the new object into the word scripts hold. Simple queries and the colour key commands
 * go through OnSurface. No surface is remembered here between calls: the device is fetched and the
 * words are looked up anew.
 */
#include "game/commands/surface_commands.h"

#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/file_script_words.h"
#include "game/commands/screen_command_services.h"
#include "game/commands/surface_resolution.h"
#include "game/script/script_memory.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/texture.h"
#include "graphics/surfaces/direct_draw_image.h"
#include "graphics/surfaces/direct_draw_screen.h"
#include "graphics/surfaces/gdi_screen.h"
#include "graphics/text/text_bitmap_image.h"
#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"

using command_args::Bool;
using command_args::Byte;
using command_args::HandleWord;
using command_args::Int;
using command_args::Result;
using file_script_words::ReadableBytes;
using file_script_words::Text;

namespace {

// The body is found by pasting Body onto the name, so the two must match. The failure value is
// what the guard answers when an exception escapes the body; keep it equal to the body's own null
// result, so that a script sees one failure value for both.
#define SURFACE_COMMAND(name, failure)                          \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {      \
        return GuardedCommand<name##Body, failure>(arguments);  \
    }

// Can be null, so callers test it, or rely on a lookup that has just succeeded through it.
ScreenDevice* Device() { return CommandScreenDevice(); }

// Null means either no device or no live surface of that word. A non-null result therefore also
// shows that Device() is there, which CmdSetGameScreenBody and CmdReleaseSurfaceBody rely on.
Surface* FindSurface(std::uint32_t word) {
    ScreenDevice* const device = Device();
    return device ? device->FindSurface(word) : nullptr;
}

// Null for 0 and for a word of no live font: the device then makes the text with its default.
Font* FindFont(std::uint32_t word) {
    ScreenDevice* const device = Device();
    return device ? device->FindFont(word) : nullptr;
}

// Null when the range is not readable script memory; callers then answer 0 before the device is
// asked to make anything.
const std::uint8_t* Data(std::uint32_t word, std::uint32_t size) {
    return static_cast<const std::uint8_t*>(ReadableBytes(word, size));
}

// Scripts hold a texture by its texture face, every other surface by its Surface face.
std::uint32_t FaceWord(Texture* texture) { return HandleWord(texture); }
// Takes the types other than Texture, whose exact overload above wins. The cast matters because a
// base class pointer can hold a different address from the object's own pointer, and FindSurface
// has to recognise the word later.
template <class Object>
std::uint32_t FaceWord(Object* surface) {
    return HandleWord(static_cast<Surface*>(surface));
}

// The word of what a creation made: the object (as the face scripts hold) when the device
// answered 0, else 0.
template <class Object, class Create>
std::uint32_t Made(Create create) {
    // Object is named by the caller and picks the FaceWord overload; Create is deduced from the
    // lambda. The device is tested here once, so the lambdas can take it by reference.
    ScreenDevice* const device = Device();
    if (!device) return 0;
    Object* made = nullptr;
    // Both tests are needed: a nonzero code drops the result whatever the pointer holds, and a
    // code of 0 with no object must not become a word.
    if (create(*device, &made) != 0 || !made) return 0;
    return FaceWord(made);
}

// ---- Creation ----

std::uint32_t CmdCreateDirectDrawImageBody(std::uint32_t* w) {
    return Made<DirectDrawImage>([w](ScreenDevice& d, DirectDrawImage** out) {
        return d.CreateDirectDrawImage(out, Int(w[0]), Int(w[1]), 0);
    });
}

std::uint32_t CmdLoadDirectDrawImageBody(std::uint32_t* w) {
    const char* const name = Text(w[0]);
    if (!name) return 0;
    return Made<DirectDrawImage>([name](ScreenDevice& d, DirectDrawImage** out) {
        // Name and data are alternatives: the file form passes a null data pointer and size 0, the
        // memory form a null name. The texture and software image loaders below follow the same
        // pattern.
        return d.LoadDirectDrawImage(out, name, nullptr, 0, 0);
    });
}

std::uint32_t CmdLoadDirectDrawImageFromMemoryBody(std::uint32_t* w) {
    const std::uint8_t* const data = Data(w[0], w[1]);
    if (!data) return 0;
    return Made<DirectDrawImage>([data, w](ScreenDevice& d, DirectDrawImage** out) {
        return d.LoadDirectDrawImage(out, nullptr, data, w[1], 0);
    });
}

std::uint32_t CmdCreateTextBitmapBody(std::uint32_t* w) {
    const char* const text = Text(w[0]);
    if (!text) return 0;
    // 0 for the font is the default one; a word that names no listed font is refused.
    Font* const font = FindFont(w[1]);
    // FindFont gives null both for 0 and for an unknown word, so the word itself has to tell the
    // two apart. Without this test a stale font word would quietly produce text in the default
    // font.
    if (w[1] != 0 && !font) return 0;
    return Made<TextBitmapImage>([text, font](ScreenDevice& d, TextBitmapImage** out) {
        return d.CreateTextBitmap(out, text, font);
    });
}

std::uint32_t CmdCreateDirectDrawScreenBody(std::uint32_t* w) {
    // Sizes are passed on as signed numbers and the last two words as bytes, with no range check
    // here; a refusal by the device comes back as 0 through Made.
    return Made<DirectDrawScreen>([w](ScreenDevice& d, DirectDrawScreen** out) {
        return d.CreateDirectDrawScreen(out, Int(w[0]), Int(w[1]), Byte(w[2]), Byte(w[3]));
    });
}

std::uint32_t CmdLoadTextureImageBody(std::uint32_t* w) {
    // The name is the second word here, unlike in the other file loaders: the first goes to the
    // device as a number. The memory form below is shifted in the same way, with data in w[1] and
    // its size in w[2].
    const char* const name = Text(w[1]);
    if (!name) return 0;
    return Made<Texture>([name, w](ScreenDevice& d, Texture** out) {
        return d.CreateTextureImage(out, Int(w[0]), name, nullptr, 0, 0);
    });
}

std::uint32_t CmdLoadTextureImageFromMemoryBody(std::uint32_t* w) {
    const std::uint8_t* const data = Data(w[1], w[2]);
    if (!data) return 0;
    return Made<Texture>([data, w](ScreenDevice& d, Texture** out) {
        return d.CreateTextureImage(out, Int(w[0]), nullptr, data, w[2], 0);
    });
}

std::uint32_t CmdCreateTextureTextBody(std::uint32_t* w) {
    const char* const text = Text(w[0]);
    if (!text) return 0;
    // 0 for the font is the default one; a word that names no listed font is refused.
    Font* const font = FindFont(w[1]);
    if (w[1] != 0 && !font) return 0;
    return Made<Texture>([text, font, w](ScreenDevice& d, Texture** out) {
        // The device takes the font before the text here, while CreateTextBitmap and
        // CreateImageFromText take the text first.
        return d.CreateTextureText(out, font, text, Int(w[2]));
    });
}

std::uint32_t CmdCreateTextureScreenBody(std::uint32_t* w) {
    // Made<Texture> selects the Texture overload of FaceWord, so the script gets the texture face
    // even though this is a screen.
    return Made<Texture>([w](ScreenDevice& d, Texture** out) {
        return d.CreateTextureScreen(out, Int(w[0]), Int(w[1]), Int(w[2]), Byte(w[3]), Byte(w[4]), 0);
    });
}

std::uint32_t CmdCreateImageBody(std::uint32_t* w) {
    return Made<Image>([w](ScreenDevice& d, Image** out) {
        return d.CreateImage(out, Int(w[0]), Int(w[1]), Byte(w[2]), Byte(w[3]));
    });
}

std::uint32_t CmdLoadImageBody(std::uint32_t* w) {
    const char* const name = Text(w[0]);
    if (!name) return 0;
    return Made<Image>([name, w](ScreenDevice& d, Image** out) { return d.LoadImage(out, name, nullptr, 0, Byte(w[1])); });
}

std::uint32_t CmdLoadIndexedImageBody(std::uint32_t* w) {
    const char* const name = Text(w[0]);
    if (!name) return 0;
    return Made<Image>([name, w](ScreenDevice& d, Image** out) {
        return d.LoadIndexedImage(out, name, nullptr, 0, Byte(w[1]));
    });
}

// The image loaders take a signed size: a range they would read as negative is refused here.
bool ImageRange(const std::uint32_t* w, const std::uint8_t** data) {
    // For example, a size word of 0xFFFFFFFF reads as -1 and is refused before the range is looked
    // up.
    if (Int(w[1]) < 0) return false;
    *data = Data(w[0], w[1]);
    return *data != nullptr;
}

std::uint32_t CmdLoadImageFromMemoryBody(std::uint32_t* w) {
    const std::uint8_t* data = nullptr;
    // On success data is set and w[1] is known not to be negative, so the Int conversion in the
    // lambda keeps the size unchanged.
    if (!ImageRange(w, &data)) return 0;
    return Made<Image>([data, w](ScreenDevice& d, Image** out) {
        return d.LoadImage(out, nullptr, data, Int(w[1]), Byte(w[2]));
    });
}

std::uint32_t CmdLoadIndexedImageFromMemoryBody(std::uint32_t* w) {
    const std::uint8_t* data = nullptr;
    if (!ImageRange(w, &data)) return 0;
    return Made<Image>([data, w](ScreenDevice& d, Image** out) {
        return d.LoadIndexedImage(out, nullptr, data, Int(w[1]), Byte(w[2]));
    });
}

std::uint32_t CmdCreateImageFromTextBody(std::uint32_t* w) {
    const char* const text = Text(w[0]);
    if (!text) return 0;
    // 0 for the font is the default one; a word that names no listed font is refused.
    Font* const font = FindFont(w[1]);
    if (w[1] != 0 && !font) return 0;
    return Made<Image>([text, font, w](ScreenDevice& d, Image** out) {
        return d.CreateImageFromText(out, text, font, Byte(w[2]));
    });
}

std::uint32_t CmdCopyImageBody(std::uint32_t* w) {
    ScreenDevice* const device = Device();
    // Looked up with FindImage, not FindSurface, so a word that names only another kind of surface
    // ends in 0. A missing device gives the same null.
    const Image* const source = device ? device->FindImage(w[0]) : nullptr;
    if (!source) return 0;
    return Made<Image>([source, w](ScreenDevice& d, Image** out) { return d.CopyImage(out, source, Byte(w[1])); });
}

std::uint32_t CmdCreateGdiScreenBody(std::uint32_t* w) {
    return Made<GdiScreen>([w](ScreenDevice& d, GdiScreen** out) {
        return d.CreateGdiScreen(out, Int(w[0]), Int(w[1]), Byte(w[2]), Byte(w[3]));
    });
}

std::uint32_t CmdCreateGdiScreenSimpleBody(std::uint32_t* w) {
    // The device hands back a MemoryScreen here, not a GdiScreen, so the out pointer needs that
    // type; the script still gets the Surface face.
    return Made<MemoryScreen>([w](ScreenDevice& d, MemoryScreen** out) {
        return d.CreateGdiScreenSimple(out, Int(w[0]), Int(w[1]), Byte(w[2]), Byte(w[3]));
    });
}

// ---- Queries and settings ----

std::uint32_t CmdSetImageDirtyTrackingBody(std::uint32_t* w) {
    ScreenDevice* const device = Device();
    Image* const image = device ? device->FindImage(w[0]) : nullptr;
    // Here 1 means done and 0 means no such image, the reverse of CmdReleaseSurfaceBody, where 0
    // is success.
    if (!image) return 0;
    image->SetRecordingDirty(Bool(w[1]));
    return 1;
}

std::uint32_t CmdGetGameScreenBody(std::uint32_t*) {
    ScreenDevice* const device = Device();
    GdiScreen* const screen = device ? device->GameImage() : nullptr;
    // Goes out as the Surface face, the same one FaceWord gives for a created GDI screen, so the
    // word can be passed to the other surface commands.
    return screen ? HandleWord(static_cast<Surface*>(screen)) : 0;
}

std::uint32_t CmdSetGameScreenBody(std::uint32_t* w) {
    Surface* const surface = FindSurface(w[0]);
    // The kind has to be settled before the static_cast below, which checks nothing at run time:
    // another kind of surface would be used as a GdiScreen.
    if (!surface || !lookup_report::Kind(w[0], surface->Kind() == kSurfaceGdiScreen)) return 1;
    return Result(Device()->AttachGameImage(static_cast<GdiScreen*>(surface)));
}

std::uint32_t CmdReleaseSurfaceBody(std::uint32_t* w) {
    std::uint32_t word = 0;
    // w[0] is the address of a script variable holding the surface word, not the word itself. An
    // unreadable variable or one holding 0 answers 1; a word that names no live surface answers 2.
    if (!file_script_words::ReadWord(w[0], &word) || word == 0) return 1;
    Surface* const surface = FindSurface(word);
    if (!surface) return 2;
    const std::int32_t code = Device()->ReleaseImage(surface);
    // Cleared only after the device let the surface go, so the variable stops naming it and a
    // second release through it answers 1. With any other code the variable keeps its word.
    if (code == 0) script_memory::WriteWord(w[0], 0);
    return Result(code);
}

// The caller chooses the answer for a word that names no surface: 0 for sizes and origins, -1 for
// the colour key commands. Otherwise the operation's own result goes through unchanged.
template <class Operation>
std::uint32_t OnSurface(std::uint32_t word, std::int32_t null, Operation operation) {
    Surface* const surface = FindSurface(word);
    if (!surface) return Result(null);
    return Result(operation(*surface));
}

std::uint32_t CmdGetSurfaceWidthBody(std::uint32_t* w) {
    return OnSurface(w[0], 0, [](Surface& s) { return s.Width(); });
}
std::uint32_t CmdGetSurfaceHeightBody(std::uint32_t* w) {
    return OnSurface(w[0], 0, [](Surface& s) { return s.Height(); });
}
std::uint32_t CmdSetColourKeyFromPixelBody(std::uint32_t* w) {
    return OnSurface(w[0], -1, [w](Surface& s) { return s.SetColourKeyFromPixel(Int(w[1]), Int(w[2])); });
}
std::uint32_t CmdSetColourKeyBody(std::uint32_t* w) {
    // The three colour numbers are passed on as signed values, without clamping to a range here.
    return OnSurface(w[0], -1, [w](Surface& s) { return s.SetColourKeyRgb(Int(w[1]), Int(w[2]), Int(w[3])); });
}
std::uint32_t CmdClearColourKeyBody(std::uint32_t* w) {
    return OnSurface(w[0], -1, [](Surface& s) { return s.ClearColourKey(); });
}
std::uint32_t CmdGetSurfaceOriginXBody(std::uint32_t* w) {
    // A script cannot tell a missing surface from a real origin of 0, since both answer 0.
    return OnSurface(w[0], 0, [](Surface& s) { return s.OriginX(); });
}
std::uint32_t CmdGetSurfaceOriginYBody(std::uint32_t* w) {
    return OnSurface(w[0], 0, [](Surface& s) { return s.OriginY(); });
}

std::uint32_t CmdFillSurfaceBody(std::uint32_t* w) {
    Surface* const surface = FindSurface(w[0]);
    if (!surface) return Result(-1);
    // DirectDraw images have their own fill and are handled first; FillColour's code goes to the
    // script as it is.
    if (lookup_report::KindTaken(w[0], surface->Kind()) == kSurfaceDirectDrawImage)
        return Result(static_cast<DirectDrawImage*>(surface)->FillColour(Int(w[1]), Int(w[2]), Int(w[3])));
    // Software images and the screens' back buffers; the other kinds are not filled here.
    Image* const image = ImageOfSurface(w[0]);
    // Reached when the surface is live but has no software image behind it; the answer is the same
    // -1 as for an unknown word.
    if (!image) return Result(-1);
    // FillRect reports success as true, so the value is turned round: 0 for filled, 1 for not
    // filled.
    return image->FillRect(Int(w[1]), Int(w[2]), Int(w[3]), nullptr) ? 0 : 1;
}

}  // namespace

// These stand outside the unnamed namespace so that the functions have external linkage and match
// the header's declarations. A new command needs its Body above, a line here and a declaration
// there.
SURFACE_COMMAND(CmdCreateDirectDrawImage, 0)
SURFACE_COMMAND(CmdLoadDirectDrawImage, 0)
SURFACE_COMMAND(CmdLoadDirectDrawImageFromMemory, 0)
SURFACE_COMMAND(CmdCreateTextBitmap, 0)
SURFACE_COMMAND(CmdCreateDirectDrawScreen, 0)
SURFACE_COMMAND(CmdLoadTextureImage, 0)
SURFACE_COMMAND(CmdLoadTextureImageFromMemory, 0)
SURFACE_COMMAND(CmdCreateTextureText, 0)
SURFACE_COMMAND(CmdCreateTextureScreen, 0)
SURFACE_COMMAND(CmdCreateImage, 0)
SURFACE_COMMAND(CmdLoadImage, 0)
SURFACE_COMMAND(CmdLoadIndexedImage, 0)
SURFACE_COMMAND(CmdLoadImageFromMemory, 0)
SURFACE_COMMAND(CmdLoadIndexedImageFromMemory, 0)
SURFACE_COMMAND(CmdCreateImageFromText, 0)
SURFACE_COMMAND(CmdCopyImage, 0)
SURFACE_COMMAND(CmdCreateGdiScreen, 0)
SURFACE_COMMAND(CmdCreateGdiScreenSimple, 0)
SURFACE_COMMAND(CmdSetImageDirtyTracking, 0)
SURFACE_COMMAND(CmdGetGameScreen, 0)
SURFACE_COMMAND(CmdSetGameScreen, 1)
SURFACE_COMMAND(CmdReleaseSurface, 1)
SURFACE_COMMAND(CmdGetSurfaceWidth, 0)
SURFACE_COMMAND(CmdGetSurfaceHeight, 0)
SURFACE_COMMAND(CmdSetColourKeyFromPixel, -1)
SURFACE_COMMAND(CmdSetColourKey, -1)
SURFACE_COMMAND(CmdClearColourKey, -1)
SURFACE_COMMAND(CmdGetSurfaceOriginX, 0)
SURFACE_COMMAND(CmdGetSurfaceOriginY, 0)
SURFACE_COMMAND(CmdFillSurface, -1)
