/*
 * Stores, counts and clears the rows of tbl_pushmsg through a PYDBManage::Session, posting
 * kReceivePushMsg after each successful write so observers can refresh the count. Writes run
 * inside an sql::Transaction and give false when the session, the statement or the commit fails.
 */
#include "store/DBInfo.h"

#include <string>

#include "platform/core/NotificationCenter.h"
#include "platform/sql/Database.h"
#include "store/PYDBManage.h"

namespace {

// The member `key` when it is a dictionary, else nothing.
const core::Json* dictionaryAt(const core::Json* object, const char* key) {
    // Accepts null so lookups chain: a missing or non-dictionary "ios" gives null here, and then
    // null for "extras" as well.
    if (!object || !object->is_object()) {
        return nullptr;
    }
    const auto it = object->find(key);
    return it != object->end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

bool DBInfo::savePushMsg(const core::Json& payload) {
    if (!payload.is_object()) {
        return false;
    }
    const core::Json* ios = dictionaryAt(&payload, "ios");
    const core::Json* extras = dictionaryAt(ios, "extras");
    long long pushType = 0;
    if (extras) {
        if (const auto it = extras->find("pushType"); it != extras->end()) {
            pushType = core::integerValue(*it);
        }
    }
    // pushType stays 0 without "extras" or its "pushType"; without an "ios" dictionary the stored
    // text is the literal "(null)".
    const std::string text = ios ? core::valueText(*ios, "alert") : "(null)";

    PYDBManage::Session db;
    if (!db) {
        return false;
    }
    sql::Transaction transaction(*db);
    if (!transaction ||
        !db->executeUpdate("insert into tbl_pushmsg(pushtype, pushmsgtext) values(?, ?)",
                           {pushType, text}) ||
        !transaction.commit()) {
        return false;
    }
    // The session is still in scope here, so the notification goes out before the database is
    // released.
    core::NotificationCenter::defaultCenter().post(kReceivePushMsg);
    return true;
}

long long DBInfo::selectNewPushmsg() {
    PYDBManage::Session db;
    if (!db) {
        return 0;
    }
    auto rows = db->executeQuery("select count(1) as number from tbl_pushmsg");
    // count(1) gives one row; 0 when no row comes back.
    return rows.next() ? rows.integer("number") : 0;
}

bool DBInfo::deletePushmsg() {
    PYDBManage::Session db;
    if (!db) {
        return false;
    }
    sql::Transaction transaction(*db);
    if (!transaction || !db->executeUpdate("delete from tbl_pushmsg") || !transaction.commit()) {
        return false;
    }
    // Posted after clearing too, so a badge reading the count drops to zero.
    core::NotificationCenter::defaultCenter().post(kReceivePushMsg);
    return true;
}
