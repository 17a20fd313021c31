/*
 * Lists the thread types in a table whose rows come from a fixed table of marker colour, name and
 * screen class name, built on first use. Tapping a row creates that type's generator screen by
 * class name through the class registry and pushes it. The controller is its own data source and
 * delegate, and every callback reads rows through tableDataArray().
 */
#include "machining/MacroCodeViewController.h"

#include "machining/GeneratorScreens.h"
#include "machining/MacroCodeTableCell.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/NavigationController.h"

void MacroCodeViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::size();
    codeTable_ = ui::make<ui::TableView>(ui::Rect{0, 0, screen.width, screen.height - 64});
    codeTable_->setBackgroundColor(ui::Color::clear());
    codeTable_->registerClass<MacroCodeTableCell>(MacroCodeTableCell::kReuseIdentifier);
    // The table is handed this controller as a shared pointer. So viewDidLoad needs the controller
    // to be owned by a shared_ptr already.
    const auto self = std::static_pointer_cast<MacroCodeViewController>(shared_from_this());
    codeTable_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    codeTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    codeTable_->setRowHeight(kRowHeight);
    codeTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    view()->addSubview(codeTable_);
}

// Filled once and kept, so the row count, the cells and the selection all index the same seven
// rows.
const std::vector<core::Json>& MacroCodeViewController::tableDataArray() {
    if (tableDataArray_.empty()) {
        const char* const rows[][3] = {
            {"5D9CF3", "矩形螺纹", IndexPathRowZeroViewController::kClassName},
            {"65CA00", "公制梯形螺纹", IndexPathRowOneViewController::kClassName},
            {"1ECFCB", "直面圆弧螺纹", IndexPathRowTwoViewController::kClassName},
            {"FF6969", "矩形变螺距螺纹", IndexPathRowThreeViewController::kClassName},
            {"FFC60A", "二次包络蜗杆", IndexPathRowFourViewController::kClassName},
            {"5D9CF3", "里巴斯螺纹(折线)", IndexPathRowFiveViewController::kClassName},
            {"65CA00", "公制蜗杆", IndexPathRowSixViewController::kClassName},
        };
        for (const auto& row : rows) {
            // Each row keeps the colour as hex text, the shown name and the class name its screen
            // is created from.
            tableDataArray_.push_back({{"color", row[0]}, {"desc", row[1]}, {"class", row[2]}});
        }
    }
    return tableDataArray_;
}

int MacroCodeViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(tableDataArray().size());
}

std::shared_ptr<ui::TableViewCell> MacroCodeViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<MacroCodeTableCell>(
        table.dequeueReusableCellWithIdentifier(MacroCodeTableCell::kReuseIdentifier));
    cell->parseData(tableDataArray()[static_cast<size_t>(indexPath.row)]);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

void MacroCodeViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                      ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    const auto& row = tableDataArray()[static_cast<size_t>(indexPath.row)];
    // The screen is pushed only when the registry created one and a navigation controller exists.
    // Otherwise the tap only deselects the row.
    auto screen = ui::ClassRegistry::shared().create(row["class"].get<std::string>());
    if (auto navigation = navigationController(); screen && navigation) {
        navigation->pushViewController(screen, true);
    }
}
