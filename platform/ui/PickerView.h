#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
  public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView& pickerView) = 0;
    virtual int numberOfRowsInComponent(PickerView& pickerView, int component) = 0;
};

// Every method is optional. A row shows the delegate's view for it, else a label with its
// title.
class PickerViewDelegate {
  public:
    virtual ~PickerViewDelegate() = default;
    virtual std::optional<std::string> titleForRow(PickerView&, int, int) { return std::nullopt; }
    // `reusingView` is a row view that scrolled away, or none.
    virtual std::shared_ptr<View> viewForRow(PickerView&, int, int, std::shared_ptr<View>) {
        return nullptr;
    }
    virtual std::optional<double> widthForComponent(PickerView&, int) { return std::nullopt; }
    virtual std::optional<double> rowHeightForComponent(PickerView&, int) { return std::nullopt; }
    // The user spun a wheel to a row (selection by code is not reported).
    virtual void didSelectRow(PickerView&, int, int) {}
};

// Spinning wheels of rows, one per component, the selected row of each in the middle between
// two thin selection lines. The wheels are subviews holding the row views of the rows in sight;
// the two selection lines are subviews of the picker itself (0.5 points high, across the
// picker), so a delegate may recolour and resize them.
class PickerView : public View {
  public:
    static constexpr double kDefaultHeight = 216;
    static constexpr double kDefaultRowHeight = 32;

  protected:
    explicit PickerView(Rect frame = {});

  public:
    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate);

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    double rowHeightForComponent(int component);
    Rect frameForComponent(int component);
    void reloadAllComponents();
    void reloadComponent(int component);

    // Selection by code: the delegate is not told.
    void selectRow(int row, int component, bool animated);
    // The selected row, or -1 for a component without rows.
    int selectedRowInComponent(int component);
    // As a finger spinning the wheel: selects the row and tells the delegate.
    void spinToRow(int row, int component);

    // The view shown for a row in sight, or none.
    std::shared_ptr<View> viewForRow(int row, int component) const;
    // A row's title: the delegate's, else the text of its row view when that is a label.
    std::string titleForRow(int row, int component);
    // The two lines above and below the selected rows.
    const std::shared_ptr<View>& topSelectionLine() const { return lines_[0]; }
    const std::shared_ptr<View>& bottomSelectionLine() const { return lines_[1]; }

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;
    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    struct Wheel {
        std::shared_ptr<View> column;
        std::map<int, std::shared_ptr<View>> rows;
        std::vector<std::shared_ptr<View>> reusable;
        int selected = 0;
    };
    void ensureLoaded();
    void rebuild();
    void layoutWheel(int component);
    void placeLines();
    int componentAt(Point point);

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    bool loaded_ = false;
    std::vector<Wheel> wheels_;
    std::shared_ptr<View> lines_[2];
    std::shared_ptr<PanGestureRecognizer> spin_;
    int spinComponent_ = -1;
    int spinStartRow_ = 0;
    std::optional<Point> touchStart_;
};

}  // namespace ui
