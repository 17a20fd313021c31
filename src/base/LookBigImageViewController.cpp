/*
 * Builds the full-screen picture pager: a paging scroll view holding one image view per element,
 * side by side, with save, counter and close controls over it. place sizes all of these to the
 * view's bounds, and it runs again whenever the view's size changes. currentPage derives the page
 * from the scroll offset; the counter, the relayout and saving all read it. Saving fetches the
 * whole picture first when the shown one is scaled down.
 */
#include "base/LookBigImageViewController.h"

#include "base/Pubilc.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

void LookBigImageViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void LookBigImageViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void LookBigImageViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    const double width = view()->bounds().width();
    const double height = view()->bounds().height();
    // With no elements, no pages are built and the counter is left without text.
    const auto count = static_cast<long>(imgURLArray_.size());

    basisView_ = ui::make<ui::ScrollView>(view()->bounds());
    basisView_->setBackgroundColor(ui::Color::black());
    // As with the web screen, the delegate shares ownership with the controller, so the controller
    // must already be held by a shared_ptr.
    basisView_->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(shared_from_this(), this));
    basisView_->setPagingEnabled(true);
    basisView_->setShowsHorizontalScrollIndicator(false);
    basisView_->setShowsVerticalScrollIndicator(false);
    view()->addSubview(basisView_);

    for (long i = 0; i < count; ++i) {
        auto page = ui::make<ui::ImageView>();
        page->setContentMode(ui::ContentMode::AspectFit);
        page->setBackgroundColor(ui::Color::black());
        // The tag is the only link back to page i: place and downloadImg look the page up by tag
        // 1001 + i and hold no pointer to it.
        page->setTag(kFirstPageTag + static_cast<int>(i));
        // A downloaded picture has no name: the page goes by its place, as the counter shows it.
        page->setAccessibilityLabel("图片" + std::to_string(i + 1) + "/" + std::to_string(count));
        page->setUserInteractionEnabled(true);
        // An element that is already a picture is shown as it is; an address is escaped and loaded
        // through the image cache into the page.
        if (const auto* image = std::get_if<std::shared_ptr<ui::Image>>(&imgURLArray_[i])) {
            page->setImage(*image);
        } else {
            svc::ImageCache::shared().setImage(
                page, Pubilc::URLEncodedString(std::get<std::string>(imgURLArray_[i])));
        }
        auto close = ui::make<ui::TapGestureRecognizer>();
        // The weak callback makes a tap that lands after the controller is gone do nothing.
        close->addTarget(weak_from_this(),
                         core::weakCallback(this, &LookBigImageViewController::cancel));
        page->addGestureRecognizer(close);
        basisView_->addSubview(page);
    }

    saveBtn_ = ui::make<ui::Button>();
    saveBtn_->setTitle("保存");
    saveBtn_->setTitleColor(ui::Color::white());
    saveBtn_->titleLabel()->setFont(ui::Font::system(16));
    Pubilc::setBorderRaidus(5, 1, ui::Color::white(), saveBtn_);
    saveBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    saveBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                        core::weakCallback(this, &LookBigImageViewController::downloadImg));
    view()->addSubview(saveBtn_);

    indexLabel_ = ui::make<ui::Label>();
    indexLabel_->setTextColor(ui::Color::white());
    indexLabel_->setFont(ui::Font::boldSystem(16));
    indexLabel_->setTextAlignment(ui::TextAlignment::Center);
    if (count != 0) {
        // The counter is 1-based: index_ 2 among 5 pictures reads "3/5".
        showPage(index_);
    }
    view()->addSubview(indexLabel_);

    closeBtn_ = ui::make<ui::Button>(ui::Rect{15, 15, 40, 40});
    closeBtn_->setImage(ui::Image::named("whiterCancel"));
    closeBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    closeBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                         core::weakCallback(this, &LookBigImageViewController::cancel));
    view()->addSubview(closeBtn_);

    // place runs first so that the content size already covers the start page; index_ 2 on a
    // 375-wide view then scrolls, animated, to x 750.
    place(view()->bounds());
    if (index_ != 0) {
        basisView_->scrollRectToVisible({static_cast<double>(index_) * width, 0, width, height},
                                        true);
    }
}

void LookBigImageViewController::place(const ui::Rect& bounds) {
    const double width = bounds.width();
    const double height = bounds.height();
    basisView_->setFrame(bounds);
    for (size_t i = 0; i < imgURLArray_.size(); ++i) {
        if (const auto shown = basisView_->viewWithTag(kFirstPageTag + static_cast<int>(i))) {
            // Page i starts at i × width: on a 375-wide view, page 2 sits at x 750.
            shown->setFrame({static_cast<double>(i) * width, 0, width, height});
        }
    }
    // The content is exactly count pages wide, which paging turns into whole-page stops.
    basisView_->setContentSize({static_cast<double>(imgURLArray_.size()) * width, height});
    // The 56-wide save button at width − 70 keeps 14 points free on its right; the 80-wide counter
    // at (width − 80) / 2 is centred, at x 147.5 on a 375-wide view.
    saveBtn_->setFrame({width - 70, 20, 56, 30});
    indexLabel_->setFrame({(width - 80) / 2, 25, 80, 20});
}

void LookBigImageViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    if (!basisView_) {
        return;
    }
    const ui::Rect bounds = view()->bounds();
    if (basisView_->frame().size == bounds.size) {
        return;  // nothing to move: a drag under way keeps its offset
    }
    // The page is read before place changes the width it is divided by. Page 2 at width 375
    // (offset 750) becomes offset 1334 when the width changes to 667.
    const long page = currentPage();
    place(bounds);
    basisView_->setContentOffset({static_cast<double>(page) * bounds.width(), 0});
}

void LookBigImageViewController::showPage(long page) {
    indexLabel_->setText(std::to_string(page + 1) + "/" + std::to_string(imgURLArray_.size()));
}

long LookBigImageViewController::currentPage() const {
    const double width = basisView_ ? basisView_->frame().width() : 0;
    // Truncation counts a page part-way through a scroll as the one at its left edge: offset 560
    // over width 375 is 1.49, so page 1. A zero width, before layout, gives page 0.
    return width > 0 ? static_cast<long>(basisView_->contentOffset().x / width) : 0;
}

void LookBigImageViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
    showPage(currentPage());
}

void LookBigImageViewController::downloadImg() {
    const auto page = std::dynamic_pointer_cast<ui::ImageView>(
        basisView_->viewWithTag(kFirstPageTag + static_cast<int>(currentPage())));
    // A page whose picture has not arrived has nothing to save.
    if (!page || !page->image() || page->image()->isPlaceholder()) {
        return;
    }
    // A page shows its picture decoded for the screen; the album gets it whole.
    const auto index = static_cast<size_t>(currentPage());
    const auto* url =
        index < imgURLArray_.size() ? std::get_if<std::string>(&imgURLArray_[index]) : nullptr;
    // Only an address page whose picture is scaled below 1 is fetched again; a page built from a
    // picture, or one at full scale, is saved as shown.
    if (url && page->image()->scale() < 1) {
        svc::ImageCache::shared().downloadImage(
            Pubilc::URLEncodedString(*url),
            core::weakCallback(this, [shown = page->image()](LookBigImageViewController& self,
                                                             std::shared_ptr<ui::Image> whole,
                                                             svc::ImageCache::Source) {
                // If the download yields no picture, the scaled one on screen is saved instead, so
                // the album still answers.
                svc::PhotoAlbum::shared().saveImage(
                    whole ? whole : shown,
                    core::weakCallback(&self, &LookBigImageViewController::imageDidFinishSaving));
            }));
        return;
    }
    svc::PhotoAlbum::shared().saveImage(
        page->image(), core::weakCallback(this, &LookBigImageViewController::imageDidFinishSaving));
}

void LookBigImageViewController::imageDidFinishSaving(const std::optional<std::string>& error) {
    // Either way a single "确认" action dismisses the alert; the error's text becomes its message.
    auto alert = error ? ui::make<ui::AlertController>("保存失败", *error)
                       : ui::make<ui::AlertController>("图片已保存到相册!", std::nullopt);
    alert->addAction(ui::AlertAction::make("确认"));
    presentViewController(alert, true);
}

void LookBigImageViewController::cancel() {
    dismissViewController(true);
}
