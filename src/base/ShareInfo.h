#pragma once

#include <string>
#include <utility>

// One share: what a screen hands to the share helper. shareImageURL is kept but not read: the
// shared picture is the app's logo.
class ShareInfo {
  public:
    const std::string& shareTitle() const { return shareTitle_; }
    void setShareTitle(std::string title) { shareTitle_ = std::move(title); }
    const std::string& shareDesc() const { return shareDesc_; }
    void setShareDesc(std::string desc) { shareDesc_ = std::move(desc); }
    const std::string& shareContentURL() const { return shareContentURL_; }
    void setShareContentURL(std::string url) { shareContentURL_ = std::move(url); }
    const std::string& shareImageURL() const { return shareImageURL_; }
    void setShareImageURL(std::string url) { shareImageURL_ = std::move(url); }

  private:
    std::string shareTitle_;
    std::string shareDesc_;
    std::string shareContentURL_;
    std::string shareImageURL_;
};
