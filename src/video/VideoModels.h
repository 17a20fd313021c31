#pragma once

#include <string>

#include "platform/core/Json.h"
#include "protocol/Replies.h"

// A video's detail, as `video::kDetail` answers it in "videoDetail".
using VideoDescModel = protocol::video::VideoDetail;

// One related video (an element of "issuesVideo" of `video::kCategory`).
using SkillVideoModel = protocol::VideoItem;

// A value a button keeps, as a record's text takes it: its text, a number's decimal text, "" for
// null.
std::string modelText(const core::Json& value);
