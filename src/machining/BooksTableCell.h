/*
 * Declares the recommended-books row. The constructor makes every view, so each getter returns a
 * view that already exists, and the controller fills only their image and text.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the recommended books: a rounded card with the cover, the title, the authors and the
// publication date.
class BooksTableCell : public ui::TableViewCell {
  public:
    // The controller registers and dequeues with this constant, so the table's cells are always of
    // this class.
    static constexpr const char* kReuseIdentifier = "BooksCellID";

  protected:
    explicit BooksTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                            std::string reuseIdentifier = kReuseIdentifier);

  public:
    const std::shared_ptr<ui::View>& superView() const { return superView_; }
    const std::shared_ptr<ui::ImageView>& bookCoverImg() const { return bookCoverImg_; }
    const std::shared_ptr<ui::Label>& bookNameLabel() const { return bookNameLabel_; }
    const std::shared_ptr<ui::Label>& bookAuthorLabel() const { return bookAuthorLabel_; }
    const std::shared_ptr<ui::Label>& bookPublicationDateLabel() const {
        return bookPublicationDateLabel_;
    }

  private:
    // The rounded card; the cover and the three labels are its subviews, and only it is added to
    // the content view.
    std::shared_ptr<ui::View> superView_;
    std::shared_ptr<ui::ImageView> bookCoverImg_;
    std::shared_ptr<ui::Label> bookNameLabel_;
    std::shared_ptr<ui::Label> bookAuthorLabel_;
    std::shared_ptr<ui::Label> bookPublicationDateLabel_;
};
