#pragma once

#include <string>
#include <string_view>
#include <vector>

// One searched text in the local table "tbl_searchhistory", with the time of its last search
// ("yyyy-MM-dd HH:mm:ss:SSS"). The table lives in the app's database, used under its lock; every
// value is bound, never put into a statement's text.
class SearchHistoryInfo {
  public:
    static constexpr const char* kTable = "tbl_searchhistory";

    std::string searchtext;
    std::string searchdata;

    // Empties the table. False when the database cannot be used or the delete fails.
    static bool clearSearchHistory();
    // Keeps the keyword with the time now: a keyword already there gets the new time. Whether the
    // write succeeded.
    static bool searchHistorySave(std::string_view keyword);
    // Every keyword, the last searched first.
    static std::vector<SearchHistoryInfo> findSearchHistoryList();
};
