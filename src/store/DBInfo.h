#pragma once

#include "platform/core/Json.h"
#include "store/Notifications.h"

// The received push messages, kept in "tbl_pushmsg" and counted for the unread badge of the tab
// roots' title bars.
class DBInfo {
  public:
    // Posted (no object) after a message was stored and after the messages were cleared, while the
    // database lock is still held: an observer may read selectNewPushmsg at once.
    static constexpr const char* kReceivePushMsg = notifications::kReceivePushMsg;

    // Stores one message from a received notification's payload: its "ios" "alert" text and the
    // "pushType" of "ios" "extras". False, and nothing stored, when the payload is not a
    // dictionary; "ios" or "extras" that is not a dictionary reads as missing.
    static bool savePushMsg(const core::Json& payload);
    // The number of stored messages (0 when the database cannot be read).
    static long long selectNewPushmsg();
    // Deletes every stored message. True when the delete ran.
    static bool deletePushmsg();

    DBInfo() = delete;
};
