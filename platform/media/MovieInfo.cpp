/*
 * Opens a local movie through the FFmpeg wrappers and summarizes its container name, duration and
 * streams, without decoding anything. Network addresses are refused before any opening, and an
 * open failure passes the wrapper's error text out through the optional `error`. The stream list
 * keeps one entry per input stream, in input order, and video() and audio() pick the first entry
 * of each kind from it.
 */
#include "platform/media/MovieInfo.h"

#include <algorithm>

#include "platform/media/Ffmpeg.h"

namespace media {

namespace {
// The pointer points into `streams`, so it is valid only while that vector is not changed or
// destroyed.
const StreamInfo* firstOf(const std::vector<StreamInfo>& streams, StreamInfo::Kind kind) {
    for (const auto& stream : streams) {
        if (stream.kind == kind) {
            return &stream;
        }
    }
    return nullptr;
}
}  // namespace

const StreamInfo* MovieInfo::video() const {
    return firstOf(streams, StreamInfo::Kind::Video);
}

const StreamInfo* MovieInfo::audio() const {
    return firstOf(streams, StreamInfo::Kind::Audio);
}

std::optional<MovieInfo> probeMovie(const std::string& pathOrUrl, std::string* error) {
    ff::Address address = ff::addressOf(pathOrUrl);
    if (address.network) {
        if (error) {
            *error = "only local movies are probed";
        }
        return std::nullopt;
    }
    auto opened = ff::openInput(address);
    if (!opened.input) {
        if (error) {
            *error = opened.error;
        }
        return std::nullopt;
    }
    const AVFormatContext* input = opened.input.get();
    MovieInfo info;
    info.container = input->iformat->name;
    // Clamps any negative duration to 0, the header's value for an unknown duration.
    info.duration = std::max(0.0, ff::durationOf(input));
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        StreamInfo s;
        s.codec = ff::avcodec_get_name(parameters->codec_id);
        // Attached pictures such as cover art are video streams to FFmpeg but are not played, so
        // they stay Kind::Other.
        const bool picture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !picture) {
            s.kind = StreamInfo::Kind::Video;
            s.width = parameters->width;
            s.height = parameters->height;
            s.rotation = ff::rotationOf(stream);
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            s.kind = StreamInfo::Kind::Audio;
            s.sampleRate = parameters->sample_rate;
            s.channels = parameters->ch_layout.nb_channels;
        }
        // Streams of other types are kept too, with only their codec set, so indexes match the
        // input's.
        info.streams.push_back(std::move(s));
    }
    return info;
}

}  // namespace media
