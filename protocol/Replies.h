#pragma once

// What each operation of the protocol table answers in its reply's "data": one record type per
// kind of record the replies share (a user, a skill tag, a post, a comment, a video ...) and one
// per operation's "data", in the order of Operations.h, tied to their entries by the table
// Answers at the end (Reply<entry> names an entry's record). The app reads replies only through
// these (protocol::readData), so a reply of any shape gives records: a member that is missing,
// null or of another kind keeps its default. The protocol test holds the local server's replies
// to the same records strictly (MemberCheck).

#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/core/Json.h"
#include "protocol/Operations.h"
#include "protocol/ReplyReading.h"

namespace protocol {

// ---- records many replies share

// A reply whose "data" carries nothing (an empty object).
struct NoData {
    template <class Members>
    void members(Members&) {}
};

// The signed-in user's record: sign-in, registration, QQ sign-in and the change of phone number
// answer it. The app keeps it whole as the server sent it (`record`).
struct UserRecord {
    std::string userId{};
    std::string uName{};
    std::string uIcon{};
    long long uSex = 0;
    std::string uMark{};
    long long uType = 0;
    std::vector<std::string> userTags{};
    // The access code of a new sign-in; the phone change answers none.
    std::string accessCode{};
    // QQ sign-in only: whether the account has its skill tags yet (false too).
    std::optional<bool> isuAdded{};
    core::Json record{};

    template <class Members>
    void members(Members& m) {
        m("userId", userId)("uName", uName)("uIcon", uIcon)("uSex", uSex)("uMark", uMark);
        m("uType", uType)("userTags", userTags);
        m.optional("accessCode", accessCode).optional("isuAdded", isuAdded).whole(record);
    }
};

// A skill tag (the server's skill category).
struct SkillTag {
    long long isuId = 0;
    std::string isuName{};

    template <class Members>
    void members(Members& m) {
        m("isuId", isuId)("isuName", isuName);
    }
};

// A forum post as the post lists carry it.
struct Post {
    std::string artId{};
    std::string uId{};  // its author
    std::string uName{};
    std::string uIcon{};
    std::string artTitle{};
    std::string artPicURL{};   // JSON text of an object whose values are the pictures' addresses
    std::string artSummary{};  // the beginning of the body as plain text
    std::string artViewCount{};
    bool artIsFocused = false;    // the signed-in user follows the post
    bool alreadyStarred = false;  // the signed-in user starred it
    std::string artStarCount{};
    std::string artCommentCount{};
    std::string artCreateTime{};  // "yyyy-MM-dd HH:mm:ss"
    std::vector<SkillTag> artIsu{};

    template <class Members>
    void members(Members& m) {
        m("artId", artId)("uId", uId)("uName", uName)("uIcon", uIcon)("artTitle", artTitle);
        m("artPicURL", artPicURL)("artSummary", artSummary)("artViewCount", artViewCount);
        m("artIsFocused", artIsFocused)("alreadyStarred", alreadyStarred);
        m("artStarCount", artStarCount)("artCommentCount", artCommentCount);
        m("artCreateTime", artCreateTime)("artIsu", artIsu);
    }
};

// A post with its whole body, as its detail carries it.
struct PostDetail : Post {
    std::string artOriginText{};  // the whole body, a picture's name where the picture stands
    std::string artPicOccupy{};   // JSON text of the pictures' names in body order

    template <class Members>
    void members(Members& m) {
        Post::members(m);
        m("artOriginText", artOriginText)("artPicOccupy", artPicOccupy);
    }
};

// Who wrote an entry of a comment thread ("from"; "fromId" is the entry a reply answers), or whom
// a reply answers ("to": a name and an id only).
struct Person {
    std::string uId{};
    std::string uName{};
    std::string uIcon{};
    std::string fromId{};

    template <class Members>
    void members(Members& m) {
        m("uId", uId)("uName", uName).optional("uIcon", uIcon).optional("fromId", fromId);
    }
};

// One entry of a comment thread: the comment first, then its replies, each with the comment's
// "id" (what a reply is filed under; a forum reply's own id). A forum comment carries its stars
// and whether the signed-in user collected it; a reply says whom it answers.
struct ThreadEntry {
    std::string id{};
    std::string time{};
    std::string content{};
    Person from{};
    Person to{};
    std::string artComStarCount{};
    // A forum comment has them (false too); a reply and a video comment none.
    std::optional<bool> alreadyStarred{};
    std::optional<bool> artComIsCollected{};

    template <class Members>
    void members(Members& m) {
        m("id", id)("time", time)("content", content)("from", from).optional("to", to);
        m.optional("artComStarCount", artComStarCount).optional("alreadyStarred", alreadyStarred);
        m.optional("artComIsCollected", artComIsCollected);
    }
};
// A comment and its replies, in that order.
using Thread = std::vector<ThreadEntry>;

// A video in the video tab's grids.
struct VideoItem {
    std::string vId{};
    std::string vCover{};
    std::string vTitle{};
    std::string uName{};  // its uploader

    template <class Members>
    void members(Members& m) {
        m("vId", vId)("vCover", vCover)("vTitle", vTitle)("uName", uName);
    }
};

// ---- each operation's "data"

namespace user {
struct ChangedAvatar {
    std::string userIcon{};  // the new avatar's address

    template <class Members>
    void members(Members& m) {
        m("userIcon", userIcon);
    }
};
struct Follower {
    std::string folUId{};
    std::string uIcon{};
    std::string uName{};

    template <class Members>
    void members(Members& m) {
        m("folUId", folUId)("uIcon", uIcon)("uName", uName);
    }
};
struct Followers {
    std::vector<Follower> followList{};

    template <class Members>
    void members(Members& m) {
        m("followList", followList);
    }
};
// A user's centre: the profile, the three counts and, for another user's, whether the signed-in
// user follows them. The counts read "0" when the record has none.
struct CentreInfo {
    // The record as the server sent it: the own centre lays it over the stored user.
    core::Json record{};
    std::string userId{};
    std::string uName{};
    std::string uIcon{};
    long long uSex = 0;
    std::string videoFolCount = "0";
    std::string artFolCount = "0";
    std::string folCount = "0";
    // Another user's centre has it (false too); one's own none.
    std::optional<bool> alreadyFollow{};

    template <class Members>
    void members(Members& m) {
        m.whole(record)("userId", userId)("uName", uName)("uIcon", uIcon)("uSex", uSex);
        m("videoFolCount", videoFolCount)("artFolCount", artFolCount)("folCount", folCount);
        m.optional("alreadyFollow", alreadyFollow);
    }
};
struct Centre {
    CentreInfo userCenterInfo{};
    std::vector<SkillTag> userIssues{};

    template <class Members>
    void members(Members& m) {
        m("userCenterInfo", userCenterInfo)("userIssues", userIssues);
    }
};
// An entry of the browsing history: "recvType" 1 a video, 2 a post.
struct RecentView {
    core::Json recvId{};  // as sent: a deletion names it back in a JSON list
    std::string recvTitle{};
    std::string recvDescribe{};
    long long recvType = 0;

    template <class Members>
    void members(Members& m) {
        m("recvId", recvId)("recvTitle", recvTitle)("recvDescribe", recvDescribe);
        m("recvType", recvType);
    }
    bool operator==(const RecentView&) const = default;
};
struct RecentViews {
    std::vector<RecentView> recentViewList{};

    template <class Members>
    void members(Members& m) {
        m("recentViewList", recentViewList);
    }
};
// An uploader's latest video, in the subscriptions.
struct LatestVideo {
    std::string vId{};
    core::Json vIsuId{};  // its skill category as sent (a number or its text), passed on as it is
    std::string vTitle{};
    std::string vCover{};
    std::string vCreateTime{};
    std::string vComCount{};

    template <class Members>
    void members(Members& m) {
        m("vId", vId)("vIsuId", vIsuId)("vTitle", vTitle)("vCover", vCover);
        m("vCreateTime", vCreateTime)("vComCount", vComCount);
    }
};
// An uploader a user subscribes to, with the latest video when there is one.
struct Uploader {
    std::string uId{};
    std::string uIcon{};
    std::string uName{};
    std::optional<LatestVideo> latest{};

    template <class Members>
    void members(Members& m) {
        m("uId", uId)("uIcon", uIcon)("uName", uName).optional("latest", latest);
    }
};
struct Uploaders {
    std::vector<Uploader> videoUserFollowList{};

    template <class Members>
    void members(Members& m) {
        m("videoUserFollowList", videoUserFollowList);
    }
};
// What a message is about: a video of the user's (video messages) or a post (post messages).
struct MessageVideo {
    std::string vId{};
    std::string vTitle{};
    std::string vCover{};
    core::Json vIsuId{};  // as sent

    template <class Members>
    void members(Members& m) {
        m("vId", vId)("vTitle", vTitle)("vCover", vCover)("vIsuId", vIsuId);
    }
};
struct MessagePost {
    std::string artId{};
    std::string artTitle{};
    std::string artSummary{};

    template <class Members>
    void members(Members& m) {
        m("artId", artId)("artTitle", artTitle)("artSummary", artSummary);
    }
};
// The comment a message starts from.
struct MessageComment {
    std::string id{};
    std::string CreateTime{};
    std::string Content{};
    Person from{};
    std::optional<MessageVideo> video{};
    std::optional<MessagePost> article{};

    template <class Members>
    void members(Members& m) {
        m("id", id)("CreateTime", CreateTime)("Content", Content)("from", from);
        m.optional("video", video).optional("article", article);
    }
};
// A message: a comment addressed to the user, and the replies under it.
struct Message {
    MessageComment comInfo{};
    Thread comReplyList{};

    template <class Members>
    void members(Members& m) {
        m("comInfo", comInfo)("comReplyList", comReplyList);
    }
};
struct VideoMessages {
    std::vector<Message> videoPushData{};

    template <class Members>
    void members(Members& m) {
        m("videoPushData", videoPushData);
    }
};
struct PostMessages {
    std::vector<Message> articlePushData{};

    template <class Members>
    void members(Members& m) {
        m("articlePushData", articlePushData);
    }
};
struct SharedProgram {
    std::string shareURL{};

    template <class Members>
    void members(Members& m) {
        m("shareURL", shareURL);
    }
};
}  // namespace user

namespace video {
// An upload, or a repeat of it: the video's id.
struct Uploaded {
    std::string vId{};

    template <class Members>
    void members(Members& m) {
        m("vId", vId);
    }
};
// One of a user's uploads.
struct UserVideo {
    std::string vId{};
    std::string vTitle{};
    std::string vCover{};
    std::string vIsuId{};
    std::string vURL{};
    std::string vSize{};
    std::string vDuration{};
    std::string vCreateTime{};

    template <class Members>
    void members(Members& m) {
        m("vId", vId)("vTitle", vTitle)("vCover", vCover)("vIsuId", vIsuId)("vURL", vURL);
        m("vSize", vSize)("vDuration", vDuration)("vCreateTime", vCreateTime);
    }
};
struct UserVideos {
    std::vector<UserVideo> userVideo{};

    template <class Members>
    void members(Members& m) {
        m("userVideo", userVideo);
    }
};
// The recommended videos of one skill category.
struct CategoryGroup {
    SkillTag issue{};
    std::vector<VideoItem> video{};

    template <class Members>
    void members(Members& m) {
        m("issue", issue)("video", video);
    }
};
struct Recommended {
    std::vector<CategoryGroup> videoList{};

    template <class Members>
    void members(Members& m) {
        m("videoList", videoList);
    }
};
struct Category {
    std::vector<VideoItem> issuesVideo{};

    template <class Members>
    void members(Members& m) {
        m("issuesVideo", issuesVideo);
    }
};
struct Subscription {
    bool alreadyFollow = false;  // the subscription's new state

    template <class Members>
    void members(Members& m) {
        m("alreadyFollow", alreadyFollow);
    }
};
// A video's detail, with what the signed-in user has to do with it.
struct VideoDetail {
    std::string vId{};
    std::string uId{};  // its uploader
    std::string uName{};
    std::string uIcon{};
    std::string vTitle{};
    std::string isuId{};
    std::string isuName{};
    std::string vDescribe{};
    std::string vCover{};
    std::string vURL{};
    std::string vSize{};
    std::string vDuration{};
    bool alreadyCollect = false;  // among the signed-in user's favourites
    bool alreadyFollow = false;   // the signed-in user subscribes to the uploader
    std::string commentCount{};
    std::string followCount{};
    std::string vCreateTime{};

    template <class Members>
    void members(Members& m) {
        m("vId", vId)("uId", uId)("uName", uName)("uIcon", uIcon)("vTitle", vTitle);
        m("isuId", isuId)("isuName", isuName)("vDescribe", vDescribe)("vCover", vCover);
        m("vURL", vURL)("vSize", vSize)("vDuration", vDuration);
        m("alreadyCollect", alreadyCollect)("alreadyFollow", alreadyFollow);
        m("commentCount", commentCount)("followCount", followCount)("vCreateTime", vCreateTime);
    }
};
struct Detail {
    VideoDetail videoDetail{};

    template <class Members>
    void members(Members& m) {
        m("videoDetail", videoDetail);
    }
};
struct Comments {
    std::vector<Thread> commentAndReply{};

    template <class Members>
    void members(Members& m) {
        m("commentAndReply", commentAndReply);
    }
};
// A favourite video: whether the user has watched it, its size in megabytes.
struct FavouriteVideo {
    core::Json vId{};     // as sent: a removal names it back in a JSON list
    core::Json vIsuId{};  // as sent
    std::string vCover{};
    std::string vTitle{};
    bool colWatched = false;
    double vSize = 0;

    template <class Members>
    void members(Members& m) {
        m("vId", vId)("vIsuId", vIsuId)("vCover", vCover)("vTitle", vTitle);
        m("colWatched", colWatched)("vSize", vSize);
    }
};
struct Favourites {
    std::vector<FavouriteVideo> collectVideoList{};

    template <class Members>
    void members(Members& m) {
        m("collectVideoList", collectVideoList);
    }
};
// A video the search found.
struct FoundVideo {
    std::string vId{};
    core::Json vIsuId{};  // as sent
    std::string vTitle{};
    std::string vCover{};
    std::string uName{};

    template <class Members>
    void members(Members& m) {
        m("vId", vId)("vIsuId", vIsuId)("vTitle", vTitle)("vCover", vCover)("uName", uName);
    }
};
struct Found {
    std::vector<FoundVideo> searchResult{};

    template <class Members>
    void members(Members& m) {
        m("searchResult", searchResult);
    }
};
}  // namespace video

// The search history of videos and of posts: the keywords, the latest first.
struct Keywords {
    std::vector<std::string> history{};

    template <class Members>
    void members(Members& m) {
        m("history", history);
    }
};

namespace article {
struct Published {
    std::string artId{};

    template <class Members>
    void members(Members& m) {
        m("artId", artId);
    }
};
struct Commented {
    std::string artComId{};

    template <class Members>
    void members(Members& m) {
        m("artComId", artComId);
    }
};
struct Replied {
    std::string artComRId{};

    template <class Members>
    void members(Members& m) {
        m("artComRId", artComRId);
    }
};
// A post and one page of its comment threads (no post: the screen keeps the one it shows).
struct PostAndComments {
    std::optional<PostDetail> article{};
    std::vector<Thread> commentReply{};

    template <class Members>
    void members(Members& m) {
        m("article", article)("commentReply", commentReply);
    }
};
struct Detail {
    PostAndComments artComReply{};

    template <class Members>
    void members(Members& m) {
        m("artComReply", artComReply);
    }
};
// A star's new state: of a post, or of a comment (the comment's delete answers nothing).
struct Starred {
    bool alreadyStarred = false;

    template <class Members>
    void members(Members& m) {
        m("alreadyStarred", alreadyStarred);
    }
};
struct StarredOrDeleted {
    // A star's answer has it (false too); a deletion's none.
    std::optional<bool> alreadyStarred{};

    template <class Members>
    void members(Members& m) {
        m.optional("alreadyStarred", alreadyStarred);
    }
};
struct Posts {
    std::vector<Post> articles{};

    template <class Members>
    void members(Members& m) {
        m("articles", articles);
    }
};
struct Followed {
    bool artIsFocused = false;  // the follow's new state

    template <class Members>
    void members(Members& m) {
        m("artIsFocused", artIsFocused);
    }
};
struct Found {
    std::vector<Post> searchResult{};

    template <class Members>
    void members(Members& m) {
        m("searchResult", searchResult);
    }
};
// A comment the user collected.
struct CollectedComment {
    core::Json artComId{};  // as sent: a removal names it back in a JSON list
    std::string artId{};
    std::string artTitle{};
    std::string artComContent{};

    template <class Members>
    void members(Members& m) {
        m("artComId", artComId)("artId", artId)("artTitle", artTitle);
        m("artComContent", artComContent);
    }
};
struct Favourites {
    std::vector<CollectedComment> collectArtComList{};

    template <class Members>
    void members(Members& m) {
        m("collectArtComList", collectArtComList);
    }
};
struct UserPosts {
    std::vector<Post> userArticleList{};

    template <class Members>
    void members(Members& m) {
        m("userArticleList", userArticleList);
    }
};
// One of a user's comments on posts.
struct UserComment {
    std::string artTitle{};  // the post commented on
    std::string artAnsId{};
    std::string uId{};
    std::string uName{};
    std::string uIcon{};
    std::string artAnsPicURL{};
    std::string artAnsSummary{};
    std::string artAnsStarCount{};
    std::string artAnsComCount{};
    std::string artAnsCreateTime{};

    template <class Members>
    void members(Members& m) {
        m("artTitle", artTitle)("artAnsId", artAnsId)("uId", uId)("uName", uName);
        m("uIcon", uIcon)("artAnsPicURL", artAnsPicURL)("artAnsSummary", artAnsSummary);
        m("artAnsStarCount", artAnsStarCount)("artAnsComCount", artAnsComCount);
        m("artAnsCreateTime", artAnsCreateTime);
    }
};
struct UserComments {
    std::vector<UserComment> userArtAnswerList{};

    template <class Members>
    void members(Members& m) {
        m("userArtAnswerList", userArtAnswerList);
    }
};
}  // namespace article

namespace issue {
struct Tags {
    std::vector<SkillTag> issues{};

    template <class Members>
    void members(Members& m) {
        m("issues", issues);
    }
};
}  // namespace issue

namespace manage {
// A picture of the banner, the page it opens and that page's title.
struct BannerImage {
    std::string siUrl{};
    std::string siWWWUrl{};
    std::string siTitle{};

    template <class Members>
    void members(Members& m) {
        m("siUrl", siUrl)("siWWWUrl", siWWWUrl)("siTitle", siTitle);
    }
};
struct Banner {
    std::vector<BannerImage> scrollImg{};

    template <class Members>
    void members(Members& m) {
        m("scrollImg", scrollImg);
    }
};
}  // namespace manage

// What each operation answers in "data": a record and the entries that answer with it. An
// operation named nowhere here answers nothing the app reads (NoData).
template <class Data, const Operation&... Entries>
using Answer = EntryRow<Data, Entries...>;
// One row a record:
// clang-format off
using Answers = std::tuple<
    Answer<UserRecord, login::kRegister, login::kSignIn, login::kQQSignIn, user::kChangePhone>,
    Answer<user::ChangedAvatar, user::kChangeAvatar>,
    Answer<user::Followers, user::kFollowers>,
    Answer<user::Centre, user::kCentreRecord>,
    Answer<user::RecentViews, user::kRecentViews>,
    Answer<user::Uploaders, user::kSubscribedUploaders>,
    Answer<user::VideoMessages, user::kVideoMessages>,
    Answer<user::PostMessages, user::kPostMessages>,
    Answer<user::SharedProgram, user::kShareProgram>,
    Answer<video::Uploaded, video::kUpload>,
    Answer<video::UserVideos, video::kUserVideos>,
    Answer<video::Recommended, video::kRecommended>,
    Answer<video::Category, video::kCategory>,
    Answer<video::Subscription, video::kToggleSubscription>,
    Answer<video::Detail, video::kDetail>,
    Answer<video::Comments, video::kComments>,
    Answer<video::Favourites, video::kFavourites>,
    Answer<Keywords, video::kKeywords, article::kKeywords>,
    Answer<video::Found, video::kSearch>,
    Answer<article::Published, article::kPublish>,
    Answer<article::Commented, article::kComment>,
    Answer<article::Replied, article::kReply>,
    Answer<article::Detail, article::kDetail>,
    Answer<article::Starred, article::kStarPost>,
    Answer<article::StarredOrDeleted, article::kStarOrDeleteComment>,
    Answer<article::Posts, article::kRecommended, article::kFollowed>,
    Answer<article::Followed, article::kFollowPost>,
    Answer<article::Found, article::kSearch>,
    Answer<article::Favourites, article::kFavourites>,
    Answer<article::UserPosts, article::kUserPosts>,
    Answer<article::UserComments, article::kUserComments>,
    Answer<issue::Tags, issue::kTags>,
    Answer<manage::Banner, manage::kBanner>>;
// clang-format on

// The record of the entry's reply: Reply<video::kDetail> is video::Detail.
template <const Operation& Entry>
using Reply = typename RecordOf<Entry, Answers, NoData>::type;

// The "data" of a reply read as `Data`: its defaults where "data" is missing or not an object.
template <Record Data>
Data readData(const core::Json& reply) {
    Data data{};
    if (reply.is_object()) {
        if (const auto it = reply.find("data"); it != reply.end()) {
            readInto(*it, data);
        }
    }
    return data;
}

// What the strict reading finds wrong with a reply's "data" read as `Data` (MemberCheck).
template <Record Data>
std::vector<std::string> dataProblems(const core::Json& reply) {
    std::vector<std::string> problems{};
    const auto it = reply.is_object() ? reply.find("data") : reply.end();
    if (!reply.is_object() || it == reply.end()) {
        problems.emplace_back("data: missing");
    } else {
        MemberCheck::check<Data>(*it, "data", problems);
    }
    return problems;
}

}  // namespace protocol
