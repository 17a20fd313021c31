#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "devserver/Reply.h"

namespace devserver {

// Ids as clients send them: a row's id is a positive whole number, in a form field as its decimal
// text ("12"), in a JSON list (the app's JsonIdList: "[12, \"13\"]") as a number or that text.

// The most ids one list may name. A screen sends what it has loaded (a history's "select all"
// sends its loaded pages of 10 entries), far fewer; the bound keeps the work of one request, one
// write each, short.
constexpr std::size_t kMaxListedIds = 1000;

// The id of a form field's text; nothing for anything but a positive whole number.
std::optional<std::int64_t> idFromText(std::string_view text);

// Whether an empty list is taken: only where asking for nothing means something (deleting the
// history entries marked, none marked).
enum class EmptyList { Refused, Taken };

// The ids of a JSON list, in order, repeats kept: each a positive whole number or its decimal
// text, at least one (unless `empty` takes none) and at most kMaxListedIds. One id that is not
// refuses the whole list, so that no request does part of what it asked. `field` names the list
// in the refusal's reason.
Checked<std::vector<std::int64_t>> readIdList(std::string_view json, std::string_view field,
                                              EmptyList empty = EmptyList::Refused);

}  // namespace devserver
