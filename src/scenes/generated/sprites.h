#pragma once
// The game's pictures, drawn in code at load from signed distance shapes: the UI's panel,
// button, icons and pointing hand, the reference pictures customers show and the prize
// cards (see layout.h for the names). Edges are anti-aliased over one pixel; pixels are
// straight (not premultiplied) alpha, rows bottom-up as textures hold them.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/texture.h"

namespace lb::spritegen {

// The names of every sprite the content uses.
std::vector<std::string_view> SpriteNames();

// Every sprite the content names, by name, each with its own texture.
std::map<std::string, SpriteRef, std::less<>> BuildSprites();

// Draws one named picture; null for a name this generator does not know. Reference
// pictures and prize cards are drawn from their names ("Reference.<frame shape>.<palette
// colour>", "Prize.Frame.<frame shape>", "Prize.Cup.<palette colour>").
TextureRef DrawSprite(std::string_view name);

}  // namespace lb::spritegen
