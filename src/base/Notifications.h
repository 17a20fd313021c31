#pragma once

// The names of the app's own notifications, every one in this header: a screen that posts or
// observes one includes this header and names it from here.

#include "store/DBInfo.h"
#include "store/UserInfo.h"

namespace notifications {

// Posted by the stored user and the push store below base/, which spell them beside the code that
// posts them (a lower folder cannot include this one):
// the signed-in user changed (a sign-in, a sign-out): the root screen is chosen again.
inline constexpr const char* kCheckUserLogin = UserInfo::kCheckUserLogin;
// the stored user record changed in place (a profile change).
inline constexpr const char* kChangeUserData = UserInfo::kChangeUserData;
// a push message was stored or the messages cleared: the unread badges count again.
inline constexpr const char* kReceivePushMsg = DBInfo::kReceivePushMsg;

// The recommended posts load again from their first page (a post published, deleted, a follow
// undone, the skill tags changed).
inline constexpr const char* kRefreshTableBbs = "refreshTable_bbs";
// The own personal centre reloads its counts (a follow, a subscription, a favourite changed).
inline constexpr const char* kRequestUserCenterData = "requestUserCenterData";
// A finger is on a picture of a post's text; the object is the picture (a
// std::shared_ptr<ui::Image>).
inline constexpr const char* kOpenBigImage = "OPENBIGIMAGE";

}  // namespace notifications
