/*
 * Gives each authored cup colour a name and a pattern mark, so that colours can be told apart by
 * more than their hue. LoadColourNames reads the file and passes its bytes to ParseColourNames,
 * which fills one slot per authored colour and makes up whatever is left empty. Faults are thrown
 * while an entry is read and caught around that entry, so a bad one costs only itself. The result
 * has an entry for every authored colour, in their order, with the first fault kept as its problem
 * text.
 */
#include "core/colour_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/json_reader.h"

namespace lb {

namespace {

constexpr std::array<std::string_view, kPatternMarkCount> kMarkNames = {
    "dots", "stripes", "rings", "checks", "zigzag", "crosses", "waves", "diamonds"};

// Far beyond any list of colour names; a larger file is not one.
constexpr std::uintmax_t kLargestFile = 1 << 20;

std::string HexText(Color32 c) {
  char text[10];
  // Ten characters fit exactly: the hash, eight hex digits and the closing zero.
  std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
  return text;
}

std::string ReadName(const JsonNode& node) {
  std::string name = ReadString(node);
  if (name.empty()) node.Fail("a colour's name must not be empty");
  if (name.size() > kLongestColourName)
    node.Fail(JsonQuoted(name) + " is longer than " + std::to_string(kLongestColourName) + " characters");
  if (!std::all_of(name.begin(), name.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; }))
    node.Fail(JsonQuoted(name) + " holds a character other than plain letters, digits and punctuation");
  if (name.front() == ' ' || name.back() == ' ') node.Fail(JsonQuoted(name) + " begins or ends with a space");
  return name;
}

PatternMark ReadMark(const JsonNode& node) {
  const std::string text = ReadString(node);
  // The position in kMarkNames is the enum's value, so the two lists must keep the same order.
  for (int i = 0; i < kPatternMarkCount; ++i)
    if (kMarkNames[static_cast<size_t>(i)] == text) return static_cast<PatternMark>(i);
  std::string known;
  for (std::string_view name : kMarkNames) known += (known.empty() ? "" : ", ") + std::string(name);
  // Fail throws, which is why no return follows.
  node.Fail(JsonQuoted(text) + " is not a pattern mark (one of " + known + ")");
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           // The parameters are unsigned char because tolower is undefined for negative values,
           // which a plain char above 0x7F can have.
           return std::tolower(x) == std::tolower(y);
         });
}

// Reads what it can: each good entry lands in its authored colour's slot, and the first
// fault met is kept for the log line.
void ReadEntries(const Json& root, std::span<const Color32> authored, std::vector<std::optional<ColourName>>& slots,
                 std::optional<JsonFault>& firstFault) {
  const auto fault = [&firstFault](JsonFault found) {
    if (!firstFault) firstFault = std::move(found);
  };
  const JsonNode rootNode(root);
  std::optional<JsonNode> list;
  try {
    // Without a usable list there is nothing to go through, so the fault is noted and every slot
    // stays empty for the caller to fill.
    list = JsonObject(rootNode, {"colours"}).Field("colours");
    if (!list->value().is_array()) list->Fail("expected an array, found " + JsonKind(list->value()));
  } catch (...) {
    fault(FaultOfCurrentException());
    return;
  }
  for (std::size_t i = 0; i < list->value().size(); ++i) {
    const JsonNode entry = (*list)[i];
    try {
      const JsonObject fields(entry, {"colour", "name", "mark"});
      const JsonNode colourNode = fields.Field("colour");
      // Braced initialisers are evaluated left to right, so an entry with several faults reports
      // its colour first, then its name, then its mark.
      ColourName read{ReadHexColor(colourNode), ReadName(fields.Field("name")), ReadMark(fields.Field("mark"))};
      const auto at = std::find(authored.begin(), authored.end(), read.colour);
      if (at == authored.end()) colourNode.Fail(HexText(read.colour) + " is not a colour of the cups");
      std::optional<ColourName>& slot = slots[static_cast<size_t>(at - authored.begin())];
      if (slot) colourNode.Fail(HexText(read.colour) + " is named a second time");
      // Compared with the entries accepted so far, so when two clash the earlier one in the file
      // stays and the later one is dropped.
      for (const std::optional<ColourName>& other : slots) {
        if (!other) continue;
        if (other->mark == read.mark)
          fields.Field("mark").Fail(std::string(PatternMarkName(read.mark)) + " already marks " + other->name);
        if (SameName(other->name, read.name)) fields.Field("name").Fail(JsonQuoted(read.name) + " names two colours");
      }
      // Filled only after the last check: an entry that fails part of the way leaves its slot
      // empty.
      slot = std::move(read);
    } catch (...) {
      fault(FaultOfCurrentException());
    }
  }
  // Runs after the entries, so a missing colour is reported only if nothing else was wrong. Fail
  // is thrown and caught on the spot to get a fault that carries the list's place in the file, and
  // one is enough because only the first is kept.
  for (std::size_t i = 0; i < authored.size(); ++i)
    if (!slots[i]) {
      try {
        list->Fail("no good entry for the cup colour " + HexText(authored[i]));
      } catch (...) {
        fault(FaultOfCurrentException());
      }
      break;
    }
}

}  // namespace

std::string_view PatternMarkName(PatternMark mark) {
  const auto index = static_cast<size_t>(mark);
  return index < kMarkNames.size() ? kMarkNames[index] : "dots";
}

const ColourName* ColourNames::Find(Color32 colour) const {
  for (const ColourName& entry : entries)
    if (entry.colour == colour) return &entry;
  return nullptr;
}

bool PatternInk(PatternMark mark, float x, float y) {
  // Position within the unit tile, from 0 up to 1. Using floor keeps the pattern unbroken below
  // zero: -0.25 becomes 0.75, where a cast to int would mirror it.
  const float fx = x - std::floor(x), fy = y - std::floor(y);
  const float cx = fx - 0.5f, cy = fy - 0.5f;
  switch (mark) {
    case PatternMark::dots: return cx * cx + cy * cy < 0.2f * 0.2f;
    case PatternMark::stripes: {
      // Taken from x + y before wrapping, which makes the stripes diagonal and joins them across
      // tile edges.
      const float d = x + y;
      return d - std::floor(d) < 0.38f;
    }
    case PatternMark::rings: {
      const float r = std::sqrt(cx * cx + cy * cy);
      return r < 0.12f || (r > 0.28f && r < 0.42f);
    }
    case PatternMark::checks: {
      // Each tile holds two by two squares. At (0.25, 0.25) the sum is 0, which is ink; at (0.75,
      // 0.25) it is 1, which is paper.
      const int i = static_cast<int>(std::floor(x * 2)) + static_cast<int>(std::floor(y * 2));
      return (i & 1) == 0;
    }
    case PatternMark::zigzag: {
      const float tooth = std::fabs(fx * 2 - 1) * 0.5f;  // 0 at the middle, 0.5 at the edges
      // The line's middle runs from 0.25 at the tile's centre to 0.75 at its sides, so
      // neighbouring tiles meet at the same height.
      return std::fabs(fy - 0.25f - tooth) < 0.13f;
    }
    case PatternMark::crosses:
      return (std::fabs(cx) < 0.09f && std::fabs(cy) < 0.42f) || (std::fabs(cy) < 0.09f && std::fabs(cx) < 0.42f);
    case PatternMark::waves: {
      const float wave = 0.18f * std::sin(2 * 3.14159265f * fx);
      return std::fabs(cy - wave) < 0.13f;
    }
    // Ink diamonds on the tiles' corners, so the paper between them is a diamond too.
    case PatternMark::diamonds: return std::fabs(cx) + std::fabs(cy) > 0.36f;
  }
  return false;
}

std::string HueName(Color32 colour) {
  const float r = colour.r / 255.0f, g = colour.g / 255.0f, b = colour.b / 255.0f;
  const float high = std::max({r, g, b}), low = std::min({r, g, b});
  const float lightness = (high + low) / 2;
  const float chroma = high - low;
  // Near-greys are named by lightness and leave here, which also keeps a chroma of zero out of the
  // divisions below.
  if (chroma < 0.12f) return lightness > 0.85f ? "White" : lightness < 0.2f ? "Black" : "Grey";
  float hue = 0;
  // Between red and blue g - b is negative, so 6 is added before wrapping. For (255, 0, 128) this
  // gives about 5.5, or 330 degrees, which is Pink.
  if (high == r) hue = std::fmod((g - b) / chroma + 6.0f, 6.0f);
  else if (high == g) hue = (b - r) / chroma + 2.0f;
  else hue = (r - g) / chroma + 4.0f;
  hue *= 60.0f;
  // Red lies on both sides of zero, so it needs both ends of the circle; the tests after it rely
  // on the order and give only upper bounds.
  if (hue < 15 || hue >= 345) return "Red";
  if (hue < 42) return "Orange";
  if (hue < 68) return "Yellow";
  if (hue < 160) return "Green";
  if (hue < 195) return "Teal";
  if (hue < 255) return "Blue";
  if (hue < 290) return "Purple";
  return "Pink";
}

ColourNames ParseColourNames(std::string_view bytes, std::string_view label, std::span<const Color32> authored) {
  std::vector<std::optional<ColourName>> slots(authored.size());
  std::optional<JsonFault> firstFault;
  try {
    JsonParseResult parsed = ParseJson(bytes);
    if (parsed.value) ReadEntries(*parsed.value, authored, slots, firstFault);
    else firstFault = std::move(parsed.fault);
  } catch (...) {
    // Keeps an earlier fault if there is one. Either way the slots filled so far are used below.
    if (!firstFault) firstFault = FaultOfCurrentException();
  }

  ColourNames names;
  if (firstFault) names.problem = std::string(label) + ": " + firstFault->Text();
  // Every colour the file leaves out gets its hue's name (numbered when another colour has
  // it) and the first mark nobody else has: names and marks stay distinct.
  std::array<bool, kPatternMarkCount> markTaken{};
  for (const std::optional<ColourName>& slot : slots)
    if (slot) markTaken[static_cast<size_t>(slot->mark)] = true;
  // Looks at all names from the file, including those of colours further on, as well as the names
  // made up so far. A made-up name therefore can't take one that a later entry brings.
  const auto nameTaken = [&slots, &names](std::string_view name) {
    for (const std::optional<ColourName>& slot : slots)
      if (slot && SameName(slot->name, name)) return true;
    for (const ColourName& entry : names.entries)
      if (SameName(entry.name, name)) return true;
    return false;
  };
  for (std::size_t i = 0; i < authored.size(); ++i) {
    if (slots[i]) {
      names.entries.push_back(*slots[i]);
      continue;
    }
    ColourName made{authored[i], HueName(authored[i])};
    // If two reds are left out and the file uses neither name, the first becomes "Red" and the
    // second "Red 2".
    for (int n = 2; nameTaken(made.name); ++n) made.name = HueName(authored[i]) + " " + std::to_string(n);
    // More colours than marks would share one; the names still tell them apart.
    const auto free = std::find(markTaken.begin(), markTaken.end(), false);
    const size_t mark = free != markTaken.end() ? static_cast<size_t>(free - markTaken.begin()) : i % kPatternMarkCount;
    markTaken[mark] = true;
    made.mark = static_cast<PatternMark>(mark);
    names.entries.push_back(std::move(made));
  }
  return names;
}

ColourNames LoadColourNames(const std::filesystem::path& assetsDir, std::span<const Color32> authored) {
  // A folder written with a trailing slash has an empty filename, so its name is taken from the
  // parent path. Both spellings give the same label.
  const std::string label = assetsDir.filename().empty()
                                ? (assetsDir.parent_path().filename() / kColourNamesFile).generic_string()
                                : (assetsDir.filename() / kColourNamesFile).generic_string();
  const std::filesystem::path file = assetsDir / kColourNamesFile;
  std::error_code ec;
  // The error_code form reports a missing file as a value instead of throwing, and the size is
  // known before anything is read into memory.
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  std::string bytes;
  std::string unreadable;
  if (ec) {
    unreadable = ec.message();
  } else if (size > kLargestFile) {
    unreadable = "larger than " + std::to_string(kLargestFile) + " bytes";
  } else {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) unreadable = "read error";
  }
  if (unreadable.empty()) return ParseColourNames(bytes, label, authored);
  // An empty list sends every colour through the made-up names, so the game still has a full set.
  // The parser's complaint about missing entries is then replaced by the real cause.
  ColourNames names = ParseColourNames("{\"colours\": []}", label, authored);
  names.problem = label + ": cannot be read (" + unreadable + ")";
  return names;
}

}  // namespace lb
