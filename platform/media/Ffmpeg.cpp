/*
 * Loads the FFmpeg libraries at run time and fills one function pointer per entry of the
 * TORNIVO_FFMPEG_FUNCTIONS list, all or none. initialise does this once per process; openInput and
 * createOutput call it before using any pointer. The other helpers call the pointers directly, so
 * they need a successful initialise first. The rest wraps common steps: opening an input with an
 * interrupt callback or byte limit and at most one redirect, creating an output file, encoding and
 * writing, and reading timestamps, durations and rotation.
 */
#include "platform/media/Ffmpeg.h"

#include <dlfcn.h>

#include <cmath>
#include <mutex>
#include <string_view>

#include "platform/core/Text.h"
#include "platform/net/RedirectWalk.h"

namespace media::ff {

namespace {

// A nonzero return makes libavformat abandon the blocking operation.
int readFlag(void* opaque) {
    return static_cast<const std::atomic<bool>*>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}

// libavformat asks before every read of its input, on the reading thread.
int checkGuard(void* opaque) {
    auto* guard = static_cast<ReadGuard*>(opaque);
    if (guard->interrupt && guard->interrupt->load(std::memory_order_relaxed)) {
        guard->interrupted = true;
        return 1;
    }
    // Reading exactly byteLimit bytes is still allowed; the read after that is stopped.
    if (guard->bytesRead() > guard->byteLimit) {
        guard->overran = true;
        return 1;
    }
    return 0;
}

// Probing by avformat_find_stream_info reads packets, and it is skipped only when the header alone
// is complete. That means a real header, at least one stream, a positive duration and a known type
// and codec for every stream.
bool headerIsEnough(const AVFormatContext* input) {
    if ((input->ctx_flags & AVFMTCTX_NOHEADER) || input->nb_streams == 0 ||
        input->duration == AV_NOPTS_VALUE || input->duration <= 0) {
        return false;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_UNKNOWN ||
            parameters->codec_id == AV_CODEC_ID_NONE) {
            return false;
        }
    }
    return true;
}

// A dead connection fails the read after this long without a byte, rather than waiting forever.
constexpr const char* kNetworkTimeoutMicroseconds = "30000000";

}  // namespace

// Each entry becomes a pointer with the exact type of the library function; it stays null until
// load fills it.
#define TORNIVO_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
TORNIVO_FFMPEG_FUNCTIONS(TORNIVO_FFMPEG_POINTER)
#undef TORNIVO_FFMPEG_POINTER

namespace {

// The order must match librarySonames, because a function's library value indexes handles and
// missing.
enum class Library { avutil, swresample, swscale, avcodec, avformat };

#define TORNIVO_FFMPEG_COUNT(library, name) +1
// Expands to 0 +1 +1 …, one per listed function.
constexpr int kFunctionCount = 0 TORNIVO_FFMPEG_FUNCTIONS(TORNIVO_FFMPEG_COUNT);
#undef TORNIVO_FFMPEG_COUNT

// Debian's package of a library: "libavcodec.so.59" comes in "libavcodec59".
std::string packageOf(std::string_view soname) {
    // A name without ".so." is returned unchanged.
    const size_t so = soname.find(".so.");
    if (so == std::string_view::npos) {
        return std::string(soname);
    }
    return std::string(soname.substr(0, so)) + std::string(soname.substr(so + 4));
}

// Opens the libraries and finds every function in its library; fills the pointers only when all
// are there. The libraries stay loaded for the process's life (a test's too: unloading FFmpeg is
// not worth its risks).
std::string load(const Sonames& sonames, bool fill) {
    // Sized by the Sonames tuple size, so there is one slot per library.
    void* handles[std::tuple_size_v<Sonames>] = {};
    for (size_t i = 0; i < sonames.size(); ++i) {
        // RTLD_LOCAL: nothing else in the process finds FFmpeg's names through us.
        handles[i] = ::dlopen(sonames[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            // RTLD_NOW resolves all of a library's own symbols at open, so a broken library fails
            // here rather than at a later call.
            const char* why = ::dlerror();
            return "the media library " + std::string(sonames[i]) + " cannot be loaded (" +
                   (why ? why : "unknown error") + "); Debian's package " + packageOf(sonames[i]) +
                   " installs it";
        }
    }
    // Each function is looked up only in its own library's handle, and the missing names are
    // gathered per library for one combined message.
    void* symbols[kFunctionCount] = {};
    std::string missing[std::tuple_size_v<Sonames>];
    int n = 0;
#define TORNIVO_FFMPEG_FIND(library, name)                                    \
    symbols[n] = ::dlsym(handles[static_cast<int>(Library::library)], #name); \
    if (!symbols[n]) {                                                        \
        auto& list = missing[static_cast<int>(Library::library)];             \
        list += (list.empty() ? "" : ", ") + std::string(#name);              \
    }                                                                         \
    ++n;
    TORNIVO_FFMPEG_FUNCTIONS(TORNIVO_FFMPEG_FIND)
#undef TORNIVO_FFMPEG_FIND
    std::string problem;
    for (size_t i = 0; i < sonames.size(); ++i) {
        if (!missing[i].empty()) {
            problem += (problem.empty() ? "the media library " : "; ") + std::string(sonames[i]) +
                       " lacks " + missing[i];
        }
    }
    // With fill false, or when any function is missing, the pointers are left untouched.
    if (!problem.empty() || !fill) {
        return problem;
    }
    n = 0;
// Walks the list in the same order as the lookup, so symbols[n] matches each name.
#define TORNIVO_FFMPEG_FILL(library, name) name = reinterpret_cast<decltype(name)>(symbols[n++]);
    TORNIVO_FFMPEG_FUNCTIONS(TORNIVO_FFMPEG_FILL)
#undef TORNIVO_FFMPEG_FILL
    return {};
}

}  // namespace

// For example, a LIBAVCODEC_VERSION_MAJOR of 59 gives "libavcodec.so.59".
const Sonames& librarySonames() {
    // The major version of each library is its ABI's, in its soname: those the headers describe.
    static const Sonames sonames = {
        "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
        "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    };
    return sonames;
}

std::string checkLibraries(const Sonames& sonames) {
    return load(sonames, false);
}

// call_once makes concurrent first calls wait for a single load. A failed load is not retried;
// every later call returns the same text.
const std::string& initialise() {
    static std::once_flag once;
    static std::string problem;
    std::call_once(once, [] {
        problem = load(librarySonames(), true);
        if (!problem.empty()) {
            return;
        }
        // Problems reach the caller as error texts; the libraries' chatter would only clutter
        // the terminal the host program draws on.
        av_log_set_level(AV_LOG_QUIET);
        // Needed before network protocols such as https are used.
        avformat_network_init();
    });
    return problem;
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The buffer is zeroed first, so the result is a terminated string.
    av_strerror(code, text, sizeof(text));
    return text;
}

void OutputCloser::operator()(AVFormatContext* context) const {
    // Only a format that writes through a file owns pb and needs it closed; the context is freed
    // either way.
    if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) {
        avio_closep(&context->pb);
    }
    avformat_free_context(context);
}

Frame makeFrame() {
    return Frame(av_frame_alloc());
}

Packet makePacket() {
    return Packet(av_packet_alloc());
}

Address addressOf(const std::string& urlOrPath) {
    if (core::startsWithIgnoringAsciiCase(urlOrPath, "http://") ||
        core::startsWithIgnoringAsciiCase(urlOrPath, "https://")) {
        return {urlOrPath, true};
    }
    if (core::startsWithIgnoringAsciiCase(urlOrPath, "file://")) {
        std::string_view rest = std::string_view(urlOrPath).substr(7);
        // "file://localhost/path" names the same file as "file:///path".
        if (core::startsWithIgnoringAsciiCase(rest, "localhost/")) {
            // Removes "localhost" but keeps its slash, which leaves an absolute path.
            rest.remove_prefix(9);
        }
        return {"file:" + core::percentDecoded(rest), false};
    }
    // Any other text is taken as a local path; for example, "/tmp/x.mkv" becomes
    // "file:/tmp/x.mkv".
    return {"file:" + urlOrPath, false};
}

AVIOInterruptCB interruptOn(const std::atomic<bool>* flag) {
    AVIOInterruptCB callback{};
    // A null flag leaves the callback empty, and reads are then never interrupted.
    if (flag) {
        callback.callback = readFlag;
        // opaque is a plain void*; readFlag only loads through it.
        callback.opaque = const_cast<std::atomic<bool>*>(flag);
    }
    return callback;
}

std::int64_t ReadGuard::bytesRead() const {
    // 0 before the open has a context, or after a failed open has cleared it.
    return context && context->pb ? context->pb->bytes_read : 0;
}

namespace {

// One address, no redirect followed: libavformat would follow any.
OpenResult openOnce(const Address& address, const AVIOInterruptCB& callback, ReadGuard* guard,
                    Probe probe) {
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        return {nullptr, "out of memory"};
    }
    context->interrupt_callback = callback;
    if (guard) {
        // Set before the open, so the byte limit is already counted while the header is read.
        guard->context = context;
    }

    AVDictionary* raw = nullptr;
    if (address.network) {
        // Network reads are limited to these protocols, and redirects are turned off here because
        // openFollowingRedirects handles them under its own rule.
        av_dict_set(&raw, "protocol_whitelist", "http,https,tcp,tls", 0);
        av_dict_set(&raw, "tls_verify", "1", 0);
        av_dict_set(&raw, "rw_timeout", kNetworkTimeoutMicroseconds, 0);
        av_dict_set(&raw, "user_agent", "Tornivo", 0);
        av_dict_set(&raw, "max_redirects", "0", 0);
    } else {
        // A local address may use only the file protocol.
        av_dict_set(&raw, "protocol_whitelist", "file", 0);
    }
    std::unique_ptr<AVDictionary, DictionaryCloser> options(raw);

    // The dictionary is lent as a raw pointer for the call; avformat_open_input may replace it
    // with the options it did not use, and reset takes back whichever it returns so it is freed.
    raw = options.release();
    // On failure avformat_open_input frees the context itself.
    int code = avformat_open_input(&context, address.url.c_str(), nullptr, &raw);
    options.reset(raw);
    if (code < 0) {
        if (guard) {
            // The context is already freed at this point, so the guard must not keep pointing at
            // it.
            guard->context = nullptr;
        }
        return {nullptr, errorText(code)};
    }
    Input input(context);
    if (probe == Probe::HeaderWhenEnough && headerIsEnough(input.get())) {
        return {std::move(input), {}};
    }
    // Reads some packets to fill in stream details; the guard's byte limit applies during this
    // read too.
    code = avformat_find_stream_info(input.get(), nullptr);
    if (code < 0) {
        if (guard) {
            // input frees the context on return, so the guard lets go of it first.
            guard->context = nullptr;
        }
        return {nullptr, errorText(code)};
    }
    return {std::move(input), {}};
}

OpenResult openFollowingRedirects(const Address& address, const std::atomic<bool>* interrupt,
                                  const AVIOInterruptCB& callback, ReadGuard* guard, Probe probe) {
    if (const std::string& problem = initialise(); !problem.empty()) {
        return {nullptr, problem};
    }
    OpenResult opened = openOnce(address, callback, guard, probe);
    // A redirect is tried only for a failed network open that was neither cancelled nor stopped by
    // the byte limit.
    if (opened.input || !address.network || (interrupt && *interrupt) ||
        (guard && guard->overran)) {
        return opened;
    }
    // Perhaps a redirect: where the address leads, by the HTTP client's rule.
    const auto walk = net::walkRedirects(address.url, net::Redirects::SameOriginOrHttps, interrupt);
    if (walk.refused) {
        return {nullptr, "the movie's address redirects where it may not lead: " + walk.target};
    }
    // The same URL means nothing redirected, so the first open's error is returned.
    if (walk.url == address.url || (interrupt && *interrupt)) {
        return opened;
    }
    // A single further open at the walk's final URL, still with redirects turned off.
    return openOnce({walk.url, true}, callback, guard, probe);
}

}  // namespace

OpenResult openInput(const Address& address, const std::atomic<bool>* interrupt, Probe probe) {
    return openFollowingRedirects(address, interrupt, interruptOn(interrupt), nullptr, probe);
}

OpenResult openInput(const Address& address, ReadGuard& guard, Probe probe) {
    // The guard's own callback checks both its interrupt flag and its byte limit.
    return openFollowingRedirects(address, guard.interrupt, AVIOInterruptCB{checkGuard, &guard},
                                  &guard, probe);
}

// Writes to the path through the file protocol. On any failure, error is set and null is returned.
Output createOutput(const std::filesystem::path& path, const char* formatName, std::string& error) {
    if (const std::string& problem = initialise(); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    AVFormatContext* raw = nullptr;
    const std::string address = "file:" + path.string();
    int code = avformat_alloc_output_context2(&raw, nullptr, formatName, address.c_str());
    if (code < 0 || !raw) {
        error = "cannot write " + std::string(formatName) + ": " + errorText(code);
        return nullptr;
    }
    raw->pb = nullptr;
    Output output(raw);
    // Bit-exact mode leaves out version-dependent metadata, so equal input gives equal bytes.
    output->flags |= AVFMT_FLAG_BITEXACT;
    code = avio_open(&output->pb, address.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) {
        error = "cannot create " + path.string() + ": " + errorText(code);
        // The returned null destroys output through OutputCloser; pb is null, so only the context
        // is freed.
        return nullptr;
    }
    return output;
}

// A null frame flushes the encoder. Every packet it has ready is then written, with timestamps
// moved from the encoder's time base to the stream's. It returns 0 once the encoder asks for more
// input or has finished.
int encodeAndWrite(AVCodecContext* encoder, const AVFrame* frame, AVFormatContext* output,
                   AVStream* stream) {
    int code = avcodec_send_frame(encoder, frame);
    if (code < 0) {
        return code;
    }
    Packet packet = makePacket();
    for (;;) {
        code = avcodec_receive_packet(encoder, packet.get());
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
            return 0;
        }
        if (code < 0) {
            return code;
        }
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        code = av_interleaved_write_frame(output, packet.get());
        if (code < 0) {
            return code;
        }
    }
}

double seconds(int64_t timestamp, AVRational base, const AVFormatContext* input) {
    // For example, 180000 in base 1/90000 is 2.0 s; a start_time of 500000 µs makes it 1.5.
    double value = static_cast<double>(timestamp) * av_q2d(base);
    if (input && input->start_time != AV_NOPTS_VALUE) {
        value -= static_cast<double>(input->start_time) / AV_TIME_BASE;
    }
    return value;
}

double durationOf(const AVFormatContext* input) {
    // -1 stands for an unknown length, and callers test for a value above 0.
    if (!input || input->duration == AV_NOPTS_VALUE || input->duration < 0) {
        return -1;
    }
    return static_cast<double>(input->duration) / AV_TIME_BASE;
}

int rotationOf(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) {
        return 0;
    }
    // The matrix gives the angle counter-clockwise; pictures are turned clockwise to show them.
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(angle)) {
        return 0;
    }
    // A 90° counter-clockwise matrix gives -90, which becomes 270; -90° gives 90; 45° gives 315
    // and is then shown unturned.
    int clockwise = static_cast<int>(std::lround(-angle)) % 360;
    if (clockwise < 0) {
        clockwise += 360;
    }
    // Only quarter turns are meaningful for a picture; anything else shows as it is stored.
    return clockwise % 90 == 0 ? clockwise : 0;
}

}  // namespace media::ff
