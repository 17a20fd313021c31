// The own and another user's centre against the fake server.
#include <algorithm>
#include <future>

#include "account/RegisterAddTagViewController.h"
#include "account/UserSettingViewController.h"
#include "app/center/CentreScreens.h"
#include "center/MyPersonalCenterViewController.h"
#include "center/OtherUserCenterViewController.h"
#include "center/PostLists.h"
#include "center/RelationLists.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/Label.h"
#include "store/UserInfo.h"
#include "video/UserUploadVideoViewController.h"

namespace {

using namespace centre_test;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// The stored user of these tests: an account the server keeps a phone, a type and a code for.
const core::Json kStoredUser = {{"userId", "7"},     {"uName", "老王"},        {"uIcon", ""},
                                {"uSex", 1},         {"uMark", "13912345678"}, {"uType", 1001},
                                {"accessCode", "k7"}};

// Builds a centre record for user "7" whose counts are the strings the record carries, with one
// issue per tag, each with id 1. Tests read the tags back as chip titles and the counts from
// labels 101, 102 and 103.
protocol::user::Centre centreReply(const std::string& name, int sex, int subscriptions, int follows,
                                   int followers, const std::vector<std::string>& tags) {
    protocol::user::Centre centre{.userCenterInfo = {.userId = "7",
                                                     .uName = name,
                                                     .uSex = sex,
                                                     .videoFolCount = std::to_string(subscriptions),
                                                     .artFolCount = std::to_string(follows),
                                                     .folCount = std::to_string(followers)}};
    for (const auto& tag : tags) {
        centre.userIssues.push_back({.isuId = 1, .isuName = tag});
    }
    return centre;
}

// Reads the text of the header's label with `tag`; the const_cast lets viewWithTag be called on a
// const header. Tags 101, 102 and 103 show the video, article and follower counts, so
// centreReply(…, 3, 5, 8, …) shows "3", "5" and "8".
std::string countOf(const UserTableHeaderView& header, int tag) {
    return std::dynamic_pointer_cast<ui::Label>(
               const_cast<UserTableHeaderView&>(header).viewWithTag(tag))
        ->text();
}

// Chip titles in the header's chip order.
std::vector<std::string> chipTitles(const UserTableHeaderView& header) {
    std::vector<std::string> titles;
    for (const auto& chip : header.chips()) {
        titles.push_back(chip->currentTitle());
    }
    return titles;
}

// Fixture with the stored user "7" signed in and a default centre record of 老王 with counts 3, 5, 8
// and two tags; tests that need another answer set it before showing the centre.
class OwnCentre : public CentreScreens {
  protected:
    OwnCentre() {
        EXPECT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kStoredUser, false));
        server.answer<protocol::user::kCentreRecord>(
            centreReply("老王", 1, 3, 5, 8, {"车工", "数控"}));
    }

    // The centre in its navigation container, its first record answered.
    std::shared_ptr<MyPersonalCenterViewController> showCentre() {
        // Waits for the first type-9 request to User.php, the centre record.
        auto centre = ui::make<MyPersonalCenterViewController>();
        nav = showInNavigation(centre);
        EXPECT_TRUE(waitForSent(kUserPhp, 9, 1));
        return centre;
    }
    std::shared_ptr<ui::ViewController> top() const { return nav->topViewController(); }
};

// The record is held, so the header first shows only the stored user: name 老王, sex 1 as "sex_man",
// no chips and zero counts. After release, a new header carries the tags, counts 3/5/8, name 老王头
// and sex 0 as "sex_woman". The stored user takes the profile while its account fields stay.
TEST_F(OwnCentre, TheStoredUserShowsFirstThenTheRecordIsMergedIntoIt) {
    server.answer<protocol::user::kCentreRecord>(
        centreReply("老王头", 0, 3, 5, 8, {"车工", "数控"}), kHeld);
    auto centre = ui::make<MyPersonalCenterViewController>();
    nav = showInNavigation(centre);
    ASSERT_TRUE(server.waitForHeld(1));
    const auto& first = *centre->tableHeaderView();
    EXPECT_EQ(first.userNameLabel()->text(), "老王");
    EXPECT_EQ(first.sexImg()->image()->name(), "sex_man");
    EXPECT_TRUE(first.chips().empty());
    EXPECT_EQ(countOf(first, 101), "0");
    EXPECT_TRUE(first.popBtn()->isHidden());
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(overlayShown()) << "the first record comes under the overlay";
    EXPECT_THAT(fieldsOf(lastSent(kUserPhp, 9)),
                UnorderedElementsAreArray(Fields{{"type", "9"}, {"uId", "7"}}));

    server.releaseHeld();
    settle();
    const auto header = centre->tableHeaderView();
    EXPECT_NE(header.get(), &first) << "a new header for the tags";
    EXPECT_EQ(chipTitles(*header), (std::vector<std::string>{"车工", "数控"}));
    EXPECT_EQ(centre->userTagsArray(), (std::vector<std::string>{"车工", "数控"}));
    EXPECT_EQ(countOf(*header, 101), "3");
    EXPECT_EQ(countOf(*header, 102), "5");
    EXPECT_EQ(countOf(*header, 103), "8");
    EXPECT_EQ(header->userNameLabel()->text(), "老王头");
    EXPECT_EQ(header->sexImg()->image()->name(), "sex_woman");

    // Merged: the profile follows the record, the account stays as stored.
    const auto& user = UserInfo::shareInstance();
    const auto& record = *user.uUserDict();
    EXPECT_EQ(user.uName(), "老王头");
    EXPECT_EQ(record["uMark"], "13912345678");
    EXPECT_EQ(record["uType"], 1001);
    EXPECT_EQ(record["accessCode"], "k7");
    EXPECT_EQ(record["userId"], "7");
    EXPECT_EQ(record["userTags"], core::Json({"车工", "数控"}));
    EXPECT_EQ(user.uPhoneNumber(), "13912345678");
}

// The record names user 99 and carries uMark and accessCode, which the typed record has no members
// for, so they are written into the JSON directly. The stored userId, uMark and accessCode must
// all stay as they were.
TEST_F(OwnCentre, ARecordThatNamesTheAccountCannotReplaceIt) {
    auto stranger = centreReply("老王", 1, 0, 0, 0, {});
    stranger.userCenterInfo.userId = "99";
    // Keys no member names: the account's own fields, which no centre record carries.
    auto reply = protocol::okReply(stranger);
    reply["data"]["userCenterInfo"]["uMark"] = "13900000000";
    reply["data"]["userCenterInfo"]["accessCode"] = "stolen";
    server.setReply<protocol::user::kCentreRecord>(FakeReply::json(reply));
    showCentre();
    const auto& record = *UserInfo::shareInstance().uUserDict();
    EXPECT_EQ(record["uMark"], "13912345678");
    EXPECT_EQ(record["accessCode"], "k7");
    EXPECT_EQ(record["userId"], "7");
}

// A refused reply shows the "请求参数不正确" alert. The header keeps the stored name and zero counts, and
// the menu still opens its screens.
TEST_F(OwnCentre, ARefusedRecordLeavesTheHeaderAndTheMenuUsable) {
    server.setReply<protocol::user::kCentreRecord>(FakeReply::json(refused()));
    auto centre = showCentre();
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    dismissAlerts();
    EXPECT_EQ(centre->tableHeaderView()->userNameLabel()->text(), "老王");
    EXPECT_EQ(countOf(*centre->tableHeaderView(), 103), "0");
    ASSERT_TRUE(driver.tap("我的帖子"));
    EXPECT_TRUE(std::dynamic_pointer_cast<UserSubjectViewController>(top()));
}

// Posting "requestUserCenterData" asks for the record again without an overlay. The reply updates
// only the three counts of the same header, leaving the name, chips and stored user as they were.
TEST_F(OwnCentre, CountsComeAgainOnRequestWithoutANewHeaderOrOverlay) {
    auto centre = showCentre();
    const auto header = centre->tableHeaderView();
    server.answer<protocol::user::kCentreRecord>(centreReply("别的名字", 0, 4, 6, 9, {"磨工"}),
                                                 kHeld);
    core::NotificationCenter::defaultCenter().post("requestUserCenterData");
    ASSERT_TRUE(server.waitForHeld(1));
    EXPECT_FALSE(overlayShown());
    server.releaseHeld();
    settle();
    EXPECT_EQ(centre->tableHeaderView(), header);
    EXPECT_EQ(chipTitles(*header), (std::vector<std::string>{"车工", "数控"}));
    EXPECT_EQ(countOf(*header, 101), "4");
    EXPECT_EQ(countOf(*header, 102), "6");
    EXPECT_EQ(countOf(*header, 103), "9");
    EXPECT_EQ(header->userNameLabel()->text(), "老王") << "only the counts";
    EXPECT_EQ(UserInfo::shareInstance().uName(), "老王");

    // "ChangeUserData" redraws from the stored user, asking nothing.
    const size_t asked = sent(kUserPhp, 9).size();
    // The name redraws at once, before any settle, and keeps the counts; comparing type-9 request
    // counts before and after shows nothing was asked.
    ASSERT_TRUE(UserInfo::shareInstance().updateUserNickName("小王"));
    EXPECT_EQ(header->userNameLabel()->text(), "小王");
    EXPECT_EQ(countOf(*header, 101), "4");
    settle();
    EXPECT_EQ(sent(kUserPhp, 9).size(), asked);
}

// Each counter and menu row must open the screen of its class with the bottom bar hidden. Only the
// followers' list (zhuisBtn) gets the user's id "7"; the other two get an empty id.
TEST_F(OwnCentre, CountersAndMenuOpenTheirScreensFromAFixedTable) {
    auto centre = showCentre();
    struct Counter {
        std::shared_ptr<ui::Button> button;
        std::string className;
        std::string userid;
    };
    const auto& header = *centre->tableHeaderView();
    for (const auto& c : {Counter{header.concernBtn(), "UserConcernViewController", ""},
                          Counter{header.starBtn(), "UserStarViewController", ""},
                          Counter{header.zhuisBtn(), "UserZhuisViewController", "7"}}) {
        tap(c.button);
        harness.runFor(0.5);
        auto opened = top();
        ASSERT_EQ(opened->className(), c.className);
        EXPECT_TRUE(opened->hidesBottomBarWhenPushed());
        std::string userid;
        if (auto list = std::dynamic_pointer_cast<UserConcernViewController>(opened)) {
            userid = list->userid();
        } else if (auto stars = std::dynamic_pointer_cast<UserStarViewController>(opened)) {
            userid = stars->userid();
        } else if (auto followers = std::dynamic_pointer_cast<UserZhuisViewController>(opened)) {
            userid = followers->userid();
        }
        EXPECT_EQ(userid, c.userid) << c.className;
        popAndSettle();
    }

    // Menu rows in the order tapped, each with the class it must open. The navigation bar shows on
    // each pushed screen and hides again once the centre is back on top.
    const std::pair<const char*, const char*> rows[] = {
        {"我的缓存", "UserCacheViewController"},  {"我的帖子", "UserSubjectViewController"},
        {"我的评论", "UserAnswerViewController"}, {"我的收藏", "UserCollectViewController"},
        {"最近记录", "UserRecordViewController"}, {"设置", "UserSettingViewController"}};
    for (const auto& [row, className] : rows) {
        ASSERT_TRUE(driver.tap(row)) << row << "\n" << screenText();
        harness.runFor(0.5);
        EXPECT_EQ(top()->className(), className);
        EXPECT_TRUE(top()->hidesBottomBarWhenPushed());
        EXPECT_FALSE(nav->isNavigationBarHidden());
        popAndSettle();
        EXPECT_TRUE(nav->isNavigationBarHidden());
    }

    // A name outside the table opens nothing, even one the registry knows.
    EXPECT_FALSE(MyPersonalCenterViewController::makeMenuScreen("LoginViewController"));
    EXPECT_FALSE(MyPersonalCenterViewController::makeMenuScreen("NoSuchViewController"));
    EXPECT_FALSE(MyPersonalCenterViewController::makeMenuScreen(""));
    EXPECT_TRUE(MyPersonalCenterViewController::makeMenuScreen("UserSettingViewController"));
}

// The arrow opens the tag picker in edit mode for user "7". Saving tags through uploadSuccessTags
// then swaps in a new header with the chips in the given order, keeps the counts 3 and 8, removes
// the old header from the table and asks the server nothing.
TEST_F(OwnCentre, SavedTagsMakeANewHeaderAndKeepTheCounts) {
    auto centre = showCentre();
    tap(centre->tableHeaderView()->arrowBtn());
    harness.runFor(0.5);
    auto picker = std::dynamic_pointer_cast<RegisterAddTagViewController>(top());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->operationType(), TagOperation::Edit);
    EXPECT_EQ(picker->userID(), "7");
    popAndSettle();

    const auto before = centre->tableHeaderView();
    const size_t asked = sent(kUserPhp, 9).size();
    centre->uploadSuccessTags({"磨工", "钳工", "车工"});
    const auto after = centre->tableHeaderView();
    EXPECT_NE(after, before);
    EXPECT_EQ(chipTitles(*after), (std::vector<std::string>{"磨工", "钳工", "车工"}));
    EXPECT_EQ(countOf(*after, 101), "3");
    EXPECT_EQ(countOf(*after, 103), "8");
    EXPECT_FALSE(before->superview()) << "the old header left the table";
    settle();
    EXPECT_EQ(sent(kUserPhp, 9).size(), asked);
}

// Fixture for another user's centre, pushed over a plain root.
class OtherCentre : public CentreScreens {
  protected:
    // Answers the next centre record with `record`, opens the centre of user "42" and waits for
    // its type-9 request.
    std::shared_ptr<OtherUserCenterViewController> openCentre(
        const protocol::user::Centre& record) {
        server.answer<protocol::user::kCentreRecord>(record);
        auto centre = ui::make<OtherUserCenterViewController>();
        centre->setUseriD("42");
        open(centre);
        EXPECT_TRUE(waitForSent(kUserPhp, 9, 1));
        return centre;
    }
};

// The record request carries the signed-in uId "7" and otherUId "42", and the record is shown but
// not stored. Following sends type 5 with folUId "42", says "追随成功!" and leaves the counts
// unchanged; a refused follow shows the server's alert.
TEST_F(OtherCentre, ShowsThatUserAndFollowsOnlyToSaySo) {
    auto centre = openCentre(centreReply("螺纹王师傅", 1, 2, 4, 6, {"螺纹车削"}));
    EXPECT_THAT(fieldsOf(lastSent(kUserPhp, 9)),
                UnorderedElementsAreArray(Fields{{"type", "9"}, {"uId", "7"}, {"otherUId", "42"}}));
    const auto& header = *centre->tableHeaderView();
    EXPECT_EQ(header.userNameLabel()->text(), "螺纹王师傅");
    EXPECT_EQ(chipTitles(header), (std::vector<std::string>{"螺纹车削"}));
    EXPECT_EQ(countOf(header, 103), "6");
    EXPECT_FALSE(header.popBtn()->isHidden());
    EXPECT_EQ(UserInfo::shareInstance().uName(), "老王") << "nothing stored";
    EXPECT_EQ(centre->userCenterTable()->tableFooterView(), centre->fooderView());

    server.answer<protocol::user::kFollowUser>();
    ASSERT_TRUE(driver.tap(OtherUserCenterViewController::kFollow));
    ASSERT_TRUE(waitForSent(kUserPhp, 5, 1));
    EXPECT_THAT(fieldsOf(lastSent(kUserPhp, 5)),
                UnorderedElementsAreArray(Fields{{"folUId", "42"}, {"type", "5"}, {"uId", "7"}}));
    EXPECT_THAT(alertTitles(), ElementsAre("追随成功!"));
    ui::Application::shared().alerts().front()->tapAction("确定");
    harness.runFor(0.5);
    EXPECT_EQ(countOf(*centre->tableHeaderView(), 103), "6") << "counts are not asked again";

    server.setReply<protocol::user::kFollowUser>(FakeReply::json(refused()));
    ASSERT_TRUE(driver.tap(OtherUserCenterViewController::kFollow));
    ASSERT_TRUE(waitForSent(kUserPhp, 5, 2));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
}

// The record is held and its answer is empty, so until it comes the header shows an empty name and
// a zero count.
TEST_F(OtherCentre, BeforeItsRecordItShowsNothingOfTheUser) {
    server.answer<protocol::user::kCentreRecord>({}, kHeld);
    auto centre = ui::make<OtherUserCenterViewController>();
    centre->setUseriD("42");
    open(centre);
    ASSERT_TRUE(server.waitForHeld(1));
    EXPECT_EQ(centre->tableHeaderView()->userNameLabel()->text(), "");
    EXPECT_EQ(countOf(*centre->tableHeaderView(), 101), "0");
    server.releaseHeld();
    settle();
}

// Each of the other user's rows and counters opens its screen with uid "42", not the signed-in
// user's. The inner block holds the test's only reference, so once popped through the header's
// back button the centre must be freed.
TEST_F(OtherCentre, ItsRowsAndCountersAreThatUsersAndItGoesWhenPopped) {
    std::weak_ptr<OtherUserCenterViewController> gone;
    {
        auto centre = openCentre(centreReply("小李", 1, 0, 0, 0, {}));
        gone = centre;
        struct Row {
            const char* title;
            std::function<std::string(const std::shared_ptr<ui::ViewController>&)> uid;
        };
        const Row rows[] = {
            {"他的帖子",
             [](const auto& s) {
                 return std::dynamic_pointer_cast<UserSubjectViewController>(s)->uid();
             }},
            {"他的评论",
             [](const auto& s) {
                 return std::dynamic_pointer_cast<UserAnswerViewController>(s)->uid();
             }},
            {"他的视频",
             [](const auto& s) {
                 return std::dynamic_pointer_cast<UserUploadVideoViewController>(s)->uid();
             }},
        };
        for (const auto& row : rows) {
            ASSERT_TRUE(driver.tap(row.title)) << screenText();
            harness.runFor(0.5);
            EXPECT_EQ(row.uid(nav->topViewController()), "42") << row.title;
            popAndSettle();
        }
        const auto& header = *centre->tableHeaderView();
        for (const auto& button : {header.concernBtn(), header.starBtn(), header.zhuisBtn()}) {
            tap(button);
            harness.runFor(0.5);
            const auto opened = nav->topViewController();
            std::string userid = "none";
            if (auto list = std::dynamic_pointer_cast<UserConcernViewController>(opened)) {
                userid = list->userid();
            } else if (auto stars = std::dynamic_pointer_cast<UserStarViewController>(opened)) {
                userid = stars->userid();
            } else if (auto zhuis = std::dynamic_pointer_cast<UserZhuisViewController>(opened)) {
                userid = zhuis->userid();
            }
            EXPECT_EQ(userid, "42") << opened->className();
            popAndSettle();
        }
        // `back` is the header's own back button: the navigation bar is hidden here.
        ASSERT_TRUE(driver.execute("back"));
        harness.runFor(1);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
    settle();
    EXPECT_TRUE(gone.expired());
}

}  // namespace

namespace {

using namespace centre_test;

// The avatar is served in two halves with a stall between, so the header that started the download
// is replaced before all bytes arrive. The blurred result must land only on the current header, at
// 600 x 600.
TEST_F(OwnCentre, ABlurredAvatarArrivingLateGoesToTheHeaderShownThen) {
    auto centre = showCentre();
    const auto png = ui::Image::filled({600, 600}, ui::Color::rgb(90, 120, 150))->pngData();
    const std::string bytes(png.begin(), png.end());
    server.serveStalling("/avatar.png", bytes, bytes.size() / 2);

    // A new avatar: the header shown starts its download, which stalls.
    auto user = *UserInfo::shareInstance().uUserDict();
    // Setting a new uIcon through the store makes the shown header start the download.
    user["uIcon"] = server.url("/avatar.png");
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(user, false));
    ASSERT_TRUE(server.waitForHeld(1));
    const auto first = centre->tableHeaderView();
    // Meanwhile saved tags replace that header.
    centre->uploadSuccessTags({"磨工"});
    ASSERT_NE(centre->tableHeaderView(), first);
    server.releaseHeld();
    ASSERT_TRUE(
        runUntil([&] { return centre->tableHeaderView()->fitterImg()->image() != nullptr; }));
    settle();
    EXPECT_FALSE(first->fitterImg()->image()) << "the header replaced gets nothing";
    EXPECT_EQ(centre->tableHeaderView()->fitterImg()->image()->size(), (ui::Size{600, 600}));
}

// Holds the background queue until opened (at the latest when it goes), so that work queued
// behind it is still running when the test looks.
class BackgroundGate {
  public:
    // Queues a task that blocks the background queue until open() fulfils the promise. The task
    // holds its own copy of the shared future, which keeps the shared state alive on its own.
    BackgroundGate() {
        core::DispatchQueue::background().async(
            [opened = opened_.get_future().share()] { opened.wait(); });
    }
    // Opening on destruction means a failed assertion cannot leave the background queue blocked.
    ~BackgroundGate() { open(); }
    BackgroundGate(const BackgroundGate&) = delete;
    BackgroundGate& operator=(const BackgroundGate&) = delete;
    // The flag makes open() safe to call twice: a second set_value on the promise would throw
    // std::future_error.
    void open() {
        if (!open_) {
            open_ = true;
            opened_.set_value();
        }
    }

  private:
    std::promise<void> opened_;
    bool open_ = false;
};

// True when the main run loop lists `what` among its busy reasons.
bool busyWith(const std::string& what) {
    const auto reasons = core::RunLoop::main().busyReasons();
    return std::find(reasons.begin(), reasons.end(), what) != reasons.end();
}

// Two visits to user "42" with a 1024 x 1024 avatar; the gate keeps the blur pending, so the test
// can look before it ends.
TEST_F(OtherCentre, AHugeAvatarAndThousandsOfTagsShowAtOnce) {
    // 1024 x 1024, black on the left and white on the right, so that the blur shows.
    constexpr int kSide = 1024;
    // All 1024 x 1024 x 4 bytes start at 255. Each row's first 2048 bytes (512 four-byte pixels)
    // are zeroed and their alpha set back to 255, which gives an opaque black left half and a
    // white right half.
    std::vector<std::uint8_t> rgba(size_t{kSide} * kSide * 4, 255);
    for (size_t y = 0; y < kSide; ++y) {
        std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(y * kSide * 4), kSide * 2, 0);
        for (size_t x = 0; x < kSide / 2; ++x) {
            rgba[(y * kSide + x) * 4 + 3] = 255;
        }
    }
    const auto png = ui::Image::fromPixels(kSide, kSide, std::move(rgba))->pngData();
    server.serveBytes("/huge.png", std::string(png.begin(), png.end()));
    const std::string avatar = server.url("/huge.png");
    auto reply = centreReply("数控小李", 1, 0, 0, 0, std::vector<std::string>(2'000, "数控车床"));
    reply.userCenterInfo.uIcon = avatar;

    // The first visit waits for its blur; the second, of a few tags, leaves while its blur
    // still runs.
    for (const bool stays : {true, false}) {
        if (!stays) {
            // The second visit carries a single tag.
            reply.userIssues = {{.isuId = 1, .isuName = "车工"}};
        }
        server.answer<protocol::user::kCentreRecord>(reply);
        BackgroundGate gate;
        auto centre = ui::make<OtherUserCenterViewController>();
        centre->setUseriD("42");
        open(centre);
        // The blur is queued behind the gate, so the main loop reports it as busy while it has not
        // finished.
        ASSERT_TRUE(runUntil([] { return busyWith("a picture blurring"); }));
        auto header = centre->tableHeaderView();
        EXPECT_EQ(header->userNameLabel()->text(), "数控小李");
        if (stays) {
            // Ten chips fill the tag area's four rows; the count of the rest takes the
            // eleventh's place.
            const auto titles = chipTitles(*header);
            ASSERT_EQ(titles.size(), 11u);
            // 2000 tags minus the ten chips shown gives the count 1990.
            EXPECT_EQ(titles.back(), "+1990");
            EXPECT_LE(header->chips().back()->frame().maxY(), header->tagView()->bounds().height());
        }
        // Decoded no larger than the 375 x 300 background needs at 2 pixels a point (the round
        // avatar needs less), and blurred while the loop goes on, which still counts as busy.
        const auto decoded = svc::ImageCache::shared().imageFromMemory(avatar);
        ASSERT_TRUE(decoded);
        // The square 1024 source, scaled to 375 x 2 = 750 pixels wide, stays square at 750 x 750.
        EXPECT_EQ(decoded->pixelWidth(), 750);
        EXPECT_EQ(decoded->pixelHeight(), 750);
        EXPECT_FALSE(header->fitterImg()->image());
        EXPECT_FALSE(core::RunLoop::main().isIdle());

        if (stays) {
            gate.open();
            settle();
            const auto blurred = header->fitterImg()->image();
            ASSERT_TRUE(blurred);
            EXPECT_EQ(blurred->pixelWidth(), 750);
            // Pixel 375 is the middle of the 750-pixel image, on the black-white seam, so a blur
            // puts its red between the two; the corner stays pure black.
            const auto seam = blurred->pixelAt(375, 375);
            EXPECT_GT(seam.red, 0.2);
            EXPECT_LT(seam.red, 0.8);
            EXPECT_EQ(blurred->pixelAt(0, 0).red, 0) << "the edges far from the seam stay";
            popAndSettle();
            continue;
        }
        // Dropping the test's own references and popping leaves the pending blur as the only
        // possible holder of the centre, and `gone` expiring shows it holds none. The gate then
        // opens and the loop must go idle.
        const std::weak_ptr<OtherUserCenterViewController> gone = centre;
        centre.reset();
        header.reset();
        nav->popViewController(false);
        harness.runFor(1);
        EXPECT_TRUE(gone.expired()) << "the blur holds no screen";
        gate.open();
        EXPECT_TRUE(harness.runUntilIdle());
    }
}

}  // namespace
