// Writes the fuzz target's seed corpus into a folder: small PNGs and JPEGs of every colour type,
// depth, interlacing, subsampling and coding the decoder takes, drawn here from a formula. A
// tool: any library error ends it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

// Set by main from its one argument before any file is written; create joins it to each name with
// a slash.
std::string folder;

// Opens for binary writing; on failure it prints the system error with the name and exits with
// status 1, so callers never get null.
FILE* create(const std::string& name) {
    FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!file) {
        std::perror(name.c_str());
        std::exit(1);
    }
    return file;
}

// A sample of channel `c` at (x, y): gradients that differ by channel.
int sample(int x, int y, int c, int maximum) {
    // Always within 0..maximum, because the terms are non-negative and the modulo is by maximum+1.
    // For example, x=2, y=1, c=1 at maximum 15 gives 170*15/255 = 10.
    return ((x * 37 + y * 11 + c * 85) * maximum / 255) % (maximum + 1);
}

// One PNG to write; depth and colourType go straight into IHDR, so each pair must be one that PNG
// allows.
struct PngSeed {
    const char* name;
    int width;
    int height;
    int depth;
    int colourType;
    bool interlaced;
    bool transparency;  // a tRNS chunk
    bool extras;        // gAMA, pHYs and text chunks
};

void writePng(const PngSeed& seed) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    FILE* file = create(seed.name);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(seed.width),
                 static_cast<png_uint_32>(seed.height), seed.depth, seed.colourType,
                 seed.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The largest sample at this depth: depth 4 gives 15, and depth 16 gives 65535.
    const int maximum = (1 << seed.depth) - 1;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    // A palette needs one entry per index, 2^depth of them (16 at depth 4). The alphas are kept
    // only for a tRNS chunk and fall from 255 by 16 per entry.
    if (seed.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i <= maximum; ++i) {
            palette.push_back({static_cast<png_byte>(sample(i, 0, 0, 255)),
                               static_cast<png_byte>(sample(i, 0, 1, 255)),
                               static_cast<png_byte>(sample(i, 0, 2, 255))});
            alphas.push_back(static_cast<png_byte>(255 - i * 16));
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (seed.transparency) {
        png_color_16 colour{};
        // Without a palette, tRNS is a single colour key at mid-scale, for example 32767 at depth
        // 16; green and blue stay zero.
        colour.gray = colour.red = static_cast<png_uint_16>(maximum / 2);
        png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(),
                     static_cast<int>(alphas.size()), &colour);
    }
    if (seed.extras) {
        png_set_gAMA(png, info, 1 / 2.2);
        // 2835 pixels per metre is about 72 per inch.
        png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_zTXt;
        text.key = const_cast<char*>("Comment");
        text.text = const_cast<char*>("made for the fuzz target");
        png_set_text(png, info, &text, 1);
    }
    // All chunks set above must come before this call, so that they land ahead of the image data.
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(seed.height));
    for (int y = 0; y < seed.height; ++y) {
        auto& row = rows[static_cast<size_t>(y)];
        // Rows start zeroed because sub-byte samples below are ORed in.
        row.assign(png_get_rowbytes(png, info), 0);
        for (int x = 0; x < seed.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int v = sample(x, y, c, maximum);
                const int index = x * channels + c;
                if (seed.depth == 16) {
                    // 16-bit samples are stored high byte first.
                    row[static_cast<size_t>(index) * 2] = static_cast<png_byte>(v >> 8);
                    row[static_cast<size_t>(index) * 2 + 1] = static_cast<png_byte>(v & 0xFF);
                } else if (seed.depth == 8) {
                    row[static_cast<size_t>(index)] = static_cast<png_byte>(v);
                } else {
                    // Packs from the most significant bit. For example, at depth 2, sample index 5
                    // starts at bit 10, so it goes into byte 1 shifted left by 8-2-2 = 4.
                    const int bit = index * seed.depth;
                    row[static_cast<size_t>(bit / 8)] |=
                        static_cast<png_byte>(v << (8 - seed.depth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) {
        pointers.push_back(row.data());
    }
    // The rows stay alive in `rows` until here; the whole image is handed over at once, including
    // for the Adam7 seeds.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// One JPEG to write. lumaSampling holds two digits: 22 is 2x2 (4:2:0), 21 is 2x1 (4:2:2) and 11 is
// 1x1 (4:4:4). When restartRows is 0 there are no restart markers.
struct JpegSeed {
    const char* name;
    int width;
    int height;
    bool grey;
    int quality;
    int lumaSampling;  // horizontal x vertical factors of Y: 11, 21, 22
    bool progressive;
    int restartRows;
    bool arithmetic;
};

void writeJpeg(const JpegSeed& seed) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // libjpeg's standard error handler exits the process on a fatal error, so no recovery is
    // needed here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    FILE* file = create(seed.name);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(seed.width);
    info.image_height = static_cast<JDIMENSION>(seed.height);
    info.input_components = seed.grey ? 1 : 3;
    info.in_color_space = seed.grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults are chosen from in_color_space, so that must be set first, and every change
    // below must follow, or the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, seed.quality, TRUE);
    if (!seed.grey) {
        // Only Y changes; the chroma components keep their default 1x1 factors.
        info.comp_info[0].h_samp_factor = seed.lumaSampling / 10;
        info.comp_info[0].v_samp_factor = seed.lumaSampling % 10;
    }
    if (seed.progressive) {
        jpeg_simple_progression(&info);
    }
    // A value of 1 puts a restart marker after every MCU row.
    info.restart_in_rows = seed.restartRows;
    info.arith_code = seed.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    // One interleaved row, reused for every scanline.
    std::vector<JSAMPLE> row(static_cast<size_t>(seed.width * info.input_components));
    // jpeg_write_scanlines advances next_scanline, which ends the loop and supplies y.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < seed.width; ++x) {
            for (int c = 0; c < info.input_components; ++c) {
                row[static_cast<size_t>(x * info.input_components + c)] =
                    static_cast<JSAMPLE>(sample(x, y, c, 255));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the stream into the file, so the file is closed only afterwards.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

}  // namespace

// Needs exactly one argument, the folder, which must already exist because create does not make
// it. Otherwise it returns status 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    folder = argv[1];
    const PngSeed pngs[] = {
        {"grey1.png", 13, 7, 1, PNG_COLOR_TYPE_GRAY, false, false, false},
        {"grey8-interlaced.png", 9, 9, 8, PNG_COLOR_TYPE_GRAY, true, false, false},
        {"grey16-transparent.png", 4, 4, 16, PNG_COLOR_TYPE_GRAY, false, true, false},
        {"grey-alpha8.png", 5, 4, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, false, false},
        {"rgb8-interlaced.png", 17, 11, 8, PNG_COLOR_TYPE_RGB, true, false, true},
        {"rgb16.png", 3, 3, 16, PNG_COLOR_TYPE_RGB, false, true, false},
        {"palette4-transparent.png", 6, 5, 4, PNG_COLOR_TYPE_PALETTE, false, true, false},
        {"palette2-interlaced.png", 10, 3, 2, PNG_COLOR_TYPE_PALETTE, true, false, false},
        {"rgba8.png", 8, 8, 8, PNG_COLOR_TYPE_RGBA, false, false, true},
        {"rgba16.png", 2, 3, 16, PNG_COLOR_TYPE_RGBA, false, false, false},
    };
    for (const auto& seed : pngs) {
        writePng(seed);
    }
    const JpegSeed jpegs[] = {
        {"baseline-420.jpg", 24, 16, false, 75, 22, false, 0, false},
        {"baseline-444.jpg", 16, 16, false, 95, 11, false, 0, false},
        {"baseline-422-odd.jpg", 13, 9, false, 60, 21, false, 0, false},
        {"grey.jpg", 16, 8, true, 80, 11, false, 0, false},
        {"progressive-420.jpg", 24, 24, false, 75, 22, true, 0, false},
        {"progressive-grey.jpg", 11, 7, true, 90, 11, true, 0, false},
        {"restarts.jpg", 16, 32, false, 70, 22, false, 1, false},
        {"arithmetic.jpg", 16, 16, false, 75, 22, false, 0, true},
        {"arithmetic-progressive.jpg", 16, 16, false, 75, 11, true, 0, true},
    };
    for (const auto& seed : jpegs) {
        writeJpeg(seed);
    }
    return 0;
}
