#pragma once

#include <string>

namespace driver {

// Why a finger cannot act on an element. The driver decides by the kind (a cover may go by
// itself and is waited for; a field scrolled away is dragged back); the text is what a person
// reads after "cannot tap ...: ", and may change without changing a decision.
struct Refusal {
    enum class Kind {
        Covered,           // something in front takes the touch
        Disabled,          // a control that is switched off
        Gone,              // the view went away since the screen was read
        TakesNoTouches,    // the touch passes to nothing, or to what does not respond
        Hidden,            // hidden itself or by an ancestor
        FadedOut,          // alpha (its own or an ancestor's) near 0
        ScrolledAway,      // clipped away by a scroll view: a drag brings it back
        OutsideContainer,  // outside the bounds of an ancestor that clips it or takes the touch
        OffScreen,
        InBackground,   // the app is in the background: nothing of it shows
        NotOnScreen,    // nothing by that name or tag shows, or fewer than asked
        NotResponding,  // the finger lands, but nothing there responds to a tap
    };

    Kind kind = Kind::NotOnScreen;
    std::string text = "not on screen";

    static Refusal notOnScreen() { return {}; }
    // "covered by WHAT".
    static Refusal covered(const std::string& what) {
        return {Kind::Covered, "covered by " + what};
    }
    bool isCovered() const { return kind == Kind::Covered; }
};

}  // namespace driver
