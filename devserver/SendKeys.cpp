/*
 * Makes a create operation's repeat, sent with the same send key by the same caller, get the first
 * 200 reply instead of running again. RunningSends gives each key a mutex held through the whole
 * exchange, so a retry arriving during the first run waits for it. answerOnce holds that mutex,
 * looks for a kept reply with firstReply, and otherwise runs the operation and stores its 200
 * reply with keepReply. Stored replies are found by the key's lookup hash and sealed under the key
 * itself, and are kept for kKeptFor seconds.
 */
#include "devserver/SendKeys.h"

#include <algorithm>
#include <optional>

#include "devserver/Log.h"
#include "devserver/Request.h"
#include "devserver/Secrets.h"
#include "devserver/Store.h"

namespace devserver {

std::shared_ptr<void> RunningSends::hold(const std::string& key) {
    std::shared_ptr<std::mutex> place;
    {
        std::lock_guard lock(mutex_);
        // Entries whose mutex no request still holds or awaits are dropped here, so the map grows
        // only with keys currently in use.
        std::erase_if(keys_, [](const auto& entry) { return entry.second.expired(); });
        auto& kept = keys_[key];
        place = kept.lock();
        if (!place) {
            place = std::make_shared<std::mutex>();
            kept = place;
        }
    }
    // Locked after the map's mutex is released, so waiting for one key never blocks requests for
    // other keys.
    place->lock();
    // The returned pointer's deleter owns a share of the mutex, keeping it alive until release and
    // unlocking it then.
    return {place.get(), [place](std::mutex* held) { held->unlock(); }};
}

std::size_t RunningSends::waiting() {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, place] : keys_) {
        // The holder's and each waiter's share of the place.
        count += static_cast<std::size_t>(std::max(place.use_count() - 1, 0L));
    }
    return count;
}

namespace send_keys {

namespace {

// Where a send's reply is kept: its operation, its caller and its key's hash.
struct KeyedSend {
    std::string operation;
    std::int64_t caller = 0;
    std::string keyHash;
};

std::optional<Reply> firstReply(Services& services, const KeyedSend& sent, const std::string& key) {
    auto rows = services.store.db().executeQuery(
        "select reply from send_replies where operation = ? and caller = ? and key_hash = ? and "
        "answered_at > ?",
        {sent.operation, sent.caller, sent.keyHash, services.now() - kKeptFor});
    if (!rows.next()) {
        return std::nullopt;
    }
    const auto data = secrets::unseal(key, rows.text("reply").value_or(""));
    const auto json = data ? core::parseJson(*data) : std::nullopt;
    // A reply that does not unseal under this key, or is not JSON, counts as not found, so the
    // operation runs again.
    if (!json) {
        return std::nullopt;
    }
    Reply reply = Reply::ok(*json);
    reply.reason = kRepeatReason;
    return reply;
}

void keepReply(Services& services, const KeyedSend& sent, const std::string& key,
               const Reply& reply) {
    auto& db = services.store.db();
    const double now = services.now();
    static_cast<void>(
        db.executeUpdate("delete from send_replies where answered_at <= ?", {now - kKeptFor}));
    if (!db.executeUpdate(
            "insert or replace into send_replies(operation, caller, key_hash, reply, answered_at) "
            "values(?, ?, ?, ?, ?)",
            {sent.operation, sent.caller, sent.keyHash,
             secrets::seal(key, core::toCompactJson(reply.data)), now})) {
        // A failed store only loses the repeat protection for this key, so the reply still goes
        // out.
        services.log.line(sent.operation + ": its reply not kept for a repeat");
    }
}

}  // namespace

Reply answerOnce(Request& request, const std::function<Reply()>& run) {
    const protocol::Operation* entry = request.operation();
    const std::string& key = request.sendKey();
    // Operations that create nothing, and requests sent without a key, skip all of this.
    if (!entry || !entry->creates || key.empty()) {
        return run();
    }
    if (key.size() > protocol::kMaxSendKeyLength) {
        return Reply::fail("send key over " + std::to_string(protocol::kMaxSendKeyLength) +
                           " characters");
    }
    // The key is found by its hash and the reply sealed under it: a registration's reply holds
    // an access code, which the data otherwise keeps hashed only.
    const KeyedSend sent{
        .operation = std::string(entry->script) + " type " + std::to_string(entry->type),
        .caller = request.callerId(),
        .keyHash = secrets::lookupHash(key)};
    auto& services = request.services();
    // The held mutex covers the lookup, the run and the store, so two requests with one key cannot
    // both miss the kept reply and both run.
    const auto held = services.runningSends->hold(sent.operation + " " +
                                                  std::to_string(sent.caller) + " " + sent.keyHash);
    if (auto first = firstReply(services, sent, key)) {
        return std::move(*first);
    }
    Reply reply = run();
    // Only a 200 is kept, so a refused send runs again when repeated.
    if (reply.code == 200) {
        keepReply(services, sent, key, reply);
    }
    return reply;
}

}  // namespace send_keys

}  // namespace devserver
