#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/ui/NavigationController.h"

// The one way to open a screen that the opener may not include (a screen of another area, or of
// the areas from base): by class name through ui::ClassRegistry, where each area registers its
// screens with the parameters they take, and in the app's navigation container, which the app
// installs at launch.
class ScreenNavigation {
  public:
    // Another user's personal centre; kUserIdParameter is the user's id as text.
    static constexpr const char* kOtherUserCenter = "OtherUserCenterViewController";
    static constexpr const char* kUserIdParameter = "useriD";
    // The search; kTypeParameter is the kind of content searched (a VcType's number).
    static constexpr const char* kSearch = "SearchViewController";
    static constexpr const char* kTypeParameter = "type";
    // The message centre; no parameters.
    static constexpr const char* kMessageCentre = "MessageViewController";
    // A post's detail: kPostIdParameter the post's id, kPostTitleParameter its title (shown
    // before the detail arrives), kPostUserIdParameter (optional) its author's id.
    static constexpr const char* kPostDetail = "ExchangeHomeDetailViewController";
    static constexpr const char* kPostIdParameter = "bbsID";
    static constexpr const char* kPostTitleParameter = "titlePrefix";
    static constexpr const char* kPostUserIdParameter = "uid";
    // A video's detail with its player: kVideoIdParameter the video's id, kSkillIdParameter its
    // skill category as the server gives it (text or number).
    static constexpr const char* kVideoDetail = "PlayerVideoViewController";
    static constexpr const char* kVideoIdParameter = "videoID";
    static constexpr const char* kSkillIdParameter = "isuId";
    // A user's uploaded videos; kUserIdParameter is the user's id as text.
    static constexpr const char* kUploadedVideos = "UserUploadVideoViewController";

    // A parameter as text (a number's digits), or "" when it is not given.
    [[nodiscard]] static std::string textParameter(const core::Json& parameters, const char* name);

    // A new screen of the class, made from the parameters; none for a class nobody registered.
    [[nodiscard]] static std::shared_ptr<ui::ViewController> makeScreen(
        const std::string& className, const core::Json& parameters = core::Json::object());

    // Makes the app's navigation container around a root screen.
    using ContainerMaker = std::function<std::shared_ptr<ui::NavigationController>(
        std::shared_ptr<ui::ViewController> root)>;
    static void setNavigationContainer(ContainerMaker maker);
    // The root in the app's navigation container; in a plain ui::NavigationController while none
    // is installed.
    [[nodiscard]] static std::shared_ptr<ui::NavigationController> makeNavigation(
        std::shared_ptr<ui::ViewController> root);

    ScreenNavigation() = delete;
};
