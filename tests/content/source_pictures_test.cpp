// The pictures of an author's source folder, as make-game hands them to the game: a PNG becomes an
// ELG that keeps every pixel and its alpha, a BMP with a header the game does not read is written
// again with the one it reads (alpha kept), and a picture that cannot be shown is refused with
// its path as the author named it, and a scene that names a PNG is told the ELG at its line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/content/elg_pixels.h"
#include "tests/support/author_pictures.h"
#include "tests/support/win_test_env.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"
#include "tools/content/source_pictures.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// 4 x 2: opaque red, clear, half-covering blue, opaque white; then a clear row but for one green.
const std::vector<std::uint32_t> kCharacter = {0xFFFF0000, 0x00000000, 0x800000FF, 0xFFFFFFFF,
                                               0x00000000, 0x00000000, 0xFF00FF00, 0x00000000};
const std::vector<std::uint32_t> kOpaque = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0,
                                            0xFFFFFFFF, 0xFF000000, 0xFF00FF00, 0xFF0000FF};

std::vector<std::uint32_t> ElgPixels(const std::vector<std::uint8_t>& elg, std::uint32_t* depth) {
    const contenttest::ElgPicture picture = contenttest::DecodeElg(elg);
    *depth = picture.depth;
    return picture.pixels;
}

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A bottom-up BMP with the 40-byte header, as the game reads it: its depth and its pixels
// (0xAARRGGBB; alpha 0xFF for 24 bits).
std::vector<std::uint32_t> Bmp40Pixels(const std::vector<std::uint8_t>& bmp, std::uint32_t* depth) {
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || Word(bmp, 14) != 40 || Word(bmp, 30) != 0) return {};
    const std::uint32_t width = Word(bmp, 18), height = Word(bmp, 22), offset = Word(bmp, 10);
    *depth = bmp[28];
    const std::uint32_t bytes = *depth / 8, row = (width * bytes + 3) & ~3u;
    if (height > 0x7FFF || offset + row * height > bmp.size()) return {};
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = &bmp[offset + (height - 1 - y) * row + x * bytes];
            pixels.push_back((bytes == 4 ? static_cast<std::uint32_t>(p[3]) << 24 : 0xFF000000u) | p[2] << 16 |
                             p[1] << 8 | p[0]);
        }
    return pixels;
}

// A 40-byte-header BMP of 32 bits whose fourth bytes are all 0, as many programs write an
// opaque picture.
std::vector<std::uint8_t> Bmp32WithNoAlpha(const std::vector<std::uint32_t>& opaque) {
    std::vector<std::uint8_t> bmp = testsupport::AuthorBmpV5(4, 2, opaque);
    std::vector<std::uint8_t> out(bmp.begin(), bmp.begin() + 54);
    out[10] = 54;
    out[14] = 40;
    out[30] = 0;  // BI_RGB
    for (std::size_t at = 14 + 124; at < bmp.size(); at += 4) {
        out.insert(out.end(), bmp.begin() + at, bmp.begin() + at + 3);
        out.push_back(0);
    }
    return out;
}

TEST(SourcePictures, APngBecomesAnElgWithEveryPixelAndItsAlpha) {
    const struct {
        const char* what;
        std::vector<std::uint32_t> pixels;
        std::uint32_t depth;
    } rows[] = {{"a character with clear and half-covering pixels", kCharacter, 32},
                {"an opaque background", kOpaque, 24}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::uint32_t depth = 0;
        EXPECT_EQ(row.pixels, ElgPixels(testsupport::ElgFromPng(testsupport::AuthorPng(4, 2, row.pixels)), &depth));
        EXPECT_EQ(row.depth, depth);
    }
}

TEST(SourcePictures, ABmpTheGameCannotShowIsWrittenAgainWithTheHeaderItReads) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> bmp;
        std::vector<std::uint32_t> shown;
        std::uint32_t depth;
    } rows[] = {
        {"a 124-byte header with an alpha mask", testsupport::AuthorBmpV5(4, 2, kCharacter), kCharacter, 32},
        {"rows stored top-down", testsupport::AuthorBmpV5(4, 2, kCharacter, true), kCharacter, 32},
        {"an opaque picture in a 124-byte header", testsupport::AuthorBmpV5(4, 2, kOpaque), kOpaque, 24},
        {"32 bits whose fourth bytes are all 0", Bmp32WithNoAlpha(kOpaque), kOpaque, 24},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::uint32_t depth = 0;
        EXPECT_EQ(row.shown, Bmp40Pixels(testsupport::BmpTheGameShows(row.bmp), &depth));
        EXPECT_EQ(row.depth, depth);
    }
    // One the game reads as it is stays byte for byte.
    const std::vector<std::uint8_t> readable = testsupport::BmpTheGameShows(testsupport::AuthorBmpV5(4, 2, kCharacter));
    EXPECT_EQ(readable, testsupport::BmpTheGameShows(readable));
}

// make-game's run over a source folder it copied into the game folder.
struct Folders {
    TempFolder temp;
    std::string Source(const std::string& file) const { return temp.File("source/" + file); }
    std::string Game(const std::string& file) const { return temp.File("game/" + file); }
    void Put(const std::string& file, const std::vector<std::uint8_t>& bytes) const {
        ASSERT_TRUE(WriteFile(Source(file), bytes));
        ASSERT_TRUE(WriteFile(Game(file), bytes));
    }
    std::vector<std::string> Make() const {
        return testsupport::MakeSourcePictures(temp.File("source"), temp.File("game"), "mygame/");
    }
};

TEST(SourcePictures, TheGameFolderGetsTheElgOfEachPngAndNotThePng) {
    Folders folders;
    folders.Put("CHARA/SORA.png", testsupport::AuthorPng(4, 2, kCharacter));
    folders.Put("BG/SKY.bmp", testsupport::AuthorBmpV5(4, 2, kOpaque));
    folders.Put("BG/FIELD.ELG", testsupport::EncodeElgPicture(24, 4, 2, kOpaque));
    EXPECT_EQ(std::vector<std::string>(), folders.Make());
    std::uint32_t depth = 0;
    EXPECT_EQ(kCharacter, ElgPixels(ReadFile(folders.Game("CHARA/SORA.ELG")), &depth));
    EXPECT_FALSE(testsupport::FileExists(folders.Game("CHARA/SORA.png")));
    EXPECT_EQ(kOpaque, Bmp40Pixels(ReadFile(folders.Game("BG/SKY.bmp")), &depth));
    EXPECT_EQ(ReadFile(folders.Source("BG/FIELD.ELG")), ReadFile(folders.Game("BG/FIELD.ELG")));
}

TEST(SourcePictures, APictureTheGameCannotShowIsRefusedWithItsPath) {
    std::vector<std::uint8_t> png = testsupport::AuthorPng(4, 2, kCharacter);
    std::vector<std::uint8_t> cutPng(png.begin(), png.begin() + png.size() / 2);
    std::vector<std::uint8_t> jpegBmp = testsupport::AuthorBmpV5(4, 2, kCharacter);
    jpegBmp[30] = 4;  // BI_JPEG
    std::vector<std::uint8_t> elg16 = testsupport::EncodeElgPicture(24, 4, 2, kOpaque);
    elg16[3] = 16;
    std::vector<std::uint8_t> cutElg = testsupport::EncodeElgPicture(24, 4, 2, kOpaque);
    cutElg.resize(cutElg.size() - 6);
    const std::string text = "not a picture";
    const struct {
        const char* what;
        const char* file;
        std::vector<std::uint8_t> bytes;
        const char* told;
    } rows[] = {
        {"a PNG cut short", "CHARA/SORA.png", cutPng, "mygame/CHARA/SORA.png: not a PNG the tool reads ("},
        {"text named .png", "NOTE.PNG", std::vector<std::uint8_t>(text.begin(), text.end()),
         "mygame/NOTE.PNG: not a PNG the tool reads ("},
        {"an empty PNG", "BG/EMPTY.png", {}, "mygame/BG/EMPTY.png: an empty file is no PNG"},
        {"a compression nothing here reads", "BG/JPEG.bmp", jpegBmp, "mygame/BG/JPEG.bmp: not a BMP the tool reads ("},
        {"an ELG of 16 bits", "BG/DEEP.ELG", elg16, "mygame/BG/DEEP.ELG: an ELG header the game does not read"},
        {"an ELG cut short", "BG/CUT.ELG", cutElg, "mygame/BG/CUT.ELG: an ELG whose pixel streams are broken"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Folders folders;
        folders.Put(row.file, row.bytes);
        const std::vector<std::string> refused = folders.Make();
        ASSERT_EQ(1u, refused.size());
        EXPECT_EQ(0u, refused[0].find(row.told)) << refused[0];
    }
    // A scene that names the PNG rather than the ELG made of it, at its line; a comment may.
    {
        Folders folders;
        const std::string scene = "*start\n; [Character 0, \"CHARA/SORA.png\"] would not show\n"
                                  "[Background \"BG/SKY.ELG\", 0]\n[Character 0, \"CHARA/Sora.Png\", 0]\n";
        folders.Put("START.tgs.txt", std::vector<std::uint8_t>(scene.begin(), scene.end()));
        EXPECT_EQ(std::vector<std::string>{"mygame/START.tgs.txt:4: \"CHARA/Sora.Png\": the game reads no PNG; "
                                           "name the ELG make-game makes of it, \"CHARA/Sora.ELG\""},
                  folders.Make());
    }
    // A PNG beside the ELG it would make: the game could show only one of them under the name.
    Folders folders;
    folders.Put("BG/SKY.elg", testsupport::EncodeElgPicture(24, 4, 2, kOpaque));
    folders.Put("BG/SKY.png", png);
    EXPECT_EQ(std::vector<std::string>{"mygame/BG/SKY.png: would make SKY.ELG, but SKY.elg is already in its folder"},
              folders.Make());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
