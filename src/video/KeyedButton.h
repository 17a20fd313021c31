#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/ui/Button.h"

// A button that carries the values its action needs under text keys, as the lists attach them
// when they fill a row ("isuId", "Cid", ...) and read them back when it is tapped. Attaching a
// key again replaces its value.
class KeyedButton : public ui::Button {
  protected:
    using ui::Button::Button;

  public:
    void setValue(const std::string& key, core::Json value) { values_[key] = std::move(value); }
    // The value under `key`, or null.
    core::Json value(const std::string& key) const;

  private:
    std::map<std::string, core::Json> values_;
};

// An invisible button over a text (a comment, a reply line): a tap on the text reaches it. It
// writes no line of its own to the screen text; a finger aims at it by the text it covers.
class TapArea : public KeyedButton {
  protected:
    TapArea(ui::Rect frame, std::string coveredText)
        : KeyedButton(frame, ui::ButtonType::Custom), coveredText_(std::move(coveredText)) {
        setBackgroundColor(ui::Color::clear());
    }

  public:
    const std::string& coveredText() const { return coveredText_; }
    void describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const override;

  private:
    std::string coveredText_;
};
