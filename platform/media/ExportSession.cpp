/*
 * Converts a local movie into an MP4 file on a worker thread, swapping the finished file in over
 * the destination. ExportSession starts the thread, which builds an Exporter. The Exporter opens
 * the input and picks at most one picture lane and one sound lane. Each lane either copies packets
 * unchanged or runs them through decode, convert (scaler, or resampler plus FIFO) and encode. The
 * thread and the session share two atomics: the cancel flag, read between packets and by the
 * input's interrupt callback, and the progress fraction. The outcome is posted to the main run
 * loop, where finish joins the thread and runs the completion.
 */
#include "platform/media/ExportSession.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/media/Ffmpeg.h"

namespace media {

namespace {

// AAC bit rate per channel: a stereo lane gets 128000 bits per second.
constexpr int kAacBitsPerChannel = 64'000;
// Used when the AAC encoder does not list the decoder's sample rate; the resampler then converts
// to this rate.
constexpr int kFallbackSampleRate = 44'100;
// MPEG-4 part 2 keeps its time base below this denominator.
constexpr int kMpeg4LargestTimeBase = 65'535;

// Whether MP4 takes the stream as it is.
bool fitsMp4(const AVCodecParameters* parameters, const AVInputFormat* container) {
    // MP3 and AAC sound and H.264 or HEVC pictures are copied whatever the input container.
    switch (parameters->codec_id) {
        case AV_CODEC_ID_H264:
        case AV_CODEC_ID_HEVC:
        case AV_CODEC_ID_AAC:
        case AV_CODEC_ID_MP3:
            return true;
        case AV_CODEC_ID_MPEG4:
            // AVI files often pack B-frames in a way MP4 cannot carry.
            return std::strcmp(container->name, "avi") != 0;
        default:
            return false;
    }
}

// One kept stream on its way from the input to the output.
struct Lane {
    // Owned by input_ and output_ respectively; the lane only points into them.
    AVStream* in = nullptr;
    AVStream* out = nullptr;
    // True when packets pass through unchanged; the decoder, encoder, scaler, resampler and FIFO
    // are then never set up.
    bool copy = true;
    ff::Codec decoder;
    ff::Codec encoder;
    // Pictures.
    ff::Scaler scaler;
    // Last picture timestamp written, in the encoder's time base, so that the next one can be
    // forced above it.
    int64_t lastPts = AV_NOPTS_VALUE;
    // Sound.
    ff::Resampler resampler;
    ff::Fifo fifo;
    // Next sound timestamp, in samples at the encoder's rate; it advances by each frame's sample
    // count rather than following the input's timestamps.
    int64_t nextPts = AV_NOPTS_VALUE;
};

class Exporter {
  public:
    // Keeps references to the session's atomics, so the session must outlive it; it lives only
    // inside the export thread.
    Exporter(const std::atomic<bool>& cancelled, std::atomic<double>& progress)
        : cancelled_(cancelled), progress_(progress) {}

    // Writes `source` as MP4 to `file`. Empty on success, else why not.
    std::string run(const std::string& source, const std::filesystem::path& file) {
        // A network address is refused here, before anything is opened.
        const ff::Address address = ff::addressOf(source);
        if (address.network) {
            return "only local movies are exported";
        }
        // Passing the cancel flag installs an interrupt callback, so a cancel also breaks off a
        // read that is blocked inside the library.
        auto opened = ff::openInput(address, &cancelled_);
        if (!opened.input) {
            return opened.error;
        }
        input_ = std::move(opened.input);
        std::string error;
        // The output is the part file given by the session, not the destination itself.
        output_ = ff::createOutput(file, "mp4", error);
        if (!output_) {
            return error;
        }
        // The order is required: the output streams must exist before the header is written, and
        // the header before any packet. Only after every packet is read can the decoders and
        // encoders be flushed. The || chain stops at the first step that returns an error.
        if (!(error = chooseLanes()).empty() || !(error = writeHeader()).empty() ||
            !(error = copyAll()).empty() || !(error = drainAll()).empty()) {
            return error;
        }
        // Writes the index. With +faststart the muxer then rewrites the file so that the index
        // sits before the media data.
        const int code = ff::av_write_trailer(output_.get());
        if (code < 0) {
            return "finishing the file: " + ff::errorText(code);
        }
        // Closing here ensures the file is complete on disk before the session renames it.
        output_.reset();  // closes the file
        return {};
    }

    // True also when lanes_ is empty, as when run stopped before choosing lanes; the session
    // reports false in that case.
    bool remuxed() const {
        return std::all_of(lanes_.begin(), lanes_.end(),
                           [](const Lane& lane) { return lane.copy; });
    }

  private:
    // Takes the first audio stream and the first video stream that is not a cover picture. It
    // returns an error only when neither exists.
    std::string chooseLanes() {
        int picture = -1;
        int sound = -1;
        for (unsigned i = 0; i < input_->nb_streams; ++i) {
            const AVStream* stream = input_->streams[i];
            const AVMediaType type = stream->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO && picture < 0 &&
                !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                picture = static_cast<int>(i);
            } else if (type == AVMEDIA_TYPE_AUDIO && sound < 0) {
                sound = static_cast<int>(i);
            }
        }
        if (picture < 0 && sound < 0) {
            return "the movie has neither pictures nor sound";
        }
        // The picture lane is created before the sound lane, so the output stream indices follow
        // that order and lanes_ holds at most two entries.
        for (int index : {picture, sound}) {
            if (index < 0) {
                continue;
            }
            Lane lane;
            lane.in = input_->streams[index];
            lane.copy = fitsMp4(lane.in->codecpar, input_->iformat);
            // The output stream is created before the prepare step because each prepare fills
            // lane.out.
            lane.out = ff::avformat_new_stream(output_.get(), nullptr);
            if (!lane.out) {
                return "out of memory";
            }
            std::string error;
            if (lane.copy) {
                error = prepareCopy(lane);
            } else if (lane.in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                error = preparePictures(lane);
            } else {
                error = prepareSound(lane);
            }
            if (!error.empty()) {
                return error;
            }
            // Called for sound lanes too; they normally carry no display matrix, so nothing is
            // copied.
            keepTurn(lane);
            lanes_.push_back(std::move(lane));
        }
        // Discarding the unkept streams lets the demuxer drop their packets early; laneOf still
        // skips any that arrive.
        for (unsigned i = 0; i < input_->nb_streams; ++i) {
            const bool kept = static_cast<int>(i) == picture || static_cast<int>(i) == sound;
            input_->streams[i]->discard = kept ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
        return {};
    }

    static std::string prepareCopy(Lane& lane) {
        const int code = ff::avcodec_parameters_copy(lane.out->codecpar, lane.in->codecpar);
        if (code < 0) {
            return "copying a stream: " + ff::errorText(code);
        }
        lane.out->codecpar->codec_tag = 0;  // MP4 chooses its own
        // Only a hint: writing the header may change out->time_base, and copyAll rescales to the
        // value in effect afterwards.
        lane.out->time_base = lane.in->time_base;
        return {};
    }

    // The display matrix goes along: re-encoded pictures are stored as they were.
    static void keepTurn(Lane& lane) {
        size_t size = 0;
        const uint8_t* matrix =
            ff::av_stream_get_side_data(lane.in, AV_PKT_DATA_DISPLAYMATRIX, &size);
        // A display matrix is 3×3 32-bit values, so 36 bytes is the least that can be read as one.
        if (matrix && size >= 9 * sizeof(int32_t)) {
            if (uint8_t* copy =
                    ff::av_stream_new_side_data(lane.out, AV_PKT_DATA_DISPLAYMATRIX, size)) {
                std::memcpy(copy, matrix, size);
            }
        }
    }

    // Builds the decoder from the input stream's parameters. The stream's time base is passed as
    // pkt_timebase, so the decoder reads packet timestamps in that base.
    std::string openDecoder(Lane& lane) const {
        const AVCodec* codec = ff::avcodec_find_decoder(lane.in->codecpar->codec_id);
        if (!codec) {
            return std::string("no decoder for ") +
                   ff::avcodec_get_name(lane.in->codecpar->codec_id);
        }
        lane.decoder.reset(ff::avcodec_alloc_context3(codec));
        ff::avcodec_parameters_to_context(lane.decoder.get(), lane.in->codecpar);
        lane.decoder->pkt_timebase = lane.in->time_base;
        const int code = ff::avcodec_open2(lane.decoder.get(), codec, nullptr);
        return code < 0 ? "opening a decoder: " + ff::errorText(code) : std::string();
    }

    std::string openEncoder(Lane& lane, const AVCodec* codec) const {
        // The MP4 muxer asks for global headers, so the encoder puts its codec setup, such as
        // H.264 parameter sets, into extradata instead of repeating it in the stream.
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) {
            lane.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        int code = ff::avcodec_open2(lane.encoder.get(), codec, nullptr);
        if (code < 0) {
            return std::string("opening the ") + codec->name + " encoder: " + ff::errorText(code);
        }
        // Copies the opened encoder's settings, including that extradata, into the output stream
        // so the header can describe it.
        code = ff::avcodec_parameters_from_context(lane.out->codecpar, lane.encoder.get());
        lane.out->time_base = lane.encoder->time_base;
        return code < 0 ? "an encoded stream: " + ff::errorText(code) : std::string();
    }

    std::string preparePictures(Lane& lane) {
        if (auto error = openDecoder(lane); !error.empty()) {
            return error;
        }
        // Prefers libx264 by name. When it is absent, the native MPEG-4 part 2 encoder is used.
        const AVCodec* codec = ff::avcodec_find_encoder_by_name("libx264");
        if (!codec) {
            codec = ff::avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        }
        if (!codec) {
            return "no encoder for pictures";
        }
        const AVCodecContext* decoder = lane.decoder.get();
        // A 1-pixel side would round down to 0 below.
        if (decoder->width < 2 || decoder->height < 2) {
            return "the pictures have no size";
        }
        lane.encoder.reset(ff::avcodec_alloc_context3(codec));
        AVCodecContext* encoder = lane.encoder.get();
        // 4:2:0 pictures need even sizes: an odd last row or column is left out.
        encoder->width = decoder->width & ~1;
        encoder->height = decoder->height & ~1;
        encoder->sample_aspect_ratio = decoder->sample_aspect_ratio;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->color_range = AVCOL_RANGE_MPEG;
        // Guessed from the stream and container; 25 frames per second when the guess is unusable.
        AVRational rate = ff::av_guess_frame_rate(input_.get(), lane.in, nullptr);
        if (rate.num <= 0 || rate.den <= 0) {
            rate = {25, 1};
        }
        encoder->framerate = rate;
        if (codec->id == AV_CODEC_ID_H264) {
            // H.264 keeps the input time base, so picture timestamps carry over exactly when
            // encodePicture rescales them.
            encoder->time_base = lane.in->time_base;
            ff::av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
        } else {
            // The time base is the reciprocal of the frame rate, reduced under the limit. For
            // example, 30000/1001 gives 1001/30000 and 25/1 gives 1/25.
            ff::av_reduce(&encoder->time_base.num, &encoder->time_base.den, rate.den, rate.num,
                          kMpeg4LargestTimeBase);
            encoder->flags |= AV_CODEC_FLAG_QSCALE;
            // Fixed quantiser 4 instead of a target bit rate.
            encoder->global_quality = FF_QP2LAMBDA * 4;
        }
        lane.out->avg_frame_rate = rate;
        return openEncoder(lane, codec);
    }

    std::string prepareSound(Lane& lane) {
        if (auto error = openDecoder(lane); !error.empty()) {
            return error;
        }
        const AVCodec* codec = ff::avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) {
            return "no encoder for sound";
        }
        const AVCodecContext* decoder = lane.decoder.get();
        lane.encoder.reset(ff::avcodec_alloc_context3(codec));
        AVCodecContext* encoder = lane.encoder.get();
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = kFallbackSampleRate;
        // Keeps the decoder's rate only if the encoder lists it. For example, 8000 Hz not in the
        // list leaves 44100 Hz.
        for (const int* rate = codec->supported_samplerates; rate && *rate; ++rate) {
            if (*rate == decoder->sample_rate) {
                encoder->sample_rate = *rate;
            }
        }
        // A 6-channel input is mixed down to 2 channels; a stream reporting 0 channels gets 1.
        const int channels = std::clamp(decoder->ch_layout.nb_channels, 1, 2);
        ff::av_channel_layout_default(&encoder->ch_layout, channels);
        encoder->bit_rate = kAacBitsPerChannel * channels;
        // One tick per sample, which is what makes nextPts a sample count.
        encoder->time_base = {1, encoder->sample_rate};
        if (auto error = openEncoder(lane, codec); !error.empty()) {
            return error;
        }
        // The initial room is one encoder frame; av_audio_fifo_write enlarges the FIFO as needed.
        lane.fifo.reset(
            ff::av_audio_fifo_alloc(encoder->sample_fmt, channels, encoder->frame_size));
        return lane.fifo ? std::string() : "out of memory";
    }

    std::string writeHeader() {
        AVDictionary* options = nullptr;
        // faststart puts the index at the front when the trailer is written.
        ff::av_dict_set(&options, "movflags", "+faststart", 0);
        const int code = ff::avformat_write_header(output_.get(), &options);
        ff::av_dict_free(&options);
        return code < 0 ? "writing the header: " + ff::errorText(code) : std::string();
    }

    // A linear search is enough for at most two lanes; a stream without a lane gives null.
    Lane* laneOf(int streamIndex) {
        for (auto& lane : lanes_) {
            if (lane.in->index == streamIndex) {
                return &lane;
            }
        }
        return nullptr;
    }

    std::string copyAll() {
        // -1 when the length is unknown; progress then stays where it was until drainAll sets it
        // to 1.
        const double duration = ff::durationOf(input_.get());
        ff::Packet packet = ff::makePacket();
        // The cancel flag is checked once per packet, so a cancel returns "cancelled" at the next
        // packet at the latest.
        for (;;) {
            if (cancelled_) {
                return "cancelled";
            }
            int code = ff::av_read_frame(input_.get(), packet.get());
            if (code == AVERROR_EOF) {
                return {};
            }
            if (code < 0) {
                return "reading the movie: " + ff::errorText(code);
            }
            Lane* lane = laneOf(packet->stream_index);
            if (!lane) {
                ff::av_packet_unref(packet.get());
                continue;
            }
            if (duration > 0 && packet->pts != AV_NOPTS_VALUE) {
                // For example, pts 90000 in base 1/90000 with start_time 0 is 1 s; for a 4 s
                // movie, progress becomes 0.25.
                const double at = ff::seconds(packet->pts, lane->in->time_base, input_.get());
                progress_.store(std::clamp(at / duration, 0.0, 1.0), std::memory_order_relaxed);
            }
            if (lane->copy) {
                ff::av_packet_rescale_ts(packet.get(), lane->in->time_base, lane->out->time_base);
                packet->stream_index = lane->out->index;
                // A byte position in the input means nothing in the output, so it is cleared.
                packet->pos = -1;
                // The write takes the packet's reference, leaving the packet empty for the next
                // av_read_frame.
                code = ff::av_interleaved_write_frame(output_.get(), packet.get());
                if (code < 0) {
                    return "writing the movie: " + ff::errorText(code);
                }
            } else {
                code = ff::avcodec_send_packet(lane->decoder.get(), packet.get());
                // The decoder holds its own reference once the packet is sent, so the packet can
                // be released straight away.
                ff::av_packet_unref(packet.get());
                // A damaged packet is skipped, as a player would.
                if (code < 0 && code != AVERROR_INVALIDDATA) {
                    return "decoding: " + ff::errorText(code);
                }
                // Every frame the decoder has ready is collected after each packet, so frames do
                // not pile up inside the decoder.
                if (auto error = takeFrames(*lane); !error.empty()) {
                    return error;
                }
            }
        }
    }

    // Encodes every frame the lane's decoder has ready.
    std::string takeFrames(Lane& lane) {
        ff::Frame frame = ff::makeFrame();
        for (;;) {
            const int code = ff::avcodec_receive_frame(lane.decoder.get(), frame.get());
            // EAGAIN means the decoder needs another packet; EOF comes only after drainAll has
            // flushed it.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
                return {};
            }
            if (code < 0) {
                return "decoding: " + ff::errorText(code);
            }
            std::string error = lane.in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                                    ? encodePicture(lane, frame.get())
                                    : encodeSound(lane, frame.get());
            ff::av_frame_unref(frame.get());
            if (!error.empty()) {
                return error;
            }
        }
    }

    // Converts the frame to the encoder's size and pixel format. It then gives the frame a
    // timestamp that is strictly larger than the previous picture's.
    std::string encodePicture(Lane& lane, AVFrame* frame) {
        AVCodecContext* encoder = lane.encoder.get();
        ff::Frame converted = ff::makeFrame();
        converted->format = encoder->pix_fmt;
        converted->width = encoder->width;
        converted->height = encoder->height;
        if (ff::av_frame_get_buffer(converted.get(), 0) < 0) {
            return "out of memory";
        }
        // The cached context is reused while the source size and format stay the same and rebuilt
        // when they change mid-stream. release hands the old context to the library, which may
        // free it.
        lane.scaler.reset(ff::sws_getCachedContext(
            lane.scaler.release(), frame->width, frame->height,
            static_cast<AVPixelFormat>(frame->format), encoder->width, encoder->height,
            encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!lane.scaler) {
            return "the pictures cannot be converted";
        }
        // Scales the whole source height; an odd last row is dropped by the smaller target size.
        ff::sws_scale(lane.scaler.get(), frame->data, frame->linesize, 0, frame->height,
                      converted->data, converted->linesize);
        int64_t pts = frame->best_effort_timestamp;
        pts = pts == AV_NOPTS_VALUE ? lane.lastPts + 1
                                    : ff::av_rescale_q(pts, lane.in->time_base, encoder->time_base);
        // Keeps timestamps strictly increasing. For example, with lastPts 40 and an incoming 40
        // (or 38), the frame is written at 41.
        if (lane.lastPts != AV_NOPTS_VALUE && pts <= lane.lastPts) {
            pts = lane.lastPts + 1;
        }
        lane.lastPts = pts;
        converted->pts = pts;
        const int code = ff::encodeAndWrite(encoder, converted.get(), output_.get(), lane.out);
        return code < 0 ? "encoding pictures: " + ff::errorText(code) : std::string();
    }

    std::string encodeSound(Lane& lane, const AVFrame* frame) {
        AVCodecContext* encoder = lane.encoder.get();
        // The resampler is built on the first decoded frame, because the input's sample format,
        // rate and layout are known reliably only from a frame.
        if (!lane.resampler) {
            AVChannelLayout layout{};
            // A layout with unknown order is replaced by the default layout for the same channel
            // count.
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
                ff::av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
            } else {
                ff::av_channel_layout_copy(&layout, &frame->ch_layout);
            }
            SwrContext* resampler = nullptr;
            const int code = ff::swr_alloc_set_opts2(
                &resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate, &layout,
                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
            // The local copy is freed once the options have taken the layout.
            ff::av_channel_layout_uninit(&layout);
            lane.resampler.reset(resampler);
            if (code < 0 || ff::swr_init(resampler) < 0) {
                return "the sound cannot be converted";
            }
            const int64_t start = frame->best_effort_timestamp;
            // Sound starts at the first frame's time, rescaled to samples; it starts at 0 when the
            // frame carries no timestamp.
            lane.nextPts = start == AV_NOPTS_VALUE
                               ? 0
                               : ff::av_rescale_q(start, lane.in->time_base, encoder->time_base);
        }
        if (auto error = resample(lane, frame); !error.empty()) {
            return error;
        }
        return encodeFifo(lane, false);
    }

    // Converts a frame's samples (none: what the resampler still holds) into the lane's FIFO.
    static std::string resample(Lane& lane, const AVFrame* frame) {
        const int input = frame ? frame->nb_samples : 0;
        // Upper bound on the samples this call can produce, including samples buffered from
        // earlier calls.
        const int room = ff::swr_get_out_samples(lane.resampler.get(), input);
        if (room <= 0) {
            return {};
        }
        ff::Frame converted = ff::makeFrame();
        converted->format = lane.encoder->sample_fmt;
        converted->nb_samples = room;
        ff::av_channel_layout_copy(&converted->ch_layout, &lane.encoder->ch_layout);
        converted->sample_rate = lane.encoder->sample_rate;
        if (ff::av_frame_get_buffer(converted.get(), 0) < 0) {
            return "out of memory";
        }
        // A null input with 0 samples flushes what the resampler still holds.
        const int made = ff::swr_convert(
            lane.resampler.get(), converted->data, room,
            frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, input);
        if (made < 0) {
            return "converting sound: " + ff::errorText(made);
        }
        // Fewer samples written than converted means the FIFO could not grow.
        if (made > 0 &&
            ff::av_audio_fifo_write(lane.fifo.get(), reinterpret_cast<void**>(converted->data),
                                    made) < made) {
            return "out of memory";
        }
        return {};
    }

    // Encodes whole encoder frames from the FIFO; at the end the rest as a shorter last frame.
    std::string encodeFifo(Lane& lane, bool last) {
        AVCodecContext* encoder = lane.encoder.get();
        // An encoder that reports no frame size is fed 1024 samples at a time.
        const int size = encoder->frame_size > 0 ? encoder->frame_size : 1024;
        // For example, with 2500 samples and size 1024, two frames are encoded and 452 stay. When
        // last is true, a third frame of 452 follows.
        while (ff::av_audio_fifo_size(lane.fifo.get()) >= size ||
               (last && ff::av_audio_fifo_size(lane.fifo.get()) > 0)) {
            const int count = std::min(size, ff::av_audio_fifo_size(lane.fifo.get()));
            ff::Frame frame = ff::makeFrame();
            frame->format = encoder->sample_fmt;
            frame->nb_samples = count;
            frame->sample_rate = encoder->sample_rate;
            ff::av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
            if (ff::av_frame_get_buffer(frame.get(), 0) < 0) {
                return "out of memory";
            }
            ff::av_audio_fifo_read(lane.fifo.get(), reinterpret_cast<void**>(frame->data), count);
            frame->pts = lane.nextPts;
            lane.nextPts += count;
            const int code = ff::encodeAndWrite(encoder, frame.get(), output_.get(), lane.out);
            if (code < 0) {
                return "encoding sound: " + ff::errorText(code);
            }
        }
        return {};
    }

    // The decoders' and encoders' last frames.
    std::string drainAll() {
        for (auto& lane : lanes_) {
            if (lane.copy) {
                continue;
            }
            // A null packet puts the decoder into draining mode, so takeFrames collects its last
            // frames and then stops at EOF.
            ff::avcodec_send_packet(lane.decoder.get(), nullptr);
            if (auto error = takeFrames(lane); !error.empty()) {
                return error;
            }
            // Order matters: the decoder's last frames go into the resampler, the resampler's tail
            // goes into the FIFO, the FIFO's remainder goes to the encoder, and only then is the
            // encoder flushed with a null frame.
            if (lane.resampler) {
                if (auto error = resample(lane, nullptr); !error.empty()) {
                    return error;
                }
            }
            if (lane.fifo) {
                if (auto error = encodeFifo(lane, true); !error.empty()) {
                    return error;
                }
            }
            const int code =
                ff::encodeAndWrite(lane.encoder.get(), nullptr, output_.get(), lane.out);
            if (code < 0) {
                return "finishing the encoding: " + ff::errorText(code);
            }
        }
        // Set here because packet timestamps seldom reach the full duration.
        progress_.store(1.0, std::memory_order_relaxed);
        return {};
    }

    const std::atomic<bool>& cancelled_;
    std::atomic<double>& progress_;
    ff::Input input_;
    ff::Output output_;
    std::vector<Lane> lanes_;
};

// Where the movie is written until it is complete: beside the destination, hidden.
std::filesystem::path partFileFor(const std::filesystem::path& destination) {
    // For example, /videos/clip.mp4 gives /videos/.clip.mp4.part. It sits in the same directory,
    // so the later rename stays within one file system.
    return destination.parent_path() / ("." + destination.filename().string() + ".part");
}

}  // namespace

// The constructor is private and the session must be owned by a shared_ptr, because the thread
// takes weak_from_this.
std::shared_ptr<ExportSession> ExportSession::create(std::string source,
                                                     std::filesystem::path destination) {
    return std::shared_ptr<ExportSession>(
        new ExportSession(std::move(source), std::move(destination)));
}

ExportSession::ExportSession(std::string source, std::filesystem::path destination)
    : source_(std::move(source)), destination_(std::move(destination)) {}

// Setting the flag makes the thread stop at the next packet or interrupted read, so the join does
// not wait for a whole export. A completion already posted finds the weak pointer expired.
ExportSession::~ExportSession() {
    cancelled_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ExportSession::exportAsynchronously(Completion completion) {
    if (status_ != Status::Waiting) {
        return;
    }
    status_ = Status::Exporting;
    completion_ = std::move(completion);
    // The lambda uses this directly; this is sound because the destructor joins the thread before
    // the members go away.
    thread_ = std::thread([this, weak = weak_from_this()] {
        const auto part = partFileFor(destination_);
        Exporter exporter(cancelled_, progress_);
        // A cancel before the thread starts skips the export entirely and yields Cancelled.
        std::string error = cancelled_ ? std::string() : exporter.run(source_, part);
        // Decided once: a cancel that comes later finds the movie in place.
        const bool cancelled = cancelled_;
        if (error.empty() && !cancelled) {
            std::error_code moved;
            // Replaces the destination in one step, so it never holds a partial movie.
            std::filesystem::rename(part, destination_, moved);
            if (moved) {
                error = "cannot move the movie into place: " + moved.message();
            }
        }
        // remuxed is reported only for a completed export.
        Outcome outcome{Status::Completed, {}, exporter.remuxed()};
        if (cancelled) {
            outcome = {Status::Cancelled, {}, false};
        } else if (!error.empty()) {
            outcome = {Status::Failed, std::move(error), false};
        }
        // Removes the part file after a failure or cancel; on success it has already been renamed
        // away.
        if (outcome.status != Status::Completed) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
        }
        // The outcome is copied into the posted task. If the session is gone by the time the task
        // runs, the task does nothing.
        core::RunLoop::main().post([weak, outcome] {
            if (auto session = weak.lock()) {
                session->finish(outcome);
            }
        });
    });
}

void ExportSession::cancelExport() {
    // Only sets the flag; the thread notices it at the next packet or read, and the status changes
    // when finish runs.
    cancelled_ = true;
}

// Runs on the main loop. The join returns quickly because the thread's last act was posting this
// call.
void ExportSession::finish(const Outcome& outcome) {
    if (thread_.joinable()) {
        thread_.join();  // it has nothing left to do but return
    }
    status_ = outcome.status;
    error_ = outcome.error;
    remuxed_ = outcome.remuxed;
    // The completion is taken out of completion_ before it runs, and runs only if one was set.
    if (auto completion = std::move(completion_)) {
        completion(*this);
    }
}

}  // namespace media
