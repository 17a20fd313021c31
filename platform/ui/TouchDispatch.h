#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace ui {

// Delivers a finger's touches the way the platform does. Locations are screen (window)
// coordinates. A touch goes to the front-most view under it: the roots are searched front to
// back (the roots the application provides: alerts, popup windows, the keyboard while it shows,
// the main window; the keyboard first where the provider does not place it), each by
// View::hitTest. The gesture
// recognisers of the hit view and its ancestors (innermost first) see every touch before the
// view; a recogniser that recognises cancels the view's touch (a button then sends TouchCancel
// instead of TouchUpInside). A view that does not handle a touch passes it to its superview.
//
// One finger at a time. Time stamps come from core::Clock; swipe() lets the run loop run
// between the finger's moves, so velocities, timers and animations see the time pass.
class TouchDispatch {
  public:
    using RootsProvider = std::function<std::vector<std::shared_ptr<View>>()>;

    // The application's roots, front to back (its windows, alerts above popups above the key
    // window). Without a provider only explicit roots and the keyboard take touches.
    static void setRootsProvider(RootsProvider provider);
    // Every root that takes touches now, front to back.
    static std::vector<std::shared_ptr<View>> roots();

    // The view a finger at `location` would touch, or none.
    static std::shared_ptr<View> hitTest(Point location);
    static std::shared_ptr<View> hitTest(const std::shared_ptr<View>& root, Point location);

    // A finger, step by step. touchDown returns the view it hit (none: nothing happens until
    // the next touchDown). A touchDown while a finger is down lifts that finger first.
    static std::shared_ptr<View> touchDown(Point location);
    static std::shared_ptr<View> touchDown(const std::shared_ptr<View>& root, Point location);
    static void touchMove(Point location);
    static void touchUp();  // where the finger is
    static void touchUp(Point location);
    static void touchCancel();
    static bool isTouching();

    // A tap: down and up at the same place and instant. Returns the view it hit. Quick taps in
    // one place count up (Touch::tapCount), as a double tap does.
    static std::shared_ptr<View> tap(Point location);
    static std::shared_ptr<View> tap(const std::shared_ptr<View>& root, Point location);
    // A swipe from `from` to `to` in `duration` seconds of clock time, in `steps` moves with
    // the run loop running between them. Returns the view it started on.
    static std::shared_ptr<View> swipe(Point from, Point to, double duration = 0.25,
                                       int steps = 10);
    static std::shared_ptr<View> swipe(const std::shared_ptr<View>& root, Point from, Point to,
                                       double duration = 0.25, int steps = 10);
};

}  // namespace ui
