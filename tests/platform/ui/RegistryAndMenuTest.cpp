/*
 * Checks two shared UI services against small test screens. The class registry builds screens by
 * name, either directly or through a factory that reads JSON parameters. It answers base-class
 * questions by following each screen's Base alias one step at a time. The edit menu offers an item
 * only when some responder, starting from the target view, handles that item's action. It titles
 * its system items in the bundle's development region. Each test starts from the empty registry
 * and fresh application that ScreenTest provides.
 */
#include <gmock/gmock.h>

#include "platform/core/Bundle.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/SystemText.h"
#include "tests/platform/ui/ScreenTestSupport.h"

namespace {

using screen_test::ScreenTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Root of the chain. It declares no Base alias and is never added to the registry, yet the test
// expects isKindOf to reach it from SearchScreen.
class BaseScreen : public ui::ViewController {
  public:
    static constexpr const char* kClassName = "BaseScreen";
    std::string className() const override { return kClassName; }
};
class TitledScreen : public BaseScreen {
  public:
    using Base = BaseScreen;
    // kClassName is the name that create and directBaseClass work with, so it must equal the
    // string the tests pass in.
    static constexpr const char* kClassName = "TitledScreen";
    std::string className() const override { return kClassName; }
};
class SearchScreen : public TitledScreen {
  public:
    using Base = TitledScreen;
    static constexpr const char* kClassName = "SearchScreen";
    std::string className() const override { return kClassName; }
};

using RegistryTest = ScreenTest;

TEST_F(RegistryTest, ScreensAreMadeByNameAndKnowTheirDirectBase) {
    auto& registry = ui::ClassRegistry::shared();
    // Both are added without a factory, unlike UserScreen below, and create still returns a
    // working screen from the name alone.
    registry.add<TitledScreen>();
    registry.add<SearchScreen>();

    auto made = registry.create("SearchScreen");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->className(), "SearchScreen");
    // An unknown name and the empty name both give nullptr rather than failing.
    EXPECT_EQ(registry.create("NoSuchScreen"), nullptr);
    EXPECT_EQ(registry.create(""), nullptr);

    EXPECT_EQ(registry.directBaseClass("SearchScreen"), "TitledScreen");
    EXPECT_TRUE(registry.isDirectBase("SearchScreen", "TitledScreen"));
    // isDirectBase looks one step up only. SearchScreen's Base is TitledScreen, whose Base is
    // BaseScreen, so BaseScreen counts for isKindOf below but not here.
    EXPECT_FALSE(registry.isDirectBase("SearchScreen", "BaseScreen"));  // not direct
    EXPECT_TRUE(registry.isKindOf("SearchScreen", "BaseScreen"));
    // For an unknown class every query says no: false here, and below an empty optional rather
    // than an empty string.
    EXPECT_FALSE(registry.isDirectBase("NoSuchScreen", ""));
    EXPECT_EQ(registry.directBaseClass("NoSuchScreen"), std::nullopt);
}

// A screen opened by name with the parameter it takes.
class UserScreen : public TitledScreen {
  public:
    using Base = TitledScreen;
    static constexpr const char* kClassName = "UserScreen";
    std::string className() const override { return kClassName; }
    // Default that stays in place when no "userId" parameter reaches the screen, as the plain
    // create below checks.
    std::string userId = "none";
};

TEST_F(RegistryTest, AScreenIsMadeFromTheParametersItsFactoryReads) {
    auto& registry = ui::ClassRegistry::shared();
    // The factory looks up "userId" only. Other keys, such as "unknown" in the call below, are
    // passed in but never read.
    registry.add<UserScreen>([](const core::Json& parameters) {
        auto screen = ui::make<UserScreen>();
        if (const auto id = parameters.find("userId"); id != parameters.end()) {
            // For the JSON string "12" the stored text is expected to be "12".
            screen->userId = core::valueText(*id);
        }
        return screen;
    });
    registry.add<TitledScreen>();

    const auto made = std::dynamic_pointer_cast<UserScreen>(
        registry.create("UserScreen", {{"userId", "12"}, {"unknown", 1}}));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->userId, "12");
    // Without parameters the screen keeps its default userId.
    const auto plain = std::dynamic_pointer_cast<UserScreen>(registry.create("UserScreen"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->userId, "none");
    // A screen that takes no parameters ignores them.
    EXPECT_TRUE(registry.create("TitledScreen", {{"userId", "12"}}));
}

// A screen whose own action copies its text, as a code viewer's edit-menu item does.
class CopyingScreen : public ui::ViewController {
  public:
    // Counts performAction calls for the copy action, so the test can tell the menu reached this
    // screen exactly once.
    int copied = 0;
    // Saying yes only to copyToClipboard is what lets the menu offer the custom item while the
    // focused text lies inside this screen's view.
    bool canPerformAction(const std::string& action) const override {
        return action == "copyToClipboard";
    }
    void performAction(const std::string& action) override {
        if (action == "copyToClipboard") {
            ++copied;
            // Fixed text that the test reads back from the general pasteboard to confirm the
            // action ran.
            ui::Pasteboard::general().setString("G01 X10");
        }
    }
};

// A view that can hold the focus and copy, as a selectable text view can.
class SelectableView : public ui::View {
  public:
    using View::View;
    // Without this, becomeFirstResponder in the test would fail and the menu would have no focused
    // responder to start from.
    bool canBecomeFirstResponder() const override { return true; }
    // Handling "copy" is what puts the system Copy item among the offered items.
    bool canPerformAction(const std::string& action) const override { return action == "copy"; }
};

TEST_F(RegistryTest, EditMenuOffersAnItemOnlyWhereAResponderHandlesIt) {
    auto& menu = ui::EditMenu::shared();
    // Replaces the custom items with one whose action is copyToClipboard. The system Copy item
    // comes from the menu itself.
    menu.setMenuItems({{"粘贴到剪切板", "copyToClipboard"}});

    auto viewer = ui::make<CopyingScreen>();
    auto window = show(viewer);
    auto text = ui::make<SelectableView>(ui::Rect{0, 64, 375, 400});
    viewer->view()->addSubview(text);
    ASSERT_TRUE(text->becomeFirstResponder());
    // Anchors the menu to a rect and targets the text view. The search for handlers starts there
    // and climbs to the viewer that owns the view.
    menu.showMenu({10, 10, 40, 20}, text);
    ASSERT_TRUE(menu.isMenuVisible());
    // The system's items speak the app's language, English where the app names none.
    const auto offered = [&menu] {
        std::vector<std::string> titles;
        for (const auto& item : menu.offeredItems()) {
            titles.push_back(item.title);
        }
        return titles;
    };
    auto& bundle = core::Bundle::main();
    // With the region cleared, the system titles fall back to English, while the custom title is
    // used exactly as given.
    bundle.setObjectForInfoDictionaryKey(nullptr, "CFBundleDevelopmentRegion");
    EXPECT_THAT(offered(), ElementsAre("Copy", "粘贴到剪切板"));
    bundle.setObjectForInfoDictionaryKey("zh_CN", "CFBundleDevelopmentRegion");
    EXPECT_THAT(offered(), ElementsAre("拷贝", "粘贴到剪切板"));
    // systemText follows the same bundle setting, so after zh_CN it returns the localized
    // select-all word.
    EXPECT_EQ(ui::systemText(ui::SystemWord::SelectAll), "全选");

    // Items are performed by title. A performed item runs its action on the handling responder and
    // hides the menu.
    EXPECT_TRUE(menu.performItem("粘贴到剪切板"));
    EXPECT_EQ(viewer->copied, 1);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(ui::Pasteboard::general().string(), "G01 X10");

    // Elsewhere nobody handles the item, even while the text keeps the focus: it is not
    // offered, and with nothing offered the menu does not show.
    auto other = ui::make<ui::View>(ui::Rect{0, 0, 10, 10});
    // A separate window whose only view handles nothing, so no item has a handler there, even
    // though the text view is still first responder.
    auto otherWindow = ui::make<ui::Window>();
    otherWindow->addSubview(other);
    menu.showMenu({0, 0, 10, 10}, other);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_THAT(menu.offeredItems(), IsEmpty());
    // With nothing offered, performing by title fails and the screen's counter stays at one.
    EXPECT_FALSE(menu.performItem("粘贴到剪切板"));
    EXPECT_EQ(viewer->copied, 1);
}

}  // namespace
