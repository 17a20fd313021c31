#include "devserver/Sms.h"

#include "devserver/Log.h"
#include "devserver/Secrets.h"
#include "devserver/Store.h"

namespace devserver::sms {

namespace {

// Codes are few (a million), so their hash only keeps them out of sight in the data file; the
// tries and the limits are what protect them.
std::string codeHash(std::string_view phone, std::string_view code) {
    return secrets::lookupHash(std::string(phone) + ":" + std::string(code));
}

std::string sendKey(std::string_view phone, Purpose purpose, std::string_view address) {
    const char* name = purpose == Purpose::Registration ? "registration"
                       : purpose == Purpose::Password   ? "password"
                                                        : "new number";
    return std::string(name) + " " + std::string(phone) + " from " + std::string(address);
}

}  // namespace

std::string logLine(std::string_view phone, std::string_view code) {
    return "sms to " + std::string(phone) + ": " + std::string(code) + " (valid for 10 minutes)";
}

SendResult send(Services& services, std::string_view phone, Purpose purpose,
                std::string_view address) {
    const std::string key = sendKey(phone, purpose, address);
    auto& db = services.store.db();
    const std::string code = secrets::randomDigits(kCodeDigits);
    // Checked and counted in one transaction, so that requests at once cannot pass the bounds.
    sql::Transaction tx(db);
    if (!tx) {
        return SendResult::NotStored;
    }
    if (!limits::within(services, kSendsPerMinute, key) ||
        !limits::within(services, kSendsPerHour, key) ||
        !limits::within(services, kSendsFromAddressPerHour, address) ||
        !limits::within(services, kSendsFromAddressPerDay, address)) {
        return SendResult::TooMany;
    }
    if (!limits::count(services, kSendsPerMinute, key) ||
        !limits::count(services, kSendsFromAddressPerHour, address) ||
        !db.executeUpdate(
            "insert into sms_codes(phone, address, code_hash, expires_at, failed_tries) "
            "values(?, ?, ?, ?, 0) on conflict(phone, address) do update set "
            "code_hash = excluded.code_hash, expires_at = excluded.expires_at, failed_tries = 0",
            {phone, address, codeHash(phone, code), services.now() + kCodeLifetime}) ||
        !tx.commit()) {
        return SendResult::NotStored;
    }
    services.log.line(logLine(phone, code));
    return SendResult::Sent;
}

CheckResult check(Services& services, std::string_view phone, std::string_view code,
                  std::string_view address) {
    auto& db = services.store.db();
    // Each check counts as failed until it is right, so a store that cannot count refuses. The
    // count and the code's tries are each read and written in one transaction, so that checks
    // sent at once cannot pass the bounds; what a check wrote is committed whatever it answers.
    std::optional<std::int64_t> counted;
    {
        sql::Transaction tx(db);
        counted = tx && limits::within(services, kFailedChecksPerAddress, address)
                      ? limits::count(services, kFailedChecksPerAddress, address)
                      : std::nullopt;
        if (!counted || !tx.commit()) {
            return CheckResult::Limited;
        }
    }
    sql::Transaction tx(db);
    if (!tx) {
        return CheckResult::NotStored;
    }
    auto rows = db.executeQuery(
        "select code_hash, expires_at, failed_tries from sms_codes where phone = ? and address = ?",
        {phone, address});
    if (!rows.next()) {
        return CheckResult::NoCode;
    }
    const std::string hash = rows.text("code_hash").value_or("");
    const double expiresAt = rows.real("expires_at");
    const auto failedTries = rows.integer("failed_tries");
    rows.close();

    if (services.now() >= expiresAt || failedTries >= kMaxTries) {
        // A dead code answers NoCode whether or not its row could be removed.
        static_cast<void>(db.executeUpdate("delete from sms_codes where phone = ? and address = ?",
                                           {phone, address}) &&
                          tx.commit());
        return CheckResult::NoCode;
    }
    if (!secrets::equalSecrets(hash, codeHash(phone, code))) {
        // A try that cannot be counted voids the code, so tries are never free.
        const bool tryCounted =
            failedTries + 1 < kMaxTries &&
            db.executeUpdate(
                "update sms_codes set failed_tries = failed_tries + 1 where phone = ? "
                "and address = ?",
                {phone, address}) &&
            tx.commit();
        if (!tryCounted) {
            static_cast<void>(tx.rollback());
            static_cast<void>(db.executeUpdate(
                "delete from sms_codes where phone = ? and address = ?", {phone, address}));
        }
        return CheckResult::Wrong;
    }
    if (!db.executeUpdate("insert into verified_phones(phone, address, expires_at) values(?, ?, ?) "
                          "on conflict(phone, address) do update set expires_at = "
                          "excluded.expires_at",
                          {phone, address, services.now() + kVerifiedLifetime})) {
        return CheckResult::NotStored;
    }
    limits::uncount(services, *counted);
    return tx.commit() ? CheckResult::Confirmed : CheckResult::NotStored;
}

bool isVerified(Services& services, std::string_view phone, std::string_view address) {
    auto rows = services.store.db().executeQuery(
        "select 1 from verified_phones where phone = ? and address = ? and expires_at > ?",
        {phone, address, services.now()});
    return rows.next();
}

bool consumeVerification(Services& services, std::string_view phone) {
    auto& db = services.store.db();
    return db.executeUpdate("delete from verified_phones where phone = ?", {phone}).ok &&
           db.executeUpdate("delete from sms_codes where phone = ?", {phone}).ok;
}

}  // namespace devserver::sms
