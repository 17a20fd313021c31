/*
 * Both post models, the list record and the detail record, turn their tags into text through one
 * shared helper.
 */
#include "forum/ExchangeModel.h"

std::string ExchangeModel::tagsText() const {
    return postTagsText(artIsu);
}

std::string HomeDetailTitleModel::tagsText() const {
    return postTagsText(artIsu);
}

std::string postTagsText(const std::vector<protocol::SkillTag>& artIsu) {
    std::string text;
    for (const auto& tag : artIsu) {
        // Every tag is closed by its own blank, so two tags "a" and "b" give "#a# #b# ", and an
        // empty list gives "".
        text += "#" + tag.isuName + "# ";
    }
    return text;
}
