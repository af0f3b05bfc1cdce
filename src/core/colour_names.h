#pragma once
// The names and pattern marks of the resin colours, for players who cannot tell the cups
// apart by hue: with the "Colour names" setting on, each cup and each wanted colour of the
// order picture carries its name and a pattern of its own (dots, stripes, rings...), so two
// colours differ in shape as well as in hue.
//
// The names live in a data asset with one entry per authored colour. Unlike the level data
// a bad file never stops the game: the first fault is told in one line naming the file and
// the field, and every colour the file does not name well gets a name of its own (from its
// hue) and a mark no other colour has, so the cups can always be told apart.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"

namespace lb {

inline constexpr std::string_view kColourNamesFile = "colour_names.json";

enum class PatternMark : std::uint8_t { dots, stripes, rings, checks, zigzag, crosses, waves, diamonds };
inline constexpr int kPatternMarkCount = 8;
// "dots", "stripes", ...: the asset's spelling.
std::string_view PatternMarkName(PatternMark mark);

// A colour's name never runs longer than this, so it fits under its cup.
inline constexpr std::size_t kLongestColourName = 12;

struct ColourName {
  Color32 colour;
  std::string name;
  PatternMark mark = PatternMark::dots;
};

struct ColourNames {
  std::vector<ColourName> entries;  // one per authored colour, in the authored order
  std::string problem;              // the file's first fault, one line; empty when it was good

  // The entry of a colour (all four bytes), or null for a colour nobody authored.
  const ColourName* Find(Color32 colour) const;
};

// Reads the asset's bytes against the authored colours. Never throws and always gives one
// entry per authored colour with a distinct, non-empty name and a distinct mark. `label`
// begins the problem line ("assets/colour_names.json").
ColourNames ParseColourNames(std::string_view bytes, std::string_view label, std::span<const Color32> authored);
// The file in the assets folder; a missing or unreadable file is a problem like any other.
ColourNames LoadColourNames(const std::filesystem::path& assetsDir, std::span<const Color32> authored);

// Whether a point of a pattern tile is ink: the pattern repeats every 1 on both axes (x
// right, y up), so a caller scales it to as many tiles as it wants across its area.
bool PatternInk(PatternMark mark, float x, float y);

// A plain name for a colour from its hue and lightness ("Blue", "Pink", "Grey"...), for a
// colour the asset leaves unnamed.
std::string HueName(Color32 colour);

}  // namespace lb
