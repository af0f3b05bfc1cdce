#include "platform/image.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <jerror.h>
#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>
#include <png.h>

namespace lb {

namespace {

static_assert(sizeof(Color32) == 4, "texture rows are handed to libpng as packed RGBA bytes");

// A picked file larger than this is not a picture the game can use.
constexpr std::uintmax_t kMaxFileBytes = 512u << 20;
// Progressive JPEGs with thousands of scans take minutes to decode; real ones have ~10.
constexpr int kMaxJpegScans = 500;
constexpr const char* kCancelled = "cancelled";

bool IsPng(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size() >= 8 && std::memcmp(b.data(), kSignature, 8) == 0;
}
bool IsJpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

std::string TooManyPixels(std::int64_t w, std::int64_t h, std::int64_t maxPixels) {
  return std::to_string(w) + " x " + std::to_string(h) + " pixels is over the limit of " + std::to_string(maxPixels);
}

// ---------------------------------------------------------------------------------------
// PNG

struct PngSink {
  std::vector<std::uint8_t>* out;
  bool outOfMemory = false;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  try {
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    sink->outOfMemory = true;
  }
  // Outside the catch: png_error leaves by longjmp, which must not cross a handler.
  if (sink->outOfMemory) png_error(png, "out of memory");
}
void PngFlush(png_structp) {}
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// The simplified reader parses the header (and everything up to the pixels) first, so the
// size is known, and checked, before the pixel buffer exists; it converts every PNG kind
// (palette, grey, 16-bit, interlaced, tRNS) to 8-bit RGBA and reports errors in
// image.message instead of printing or aborting.
bool DecodePng(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, Texture& out, std::string& why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    why = std::string("PNG: ") + image.message;
    return false;
  }
  const std::int64_t w = image.width, h = image.height;
  if (w <= 0 || h <= 0 || w * h > maxPixels) {
    why = "PNG: " + TooManyPixels(w, h, maxPixels);
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  Texture decoded(static_cast<int>(w), static_cast<int>(h));
  // A negative stride stores the file's first (top) row last: the Texture's bottom-up order.
  const auto stride = -static_cast<png_int_32>(w * 4);
  if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), stride, nullptr)) {
    why = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  out = std::move(decoded);
  return true;
}

// ---------------------------------------------------------------------------------------
// Orientation

// Phones store a photo as the sensor saw it and say in the Exif orientation tag how to
// turn it for viewing. Anything but a well-formed value 1..8 in the first IFD (the main
// picture's; the second describes the thumbnail) counts as upright.
int ExifOrientation(jpeg_saved_marker_ptr markers) {
  static constexpr unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < sizeof kExifHeader ||
        std::memcmp(m->data, kExifHeader, sizeof kExifHeader) != 0)
      continue;
    ExifData* exif = exif_data_new();
    if (!exif) return 1;
    // As written: no fixing up, no invented entries.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif, m->data, m->data_length);
    int orientation = 1;
    const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data && entry->size >= 2) {
      const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
      if (value >= 1 && value <= 8) orientation = value;
    }
    exif_data_unref(exif);
    return orientation;
  }
  return 1;
}

// The picture as a viewer shows it. Orientations 5 to 8 turn it a quarter, so width and
// height swap.
Texture Oriented(const Texture& src, int orientation) {
  if (orientation <= 1 || orientation > 8) return src;
  const int w = src.width, h = src.height;
  const bool quarter = orientation >= 5;
  Texture dst(quarter ? h : w, quarter ? w : h);
  // Rows counted from the top on both sides, as the tag's definition counts them.
  for (int dy = 0; dy < dst.height; ++dy)
    for (int dx = 0; dx < dst.width; ++dx) {
      int sx = dx, sy = dy;
      switch (orientation) {
        case 2: sx = w - 1 - dx; break;                        // mirrored left to right
        case 3: sx = w - 1 - dx, sy = h - 1 - dy; break;       // upside down
        case 4: sy = h - 1 - dy; break;                        // mirrored top to bottom
        case 5: sx = dy, sy = dx; break;                       // mirrored along the diagonal
        case 6: sx = dy, sy = h - 1 - dx; break;               // stored a quarter turn anticlockwise
        case 7: sx = w - 1 - dy, sy = h - 1 - dx; break;       // mirrored along the other diagonal
        case 8: sx = w - 1 - dy, sy = dx; break;               // stored a quarter turn clockwise
      }
      dst.At(dx, dst.height - 1 - dy) = src.At(sx, h - 1 - sy);
    }
  return dst;
}

// ---------------------------------------------------------------------------------------
// JPEG

struct JpegErrors {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to this
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// libjpeg pads a file cut short with grey and calls it a warning; a picture with its
// bottom missing is a failed load here. Other warnings (stray bytes between markers, which
// some cameras write) are let pass, silently: nothing goes to stderr.
void JpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0) {
    ++cinfo->err->num_warnings;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) JpegFail(cinfo);
  }
}

struct JpegProgress {
  jpeg_progress_mgr manager;
  JpegErrors* errors;
  const std::stop_token* stop;
  bool cancelled = false;
};

// Called by libjpeg every few rows, which makes it the place to give up early.
void JpegMonitor(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* progress = reinterpret_cast<JpegProgress*>(cinfo->progress);
  if (progress->stop->stop_requested()) {
    progress->cancelled = true;
    std::longjmp(progress->errors->jump, 1);
  }
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
    std::snprintf(progress->errors->message, sizeof progress->errors->message, "more than %d scans", kMaxJpegScans);
    std::longjmp(progress->errors->jump, 1);
  }
}

// The setjmp frame holds no object with a destructor that a longjmp could skip: the
// texture lives in the caller, and the row buffer is allocated through libjpeg's own pools.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, int maxLargestSide, std::int64_t maxPixels,
                const std::stop_token& stop, Texture& out, int& orientation, std::string& why) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  JpegProgress progress;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFail;
  errors.manager.emit_message = JpegMessage;
  progress.manager.progress_monitor = JpegMonitor;
  progress.errors = &errors;
  progress.stop = &stop;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    why = progress.cancelled ? std::string(kCancelled) : std::string("JPEG: ") + errors.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress.manager;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);  // Exif lives in APP1
  jpeg_read_header(&cinfo, TRUE);
  orientation = ExifOrientation(cinfo.marker_list);

  const std::int64_t w = cinfo.image_width, h = cinfo.image_height;
  if (w <= 0 || h <= 0 || w * h > maxPixels) {
    jpeg_destroy_decompress(&cinfo);
    why = "JPEG: " + TooManyPixels(w, h, maxPixels);
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // libjpeg can decode at n/8 of the size for free; take the smallest that still covers
  // the largest side asked for, and let the area filter do the rest.
  if (maxLargestSide > 0) {
    const std::int64_t largest = std::max(w, h);
    cinfo.scale_denom = 8;
    cinfo.scale_num = 8;
    for (unsigned n = 1; n < 8; ++n)
      if ((largest * n + 7) / 8 >= maxLargestSide) {
        cinfo.scale_num = n;
        break;
      }
  }
  jpeg_start_decompress(&cinfo);
  const int outW = static_cast<int>(cinfo.output_width), outH = static_cast<int>(cinfo.output_height);
  const int channels = cinfo.output_components;
  out = Texture(outW, outH);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(outW * channels), 1);
  const bool inverted = cinfo.saw_Adobe_marker;  // Adobe writes CMYK inverted
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = outH - 1 - static_cast<int>(cinfo.output_scanline);  // file rows run top-down
    jpeg_read_scanlines(&cinfo, row, 1);
    const JSAMPLE* s = row[0];
    for (int x = 0; x < outW; ++x, s += channels) {
      Color32& p = out.At(x, y);
      if (!cmyk) {
        p = {s[0], s[1], s[2], 255};
        continue;
      }
      const int c = inverted ? s[0] : 255 - s[0], m = inverted ? s[1] : 255 - s[1];
      const int yel = inverted ? s[2] : 255 - s[2], k = inverted ? s[3] : 255 - s[3];
      p = {static_cast<std::uint8_t>(c * k / 255), static_cast<std::uint8_t>(m * k / 255),
           static_cast<std::uint8_t>(yel * k / 255), 255};
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// ---------------------------------------------------------------------------------------
// Scaling

// How much of each source pixel along one axis falls into each destination pixel.
struct Span {
  int first = 0;
  std::vector<float> weights;  // for source pixels first, first + 1, ...
};

std::vector<Span> AreaSpans(int from, int to) {
  std::vector<Span> spans(static_cast<size_t>(to));
  const double ratio = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double begin = i * ratio, end = std::min<double>(from, (i + 1) * ratio);
    Span& span = spans[static_cast<size_t>(i)];
    span.first = static_cast<int>(begin);
    for (int s = span.first; s < end; ++s) {
      const double overlap = std::min<double>(s + 1, end) - std::max<double>(s, begin);
      if (overlap > 0) span.weights.push_back(static_cast<float>(overlap / ratio));
    }
  }
  return spans;
}

// Empty (0 x 0) when stopped on the way.
Texture BoxDownscale(const Texture& src, int w, int h, const std::stop_token& stop) {
  // Per channel sums: colour weighted by alpha, alpha, and plain colour for pixels that
  // end up fully transparent.
  constexpr int kSums = 7;
  const std::vector<Span> columns = AreaSpans(src.width, w);
  const std::vector<Span> rows = AreaSpans(src.height, h);
  std::vector<float> rowSums(static_cast<size_t>(w) * kSums);
  std::vector<float> sums(static_cast<size_t>(w) * kSums);
  Texture dst(w, h);
  for (int y = 0; y < h; ++y) {
    if (stop.stop_requested()) return Texture();
    std::fill(sums.begin(), sums.end(), 0.0f);
    const Span& rowSpan = rows[static_cast<size_t>(y)];
    for (size_t r = 0; r < rowSpan.weights.size(); ++r) {
      const int sy = rowSpan.first + static_cast<int>(r);
      std::fill(rowSums.begin(), rowSums.end(), 0.0f);
      for (int x = 0; x < w; ++x) {
        const Span& column = columns[static_cast<size_t>(x)];
        float* acc = &rowSums[static_cast<size_t>(x) * kSums];
        for (size_t c = 0; c < column.weights.size(); ++c) {
          const Color32& p = src.At(column.first + static_cast<int>(c), sy);
          const float weight = column.weights[c], alpha = weight * p.a;
          acc[0] += alpha * p.r;
          acc[1] += alpha * p.g;
          acc[2] += alpha * p.b;
          acc[3] += alpha;
          acc[4] += weight * p.r;
          acc[5] += weight * p.g;
          acc[6] += weight * p.b;
        }
      }
      const float weight = rowSpan.weights[r];
      for (size_t i = 0; i < sums.size(); ++i) sums[i] += weight * rowSums[i];
    }
    for (int x = 0; x < w; ++x) {
      const float* acc = &sums[static_cast<size_t>(x) * kSums];
      auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
      Color32& out = dst.At(x, y);
      if (acc[3] > 0)
        out = {byte(acc[0] / acc[3]), byte(acc[1] / acc[3]), byte(acc[2] / acc[3]), byte(acc[3])};
      else
        out = {byte(acc[4]), byte(acc[5]), byte(acc[6]), 0};
    }
  }
  return dst;
}

DecodedImage Failure(std::string_view label, std::string detail) {
  DecodedImage result;
  result.error = "Couldn't load texture from " + std::string(label);
  result.detail = std::move(detail);
  return result;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Texture& texture, PngEncoding encoding) {
  std::vector<std::uint8_t> out;
  const int w = texture.width, h = texture.height;
  if (w <= 0 || h <= 0 || texture.pixels.size() < static_cast<size_t>(w) * h) return out;
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int r = 0; r < h; ++r)  // the file's first row is the texture's top row
    rows[static_cast<size_t>(r)] =
        reinterpret_cast<png_bytep>(const_cast<Color32*>(&texture.At(0, h - 1 - r)));
  PngSink sink{&out};

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return out;
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  png_set_compression_level(png, std::clamp(encoding.compressionLevel, 0, 9));
  if (!encoding.adaptiveFilters) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {

Texture ScaleDown(const Texture& texture, int largestSide, const std::stop_token& stop) {
  const int largest = std::max(texture.width, texture.height);
  if (largestSide <= 0 || largest <= largestSide) return texture;
  const double s = static_cast<double>(largestSide) / largest;
  const int w = std::clamp(static_cast<int>(std::lround(texture.width * s)), 1, largestSide);
  const int h = std::clamp(static_cast<int>(std::lround(texture.height * s)), 1, largestSide);
  return BoxDownscale(texture, w, h, stop);
}

}  // namespace

Texture ScaleDownToLargestSide(const Texture& texture, int largestSide) { return ScaleDown(texture, largestSide, {}); }

DecodedImage DecodeImageBytes(std::span<const std::uint8_t> bytes, std::string_view label, int maxLargestSide,
                              std::int64_t maxPixels, std::stop_token stop) {
  if (stop.stop_requested()) return Failure(label, kCancelled);
  Texture decoded;
  std::string why;
  bool ok = false;
  int orientation = 1;
  if (IsPng(bytes))
    ok = DecodePng(bytes, maxPixels, decoded, why);
  else if (IsJpeg(bytes))
    ok = DecodeJpeg(bytes, maxLargestSide, maxPixels, stop, decoded, orientation, why);
  else
    why = bytes.empty() ? "no data" : "neither PNG nor JPEG data";
  if (!ok) return Failure(label, why);

  DecodedImage result;
  const bool scale = maxLargestSide > 0 && std::max(decoded.width, decoded.height) > maxLargestSide;
  if (scale) decoded = ScaleDown(decoded, maxLargestSide, stop);
  if (stop.stop_requested()) return Failure(label, kCancelled);
  // Turned after scaling: fewer pixels to move, and the largest side is the same either way.
  result.texture = std::make_shared<Texture>(orientation == 1 ? std::move(decoded) : Oriented(decoded, orientation));
  result.texture->version = 1;
  return result;
}

DecodedImage DecodeImageFile(const std::filesystem::path& file, int maxLargestSide, std::int64_t maxPixels,
                             std::stop_token stop) {
  const std::string label = file.string();
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return Failure(label, ec.message());
  if (size > kMaxFileBytes) return Failure(label, "file of " + std::to_string(size) + " bytes is too large");
  std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream in(file, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return Failure(label, "cannot read the file");
  return DecodeImageBytes(bytes, label, maxLargestSide, maxPixels, stop);
}

// ---------------------------------------------------------------------------------------
// ImageLoader

ImageLoader::ImageLoader(Decoder decoder) : decoder(std::move(decoder)) {
  if (!this->decoder) this->decoder = [](const std::filesystem::path& file, int side, std::int64_t pixels,
                                         std::stop_token stop) { return DecodeImageFile(file, side, pixels, stop); };
}

ImageLoader::~ImageLoader() {
  {
    std::lock_guard lock(mutex);
    queue.clear();
    runningStop.request_stop();
  }
  worker.request_stop();  // wakes the thread where it waits
  if (worker.joinable()) worker.join();
}

ImageLoader::Ticket ImageLoader::Load(std::filesystem::path file, int maxLargestSide, std::int64_t maxPixels) {
  std::lock_guard lock(mutex);
  const Ticket ticket = ++lastTicket;
  queue.push_back({ticket, std::move(file), maxLargestSide, maxPixels});
  if (!worker.joinable()) worker = std::jthread([this](std::stop_token quit) { Work(quit); });
  wake.notify_one();
  return ticket;
}

bool ImageLoader::PendingLocked(Ticket ticket) const {
  return running == ticket ||
         std::any_of(queue.begin(), queue.end(), [ticket](const Job& job) { return job.ticket == ticket; });
}

std::optional<DecodedImage> ImageLoader::Take(Ticket ticket) {
  std::unique_lock lock(mutex);
  if (waitForResults) finished.wait(lock, [&] { return results.contains(ticket) || !PendingLocked(ticket); });
  const auto found = results.find(ticket);
  if (found == results.end()) return std::nullopt;
  DecodedImage result = std::move(found->second);
  results.erase(found);
  return result;
}

void ImageLoader::Cancel(Ticket ticket) {
  std::lock_guard lock(mutex);
  std::erase_if(queue, [ticket](const Job& job) { return job.ticket == ticket; });
  if (running == ticket) runningStop.request_stop();
  results.erase(ticket);
}

void ImageLoader::Work(std::stop_token quit) {
  for (;;) {
    Job job;
    std::stop_token stop;
    {
      std::unique_lock lock(mutex);
      if (!wake.wait(lock, quit, [this] { return !queue.empty(); })) return;
      job = std::move(queue.front());
      queue.pop_front();
      running = job.ticket;
      runningStop = std::stop_source();
      stop = runningStop.get_token();
    }
    DecodedImage result;
    try {
      result = decoder(job.file, job.maxLargestSide, job.maxPixels, stop);
    } catch (const std::exception& e) {  // out of memory, say: that picture fails, the game goes on
      result = Failure(job.file.string(), e.what());
    }
    {
      std::lock_guard lock(mutex);
      if (!stop.stop_requested()) results[job.ticket] = std::move(result);
      running = 0;
    }
    finished.notify_all();
  }
}

}  // namespace lb
