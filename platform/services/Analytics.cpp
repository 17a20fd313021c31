/*
 * Records the app's analytics calls as Events, in order, to be read back. pageBegin also keeps an
 * open page with the clock's time, so that pageEnd can work out a duration. start takes effect
 * once, and only after configure has given a non-empty app key.
 */
#include "platform/services/Analytics.h"

#include <algorithm>

#include "platform/core/Clock.h"
#include "platform/core/ServiceSlot.h"
#include "platform/services/Records.h"

namespace svc {

Analytics& Analytics::shared() {
    return core::serviceSlot<Analytics>.get(
        "Analytics", [] { return std::shared_ptr<Analytics>(new Analytics); });
}

void Analytics::configure(Configuration configuration) {
    configuration_ = std::move(configuration);
}

void Analytics::start() {
    // A start before configure, or any later start, records nothing; configuring again after start
    // records no second Start.
    if (started_ || !configuration_ || configuration_->appKey.empty()) {
        return;
    }
    started_ = true;
    keepRecord(events_, Event{Event::Kind::Start, {}, {}, {}, {}});
}

void Analytics::pageBegin(const std::string& page) {
    keepRecord(open_, OpenPage{page, core::Clock::shared()->now()});
    keepRecord(events_, Event{Event::Kind::PageBegin, page, {}, {}, {}});
}

void Analytics::pageEnd(const std::string& page) {
    std::optional<double> duration;
    // The latest begin of this page: a screen covered and shown again begins anew.
    auto it = std::find_if(open_.rbegin(), open_.rend(),
                           [&](const OpenPage& open) { return open.page == page; });
    if (it != open_.rend()) {
        duration = core::Clock::shared()->now() - it->begun;
        // std::next(it).base() turns the reverse iterator into the forward one at the same entry,
        // so only this begin is removed and earlier begins of the same page stay open.
        open_.erase(std::next(it).base());
    }
    // Without a matching begin the PageEnd is still recorded, only with no duration.
    keepRecord(events_, Event{Event::Kind::PageEnd, page, {}, {}, duration});
}

void Analytics::profileSignIn(const std::string& userId, const std::string& provider) {
    userId_ = userId;
    keepRecord(events_, Event{Event::Kind::SignIn, {}, userId, provider, {}});
}

void Analytics::profileSignOff() {
    userId_.reset();
    keepRecord(events_, Event{Event::Kind::SignOff, {}, {}, {}, {}});
}

std::vector<std::string> Analytics::pages(Event::Kind kind) const {
    std::vector<std::string> out;
    for (const auto& event : events_) {
        if (event.kind == kind) {
            out.push_back(event.page);
        }
    }
    return out;
}

}  // namespace svc
