#include "video/VideoModels.h"

std::string modelText(const core::Json& value) {
    return value.is_null() ? std::string() : core::valueText(value);
}

std::string modelText(const core::Json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    return core::valueText(*it);
}

bool modelFlag(const core::Json& object, const char* key) {
    if (!object.is_object()) {
        return false;
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        return false;
    }
    if (it->is_boolean()) {
        return it->get<bool>();
    }
    if (it->is_number()) {
        return it->get<double>() != 0;
    }
    if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        return text == "1" || text == "true";
    }
    return false;
}

VideoDescModel VideoDescModel::fromJson(const core::Json& object) {
    VideoDescModel model;
    model.vId = modelText(object, "vId");
    model.uId = modelText(object, "uId");
    model.uName = modelText(object, "uName");
    model.uIcon = modelText(object, "uIcon");
    model.vTitle = modelText(object, "vTitle");
    model.isuName = modelText(object, "isuName");
    model.vDescribe = modelText(object, "vDescribe");
    model.vCover = modelText(object, "vCover");
    model.vURL = modelText(object, "vURL");
    model.vSize = modelText(object, "vSize");
    model.vDuration = modelText(object, "vDuration");
    model.alreadyCollect = modelFlag(object, "alreadyCollect");
    model.alreadyFollow = modelFlag(object, "alreadyFollow");
    model.commentCount = modelText(object, "commentCount");
    model.followCount = modelText(object, "followCount");
    model.vCreateTime = modelText(object, "vCreateTime");
    return model;
}

SkillVideoModel SkillVideoModel::fromJson(const core::Json& object) {
    return {modelText(object, "vId"), modelText(object, "vCover"), modelText(object, "vTitle"),
            modelText(object, "uName")};
}

core::Json SkillVideoModel::toJson() const {
    return {{"vId", vId}, {"vCover", vCover}, {"vTitle", vTitle}, {"uName", uName}};
}

std::vector<core::Json> replyRecords(const core::Json& reply, const char* key) {
    const auto list = replyArray(reply, key);
    return {list.begin(), list.end()};
}

core::Json replyArray(const core::Json& reply, const char* key) {
    if (!reply.is_object()) {
        return core::Json::array();
    }
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) {
        return core::Json::array();
    }
    const auto list = data->find(key);
    return list != data->end() && list->is_array() ? *list : core::Json::array();
}
