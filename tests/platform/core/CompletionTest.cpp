#include "platform/core/Completion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using core::OnceCallback;

// The callbacks reported lost while a LostLog is alive: where they were made.
std::vector<unsigned> lostLines;

class LostLog {
  public:
    LostLog()
        : previous_(core::setLostCallbackHandler(
              [](const std::source_location& made) { lostLines.push_back(made.line()); })) {
        lostLines.clear();
    }
    ~LostLog() { core::setLostCallbackHandler(previous_); }

  private:
    core::LostCallbackHandler previous_;
};

TEST(OnceCallback, RunsOnceWithAMoveOnlyCaptureAndIsEmptyAfterwards) {
    LostLog log;
    auto owned = std::make_unique<std::string>("reply");
    std::string got;
    OnceCallback<void(int)> done = [owned = std::move(owned), &got](int code) {
        got = *owned + " " + std::to_string(code);
    };
    ASSERT_TRUE(done);
    std::move(done)(200);
    EXPECT_EQ(got, "reply 200");
    EXPECT_FALSE(done);  // NOLINT(bugprone-use-after-move): a call empties it, as it says
    EXPECT_TRUE(lostLines.empty());

    OnceCallback<int(int)> twice = [](int x) { return 2 * x; };
    EXPECT_EQ(std::move(twice)(21), 42);
}

TEST(OnceCallback, ReportsWhereALostOneWasMadeAndNothingForOnesHandedOnOrAbandoned) {
    LostLog log;
    const unsigned made = __LINE__ + 2;
    {
        OnceCallback<void()> lost = [] {};  // made here, by the conversion from the lambda
    }
    EXPECT_EQ(lostLines, std::vector<unsigned>{made});

    lostLines.clear();
    {
        OnceCallback<void()> first = [] {};
        OnceCallback<void()> second = std::move(first);  // the duty moves with it
        OnceCallback<void()> abandoned = [] {};
        abandoned.abandon();
        std::move(second)();
        OnceCallback<void()> empty;
    }
    EXPECT_TRUE(lostLines.empty());

    const unsigned overwritten = __LINE__ + 1;
    OnceCallback<void()> target = [] {};
    target = OnceCallback<void()>([] {});  // the first one is dropped uncalled
    EXPECT_EQ(lostLines, std::vector<unsigned>{overwritten});
    target.abandon();
}

}  // namespace
