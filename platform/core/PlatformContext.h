#pragma once

#include <memory>

namespace core {
class Bundle;
class Settings;
class UserDefaults;
}  // namespace core
namespace net {
class HttpClient;
class NetworkActivityIndicator;
class Reachability;
}  // namespace net
namespace ui {
class Application;
class ClassRegistry;
class Device;
class EditMenu;
class Keyboard;
class NamedImages;
class Pasteboard;
class TouchState;
}  // namespace ui
namespace media {
class AudioSession;
class SystemVolume;
}  // namespace media
namespace svc {
class Analytics;
class Camera;
class ImageCache;
class KeyboardManager;
class PhotoAlbum;
class PopupPresenter;
class PushService;
class QQOpenPlatform;
class Output;
class Share;
}  // namespace svc

namespace core {

// The platform's services, owned together as the app's are by its AppContext: the settings, the
// bundle and the user defaults; the network's reachability, its activity indicator and the HTTP
// client (the request layer's, the web view's and the picture cache's, whose pictures take
// connections of a lane of their own, apart from the requests a person waits on); the phone and
// its screen, the application and its windows, the screen classes by name, the touches, the
// keyboard, the edit menu, the pasteboard and the named pictures; the audio
// session and the volume; the stand-ins of the outside services (analytics, sharing, QQ, push, the
// keyboard manager, the picture cache, the popup presenter, the camera, the photo album) and where
// they print. Each is made on the first use of its accessor (`HttpClient::shared`,
// `Application::shared` and the rest), which reaches the current context through the service's slot
// (core/ServiceSlot.h), and each ends with the context, in the order its destructor gives: what a
// person sees, then the services the screens use, then what those use (the HTTP client, the
// settings). A new service takes a holder here (core::startService and core::endService); its
// accessor stops the program when no context holds it.
//
// The context sits in core so that every program makes the same one, but it knows the higher
// libraries' services only by name: each is made by its own accessor, in its own library; the
// context holds it and lets it go.
//
// Beside the services stay the process's own: the main run loop and the clock, the notification
// centre and the background queue. The context takes the main loop for the thread that makes it
// and drops the loop's tasks and timers when it ends.
//
// One context is current at a time, from its construction to its destruction: a program makes
// one for its whole run before anything else (host/main.cpp), a test one for each test (the
// harness). The app's context is made after it and ends before it. Main thread.
class PlatformContext {
  public:
    PlatformContext();
    ~PlatformContext();
    PlatformContext(const PlatformContext&) = delete;
    PlatformContext& operator=(const PlatformContext&) = delete;

    // As at the app's next start on the same phone: the outside services' stand-ins and the
    // user defaults go, to be made afresh from the home on next use. The phone (the
    // application's windows, the network, the volume, the pasteboard) and the run loop stay.
    void relaunch();

  private:
    template <class T>
    using Holder = std::shared_ptr<T>;

    Holder<core::Settings> settings_;
    Holder<core::Bundle> bundle_;
    Holder<core::UserDefaults> defaults_;

    Holder<net::Reachability> reachability_;
    Holder<net::NetworkActivityIndicator> activityIndicator_;
    Holder<net::HttpClient> http_;

    Holder<ui::Device> device_;
    Holder<ui::NamedImages> namedImages_;
    Holder<ui::Pasteboard> pasteboard_;
    Holder<ui::Keyboard> keyboard_;
    Holder<ui::EditMenu> editMenu_;
    Holder<ui::TouchState> touches_;
    Holder<ui::ClassRegistry> screenClasses_;
    Holder<ui::Application> application_;

    Holder<media::AudioSession> audioSession_;
    Holder<media::SystemVolume> volume_;

    Holder<svc::Analytics> analytics_;
    Holder<svc::Share> share_;
    Holder<svc::QQOpenPlatform> qq_;
    Holder<svc::PushService> push_;
    Holder<svc::KeyboardManager> keyboardManager_;
    Holder<svc::ImageCache> imageCache_;
    Holder<svc::PopupPresenter> popups_;
    Holder<svc::Camera> camera_;
    Holder<svc::PhotoAlbum> photoAlbum_;
    Holder<svc::Output> output_;
};

}  // namespace core
