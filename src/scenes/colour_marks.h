#pragma once
// The pattern marks' pictures: a round tag per mark, ink on a pale disc, that the colour
// cups show beside their names while the "Colour names" setting is on.

#include <vector>

#include "core/colour_names.h"
#include "platform/texture.h"

namespace lb {

struct GameContent;

inline constexpr int kColourMarkPixels = 96;  // each mark's picture is this many pixels square

// One sprite per PatternMark, in PatternMark order ("ColourMark.dots", ...). The content
// draws them once per run among its sprites.
std::vector<SpriteRef> MakeColourMarkSprites();
// The content's mark sprites, in PatternMark order.
std::vector<SpriteRef> ColourMarkSprites(const GameContent& content);

}  // namespace lb
