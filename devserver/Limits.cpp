/*
 * Keeps two kinds of bounds in the store: sliding-window limits as rows of limit_events, and
 * growing waits per subject and address as rows of failed_attempts. take() and attempt() each
 * check and count inside one transaction. Any failed read, write or commit ends in a refusal.
 * count() prunes limit_events and attempt() prunes failed_attempts of rows older than kKeptFor.
 * uncount(), release() and succeeded() undo counts after the fact.
 */
#include "devserver/Limits.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "devserver/Log.h"
#include "devserver/Store.h"

namespace devserver::limits {

namespace {

// The wait after `failures` failures, from the last of them.
double waitAfter(const Backoff& backoff, std::int64_t failures) {
    // `failures` is the count stored before this attempt. With freeFailures 3, firstWait 10 and
    // longestWait 600: 2 gives 0, 3 gives 10, 5 gives 40, and 10 gives 1280, capped to 600.
    if (failures < backoff.freeFailures) {
        return 0;
    }
    // Past 32 doublings every wait is the longest anyway.
    const auto doublings = std::min<std::int64_t>(failures - backoff.freeFailures, 32);
    return std::min(backoff.firstWait * std::ldexp(1.0, static_cast<int>(doublings)),
                    backoff.longestWait);
}

}  // namespace

std::string describe(const Limit& limit) {
    const std::string count = std::to_string(limit.count);
    if (limit.window == 60) {
        return count + " a minute";
    }
    if (limit.window == 60 * 60) {
        return count + " an hour";
    }
    if (limit.window == 24 * 60 * 60) {
        return count + " a day";
    }
    return count + " in " + std::to_string(static_cast<long long>(limit.window)) + " s";
}

bool within(Services& services, const Limit& limit, std::string_view key) {
    return waitFor(services, limit, key) == 0;
}

double waitFor(Services& services, const Limit& limit, std::string_view key) {
    const double now = services.now();
    // The count-th newest event within the window: the key is within the limit once it ages out.
    auto rows = services.store.db().executeQuery(
        "select at from limit_events where events = ? and subject = ? and at > ? "
        "order by at desc limit 1 offset ?",
        {limit.events, key, now - limit.window, std::max(limit.count - 1, 0)});
    const bool found = rows.next();
    // No row and no failure means fewer than `count` events. A failed query, or a count of 0 or
    // less, falls through to a refusal.
    if (!rows.failed() && !found && limit.count > 0) {
        return 0;
    }
    // With a row, the wait lasts until that event leaves the window, at least 1 s so a near-zero
    // result is never read as "within". With window 3600 and the event at now-3000, the wait is
    // 600. With no row (a failure, or count 0 or less), the wait is the whole window.
    const double wait = found ? std::max(rows.real("at") + limit.window - now, 1.0) : limit.window;
    services.log.line("limit reached: " + std::string(limit.events) + " " + std::string(key) +
                      ", at most " + describe(limit));
    return wait;
}

std::optional<std::int64_t> count(Services& services, const Limit& limit, std::string_view key) {
    auto& db = services.store.db();
    // The pruning result is ignored; the insert goes on either way.
    static_cast<void>(
        db.executeUpdate("delete from limit_events where at <= ?", {services.now() - kKeptFor}));
    const auto result =
        db.executeUpdate("insert into limit_events(events, subject, at) values(?, ?, ?)",
                         {limit.events, key, services.now()});
    if (!result) {
        return std::nullopt;
    }
    // This rowid is what uncount() later deletes.
    return result.lastInsertId;
}

Taken take(Services& services, const Limit& limit, std::string_view key) {
    sql::Transaction tx(services.store.db());
    // When no transaction can be opened, the whole window is returned as the wait.
    if (!tx) {
        return {.event = std::nullopt, .wait = limit.window};
    }
    if (const double wait = waitFor(services, limit, key); wait > 0) {
        return {.event = std::nullopt, .wait = wait};
    }
    auto event = count(services, limit, key);
    // If the insert or the commit fails, no event id is returned and the whole window is given as
    // the wait.
    if (!event || !tx.commit()) {
        return {.event = std::nullopt, .wait = limit.window};
    }
    return {.event = event, .wait = 0};
}

void uncount(Services& services, std::int64_t event) {
    static_cast<void>(
        services.store.db().executeUpdate("delete from limit_events where rowid = ?", {event}));
}

Limit textsWritten(const Services& services) {
    return {"texts written by user", services.bounds.textsPerDay, 24 * 60 * 60};
}

bool clear(Services& services, const Limit& limit, std::string_view key) {
    return services.store.db()
        .executeUpdate("delete from limit_events where events = ? and subject = ?",
                       {limit.events, key})
        .ok;
}

Attempt attempt(Services& services, const Backoff& backoff, std::string_view subject,
                std::string_view address) {
    auto& db = services.store.db();
    const double now = services.now();
    // Read and counted in one transaction, so that tries sent at once cannot pass the bound.
    sql::Transaction tx(db);
    if (!tx) {
        return {};
    }
    // Pruning first means a pair whose last failure is more than a day old reads as having none.
    static_cast<void>(
        db.executeUpdate("delete from failed_attempts where last_at <= ?", {now - kKeptFor}));
    auto rows = db.executeQuery(
        "select failures, last_at from failed_attempts where events = ? and subject = ? and "
        "address = ?",
        {backoff.events, subject, address});
    const bool found = rows.next();
    if (rows.failed()) {
        return {};
    }
    const auto failures = found ? rows.integer("failures") : 0;
    // With no row, `waitUntil` is `now`, so the test below lets the attempt through.
    const double waitUntil = found ? rows.real("last_at") + waitAfter(backoff, failures) : now;
    rows.close();
    if (now < waitUntil) {
        services.log.line(
            "limit reached: " + std::string(backoff.events) + " " + std::string(subject) +
            " from " + std::string(address) + ", " + std::to_string(failures) + " failures, " +
            std::to_string(static_cast<long long>(std::ceil(waitUntil - now))) + " s to wait");
        // A refused attempt is not counted, so waiting out a refusal does not lengthen it.
        return {.allowed = false, .wait = waitUntil - now};
    }
    // The upsert stores 1 for a new pair; otherwise it adds one and moves last_at to now, so each
    // counted failure restarts the wait. If the write or the commit fails, the result is allowed
    // false with wait 0.
    const bool counted =
        db.executeUpdate(
              "insert into failed_attempts(events, subject, address, failures, last_at) "
              "values(?, ?, ?, 1, ?) on conflict(events, subject, address) do update set "
              "failures = failures + 1, last_at = excluded.last_at",
              {backoff.events, subject, address, now})
            .ok &&
        tx.commit();
    return {.allowed = counted, .wait = 0};
}

void succeeded(Services& services, const Backoff& backoff, std::string_view subject,
               std::string_view address) {
    static_cast<void>(services.store.db().executeUpdate(
        "delete from failed_attempts where events = ? and subject = ? and address = ?",
        {backoff.events, subject, address}));
}

// Decrements, then deletes the row once it reaches zero or below, so a pair counted once
// disappears. A missing row leaves both statements touching nothing.
void release(Services& services, const Backoff& backoff, std::string_view subject,
             std::string_view address) {
    auto& db = services.store.db();
    static_cast<void>(db.executeUpdate(
        "update failed_attempts set failures = failures - 1 where events = ? and subject = ? and "
        "address = ?",
        {backoff.events, subject, address}));
    static_cast<void>(db.executeUpdate(
        "delete from failed_attempts where events = ? and subject = ? and address = ? and "
        "failures <= 0",
        {backoff.events, subject, address}));
}

bool forget(Services& services, const Backoff& backoff, std::string_view subject) {
    return services.store.db()
        .executeUpdate("delete from failed_attempts where events = ? and subject = ?",
                       {backoff.events, subject})
        .ok;
}

}  // namespace devserver::limits
