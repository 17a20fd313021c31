/*
 * Gives a JSON value's text, or an empty string when it is null.
 */
#include "video/VideoModels.h"

std::string modelText(const core::Json& value) {
    return value.is_null() ? std::string() : core::valueText(value);
}
