/*
 * Checks the notification center through its public calls: delivery filtered by name and by an
 * optional sender, observations that end when their token or weak owner goes, an observer removed
 * by another handler during a post, and removals that set off further removals while dropped
 * observations are cleaned. Each test builds its own center, so no state carries between them.
 */
#include "platform/core/NotificationCenter.h"

#include <gtest/gtest.h>

using core::Notification;
using core::NotificationCenter;

TEST(NotificationCenter, DeliversSynchronouslyToMatchingObservers) {
    NotificationCenter center;
    int sender = 0, other = 0;
    std::vector<std::string> seen;
    // Registered with no sender, it sees posts of this name from any sender; the object carries
    // the int given to post, read back with any_cast.
    auto any = center.addObserver("receivePushMsg", [&](const Notification& n) {
        seen.push_back("any:" + std::to_string(std::any_cast<int>(n.object)));
    });
    auto one = center.addObserver(
        "receivePushMsg", [&](const Notification&) { seen.push_back("sender"); }, &sender);
    // Posted from other, so only the any-sender observer matches and records any:1. The post from
    // &sender reaches both in registration order, and the differently named post reaches neither.
    center.post("receivePushMsg", 1, &other);
    center.post("receivePushMsg", 2, &sender);
    center.post("CheckUserLogin", 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"any:1", "any:2", "sender"}));
}

TEST(NotificationCenter, ObservationsEndWithTheirTokenOrOwner) {
    NotificationCenter center;
    int calls = 0;
    auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
    auto owner = std::make_shared<int>(0);
    // Owner-bound form: no token is kept, and the observation lasts only while the shared_ptr it
    // weakly refers to is alive.
    center.addObserver(std::weak_ptr<const void>(owner), "n",
                       [&](const Notification&) { ++calls; });
    center.post("n");
    EXPECT_EQ(calls, 2);

    token.reset();
    owner.reset();
    center.post("n");
    EXPECT_EQ(calls, 2);
    // Both ways of ending remove the entries outright rather than leaving silent ones, so the
    // count for n drops to zero.
    EXPECT_EQ(center.observerCount("n"), 0u);
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalled) {
    NotificationCenter center;
    core::ObserverToken second;
    int secondCalls = 0;
    // This handler resets the second observer's token in the middle of the post; zero calls shows
    // each observation is checked as still live before it is called.
    auto first = center.addObserver("n", [&](const Notification&) { second.reset(); });
    second = center.addObserver("n", [&](const Notification&) { ++secondCalls; });
    center.post("n");
    EXPECT_EQ(secondCalls, 0);
}

// Dropping an observation can destroy what its handler holds, and that may remove observations
// of its own while the list is being cleaned.
TEST(NotificationCenter, ObservationsRemovedWhileOthersAreDroppedLeaveTheListSound) {
    NotificationCenter center;
    struct Screen {
        NotificationCenter& center;
        // Removing by this pointer from a destructor is what re-enters the center while it is
        // dropping observations.
        ~Screen() { center.removeObserver(this); }
    };
    auto screen = std::make_shared<Screen>(Screen{center});
    center.addObserver(std::weak_ptr<const void>(screen), "n", [](const Notification&) {});
    auto owner = std::make_shared<int>(0);
    center.addObserver(std::weak_ptr<const void>(owner), "m",
                       [keep = screen](const Notification&) {});
    screen.reset();

    // Removing owner's observation destroys its handler, whose Screen destructor removes the n
    // observation in turn; both counts must end at zero and the post must not reach a freed entry.
    center.removeObserver(owner.get());
    center.post("n");
    EXPECT_EQ(center.observerCount("n"), 0u);
    EXPECT_EQ(center.observerCount("m"), 0u);
}
