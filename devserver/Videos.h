#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Reply.h"
#include "platform/core/Json.h"
#include "protocol/Replies.h"

namespace devserver {

class Request;
class Store;

// The skill videos, their comments, favourites and subscriptions.
namespace videos {

// Items of one page of a paged list ("offset" is the page number).
constexpr int kPageSize = 10;
// Videos of each category on the recommended list.
constexpr int kRecommendedPerCategory = 4;

struct Video {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int64_t tagId = 0;
    std::string title;
    std::string describe;
    std::string file;
    std::string cover;
    std::int64_t size = 0;
    double duration = 0;
    double createdAt = 0;
};

std::optional<Video> find(Store& store, std::int64_t id);

struct NewVideo {
    std::int64_t userId = 0;
    std::int64_t tagId = 0;
    std::string title{};
    std::string describe{};
    std::string file{};   // a stored file
    std::string cover{};  // a stored picture
    std::int64_t size = 0;
    double duration = 0;
    double createdAt = 0;
    std::optional<std::string> digest{};  // of the movie's bytes, when it was made
};
std::optional<std::int64_t> create(Store& store, const NewVideo& video);

// A movie's length as the lists show it, "mm:ss".
std::string durationText(double seconds);

// Subscribes the user to the uploader or ends the subscription; whether it now holds. Nothing
// when it cannot be stored.
std::optional<bool> toggleSubscription(Store& store, std::int64_t userId, std::int64_t uploaderId,
                                       double now);
// Whether the user subscribes to the uploader, and the uploader's subscribers, read together:
// a toggle committing meanwhile is in both or in neither.
struct Subscription {
    bool subscribed = false;
    std::int64_t subscribers = 0;
};
Subscription subscription(Store& store, std::int64_t userId, std::int64_t uploaderId);
std::int64_t commentCount(Store& store, std::int64_t videoId);

// The video among the user's favourites (again: nothing changes), and videos out of them (in one
// transaction).
bool addFavourite(Store& store, std::int64_t userId, std::int64_t videoId, double now);
bool removeFavourites(Store& store, std::int64_t userId, const std::vector<std::int64_t>& ids);
bool isFavourite(Store& store, std::int64_t userId, std::int64_t videoId);

// A comment on a video, and a reply filed under a comment to the user `toUserId`.
bool addComment(Store& store, std::int64_t videoId, std::int64_t userId, const std::string& content,
                double now);
bool addReply(Store& store, std::int64_t videoId, std::int64_t commentId, std::int64_t userId,
              std::int64_t toUserId, const std::string& content, double now);
// The video of the comment `commentId` when `entryId` is that comment or one of its replies and
// `authorId` wrote it; nothing for anything else.
std::optional<std::int64_t> replyTarget(Store& store, std::int64_t commentId, std::int64_t entryId,
                                        std::int64_t authorId);

// The lists as the app reads them, newest first, a page at a time; nothing when they cannot be
// read.
//
// A few videos of each skill category that has any, the categories in the tag list's order.
std::optional<std::vector<protocol::video::CategoryGroup>> recommended(const Request& request);
std::optional<std::vector<protocol::VideoItem>> ofCategory(const Request& request,
                                                           std::int64_t tagId, std::int64_t page);
// A video's comments, each followed by its replies, oldest first. Every entry of a group carries
// the comment's "id" (what a reply is filed under) and its own "fromId" (the entry a reply
// answers).
std::optional<std::vector<protocol::Thread>> commentGroups(const Request& request,
                                                           std::int64_t videoId, std::int64_t page);
// The videos whose title or description is LIKE `pattern`, found through the trigram index with
// `textQuery` when given (centre::trigramQuery).
std::optional<std::vector<protocol::video::FoundVideo>> matching(
    const Request& request, const std::string& pattern, const std::optional<std::string>& textQuery,
    std::int64_t page);
// The uploaders the user subscribes to, the latest subscription first, each with their latest
// video ("latest") when they have one.
std::optional<std::vector<protocol::user::Uploader>> subscribedUploaders(const Request& request,
                                                                         std::int64_t userId,
                                                                         std::int64_t page);
// A user's own videos.
std::optional<std::vector<protocol::video::UserVideo>> ofUser(const Request& request,
                                                              std::int64_t userId,
                                                              std::int64_t page);

// An uploaded movie, and the digest of its bytes (secrets::fileDigest) once asked for: it reads the
// whole movie, so it is made only when another video could be the same.
class UploadedMovie {
  public:
    UploadedMovie(std::filesystem::path path, std::uint64_t size)
        : path_(std::move(path)), size_(size) {}
    std::uint64_t size() const { return size_; }
    // Where the movie is now, once it has been moved into place.
    void movedTo(std::filesystem::path path) { path_ = std::move(path); }
    // Nothing when the movie cannot be read.
    const std::optional<std::string>& digest();
    // The digest if it was made.
    const std::optional<std::string>& madeDigest() const { return digest_; }

  private:
    std::filesystem::path path_;
    std::uint64_t size_;
    bool digested_ = false;
    std::optional<std::string> digest_;
};

// The user's video of the same title stored since `since` whose movie holds the same bytes (the
// same size, then the same digest): a retry after a lost reply, or one sent while the first was
// still being stored. A video's digest is made from its stored movie the first time it is
// compared, and kept.
std::optional<std::int64_t> findRepeat(Store& store, std::int64_t userId, const std::string& title,
                                       UploadedMovie& movie, double since);
// Deletes the user's videos with their comments, favourites, every user's views of them and their
// files (Store::runDeletion): the rows in one transaction, the files once it has committed, so that
// a video is deleted whole or not at all, on a full disk too. A file another video names too
// (copies of a seeded row may share one) stays.
bool deleteOwn(Store& store, std::int64_t userId, const std::vector<Video>& doomed);

}  // namespace videos
}  // namespace devserver
