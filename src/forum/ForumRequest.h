#pragma once

#include "base/ScreenRequest.h"

namespace forum {

using screen_request::post;
using screen_request::upload;

}  // namespace forum
