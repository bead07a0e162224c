/*
 * Runs the script commands that work on one image. Each body takes its argument words, with word 0
 * naming the image, turns the rest into typed parameters, calls an image operation and answers its
 * status as a word. Bodies whose form has an optional region read it first, then go through
 * OnImage or OnImageBool, which find the image and answer a fixed value when there is none. The
 * entry points at the end wrap the bodies in GuardedCommand, and no state is kept here between
 * calls.
 */
#include "game/commands/image_draw_commands.h"

#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/command_services.h"
#include "game/commands/file_script_words.h"
#include "game/commands/image_draw_forms.h"
#include "game/commands/surface_resolution.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/graphics_object_lookup.h"
#include "graphics/interfaces/surface.h"
#include "framework/util/lookup_report.h"

using command_args::Byte;
using command_args::Int;
using command_args::Result;
using file_script_words::ReadableBytes;
using file_script_words::Text;
using image_draw_forms::PackColour;
using image_draw_forms::ReadRegion;

namespace {

// Pastes Body onto the name, so the body must already be declared above under exactly that name.
// The failure value is a template argument and must be a constant: IMAGE_COMMAND(CmdBlur, -1)
// defines CmdBlur as a call to GuardedCommand<CmdBlurBody, -1>.
#define IMAGE_COMMAND(name, failure)                            \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {      \
        return GuardedCommand<name##Body, failure>(arguments);  \
    }

// A software image (surface kind 4) and only that; screens' back buffers are not served.
Image* SoftwareImage(std::uint32_t word) {
    GraphicsObjectLookup* const lookup = Services().graphics;
    Surface* const surface = lookup ? lookup->FindSurface(word) : nullptr;
    // The missing surface is turned away first, because the next test reads its kind. The kind has
    // to be tested before ImageOfSurface, which would also accept a back buffer.
    if (!surface || !lookup_report::Kind(word, surface->Kind() == kSurfacePixelBuffer)) return nullptr;
    return ImageOfSurface(word);
}

// The operation's status on the image the word names, or null's value without one.
template <class Operation>
std::uint32_t OnImage(std::uint32_t word, std::int32_t null, Operation operation) {
    Image* const image = ImageOfSurface(word);
    if (!image) return Result(null);
    // The cast to a signed 32-bit value lets operations with different return types share this
    // path. The operation runs before this function returns, so lambdas may capture the caller's
    // locals by reference.
    return Result(static_cast<std::int32_t>(operation(*image)));
}

// For the operations that answer a boolean: 1 or 0, and 0 without an image.
template <class Operation>
std::uint32_t OnImageBool(std::uint32_t word, Operation operation) {
    Image* const image = ImageOfSurface(word);
    // A null image stops the test before the operation is called, so the answer is 0 and nothing
    // is drawn.
    return image && operation(*image) ? 1 : 0;
}

// Keeps the low 16 bits and drops the rest: 0x12345678 gives 0x5678.
std::uint16_t Half(std::uint32_t word) { return static_cast<std::uint16_t>(word & 0xFFFF); }
// Same low 16 bits, read as signed: 0xFFF6 gives -10, where Half gives 65526.
std::int16_t SignedHalf(std::uint32_t word) { return static_cast<std::int16_t>(word & 0xFFFF); }

std::uint32_t CmdConvertImageDepthBody(std::uint32_t* w) {
    // Goes through SoftwareImage, so a back buffer gives -1 here although most other commands
    // accept one.
    Image* const image = SoftwareImage(w[0]);
    return image ? Result(image->ConvertDepth(Byte(w[1]))) : Result(-1);
}

std::uint32_t CmdSaveImageBody(std::uint32_t* w) {
    Image* const image = ImageOfSurface(w[0]);
    if (!image) return Result(-1);
    const char* const name = Text(w[1]);
    // A missing name gives 1, which keeps it apart from the -1 of a missing image. The image is
    // tested first, so with both missing the answer is -1.
    if (!name) return 1;
    // The last two words are passed in swapped order: word 3 comes before the byte from word 2.
    return Result(image->SaveFile(name, Int(w[3]), Byte(w[2])));
}

std::uint32_t CmdImageHasAlphaBody(std::uint32_t* w) {
    Image* const image = SoftwareImage(w[0]);
    // 0 has several causes: no such image, a back buffer, or a software image without alpha.
    return image && image->HasAlpha() ? 1 : 0;
}

std::uint32_t CmdDecodeImageFileBody(std::uint32_t* w) {
    Image* const image = ImageOfSurface(w[0]);
    if (!image) return Result(-2);
    const char* const name = Text(w[1]);
    if (!name) return 2;
    // The null data pointer and size 0 go with decoding by name; the memory command below passes a
    // null name instead.
    return Result(image->Decode(name, nullptr, 0, Int(w[2]), Int(w[3]), Byte(w[4]) != 0));
}

std::uint32_t CmdDecodeImageMemoryBody(std::uint32_t* w) {
    Image* const image = ImageOfSurface(w[0]);
    if (!image) return Result(-2);
    // The decoder takes a signed size: a range it would read as negative is no range.
    const void* const data = Int(w[2]) > 0 ? ReadableBytes(w[1], w[2]) : nullptr;
    // A size of 0, a size of 0x80000000 or more (negative once signed) and an unreadable range all
    // end here with 2, before the decoder is called.
    if (!data) return 2;
    return Result(image->Decode(nullptr, static_cast<const std::uint8_t*>(data), Int(w[2]), Int(w[3]), Int(w[4]),
                                Byte(w[5]) != 0));
}

std::uint32_t CmdFillImageRectBody(std::uint32_t* w) {
    // This rectangle has no marker for the whole image: a left of 65535 is an ordinary coordinate,
    // and all four words must be filled by the script.
    const RECT rect{Int(w[1]), Int(w[2]), Int(w[3]), Int(w[4])};
    return OnImageBool(w[0], [&](Image& i) { return i.FillRect(Int(w[5]), Int(w[6]), Int(w[7]), &rect); });
}

std::uint32_t CmdFillImageValueBody(std::uint32_t* w) {
    // Rect() points into the form, or is null for the whole image. The form is therefore held in a
    // local that lives until the operation has returned.
    const auto region = ReadRegion(w + 2);
    return OnImageBool(w[0], [&](Image& i) { return i.FillValue(w[1], region.Rect()); });
}

std::uint32_t CmdFillImageColourKeepAlphaBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 4);
    return OnImageBool(w[0], [&](Image& i) { return i.FillColourKeepAlpha(Int(w[1]), Int(w[2]), Int(w[3]), region.Rect()); });
}

std::uint32_t CmdSetImageAlphaBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 2);
    return OnImage(w[0], -1, [&](Image& i) { return i.SetAlpha(Byte(w[1]), region.Rect()); });
}

std::uint32_t CmdSetAllAlphaBody(std::uint32_t* w) {
    Image* const image = ImageOfSurface(w[0]);
    if (!image) return 1;
    // Does not use OnImage because three outcomes are told apart: 1 for no image, 2 for an image
    // that is not 32 bits deep or has no pixels, 0 when done. The test must stay ahead of the
    // SetAllAlpha call.
    if (image->Depth() != 32 || !image->Bits()) return 2;
    SetAllAlpha(image, Byte(w[1]));
    return 0;
}

std::uint32_t CmdSetPixelBody(std::uint32_t* w) {
    return OnImageBool(w[0], [&](Image& i) { return i.SetPixel(Int(w[1]), Int(w[2]), w[3]); });
}

std::uint32_t CmdGetPixelBody(std::uint32_t* w) {
    return OnImage(w[0], -1, [&](Image& i) { return i.GetPixel(Int(w[1]), Int(w[2])); });
}

std::uint32_t CmdFindPaletteIndexBody(std::uint32_t* w) {
    return OnImage(w[0], -1, [&](Image& i) { return i.FindPaletteIndex(Int(w[1]), Int(w[2]), Int(w[3])); });
}

std::uint32_t CmdCopyPaletteBody(std::uint32_t* w) {
    Image* const source = ImageOfSurface(w[1]);
    // The source is resolved first, so a missing one gives 0 without the destination being looked
    // up.
    if (!source) return 0;
    return OnImageBool(w[0], [&](Image& i) { return i.CopyPalette(source); });
}

std::uint32_t CmdSetPaletteEntryBody(std::uint32_t* w) {
    // Channels are masked, not clamped: red 0x1FF, green 0x10 and blue 0x20 pack to 0x00FF1020.
    const std::uint32_t colour = PackColour(w[2], w[3], w[4]);
    return OnImageBool(w[0], [&](Image& i) { return i.SetPaletteEntry(Byte(w[1]), colour, Byte(w[5]) != 0); });
}

std::uint32_t CmdSetPaletteRangeBody(std::uint32_t* w) {
    // No entry index is read in this form, so the colour starts at word 1, one word earlier than
    // for a single entry.
    const std::uint32_t colour = PackColour(w[1], w[2], w[3]);
    return OnImageBool(w[0], [&](Image& i) { return i.FillPalette(colour, Byte(w[4]) != 0); });
}

std::uint32_t CmdApplyBrightnessBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 2);
    // The comparison with 0 turns the numeric status into a boolean: a nonzero status, negative
    // ones included, answers 1.
    return OnImageBool(w[0], [&](Image& i) { return i.ApplyBrightness(Half(w[1]), region.Rect()) != 0; });
}

std::uint32_t CmdFillAlphaBody(std::uint32_t* w) {
    // The region starts after the four byte parameters in words 1 to 4. The offset here must move
    // whenever a parameter is added or removed.
    const auto region = ReadRegion(w + 5);
    return OnImage(w[0], -1, [&](Image& i) { return i.FillAlpha(Byte(w[1]), Byte(w[2]), Byte(w[3]), Byte(w[4]), region.Rect()); });
}

std::uint32_t CmdFillAddBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 4);
    return OnImage(w[0], -1, [&](Image& i) { return i.FillAdd(Byte(w[1]), Byte(w[2]), Byte(w[3]), region.Rect()); });
}

std::uint32_t CmdFillSubtractBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 4);
    return OnImage(w[0], -1, [&](Image& i) { return i.FillSubtract(Byte(w[1]), Byte(w[2]), Byte(w[3]), region.Rect()); });
}

std::uint32_t CmdFillColourWithAlphaBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 4);
    // Words 1 and 3 go through at full width; only word 2 is cut to a byte.
    return OnImage(w[0], -1, [&](Image& i) { return i.FillColourWithAlpha(w[1], Byte(w[2]), w[3], region.Rect()); });
}

std::uint32_t CmdGreyscaleBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 1);
    return OnImage(w[0], -1, [&](Image& i) { return i.Greyscale(region.Rect()); });
}

std::uint32_t CmdColourBalanceBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 7);
    return OnImage(w[0], -1, [&](Image& i) {
        // The first three values are unsigned halves and the next three signed, so the same word
        // 0xFFF6 means 65526 in the first group and -10 in the second.
        return i.ColourBalance(Half(w[1]), Half(w[2]), Half(w[3]), SignedHalf(w[4]), SignedHalf(w[5]), SignedHalf(w[6]),
                               region.Rect());
    });
}

std::uint32_t CmdInvertBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 2);
    return OnImage(w[0], -1, [&](Image& i) { return i.Invert(Byte(w[1]), region.Rect()); });
}

std::uint32_t CmdBlurBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 2);
    return OnImage(w[0], -1, [&](Image& i) { return i.Blur(Byte(w[1]), region.Rect()); });
}

std::uint32_t CmdMosaicBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 3);
    return OnImage(w[0], -1, [&](Image& i) { return i.Mosaic(w[1], Byte(w[2]), region.Rect()); });
}

std::uint32_t CmdTransformColoursBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 8);
    // No image gives -2 here, not the -1 of the neighbouring picture operations. The two colours
    // take words 2 to 4 and 5 to 7, which puts the region at word 8.
    return OnImage(w[0], -2, [&](Image& i) {
        return i.TransformBlit(Byte(w[1]), PackColour(w[2], w[3], w[4]),
                               PackColour(w[5], w[6], w[7]), region.Rect());
    });
}

std::uint32_t CmdAlphaLevelBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 2);
    return OnImageBool(w[0], [&](Image& i) { return i.AlphaLevel(Half(w[1]), region.Rect()); });
}

std::uint32_t CmdAlphaBalanceBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 3);
    // The level is unsigned but the second value is signed, so a script can pass a negative one as
    // 16 bits.
    return OnImageBool(w[0], [&](Image& i) { return i.AlphaBalance(Half(w[1]), SignedHalf(w[2]), region.Rect()); });
}

std::uint32_t CmdBoxBlurBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 4);
    // Word 3 is passed after the region, although it stands before it in the script's form.
    return OnImage(w[0], -1, [&](Image& i) { return i.BoxBlur(Int(w[1]), Int(w[2]), region.Rect(), Byte(w[3])); });
}

std::uint32_t CmdFlipVerticalBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 1);
    return OnImage(w[0], -1, [&](Image& i) { return i.FlipVertical(region.Rect()); });
}

std::uint32_t CmdFlipHorizontalBody(std::uint32_t* w) {
    const auto region = ReadRegion(w + 1);
    return OnImage(w[0], -1, [&](Image& i) { return i.FlipHorizontal(region.Rect()); });
}

std::uint32_t CmdConvertAdditiveAlphaBody(std::uint32_t* w) {
    // The whole word is tested, so a value such as 0x100 counts as true.
    return OnImageBool(w[0], [&](Image& i) { return i.ConvertAdditiveAlpha(w[1] != 0); });
}

std::uint32_t CmdBlendColourUnderBody(std::uint32_t* w) {
    // The colour word is passed uncut, top 8 bits included, whereas a PackColour value has those
    // bits clear.
    return OnImageBool(w[0], [&](Image& i) { return i.BlendColourUnder(w[1]); });
}

std::uint32_t CmdKeyColourToAlphaBody(std::uint32_t* w) {
    return OnImageBool(w[0], [&](Image& i) { return i.KeyColourToAlpha(w[1]); });
}

}  // namespace

// In each row the failure value equals what the body answers when word 0 names no image, -2 for
// CmdTransformColours for example. Change both together, or a script will see two different
// failure answers from one command.
IMAGE_COMMAND(CmdConvertImageDepth, -1)
IMAGE_COMMAND(CmdSaveImage, -1)
IMAGE_COMMAND(CmdImageHasAlpha, 0)
IMAGE_COMMAND(CmdDecodeImageFile, -2)
IMAGE_COMMAND(CmdDecodeImageMemory, -2)
IMAGE_COMMAND(CmdFillImageRect, 0)
IMAGE_COMMAND(CmdFillImageValue, 0)
IMAGE_COMMAND(CmdFillImageColourKeepAlpha, 0)
IMAGE_COMMAND(CmdSetImageAlpha, -1)
IMAGE_COMMAND(CmdSetAllAlpha, 1)
IMAGE_COMMAND(CmdSetPixel, 0)
IMAGE_COMMAND(CmdGetPixel, -1)
IMAGE_COMMAND(CmdFindPaletteIndex, -1)
IMAGE_COMMAND(CmdCopyPalette, 0)
IMAGE_COMMAND(CmdSetPaletteEntry, 0)
IMAGE_COMMAND(CmdSetPaletteRange, 0)
IMAGE_COMMAND(CmdApplyBrightness, 0)
IMAGE_COMMAND(CmdFillAlpha, -1)
IMAGE_COMMAND(CmdFillAdd, -1)
IMAGE_COMMAND(CmdFillSubtract, -1)
IMAGE_COMMAND(CmdFillColourWithAlpha, -1)
IMAGE_COMMAND(CmdGreyscale, -1)
IMAGE_COMMAND(CmdColourBalance, -1)
IMAGE_COMMAND(CmdInvert, -1)
IMAGE_COMMAND(CmdBlur, -1)
IMAGE_COMMAND(CmdMosaic, -1)
IMAGE_COMMAND(CmdTransformColours, -2)
IMAGE_COMMAND(CmdAlphaLevel, 0)
IMAGE_COMMAND(CmdAlphaBalance, 0)
IMAGE_COMMAND(CmdBoxBlur, -1)
IMAGE_COMMAND(CmdFlipVertical, -1)
IMAGE_COMMAND(CmdFlipHorizontal, -1)
IMAGE_COMMAND(CmdConvertAdditiveAlpha, 0)
IMAGE_COMMAND(CmdBlendColourUnder, 0)
IMAGE_COMMAND(CmdKeyColourToAlpha, 0)
