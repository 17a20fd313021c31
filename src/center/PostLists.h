#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "base/PagedListView.h"
#include "center/CenterLists.h"
#include "forum/ExchangeModel.h"
#include "forum/PostList.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

// A user's posts and a user's comments on posts, page by page: the signed-in user's own (no
// uid), where entries can be deleted, or another user's (setUid).

// The posts a user published (`article::kUserPosts`, "userArticleList"), in the forum's post
// rows, with their star, comment and follow buttons. It reloads from page 0 whenever it comes on
// screen.
class UserSubjectViewController : public center::WrittenList<forum::PostPages<long long>> {
  public:
    static constexpr const char* kAnalyticsName = "我发表的主题";

  protected:
    UserSubjectViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserSubjectViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void requestData(long long page) override;

    // The row buttons, for the post they were wired to.
    void clickStarEvents(const std::string& artId);
    void clickCommentEvents(const std::string& artId, const std::string& artTitle);
    void clickConcernEvents(const std::string& artId, const std::string& authorId);

    const std::shared_ptr<ui::TableView>& subjectTable() const { return table_; }

  private:
    void deletePost(const std::string& artId);
};

// A row of the comment list: the comment's text, the post it was written on and its age.
class UserAnswerTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "answerCellID";
    static constexpr double kRowHeight = 80;

  protected:
    explicit UserAnswerTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                 std::string reuseIdentifier = kReuseIdentifier);

  public:
    void parseData(const UserAnswerModel& answer);
    void setFrame(const ui::Rect& frame) override;

    const std::shared_ptr<ui::Label>& summaryLabel() const { return summaryLabel_; }
    const std::shared_ptr<ui::Label>& postLabel() const { return postLabel_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }

  private:
    std::shared_ptr<ui::Label> summaryLabel_;
    std::shared_ptr<ui::Label> postLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
};

// The comments a user wrote on posts (`article::kUserComments`, "userArtAnswerList"), found by
// "artAnsId".
class UserAnswerViewController
    : public center::WrittenList<PagedTable<std::shared_ptr<UserAnswerModel>>> {
  public:
    static constexpr const char* kAnalyticsName = "我的回答";

  protected:
    UserAnswerViewController()
        : WrittenList(PagedListOptions{}, [](const std::shared_ptr<UserAnswerModel>& answer) {
              return answer->artAnsId;
          }) {}

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserAnswerViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override;

    void viewDidLoad() override;
    void requestData(long long page) override;

    const std::shared_ptr<ui::TableView>& answerTable() const { return table_; }

  private:
    void deleteAnswer(const std::string& artAnsId);
};
