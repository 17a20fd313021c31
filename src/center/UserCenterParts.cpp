/*
 * Builds and fills the header shared by the user centres. installHeader makes the header and puts
 * it on the table, and its result is the header that showCounts and showUser then write to. The
 * counts, avatar, name and sex icon are set at once. The blurred background comes later: it is
 * downloaded, blurred by core::runInBackground, and given to whatever header currentHeader returns
 * when it is ready. That way a header installed in the meantime receives it instead of the one
 * first passed in.
 */
#include "center/UserCenterParts.h"

#include "base/Pubilc.h"
#include "base/UIScrollView+PullBig.h"
#include "center/CenterLists.h"
#include "center/UserTableCell.h"
#include "platform/core/Dispatch.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/ClassRegistry.h"

namespace center {

namespace {

constexpr double kAvatarBlur = 0.9;

}  // namespace

std::shared_ptr<UserTableHeaderView> installHeader(ui::TableView& table,
                                                   const std::vector<std::string>& tags) {
    auto header = ui::make<UserTableHeaderView>(
        ui::Rect{0, 0, ui::Screen::size().width, UserTableHeaderView::kHeight}, tags);
    header->setClipsToBounds(true);
    setBigView(table, header->buttomView(), header);
    // The rows take the user cell's fixed height, and the table gets no content inset and no
    // separators.
    table.setRowHeight(UserTableCell::kRowHeight);
    table.setContentInset({});
    table.setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    return header;
}

Counts countsOf(const protocol::user::CentreInfo& record) {
    // Aggregate order maps videoFolCount to concern, artFolCount to star and folCount to zhuis.
    return {record.videoFolCount, record.artFolCount, record.folCount};
}

void showCounts(UserTableHeaderView& header, const Counts& counts) {
    header.setConcernNumberString(counts.concern);
    header.setStarNumberString(counts.star);
    header.setZhuisNumberString(counts.zhuis);
}

void showUser(const std::shared_ptr<UserTableHeaderView>& header, const std::string& avatar,
              const std::string& name, const std::string& sex,
              std::function<std::shared_ptr<UserTableHeaderView>()> currentHeader) {
    const std::string address = Pubilc::URLEncodedString(avatar);
    // Only a non-empty encoded address starts the background download. The avatar view below gets
    // the address either way, even when it is empty.
    if (!address.empty()) {
        // Decoded for the background's size and blurred off the main loop: a picture of any
        // size costs the screen what a small one does.
        svc::ImageCache::shared().downloadImage(
            address,
            [currentHeader = std::move(currentHeader)](std::shared_ptr<ui::Image> image,
                                                       svc::ImageCache::Source) {
                // If the download fails (no image), the background stays as it was.
                if (!image) {
                    return;
                }
                // The first function's result is what the second one receives.
                core::runInBackground(
                    "a picture blurring",
                    [image = std::move(image)] { return Pubilc::blurryImage(image, kAvatarBlur); },
                    [currentHeader](std::shared_ptr<ui::Image> blurred) {
                        // The header is looked up only now. An empty function or a null header
                        // drops the blurred picture.
                        if (auto shown = currentHeader ? currentHeader() : nullptr) {
                            shown->fitterImg()->setImage(std::move(blurred));
                        }
                    });
            },
            header->fitterImg()->bounds().size);
    }
    // These are set right away and do not wait for the background.
    svc::ImageCache::shared().setImage(header->userAvatarImg(), address);
    header->setUserNameString(name);
    header->setSexImage(Pubilc::getUserSexImage(sex));
}

}  // namespace center
