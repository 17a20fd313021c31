#pragma once

#include <optional>
#include <string>
#include <vector>

namespace svc {

// The usage-analytics client. Nothing of it shows on screen; it keeps what the app reports so
// tests and the host can read it back. Page times come from core::Clock.
class Analytics {
  public:
    struct Configuration {
        std::string appKey;
        std::string channel;
        std::string appVersion;
    };

    struct Event {
        enum class Kind { Start, PageBegin, PageEnd, SignIn, SignOff };
        Kind kind;
        std::string page;      // PageBegin, PageEnd
        std::string userId;    // SignIn
        std::string provider;  // SignIn
        // PageEnd: seconds since the latest unmatched begin of the same page, if there was one.
        std::optional<double> duration;
    };

    static Analytics& shared();

    void configure(Configuration configuration);
    const std::optional<Configuration>& configuration() const { return configuration_; }
    // Starts the session. Without an app key nothing is started (and nothing is sent).
    void start();
    bool isStarted() const { return started_; }

    // A screen shown and gone, by page name (an empty name is logged as empty).
    void pageBegin(const std::string& page);
    void pageEnd(const std::string& page);

    // The account the following events belong to, and its end.
    void profileSignIn(const std::string& userId, const std::string& provider);
    void profileSignOff();
    const std::optional<std::string>& signedInUser() const { return userId_; }

    const std::vector<Event>& events() const { return events_; }
    // The page names of the begin or end events, in order (for tests).
    std::vector<std::string> pages(Event::Kind kind) const;
    void clearEvents() { events_.clear(); }

  private:
    Analytics() = default;

    std::optional<Configuration> configuration_;
    bool started_ = false;
    std::optional<std::string> userId_;
    std::vector<Event> events_;
    struct OpenPage {
        std::string page;
        double begun;
    };
    std::vector<OpenPage> open_;
};

}  // namespace svc
