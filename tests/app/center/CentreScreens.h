#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/BasisNavigationController.h"
#include "app/forum/ForumScreens.h"
#include "base/LodingHUD.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/Refresh.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

namespace centre_test {

using forum_test::FakeReply;
using forum_test::RecordedRequest;
using forum_test::refused;
using testing_support::kHeld;
using Fields = std::vector<std::pair<std::string, std::string>>;

// A forum post entry as the lists' replies carry it.
inline protocol::Post postEntry(const std::string& id, const std::string& title,
                                const std::string& author = "3", int stars = 5,
                                bool focused = true) {
    return forum_test::postEntry(id, title, stars, author, focused);
}

// Counts the notifications of the centre posted while it lives.
class Posted {
  public:
    Posted() {
        for (const char* name : {"requestUserCenterData", "ChangeUserData", "refreshTable_bbs"}) {
            tokens_.push_back(core::NotificationCenter::defaultCenter().addObserver(
                name, [this, name](const core::Notification&) { names_.emplace_back(name); }));
        }
    }
    const std::vector<std::string>& names() const { return names_; }
    void clear() { names_.clear(); }

  private:
    std::vector<std::string> names_;
    std::vector<core::ObserverToken> tokens_;
};

inline const std::string kUserPhp = "/tornivoApp/api/User.php";
inline const std::string kVideoPhp = "/tornivoApp/api/Video.php";
inline const std::string kArticlePhp = forum_test::kArticlePhp;

// The personal centre's screens on the fake server, with the signed-in user "7" ("老王").
class CentreScreens : public forum_test::ForumScreens {
  protected:
    // A navigation container in the key window with `root`, laid out. The window is key before
    // the root's view loads, as the app's window is when a tab first shows its root: the loading
    // overlay of a request sent from viewDidLoad has a window to cover.
    std::shared_ptr<ui::NavigationController> showInNavigation(
        std::shared_ptr<ui::ViewController> root) {
        auto navigation = ui::make<BasisNavigationController>(std::move(root));
        window = ui::make<ui::Window>();
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        harness.runFor(0.5);
        return navigation;
    }
    // `screen` pushed over a plain root screen, as the centres push their lists.
    template <class Screen>
    std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen) {
        nav = showInNavigation(ui::make<BasisViewController>());
        BasisViewController::hideTabbar(screen);
        nav->pushViewController(screen, false);
        harness.runFor(0.5);
        return screen;
    }

    // The fields of a request, the page's timestamp checked apart ("TIME" when well-formed).
    static Fields fieldsOf(const RecordedRequest& request) {
        Fields fields = request.fields;
        for (auto& [name, value] : fields) {
            if (name == "timeFlg") {
                value = value.size() == 23 ? "TIME" : "bad " + value;
            }
        }
        return fields;
    }
    RecordedRequest lastSent(const std::string& path, int type) const {
        const auto all = sent(path, type);
        return all.empty() ? RecordedRequest{} : all.back();
    }

    static void pullDown(ui::TableView& table) { svc::refreshHeader(table)->beginRefreshing(); }
    static void pullUp(ui::TableView& table) { svc::refreshFooter(table)->beginRefreshing(); }

    // The cell shown for a row, as the table made it.
    template <class Cell>
    static std::shared_ptr<Cell> cellAt(ui::TableView& table, int row) {
        return std::dynamic_pointer_cast<Cell>(
            table.cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    }
    // The "offset" of every request that came to `path` with that "type", in order.
    std::vector<std::string> offsets(const std::string& path, int type) const {
        std::vector<std::string> found;
        for (const auto& request : sent(path, type)) {
            found.push_back(request.field("offset"));
        }
        return found;
    }

    // Swipes a row and confirms its delete button, as a person does.
    void swipeDelete(ui::TableView& table, int row) {
        ASSERT_TRUE(table.showDeleteConfirmation(ui::IndexPath::forRow(row, 0)));
        auto cell = table.cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell && cell->deleteConfirmationButton());
        tap(cell->deleteConfirmationButton());
        harness.runFor(0.1);
    }

    // Whether the request layer's loading overlay covers the window.
    bool overlayShown() const {
        for (const auto& view : window->subviews()) {
            if (auto hud = std::dynamic_pointer_cast<LodingHUD>(view); hud && !hud->isHidden()) {
                return true;
            }
        }
        return false;
    }
    // Taps "确定" on every alert shown (the replies the fake server was not given).
    void dismissAlerts() {
        for (const auto& alert : ui::Application::shared().alerts()) {
            alert->tapAction("确定");
        }
        harness.runFor(0.5);
    }
    // Pops the top screen and lets what it left behind settle.
    void popAndSettle() {
        nav->popViewController(false);
        harness.runFor(0.5);
        settle();
        dismissAlerts();
    }

    std::shared_ptr<ui::NavigationController> nav;
};

}  // namespace centre_test
