#pragma once

#include <string>
#include <vector>

namespace svc {

// The QQ open-platform client: the app hands it the URLs it is opened with that QQ sends back
// ("tencent<app id>://..."). It takes a URL whose scheme is the configured QQ app's (the share
// service's QQ handler) and refuses any other.
class QQOpenPlatform {
  public:
    struct HandledURL {
        std::string url;
        bool handled;
    };

    static QQOpenPlatform& shared();

    bool handleOpenURL(const std::string& url);
    const std::vector<HandledURL>& handledURLs() const { return urls_; }

  private:
    QQOpenPlatform() = default;
    std::vector<HandledURL> urls_;
};

}  // namespace svc
