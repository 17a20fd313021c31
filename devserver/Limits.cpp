#include "devserver/Limits.h"

#include <string>

#include "devserver/Log.h"
#include "devserver/Store.h"

namespace devserver::limits {

bool within(Services& services, const Limit& limit, std::string_view key) {
    auto rows = services.store.db().executeQuery(
        "select count(*) as n from limit_events where events = ? and subject = ? and at > ?",
        {limit.events, key, services.now() - limit.window});
    // A count that cannot be read refuses: a bound is never lifted by a failing store.
    if (rows.next() && rows.integer("n") < limit.count) {
        return true;
    }
    services.log.line("limit reached: " + std::string(limit.events) + " " + std::string(key) +
                      ", at most " + limit.text);
    return false;
}

bool count(Services& services, const Limit& limit, std::string_view key) {
    auto& db = services.store.db();
    static_cast<void>(
        db.executeUpdate("delete from limit_events where at <= ?", {services.now() - kKeptFor}));
    return db
        .executeUpdate("insert into limit_events(events, subject, at) values(?, ?, ?)",
                       {limit.events, key, services.now()})
        .ok;
}

void forget(Services& services, const Limit& limit, std::string_view key) {
    static_cast<void>(services.store.db().executeUpdate(
        "delete from limit_events where events = ? and subject = ?", {limit.events, key}));
}

}  // namespace devserver::limits
