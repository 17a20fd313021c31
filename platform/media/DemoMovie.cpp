/*
 * Generates a synthetic test movie with FFmpeg. Each picture shows scrolling colour bars, a white
 * square sliding back and forth, and a top strip spelling the picture index in 12 binary blocks,
 * with an optional stereo sine tone. writeDemoMovie checks the parameters and runs a DemoWriter.
 * The writer creates the output, opens encoders and streams, writes the header, interleaves
 * pictures and sound by time, drains the encoders and writes the trailer, stopping at the first
 * failure. demoFrameNumber reads the index back from a decoded picture's strip.
 */
#include "platform/media/DemoMovie.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/media/Ffmpeg.h"

namespace media {

namespace {

constexpr int kSampleRate = 44100;
// Sound is encoded in chunks of this many samples; the last chunk holds whatever remains.
constexpr int kSamplesPerFrame = 1024;
// Only the low 12 bits of the picture index are drawn, so the counter repeats every 4096 pictures.
constexpr int kCounterBits = 12;
constexpr double kToneLevel = 0.25;

struct Rgb {
    int r, g, b;
};
struct Yuv {
    uint8_t y, u, v;
};

// 75% colour bars, left to right, then the white and black of the square and the counter.
constexpr std::array<Rgb, 10> kPalette = {{{191, 191, 191},
                                           {191, 191, 0},
                                           {0, 191, 191},
                                           {0, 191, 0},
                                           {191, 0, 191},
                                           {191, 0, 0},
                                           {0, 0, 191},
                                           {0, 0, 0},
                                           {235, 235, 235},
                                           {16, 16, 16}}};
constexpr int kBarCount = 8;
constexpr int kWhite = 8;
constexpr int kBlack = 9;

// Rounds to nearest before clamping, so 255.6 becomes 255 and -0.4 becomes 0.
uint8_t clamped(double value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// BT.601: studio range for the H.264 and MPEG-4 encoders, full range for Motion JPEG.
Yuv yuvOf(Rgb c, bool fullRange) {
    // Full range puts black at Y 0 with both chroma values at 128.
    if (fullRange) {
        return {clamped(0.299 * c.r + 0.587 * c.g + 0.114 * c.b),
                clamped(128 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b),
                clamped(128 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b)};
    }
    // Studio range puts black at Y 16, and the 235 white at 16 + 219 × 235 / 255 ≈ 217.8, so 218.
    return {clamped(16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255),
            clamped(128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255),
            clamped(128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255)};
}

// One eighth of the height rounded down to an even count, at least 2: 60 rows for a 480-row
// picture. Being even keeps the strip on whole 2×2 chroma blocks.
int counterHeight(int height) {
    return std::max(2, (height / 8) & ~1);
}

// The palette entry of pixel (x, y) of picture `index`.
int patternAt(int x, int y, int index, const DemoMovieParameters& demo) {
    const int w = demo.width;
    const int h = demo.height;
    // The counter strip covers everything, then the square covers the bars.
    if (y < counterHeight(h)) {
        // Bit 0, the most significant, is leftmost: at width 640 each block is about 53 pixels, x
        // 0 to 53 being bit 0.
        const int bit = x * kCounterBits / w;
        return ((index >> (kCounterBits - 1 - bit)) & 1) ? kWhite : kBlack;
    }
    // For 480 rows the square is 120 pixels on a side and its top row is 480 − 120 − 30 = 330.
    const int side = std::max(2, (h / 4) & ~1);
    const int top = h - side - h / 16;
    if (y >= top && y < top + side) {
        // Across and back once every two seconds.
        const int travel = std::max(1, w - side);
        // step moves travel pixels per second and phase folds it into a triangle wave. At 30
        // pictures a second with travel 520, picture 45 gives step 780, past travel, so left is
        // 1040 − 780 = 260.
        const int step = index * 2 * travel / (2 * demo.frameRate);
        const int phase = step % (2 * travel);
        const int left = phase < travel ? phase : 2 * travel - phase;
        if (x >= left && x < left + side) {
            return kWhite;
        }
    }
    // The bars scroll by one full width every two seconds.
    const int shift = static_cast<int>(static_cast<long>(index) * w / (2 * demo.frameRate) % w);
    return (x + shift) % w * kBarCount / w;
}

void drawPicture(AVFrame* frame, int index, const DemoMovieParameters& demo, bool fullRange) {
    // The palette is converted once per picture. Luma is written for every pixel, while each 2×2
    // block's chroma takes its top-left pixel's colour, as the 4:2:0 planes hold one sample per
    // block.
    std::array<Yuv, kPalette.size()> palette{};
    for (size_t i = 0; i < kPalette.size(); ++i) {
        palette[i] = yuvOf(kPalette[i], fullRange);
    }
    for (int y = 0; y < demo.height; ++y) {
        // Rows are stepped by linesize, which may exceed the width.
        uint8_t* luma = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < demo.width; ++x) {
            const Yuv c = palette[static_cast<size_t>(patternAt(x, y, index, demo))];
            luma[x] = c.y;
            if (x % 2 == 0 && y % 2 == 0) {
                frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = c.u;
                frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = c.v;
            }
        }
    }
}

struct Container {
    const char* name;
    const char* options;  // muxer options
};

// MP4's faststart moves the index ahead of the media data; a value outside the enumeration falls
// back to MP4 without options.
Container containerOf(DemoFormat format) {
    switch (format) {
        case DemoFormat::Mp4:
            return {"mp4", "movflags=+faststart"};
        case DemoFormat::Matroska:
            return {"matroska", ""};
        case DemoFormat::CameraAvi:
            return {"avi", ""};
    }
    return {"mp4", ""};
}

class DemoWriter {
  public:
    explicit DemoWriter(const DemoMovieParameters& demo) : demo_(demo) {}

    // Each step runs only if the previous one succeeded. The audio stream is opened only for a
    // positive tone, and every stream is added before the header is written.
    bool write(const std::filesystem::path& path) {
        const Container container = containerOf(demo_.format);
        output_ = ff::createOutput(path, container.name, error_);
        return output_ && openVideo() && (demo_.toneHz <= 0 || openAudio()) &&
               writeHeader(container) && writeStreams() &&
               check(ff::av_write_trailer(output_.get()), "finishing the file");
    }
    const std::string& error() const { return error_; }

  private:
    // FFmpeg reports errors as negative codes; since the chain stops at the first failure, error_
    // keeps that failure's text.
    bool check(int code, const char* what) {
        if (code < 0) {
            error_ = std::string(what) + ": " + ff::errorText(code);
            return false;
        }
        return true;
    }
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    bool camera() const { return demo_.format == DemoFormat::CameraAvi; }

    // Called before avcodec_open2 so the flags take effect; a global header is asked for when the
    // container's format sets AVFMT_GLOBALHEADER.
    void prepare(AVCodecContext* encoder) const {
        encoder->flags |= AV_CODEC_FLAG_BITEXACT;
        // One thread: the same bytes every time.
        encoder->thread_count = 1;
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) {
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
    }

    bool openVideo() {
        const AVCodec* codec = nullptr;
        // Camera movies use Motion JPEG; otherwise libx264 is preferred and MPEG-4 is used when
        // libx264 is not found.
        if (camera()) {
            codec = ff::avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        } else {
            codec = ff::avcodec_find_encoder_by_name("libx264");
            if (!codec) {
                codec = ff::avcodec_find_encoder(AV_CODEC_ID_MPEG4);
            }
        }
        if (!codec) {
            return fail("no video encoder for the demo movie");
        }
        video_.reset(ff::avcodec_alloc_context3(codec));
        AVCodecContext* v = video_.get();
        v->width = demo_.width;
        v->height = demo_.height;
        // With a time base of one over the frame rate, a picture's pts is just its index.
        v->time_base = {1, demo_.frameRate};
        v->framerate = {demo_.frameRate, 1};
        v->gop_size = demo_.frameRate;  // a key frame every second
        v->sample_aspect_ratio = {1, 1};
        prepare(v);
        if (camera()) {
            v->pix_fmt = AV_PIX_FMT_YUVJ420P;
            v->color_range = AVCOL_RANGE_JPEG;
            v->flags |= AV_CODEC_FLAG_QSCALE;
            // QSCALE with global_quality of four lambda units fixes the quantiser at 4 rather than
            // aiming at a bit rate.
            v->global_quality = FF_QP2LAMBDA * 4;
        } else {
            v->pix_fmt = AV_PIX_FMT_YUV420P;
            v->color_range = AVCOL_RANGE_MPEG;
            if (codec->id == AV_CODEC_ID_H264) {
                ff::av_opt_set(v->priv_data, "preset", "veryfast", 0);
            } else {
                v->bit_rate = 800'000;
            }
        }
        if (!check(ff::avcodec_open2(v, codec, nullptr), "opening the video encoder")) {
            return false;
        }
        videoStream_ = ff::avformat_new_stream(output_.get(), nullptr);
        videoStream_->time_base = v->time_base;
        videoStream_->avg_frame_rate = v->framerate;
        if (demo_.rotation != 0) {
            // The turn is stored as a nine-value display matrix in the stream's side data; the
            // pixels themselves are drawn unturned.
            auto* matrix = reinterpret_cast<int32_t*>(ff::av_stream_new_side_data(
                videoStream_, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            if (!matrix) {
                return fail("out of memory");
            }
            ff::av_display_rotation_set(matrix, demo_.rotation);  // clockwise
        }
        return check(ff::avcodec_parameters_from_context(videoStream_->codecpar, v),
                     "video stream");
    }

    bool openAudio() {
        // Camera movies carry interleaved 16-bit PCM, the others planar-float AAC at 96 kbit/s;
        // both are stereo at 44.1 kHz with pts counted in samples.
        const AVCodec* codec =
            ff::avcodec_find_encoder(camera() ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC);
        if (!codec) {
            return fail("no audio encoder for the demo movie");
        }
        audio_.reset(ff::avcodec_alloc_context3(codec));
        AVCodecContext* a = audio_.get();
        a->sample_rate = kSampleRate;
        a->time_base = {1, kSampleRate};
        a->sample_fmt = camera() ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
        ff::av_channel_layout_default(&a->ch_layout, 2);
        if (!camera()) {
            a->bit_rate = 96'000;
        }
        prepare(a);
        if (!check(ff::avcodec_open2(a, codec, nullptr), "opening the audio encoder")) {
            return false;
        }
        audioStream_ = ff::avformat_new_stream(output_.get(), nullptr);
        audioStream_->time_base = a->time_base;
        return check(ff::avcodec_parameters_from_context(audioStream_->codecpar, a),
                     "audio stream");
    }

    bool writeHeader(const Container& container) {
        AVDictionary* options = nullptr;
        // The option string is parsed as key=value pairs separated by colons; the dictionary is
        // freed whether or not the header write succeeded.
        ff::av_dict_parse_string(&options, container.options, "=", ":", 0);
        const int code = ff::avformat_write_header(output_.get(), &options);
        ff::av_dict_free(&options);
        return check(code, "writing the header");
    }

    bool writePicture(int index) {
        ff::Frame frame = ff::makeFrame();
        frame->format = video_->pix_fmt;
        frame->width = demo_.width;
        frame->height = demo_.height;
        if (!check(ff::av_frame_get_buffer(frame.get(), 0), "a picture")) {
            return false;
        }
        drawPicture(frame.get(), index, demo_, camera());
        // pts is the picture index, in the 1/frameRate time base set in openVideo.
        frame->pts = index;
        return check(ff::encodeAndWrite(video_.get(), frame.get(), output_.get(), videoStream_),
                     "encoding a picture");
    }

    bool writeSound(int64_t first, int count) {
        ff::Frame frame = ff::makeFrame();
        frame->format = audio_->sample_fmt;
        frame->sample_rate = kSampleRate;
        frame->nb_samples = count;
        ff::av_channel_layout_copy(&frame->ch_layout, &audio_->ch_layout);
        if (!check(ff::av_frame_get_buffer(frame.get(), 0), "sound")) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            // Time comes from the absolute sample index, so the sine continues unbroken from one
            // chunk to the next.
            const double t = static_cast<double>(first + i) / kSampleRate;
            const double value = kToneLevel * std::sin(2 * std::numbers::pi * demo_.toneHz * t);
            if (camera()) {
                // A level of 0.25 gives peaks near 8192; camera samples are interleaved left then
                // right, the others fill one plane per channel.
                const auto sample = static_cast<int16_t>(std::lround(value * 32767));
                auto* interleaved = reinterpret_cast<int16_t*>(frame->data[0]);
                interleaved[2 * i] = sample;
                interleaved[2 * i + 1] = sample;
            } else {
                reinterpret_cast<float*>(frame->data[0])[i] = static_cast<float>(value);
                reinterpret_cast<float*>(frame->data[1])[i] = static_cast<float>(value);
            }
        }
        frame->pts = first;
        return check(ff::encodeAndWrite(audio_.get(), frame.get(), output_.get(), audioStream_),
                     "encoding sound");
    }

    // Pictures and sound in the order of their times, then both encoders drained.
    bool writeStreams() {
        // At least one picture is written even when seconds × frameRate rounds to zero; samples
        // stay zero when no audio encoder was opened.
        const int pictures =
            std::max(1, static_cast<int>(std::lround(demo_.seconds * demo_.frameRate)));
        const int64_t samples = audio_ ? std::llround(demo_.seconds * kSampleRate) : 0;
        int picture = 0;
        int64_t sample = 0;
        while (picture < pictures || sample < samples) {
            const double pictureTime = static_cast<double>(picture) / demo_.frameRate;
            const double soundTime = static_cast<double>(sample) / kSampleRate;
            // A picture wins ties. At 30 pictures a second: picture 0 at time 0, then sound from
            // samples 0 and 1024 (0.023 s), then picture 1 at 0.033 s before sound from 2048
            // (0.046 s).
            if (picture < pictures && (sample >= samples || pictureTime <= soundTime)) {
                if (!writePicture(picture++)) {
                    return false;
                }
            } else {
                // The final chunk holds only the samples left, so it can be shorter than
                // kSamplesPerFrame.
                const int count =
                    static_cast<int>(std::min<int64_t>(kSamplesPerFrame, samples - sample));
                if (!writeSound(sample, count)) {
                    return false;
                }
                sample += count;
            }
        }
        // A null frame drains the packets each encoder still holds.
        if (!check(ff::encodeAndWrite(video_.get(), nullptr, output_.get(), videoStream_),
                   "finishing the pictures")) {
            return false;
        }
        return !audio_ ||
               check(ff::encodeAndWrite(audio_.get(), nullptr, output_.get(), audioStream_),
                     "finishing the sound");
    }

    DemoMovieParameters demo_;
    std::string error_;
    ff::Output output_;
    ff::Codec video_;
    ff::Codec audio_;
    // Both streams belong to the output context rather than to this class.
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
};

}  // namespace

bool writeDemoMovie(const std::filesystem::path& path, const DemoMovieParameters& demo,
                    std::string* error) {
    auto refuse = [&](const char* why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    // Even sizes keep whole 2×2 chroma blocks in the 4:2:0 pictures.
    if (demo.width < 16 || demo.height < 16 || demo.width % 2 || demo.height % 2 ||
        demo.width > 4096 || demo.height > 4096) {
        return refuse("the picture size must be even, from 16 to 4096");
    }
    // Tests written as !(x > 0) also reject NaN.
    if (demo.frameRate < 1 || demo.frameRate > 120 || !(demo.seconds > 0) || demo.seconds > 3600) {
        return refuse("the frame rate must be 1 to 120 and the length up to an hour");
    }
    // The tone must stay below 22050 Hz, half the sample rate.
    if (!(demo.toneHz >= 0) || demo.toneHz >= kSampleRate / 2.0) {
        return refuse("the tone must lie below half the sample rate");
    }
    // Only 0, 90, 180 or 270 degrees are accepted, and a non-zero turn only for MP4.
    if (demo.rotation % 90 != 0 || demo.rotation < 0 || demo.rotation >= 360 ||
        (demo.rotation != 0 && demo.format != DemoFormat::Mp4)) {
        return refuse("a turn of 90, 180 or 270 degrees is written into MP4 movies only");
    }
    DemoWriter writer(demo);
    std::error_code ignored;
    // An existing file is removed first, and a partly written one after a failure; errors from
    // removing are ignored.
    std::filesystem::remove(path, ignored);
    if (!writer.write(path)) {
        std::filesystem::remove(path, ignored);
        if (error) {
            *error = writer.error();
        }
        return false;
    }
    return true;
}

std::optional<int> demoFrameNumber(const FrameImage& image) {
    // At least one pixel per bit across, and 16 rows, are needed.
    if (image.width < kCounterBits || image.height < 16) {
        return std::nullopt;
    }
    // Reads the middle row of the strip at each block's centre: at width 640, bit 0 at x 26 and
    // bit 11 at x 613.
    const int y = counterHeight(image.height) / 2;
    int number = 0;
    for (int bit = 0; bit < kCounterBits; ++bit) {
        // The middle of the block, away from the blurred edges.
        const int x = (2 * bit + 1) * image.width / (2 * kCounterBits);
        const uint8_t* p = image.pixel(x, y);
        // The first three bytes are averaged; a level between 64 and 192 is too grey to read, so
        // no number is returned rather than a guess.
        const int level = (p[0] + p[1] + p[2]) / 3;
        if (level > 64 && level < 192) {
            return std::nullopt;
        }
        // Bits are shifted in most significant first, the order patternAt draws them.
        number = number * 2 + (level >= 192 ? 1 : 0);
    }
    return number;
}

}  // namespace media
