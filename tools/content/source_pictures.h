// The pictures of an author's source folder, made into pictures the game shows (make-game runs
// this over the whole folder after copying it):
// - a PNG becomes an ELG of the same name (BG/SORA.png gives BG/SORA.ELG): 32 bits with its alpha
//   when any pixel is not fully opaque, 24 bits otherwise; the PNG itself does not go into the game;
// - a BMP the game reads as it is stays as it is; one the game cannot show (a header other than
//   the 40-byte one, rows stored top-down, a 32-bit picture whose fourth bytes are all 0, which
//   the game would take for "transparent everywhere") is written again with the 40-byte header,
//   keeping its alpha;
// - an ELG must be one;
// - a scene or script source (NAME.tgs.txt, NAME.sob.txt) that names a ".png" is told the ELG's
//   name at its line.
// A picture that cannot be made showable is an error naming the picture, never a picture that
// shows nothing in the game.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// Why a picture cannot go into the game; the message names no path.
struct PictureError : std::runtime_error {
    explicit PictureError(const std::string& message) : std::runtime_error(message) {}
};

// A PNG as an ELG. Throws PictureError.
std::vector<std::uint8_t> ElgFromPng(const std::vector<std::uint8_t>& png);

// A BMP as the game reads it: `bmp` itself when the game shows it as it is, else the picture
// written again. Throws PictureError.
std::vector<std::uint8_t> BmpTheGameShows(const std::vector<std::uint8_t>& bmp);

// Throws PictureError when `elg` is not an ELG picture the game decodes.
void CheckElg(const std::vector<std::uint8_t>& elg);

// Every picture under `sourceFolder` made into the game folder, which holds a copy of the source
// folder already: ELGs written for PNGs, BMPs written again where needed. Returns one
// "PATH: message" line for each picture refused and one "PATH:LINE: message" for each PNG a
// source names, PATH being `shownFolder` (the source folder as the author named it) joined with
// the file's path inside the folder.
std::vector<std::string> MakeSourcePictures(const std::string& sourceFolder, const std::string& gameFolder,
                                            const std::string& shownFolder);

}  // namespace testsupport
