/*
 * Both tests share one rule: "(null)", or only spaces (an empty text has no non-space), counts as
 * empty.
 */
#include "store/EmptyText.h"

#include <string>

bool isNullOrEmptyText(std::string_view text) {
    return text == "(null)" || text.find_first_not_of(' ') == std::string_view::npos;
}

bool isNullOrEmptyValue(const core::Json& value) {
    return !value.is_string() || isNullOrEmptyText(value.get_ref<const std::string&>());
}
