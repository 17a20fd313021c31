#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Make.h"
#include "platform/ui/Responder.h"

namespace ui {

class GestureRecognizer;
class ScreenWriter;
class View;
struct ScreenPlace;

// One finger on the screen. Locations are in window (screen) coordinates; locationInView and
// View::locationIn convert.
struct Touch {
    Point location;
    int tapCount = 1;
    double timestamp = 0;
    // The view the finger came down on (kept alive by the touch dispatch while the touch lasts).
    View* view = nullptr;

    Point locationInView(const View* in) const;
};

struct Shadow {
    Color color = Color::black();
    Size offset{0, -3};
    double radius = 3;
    double opacity = 0;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };

// A rectangle on screen with state but no pixels. Views are shared objects: a parent owns its
// subviews, a subview points back weakly.
//
// Views are made only by ui::make (Make.h), which owns them by a shared_ptr from the first
// moment, so shared_from_this() cannot fail once the constructor has returned:
//     auto label = ui::make<ui::Label>(ui::Rect{20, 80, 335, 21});
// Every view class, the app's own too, keeps its constructors protected; a subclass needs
// nothing else to be made the same way (ui::make<PriceTagView>(price) calls its constructor).
// ui::make<ui::Label>() does not compile. Screens (ViewController) and gesture
// recognisers are made the same way.
class View : public Responder, public SharedObject<View> {
  protected:
    explicit View(Rect frame = {});

  public:
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. The frame is in the superview's coordinates; the bounds' origin is the offset of
    // the content (a scroll view's content offset).
    Rect frame() const { return frame_; }
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return {bounds_origin_, frame_.size}; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return frame_.center(); }
    void setCenter(Point center);
    const Transform& transform() const { return transform_; }
    void setTransform(const Transform& transform) { transform_ = transform; }

    // Identity and look.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // This view if its tag matches, else the first match depth-first through the subviews in order.
    std::shared_ptr<View> viewWithTag(int tag);
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden) { hidden_ = hidden; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = alpha; }
    const std::optional<Color>& backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<Color> color) { background_ = color; }
    bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool enabled) { interaction_ = enabled; }
    bool clipsToBounds() const { return clips_; }
    void setClipsToBounds(bool clips) { clips_ = clips; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    const Color& borderColor() const { return borderColor_; }
    void setBorderColor(const Color& color) { borderColor_ = color; }
    const Shadow& shadow() const { return shadow_; }
    void setShadow(const Shadow& shadow) { shadow_ = shadow; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }

    // The tree.
    // Subviews may be added in a view's constructor already; the link to the parent holds from
    // the start (superview() answers once the parent is owned by a shared_ptr).
    std::shared_ptr<View> superview() const;
    View* superviewPointer() const { return parent_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Adds on top; a view that has another parent leaves it first.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, size_t index);
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    bool isDescendantOf(const View* ancestor) const;
    // The top of this view's tree; a window when the view is on screen.
    View* rootView();
    virtual bool isWindow() const { return false; }
    // The window this view is in, or none.
    View* window();

    // Hooks when the tree changes.
    virtual void willMoveToSuperview(View*) {}
    virtual void didMoveToSuperview() {}
    virtual void didAddSubview(View*) {}
    virtual void willRemoveSubview(View*) {}

    // Layout: setNeedsLayout marks, layoutIfNeeded runs layoutSubviews down the tree.
    virtual void layoutSubviews() {}
    void setNeedsLayout() { needsLayout_ = true; }
    void layoutIfNeeded();

    // Coordinates.
    Point convertPoint(Point point, const View* to) const;
    Rect convertRect(const Rect& rect, const View* to) const;
    Point locationIn(const Touch& touch) const {
        return convertPoint(touch.location, nullptr, true);
    }

    // Hit-testing, front to back: hidden, transparent (alpha < 0.01) and non-interactive views
    // take no touches. `point` is in this view's coordinates.
    virtual bool pointInside(Point point) const;
    virtual std::shared_ptr<View> hitTest(Point point);

    // The responder chain: the owning view controller when this is its root view, else the
    // superview.
    Responder* nextResponder() const override;
    void setOwningResponder(Responder* owner) { owner_ = owner; }
    Responder* owningResponder() const { return owner_; }

    // Resigns the first responder found in this view's tree. Returns whether one resigned.
    // With `force` a text field resigns without asking its delegate.
    bool endEditing(bool force);
    // True while endEditing(true) is resigning.
    static bool isForcingEndEditing();

    // Gesture recognisers see a touch before the view does.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }

    // Whether a recogniser (of this view or of an ancestor, for a touch that hit this view) may
    // leave its possible state. Controls refuse an ancestor's single tap, so a button inside a
    // tappable card still gets its own taps.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }

    // Touches delivered to the view that was hit. A view that does not handle them passes them
    // on to its superview, as the responder chain does (a cell's touch reaches its table).
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesMoved(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);
    virtual void touchesCancelled(const Touch& touch);

    // A short text that names the view for people and for the screen text: set explicitly, or
    // what the view shows (a label's text, a button's title or image name, ...).
    virtual std::string accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    // Writes what the view shows to the screen text (ScreenDescription.h). Each kind of view
    // overrides it next to its own code. A plain view shows its accessibility label (`view
    // "TEXT"`), else nothing of its own: its subviews take its place.
    virtual void describe(ScreenWriter& out, const ScreenPlace& at) const;
    // What a person calls this view when it stands in a finger's way ("the loading overlay");
    // empty: the driver names it by what it shows.
    virtual std::string coverName() const { return {}; }

    // Animation as the platform does it here: `changes` sets the final values at once; the
    // completion runs after delay + duration on the main run loop, with true.
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool)> completion = {}, double delay = 0);

    // Live views, for tests that check nothing leaks.
    static long long liveCount();

  private:
    Point convertPoint(Point point, const View* to, bool fromWindow) const;
    Point toWindow(Point point) const;
    Point fromWindow(Point point) const;

    Rect frame_;
    Point bounds_origin_;
    Transform transform_;
    int tag_ = 0;
    bool hidden_ = false;
    double alpha_ = 1;
    std::optional<Color> background_;
    bool interaction_ = true;
    bool clips_ = false;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    Shadow shadow_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    bool needsLayout_ = true;

    View* parent_ = nullptr;  // the parent owns this view and clears the link when it goes
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    Responder* owner_ = nullptr;
    std::string accessibilityLabel_;
};

}  // namespace ui
