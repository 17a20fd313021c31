#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Json.h"
#include "protocol/Replies.h"

namespace devserver {

class Request;
class Store;

// The forum's posts, comments and replies, the lists the app reads them from and the banner over
// them.
namespace forum {

// The lengths of a title, a body and a comment are protocol::limits'.
constexpr int kPageSize = 10;
constexpr std::size_t kMaxTags = 2;
constexpr std::size_t kSummaryLength = 80;  // characters

// Where each of the listed names stands in a body, by the one rule the app reads it by
// (protocol/PostBody.h): the names in their order, each once, never one followed by a further
// digit ("图片1" is not in "图片12"). Byte offsets and the name's index.
std::vector<std::pair<std::size_t, std::size_t>> findNames(std::string_view body,
                                                           const std::vector<std::string>& names);
// The body's length as the app counts it: UTF-16 units of the text as typed, each picture's name
// counting as one.
std::optional<std::size_t> bodyUnits(std::string_view body, const std::vector<std::string>& names);
// The beginning of the body as plain text, as typed: without the pictures' names (a name typed
// as text stays), lines joined by blanks, at most kSummaryLength characters.
std::string summaryOf(std::string_view body, const std::vector<std::string>& names);

// The body as a person reads it, which the search looks through: the text as typed (the word
// joiners dropped), a line break where each picture stands, by the same rule.
std::string shownText(std::string_view body, const std::vector<std::string>& names);

struct NewPost {
    std::int64_t userId = 0;
    std::string title{};
    std::string content{};
    std::optional<std::string> picOccupy{};                       // as sent
    std::vector<std::pair<std::string, std::string>> pictures{};  // (name, stored file)
    std::vector<std::int64_t> tags{};
    double createdAt = 0;
};
// The new post's id, or nothing when it cannot be stored. Run it inside a transaction: it writes
// the post (its body as shown beside it, for the search), its pictures and its tags one after the
// other.
std::optional<std::int64_t> createPost(Store& store, const NewPost& post);

struct Comment {
    std::int64_t articleId = 0;
    std::int64_t userId = 0;
    std::string content{};
    double createdAt = 0;
    std::optional<std::int64_t> groupId{};   // a reply: the comment heading its group
    std::optional<std::int64_t> toUserId{};  // a reply: the user it answers
};
std::optional<std::int64_t> addComment(Store& store, const Comment& comment);

// Which posts a list shows.
struct PostQuery {
    // ByAuthor: a user's own posts; Matching: the posts whose title or body as shown (shownText)
    // is LIKE `pattern` (backslash escapes), found through the trigram index of those texts with
    // `textQuery` when given.
    enum class Kind { Recommended, FollowedBy, ByAuthor, Matching };
    Kind kind = Kind::Recommended;
    std::int64_t followerId = 0;             // FollowedBy: whose followed posts
    std::int64_t authorId = 0;               // ByAuthor: whose posts
    std::string pattern{};                   // Matching: what to look for
    std::optional<std::string> textQuery{};  // Matching: centre::trigramQuery of the keyword
    int page = 0;
    int pageSize = kPageSize;
};
// The entries of a post list, seen by `viewer`.
std::vector<protocol::Post> postList(const Request& request, std::int64_t viewer,
                                     const PostQuery& query);
// One post as the detail reads it (the list entry with its whole body), or nothing when there is
// no such post.
std::optional<protocol::PostDetail> postDetail(const Request& request, std::int64_t viewer,
                                               std::int64_t articleId);
// One page of a post's comments, newest first, each an array: the comment, then its replies in
// the order they were written.
std::vector<protocol::Thread> commentGroups(const Request& request, std::int64_t viewer,
                                            std::int64_t articleId, int page);

bool postExists(Store& store, std::int64_t articleId);
std::optional<std::int64_t> postAuthor(Store& store, std::int64_t articleId);
// Counts one view of the post.
bool countView(Store& store, std::int64_t articleId);
// Deletes the post with its comments, pictures and everything else that hangs on it, every user's
// views of it among them, in one transaction; the pictures' files once it has committed
// (Store::runDeletion).
bool deletePost(Store& store, std::int64_t articleId);
// Keeps the user's report of the post for the people who look after the forum (a repeat changes
// nothing).
bool report(Store& store, std::int64_t articleId, std::int64_t userId, double now);

// Stars or un-stars a post, follows or un-follows it, stars or un-stars a comment: the new state,
// or nothing when it cannot be stored. Each looks and writes in one transaction, so that two taps
// at once undo each other.
std::optional<bool> toggleStar(Store& store, std::int64_t articleId, std::int64_t userId);
std::optional<bool> toggleFollow(Store& store, std::int64_t articleId, std::int64_t userId,
                                 double now);
std::optional<bool> toggleCommentStar(Store& store, std::int64_t commentId, std::int64_t userId);

// A comment or reply: its post, its group (its own id for a comment) and its author.
struct CommentItem {
    std::int64_t id = 0;
    std::int64_t articleId = 0;
    std::int64_t groupId = 0;
    std::int64_t userId = 0;
};
std::optional<CommentItem> findComment(Store& store, std::int64_t id);
// Deletes a comment, its replies with it, or a reply.
bool deleteComment(Store& store, std::int64_t id);
// A comment among the user's favourites (again: no change), and comments out of them (in one
// transaction).
bool collectComment(Store& store, std::int64_t commentId, std::int64_t userId, double now);
bool uncollectComments(Store& store, std::int64_t userId, const std::vector<std::int64_t>& ids);

// The banner over the recommended posts: its entries in order, each the picture, the page it
// opens and that page's title; nothing when they cannot be read.
std::optional<std::vector<protocol::manage::BannerImage>> banner(const Request& request);

}  // namespace forum
}  // namespace devserver
