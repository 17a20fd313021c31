/*
 * Lays out the personal-centre header in one pass from the constructor: a background layer,
 * avatar, name, sex icon, a tag area of disabled chip buttons, and three counters with number
 * labels and clear buttons over them. Chip placement is static arithmetic. measureTag gives text
 * widths, chipFrames pads them and hands them to flowTags, and chipTitles finds the longest prefix
 * of tags that fits in kChipRows rows, ending with a "+N" chip when some are left out. Each setter
 * stores its value and pushes it into the matching subview; the counter setters find their label
 * by view tag.
 */
#include "center/UserTableHeaderView.h"

#include "base/Pubilc.h"
#include "base/TagFlow.h"
#include "platform/ui/Text.h"

namespace {

constexpr double kTagAreaInset = 144;  // the tag area is W - 144 wide
constexpr double kChipHeight = 20;
constexpr double kChipPadding = 10;  // a chip is its text + 10 wide
constexpr double kChipRunGap = 20;   // what a chip adds to the running width beyond itself
constexpr double kChipGap = 10;
constexpr double kFirstRowY = 28;
constexpr double kRowStep = 25;

// Measuring and drawing use this same font, so the measured widths match the chips drawn.
const ui::Font kChipFont = ui::Font::system(12);

// Labels are white and centred; counter captions pass an alpha of 0.6 to look dimmer than the
// numbers.
std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const std::string& text, double size,
                                     double alpha = 1) {
    auto label = ui::make<ui::Label>(frame);
    label->setText(text);
    label->setFont(ui::Font::system(size));
    label->setTextColor(ui::Color::white());
    label->setAlpha(alpha);
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

std::shared_ptr<ui::Button> clearButton(const ui::Rect& frame) {
    auto button = ui::make<ui::Button>(frame);
    button->setBackgroundColor(ui::Color::clear());
    return button;
}

}  // namespace

UserTableHeaderView::UserTableHeaderView(ui::Rect frame, const std::vector<std::string>& tags)
    : ui::View(frame) {
    // The whole layout happens here, once, for these tags; a different tag list needs a new
    // header.
    loadTagView(tags);
}

std::vector<ui::Rect> UserTableHeaderView::chipFrames(const std::vector<double>& measuredWidths,
                                                      double screenWidth) {
    std::vector<double> chips;
    for (const double measured : measuredWidths) {
        // Each chip is its text plus 10 points; text measuring 36 gives a 46-point chip.
        chips.push_back(measured + kChipPadding);
    }
    return flowTags(chips, {.left = 0,
                            .top = kFirstRowY,
                            .rowStep = kRowStep,
                            .height = kChipHeight,
                            .gap = kChipGap,
                            .runGap = kChipRunGap,
                            .width = screenWidth - kTagAreaInset});
}

double UserTableHeaderView::measureTag(const std::string& name, double screenWidth) {
    // Within (W - 144, 20) only one line of 12 points fits: a longer name is cut to the area.
    return ui::TextLayout::measure(name, kChipFont, screenWidth - kTagAreaInset, 1).width;
}

std::vector<std::string> UserTableHeaderView::chipTitles(const std::vector<std::string>& tags,
                                                         double screenWidth) {
    // With four rows: 28 + 25 * 3 = 103. A chip whose frame starts at y ≤ 103 lies within the
    // allowed rows.
    const double lastRowY = kFirstRowY + kRowStep * (kChipRows - 1);
    const auto fits = [screenWidth, lastRowY](const std::vector<double>& widths) {
        const auto frames = chipFrames(widths, screenWidth);
        // Only the last frame is checked, since chips fill the rows in order. An empty list counts
        // as fitting.
        return frames.empty() || frames.back().y() <= lastRowY;
    };
    std::vector<double> widths;
    size_t shown = 0;
    // Grows the prefix one tag at a time and stops at the first tag that does not fit, so later
    // tags are never measured.
    for (; shown < tags.size(); ++shown) {
        widths.push_back(measureTag(tags[shown], screenWidth));
        if (!fits(widths)) {
            widths.pop_back();
            break;
        }
    }
    // Every tag fits: the titles are the tags unchanged.
    if (shown == tags.size()) {
        return tags;
    }
    // Chips give way from the end until the count fits after them.
    std::string more;
    for (;;) {
        // N counts the tags left out. Example: 10 tags with 6 fitting try "+4"; if that does not
        // fit, the sixth chip gives way and "+5" is tried.
        more = "+" + std::to_string(tags.size() - shown);
        widths.push_back(measureTag(more, screenWidth));
        // When no tag chip is left, the loop stops, and "+N" for the whole list is the only title.
        if (fits(widths) || shown == 0) {
            break;
        }
        // Removes both the count chip's width and the last shown tag's width before the next try.
        widths.pop_back();
        widths.pop_back();
        --shown;
    }
    std::vector<std::string> titles(tags.begin(),
                                    tags.begin() + static_cast<std::ptrdiff_t>(shown));
    titles.push_back(std::move(more));
    return titles;
}

void UserTableHeaderView::loadTagView(const std::vector<std::string>& tags) {
    const double width = ui::Screen::size().width;

    // Every other subview hangs from this full-size content view.
    contentView_ = ui::make<ui::View>(ui::Rect{0, 0, width, kHeight});
    contentView_->setBackgroundColor(ui::Color::clear());
    addSubview(contentView_);

    popBtn_ = clearButton({10, 20, 44, 44});
    popBtn_->setImage(ui::Image::named("back_full"));
    contentView_->addSubview(popBtn_);

    // The background; the stretchy header takes it out of the header when the screen installs
    // the header, so every element below lies above it in use.
    buttomView_ = ui::make<ui::View>(contentView_->bounds());
    buttomView_->setBackgroundColor(ui::Color::clear());
    fitterImg_ = ui::make<ui::ImageView>(ui::Rect{0, 0, width, kHeight});
    fitterImg_->setContentMode(ui::ContentMode::AspectFill);
    fitterImg_->setBackgroundColor(Pubilc::colorWithHexString("#222630"));
    buttomView_->addSubview(fitterImg_);
    // A 20% black layer over the background image, inside the same background view.
    auto dimming = ui::make<ui::View>(contentView_->bounds());
    dimming->setBackgroundColor(ui::Color::black().withAlpha(0.2));
    buttomView_->addSubview(dimming);
    contentView_->addSubview(buttomView_);

    userAvatarImg_ = ui::make<ui::ImageView>(ui::Rect{30, 68, 80, 80});
    userAvatarImg_->setBackgroundColor(Pubilc::colorWithHexString("#222630"));
    userAvatarImg_->setContentMode(ui::ContentMode::AspectFill);
    // A radius of 40 is half the 80-point avatar, which makes it a circle with a 2-point white
    // border.
    Pubilc::setBorderRaidus(40, 2, ui::Color::white(), userAvatarImg_);
    contentView_->addSubview(userAvatarImg_);

    userNameLabel_ = makeLabel({30, 155, 80, 20}, "", 16);
    contentView_->addSubview(userNameLabel_);

    // x = 80 + 32 = 112, just right of the name label's 80-point width.
    sexImg_ = ui::make<ui::ImageView>(ui::Rect{userNameLabel_->frame().width() + 32, 155, 13, 17});
    contentView_->addSubview(sexImg_);

    const double areaWidth = width - kTagAreaInset;
    // The tag area starts at x 135 and y = 68 + 80 / 2 = 108; it is W - 144 wide and 130 tall.
    tagView_ =
        ui::make<ui::View>(ui::Rect{135, 68 + userAvatarImg_->frame().width() / 2, areaWidth, 130});
    auto caption = ui::make<ui::Label>(ui::Rect{0, 0, 35, 20});
    caption->setText("标签");
    caption->setTextColor(ui::Color::white());
    caption->setFont(ui::Font::system(15));
    tagView_->addSubview(caption);
    // At W - 184 with a width of 40, the arrow's right edge is W - 144, flush with the tag area's
    // right edge.
    arrowBtn_ = clearButton({width - 184, 0, 40, 40});
    arrowBtn_->setImage(ui::Image::named("arrowImg"));
    arrowBtn_->setContentVerticalAlignment(ui::ContentVerticalAlignment::Top);
    arrowBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    tagView_->addSubview(arrowBtn_);

    // Widths are measured again for the final titles, because the "+N" width is not returned by
    // chipTitles.
    const auto titles = chipTitles(tags, width);
    std::vector<double> widths;
    widths.reserve(titles.size());
    for (const auto& title : titles) {
        widths.push_back(measureTag(title, width));
    }
    const auto frames = chipFrames(widths, width);
    for (size_t i = 0; i < titles.size(); ++i) {
        // frames[i] lines up with titles[i] because the widths were built in title order.
        auto chip = ui::make<ui::Button>(frames[i]);
        chip->setTag(kFirstChipTag + static_cast<int>(i));
        chip->titleLabel()->setFont(kChipFont);
        Pubilc::setBorderRaidus(10, 1.5, ui::Color::white(), chip);
        chip->setBackgroundColor(ui::Color::black());
        chip->setTitleColor(ui::Color::white());
        chip->setTitle(titles[i]);
        // Disabled, so chips only display and never take taps.
        chip->setEnabled(false);
        tagView_->addSubview(chip);
        chips_.push_back(chip);
    }
    contentView_->addSubview(tagView_);

    struct Counter {
        const char* caption;
        ui::Rect captionFrame;
        ui::Rect numberFrame;
        int tag;
        std::shared_ptr<ui::Button>* button;
        ui::Rect buttonFrame;
    };
    // Each counter has a caption at y 250 and a number at y 270, covered by a W/3-wide, 60-tall
    // button. The thirds run left, middle and right, and the middle texts are centred with (W -
    // 30) / 2 and (W - 50) / 2.
    const Counter counters[] = {
        {"订阅",
         {60, 250, 30, 20},
         {50, 270, 50, 20},
         kConcernNumberTag,
         &concernBtn_,
         {0, 250, width / 3, 60}},
        {"关注",
         {(width - 30) / 2, 250, 30, 20},
         {(width - 50) / 2, 270, 50, 20},
         kStarNumberTag,
         &starBtn_,
         {width / 3, 250, width / 3, 60}},
        {"追随",
         {width - 90, 250, 30, 20},
         {width - 100, 270, 50, 20},
         kZhuisNumberTag,
         &zhuisBtn_,
         {2 * width / 3, 250, width / 3, 60}},
    };
    for (const auto& counter : counters) {
        contentView_->addSubview(makeLabel(counter.captionFrame, counter.caption, 12, 0.6));
        auto number = makeLabel(counter.numberFrame, "0", 12);
        number->setTag(counter.tag);
        contentView_->addSubview(number);
        *counter.button = clearButton(counter.buttonFrame);
        // The button draws nothing: it answers to the caption it lies over.
        (*counter.button)->setAccessibilityLabel(counter.caption);
        contentView_->addSubview(*counter.button);
    }
}

void UserTableHeaderView::setUserNameString(std::string name) {
    userNameString_ = std::move(name);
    userNameLabel_->setText(userNameString_);
}

void UserTableHeaderView::setSexImage(std::shared_ptr<ui::Image> image) {
    sexImage_ = std::move(image);
    sexImg_->setImage(sexImage_);
}

void UserTableHeaderView::setCount(int tag, const std::string& count) {
    // A view with this tag that is not a label is ignored, and a missing tag changes nothing.
    if (auto label = std::dynamic_pointer_cast<ui::Label>(viewWithTag(tag))) {
        label->setText(count);
    }
}

void UserTableHeaderView::setConcernNumberString(std::string count) {
    concernNumberString_ = std::move(count);
    setCount(kConcernNumberTag, concernNumberString_);
}

void UserTableHeaderView::setStarNumberString(std::string count) {
    starNumberString_ = std::move(count);
    setCount(kStarNumberTag, starNumberString_);
}

void UserTableHeaderView::setZhuisNumberString(std::string count) {
    zhuisNumberString_ = std::move(count);
    setCount(kZhuisNumberTag, zhuisNumberString_);
}

void UserTableHeaderView::setHiddenPop(bool hidden) {
    hiddenPop_ = hidden;
    // The flag and the button's visibility stay together.
    popBtn_->setHidden(hidden);
}
