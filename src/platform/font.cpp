/*
 * Turns a TrueType or OpenType file into a white glyph atlas, metrics and a kerning table that
 * text layout can query without the font file. Load reads the file, checks its table directory,
 * packs the glyphs into the smallest listed atlas that holds them, then records glyphs and kerning
 * under shared slot numbers. Any failure on that path ends in one logged error and a null result.
 * Afterwards Find and Kerning both go through SlotOf, so they agree on which glyph stands for a
 * character.
 */
#include "platform/font.h"

#include <stb_truetype.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace lb {

namespace {

// Beyond this a "font" is surely something else; DejaVu Sans is about 750 KB.
constexpr std::uintmax_t kMaxFontBytes = 64u << 20;
// Marks common in written text that lie outside Latin-1: en and em dashes, curly quotes,
// the bullet, the ellipsis and the euro sign.
constexpr std::array<int, 9> kExtraMarks = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC};
// Atlas sizes tried in turn until every glyph fits; powers of two suit every GPU.
constexpr std::array<std::array<int, 2>, 6> kAtlasSizes = {{{512, 512}, {1024, 512}, {1024, 1024},
                                                            {2048, 1024}, {2048, 2048}, {4096, 4096}}};
constexpr float kMaxBakeHeight = 256;

// Big-endian, as font files store their numbers. There is no bounds check: the caller must know
// that at + 3 lies inside d.
std::uint32_t ReadU32(const std::vector<unsigned char>& d, size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
}
std::uint16_t ReadU16(const std::vector<unsigned char>& d, size_t at) {
  return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}
// Packs four letters in the byte order ReadU32 yields, so the two compare directly: "true" becomes
// 0x74727565. The array of five counts the terminating zero.
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// stb_truetype trusts the table directory and reads wherever it points, so a file that
// is not a font (or was cut short) is turned away here, before it gets the bytes.
bool CheckTableDirectory(const std::vector<unsigned char>& d, std::string& why) {
  const size_t size = d.size();
  // The fixed header takes 12 bytes. Passing this test also keeps size - 12 below from wrapping
  // around.
  if (size < 12) {
    why = "too short to be a font";
    return false;
  }
  size_t offset = 0;
  // A collection holds several fonts. The offset at byte 12 is the first one's, matching the index
  // 0 that Load passes to stb_truetype.
  if (ReadU32(d, 0) == Tag("ttcf")) {
    if (size < 16 || ReadU32(d, 8) == 0) {
      why = "empty font collection";
      return false;
    }
    offset = ReadU32(d, 12);
    if (offset > size - 12) {
      why = "font collection points past the end of the file";
      return false;
    }
  }
  const std::uint32_t version = ReadU32(d, offset);
  if (version != 0x00010000 && version != Tag("true") && version != Tag("OTTO")) {
    why = "not a TrueType or OpenType font";
    return false;
  }
  const size_t tableCount = ReadU16(d, offset + 4);
  // Each directory entry takes 16 bytes after the 12-byte header: ten tables at offset 0 need 12 +
  // 160 = 172 bytes. The entry reads in the loop rely on this check.
  if (offset + 12 + tableCount * 16 > size) {
    why = "table directory runs past the end of the file";
    return false;
  }
  bool cmap = false, head = false, hhea = false, hmtx = false, glyf = false, loca = false, cff = false;
  for (size_t i = 0; i < tableCount; ++i) {
    const size_t entry = offset + 12 + i * 16;
    const std::uint32_t tag = ReadU32(d, entry);
    // Summed in 64 bits, because two 32-bit values can wrap: 0xFFFFFFF0 + 0x20 would come out as
    // 0x10 and pass the size test.
    const std::uint64_t start = ReadU32(d, entry + 8), length = ReadU32(d, entry + 12);
    if (start + length > size) {
      why = "a table runs past the end of the file (truncated?)";
      return false;
    }
    cmap |= tag == Tag("cmap");
    head |= tag == Tag("head");
    hhea |= tag == Tag("hhea");
    hmtx |= tag == Tag("hmtx");
    glyf |= tag == Tag("glyf");
    loca |= tag == Tag("loca");
    cff |= tag == Tag("CFF ");
  }
  // Outlines come either as glyf, which needs loca to find each glyph, or as CFF.
  if (!cmap || !head || !hhea || !hmtx || !((glyf && loca) || cff)) {
    why = "a required table is missing";
    return false;
  }
  return true;
}

// The size is tested before the buffer is allocated. An empty file succeeds here and is then
// turned down by CheckTableDirectory as too short.
bool ReadWholeFile(const std::filesystem::path& file, std::vector<unsigned char>& out, std::string& why) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  if (size > kMaxFontBytes) {
    why = "file too large for a font";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  out.resize(static_cast<size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()))) {
    why = "cannot read the file";
    return false;
  }
  return true;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::filesystem::path& ttf, float bakePixelHeight, Log& log) {
  auto fail = [&](const std::string& why) {
    log.Error("Couldn't load font " + ttf.string() + ": " + why);
    return std::unique_ptr<Font>();
  };
  // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
  if (!(bakePixelHeight >= 1 && bakePixelHeight <= kMaxBakeHeight))
    return fail("bake size " + std::to_string(bakePixelHeight) + " px is out of range");

  std::vector<unsigned char> data;
  std::string why;
  if (!ReadWholeFile(ttf, data, why) || !CheckTableDirectory(data, why)) return fail(why);
  // Keeps a pointer into data, so data must stay alive and unmoved until the last kerning lookup.
  stbtt_fontinfo info;
  const int fontOffset = stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (fontOffset < 0 || !stbtt_InitFont(&info, data.data(), fontOffset)) return fail("the font tables are unusable");

  // What to bake: the characters the font really has ('?' stands in for the rest).
  std::vector<int> codepoints;
  // Glyph index 0 means the font lacks the character. '?' is kept even then, because questionSlot
  // below needs an entry for it.
  auto wanted = [&](int c) {
    if (c == '?' || stbtt_FindGlyphIndex(&info, c) != 0) codepoints.push_back(c);
  };
  for (int c = 0x20; c <= 0x7E; ++c) wanted(c);
  for (int c = 0xA0; c <= 0xFF; ++c) wanted(c);
  for (int c : kExtraMarks) wanted(c);

  std::vector<stbtt_packedchar> packed(codepoints.size());
  std::vector<unsigned char> bitmap;
  int atlasWidth = 0, atlasHeight = 0;
  // Each attempt starts over with a cleared bitmap, and packed is filled afresh, so nothing from a
  // size that was too small survives. The padding of 1 keeps neighbouring glyphs a texel apart.
  for (const auto& [w, h] : kAtlasSizes) {
    bitmap.assign(static_cast<size_t>(w) * h, 0);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, bitmap.data(), w, h, 0, 1, nullptr)) return fail("out of memory");
    stbtt_pack_range range{};
    range.font_size = bakePixelHeight;
    range.array_of_unicode_codepoints = codepoints.data();
    range.num_chars = static_cast<int>(codepoints.size());
    range.chardata_for_range = packed.data();
    const int allPacked = stbtt_PackFontRanges(&pack, data.data(), 0, &range, 1);
    stbtt_PackEnd(&pack);
    if (allPacked) {
      atlasWidth = w;
      atlasHeight = h;
      break;
    }
  }
  if (atlasWidth == 0) return fail("the glyphs do not fit in the largest atlas");

  std::unique_ptr<Font> font(new Font());
  font->bakeHeight = bakePixelHeight;
  // Font units to pixels, chosen so that ascent minus descent equals the bake height: 1900 and
  // -500 at 24 px give 0.01, hence 19 and -5.
  const float scale = stbtt_ScaleForPixelHeight(&info, bakePixelHeight);
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  font->fontAscent = static_cast<float>(ascent) * scale;
  font->fontDescent = static_cast<float>(descent) * scale;
  font->fontLineGap = static_cast<float>(lineGap) * scale;

  // stb packs top row first; the Texture keeps rows bottom-up.
  Texture& atlas = font->atlasTexture;
  atlas = Texture(atlasWidth, atlasHeight, Color32{255, 255, 255, 0});
  for (int y = 0; y < atlasHeight; ++y)
    for (int x = 0; x < atlasWidth; ++x)
      atlas.At(x, atlasHeight - 1 - y).a = bitmap[static_cast<size_t>(y) * atlasWidth + x];
  atlas.version = 1;

  std::vector<int> glyphIndices;
  for (size_t i = 0; i < codepoints.size(); ++i) {
    const stbtt_packedchar& p = packed[i];
    Glyph g;
    g.atlasX = p.x0;
    // y1 is the row just past the glyph counted from the top. In a 512-row atlas, rows 10 to 29
    // have y1 = 30, so the bottom row becomes 482.
    g.atlasY = atlasHeight - p.y1;
    g.width = p.x1 - p.x0;
    g.height = p.y1 - p.y0;
    g.xOffset = p.xoff;
    // stb measures downwards from the baseline, so a top 18 px above it arrives as -18 and is
    // stored as 18.
    g.yOffset = -p.yoff;
    g.advance = p.xadvance;
    // One glyph is pushed per codepoint, so slot, codepoint position and glyphIndices position are
    // the same number. The kerning keys built below depend on that.
    font->slotByChar[static_cast<char32_t>(codepoints[i])] = static_cast<int>(font->glyphs.size());
    font->glyphs.push_back(g);
    glyphIndices.push_back(stbtt_FindGlyphIndex(&info, codepoints[i]));
  }
  font->questionSlot = font->slotByChar.at(U'?');

  // Every pair is looked up once now (a few milliseconds), so layout never touches the
  // font tables and the font's bytes can go.
  for (size_t a = 0; a < glyphIndices.size(); ++a)
    for (size_t b = 0; b < glyphIndices.size(); ++b)
      if (const int k = stbtt_GetGlyphKernAdvance(&info, glyphIndices[a], glyphIndices[b]); k != 0)
        font->kerns[static_cast<std::uint32_t>(a << 16 | b)] = static_cast<float>(k) * scale;
  return font;
}

std::optional<std::filesystem::path> Font::FindSystemFont() {
  auto usable = [](const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
  };
  static const char* const kKnownPaths[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",  // Debian, Ubuntu
      "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",  // Fedora
      "/usr/share/fonts/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/TTF/DejaVuSans.ttf",  // Arch
      "/usr/local/share/fonts/DejaVuSans.ttf",
  };
  for (const char* path : kKnownPaths)
    if (usable(path)) return std::filesystem::path(path);

  // A fixed command line: nothing from outside reaches the shell.
  std::FILE* pipe = ::popen("fc-match -f '%{file}' DejaVuSans 2>/dev/null", "r");
  if (!pipe) return std::nullopt;
  std::string answer;
  char buffer[512];
  // Reads to the end of the output, or until 4096 bytes have been gathered, so a runaway answer
  // cannot grow the string without limit.
  while (answer.size() < 4096) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, pipe);
    if (n == 0) break;
    answer.append(buffer, n);
  }
  ::pclose(pipe);
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  // Without fc-match the shell prints nothing to the pipe, and the empty answer is rejected here.
  if (usable(answer)) return std::filesystem::path(answer);
  return std::nullopt;
}

int Font::SlotOf(char32_t c) const {
  if (IsControl(c)) return -1;
  const auto it = slotByChar.find(c);
  return it != slotByChar.end() ? it->second : questionSlot;
}

// The pointer leads into the font's own glyph list, so it must not outlive the Font.
const Glyph* Font::Find(char32_t c) const {
  const int slot = SlotOf(c);
  return slot < 0 ? nullptr : &glyphs[static_cast<size_t>(slot)];
}

// The order of the pair matters: a is the left character. Slots 3 and 5 give the key 3 << 16 | 5 =
// 196613. At most 200 characters are baked, so a slot always fits its 16 bits. A pair that is not
// stored has no kerning.
float Font::Kerning(char32_t a, char32_t b) const {
  const int slotA = SlotOf(a), slotB = SlotOf(b);
  if (slotA < 0 || slotB < 0) return 0;
  const auto it = kerns.find(static_cast<std::uint32_t>(slotA) << 16 | static_cast<std::uint32_t>(slotB));
  return it != kerns.end() ? it->second : 0;
}

}  // namespace lb
