/*
 * Runs the recommended-books screen as its table's own data source and delegate. dataArray builds
 * the ten book records on its first call and caches them in dataArray_, so the row count, the cell
 * fill and the selection all read the same vector by row index. viewDidLoad makes the table,
 * registers BooksTableCell and wires this controller in. Selecting a row pushes a web screen on
 * that book's shop page, titled with the book's name.
 */
#include "machining/BooksRecommendedViewController.h"

#include <string>

#include "base/BasisWebViewController.h"
#include "machining/BooksTableCell.h"
#include "net/RequestHelper.h"
#include "platform/ui/NavigationController.h"

namespace {

// One book's shown text; the "作者：" and "出版时间：" prefixes are added when the records are built.
struct Book {
    const char* name;
    const char* authors;
    const char* time;
};

// The shop: the demo shop of the server the app talks to, one product page per book.
std::string shopPage(int number) {
    return RequestServerAddress() + "/shop/books/" + std::to_string(number) + ".html";
}

}  // namespace

const std::vector<core::Json>& BooksRecommendedViewController::dataArray() {
    // The records are built on the first call only and the vector is not changed afterwards, so
    // every later call returns the same records.
    if (dataArray_.empty()) {
        const Book books[] = {
            {"数控车床宏程序编程与实例", "陈立新、王海涛、赵敏", "2015年06月"},
            {"CAM自动编程与数控加工实训", "刘建军", "2016年06月"},
            {"数控加工自动编程入门与提高", "孙国平", "2014年03月"},
            {"数控线切割编程 100例", "周文斌", "2014年01月"},
            {"数控加工编程 技巧与禁忌", "李红、吴志强", "2014年11月"},
            {"数控手工编程 100例", "郑凯", "2014年09月"},
            {"数控铣宏程序编程 实例精讲", "黄俊、马丽、何平", "2014年04月"},
            {"数控铣床编程 100例", "高峰、林涛、许明", "2014年12月"},
            {"CAM数控自动编程实例教程", "杨帆", "2015年10月"},
            {"数控车床编程 100例", "韩冰", "2012年01月"},
        };
        // Numbering from 1 ties each book to its cover image ("recommended books1", …) and its
        // shop page (…/1.html, …), so the order of the array decides both.
        int number = 1;
        for (const Book& book : books) {
            dataArray_.push_back({{"img", "recommended books" + std::to_string(number)},
                                  {"bookName", book.name},
                                  {"author", std::string("作者：") + book.authors},
                                  {"time", std::string("出版时间：") + book.time},
                                  {"shopURL", shopPage(number)}});
            ++number;
        }
    }
    return dataArray_;
}

void BooksRecommendedViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::size();
    booksTable_ = ui::make<ui::TableView>(ui::Rect{0, 0, screen.width, screen.height - 64});
    booksTable_->setBackgroundColor(ui::Color::clear());
    // cellForRowAtIndexPath dequeues with this same identifier and casts the result to
    // BooksTableCell.
    booksTable_->registerClass<BooksTableCell>(BooksTableCell::kReuseIdentifier);
    // shared_from_this requires this controller to be held by a shared_ptr when its view loads;
    // the casts hand the table one object as both data source and delegate.
    const auto self = std::static_pointer_cast<BooksRecommendedViewController>(shared_from_this());
    booksTable_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    booksTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    // 108 fits the cell's card: 6 above it, 96 of card, 6 below.
    booksTable_->setRowHeight(kRowHeight);
    booksTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    booksTable_->setShowsVerticalScrollIndicator(false);
    booksTable_->setShowsHorizontalScrollIndicator(false);
    view()->addSubview(booksTable_);
}

// Calling dataArray() rather than reading dataArray_ builds the list even when the table asks for
// the count first.
int BooksRecommendedViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(dataArray().size());
}

std::shared_ptr<ui::TableViewCell> BooksRecommendedViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<BooksTableCell>(
        table.dequeueReusableCellWithIdentifier(BooksTableCell::kReuseIdentifier));
    const auto& book = dataArray()[static_cast<size_t>(indexPath.row)];
    // Every shown field is set on each fill, so a reused cell keeps nothing of its previous book.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->bookCoverImg()->setImageNamed(book["img"].get<std::string>());
    cell->bookNameLabel()->setText(book["bookName"].get<std::string>());
    cell->bookAuthorLabel()->setText(book["author"].get<std::string>());
    cell->bookPublicationDateLabel()->setText(book["time"].get<std::string>());
    return cell;
}

void BooksRecommendedViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    const auto& book = dataArray()[static_cast<size_t>(indexPath.row)];
    auto web = ui::make<BasisWebViewController>();
    web->setWebURL(book["shopURL"].get<std::string>());
    web->setWebTitle(book["bookName"].get<std::string>());
    // Without a navigation controller the tap does nothing and the web screen is dropped.
    if (auto navigation = navigationController()) {
        navigation->pushViewController(web, true);
    }
}
