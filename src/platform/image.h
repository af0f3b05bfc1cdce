#pragma once
// Image files in and out: PNG encoding for screenshots and shares, and decoding of the
// pictures the player picks (PNG or JPEG, told apart by their first bytes, not by the
// file name) into textures no larger than the game asks for, standing upright as a
// JPEG's Exif orientation says (a phone stores a photo as its sensor saw it).
//
// Decoding treats every file as hostile: the size in the header is checked against the
// pixel limit before any pixel memory is taken, corrupt or cut-short data is an error
// (never an abort or a crash), and any failure gives the same one-line message the game
// logs, "Couldn't load texture from " + the file, with a null texture.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/texture.h"

namespace lb {

// An 8-bit RGBA PNG of the texture (rows bottom-up in the texture, top-down in the file)
// at zlib level 0..9 (1 is fast and plenty for screenshots). Empty for an empty texture.
// Touches nothing but its arguments, so a worker thread can encode while frames go on
// (as long as nobody writes the texture meanwhile); the decoders below are the same.
std::vector<std::uint8_t> EncodePng(const Texture& texture, int compressionLevel = 1);

struct DecodedImage {
  TextureRef texture;  // rows bottom-up; null on failure
  std::string error;   // empty on success
  std::string detail;  // on failure, what went wrong, for the debug log and tests
};

// maxLargestSide > 0 scales a larger picture down (keeping its aspect ratio, area-averaged)
// so its longer side is that many pixels; maxPixels bounds width x height as the header
// states it, so an absurd size is refused before decoding. The size limits hold for the
// upright picture too: a quarter turn swaps width and height, never the largest side. An
// Exif block that does not parse, or a value outside 1..8, leaves the picture as stored.
DecodedImage DecodeImageFile(const std::filesystem::path& file, int maxLargestSide = 0,
                             std::int64_t maxPixels = 40'000'000);
DecodedImage DecodeImageBytes(std::span<const std::uint8_t> bytes, std::string_view label, int maxLargestSide = 0,
                              std::int64_t maxPixels = 40'000'000);

// Area-averaged reduction so the longer side is at most largestSide (a copy when it
// already is). Colour is averaged weighted by alpha, so transparent pixels do not darken
// the edges of what they surround.
Texture ScaleDownToLargestSide(const Texture& texture, int largestSide);

}  // namespace lb
