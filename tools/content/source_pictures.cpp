/*
 * Prepares the pictures of a source folder for the game: PNGs become ELGs, BMPs the game's reader
 * would not show as they are get rewritten, and ELGs are decoded once as a test.
 * MakeSourcePictures lists and sorts the files, then picks the work by extension; it also has the
 * scene and script sources searched for PNG names. Decode turns PNG and BMP files into the same
 * Pixels, from which ElgFromPng and Bmp40 write their formats. A PictureError ends the work on one
 * picture only and becomes a line of the returned list.
 */
#include "tools/content/source_pictures.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "framework/images/elg_decoder.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"

#include "stb_image.h"

namespace testsupport {

namespace {

// Reads a little-endian word; the caller must have checked that four bytes lie at `at`. The top
// byte is widened to unsigned first, since shifting it as an int could reach the sign bit.
std::uint32_t Word32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t Word16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Writes the lowest byte first: 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A decoded picture: 0xAARRGGBB pixels, top row first.
struct Pixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Holds width * height entries, row after row: pixel (x, y) is argb[y * width + x].
    std::vector<std::uint32_t> argb;

    // Chooses between 24 and 32 bits for both output formats; a single pixel with alpha below 0xFF
    // is enough for 32.
    bool Opaque() const {
        return std::all_of(argb.begin(), argb.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
    }
};

// stb_image's reading of a PNG or BMP; `kind` names the format in the message.
Pixels Decode(const std::vector<std::uint8_t>& bytes, const char* kind) {
    if (bytes.empty()) throw PictureError(std::string("an empty file is no ") + kind);
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for R, G, B, A bytes whatever the file stores; a picture without alpha gets
    // 255 there, so Opaque holds for it. `channels` receives the file's own count, which is not
    // needed.
    stbi_uc* const rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                                &channels, 4);
    if (!rgba) throw PictureError(std::string("not a ") + kind + " the tool reads (" + stbi_failure_reason() + ")");
    Pixels pixels;
    pixels.width = static_cast<std::uint32_t>(width);
    pixels.height = static_cast<std::uint32_t>(height);
    pixels.argb.resize(pixels.width * pixels.height);
    for (std::size_t i = 0; i < pixels.argb.size(); ++i) {
        const stbi_uc* const p = rgba + 4 * i;
        // Bytes FF 80 00 40 (R, G, B, A) become 0x40FF8000.
        pixels.argb[i] = static_cast<std::uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
    }
    stbi_image_free(rgba);
    return pixels;
}

// A bottom-up BMP with the 40-byte header: 24 bits for an opaque picture, else 32 bits with the
// alpha in each pixel's fourth byte, which the game keeps.
std::vector<std::uint8_t> Bmp40(const Pixels& pixels) {
    const bool alpha = !pixels.Opaque();
    const std::uint32_t bytesPerPixel = alpha ? 4 : 3;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 +
    // 3) & ~3 gives 16.
    const std::uint32_t row = (pixels.width * bytesPerPixel + 3) & ~3u;
    const std::uint32_t image = row * pixels.height;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte picture header. It is also the offset of the
    // pixels, as no colour table is written.
    Put32(out, 54 + image);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, pixels.width);
    // A positive height means bottom-up rows, so the loop below must start with the last one.
    Put32(out, pixels.height);
    Put16(out, 1);
    Put16(out, static_cast<std::uint16_t>(8 * bytesPerPixel));
    Put32(out, 0);  // BI_RGB
    Put32(out, image);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // The test comes before the decrement, so the unsigned `y` runs from height - 1 down to 0 and
    // a height of 0 writes nothing.
    for (std::uint32_t y = pixels.height; y-- > 0;) {
        const std::size_t start = out.size();
        for (std::uint32_t x = 0; x < pixels.width; ++x) {
            const std::uint32_t p = pixels.argb[y * pixels.width + x];
            // Low byte first puts out B, G, R and, at 32 bits, A; at 24 bits the alpha is left
            // off.
            for (std::uint32_t b = 0; b < bytesPerPixel; ++b) out.push_back(static_cast<std::uint8_t>(p >> (8 * b)));
        }
        // Fills the row's padding with zeros.
        out.resize(start + row, 0);
    }
    return out;
}

// True when the game's BMP reader shows `bmp` as it is: the 40-byte header, rows bottom-up, a
// depth and compression it decodes, its colour table and rows inside the file, and, at 32 bits,
// not every fourth byte 0 (the game keeps that byte as the pixel's alpha).
bool GameShowsAsItIs(const std::vector<std::uint8_t>& bmp) {
    // The 54 bytes cover every header field read below, so those reads need no checks of their
    // own.
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || Word32(bmp, 14) != 40) return false;
    const auto width = static_cast<std::int32_t>(Word32(bmp, 18));
    const auto height = static_cast<std::int32_t>(Word32(bmp, 22));
    const std::uint16_t depth = Word16(bmp, 28);
    const std::uint32_t compression = Word32(bmp, 30);
    // A negative height marks a BMP stored top row first; it is refused here and so gets rewritten
    // bottom-up.
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return false;
    const bool rgb = compression == 0 && (depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 ||
                                          depth == 32);
    // Compression 3 is BI_BITFIELDS, where masks in the file say which bits hold each colour.
    const bool fields = compression == 3 && (depth == 16 || depth == 24 || depth == 32);
    // Compression 1 is BI_RLE8 and 2 is BI_RLE4, each valid at its own depth only.
    const bool runs = (compression == 1 && depth == 8) || (compression == 2 && depth == 4);
    if (!rgb && !fields && !runs) return false;
    if (depth < 16) {
        const std::uint32_t used = Word32(bmp, 46);
        // A count of 0 means the full table for the depth: at 4 bits 16 entries, so the file needs
        // at least 54 + 64 = 118 bytes.
        const std::uint64_t entries = used ? used : 1u << depth;
        if (entries > 256 || 54 + 4 * entries > bmp.size()) return false;
    }
    // Run-coded rows have no fixed length, so the size test below cannot apply to them.
    if (runs) return true;
    // Rounds the row's bits up to whole 32-bit words: 10 pixels at 1 bit take 4 bytes. The 64-bit
    // arithmetic keeps the sum with the offset from wrapping.
    const std::uint64_t row = ((static_cast<std::uint64_t>(width) * depth + 31) / 32) * 4;
    const std::uint64_t offset = Word32(bmp, 10);
    if (offset + row * static_cast<std::uint64_t>(height) > bmp.size()) return false;
    // One fourth byte other than 0 settles it. When all are 0 the picture goes through Decode,
    // where stb_image takes such alpha as opaque, and Bmp40 then writes it at 24 bits.
    if (rgb && depth == 32) {
        for (std::uint64_t y = 0; y < static_cast<std::uint64_t>(height); ++y)
            for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(width); ++x)
                if (bmp[offset + y * row + 4 * x + 3] != 0) return true;
        return false;
    }
    return true;
}

std::string Lower(std::string text) {
    // The cast matters for bytes from 0x80 up: tolower is undefined for the negative values a
    // signed char would give.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Files under `folder` (Windows path ending in '\'), paths relative to it with '\'.
void ListFiles(const std::string& folder, const std::string& relative, std::vector<std::string>& files) {
    // `relative` is empty or ends in '\', and each recursion adds one folder to it. A folder that
    // cannot be listed adds no files.
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + relative + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        // Following these two entries would list the same folders again without end.
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ListFiles(folder, relative + name + "\\", files);
        else files.push_back(relative + name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

std::string Extension(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('\\');
    // A dot before the last '\' belongs to a folder name: "a.b\c" has no extension. "BG\SKY.PNG"
    // gives "png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return Lower(path.substr(dot + 1));
}

// "FILE:LINE: ..." for each quoted name ending in ".png" in a scene or script source, comment
// lines (';') aside: the game reads no PNG, and make-game gives it the ELG instead.
void RefusePngNames(const std::string& source, const std::string& file, const std::string& named,
                    std::vector<std::string>& refused) {
    const std::vector<std::uint8_t> bytes = ReadFile(source + file);
    const std::string text(bytes.begin(), bytes.end());
    int line = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string row = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment rows are skipped, so the number matches the line in the
        // file.
        ++line;
        const std::size_t first = row.find_first_not_of(" \t");
        if (first == std::string::npos || row[first] == ';') continue;
        // Quotes are paired from left to right, the search going on after each closing one; a
        // quote without a partner ends the row.
        for (std::size_t open = row.find('"'); open != std::string::npos; open = row.find('"', open)) {
            const std::size_t close = row.find('"', open + 1);
            if (close == std::string::npos) break;
            const std::string name = row.substr(open + 1, close - open - 1);
            // The length test leaves a bare ".png" alone, as it has no name to turn into an ELG's.
            if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".png")
                refused.push_back(named + ":" + std::to_string(line) + ": \"" + name +
                                  "\": the game reads no PNG; name the ELG make-game makes of it, \"" +
                                  name.substr(0, name.size() - 3) + "ELG\"");
            open = close + 1;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> ElgFromPng(const std::vector<std::uint8_t>& png) {
    const Pixels pixels = Decode(png, "PNG");
    // Must come before the casts below, which keep only 16 bits: a width of 65536 would turn into
    // 0.
    if (pixels.width > 0xFFFF || pixels.height > 0xFFFF)
        throw PictureError("the game's pictures are at most 65535 pixels wide and high; this one is " +
                           std::to_string(pixels.width) + " x " + std::to_string(pixels.height));
    return EncodeElgPicture(pixels.Opaque() ? 24 : 32, static_cast<std::uint16_t>(pixels.width),
                            static_cast<std::uint16_t>(pixels.height), pixels.argb);
}

std::vector<std::uint8_t> BmpTheGameShows(const std::vector<std::uint8_t>& bmp) {
    // Bytes that pass are returned unchanged, which lets MakeSourcePictures see by comparison that
    // there is nothing to write.
    if (GameShowsAsItIs(bmp)) return bmp;
    return Bmp40(Decode(bmp, "BMP"));
}

// Reports only by throwing; the decoded pixels are dropped, since what counts is whether the
// streams decode.
void CheckElg(const std::vector<std::uint8_t>& elg) {
    const auto size = static_cast<std::uint32_t>(elg.size());
    ElgHeader header;
    const std::int32_t read = ElgReadHeader(elg.data(), size, &header);
    if (read == 1) throw PictureError("not an ELG picture");
    if (read != 0) throw PictureError("an ELG header the game does not read (cut short, or not 8, 24 or 32 bits)");
    if (header.width == 0 || header.height == 0) throw PictureError("an ELG without pixels");
    // The game's decoders trust the streams; the same decoders, bounded, try them here.
    const std::uint8_t* stream = elg.data() + header.streamOffset;
    // Handed to each decoder as the limit of what it may read.
    const std::uint8_t* const end = elg.data() + size;
    const std::uint32_t count = header.width * header.height;
    std::vector<std::uint32_t> pixels(count);
    if (header.depth == 8) {
        std::uint32_t palette[256];
        // An 8-bit picture has its palette stream first, then its pixel indices. Each decoder
        // returns where the next stream starts, or null on failure, so a null must stop the chain.
        stream = ElgDecode(stream, end, reinterpret_cast<std::uint8_t*>(palette), sizeof palette);
        if (stream) stream = ElgDecodeIndexed32(stream, end, pixels.data(), count, palette, 0);
    } else {
        // Depths 24 and 32 share the colour stream; at 32 an alpha stream follows it. The last
        // argument is the length of an output row in bytes.
        stream = ElgDecodeRgb32(stream, end, reinterpret_cast<std::uint8_t*>(pixels.data()), header.width,
                                header.height, static_cast<std::int32_t>(header.width * 4));
        if (stream && header.depth == 32) stream = ElgDecodeAlpha(stream, end, pixels.data(), count);
    }
    if (!stream) throw PictureError("an ELG whose pixel streams are broken or cut short");
}

// Returns one message for each refused picture or PNG name, and an empty list when nothing was
// refused. A BMP that passes as it is is not written and a converted PNG is deleted from the game
// folder, so that folder is expected to hold copies of the source files already.
std::vector<std::string> MakeSourcePictures(const std::string& sourceFolder, const std::string& gameFolder,
                                            const std::string& shownFolder) {
    // Ends the path in '\' so that relative names can be appended directly; an empty path stays
    // empty.
    auto folder = [](std::string path) {
        path = NormaliseSeparators(path);
        if (!path.empty() && path.back() != '\\') path += '\\';
        return path;
    };
    const std::string source = folder(sourceFolder), game = folder(gameFolder);
    std::string shown = shownFolder;
    while (!shown.empty() && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
    std::vector<std::string> files;
    ListFiles(source, std::string(), files);
    // Fixes the order of the messages, and which of two clashing PNGs is converted, whatever order
    // the system lists the files in.
    std::sort(files.begin(), files.end());
    // The ELG each PNG makes, by its name as the game finds it (case does not matter there).
    std::map<std::string, std::string> made;
    // The folder's own ELGs go in before any PNG is handled, so a clash is found even when the ELG
    // sorts after the PNG.
    for (const std::string& file : files)
        if (Extension(file) == "elg") made[Lower(file)] = file;
    std::vector<std::string> refused;
    for (const std::string& file : files) {
        const std::string extension = Extension(file);
        // Only .txt files directly in the source folder are searched; those in subfolders are
        // passed over.
        if (extension == "txt" && file.find('\\') == std::string::npos) {
            const std::string lower = Lower(file);
            if (lower.size() > 8 && (lower.compare(lower.size() - 8, 8, ".tgs.txt") == 0 ||
                                     lower.compare(lower.size() - 8, 8, ".sob.txt") == 0))
                RefusePngNames(source, file, shown.empty() ? file : shown + "/" + file, refused);
            continue;
        }
        if (extension != "png" && extension != "bmp" && extension != "elg") continue;
        std::string named = file;
        std::replace(named.begin(), named.end(), '\\', '/');
        named = shown.empty() ? named : shown + "/" + named;
        try {
            const std::vector<std::uint8_t> bytes = ReadFile(source + file);
            if (extension == "png") {
                // Swaps the last three letters: "BG\SKY.png" becomes "BG\SKY.ELG", so the ELG
                // lands in the same subfolder.
                const std::string elg = file.substr(0, file.size() - 3) + "ELG";
                const auto other = made.find(Lower(elg));
                // The message shows bare file names. For a file in no subfolder find_last_of gives
                // npos, and npos + 1 wraps to 0, which keeps the whole name.
                if (other != made.end())
                    throw PictureError("would make " + elg.substr(elg.find_last_of('\\') + 1) + ", but " +
                                       other->second.substr(other->second.find_last_of('\\') + 1) +
                                       " is already in its folder");
                // Entered before the conversion, so a later PNG with the same ELG name is refused
                // even if this one fails.
                made[Lower(elg)] = file;
                if (!WriteFile(game + elg, ElgFromPng(bytes))) throw PictureError("cannot write " + game + elg);
                // Reached only once the ELG is written, so a failed conversion leaves the game
                // folder's PNG in place.
                DeleteFileA((game + file).c_str());
            } else if (extension == "bmp") {
                const std::vector<std::uint8_t> shows = BmpTheGameShows(bytes);
                // Writes only when the bytes changed.
                if (shows != bytes && !WriteFile(game + file, shows))
                    throw PictureError("cannot write " + game + file);
            } else {
                CheckElg(bytes);
            }
        } catch (const PictureError& error) {
            // Records the failure under the picture's shown name and goes on with the next file.
            refused.push_back(named + ": " + error.what());
        }
    }
    return refused;
}

}  // namespace testsupport
