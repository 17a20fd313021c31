#include "forum/PostList.h"

#include <algorithm>
#include <charconv>

#include "base/AddTitleViewController.h"
#include "base/Pubilc.h"
#include "forum/ForumRequest.h"
#include "store/UserInfo.h"

namespace forum {

std::shared_ptr<ExchangeModel> findPost(const PostRecords& records, const std::string& artId) {
    const auto row = rowOfPost(records, artId);
    return row ? records[static_cast<size_t>(*row)] : nullptr;
}

std::optional<int> rowOfPost(const PostRecords& records, const std::string& artId) {
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const auto& post) { return post->artId == artId; });
    if (it == records.end()) {
        return std::nullopt;
    }
    return static_cast<int>(it - records.begin());
}

core::Json pageFields(unsigned page) {
    return {{"uId", UserInfo::shareInstance().uID()},
            {"timeFlg", Pubilc::getCurrentTime()},
            {"offset", page}};
}

void takePage(PostRecords& records, unsigned page, const core::Json& reply) {
    auto posts = ExchangeModel::modelsWithJSON(replyData(reply).value("articles", core::Json()));
    if (page == 0) {
        records = std::move(posts);
    } else {
        records.insert(records.end(), std::make_move_iterator(posts.begin()),
                       std::make_move_iterator(posts.end()));
    }
}

std::string countPlus(const std::string& count, long long delta) {
    long long value = 0;
    const char* end = count.data() + count.size();
    const auto [stop, error] = std::from_chars(count.data(), end, value);
    if (error != std::errc() || stop != end) {
        value = 0;
    }
    return std::to_string(value + delta);
}

void toggleStar(ExchangeModel& post) {
    post.alreadyStarred = !post.alreadyStarred;
    post.artStarCount = countPlus(post.artStarCount, post.alreadyStarred ? 1 : -1);
}

void reloadPost(ui::TableView& table, const PostRecords& records, const std::string& artId) {
    if (const auto row = rowOfPost(records, artId)) {
        table.reloadRowsAtIndexPaths({ui::IndexPath::forRow(*row, 0)},
                                     ui::TableViewRowAnimation::None);
    }
}

std::shared_ptr<UserSubjectTableCell> postCell(ui::TableView& table,
                                               const std::shared_ptr<ui::ViewController>& root,
                                               const ExchangeModel& post) {
    auto cell = std::dynamic_pointer_cast<UserSubjectTableCell>(
        table.dequeueReusableCellWithIdentifier(UserSubjectTableCell::kReuseIdentifier));
    if (!cell) {
        cell = UserSubjectTableCell::cell();
    }
    cell->setRootViewController(root);
    cell->parseData(post);
    return cell;
}

void wireButton(ui::Button& button, const std::shared_ptr<ui::ViewController>& screen, int tag,
                std::function<void()> action) {
    const void* key = static_cast<const void*>(screen.get());
    button.removeTarget(key, ui::ControlEvent::TouchUpInside);
    button.setTag(tag);
    button.addTarget(std::weak_ptr<const void>(screen), ui::ControlEvent::TouchUpInside,
                     [action = std::move(action)](ui::Control&) { action(); });
}

void removeTitleViewFromBar(ui::ViewController& screen) {
    auto* owner = &screen;
    if (auto parent = screen.parentViewController();
        parent && dynamic_cast<AddTitleViewController*>(parent.get())) {
        owner = parent.get();
    }
    if (auto* titled = dynamic_cast<AddTitleViewController*>(owner)) {
        if (const auto& title = titled->navTitleView()) {
            title->removeFromSuperview();
        }
    }
}

}  // namespace forum
