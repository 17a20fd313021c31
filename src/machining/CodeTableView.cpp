/*
 * Lays out a scrolling form: one rounded card per label, holding a marker bar, the label and a
 * right-aligned text field, with a centred generate button under the last card. Fields are tagged
 * firstFieldTag_ + row and markers kFirstMarkerTag + row, and the keypad, card taps and the
 * next-line key find their targets through these tags. Focusing a field binds the shared keypad to
 * it, tells the delegate and lights that row's marker. rowHeight and rootClass must be set before
 * setDataSoureArray, which builds everything at once.
 */
#include "machining/CodeTableView.h"

#include "base/Pubilc.h"
#include "machining/CTPKBView.h"
#include "machining/UITextField+CTPTextField.h"
#include "platform/core/Weak.h"

namespace {

const ui::Color kMarkerGrey = Pubilc::colorWithHexString("B0BEC5");
const ui::Color kMarkerGreen = Pubilc::colorWithHexString("65CA00");
const ui::Color kButtonRed = Pubilc::colorWithHexString("FF3344");
constexpr double kCardGap = 8;

}  // namespace

CodeTableView::CodeTableView(ui::Rect frame) : ScrollView(frame) {
    initialize();
}

void CodeTableView::initialize() {
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
    setBounces(true);
    setPagingEnabled(false);
    setBackgroundColor(ui::Color::clear());
    setKeyboardDismissMode(ui::KeyboardDismissMode::OnDrag);
}

void CodeTableView::setDataSoureArray(std::vector<std::string> labels) {
    dataSoureArray_ = std::move(labels);
    setSuperView();
}

// Maps a card's row index to its field; e.g. row 0 of the second form is field 1001.
std::shared_ptr<ui::TextField> CodeTableView::fieldAtRow(int row) {
    return std::dynamic_pointer_cast<ui::TextField>(viewWithTag(firstFieldTag_ + row));
}

void CodeTableView::setSuperView() {
    // Its own scroll delegate: nothing else listens to its scrolling.
    setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(
        std::static_pointer_cast<CodeTableView>(shared_from_this())));
    // The second form of a screen numbers its fields after the first one's.
    const auto root = rootClass();
    // The second form is recognised by finding field 101 already in its root screen's view, so the
    // first form must be added before this runs; a form without a root class always starts at 101.
    firstFieldTag_ = root && root->view()->viewWithTag(kFirstFieldTag) ? kSecondFormFirstFieldTag
                                                                       : kFirstFieldTag;
    const auto self = std::static_pointer_cast<CodeTableView>(shared_from_this());
    const std::weak_ptr<ui::TextFieldDelegate> fieldDelegate =
        std::static_pointer_cast<ui::TextFieldDelegate>(self);

    const double width = ui::Screen::size().width;
    // With 50-point rows and 8-point gaps, card i sits at y = 8 + 58i, so the third card is at
    // 124.
    const double rh = rowHeight_;
    const int n = static_cast<int>(dataSoureArray_.size());
    labelsArray_.clear();
    for (int i = 0; i < n; ++i) {
        auto card = ui::make<ui::View>(
            ui::Rect{kCardGap, kCardGap + i * (rh + kCardGap), width - 2 * kCardGap, rh});
        card->setBackgroundColor(ui::Color::white());
        Pubilc::cutRoundView(card, 8);
        // The card's tag is its row, which the tap handler turns back into a field tag.
        card->setTag(i);
        card->addGestureRecognizer(ui::make<ui::TapGestureRecognizer>(
            core::weakCallback(this, &CodeTableView::initCellViewtaps)));

        auto marker = ui::make<ui::Label>(ui::Rect{14, 12, 4, rh - 24});
        marker->setBackgroundColor(kMarkerGrey);
        Pubilc::cutRoundView(marker, 2);
        marker->setTag(kFirstMarkerTag + i);
        card->addSubview(marker);
        labelsArray_.push_back(marker);

        auto name = ui::make<ui::Label>(ui::Rect{24, 15, width - 160, rh - 30},
                                        dataSoureArray_[static_cast<size_t>(i)]);
        name->setTextColor(ui::Color::black());
        name->setFont(ui::Font::system(15));
        name->setBackgroundColor(ui::Color::clear());
        card->addSubview(name);

        auto field = ui::make<ui::TextField>(ui::Rect{width - 160, 5, 140, rh - 10});
        field->setPlaceholder("请输入数据 ");
        field->setPlaceholderColor(kMarkerGrey);
        field->setTextColor(ui::Color::black());
        field->setFont(ui::Font::system(15));
        field->setTextAlignment(ui::TextAlignment::Right);
        field->setBackgroundColor(ui::Color::clear());
        field->setDelegate(fieldDelegate);
        field->setTag(firstFieldTag_ + i);
        card->addSubview(field);

        addSubview(card);
    }

    // The button area starts 20 points below the cards, and the content height adds 100 to cover
    // its 80 points: five rows put the area at 310 and make the content 390 tall.
    auto buttonArea = ui::make<ui::View>(ui::Rect{0, n * (rh + kCardGap) + 20, width, 80});
    buttonArea->setBackgroundColor(ui::Color::clear());
    lookCodeBtn_ = ui::make<ui::Button>(ui::Rect{(width - 160) / 2, 20, 160, 40});
    lookCodeBtn_->setTitle("生成代码");
    lookCodeBtn_->setTitleColor(ui::Color::white());
    lookCodeBtn_->titleLabel()->setFont(ui::Font::system(15));
    lookCodeBtn_->setBackgroundColor(kButtonRed);
    Pubilc::cutRoundView(lookCodeBtn_, 20);
    buttonArea->addSubview(lookCodeBtn_);
    addSubview(buttonArea);

    setContentSize({width, n * (rh + kCardGap) + 100});
}

bool CodeTableView::textFieldShouldBeginEditing(ui::TextField& field) {
    // Each focus sets a new click block bound to this field.
    kbView_ = CTPKBView::showKB();
    field.setInputView(kbView_);
    // The keys act on this form and field while both live: a popped screen leaves the shared
    // keypad holding nothing of it.
    const auto fieldShared = std::static_pointer_cast<ui::TextField>(field.shared_from_this());
    kbView_->setClickBlock([form = std::weak_ptr<CodeTableView>(
                                std::static_pointer_cast<CodeTableView>(shared_from_this())),
                            target = std::weak_ptr<ui::TextField>(fieldShared)](
                               const std::optional<std::string>& title, int tag) {
        const auto self = form.lock();
        const auto bound = target.lock();
        if (self && bound) {
            self->keyPressed(*bound, title, tag);
        }
    });
    if (auto delegate = delegates()) {
        delegate->getBeginEditTextField(field);
    }
    // Every marker goes back to the resting colour before the focused row's marker is set, so at
    // most one is lit.
    for (const auto& marker : labelsArray_) {
        marker->setBackgroundColor(kMarkerGrey);
    }
    // e.g. field 103 on the first form is row 2, so its marker is kFirstMarkerTag + 2.
    const int markerTag = field.tag() - firstFieldTag_ + kFirstMarkerTag;
    if (auto marker = viewWithTag(markerTag); marker && marker.get() != this) {
        marker->setBackgroundColor(kMarkerGreen);
    }
    return true;
}

bool CodeTableView::textFieldShouldChangeCharacters(ui::TextField& field, ui::Range,
                                                    const std::string& replacement) {
    // Passes each change to the delegate, if there is one, and allows it.
    if (auto delegate = delegates()) {
        delegate->changeEditTextField(field, replacement);
    }
    return true;
}

void CodeTableView::keyPressed(ui::TextField& field, const std::optional<std::string>& title,
                               int tag) {
    switch (tag) {
        case CTPKBView::kNegativeTag:
            // The minus sign only goes into an empty field, so it can only lead.
            clickKBNegative(field, title.value_or(""));
            break;
        case CTPKBView::kPointTag:
            changTextWithNSString(field, ".");
            break;
        case CTPKBView::kZeroTag:
            changTextWithNSString(field, "0");
            break;
        case CTPKBView::kDeleteTag:
            clickKBDelete(field);
            break;
        // Gives up the focus first; clickKBNewLine then focuses the next field or ends editing.
        case CTPKBView::kNewLineTag:
            field.resignFirstResponder();
            clickKBNewLine(field);
            break;
        default:
            changTextWithNSString(field, title.value_or(""));
            break;
    }
}

void CodeTableView::clickKBNegative(ui::TextField& field, const std::string& text) {
    if (field.text().empty()) {
        changTextWithNSString(field, text);
    }
}

void CodeTableView::clickKBDelete(ui::TextField& field) {
    // The last character goes, wherever the caret is.
    if (field.text().empty()) {
        return;
    }
    // Working in UTF-32 removes a whole character even when it takes several UTF-8 bytes.
    std::u32string characters = ui::toUtf32(field.text());
    characters.pop_back();
    field.setText(ui::toUtf8(characters));
}

void CodeTableView::clickKBNewLine(ui::TextField& field) {
    // Finds the next field by tag: from the last row, tag + 1 finds no field and editing ends.
    const auto next = viewWithTag(field.tag() + 1);
    if (next && next.get() != this && next->canBecomeFirstResponder()) {
        next->becomeFirstResponder();
    } else {
        endEditing(true);
    }
}

void CodeTableView::initCellViewtaps(ui::GestureRecognizer& tap) {
    const auto card = tap.view();
    if (!card) {
        return;
    }
    // A tap on the card of an already focused field does nothing.
    if (auto field = fieldAtRow(card->tag()); field && !field->isFirstResponder()) {
        field->becomeFirstResponder();
    }
}
