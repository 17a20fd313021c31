#include "forum/ExchangeModel.h"

namespace forum {

namespace {

const core::Json* member(const core::Json& entry, std::string_view key) {
    if (!entry.is_object()) {
        return nullptr;
    }
    const auto it = entry.find(key);
    return it == entry.end() ? nullptr : &*it;
}

}  // namespace

std::string textField(const core::Json& entry, std::string_view key) {
    const core::Json* value = member(entry, key);
    if (!value || value->is_null() || value->is_array() || value->is_object()) {
        return {};
    }
    return core::valueText(*value);
}

bool boolField(const core::Json& entry, std::string_view key) {
    const core::Json* value = member(entry, key);
    if (!value) {
        return false;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number()) {
        return value->get<double>() != 0;
    }
    if (value->is_string()) {
        for (const char c : value->get_ref<const std::string&>()) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                continue;
            }
            return c == 'y' || c == 'Y' || c == 't' || c == 'T' || (c >= '1' && c <= '9');
        }
    }
    return false;
}

core::Json listField(const core::Json& entry, std::string_view key) {
    const core::Json* value = member(entry, key);
    return value && value->is_array() ? *value : core::Json::array();
}

}  // namespace forum

std::shared_ptr<ExchangeModel> ExchangeModel::modelWithJSON(const core::Json& entry) {
    using forum::boolField;
    using forum::textField;
    auto model = std::make_shared<ExchangeModel>();
    model->artId = textField(entry, "artId");
    model->uId = textField(entry, "uId");
    model->uName = textField(entry, "uName");
    model->uIcon = textField(entry, "uIcon");
    model->artTitle = textField(entry, "artTitle");
    model->artPicURL = textField(entry, "artPicURL");
    model->artSummary = textField(entry, "artSummary");
    model->artViewCount = textField(entry, "artViewCount");
    model->artIsFocused = boolField(entry, "artIsFocused");
    model->alreadyStarred = boolField(entry, "alreadyStarred");
    model->artStarCount = textField(entry, "artStarCount");
    model->artCommentCount = textField(entry, "artCommentCount");
    model->artCreateTime = textField(entry, "artCreateTime");
    model->artIsu = forum::listField(entry, "artIsu");
    return model;
}

std::vector<std::shared_ptr<ExchangeModel>> ExchangeModel::modelsWithJSON(const core::Json& list) {
    std::vector<std::shared_ptr<ExchangeModel>> models;
    if (!list.is_array()) {
        return models;
    }
    models.reserve(list.size());
    for (const auto& entry : list) {
        if (entry.is_object()) {
            models.push_back(modelWithJSON(entry));
        }
    }
    return models;
}

core::Json ExchangeModel::keyValues() const {
    return {{"artId", artId},
            {"uId", uId},
            {"uName", uName},
            {"uIcon", uIcon},
            {"artTitle", artTitle},
            {"artPicURL", artPicURL},
            {"artSummary", artSummary},
            {"artViewCount", artViewCount},
            {"artIsFocused", artIsFocused},
            {"alreadyStarred", alreadyStarred},
            {"artStarCount", artStarCount},
            {"artCommentCount", artCommentCount},
            {"artCreateTime", artCreateTime},
            {"artIsu", artIsu}};
}

std::string ExchangeModel::tagsText() const {
    return postTagsText(artIsu);
}

std::shared_ptr<HomeDetailTitleModel> HomeDetailTitleModel::modelWithJSON(const core::Json& entry) {
    using forum::boolField;
    using forum::textField;
    auto model = std::make_shared<HomeDetailTitleModel>();
    model->artId = textField(entry, "artId");
    model->uId = textField(entry, "uId");
    model->uName = textField(entry, "uName");
    model->uIcon = textField(entry, "uIcon");
    model->artTitle = textField(entry, "artTitle");
    model->artPicURL = textField(entry, "artPicURL");
    model->artOriginText = textField(entry, "artOriginText");
    model->artPicOccupy = textField(entry, "artPicOccupy");
    model->artViewCount = textField(entry, "artViewCount");
    model->artIsFocused = boolField(entry, "artIsFocused");
    model->alreadyStarred = boolField(entry, "alreadyStarred");
    model->artStarCount = textField(entry, "artStarCount");
    model->artCommentCount = textField(entry, "artCommentCount");
    model->artCreateTime = textField(entry, "artCreateTime");
    model->artIsu = forum::listField(entry, "artIsu");
    return model;
}

std::string HomeDetailTitleModel::tagsText() const {
    return postTagsText(artIsu);
}

std::shared_ptr<UserAnswerModel> UserAnswerModel::modelWithJSON(const core::Json& entry) {
    using forum::textField;
    auto model = std::make_shared<UserAnswerModel>();
    model->artTitle = textField(entry, "artTitle");
    model->artAnsId = textField(entry, "artAnsId");
    model->uId = textField(entry, "uId");
    model->uName = textField(entry, "uName");
    model->uIcon = textField(entry, "uIcon");
    model->artAnsPicURL = textField(entry, "artAnsPicURL");
    model->artAnsSummary = textField(entry, "artAnsSummary");
    model->artAnsStarCount = textField(entry, "artAnsStarCount");
    model->artAnsComCount = textField(entry, "artAnsComCount");
    model->artAnsCreateTime = textField(entry, "artAnsCreateTime");
    return model;
}

std::vector<std::shared_ptr<UserAnswerModel>> UserAnswerModel::modelsWithJSON(
    const core::Json& list) {
    std::vector<std::shared_ptr<UserAnswerModel>> models;
    if (!list.is_array()) {
        return models;
    }
    for (const auto& entry : list) {
        if (entry.is_object()) {
            models.push_back(modelWithJSON(entry));
        }
    }
    return models;
}

std::string postTagsText(const core::Json& artIsu) {
    std::string text;
    if (!artIsu.is_array()) {
        return text;
    }
    for (const auto& tag : artIsu) {
        text += "#" + forum::textField(tag, "isuName") + "# ";
    }
    return text;
}
