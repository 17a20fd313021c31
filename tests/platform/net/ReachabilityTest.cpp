/*
 * Tests the shared reachability singleton and the shared network activity indicator, both driven
 * through a test harness. Status changes go through setStatus and are announced on the default
 * notification center, with the singleton as sender and the new status as the object. Setting the
 * status it already has announces nothing. Between one harness and the next, reachability returns
 * to WiFi and the indicator is disabled again.
 */
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <any>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "support/Harness.h"

using net::NetworkStatus;
using net::Reachability;

namespace {

class ReachabilityTest : public testing_support::HarnessTest {
  protected:
    // A reference to the process-wide instance, so its state is shared by every test and relies on
    // the harness reset checked below.
    Reachability& reachability = Reachability::shared();
};

TEST_F(ReachabilityTest, IsReachableThroughWiFiByDefault) {
    EXPECT_EQ(reachability.currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi);
    EXPECT_TRUE(reachability.isReachable());
}

TEST_F(ReachabilityTest, PostsEachChangeWithTheNewStatus) {
    std::vector<NetworkStatus> seen;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        Reachability::kChangedNotification, [&](const core::Notification& note) {
            EXPECT_EQ(note.sender, &reachability);
            // std::any_cast throws std::bad_any_cast if the notification object holds anything
            // other than a NetworkStatus.
            seen.push_back(std::any_cast<NetworkStatus>(note.object));
        });

    reachability.setStatus(NetworkStatus::ReachableViaWWAN);
    reachability.setStatus(NetworkStatus::ReachableViaWWAN);  // no change, no notification
    reachability.setStatus(NetworkStatus::NotReachable);
    EXPECT_FALSE(reachability.isReachable());
    reachability.setStatus(NetworkStatus::ReachableViaWiFi);

    const std::vector<NetworkStatus> expected = {NetworkStatus::ReachableViaWWAN,
                                                 NetworkStatus::NotReachable,
                                                 NetworkStatus::ReachableViaWiFi};
    // Three notifications, not four, because the repeated WWAN status is skipped.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(static_cast<int>(NetworkStatus::ReachableViaWWAN), 1);
}

TEST(ReachabilityWorld, TheHarnessPutsWiFiBackForTheNextTest) {
    {
        // The inner scope destroys this harness before the next one is built, so the dirtied
        // status and indicator must be undone between the two.
        testing_support::Harness first;
        net::Reachability::shared().setStatus(NetworkStatus::NotReachable);
        net::NetworkActivityIndicator::shared().setEnabled(true);
    }
    testing_support::Harness next;
    EXPECT_EQ(net::Reachability::shared().currentReachabilityStatus(),
              NetworkStatus::ReachableViaWiFi);
    EXPECT_FALSE(net::NetworkActivityIndicator::shared().isEnabled());
}

TEST_F(ReachabilityTest, TheActivityIndicatorShowsOnlyWhenEnabledAndARequestIsInFlight) {
    auto& indicator = net::NetworkActivityIndicator::shared();
    indicator.requestStarted();
    // A request in flight alone does not show the indicator, and enabling it later does so without
    // starting another request.
    EXPECT_FALSE(indicator.isVisible());
    indicator.setEnabled(true);
    EXPECT_TRUE(indicator.isVisible());
    indicator.requestFinished();
    EXPECT_FALSE(indicator.isVisible());
}

}  // namespace
