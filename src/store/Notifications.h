#pragma once

// The names of the app's own notifications, every one in this header: code that posts or observes
// one names it from here. It sits in store/, the lowest folder, because the stored user and the
// push store post some of them.

namespace notifications {

// The signed-in user changed (a sign-in, a sign-out): the root screen is chosen again.
inline constexpr const char* kCheckUserLogin = "CheckUserLogin";
// The account signed in elsewhere (a reply's "code" 501) and is about to be signed out: posted
// before the screens go, so that what a person typed and has not sent is kept as a draft.
inline constexpr const char* kForcedSignOut = "forcedSignOut";
// The stored user record changed in place (a profile change).
inline constexpr const char* kChangeUserData = "ChangeUserData";
// A push message was stored or the messages cleared: the unread badges count again.
inline constexpr const char* kReceivePushMsg = "receivePushMsg";
// The recommended posts load again from their first page (a post published, deleted, a follow
// undone, the skill tags changed).
inline constexpr const char* kRefreshTableBbs = "refreshTable_bbs";
// The own personal centre reloads its counts (a follow, a subscription, a favourite changed).
inline constexpr const char* kRequestUserCenterData = "requestUserCenterData";
// A finger is on a picture of a post's text; the object is the picture (a
// std::shared_ptr<ui::Image>).
inline constexpr const char* kOpenBigImage = "OPENBIGIMAGE";

}  // namespace notifications
