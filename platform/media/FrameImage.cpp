/*
 * Decodes one picture from a local movie and hands it back as RGBA. FrameGrabber::grab opens the
 * input, keeps only the first video stream that is not an attached picture, opens a decoder
 * bounded by maxPixels, seeks to the key frame before the moment and decodes forward to the frame
 * that holds it. It then scales that frame into the fit box while converting it, and turns it by
 * the stream's display rotation. The grabber holds the input, the stream, the decoder and the last
 * error between these steps, so openDecoder, seekBefore and decodeUntil must run in that order,
 * each using what the one before set. copyFrameImage runs one grabber per call and copies its
 * error out.
 */
#include "platform/media/FrameImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/media/Ffmpeg.h"

namespace media {

namespace {

// A frame's time within the movie may read a hair off the picture's nominal time.
constexpr double kTimeSlack = 1e-6;

// Cover art is stored as a video stream marked as an attached picture; it is skipped so the
// movie's track is found. The result is -1 when no stream qualifies.
int videoStreamOf(const AVFormatContext* input) {
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The stored size (width, height) that shows within the bounds' box once turned `quarters` times:
// the frame's own size scaled down to fit, its shape kept.
std::pair<int, int> fittedSize(int width, int height, int quarters, const FrameBounds& bounds) {
    // Example: a stored 1920x1080 frame shown a quarter turned, in a 400x300 box, is checked
    // against a 300x400 box. The scale is min(300/1920, 400/1080) = 0.15625, giving 300x169, which
    // shows as 169x300. The scale starts at 1 and only falls, so a frame is never enlarged.
    const bool across = quarters % 2 != 0;  // shown turned a quarter: its sides swap
    const int boxWidth = across ? bounds.fitHeight : bounds.fitWidth;
    const int boxHeight = across ? bounds.fitWidth : bounds.fitHeight;
    double scale = 1;
    if (boxWidth > 0 && width > boxWidth) {
        scale = std::min(scale, static_cast<double>(boxWidth) / width);
    }
    if (boxHeight > 0 && height > boxHeight) {
        scale = std::min(scale, static_cast<double>(boxHeight) / height);
    }
    // The floor of 1 keeps a very small scale from giving a side of zero, which the scaler cannot
    // make.
    return {std::max(1, static_cast<int>(std::lround(width * scale))),
            std::max(1, static_cast<int>(std::lround(height * scale)))};
}

// The RGBA pixels of a decoded frame at `width` by `height`, scaled as they are converted.
std::optional<FrameImage> toRgba(const AVFrame* frame, int width, int height) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    // One scaler pass both converts the pixel format to RGBA and resizes to the fitted size.
    ff::Scaler scaler(ff::sws_getContext(
        frame->width, frame->height, format, width, height, AV_PIX_FMT_RGBA,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!scaler) {
        return std::nullopt;
    }
    // The frame's own colour matrix and range, which the pixel format alone does not tell.
    const int* coefficients = ff::sws_getCoefficients(frame->colorspace);
    // The JPEG-style YUVJ formats are full range by format, even when the frame leaves color_range
    // unset.
    const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG ||
                           format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                           format == AV_PIX_FMT_YUVJ444P;
    // The source uses the frame's matrix and range; the RGBA output uses the default matrix at
    // full range. Brightness is 0, and contrast and saturation are 1.0 in 16.16 fixed point.
    ff::sws_setColorspaceDetails(scaler.get(), coefficients, fullRange ? 1 : 0,
                                 ff::sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    FrameImage image;
    image.width = width;
    image.height = height;
    // The size is computed in size_t so that width*height*4 cannot overflow int.
    image.rgba.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    uint8_t* planes[4] = {image.rgba.data(), nullptr, nullptr, nullptr};
    // A single packed plane with no row padding, matching FrameImage's layout.
    int strides[4] = {image.width * 4, 0, 0, 0};
    ff::sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return image;
}

// The picture turned clockwise by a quarter turn `quarters` times.
FrameImage turned(const FrameImage& image, int quarters) {
    // Normalises quarters to 0..3, so -1 becomes 3.
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0) {
        return image;
    }
    FrameImage out;
    // An odd number of quarter turns swaps the sides.
    out.width = quarters == 2 ? image.width : image.height;
    out.height = quarters == 2 ? image.height : image.width;
    out.rgba.resize(image.rgba.size());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            int tx = 0;
            int ty = 0;
            switch (quarters) {
                case 1:
                    // Clockwise turn: in a 4x2 image, pixel (0,0) lands at (1,0), the top right of
                    // the 2x4 result.
                    tx = image.height - 1 - y;
                    ty = x;
                    break;
                case 2:
                    tx = image.width - 1 - x;
                    ty = image.height - 1 - y;
                    break;
                default:
                    tx = y;
                    ty = image.width - 1 - x;
                    break;
            }
            // The row offset uses out.width, since the result's rows may be a different length.
            std::memcpy(out.rgba.data() + (static_cast<size_t>(ty) * out.width + tx) * 4,
                        image.pixel(x, y), 4);
        }
    }
    return out;
}

class FrameGrabber {
  public:
    explicit FrameGrabber(FrameBounds bounds) : bounds_(bounds) {}

    std::optional<FrameImage> grab(const std::string& pathOrUrl, double seconds) {
        const ff::Address address = ff::addressOf(pathOrUrl);
        // Network addresses are refused before anything is opened.
        if (address.network) {
            return fail("only local movies give pictures");
        }
        auto opened = ff::openInput(address);
        if (!opened.input) {
            return fail(opened.error);
        }
        input_ = std::move(opened.input);
        const int index = videoStreamOf(input_.get());
        if (index < 0) {
            return fail("the movie has no pictures");
        }
        stream_ = input_->streams[index];
        // Discarding the other streams lets the demuxer drop their packets; decodeUntil still
        // filters by stream index.
        for (unsigned i = 0; i < input_->nb_streams; ++i) {
            input_->streams[i]->discard =
                static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
        if (!openDecoder()) {
            return std::nullopt;
        }
        const double duration = ff::durationOf(input_.get());
        // A negative time becomes 0; a time past a known duration becomes the duration, which
        // makes decodeUntil return the last frame. An unknown (negative) duration leaves the time
        // as asked.
        const double target = std::max(0.0, duration > 0 ? std::min(seconds, duration) : seconds);
        seekBefore(target);
        ff::Frame chosen = decodeUntil(target);
        if (!chosen) {
            return error_.empty() ? fail("no picture could be decoded") : std::nullopt;
        }
        const int quarters = ff::rotationOf(stream_) / 90;
        const auto [width, height] = fittedSize(chosen->width, chosen->height, quarters, bounds_);
        auto image = toRgba(chosen.get(), width, height);
        if (!image) {
            return fail("the picture could not be converted");
        }
        return turned(*image, quarters);
    }
    const std::string& error() const { return error_; }

  private:
    std::nullopt_t fail(std::string why) {
        error_ = std::move(why);
        return std::nullopt;
    }

    bool openDecoder() {
        const AVCodec* codec = ff::avcodec_find_decoder(stream_->codecpar->codec_id);
        if (!codec) {
            fail("no decoder for " +
                 std::string(ff::avcodec_get_name(stream_->codecpar->codec_id)));
            return false;
        }
        const auto* parameters = stream_->codecpar;
        // The container's claimed size is checked before any decoder is made; the product is taken
        // in 64 bits.
        if (bounds_.maxPixels > 0 &&
            static_cast<std::int64_t>(parameters->width) * parameters->height > bounds_.maxPixels) {
            fail("the picture is larger than " + std::to_string(bounds_.maxPixels) + " pixels");
            return false;
        }
        decoder_.reset(ff::avcodec_alloc_context3(codec));
        ff::avcodec_parameters_to_context(decoder_.get(), parameters);
        // Lets the decoder give best_effort_timestamp in the stream's base.
        decoder_->pkt_timebase = stream_->time_base;
        if (bounds_.maxPixels > 0) {
            // The pictures themselves may be larger than the container says. The decoder counts
            // its rows' padding too (a width rounded up to 64), hence the slack.
            decoder_->max_pixels = 2 * bounds_.maxPixels;
        }
        const int code = ff::avcodec_open2(decoder_.get(), codec, nullptr);
        if (code < 0) {
            fail("the decoder would not open: " + ff::errorText(code));
            return false;
        }
        return true;
    }

    // To the key frame at or before `target`; from the start when the movie cannot seek.
    void seekBefore(double target) {
        // Example: base 1/1000 and target 2.5 give 2500. A start_time of 1,000,000 microseconds
        // adds 1000, giving 3500.
        int64_t timestamp = static_cast<int64_t>(target / av_q2d(stream_->time_base));
        if (input_->start_time != AV_NOPTS_VALUE) {
            timestamp += ff::av_rescale_q(input_->start_time, AV_TIME_BASE_Q, stream_->time_base);
        }
        // When both seeks fail, decoding goes on from wherever the input stands.
        if (ff::av_seek_frame(input_.get(), stream_->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0) {
            ff::av_seek_frame(input_.get(), stream_->index, 0, AVSEEK_FLAG_BACKWARD);
        }
    }

    // The last frame that starts at or before `target`, or the first one when all start later.
    ff::Frame decodeUntil(double target) {
        ff::Packet packet = ff::makePacket();
        ff::Frame frame = ff::makeFrame();
        ff::Frame chosen;
        bool draining = false;
        for (;;) {
            // Frames ready are taken first; EAGAIN means the decoder needs another packet.
            int code = ff::avcodec_receive_frame(decoder_.get(), frame.get());
            if (code == 0) {
                const double time =
                    ff::seconds(frame->best_effort_timestamp, stream_->time_base, input_.get());
                // Example: with a target of 2.0 and frames at 1.96, 2.0 and 2.04, the 2.0 frame is
                // kept (it is within the slack). The 2.04 frame then returns it.
                if (chosen && time > target + kTimeSlack) {
                    return chosen;
                }
                // The kept frame moves out, so a fresh frame is needed for the next receive.
                chosen = std::move(frame);
                frame = ff::makeFrame();
                if (time > target + kTimeSlack) {
                    return chosen;  // the movie's first picture comes after `target`
                }
                continue;
            }
            if (code == AVERROR_EOF || (code < 0 && code != AVERROR(EAGAIN))) {
                return chosen;
            }
            // After the flush has been sent, EAGAIN means nothing more will come.
            if (draining) {
                return chosen;
            }
            code = ff::av_read_frame(input_.get(), packet.get());
            // At the end of the file or on a read error, a null packet flushes the frames the
            // decoder still buffers.
            if (code < 0) {
                ff::avcodec_send_packet(decoder_.get(), nullptr);
                draining = true;
                continue;
            }
            if (packet->stream_index == stream_->index) {
                ff::avcodec_send_packet(decoder_.get(), packet.get());
            }
            // Each packet is unreferenced so its buffer is released before the next read reuses
            // it.
            ff::av_packet_unref(packet.get());
        }
    }

    FrameBounds bounds_;
    ff::Input input_;
    AVStream* stream_ = nullptr;
    ff::Codec decoder_;
    std::string error_;
};

}  // namespace

std::optional<FrameImage> copyFrameImage(const std::string& pathOrUrl, double seconds,
                                         std::string* error, FrameBounds bounds) {
    FrameGrabber grabber(bounds);
    auto image = grabber.grab(pathOrUrl, seconds);
    // error is written only on failure and only when given; otherwise it is left as it was.
    if (!image && error) {
        *error = grabber.error();
    }
    return image;
}

}  // namespace media
