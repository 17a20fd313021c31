#pragma once

// FFmpeg underneath the media layer: its functions, owning handles, error texts and the one-time
// set-up. Only the media layer's own sources include this header.
//
// The libraries are not linked: most runs of the app and the local server play and probe no
// movie, and mapping FFmpeg took a third of their start. initialise() loads them by their sonames
// on first use and fills the function pointers below from them; the media code calls FFmpeg only
// through these (`ff::av_frame_alloc()`), so that a call to FFmpeg itself fails the link.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace media::ff {

// Every FFmpeg function the media layer calls, by the library that holds it.
#define TORNIVO_FFMPEG_FUNCTIONS(X)             \
    X(avutil, av_audio_fifo_alloc)              \
    X(avutil, av_audio_fifo_free)               \
    X(avutil, av_audio_fifo_read)               \
    X(avutil, av_audio_fifo_size)               \
    X(avutil, av_audio_fifo_write)              \
    X(avutil, av_channel_layout_copy)           \
    X(avutil, av_channel_layout_default)        \
    X(avutil, av_channel_layout_uninit)         \
    X(avutil, av_dict_free)                     \
    X(avutil, av_dict_parse_string)             \
    X(avutil, av_dict_set)                      \
    X(avutil, av_display_rotation_get)          \
    X(avutil, av_display_rotation_set)          \
    X(avutil, av_frame_alloc)                   \
    X(avutil, av_frame_free)                    \
    X(avutil, av_frame_get_buffer)              \
    X(avutil, av_frame_unref)                   \
    X(avutil, av_log_set_level)                 \
    X(avutil, av_opt_set)                       \
    X(avutil, av_reduce)                        \
    X(avutil, av_rescale_q)                     \
    X(avutil, av_strerror)                      \
    X(swresample, swr_alloc_set_opts2)          \
    X(swresample, swr_convert)                  \
    X(swresample, swr_free)                     \
    X(swresample, swr_get_out_samples)          \
    X(swresample, swr_init)                     \
    X(swscale, sws_freeContext)                 \
    X(swscale, sws_getCachedContext)            \
    X(swscale, sws_getCoefficients)             \
    X(swscale, sws_getContext)                  \
    X(swscale, sws_scale)                       \
    X(swscale, sws_setColorspaceDetails)        \
    X(avcodec, av_packet_alloc)                 \
    X(avcodec, av_packet_free)                  \
    X(avcodec, av_packet_rescale_ts)            \
    X(avcodec, av_packet_unref)                 \
    X(avcodec, avcodec_alloc_context3)          \
    X(avcodec, avcodec_find_decoder)            \
    X(avcodec, avcodec_find_encoder)            \
    X(avcodec, avcodec_find_encoder_by_name)    \
    X(avcodec, avcodec_free_context)            \
    X(avcodec, avcodec_get_name)                \
    X(avcodec, avcodec_open2)                   \
    X(avcodec, avcodec_parameters_copy)         \
    X(avcodec, avcodec_parameters_from_context) \
    X(avcodec, avcodec_parameters_to_context)   \
    X(avcodec, avcodec_receive_frame)           \
    X(avcodec, avcodec_receive_packet)          \
    X(avcodec, avcodec_send_frame)              \
    X(avcodec, avcodec_send_packet)             \
    X(avformat, av_guess_frame_rate)            \
    X(avformat, av_interleaved_write_frame)     \
    X(avformat, av_read_frame)                  \
    X(avformat, av_seek_frame)                  \
    X(avformat, av_stream_get_side_data)        \
    X(avformat, av_stream_new_side_data)        \
    X(avformat, av_write_trailer)               \
    X(avformat, avformat_alloc_context)         \
    X(avformat, avformat_alloc_output_context2) \
    X(avformat, avformat_close_input)           \
    X(avformat, avformat_find_stream_info)      \
    X(avformat, avformat_free_context)          \
    X(avformat, avformat_network_init)          \
    X(avformat, avformat_new_stream)            \
    X(avformat, avformat_open_input)            \
    X(avformat, avformat_write_header)          \
    X(avformat, avio_closep)                    \
    X(avformat, avio_open)

// One pointer per function, of the function's own type, named as it is: inside media::ff the name
// finds the pointer, elsewhere `ff::NAME`. Null until initialise() has loaded the libraries.
#define TORNIVO_FFMPEG_POINTER(library, name) extern decltype(&::name) name;
TORNIVO_FFMPEG_FUNCTIONS(TORNIVO_FFMPEG_POINTER)
#undef TORNIVO_FFMPEG_POINTER

// Loads the libraries (once; Debian's, by the sonames of the headers' major versions), checks that
// each holds every function above, quiets their own logging and sets up networking. Every entry
// point calls it first and stops when it answers a problem: why the libraries cannot be used,
// which names them and the package that installs them. Empty when they are ready. Any thread.
const std::string& initialise();

// The libraries initialise() loads, by soname, each after those it uses.
using Sonames = std::array<const char*, 5>;
const Sonames& librarySonames();
// Loads and checks `sonames` in their place as initialise() does, keeping nothing of them (for
// tests): the problem with them, or empty.
std::string checkLibraries(const Sonames& sonames);

// "Connection refused", "Invalid data found when processing input", ...
std::string errorText(int code);

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputCloser {
    void operator()(AVFormatContext* context) const;  // closes its file, then frees it
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerCloser {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct ResamplerCloser {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct FifoCloser {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct DictionaryCloser {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;
using Scaler = std::unique_ptr<SwsContext, ScalerCloser>;
using Resampler = std::unique_ptr<SwrContext, ResamplerCloser>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoCloser>;

Frame makeFrame();
Packet makePacket();

// The address of a movie as libavformat opens it. "http://" and "https://" addresses are kept and
// count as network; a "file://" URL (percent-decoded) or a plain path becomes a "file:" address.
struct Address {
    std::string url;
    bool network = false;
};
Address addressOf(const std::string& urlOrPath);

// Opens an input for reading and reads its stream information. Only the protocols the address
// needs are allowed (no address can make libavformat reach another protocol, a playlist's file or
// a local device); TLS peers and host names are verified; redirects are followed as the HTTP
// client follows a download's (to the same origin, or from https to https). `interrupt`, when
// given, stops a blocking open or read at once when it becomes true.
//
// Probe::Full reads packets and decodes a few frames to learn every stream's parameters, as a
// decoder needs them. Probe::HeaderWhenEnough stops at the container's header when it gives the
// duration and every stream's codec (an MP4 index does), which is all that a reader of packets
// needs; other inputs are probed fully.
enum class Probe { Full, HeaderWhenEnough };
struct OpenResult {
    Input input;
    std::string error;  // why it failed; empty on success
};
OpenResult openInput(const Address& address, const std::atomic<bool>* interrupt = nullptr,
                     Probe probe = Probe::Full);

// What stops an input's blocking reads, for a reader that bounds them: the flag, or more than
// `byteLimit` bytes read from the input (what a hostile server's endless header would make the
// demuxer hold). Outlives the input it guards.
struct ReadGuard {
    const std::atomic<bool>* interrupt = nullptr;
    std::int64_t byteLimit = std::numeric_limits<std::int64_t>::max();
    bool overran = false;  // the limit stopped a read
    // The flag stopped a read. The read may still have returned what it had buffered, but the
    // input's byte stream has taken the stop as an error or an end and is unfit to read on.
    bool interrupted = false;
    AVFormatContext* context = nullptr;  // the guarded input (set by openInput)

    std::int64_t bytesRead() const;
};
OpenResult openInput(const Address& address, ReadGuard& guard, Probe probe);

// An interrupt callback that reads an atomic flag.
AVIOInterruptCB interruptOn(const std::atomic<bool>* flag);

// Seconds of a timestamp in `base`, measured from the input's start time.
double seconds(int64_t timestamp, AVRational base, const AVFormatContext* input);
// The input's duration in seconds, or a negative value when the container does not say.
double durationOf(const AVFormatContext* input);

// Makes an output in `formatName` ("mp4", "matroska", "avi") whose file at `path` is open for
// writing; bit-exact (no library version or date written into it). Empty, with `error`, on failure.
Output createOutput(const std::filesystem::path& path, const char* formatName, std::string& error);

// Sends a frame to an encoder (nullptr: the end of its input) and writes every packet the encoder
// has ready to `stream` of `output`, interleaved by time. Returns 0 or a negative error code.
int encodeAndWrite(AVCodecContext* encoder, const AVFrame* frame, AVFormatContext* output,
                   AVStream* stream);

// The display matrix's rotation of a stream, clockwise, as 0, 90, 180 or 270 degrees.
int rotationOf(const AVStream* stream);

}  // namespace media::ff
