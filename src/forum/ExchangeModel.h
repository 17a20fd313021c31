#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "protocol/Replies.h"

// One forum post as the post lists receive it ("articles" of `article::kRecommended` and
// `kFollowed`, "userArticleList" of type 22). The lists own their records and change
// alreadyStarred, artStarCount and artIsFocused in place after a star or a follow.
class ExchangeModel : public protocol::Post {
  public:
    ExchangeModel() = default;
    explicit ExchangeModel(protocol::Post post) : protocol::Post(std::move(post)) {}

    // "#name# " for every tag, in order, each closed by a blank (the last one too).
    std::string tagsText() const;
};

// One of a user's comments on posts ("userArtAnswerList" of `article::kUserComments`).
using UserAnswerModel = protocol::article::UserComment;

// The post as the detail reply delivers it ("artComReply" → "article" of `article::kDetail`):
// the list record's fields with the whole body.
class HomeDetailTitleModel : public protocol::PostDetail {
  public:
    HomeDetailTitleModel() = default;
    explicit HomeDetailTitleModel(protocol::PostDetail post)
        : protocol::PostDetail(std::move(post)) {}

    std::string tagsText() const;
};

// "#%@# " for each tag's name, in list order, joined without separator.
std::string postTagsText(const std::vector<protocol::SkillTag>& artIsu);

// A reply's records as the shared models a list holds, in order.
template <class Model, class Record>
std::vector<std::shared_ptr<Model>> sharedModels(const std::vector<Record>& records) {
    std::vector<std::shared_ptr<Model>> models;
    models.reserve(records.size());
    for (const auto& record : records) {
        models.push_back(std::make_shared<Model>(record));
    }
    return models;
}
