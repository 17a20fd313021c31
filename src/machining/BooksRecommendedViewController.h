#pragma once

#include <memory>
#include <vector>

#include "base/BasisViewController.h"
#include "platform/core/Json.h"
#include "platform/ui/TableView.h"

// "书籍推荐": ten books on numerically controlled machining and programming; a row opens the
// book's shop page in the web screen. A fixed list: nothing is loaded or stored.
class BooksRecommendedViewController : public BasisViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
  public:
    static constexpr double kRowHeight = 108;

  protected:
    BooksRecommendedViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "BooksRecommendedViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "书籍推荐"; }

    // The books: "img", "bookName", "author", "time" and "shopURL" of each.
    const std::vector<core::Json>& dataArray();
    const std::shared_ptr<ui::TableView>& booksTable() const { return booksTable_; }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

  private:
    std::shared_ptr<ui::TableView> booksTable_;
    std::vector<core::Json> dataArray_;
};
