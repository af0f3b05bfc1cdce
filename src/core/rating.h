#pragma once
// The rating taken apart: what each thing the customer wanted added to the score, so the
// win panel and the report can say why a pendant got its percentage. The lines add up to
// the rating.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/level_data.h"
#include "platform/color.h"

namespace lb {

// What the player made, as the rating reads it.
struct MadePendant {
  std::int32_t frameId = -1;  // -1: no frame chosen
  std::vector<Color32> colours;
  std::vector<std::int32_t> decorationIds;
  bool glitterUsed = false;
};

struct RatingLine {
  enum class Kind {
    style,        // the customer's random liking, whatever was made
    frame,        // the wanted frame chosen or not
    colour,       // one wanted colour, found among the applied ones or missing
    noColours,    // the order wanted no colour
    decorations,  // wanted decorations found, out of how many
    glitter,      // glitter as wanted (used or left out) or not
  };
  Kind kind = Kind::style;
  float share = 0;   // what the line adds to the rating (0 to 1)
  bool met = false;  // frame right, colour found, glitter as wanted; decorations: all found
  Color32 colour{};  // colour: the wanted colour
  int found = 0;     // decorations: wanted ids found among the placed ones
  int wanted = 0;    // decorations: how many were wanted
};

struct RatingBreakdown {
  std::vector<RatingLine> lines;  // style, frame, colours, decorations, glitter
  float rating = 0;               // 0.35 to 1, the sum of the lines' shares
  float unclamped = 0;            // the formula's sum before it is held to 0.35..1
};

// The share of wanted entries found among what the player did: each wanted entry counts
// once (so an entry listed twice counts twice), added with weight 0.25 when the player did
// exactly as many things as were wanted, 0.2 otherwise; nothing wanted gives the weight.
inline constexpr float kExactCountWeight = 0.25f;  // as many made as wanted
inline constexpr float kOtherCountWeight = 0.2f;
template <class T>
float MatchScore(const std::vector<T>& wanted, const std::vector<T>& done) {
  const float weight = done.size() == wanted.size() ? kExactCountWeight : kOtherCountWeight;
  if (wanted.empty()) return weight;
  int found = 0;
  for (const T& entry : wanted)
    if (std::find(done.begin(), done.end(), entry) != done.end()) ++found;
  return static_cast<float>(found) / static_cast<float>(wanted.size()) * weight;
}

// Rates what was made against the order, with style the random base (0.35 to 0.55). The
// rating is the formula's sum held to 0.35..1; the style line shows what is left of the
// rating once everything earned is counted, so a piece whose sum runs over 1 shows less
// style rather than lines adding up to more than 100 %.
RatingBreakdown RateOrder(const VariationItem& order, const MadePendant& made, float style);

// The lines' shares as whole percentages that add up to `total`, the whole percentage the
// player is shown (the rating times 100, cut toward zero): each line gets its share cut
// down, and the points still missing go to the lines with the largest remainders (taken
// back from the smallest when the shares run over), so no line is off by a point or more.
std::vector<int> WholePercents(const RatingBreakdown& breakdown, int total);

}  // namespace lb
