// Image files: PNG encoding that round-trips pixels and orientation, PNG and JPEG decoding
// at many sizes and colour kinds, photos turned upright as their Exif orientation says,
// scaling down to a largest side, and the broken, truncated and oversized inputs a picked
// file can be.

#include "platform/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <stb_image.h>

#include "platform/gallery_picker.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A texture whose every texel differs, including alpha (0 among them).
Texture Pattern(int w, int h) {
  Texture t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      t.At(x, y) = {static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(y * 53 + 7),
                    static_cast<std::uint8_t>(x * y + 90), static_cast<std::uint8_t>((x + 3 * y) * 29)};
  return t;
}

// Four flat quadrants as a viewer shows them: top left, top right, bottom left, bottom right.
struct Quadrants {
  Color32 topLeft, topRight, bottomLeft, bottomRight;
};

Color32 QuadrantAt(const Quadrants& q, int x, int row, int w, int h) {  // row counted from the top
  const bool left = x < w / 2, top = row < h / 2;
  return top ? (left ? q.topLeft : q.topRight) : (left ? q.bottomLeft : q.bottomRight);
}

// A JPEG written with libjpeg: 1 (grey), 3 (RGB) or 4 (Adobe-style inverted CMYK) components,
// with the given APP1 segments (Exif and the like) after its header.
Bytes EncodeJpeg(int w, int h, int components, const Quadrants& q, int quality = 95,
                 const std::vector<Bytes>& app1 = {}) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  for (const Bytes& segment : app1)
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, segment.data(), static_cast<unsigned>(segment.size()));
  std::vector<JSAMPLE> row(static_cast<size_t>(w * components));
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < w; ++x) {
      const Color32 c = QuadrantAt(q, x, static_cast<int>(cinfo.next_scanline), w, h);
      JSAMPLE* s = &row[static_cast<size_t>(x * components)];
      if (components == 1) s[0] = c.r;
      if (components == 3) s[0] = c.r, s[1] = c.g, s[2] = c.b;
      if (components == 4) s[0] = c.r, s[1] = c.g, s[2] = c.b, s[3] = 255;  // no black ink
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

const Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
const Quadrants kCorners{kRed, kGreen, kBlue, kWhite};

Bytes EncodeJpeg(int w, int h) { return EncodeJpeg(w, h, 3, kCorners); }

// An Exif APP1 segment as cameras write it: "Exif\0\0", a TIFF header in either byte
// order, then IFD0 with the given entries (tag, type, count, the 4-byte value field).
struct IfdEntry {
  std::uint16_t tag, type;
  std::uint32_t count;
  std::uint32_t value;  // a SHORT sits in the field's first two bytes
};

class ExifWriter {
 public:
  explicit ExifWriter(bool bigEndian) : big(bigEndian) {
    bytes = {'E', 'x', 'i', 'f', 0, 0};
    bytes.push_back(big ? 'M' : 'I');
    bytes.push_back(big ? 'M' : 'I');
    U16(42);
    U32(8);  // IFD0 right after the header
  }
  ExifWriter& Ifd(const std::vector<IfdEntry>& entries, std::uint32_t nextIfd = 0) {
    U16(static_cast<std::uint16_t>(entries.size()));
    for (const IfdEntry& e : entries) {
      U16(e.tag);
      U16(e.type);
      U32(e.count);
      if (e.type == 3 && e.count == 1) {
        U16(static_cast<std::uint16_t>(e.value));
        U16(0);
      } else {
        U32(e.value);
      }
    }
    U32(nextIfd);
    return *this;
  }
  // Where the next IFD would start, counted from the TIFF header as offsets are.
  std::uint32_t Here() const { return static_cast<std::uint32_t>(bytes.size() - 6); }
  Bytes bytes;

 private:
  void U16(std::uint16_t v) {
    if (big) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    else bytes.insert(bytes.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
  }
  void U32(std::uint32_t v) {
    if (big) {
      U16(static_cast<std::uint16_t>(v >> 16));
      U16(static_cast<std::uint16_t>(v));
    } else {
      U16(static_cast<std::uint16_t>(v));
      U16(static_cast<std::uint16_t>(v >> 16));
    }
  }
  bool big;
};

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3, kLong = 4;

Bytes OrientationExif(int orientation, bool bigEndian = false) {
  const std::uint32_t value = static_cast<std::uint32_t>(orientation);
  return ExifWriter(bigEndian).Ifd({{0x010F, 2, 4, 0x00414243}, {kOrientationTag, kShort, 1, value}}).bytes;
}

void ExpectQuadrants(const Texture& t, const Quadrants& q, int tolerance, const std::string& what) {
  const int xs[2] = {t.width / 4, t.width * 3 / 4};
  const int rowsFromTop[2] = {t.height / 4, t.height * 3 / 4};
  for (int row : rowsFromTop)
    for (int x : xs) {
      const Color32 want = QuadrantAt(q, x, row, t.width, t.height);
      const Color32 got = t.At(x, t.height - 1 - row);  // textures count rows from the bottom
      EXPECT_NEAR(got.r, want.r, tolerance) << what << " at " << x << "," << row;
      EXPECT_NEAR(got.g, want.g, tolerance) << what << " at " << x << "," << row;
      EXPECT_NEAR(got.b, want.b, tolerance) << what << " at " << x << "," << row;
      EXPECT_EQ(got.a, 255) << what;
    }
}

std::uint32_t Crc32(const std::uint8_t* data, size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutU32(Bytes& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A real PNG whose header is rewritten (with a valid checksum) to claim another size.
Bytes PngClaiming(std::uint32_t w, std::uint32_t h) {
  Bytes png = EncodePng(Pattern(4, 4));
  // The IHDR chunk follows the 8-byte signature: length, "IHDR", width, height, ... CRC.
  PutU32(png, 16, w);
  PutU32(png, 20, h);
  PutU32(png, 29, Crc32(&png[12], 17));
  return png;
}

// A real JPEG whose frame header claims another size.
Bytes JpegClaiming(std::uint16_t w, std::uint16_t h) {
  Bytes jpeg = EncodeJpeg(16, 16);
  for (size_t i = 2; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8), jpeg[i + 6] = static_cast<std::uint8_t>(h);
      jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8), jpeg[i + 8] = static_cast<std::uint8_t>(w);
      return jpeg;
    }
  ADD_FAILURE() << "no baseline frame header";
  return jpeg;
}

Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

// What every decode must give: a full texture, or no texture and the one message.
void ExpectConsistent(const DecodedImage& d, const std::string& label, const std::string& what) {
  if (d.texture) {
    EXPECT_TRUE(d.error.empty()) << what;
    EXPECT_GT(d.texture->width, 0) << what;
    EXPECT_EQ(d.texture->pixels.size(), static_cast<size_t>(d.texture->width) * d.texture->height) << what;
  } else {
    EXPECT_EQ(d.error, "Couldn't load texture from " + label) << what;
    EXPECT_FALSE(d.detail.empty()) << what;
  }
}

// ---------------------------------------------------------------------------------------
// PNG encoding

TEST(PngTest, RoundTripKeepsEveryTexelAndTheOrientation) {
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{1, 1}, Size{5, 3}, Size{2, 7}, Size{257, 3}}) {
    const Texture original = Pattern(s.w, s.h);
    for (int level : {0, 1, 9})
    for (bool adaptive : {false, true}) {
      const Bytes png = EncodePng(original, {.compressionLevel = level, .adaptiveFilters = adaptive});
      ASSERT_FALSE(png.empty());
      const DecodedImage back = DecodeImageBytes(png, "round trip");
      ASSERT_TRUE(back.texture) << back.detail;
      ASSERT_EQ(back.texture->width, s.w);
      ASSERT_EQ(back.texture->height, s.h);
      EXPECT_TRUE(back.texture->pixels == original.pixels)
          << s.w << "x" << s.h << " level " << level << (adaptive ? " adaptive" : " fixed");
    }
  }
}

// Another decoder reads the file's first row as the top of the picture: the texture's
// last row. Without this a writer and reader that both flip (or both don't) would pass.
TEST(PngTest, FileRowsRunTopDownForOtherReaders) {
  const Texture original = Pattern(6, 4);
  const Bytes png = EncodePng(original);
  int w = 0, h = 0, comp = 0;
  unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &comp, 4);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(w, 6);
  ASSERT_EQ(h, 4);
  EXPECT_EQ(comp, 4);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = pixels + (row * w + x) * 4;
      EXPECT_EQ((Color32{p[0], p[1], p[2], p[3]}), original.At(x, h - 1 - row)) << x << "," << row;
    }
  stbi_image_free(pixels);
}

TEST(PngTest, HigherLevelsCompressMoreAndEmptyTexturesGiveNothing) {
  Texture flat(200, 100, Color32{10, 20, 30, 255});
  for (int x = 0; x < 200; ++x) flat.At(x, x / 2) = {200, 0, 0, 255};
  EXPECT_LT(EncodePng(flat, {.compressionLevel = 9}).size(), EncodePng(flat, {.compressionLevel = 0}).size());
  EXPECT_TRUE(EncodePng(Texture()).empty());
  Texture inconsistent(4, 4);
  inconsistent.pixels.resize(3);
  EXPECT_TRUE(EncodePng(inconsistent).empty());
}

// ---------------------------------------------------------------------------------------
// JPEG decoding

struct JpegCase {
  const char* name;
  int width, height, components, maxLargestSide;
  int expectedWidth, expectedHeight;
};

class JpegDecodeTest : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegDecodeTest, DecodesUprightAtTheExpectedSize) {
  const JpegCase& c = GetParam();
  const Quadrants colours{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  const Quadrants greys{{40, 40, 40, 255}, {100, 100, 100, 255}, {170, 170, 170, 255}, {230, 230, 230, 255}};
  const Quadrants& q = c.components == 1 ? greys : colours;
  // Adobe CMYK stores 255 - ink, and with no black ink 255 - cyan is the red level, and
  // so on: the colours are written as they are, plus a fourth channel of 255.
  const Bytes jpeg = EncodeJpeg(c.width, c.height, c.components, q);
  const DecodedImage d = DecodeImageBytes(jpeg, c.name, c.maxLargestSide);
  ASSERT_TRUE(d.texture) << d.detail;
  EXPECT_TRUE(d.error.empty());
  EXPECT_EQ(d.texture->width, c.expectedWidth);
  EXPECT_EQ(d.texture->height, c.expectedHeight);
  ExpectQuadrants(*d.texture, q, 40, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, JpegDecodeTest,
    testing::Values(JpegCase{"square", 64, 64, 3, 0, 64, 64}, JpegCase{"wide", 120, 40, 3, 0, 120, 40},
                    JpegCase{"tall_odd", 37, 91, 3, 0, 37, 91}, JpegCase{"grey", 48, 32, 1, 0, 48, 32},
                    JpegCase{"cmyk", 40, 24, 4, 0, 40, 24},
                    JpegCase{"small_enough_already", 40, 30, 3, 64, 40, 30},
                    JpegCase{"landscape_to_512", 640, 480, 3, 512, 512, 384},
                    JpegCase{"portrait_to_100", 300, 1000, 3, 100, 30, 100},
                    JpegCase{"wide_to_64", 1000, 300, 3, 64, 64, 19},
                    JpegCase{"grey_to_16", 64, 48, 1, 16, 16, 12}),
    [](const testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Exif orientation

// The stored picture has red, green, blue and white corners (top left, top right, bottom
// left, bottom right); each case says where a viewer sees them once the tag is obeyed,
// worked out from the tag's definition (which side the stored first row and first column
// are on), not from the decoder's code.
struct OrientationCase {
  const char* name;
  int orientation;
  Quadrants upright;
};

void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class ExifOrientationTest : public testing::TestWithParam<OrientationCase> {};

TEST_P(ExifOrientationTest, ThePhotoStandsUprightAtItsSizeLimits) {
  const OrientationCase& c = GetParam();
  const bool quarter = c.orientation >= 5;
  struct Size {
    int w, h, maxLargestSide;  // stored size and the decode's limit
    int uprightW, uprightH;
  };
  const Size sizes[] = {
      {64, 32, 0, quarter ? 32 : 64, quarter ? 64 : 32},
      {400, 200, 100, quarter ? 50 : 100, quarter ? 100 : 50},  // the largest side holds after turning
      {320, 160, kGalleryThumbnailSide, quarter ? 80 : 160, quarter ? 160 : 80},
  };
  for (const Size& size : sizes) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) + (bigEndian ? " MM" : " II"));
      const Bytes jpeg = EncodeJpeg(size.w, size.h, 3, kCorners, 95, {OrientationExif(c.orientation, bigEndian)});
      const DecodedImage d = DecodeImageBytes(jpeg, c.name, size.maxLargestSide);
      ASSERT_TRUE(d.texture) << d.detail;
      EXPECT_EQ(d.texture->width, size.uprightW);
      EXPECT_EQ(d.texture->height, size.uprightH);
      ExpectQuadrants(*d.texture, c.upright, 40, c.name);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllEight, ExifOrientationTest,
    testing::Values(OrientationCase{"o1_as_stored", 1, {kRed, kGreen, kBlue, kWhite}},
                    OrientationCase{"o2_mirrored", 2, {kGreen, kRed, kWhite, kBlue}},
                    OrientationCase{"o3_upside_down", 3, {kWhite, kBlue, kGreen, kRed}},
                    OrientationCase{"o4_mirrored_upside_down", 4, {kBlue, kWhite, kRed, kGreen}},
                    OrientationCase{"o5_mirrored_along_the_diagonal", 5, {kRed, kBlue, kGreen, kWhite}},
                    OrientationCase{"o6_turned_clockwise", 6, {kBlue, kRed, kWhite, kGreen}},
                    OrientationCase{"o7_mirrored_along_the_other_diagonal", 7, {kWhite, kGreen, kBlue, kRed}},
                    OrientationCase{"o8_turned_anticlockwise", 8, {kGreen, kWhite, kRed, kBlue}}),
    [](const testing::TestParamInfo<OrientationCase>& info) { return std::string(info.param.name); });

// Exif that says nothing usable leaves the photo as stored, and a broken block never
// costs the photo itself.
TEST(BrokenExifTest, LeavesThePhotoAsStoredAndNeverCostsIt) {
  ExifWriter thumbnailOnly(false);
  thumbnailOnly.Ifd({{0x010F, 2, 4, 0x00414243}}, thumbnailOnly.Here() + 18);
  thumbnailOnly.Ifd({{kOrientationTag, kShort, 1, 6}});  // the thumbnail's, not the photo's
  Bytes cut = OrientationExif(6);
  cut.resize(cut.size() - 12);  // ends inside the orientation entry
  Bytes badOrder = OrientationExif(6);
  badOrder[6] = 'X', badOrder[7] = 'Y';
  Bytes farIfd = OrientationExif(6);
  farIfd[10] = 0xF0, farIfd[11] = 0xFF, farIfd[12] = 0xFF, farIfd[13] = 0x7F;  // IFD0 offset past the end
  Bytes hugeCount = ExifWriter(false).Ifd({{kOrientationTag, kShort, 1, 6}}).bytes;
  hugeCount[14] = 0xFF, hugeCount[15] = 0xFF;  // 65535 entries claimed, one there
  const std::string metadata = std::string("http://ns.example.org/meta/") + '\0' + "Orientation 6";
  const Bytes xmp(metadata.begin(), metadata.end());  // another kind of APP1

  struct Case {
    const char* name;
    std::vector<Bytes> app1;
  };
  const Case cases[] = {
      {"value 0", {OrientationExif(0)}},
      {"value 9", {OrientationExif(9)}},
      {"value 0xFFFF", {OrientationExif(0xFFFF)}},
      {"a LONG, not a SHORT", {ExifWriter(false).Ifd({{kOrientationTag, kLong, 1, 6}}).bytes}},
      {"no values", {ExifWriter(false).Ifd({{kOrientationTag, kShort, 0, 6}}).bytes}},
      {"only in the thumbnail's IFD", {thumbnailOnly.bytes}},
      {"cut inside the entry", {cut}},
      {"bad byte order", {badOrder}},
      {"IFD offset past the end", {farIfd}},
      {"header only", {Bytes{'E', 'x', 'i', 'f', 0, 0}}},
      {"TIFF header cut", {Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42}}},
      {"not Exif", {xmp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedImage d = DecodeImageBytes(EncodeJpeg(64, 32, 3, kCorners, 95, c.app1), c.name);
    ASSERT_TRUE(d.texture) << d.detail;
    EXPECT_EQ(d.texture->width, 64);
    ExpectQuadrants(*d.texture, kCorners, 40, c.name);
  }
  // More entries claimed than the block holds: nothing past its end is read, and the one
  // entry that is whole still counts.
  const DecodedImage claimed = DecodeImageBytes(EncodeJpeg(64, 32, 3, kCorners, 95, {hugeCount}), "huge count");
  ASSERT_TRUE(claimed.texture);
  ExpectQuadrants(*claimed.texture, {kBlue, kRed, kWhite, kGreen}, 40, "huge count");
  // Another APP1 before the Exif one does not hide it.
  const DecodedImage behind =
      DecodeImageBytes(EncodeJpeg(64, 32, 3, kCorners, 95, {xmp, OrientationExif(3)}), "xmp first");
  ASSERT_TRUE(behind.texture);
  ExpectQuadrants(*behind.texture, {kWhite, kBlue, kGreen, kRed}, 40, "xmp first");

  // Any bytes of the block flipped: a whole picture, stored or turned, never a crash.
  std::mt19937 rng(5);
  const Bytes exif = OrientationExif(6);
  for (int i = 0; i < 300; ++i) {
    Bytes broken = exif;
    for (int k = 0; k < 3; ++k) broken[6 + rng() % (broken.size() - 6)] = static_cast<std::uint8_t>(rng());
    const DecodedImage d = DecodeImageBytes(EncodeJpeg(24, 16, 3, kCorners, 90, {broken}), "flipped exif");
    ASSERT_TRUE(d.texture) << "round " << i << ": " << d.detail;
    const int w = d.texture->width, h = d.texture->height;
    EXPECT_TRUE((w == 24 && h == 16) || (w == 16 && h == 24)) << "round " << i;
  }
}

TEST(PngDecodeTest, ScalesDownToTheLargestSide) {
  Texture big(400, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) big.At(x, y) = y < 50 ? Color32{0, 0, 255, 255} : Color32{255, 0, 0, 255};
  const DecodedImage d = DecodeImageBytes(EncodePng(big), "big", 40);
  ASSERT_TRUE(d.texture);
  EXPECT_EQ(d.texture->width, 40);
  EXPECT_EQ(d.texture->height, 10);
  EXPECT_EQ(d.texture->At(20, 2), (Color32{0, 0, 255, 255}));  // bottom half stays blue
  EXPECT_EQ(d.texture->At(20, 7), (Color32{255, 0, 0, 255}));
}

// ---------------------------------------------------------------------------------------
// Scaling

TEST(ScaleTest, AveragesTheAreaEachPixelCovers) {
  struct Case {
    const char* name;
    std::vector<Color32> row;  // a one-row texture
    int largestSide;
    std::vector<Color32> expected;
  };
  const Color32 black{0, 0, 0, 255}, white{255, 255, 255, 255};
  const Case cases[] = {
      {"halving", {black, white, black, white}, 2, {{128, 128, 128, 255}, {128, 128, 128, 255}}},
      {"two thirds", {{0, 0, 0, 255}, {90, 90, 90, 255}, {180, 180, 180, 255}}, 2,
       {{30, 30, 30, 255}, {150, 150, 150, 255}}},
      // A transparent neighbour lowers the opacity, not the colour.
      {"alpha weighted", {{255, 0, 0, 255}, {0, 0, 0, 0}}, 1, {{255, 0, 0, 128}}},
      {"all transparent keeps colour", {{100, 50, 0, 0}, {200, 150, 0, 0}}, 1, {{150, 100, 0, 0}}},
      {"already small", {black, white}, 2, {black, white}},
      {"no limit", {black, white}, 0, {black, white}},
  };
  for (const Case& c : cases) {
    Texture t(static_cast<int>(c.row.size()), 1);
    t.pixels = c.row;
    const Texture s = ScaleDownToLargestSide(t, c.largestSide);
    EXPECT_EQ(s.height, 1) << c.name;
    EXPECT_TRUE(s.pixels == c.expected) << c.name;
  }
}

TEST(ScaleTest, KeepsTheAspectRatioAndOrientation) {
  struct Case {
    int w, h, largest, expectedW, expectedH;
  };
  for (const Case c : {Case{1000, 10, 100, 100, 1}, Case{10, 1000, 100, 1, 100}, Case{1000, 1, 10, 10, 1},
                       Case{333, 222, 100, 100, 67}, Case{64, 64, 63, 63, 63}}) {
    Texture t(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) t.At(x, y) = y < c.h / 2 ? Color32{0, 0, 0, 255} : Color32{255, 255, 255, 255};
    const Texture s = ScaleDownToLargestSide(t, c.largest);
    EXPECT_EQ(s.width, c.expectedW) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.expectedH) << c.w << "x" << c.h;
    if (s.height >= 4) {  // the dark half stays at the bottom
      EXPECT_EQ(s.At(0, 0).r, 0);
      EXPECT_EQ(s.At(0, s.height - 1).r, 255);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Broken input

TEST(BrokenImageTest, EveryBadInputFailsWithTheMessageAndNoTexture) {
  std::mt19937 rng(11);
  Bytes noise(2000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  const Bytes png = EncodePng(Pattern(40, 30));
  const Bytes jpeg = EncodeJpeg(40, 30);
  Bytes pngBadCrc = png;
  pngBadCrc[png.size() / 2] ^= 0x5A;  // inside the pixel data
  Bytes jpegSignatureThenNoise = {0xFF, 0xD8, 0xFF};
  jpegSignatureThenNoise.insert(jpegSignatureThenNoise.end(), noise.begin(), noise.end());
  Bytes pngSignatureThenNoise = Head(png, 8);
  pngSignatureThenNoise.insert(pngSignatureThenNoise.end(), noise.begin(), noise.end());

  struct Case {
    const char* name;
    Bytes bytes;
    std::int64_t maxPixels = 40'000'000;
    const char* detailHas = "";
  };
  const Case cases[] = {
      {"empty", {}},
      {"random bytes", noise},
      {"text", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
      {"PNG signature only", Head(png, 8)},
      {"PNG signature then noise", pngSignatureThenNoise},
      {"PNG cut in half", Head(png, png.size() / 2)},
      {"PNG cut in the header", Head(png, 20)},
      {"PNG with a corrupt checksum", pngBadCrc},
      {"JPEG signature only", Head(jpeg, 3)},
      {"JPEG signature then noise", jpegSignatureThenNoise},
      {"JPEG cut in half", Head(jpeg, jpeg.size() / 2)},
      {"JPEG without its last bytes", Head(jpeg, jpeg.size() - 40)},
      // Both are refused from their headers, before any pixel memory is taken.
      {"PNG claiming 50000 x 50000", PngClaiming(50000, 50000), 40'000'000, "50000 x 50000 pixels is over the limit"},
      {"JPEG claiming 60000 x 60000", JpegClaiming(60000, 60000), 40'000'000, "60000 x 60000 pixels is over the limit"},
      {"PNG one pixel over the limit", EncodePng(Pattern(100, 100)), 9999, "over the limit"},
      {"JPEG one pixel over the limit", EncodeJpeg(100, 100), 9999, "over the limit"},
  };
  for (const Case& c : cases) {
    const DecodedImage d = DecodeImageBytes(c.bytes, c.name, 0, c.maxPixels);
    EXPECT_EQ(d.texture, nullptr) << c.name;
    EXPECT_EQ(d.error, std::string("Couldn't load texture from ") + c.name);
    EXPECT_NE(d.detail.find(c.detailHas), std::string::npos) << c.name << ": " << d.detail;
  }
  // At the limit exactly, both load.
  EXPECT_TRUE(DecodeImageBytes(EncodePng(Pattern(100, 100)), "png", 0, 10000).texture);
  EXPECT_TRUE(DecodeImageBytes(EncodeJpeg(100, 100), "jpeg", 0, 10000).texture);
}

// Files cut at every length and with bytes flipped anywhere: each decode either gives a
// whole texture or fails cleanly, and none crashes or aborts the process.
TEST(BrokenImageTest, CutsAndFlippedBytesNeverCrash) {
  const Bytes files[] = {EncodePng(Pattern(32, 24)), EncodeJpeg(32, 24)};
  std::mt19937 rng(3);
  for (const Bytes& file : files) {
    for (size_t n = 0; n < file.size(); n += 7) {
      const DecodedImage d = DecodeImageBytes(Head(file, n), "cut", 16);
      ExpectConsistent(d, "cut", "cut at " + std::to_string(n));
      if (n + 16 < file.size()) {
        EXPECT_EQ(d.texture, nullptr) << "cut at " << n << " of " << file.size();
      }
    }
    for (int i = 0; i < 300; ++i) {
      Bytes broken = file;
      for (int k = 0; k < 3; ++k) broken[rng() % broken.size()] = static_cast<std::uint8_t>(rng());
      ExpectConsistent(DecodeImageBytes(broken, "flipped"), "flipped", "flip round " + std::to_string(i));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Files

class ImageFileTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(testing::TempDir()) / ("lustrabee_image_" + std::string(test->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path Write(const std::string& name, const Bytes& bytes) const {
    const fs::path file = dir / name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  fs::path dir;
};

TEST_F(ImageFileTest, LoadsByContentNotByName) {
  const fs::path jpegNamedPng = Write("photo.png", EncodeJpeg(64, 32));
  const DecodedImage d = DecodeImageFile(jpegNamedPng, 32);
  ASSERT_TRUE(d.texture) << d.detail;
  EXPECT_EQ(d.texture->width, 32);
  EXPECT_EQ(d.texture->height, 16);

  const Texture original = Pattern(9, 5);
  const DecodedImage png = DecodeImageFile(Write("picture.jpg", EncodePng(original)));
  ASSERT_TRUE(png.texture) << png.detail;
  EXPECT_TRUE(png.texture->pixels == original.pixels);
}

TEST_F(ImageFileTest, FailuresNameThePath) {
  const fs::path cases[] = {dir / "missing.png", Write("empty.jpg", {}), Write("cut.png", Head(EncodePng(Pattern(30, 30)), 60)),
                            dir};
  for (const fs::path& file : cases) {
    const DecodedImage d = DecodeImageFile(file, 512);
    EXPECT_EQ(d.texture, nullptr) << file;
    EXPECT_EQ(d.error, "Couldn't load texture from " + file.string());
  }
}

}  // namespace
}  // namespace lb
