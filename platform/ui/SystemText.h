#pragma once

#include <string>

namespace ui {

// The words the platform itself puts on screen: the edit menu's items, the title of a back
// button whose screen has none, a row's delete button, an action sheet's cancel.
enum class SystemWord { Cut, Copy, Paste, Select, SelectAll, Delete, Back, Cancel };

// The word in the app's language, as a phone set to that language shows it: the language of the
// bundle's "CFBundleDevelopmentRegion" ("zh_CN", "zh-Hans", ...), English for a region it has no
// words for or none at all.
std::string systemText(SystemWord word);

}  // namespace ui
