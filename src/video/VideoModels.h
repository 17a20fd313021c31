#pragma once

#include <string>
#include <vector>

#include "platform/core/Json.h"

// A video's detail, as `video::kDetail` answers it in "data"."videoDetail": each field takes
// the value of the key of its name (numbers as their text); other keys are left out.
struct VideoDescModel {
    std::string vId;
    std::string uId;
    std::string uName;
    std::string uIcon;
    std::string vTitle;
    std::string isuName;
    std::string vDescribe;
    std::string vCover;
    std::string vURL;
    std::string vSize;
    std::string vDuration;
    bool alreadyCollect = false;
    bool alreadyFollow = false;
    std::string commentCount;
    std::string followCount;
    std::string vCreateTime;

    static VideoDescModel fromJson(const core::Json& object);
};

// One related video (an element of "data"."issuesVideo" of `video::kCategory`).
struct SkillVideoModel {
    std::string vId;
    std::string vCover;
    std::string vTitle;
    std::string uName;

    static SkillVideoModel fromJson(const core::Json& object);
    core::Json toJson() const;
};

// A value's text as a record takes it: its text, a number's decimal text, "" for null.
std::string modelText(const core::Json& value);
// The text of a member as a record takes it: its text, a number's decimal text, "" when it is
// missing or null.
std::string modelText(const core::Json& object, const char* key);
// A yes/no member: true, a non-zero number, or the text "1" or "true".
bool modelFlag(const core::Json& object, const char* key);

// The array "data".KEY of a reply; an empty array when it is missing or not an array.
core::Json replyArray(const core::Json& reply, const char* key);
// The same, as the records of a page.
std::vector<core::Json> replyRecords(const core::Json& reply, const char* key);
