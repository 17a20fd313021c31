#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/ShareInfo.h"
#include "net/RequestHelper.h"
#include "platform/core/Json.h"
#include "platform/ui/ViewController.h"
#include "protocol/Limits.h"

// Helpers every screen uses: the one-button alert, the alert of a request's failure, the share to
// QQ, WeChat, QZone or the microblog, and the opening of another user's centre.

// Where shareToPlatform sends a share. Other values share nothing.
enum class SharePlatform {
    QQ = 101,
    WXSession = 102,
    WXTimeline = 103,
    Sina = 104,
    Qzone = 105,
};

// The share service's name of the platform: "qq", "wxsession", "wxtimeline", "sina", "qzone";
// nothing for another value.
std::optional<std::string> sharePlatformName(SharePlatform platform);

// An alert titled with the text and the one button "确定". Nothing without a text; an empty
// text still shows an alert with an empty title. Nothing either while the same alert shows
// already: a screen whose requests all fail for one reason says it once.
void createAlertforMessage(ui::ViewController& screen, const std::optional<std::string>& message);

// The alert of a request's failure (RequestHelper::Failure's text), the one way a failure reaches
// a person: nothing for a failure with no text to show (a refused reply replyFailureMessage does
// not name).
void createAlertforFailure(ui::ViewController& screen, const std::string& message);
// The same, and `dismissed` runs once the person has taken the alert away; at once when no alert
// is shown for it (no text, or the same alert in front already).
void createAlertforFailure(ui::ViewController& screen, const std::string& message,
                           std::function<void()> dismissed);
// A request's failure callback that shows the failure on the screen, while the screen is there.
RequestHelper::Failure alertFailureOn(std::weak_ptr<ui::ViewController> screen);

// "评论500字以内!": what a person is told of a text past the server's limit, `what` naming it.
std::string tooLongMessage(std::string_view what, const protocol::TextLimit& limit);
// "10-400": the least length and the limit, as the texts that ask for a length between write them.
std::string lengthRange(std::size_t least, const protocol::TextLimit& limit);
// Whether `text` is within `limit`, checked before it is sent; when it is not, the screen says so
// (tooLongMessage) and nothing is changed.
bool checkTextLimit(ui::ViewController& screen, std::string_view text, std::string_view what,
                    const protocol::TextLimit& limit);

// Shares the payload's description with the app's "logo" picture; the title and link go along
// to every platform but the microblog. The outcome is not shown.
void shareToPlatform(ui::ViewController& screen, SharePlatform platform,
                     const ShareInfo& shareData);

// Opens another user's centre on the screen's navigation stack: nothing for an empty id (or one
// that is not text), "请到个人中心查看" for the signed-in user's own id. Pushed from a tab root,
// the centre hides the tab bar.
void pushUserCenter(ui::ViewController& screen, const core::Json& userId);
