/*
 * Checks that the personal centre, shown at tab index 3, draws its header from the shared UserInfo
 * store. The nickname label and the sex icon change as soon as the store is updated, with no
 * further harness run. Tags reported as uploaded are kept in the controller and shown in one
 * label, joined by a space.
 */
#include <gtest/gtest.h>

#include "app/base/ShellScreens.h"
#include "center/MyPersonalCenterViewController.h"
#include "platform/driver/Driver.h"
#include "platform/ui/Label.h"
#include "store/UserInfo.h"

namespace {

using PersonalCentre = shell_test::ShellScreens;

TEST_F(PersonalCentre, HeaderFollowsTheSignedInUserAndItsSavedTags) {
    auto tabs = showTabs();
    tabs->setSelectedIndex(3);
    harness.runFor(0.5);
    driver::Driver driver;
    EXPECT_NE(driver.screen().find("label \"老王\""), std::string::npos) << driver.screen();
    EXPECT_NE(driver.screen().find("<sex_man>"), std::string::npos) << driver.screen();

    ASSERT_TRUE(UserInfo::shareInstance().updateUserNickName("小李"));
    // A sex of 0 must swap the <sex_man> icon for <sex_woman>. The screen is read again at once,
    // so the header has to follow the store synchronously.
    ASSERT_TRUE(UserInfo::shareInstance().updateUserSex(0));
    EXPECT_NE(driver.screen().find("label \"小李\""), std::string::npos) << driver.screen();
    EXPECT_NE(driver.screen().find("<sex_woman>"), std::string::npos) << driver.screen();

    auto centre = root<MyPersonalCenterViewController>(*tabs, 3);
    ASSERT_TRUE(centre);
    centre->uploadSuccessTags({"车工", "数控"});
    EXPECT_EQ(centre->userTagsArray(), (std::vector<std::string>{"车工", "数控"}));
    EXPECT_NE(driver.screen().find("label \"车工 数控\""), std::string::npos) << driver.screen();
}

}  // namespace
