#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// The app's numeric keypad, shown in place of the keyboard by every field of the generator
// forms: the digits, "-", "·" (which types "."), delete (a picture) and "换行" (next field). One
// instance serves the whole app; the form whose field has the focus sets the key callback.
class CTPKBView : public ui::View {
  public:
    // The keys' tags: the digits "1" to "9" are 1001 to 1009.
    static constexpr int kNegativeTag = 1011;
    static constexpr int kPointTag = 1012;
    static constexpr int kZeroTag = 1013;
    static constexpr int kDeleteTag = 1014;
    static constexpr int kNewLineTag = 1015;
    static constexpr double kHeight = 250;
    static constexpr double kKeyHeight = 62.125;  // 4 keys and the 1.5 points of lines: 250

    // A pressed key: its title (none for the delete key) and its tag.
    using ClickBlock = std::function<void(const std::optional<std::string>& title, int tag)>;

  protected:
    CTPKBView();

  public:
    // The app context's keypad, made on first use, as wide as the screen then.
    static std::shared_ptr<CTPKBView> showKB();

    void setClickBlock(ClickBlock block) { clickBlock_ = std::move(block); }
    const ClickBlock& clickBlock() const { return clickBlock_; }
    // Every key's action: the callback, when one is set, with the key's title and tag.
    void onclickKeyboardKey(ui::Button& key);

    double kbKeywidth() const { return kbKeywidth_; }
    double kbKeyheight() const { return kbKeyheight_; }
    const std::vector<std::string>& kbNumArray();
    const std::shared_ptr<ui::Button>& negativeBtn();
    const std::shared_ptr<ui::Button>& pointBtn();
    const std::shared_ptr<ui::Button>& zeroBtn();
    const std::shared_ptr<ui::Button>& deleteBtn();
    const std::shared_ptr<ui::Button>& newlineBtn();

  protected:
    void didMake() override;

  private:
    std::shared_ptr<ui::Button> makeKey(const ui::Rect& frame, const ui::Color& background, int tag,
                                        double fontSize);

    double kbKeywidth_ = 0;
    double kbKeyheight_ = kKeyHeight;
    std::vector<std::string> kbNumArray_;
    std::shared_ptr<ui::Button> negativeBtn_;
    std::shared_ptr<ui::Button> pointBtn_;
    std::shared_ptr<ui::Button> zeroBtn_;
    std::shared_ptr<ui::Button> deleteBtn_;
    std::shared_ptr<ui::Button> newlineBtn_;
    ClickBlock clickBlock_;
};
