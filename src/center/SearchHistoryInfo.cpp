/*
 * Reads and writes the local search-history table through a PYDBManage::Session that may be
 * unusable. The two writing methods each work inside an sql::Transaction and commit only after
 * their statement succeeded, while the reader only queries.
 */
#include "center/SearchHistoryInfo.h"

#include <optional>

#include "base/Pubilc.h"
#include "platform/sql/Database.h"
#include "store/PYDBManage.h"

bool SearchHistoryInfo::clearSearchHistory() {
    PYDBManage::Session db;
    if (!db) {
        return false;
    }
    sql::Transaction transaction(*db);
    // The && chain stops at the first failure, so a failed begin or delete leaves nothing
    // committed.
    return transaction && db->executeUpdate("delete from tbl_searchhistory") &&
           transaction.commit();
}

bool SearchHistoryInfo::searchHistorySave(std::string_view keyword) {
    PYDBManage::Session db;
    if (!db) {
        return false;
    }
    sql::Transaction transaction(*db);
    if (!transaction) {
        return false;
    }
    const std::string text(keyword);
    // An exact-text match finds an earlier search of the same keyword. Only the first matching row
    // is read.
    auto rows = db->executeQuery("select * from tbl_searchhistory where searchtext=?", {text});
    std::optional<std::string> stored;
    if (rows.next()) {
        stored = rows.text("searchtext");
    }
    // The result set is closed before the update or insert runs on the same connection.
    rows.close();
    const std::string now = Pubilc::getCurrentTime();
    const bool written =
        stored
            ? static_cast<bool>(db->executeUpdate(
                  "update tbl_searchhistory set searchdata=? where searchtext=?", {now, *stored}))
            : static_cast<bool>(db->executeUpdate(
                  "insert into tbl_searchhistory(searchtext,searchdata) VALUES(?,?)", {text, now}));
    // A failed write returns false without committing.
    return written && transaction.commit();
}

std::vector<SearchHistoryInfo> SearchHistoryInfo::findSearchHistoryList() {
    std::vector<SearchHistoryInfo> list;
    PYDBManage::Session db;
    if (!db) {
        return list;
    }
    // Rows come in descending order of the searchdata text, so the order is newest first as long
    // as the stored times sort as text.
    auto rows = db->executeQuery("select * from tbl_searchhistory order by searchdata desc");
    while (rows.next()) {
        // A null column becomes an empty string.
        list.push_back(
            {rows.text("searchtext").value_or(""), rows.text("searchdata").value_or("")});
    }
    return list;
}
