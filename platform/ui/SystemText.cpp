/*
 * Returns a fixed platform word for a SystemWord. It picks the second table when the main bundle's
 * development region starts with "zh", and the English table otherwise.
 */
#include "platform/ui/SystemText.h"

#include <array>
#include <cstddef>

#include "platform/core/Bundle.h"

namespace ui {

namespace {

constexpr const char* kDevelopmentRegionKey = "CFBundleDevelopmentRegion";

// By SystemWord, in its order.
constexpr std::array<const char*, 8> kEnglish = {"Cut",        "Copy",   "Paste", "Select",
                                                 "Select All", "Delete", "Back",  "Cancel"};
// Must keep the same order as kEnglish and SystemWord, since both tables are indexed by the enum's
// value.
constexpr std::array<const char*, 8> kChinese = {"剪切", "拷贝", "粘贴", "选择",
                                                 "全选", "删除", "返回", "取消"};

bool isChinese(const core::Json& region) {
    // A missing or non-string region counts as not Chinese, so it falls back to English.
    return region.is_string() && region.get_ref<const std::string&>().starts_with("zh");
}

}  // namespace

std::string systemText(SystemWord word) {
    const auto index = static_cast<std::size_t>(word);
    const auto region = core::Bundle::main().objectForInfoDictionaryKey(kDevelopmentRegionKey);
    // at() throws for an index past the table instead of reading beyond it.
    return isChinese(region) ? kChinese.at(index) : kEnglish.at(index);
}

}  // namespace ui
