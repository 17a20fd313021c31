/*
 * Builds the numeric keypad and routes its taps. showKB keeps one keypad in a service slot and
 * makes it on the first request. The constructor takes the screen width at that moment and sets
 * the key width to a third of (width − 1). didMake lays out the nine digits on a 3×3 grid, then
 * adds the bottom row's five keys, each made by its getter on first call. Every key is built by
 * makeKey and reports through onclickKeyboardKey to the callback the focused form has set.
 */
#include "machining/CTPKBView.h"

#include "base/Pubilc.h"
#include "platform/core/ServiceSlot.h"
#include "platform/core/Weak.h"

namespace {

const ui::Color kKeypadBackground = Pubilc::colorWithHexString("8C8C8C");
const ui::Color kFunctionKeyBackground = Pubilc::colorWithHexString("CCCFD6");
constexpr double kKeyFontSize = 29;
constexpr double kNewLineFontSize = 20;

}  // namespace

CTPKBView::CTPKBView()
    : View({0, 0, ui::Screen::size().width, kHeight}),
      kbKeywidth_((ui::Screen::size().width - 1) / 3) {
    setBackgroundColor(kKeypadBackground);
}

std::shared_ptr<CTPKBView> CTPKBView::showKB() {
    auto& keypad =
        core::serviceSlot<CTPKBView>.get("CTPKBView", [] { return ui::make<CTPKBView>(); });
    // The slot hands back a reference; shared_from_this recovers the owning pointer, cast down to
    // CTPKBView.
    return std::static_pointer_cast<CTPKBView>(keypad.shared_from_this());
}

void CTPKBView::didMake() {
    View::didMake();
    const double w = kbKeywidth_;
    const double h = kbKeyheight_;
    const auto& titles = kbNumArray();
    for (size_t k = 0; k < titles.size(); ++k) {
        // Key k sits at column k % 3 and row k / 3, nudged 0.5 per step. "1" (k 0) starts at −0.5,
        // −0.5; "2" at w, −0.5; "3" at 2w + 0.5, leaving 0.5-point gaps as lines between keys.
        const double c = static_cast<double>(k % 3);
        const double r = static_cast<double>(k / 3);
        auto key = makeKey({c * w + (c - 1) * 0.5, r * h + (r - 1) * 0.5, w, h}, ui::Color::white(),
                           1001 + static_cast<int>(k), kKeyFontSize);
        key->setTitle(titles[k]);
        addSubview(key);
    }
    // The bottom row holds "-" and "·" as halves of the first column, "0" as a full middle key,
    // and delete and "换行" as halves of the last column.
    addSubview(negativeBtn());
    addSubview(pointBtn());
    addSubview(zeroBtn());
    addSubview(deleteBtn());
    addSubview(newlineBtn());
}

const std::vector<std::string>& CTPKBView::kbNumArray() {
    // The digits' order sets their tags, since didMake tags the key at index k with 1001 + k.
    if (kbNumArray_.empty()) {
        kbNumArray_ = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    }
    return kbNumArray_;
}

std::shared_ptr<ui::Button> CTPKBView::makeKey(const ui::Rect& frame, const ui::Color& background,
                                               int tag, double fontSize) {
    auto key = ui::make<ui::Button>(frame);
    key->setBackgroundColor(background);
    key->setTitleColor(ui::Color::black());
    key->titleLabel()->setFont(ui::Font::system(fontSize));
    key->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    key->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    key->setTag(tag);
    key->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside, [this](ui::Control& sender) {
        onclickKeyboardKey(static_cast<ui::Button&>(sender));
    });
    return key;
}

const std::shared_ptr<ui::Button>& CTPKBView::negativeBtn() {
    if (!negativeBtn_) {
        // On a 376-wide screen the key width is (376 − 1) / 3 = 125, so "-" is 62 wide at x 0 and
        // "·" starts at 62.5. The row's top is 3 × 62.125 + 1 = 187.375, and its keys are 61.125
        // tall, ending at 248.5 within the 250 keypad.
        negativeBtn_ = makeKey({0, 3 * kbKeyheight_ + 1, kbKeywidth_ / 2 - 0.5, kbKeyheight_ - 1},
                               kFunctionKeyBackground, kNegativeTag, kKeyFontSize);
        negativeBtn_->setTitle("-");
    }
    return negativeBtn_;
}

const std::shared_ptr<ui::Button>& CTPKBView::pointBtn() {
    if (!pointBtn_) {
        pointBtn_ = makeKey(
            {kbKeywidth_ / 2, 3 * kbKeyheight_ + 1, kbKeywidth_ / 2 - 0.5, kbKeyheight_ - 1},
            kFunctionKeyBackground, kPointTag, kKeyFontSize);
        pointBtn_->setTitle("·");
    }
    return pointBtn_;
}

const std::shared_ptr<ui::Button>& CTPKBView::zeroBtn() {
    if (!zeroBtn_) {
        zeroBtn_ = makeKey({kbKeywidth_, 3 * kbKeyheight_ + 1, kbKeywidth_, kbKeyheight_ - 1},
                           ui::Color::white(), kZeroTag, kKeyFontSize);
        zeroBtn_->setTitle("0");
    }
    return zeroBtn_;
}

const std::shared_ptr<ui::Button>& CTPKBView::deleteBtn() {
    if (!deleteBtn_) {
        deleteBtn_ = makeKey(
            {2 * kbKeywidth_ + 0.5, 3 * kbKeyheight_ + 1, kbKeywidth_ / 2 - 0.5, kbKeyheight_ - 1},
            kFunctionKeyBackground, kDeleteTag, kKeyFontSize);
        // No title is set on this key, so forms tell it apart by kDeleteTag.
        deleteBtn_->setImage(ui::Image::named("kbDelete"));
        // What a screen reader (and the driver's delete key) calls it.
        deleteBtn_->setAccessibilityLabel("delete");
    }
    return deleteBtn_;
}

const std::shared_ptr<ui::Button>& CTPKBView::newlineBtn() {
    if (!newlineBtn_) {
        newlineBtn_ = makeKey({2.5 * kbKeywidth_ + 0.5, 3 * kbKeyheight_ + 1, kbKeywidth_ / 2 - 0.5,
                               kbKeyheight_ - 1},
                              kFunctionKeyBackground, kNewLineTag, kNewLineFontSize);
        newlineBtn_->setTitle("换行");
    }
    return newlineBtn_;
}

void CTPKBView::onclickKeyboardKey(ui::Button& key) {
    if (!clickBlock_) {
        return;
    }
    // A copy: the callback may replace itself (the focus moves on "换行").
    const ClickBlock block = clickBlock_;
    // The title stays empty for a key with no normal-state title, such as delete; the tag alone
    // then identifies the key.
    std::optional<std::string> title;
    if (auto shown = key.titleForState(ui::ControlState::Normal)) {
        title = *shown;
    }
    block(title, key.tag());
}
