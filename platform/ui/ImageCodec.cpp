#include "platform/ui/ImageCodec.h"

// Both libraries report errors by longjmp back to a setjmp. The rules that keep that sound here:
// each function that calls setjmp holds only trivially destructible locals and reads none of them
// after the jump; the callbacks that libpng and libjpeg call (and so may jump out of) hold none
// either; everything with a destructor (the library structures' owners, the pixel and byte
// vectors) lives in the caller's frame, which a jump never skips; no C++ exception crosses the
// libraries' C frames (the output callbacks catch bad_alloc and report it as a library error).
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace ui::codec {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool withinBudget(std::uint64_t width, std::uint64_t height) {
    return width <= kMaximumSide && height <= kMaximumSide && width * height <= kMaximumPixels;
}

// What a caller wants of a picture: no more than covering needs, or (fitting) a picture over the
// budget reduced to fit it.
struct Wanted {
    std::optional<Cover> cover;
    bool fit = false;
};

// The size to decode a picture of `full` at, or none when it is over the budget: a picture held
// whole must be within it; one read row by row into a smaller one (when fitting), only the result,
// its own sides within kMaximumSide.
std::optional<PixelSize> decodedSize(PixelSize full, const Wanted& wanted, bool rowByRow) {
    if (withinBudget(full.width, full.height)) {
        return wanted.cover ? reducedSize(full, *wanted.cover) : full;
    }
    if (!wanted.fit || !rowByRow || full.width > kMaximumSide || full.height > kMaximumSide) {
        return std::nullopt;
    }
    return fittedSize(full);
}

bool append(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, size_t size) noexcept {
    try {
        out.insert(out.end(), bytes, bytes + size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// One RGBA pixel laid over white.
std::uint8_t overWhite(std::uint8_t channel, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Shrinks a picture fed row by row, top to bottom, to a smaller size: each pixel of the result is
// the average of the source pixels that fall on it. Lives in the decoders' callers' frames (see
// the rules above); start() sizes everything before the first row.
class Reducer {
  public:
    // `from` and `to` are non-empty and `to` is nowhere larger than `from`.
    void start(PixelSize from, PixelSize to, Bitmap& out, bool wholePicture) {
        from_ = from;
        to_ = to;
        out_ = &out;
        widthOf_.assign(to.width, 0);
        for (std::uint32_t x = 0; x < from.width; ++x) {
            ++widthOf_[static_cast<std::uint32_t>(std::uint64_t{x} * to.width / from.width)];
        }
        columns_.assign(size_t{from.width} * 4, 0);
        rows_.resize(size_t{from.width} * 4 * (wholePicture ? from.height : 1));
        out.rgba.assign(size_t{to.width} * to.height * 4, 0);
        row_ = 0;
        rowsIn_ = 0;
    }
    // Room for one source row, or the whole picture when started so.
    std::uint8_t* rows() { return rows_.data(); }

    void add(const std::uint8_t* rgba) {
        const auto target = targetRow(row_);
        // Each source column first sums the rows of the result's row: one pass over the row
        // that the compiler vectorizes. A column's sum is at most the picture's height in
        // bytes, and its height is at most kMaximumPixels (within the budget) or kMaximumSide
        // (read row by row).
        static_assert(std::max<std::uint64_t>(kMaximumPixels, kMaximumSide) * 255 <= UINT32_MAX);
        std::uint32_t* column = columns_.data();
        const size_t bytes = columns_.size();
        for (size_t i = 0; i < bytes; ++i) {
            column[i] += rgba[i];
        }
        ++rowsIn_;
        ++row_;
        if (row_ == from_.height || targetRow(row_) != target) {
            emit(target);
        }
    }

  private:
    std::uint32_t targetRow(std::uint32_t row) const {
        return static_cast<std::uint32_t>(std::uint64_t{row} * to_.height / from_.height);
    }
    // Sums each result column's run of source columns and writes the result's row.
    void emit(std::uint32_t target) {
        std::uint8_t* out = out_->rgba.data() + size_t{target} * to_.width * 4;
        const std::uint32_t* column = columns_.data();
        for (std::uint32_t x = 0; x < to_.width; ++x) {
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (std::uint32_t k = widthOf_[x]; k > 0; --k, column += 4) {
                for (int c = 0; c < 4; ++c) {
                    sum[c] += column[c];
                }
            }
            const std::uint64_t count = std::uint64_t{widthOf_[x]} * rowsIn_;
            for (int c = 0; c < 4; ++c) {
                out[size_t{x} * 4 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            }
        }
        std::fill(columns_.begin(), columns_.end(), 0);
        rowsIn_ = 0;
    }

    PixelSize from_;
    PixelSize to_;
    Bitmap* out_ = nullptr;
    std::vector<std::uint32_t> widthOf_;  // source columns on each of the result's
    std::vector<std::uint32_t> columns_;  // each source channel's sum over the rows taken
    std::vector<std::uint8_t> rows_;
    std::uint32_t row_ = 0;     // source rows fed so far
    std::uint32_t rowsIn_ = 0;  // of them, those in the result's row being summed
};

// ---- PNG ----

struct PngInput {
    const std::uint8_t* data;
    size_t size;
    size_t offset;
};

void readPngBytes(png_structp png, png_bytep out, size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (length > input->size - input->offset) {
        png_error(png, "truncated");
    }
    std::memcpy(out, input->data + input->offset, length);
    input->offset += length;
}

void writePngBytes(png_structp png, png_bytep bytes, size_t length) {
    if (!append(*static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png)), bytes, length)) {
        png_error(png, "out of memory");
    }
}

void flushPng(png_structp) {}

// Quiet: a refused picture is an answer, not something to print.
[[noreturn]] void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

class PngReader {
  public:
    PngReader()
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning)) {
        if (png_) {
            info_ = png_create_info_struct(png_);
        }
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool ready() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

class PngWriter {
  public:
    PngWriter()
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning)) {
        if (png_) {
            info_ = png_create_info_struct(png_);
        }
    }
    ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    bool ready() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// What a read takes from a picture: its header alone (the size), or its pixels too.
enum class Read { Header, Pixels };

// A picture's sizes without pixels, as read from its header.
void headerOnly(PixelSize full, Bitmap& out) {
    out.width = out.fullWidth = static_cast<int>(full.width);
    out.height = out.fullHeight = static_cast<int>(full.height);
}

Refusal readPng(png_structp png, png_infop info, PngInput& input, const Wanted& wanted, Read read,
                Reducer& reducer, Bitmap& out) {
    if (setjmp(png_jmpbuf(png))) {
        return Refusal::Damaged;
    }
    png_set_read_fn(png, &input, readPngBytes);
    // Only the pixels and their transparency matter here. Left to libpng, an ancillary chunk
    // (text, colour profile) gets a buffer of the size it claims, up to 2 GiB, before a byte
    // of it is read: skip them all unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Nearly every mutated input would stop at a checksum: the fuzz target checks what lies past.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    // The budget below decides and says so, rather than libpng's side limit; nothing grows with
    // the size before it.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const PixelSize full{width, height};
    // An interlaced picture is whole only after its last pass: it is held whole.
    const auto fitted =
        decodedSize(full, wanted, png_get_interlace_type(png, info) == PNG_INTERLACE_NONE);
    if (!fitted) {
        return Refusal::TooLarge;
    }
    if (read == Read::Header) {
        headerOnly({width, height}, out);
        return Refusal::None;
    }
    // Every colour type and depth becomes 8-bit RGBA.
    png_set_expand(png);  // palettes, grey under 8 bits, transparency chunks
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t stride = size_t{width} * 4;
    if (png_get_rowbytes(png, info) != stride) {
        return Refusal::Damaged;
    }
    const PixelSize size = *fitted;
    std::uint8_t* pixels = nullptr;
    if (size == full) {
        out.rgba.resize(stride * height);
        pixels = out.rgba.data();
    } else {
        // An interlaced picture is whole only after its last pass.
        reducer.start(full, size, out, passes > 1);
        pixels = reducer.rows();
    }
    // An interlaced picture's passes each fill their own pixels of the same rows.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (size == full || passes > 1) {
                png_read_row(png, pixels + y * stride, nullptr);
            } else {
                png_read_row(png, pixels, nullptr);
                reducer.add(pixels);
            }
        }
    }
    if (size != full && passes > 1) {
        for (png_uint_32 y = 0; y < height; ++y) {
            reducer.add(pixels + y * stride);
        }
    }
    // The rest of the file must be sound too: a truncated file is not taken for a whole one.
    png_read_end(png, nullptr);
    out.width = static_cast<int>(size.width);
    out.height = static_cast<int>(size.height);
    out.fullWidth = static_cast<int>(width);
    out.fullHeight = static_cast<int>(height);
    return Refusal::None;
}

Refusal decodePng(std::span<const std::uint8_t> data, const Wanted& wanted, Read read,
                  Bitmap& out) {
    PngReader reader;
    if (!reader.ready()) {
        return Refusal::Damaged;
    }
    PngInput input{data.data(), data.size(), 0};
    Reducer reducer;
    return readPng(reader.png(), reader.info(), input, wanted, read, reducer, out);
}

bool writePng(png_structp png, png_infop info, int width, int height, const std::uint8_t* rgba,
              std::vector<std::uint8_t>& out) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, &out, writePngBytes, flushPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgba + static_cast<size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    return true;
}

// ---- JPEG ----

// libjpeg hands the error manager back; the jump target travels with it.
struct JpegErrors {
    jpeg_error_mgr manager;  // first, so that a pointer to it is a pointer to the whole
    std::jmp_buf jump;
};

[[noreturn]] void jpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// libjpeg warns of corrupt data (a truncated file, a broken scan) and goes on, making up the
// missing pixels: a picture from outside that warns is refused instead.
void jpegDecodeMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        jpegError(cinfo);
    }
}

void jpegQuiet(j_common_ptr) {}

void jpegScanLimit(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaximumJpegScans) {
        jpegError(cinfo);
    }
}

// Zeroed, so that destroying is sound even when creating failed half way.
struct JpegDecoder {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};

    JpegDecoder() = default;
    ~JpegDecoder() { jpeg_destroy_decompress(&info); }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
};

// The decoder's own reduction (1/2, 1/4 or 1/8) that still covers `size`.
unsigned jpegScaleDenominator(PixelSize full, PixelSize size) {
    for (unsigned denominator : {8u, 4u, 2u}) {
        if ((full.width + denominator - 1) / denominator >= size.width &&
            (full.height + denominator - 1) / denominator >= size.height) {
            return denominator;
        }
    }
    return 1;
}

Refusal readJpeg(JpegDecoder& decoder, std::span<const std::uint8_t> data, const Wanted& wanted,
                 Read read, Reducer& reducer, Bitmap& out) {
    jpeg_decompress_struct& info = decoder.info;
    info.err = jpeg_std_error(&decoder.errors.manager);
    decoder.errors.manager.error_exit = jpegError;
    decoder.errors.manager.emit_message = jpegDecodeMessage;
    if (setjmp(decoder.errors.jump)) {
        return Refusal::Damaged;
    }
    jpeg_create_decompress(&info);
    // Coefficients of a progressive picture within the budget (2 bytes a sample, 3 samples a
    // pixel) and working rows; the pixels themselves are ours.
    info.mem->max_memory_to_use = static_cast<long>(kMaximumPixels * 8);
    decoder.progress.progress_monitor = jpegScanLimit;
    info.progress = &decoder.progress;
    jpeg_mem_src(&info, data.data(), data.size());
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        return Refusal::Damaged;
    }
    const PixelSize full{info.image_width, info.image_height};
    // A progressive picture's coefficients are all held until its last scan.
    const auto fitted = decodedSize(full, wanted, !jpeg_has_multiple_scans(&info));
    if (!fitted) {
        return Refusal::TooLarge;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        return Refusal::Unsupported;
    }
    if (read == Read::Header) {
        headerOnly({info.image_width, info.image_height}, out);
        return Refusal::None;
    }
    info.out_color_space = JCS_EXT_RGBA;
    const PixelSize size = *fitted;
    const unsigned denominator = jpegScaleDenominator(full, size);
    info.scale_num = 1;
    info.scale_denom = denominator;
    jpeg_start_decompress(&info);
    const PixelSize scaled{(full.width + denominator - 1) / denominator,
                           (full.height + denominator - 1) / denominator};
    if (info.output_components != 4 || info.output_width != scaled.width ||
        info.output_height != scaled.height) {
        return Refusal::Damaged;
    }
    const size_t stride = size_t{info.output_width} * 4;
    const bool reduce = scaled != size;
    if (reduce) {
        reducer.start(scaled, size, out, false);
    } else {
        out.rgba.resize(stride * info.output_height);
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            reduce ? reducer.rows() : out.rgba.data() + size_t{info.output_scanline} * stride;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            return Refusal::Damaged;
        }
        if (reduce) {
            reducer.add(row);
        }
    }
    jpeg_finish_decompress(&info);
    out.width = static_cast<int>(size.width);
    out.height = static_cast<int>(size.height);
    out.fullWidth = static_cast<int>(full.width);
    out.fullHeight = static_cast<int>(full.height);
    return Refusal::None;
}

Refusal decodeJpeg(std::span<const std::uint8_t> data, const Wanted& wanted, Read read,
                   Bitmap& out) {
    JpegDecoder decoder;
    Reducer reducer;
    return readJpeg(decoder, data, wanted, read, reducer, out);
}

// Appends the compressed bytes to a vector through a buffer of its own.
struct JpegSink {
    jpeg_destination_mgr manager;  // first, as libjpeg hands it back
    std::vector<std::uint8_t>* out;
    JOCTET buffer[16384];
};

JpegSink* sinkOf(j_compress_ptr cinfo) {
    return reinterpret_cast<JpegSink*>(cinfo->dest);
}

void startSink(j_compress_ptr cinfo) {
    JpegSink* sink = sinkOf(cinfo);
    sink->manager.next_output_byte = sink->buffer;
    sink->manager.free_in_buffer = sizeof sink->buffer;
}

// Called when the whole buffer is full, whatever free_in_buffer says.
boolean emptySink(j_compress_ptr cinfo) {
    JpegSink* sink = sinkOf(cinfo);
    if (!append(*sink->out, sink->buffer, sizeof sink->buffer)) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    startSink(cinfo);
    return TRUE;
}

void finishSink(j_compress_ptr cinfo) {
    JpegSink* sink = sinkOf(cinfo);
    if (!append(*sink->out, sink->buffer, sizeof sink->buffer - sink->manager.free_in_buffer)) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
}

struct JpegEncoder {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    JpegSink sink{};

    JpegEncoder() = default;
    ~JpegEncoder() { jpeg_destroy_compress(&info); }
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;
};

// `row` has room for one row of RGB.
bool writeJpeg(JpegEncoder& encoder, int width, int height, const std::uint8_t* rgba, int quality,
               std::uint8_t* row, std::vector<std::uint8_t>& out) {
    jpeg_compress_struct& info = encoder.info;
    info.err = jpeg_std_error(&encoder.errors.manager);
    encoder.errors.manager.error_exit = jpegError;
    encoder.errors.manager.output_message = jpegQuiet;
    if (setjmp(encoder.errors.jump)) {
        return false;
    }
    jpeg_create_compress(&info);
    encoder.sink.manager.init_destination = startSink;
    encoder.sink.manager.empty_output_buffer = emptySink;
    encoder.sink.manager.term_destination = finishSink;
    encoder.sink.out = &out;
    info.dest = &encoder.sink.manager;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (quality > 90) {
        // Full resolution for the colours too: at the top qualities the halved colours would
        // cost more than the rest of the compression saves.
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * 4;
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* in = rgba + size_t{info.next_scanline} * stride;
        for (int x = 0; x < width; ++x, in += 4) {
            for (int c = 0; c < 3; ++c) {
                row[x * 3 + c] = overWhite(in[c], in[3]);
            }
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

bool encodable(int width, int height, std::span<const std::uint8_t> rgba) {
    return width > 0 && height > 0 &&
           rgba.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

}  // namespace

Format formatOf(std::span<const std::uint8_t> data) {
    if (data.size() >= sizeof kPngSignature &&
        std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0) {
        return Format::Png;
    }
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        return Format::Jpeg;
    }
    return Format::Unknown;
}

PixelSize reducedSize(PixelSize full, Cover cover) {
    if (full.width == 0 || full.height == 0 || (cover.width == 0 && cover.height == 0)) {
        return full;
    }
    const double factor = std::max(static_cast<double>(cover.width) / full.width,
                                   static_cast<double>(cover.height) / full.height);
    if (factor >= 1) {
        return full;
    }
    auto side = [factor](std::uint32_t length) {
        return std::clamp(static_cast<std::uint32_t>(std::ceil(length * factor)), 1u, length);
    };
    return {side(full.width), side(full.height)};
}

PixelSize fittedSize(PixelSize full) {
    const double pixels = static_cast<double>(full.width) * full.height;
    if (pixels <= static_cast<double>(kMaximumPixels)) {
        return full;
    }
    const double factor = std::sqrt(static_cast<double>(kMaximumPixels) / pixels);
    auto side = [factor](std::uint32_t length) {
        return std::clamp(static_cast<std::uint32_t>(std::floor(length * factor)), 1u, length);
    };
    PixelSize size{side(full.width), side(full.height)};
    // Rounding may leave a pixel row or column too many.
    while (std::uint64_t{size.width} * size.height > kMaximumPixels) {
        (size.width >= size.height ? size.width : size.height) -= 1;
    }
    return size;
}

namespace {

Decoded decodeAs(std::span<const std::uint8_t> data, const Wanted& wanted, Read read) {
    Decoded result;
    try {
        switch (formatOf(data)) {
            case Format::Png:
                result.refusal = decodePng(data, wanted, read, result.bitmap);
                break;
            case Format::Jpeg:
                result.refusal = decodeJpeg(data, wanted, read, result.bitmap);
                break;
            case Format::Unknown:
                result.refusal = Refusal::Unsupported;
                break;
        }
    } catch (const std::bad_alloc&) {
        // The pixels of a picture within the budget could not be had.
        result.refusal = Refusal::TooLarge;
    }
    if (result.refusal != Refusal::None) {
        result.bitmap = {};
    }
    return result;
}

}  // namespace

Decoded decode(std::span<const std::uint8_t> data, std::optional<Cover> cover) {
    return decodeAs(data, {cover, false}, Read::Pixels);
}

Decoded decodeFitting(std::span<const std::uint8_t> data) {
    return decodeAs(data, {std::nullopt, true}, Read::Pixels);
}

Decoded readHeader(std::span<const std::uint8_t> data) {
    return decodeAs(data, {std::nullopt, false}, Read::Header);
}

std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> rgba) {
    std::vector<std::uint8_t> out;
    if (!encodable(width, height, rgba)) {
        return out;
    }
    PngWriter writer;
    if (!writer.ready() ||
        !writePng(writer.png(), writer.info(), width, height, rgba.data(), out)) {
        out.clear();
    }
    return out;
}

std::vector<std::uint8_t> encodeJpeg(int width, int height, std::span<const std::uint8_t> rgba,
                                     int quality) {
    std::vector<std::uint8_t> out;
    if (!encodable(width, height, rgba)) {
        return out;
    }
    std::vector<std::uint8_t> row(static_cast<size_t>(width) * 3);
    JpegEncoder encoder;
    if (!writeJpeg(encoder, width, height, rgba.data(), std::clamp(quality, 1, 100), row.data(),
                   out)) {
        out.clear();
    }
    return out;
}

}  // namespace ui::codec
