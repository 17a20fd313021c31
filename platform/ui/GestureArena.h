#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class GestureRecognizer;

namespace detail {

// The touch sequence in progress (one finger from down to up): the view it hit, the
// recognisers that take part, and whether the view still receives the touch. Shared between
// the touch dispatch and the recognisers; there is at most one at a time.
struct GestureArena {
    std::shared_ptr<View> hitView;
    std::vector<std::shared_ptr<GestureRecognizer>> participants;
    Touch touch;
    bool viewReceiving = false;
    bool viewCancelled = false;

    bool contains(const GestureRecognizer* recognizer) const {
        return std::any_of(participants.begin(), participants.end(),
                           [&](const auto& p) { return p.get() == recognizer; });
    }
    // A recogniser took the touch over: the view hears it is cancelled, once.
    void cancelViewTouches() {
        viewCancelled = true;
        if (viewReceiving) {
            viewReceiving = false;
            hitView->touchesCancelled(touch);
        }
    }

    static GestureArena* active();
    static void setActive(GestureArena* arena);
};

}  // namespace detail
}  // namespace ui
