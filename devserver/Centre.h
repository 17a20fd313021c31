#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Router.h"
#include "platform/core/Json.h"
#include "protocol/Replies.h"

namespace devserver {

class Request;
class Store;

// The personal centre's data: who follows whom, what a user viewed lately, the user's comments and
// favourites, the search history, the feedback from the settings, and the messages addressed to a
// user, which are the comment threads on the user's videos and posts and the threads where someone
// answered the user (read from the comments themselves, so every comment and reply made anywhere
// shows up at once).
namespace centre {

constexpr int kPageSize = 10;

// What a history or search entry is about ("recvType" and the search history's kind).
enum class Kind : int { Video = 1, Post = 2 };

// Records that the user viewed the video or post now, an earlier view of it moving to now, in the
// one statement that finds the item: a view written as the item's deletion commits is never kept.
// Whether the item was there; nothing when the view could not be written.
std::optional<bool> recordView(Store& store, std::int64_t userId, Kind kind, std::int64_t itemId,
                               double now);
// Forgets every user's views of a video or post that is gone.
bool forgetViews(Store& store, Kind kind, std::int64_t itemId);

// Deletes the user's history entries of these ids, in one transaction.
bool deleteViews(Store& store, std::int64_t userId, const std::vector<std::int64_t>& ids);

// How many uploaders the user subscribes to, how many posts the user follows, and how many users
// follow the user.
struct Counts {
    std::int64_t subscriptions = 0;
    std::int64_t followedPosts = 0;
    std::int64_t followers = 0;
};
Counts countsOf(Store& store, std::int64_t userId);
bool follows(Store& store, std::int64_t followerId, std::int64_t userId);
// The follower follows the user (again: nothing changes).
bool follow(Store& store, std::int64_t followerId, std::int64_t userId, double now);

// The personal centre's lists, one page each, the latest first; nothing when they cannot be
// read: the users who follow the user, what the user viewed (a video or post that is gone left
// out), the comments the user wrote on posts, and the user's favourite
// comments and videos (whether the user has watched each, and its size in megabytes).
std::optional<std::vector<protocol::user::Follower>> followers(const Request& request,
                                                               std::int64_t userId,
                                                               std::int64_t page);
std::optional<std::vector<protocol::user::RecentView>> recentViews(const Request& request,
                                                                   std::int64_t userId,
                                                                   std::int64_t page);
std::optional<std::vector<protocol::article::UserComment>> userComments(const Request& request,
                                                                        std::int64_t userId,
                                                                        std::int64_t page);
std::optional<std::vector<protocol::article::CollectedComment>> favouriteComments(
    const Request& request, std::int64_t userId, std::int64_t page);
std::optional<std::vector<protocol::video::FavouriteVideo>> favouriteVideos(const Request& request,
                                                                            std::int64_t userId,
                                                                            std::int64_t page);

// Keeps a feedback message from the settings' form with its sender and time.
bool keepFeedback(Store& store, std::int64_t userId, const std::string& title,
                  const std::string& content, bool hideName, double now);

// The keyword of a search or of a history entry as the client typed it: printable, within
// protocol::limits::kSearchKeyword; refused for anything else.
Checked<std::string> keywordOf(const std::string& keyword);

// The search history: a keyword searched again moves to the top. A blank keyword is not kept.
bool saveKeyword(Store& store, std::int64_t userId, Kind kind, const std::string& keyword,
                 double now);
// One page of keywords, the last searched first.
std::vector<std::string> keywords(Store& store, std::int64_t userId, Kind kind, std::int64_t page);
bool clearKeywords(Store& store, std::int64_t userId, Kind kind);
// The search history's operations for one kind, as the article script (posts) and the video script
// (videos) register them: the keyword "sechHKeyword" saved, one page listed ("history"), the
// history emptied.
std::function<Reply(Request&, const protocol::Keyword&)> saveKeywordOperation(Kind kind);
std::function<Reply(Request&, const protocol::Page&)> listKeywordsOperation(Kind kind);
std::function<Reply(Request&, const protocol::NoFields&)> clearKeywordsOperation(Kind kind);
// What a search of posts or videos asks for: the keyword "sechKeyword" (keywordOf) as likePattern
// and trigramQuery read it, and the page. A blank keyword finds nothing.
struct Search {
    bool blank = false;
    std::string pattern{};
    std::optional<std::string> textQuery{};
    std::int64_t page = 0;
};
Checked<Search> searchOf(const protocol::SearchPage& form);
// A LIKE pattern that finds the keyword anywhere, its own "%", "_" and "\" matched as they are
// (escape character "\").
std::string likePattern(std::string_view keyword);
// The query of the posts' and videos' trigram indexes (an FTS5 phrase) that finds the keyword
// anywhere; nothing for a keyword of fewer than three characters, which those indexes cannot find
// (it is looked for row by row). The index folds the case of every letter, LIKE that of ASCII
// letters only, so the rows it finds are held to likePattern too and the results stay LIKE's.
std::optional<std::string> trigramQuery(std::string_view keyword);

// One page of the messages about the user's videos (Kind::Video) or posts (Kind::Post), the
// thread with the latest activity first: each {"comInfo": the comment with its video or post,
// "comReplyList": its replies, oldest first}.
std::vector<protocol::user::Message> messages(const Request& request, std::int64_t userId,
                                              Kind kind, std::int64_t page);

}  // namespace centre
}  // namespace devserver
