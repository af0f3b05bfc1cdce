/*
 * Scores a pendant by adding a style base and the shares earned by frame, colours, decorations and
 * glitter, then clamps the sum and keeps one line for each part. RateOrder adds MatchScore's
 * results for colours and decorations, while the lines for single colours are worked out beside it
 * with Weight, so the two calculations have to agree. WholePercents takes the finished breakdown
 * and rounds its lines to integers that meet a given total.
 */
#include "core/rating.h"

#include <algorithm>
#include <cmath>

namespace lb {
namespace {

constexpr float kFrameShare = 0.3f;
constexpr float kGlitterShare = 0.05f;
constexpr float kLowest = 0.35f;
constexpr float kHighest = 1.0f;

// A made entry is not used up by a match: wanted {3, 3} against done {3} finds 2, the same way
// MatchScore counts.
template <class T>
int FoundCount(const std::vector<T>& wanted, const std::vector<T>& done) {
  int found = 0;
  for (const T& entry : wanted)
    if (std::find(done.begin(), done.end(), entry) != done.end()) ++found;
  return found;
}

// Repeats the choice MatchScore makes internally, because the colour lines need the bare weight to
// split. Change both together.
template <class T>
float Weight(const std::vector<T>& wanted, const std::vector<T>& done) {
  return done.size() == wanted.size() ? kExactCountWeight : kOtherCountWeight;
}

}  // namespace

RatingBreakdown RateOrder(const VariationItem& order, const MadePendant& made, float style) {
  RatingBreakdown result;
  // Summed in the formula's own order, in floats, so the rating is exactly the one the
  // formula gives (and its log line shows).
  float sum = style;

  RatingLine frame{RatingLine::Kind::frame};
  frame.met = made.frameId == order.shapeId;
  frame.share = frame.met ? kFrameShare : 0.0f;
  sum += frame.share;

  std::vector<RatingLine> colourLines;
  const float colourWeight = Weight(order.rihgtColors, made.colours);
  if (order.rihgtColors.empty()) {
    // With nothing wanted, the line is met whatever was applied, but it earns 0.25 only if no
    // colour was applied and 0.2 otherwise.
    colourLines.push_back({RatingLine::Kind::noColours, colourWeight, true});
  } else {
    // Three wanted and three applied with two matches give 0.25 / 3 per line, about 0.167
    // together, which is MatchScore's 2 / 3 * 0.25.
    const float each = colourWeight / static_cast<float>(order.rihgtColors.size());
    for (const Color32& wanted : order.rihgtColors) {
      RatingLine line{RatingLine::Kind::colour};
      line.colour = wanted;
      line.met = std::find(made.colours.begin(), made.colours.end(), wanted) != made.colours.end();
      line.share = line.met ? each : 0.0f;
      colourLines.push_back(line);
    }
  }
  sum += MatchScore(order.rihgtColors, made.colours);

  RatingLine decorations{RatingLine::Kind::decorations};
  decorations.wanted = static_cast<int>(order.rightShapesID.size());
  decorations.found = FoundCount(order.rightShapesID, made.decorationIds);
  decorations.met = decorations.found == decorations.wanted;
  decorations.share = MatchScore(order.rightShapesID, made.decorationIds);
  sum += decorations.share;

  RatingLine glitter{RatingLine::Kind::glitter};
  glitter.met = order.containsGlitter == made.glitterUsed;
  glitter.share = glitter.met ? kGlitterShare : 0.0f;
  sum += glitter.share;

  result.unclamped = sum;
  result.rating = std::clamp(sum, kLowest, kHighest);

  RatingLine styleLine{RatingLine::Kind::style};
  styleLine.met = true;
  // With style 0.55 and everything right, the sum is 1.4 and the rating 1; the other lines earned
  // 0.85, so style shows 0.15.
  double earned = frame.share + decorations.share + glitter.share;
  for (const RatingLine& line : colourLines) earned += line.share;
  styleLine.share = static_cast<float>(std::max(0.0, static_cast<double>(result.rating) - earned));

  result.lines.push_back(styleLine);
  result.lines.push_back(frame);
  result.lines.insert(result.lines.end(), colourLines.begin(), colourLines.end());
  result.lines.push_back(decorations);
  result.lines.push_back(glitter);
  return result;
}

std::vector<int> WholePercents(const RatingBreakdown& breakdown, int total) {
  const size_t n = breakdown.lines.size();
  std::vector<int> whole(n);
  std::vector<double> remainder(n);
  int sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double exact = std::max(0.0, static_cast<double>(breakdown.lines[i].share) * 100.0);
    whole[i] = static_cast<int>(std::floor(exact));
    remainder[i] = exact - whole[i];
    sum += whole[i];
  }
  // Must come before the loops below, where k + 1 would be taken modulo zero.
  if (n == 0) return whole;
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  // Largest remainders first; the earlier line first on a tie, so the result is stable.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return remainder[a] > remainder[b]; });
  // Parts of 40.6, 30.0, 8.3 and 8.3 are cut to 86 in all; for a total of 87 the first gets the
  // missing point. The modulo starts another round if more points than lines are missing.
  for (size_t k = 0; sum < total; k = (k + 1) % n, ++sum) ++whole[order[k]];
  // Starting one past the end makes the first step land on the smallest remainder. Lines at zero
  // are passed over, and the all-zero test ends the loop for a negative total.
  for (size_t k = n; sum > total;) {
    k = k == 0 ? n - 1 : k - 1;
    if (whole[order[k]] > 0) {
      --whole[order[k]];
      --sum;
    } else if (std::all_of(whole.begin(), whole.end(), [](int w) { return w == 0; })) {
      break;
    }
  }
  return whole;
}

}  // namespace lb
