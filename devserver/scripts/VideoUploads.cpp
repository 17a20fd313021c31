// The video script's types 1, 2 and 3: a user's own videos: the upload (the movie, its cover and
// its fields), the deletion of one's own videos, and a user's list of them.
#include <vector>

#include "devserver/Accounts.h"
#include "devserver/Checks.h"
#include "devserver/Files.h"
#include "devserver/Ids.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"
#include "devserver/Times.h"
#include "devserver/Videos.h"
#include "platform/media/FrameImage.h"
#include "platform/media/MovieInfo.h"
#include "protocol/Limits.h"

namespace devserver {
namespace {

// When the cover frame is taken from the movie, and the box it is drawn to fit: the size the app
// itself sends its pictures at (480 wide, 800 high at most), larger than it shows a cover.
constexpr double kCoverSeconds = 0.1;
constexpr int kCoverWidth = 480;
constexpr int kCoverHeight = 800;
// An upload sent again within this time (a retry after a lost reply) is not stored twice.
constexpr double kRepeatSeconds = 10 * 60;

// The first picture of a stored movie as a PNG, scaled down to the cover's box as it is decoded;
// none when it has no picture or one of more than `maxPixels`.
std::optional<std::string> coverOf(const std::filesystem::path& movie, std::int64_t maxPixels) {
    const auto frame = media::copyFrameImage(
        movie.string(), kCoverSeconds, nullptr,
        {.maxPixels = maxPixels, .fitWidth = kCoverWidth, .fitHeight = kCoverHeight});
    if (!frame || frame->width <= 0 || frame->height <= 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(frame->width) * frame->height * 3);
    for (std::size_t i = 0; i + 3 < frame->rgba.size(); i += 4) {
        rgb.insert(rgb.end(), frame->rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   frame->rgba.begin() + static_cast<std::ptrdiff_t>(i) + 3);
    }
    return encodePng(frame->width, frame->height, rgb);
}

// Type 1: a new video of the caller: the multipart parts "video" (an MP4 movie with a picture)
// and "cover" (a PNG or JPEG; a frame of the movie when it is missing or not a picture), and the
// fields "vTitle", "vDescribe" and "vIsuId" (a skill tag), within the caller's storage quota. The
// same movie and title again soon is answered with the first one's id.
Reply uploadVideo(Request& request, const protocol::video::Upload& form) {
    auto& store = request.store();
    const std::string& title = form.vTitle;
    const std::string& describe = form.vDescribe;
    const std::int64_t tag = form.vIsuId;
    const UploadedFile* movie = request.file("video");
    if (const auto why = typedTextRefusal("title", title, protocol::limits::kVideoTitle)) {
        return Reply::fail(*why);
    }
    if (const auto why =
            typedTextRefusal("description", describe, protocol::limits::kVideoDescription, true)) {
        return Reply::fail(*why);
    }
    if (tag <= 0 || !accounts::tagExists(store, tag)) {
        return Reply::fail("no such skill tag");
    }
    if (!movie || movie->size == 0) {
        return Reply::fail("no movie");
    }
    videos::UploadedMovie uploaded(movie->path, movie->size);
    const double repeatSince = request.now() - kRepeatSeconds;
    if (const auto first =
            videos::findRepeat(store, request.callerId(), title, uploaded, repeatSince)) {
        return Reply::ok(protocol::video::Uploaded{.vId = std::to_string(*first)});
    }
    const UploadedFile* picture = request.file("cover");
    const auto size = movie->size + (picture ? picture->size : 0);
    if (!fitsQuota(request.services(), request.callerId(), static_cast<std::int64_t>(size))) {
        return Reply::quotaExceeded(request.services().bounds.storageQuota);
    }
    // Probed where it came in: only an MP4 movie with a picture of at most Bounds::moviePixels
    // is stored. Probing and drawing the cover hold nothing another request waits for.
    const auto info = media::probeMovie(movie->path.string());
    const std::int64_t maxPixels = request.services().bounds.moviePixels;
    if (!info || !info->container.starts_with("mov,mp4") || !info->video() ||
        static_cast<std::int64_t>(info->video()->width) * info->video()->height > maxPixels) {
        return Reply::fail("movie not an MP4 with a picture of at most " +
                           std::to_string(maxPixels) + " pixels");
    }
    const auto file = storeMovedFile(store, "videos", "u", "mp4", movie->path, request.callerId());
    const auto path = file ? storedPath(store, *file) : std::nullopt;
    if (!path) {
        return Reply::fail("the movie not stored");
    }
    uploaded.movedTo(*path);
    std::optional<std::string> cover;
    if (const auto kind = picture ? checkPicture(picture->bytes()) : std::nullopt) {
        cover = storeMovedFile(store, "covers", "c", kind->extension, picture->path,
                               request.callerId());
    } else if (const auto frame = coverOf(*path, maxPixels)) {
        cover = storeFile(store, "covers", "c", "png", *frame, request.callerId());
    }
    // The files are recorded as the caller's already: the quota is asked again where the video
    // is kept, since other uploads of the caller may have been stored meanwhile. So is the repeat,
    // since the same upload may have been sent again while this one was stored (a retry after a
    // time-out, a second tap): that one is the video, and these files go.
    const auto abandon = [&] {
        removeStoredFile(store, *file);
        if (cover) {
            removeStoredFile(store, *cover);
        }
    };
    sql::Transaction tx(store.db());
    const bool began = tx.active();
    if (const auto first =
            began ? videos::findRepeat(store, request.callerId(), title, uploaded, repeatSince)
                  : std::nullopt) {
        static_cast<void>(tx.rollback());
        abandon();
        return Reply::ok(protocol::video::Uploaded{.vId = std::to_string(*first)});
    }
    const bool fits = began && withinQuota(request.services(), request.callerId());
    const auto id = fits && cover
                        ? videos::create(store, {.userId = request.callerId(),
                                                 .tagId = tag,
                                                 .title = title,
                                                 .describe = describe,
                                                 .file = *file,
                                                 .cover = *cover,
                                                 .size = static_cast<std::int64_t>(movie->size),
                                                 .duration = info->duration,
                                                 .createdAt = request.now(),
                                                 .digest = uploaded.madeDigest()})
                        : std::nullopt;
    if (!id || !tx.commit()) {
        static_cast<void>(tx.rollback());
        abandon();
        return began && !fits ? Reply::quotaExceeded(request.services().bounds.storageQuota)
                              : Reply::fail(cover ? "the video not stored" : "no cover made");
    }
    return Reply::ok(protocol::video::Uploaded{.vId = std::to_string(*id)});
}

// Type 2: the videos of "vIds" (a JSON list of ids), all the caller's own, with their comments,
// favourites and files (videos::deleteOwn). One that is missing or another user's refuses the whole
// request.
Reply deleteVideos(Request& request, const protocol::VideoIds& form) {
    auto& store = request.store();
    const auto ids = readIdList(form.vIds, "vIds");
    if (!ids) {
        return ids.refusal();
    }
    std::vector<videos::Video> doomed;
    for (const auto id : *ids) {
        const auto video = videos::find(store, id);
        if (!video) {
            return Reply::fail("no such video");
        }
        if (video->userId != request.callerId()) {
            return Reply::fail("another user's video");
        }
        doomed.push_back(*video);
    }
    return videos::deleteOwn(store, request.callerId(), doomed)
               ? Reply::ok()
               : Reply::fail("the videos not deleted");
}

// Type 3: one page of a user's videos, newest first: "otherUId" when given (any user), else the
// caller's own.
Reply listUserVideos(Request& request, const protocol::UserPage& form) {
    return Reply::list(
        &protocol::video::UserVideos::userVideo,
        videos::ofUser(request, subjectOf(request, form.otherUId), form.page.offset));
}

const ScriptRegistration kVideoUploadsScript({
    on<protocol::video::kUpload>(uploadVideo),
    on<protocol::video::kDeleteUploads>(deleteVideos),
    on<protocol::video::kUserVideos>(listUserVideos),
});

}  // namespace
}  // namespace devserver
