#pragma once

#include "base/ScreenRequest.h"
#include "platform/core/Json.h"

namespace forum {

using screen_request::Outcome;
using screen_request::post;

// The object under "data" of a reply, or an empty object.
inline const core::Json& replyData(const core::Json& reply) {
    static const core::Json kEmpty = core::Json::object();
    if (!reply.is_object()) {
        return kEmpty;
    }
    const auto data = reply.find("data");
    return data != reply.end() && data->is_object() ? *data : kEmpty;
}

}  // namespace forum
