/*
 * Keeps the server's user accounts in the store's SQL tables, along with their sign-in state and
 * skill tags. User rows are read through one shared column list, and every single-field setter
 * reports success only when exactly one row changed. The password check runs in a fixed order: it
 * reserves a hash slot, takes a backoff attempt, counts the guess against the address and account
 * limits, and only then verifies the hash, undoing those counts on any early exit. Access codes
 * are stored only as lookup hashes, one per user, and expire after a stretch of idle time.
 */
#include "devserver/Accounts.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "devserver/Checks.h"
#include "devserver/Files.h"
#include "devserver/Ids.h"
#include "devserver/Log.h"
#include "devserver/Request.h"
#include "devserver/Secrets.h"
#include "devserver/Store.h"
#include "protocol/Limits.h"

namespace devserver::accounts {

namespace {

// The trailing space lets each lookup append its "where ..." clause directly, and the column names
// must match the ones readUser reads.
constexpr const char* kUserColumns =
    "select id, phone, qq_openid, password_hash, name, sex, icon, push_id from users ";

// Only the first row is read, and no row gives nullopt. Null text columns become empty strings.
std::optional<User> readUser(sql::ResultSet rows) {
    if (!rows.next()) {
        return std::nullopt;
    }
    User user;
    user.id = rows.integer("id");
    user.phone = rows.text("phone").value_or("");
    user.qqOpenId = rows.text("qq_openid").value_or("");
    user.passwordHash = rows.text("password_hash").value_or("");
    user.name = rows.text("name").value_or("");
    user.sex = static_cast<int>(rows.integer("sex"));
    user.icon = rows.text("icon").value_or("");
    user.pushId = rows.text("push_id").value_or("");
    return user;
}

// True only for a successful statement that touched exactly one row, so an id with no user row
// makes a setter return false.
bool changedOne(const sql::UpdateResult& result) {
    return result.ok && result.changes == 1;
}

}  // namespace

// Returns the reason for a refusal, or nullopt to accept: the name must be printable, not empty,
// and within the nickname limit.
std::optional<std::string> nickNameRefusal(std::string_view name) {
    const auto length = printableLength(name);
    if (!length || *length == 0 || !protocol::fits(name, protocol::limits::kNickName)) {
        return "nickname empty, not printable or " + overLimit(protocol::limits::kNickName);
    }
    return std::nullopt;
}

// Length is counted in UTF-16 units and must lie between kPasswordLeast and kPassword.most, both
// bounds included; a string that cannot be measured is refused.
std::optional<std::string> passwordRefusal(std::string_view password) {
    using protocol::limits::kPassword;
    using protocol::limits::kPasswordLeast;
    const auto length = utf16Length(password);
    if (!length || *length < kPasswordLeast || *length > kPassword.most) {
        return "password not " + std::to_string(kPasswordLeast) + " to " +
               std::to_string(kPassword.most) + " UTF-16 units";
    }
    return std::nullopt;
}

std::optional<User> find(Store& store, std::int64_t id) {
    return readUser(store.db().executeQuery(std::string(kUserColumns) + "where id = ?", {id}));
}

std::optional<User> findByPhone(Store& store, std::string_view phone) {
    return readUser(
        store.db().executeQuery(std::string(kUserColumns) + "where phone = ?", {phone}));
}

std::optional<User> findByQQ(Store& store, std::string_view openId) {
    return readUser(
        store.db().executeQuery(std::string(kUserColumns) + "where qq_openid = ?", {openId}));
}

// Empty phone, QQ openid or password hash are stored as NULL rather than as empty text, so an
// account of one kind leaves the other kind's columns null. The new id is returned only if exactly
// one row was inserted.
std::optional<std::int64_t> create(Services& services, const NewUser& user) {
    const auto optionalText = [](const std::string& text) {
        return text.empty() ? std::optional<std::string>() : std::optional<std::string>(text);
    };
    const auto result = services.store.db().executeUpdate(
        "insert into users(phone, qq_openid, password_hash, name, sex, icon, push_id, "
        "device_type, created_at) values(?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {optionalText(user.phone), optionalText(user.qqOpenId), optionalText(user.passwordHash),
         user.name, user.sex, user.icon, user.pushId, user.deviceType, services.now()});
    if (!changedOne(result)) {
        return std::nullopt;
    }
    return result.lastInsertId;
}

// Like the other setters below, this returns false when no user has the id or the update fails.
bool setName(Store& store, std::int64_t id, std::string_view name) {
    return changedOne(
        store.db().executeUpdate("update users set name = ? where id = ?", {name, id}));
}

bool setSex(Store& store, std::int64_t id, int sex) {
    return changedOne(store.db().executeUpdate("update users set sex = ? where id = ?", {sex, id}));
}

bool setIcon(Store& store, std::int64_t id, std::string_view icon) {
    return changedOne(
        store.db().executeUpdate("update users set icon = ? where id = ?", {icon, id}));
}

bool setPhone(Store& store, std::int64_t id, std::string_view phone) {
    return changedOne(
        store.db().executeUpdate("update users set phone = ? where id = ?", {phone, id}));
}

// The access_codes delete runs only after the hash update changed one row, and its result counts
// as success even when it deletes nothing. Since issueAccessCode keeps one code per user, this
// either keeps that code (when keptCode is it) or removes it. An empty keptCode is compared as the
// empty string and is not hashed.
bool setPassword(Store& store, std::int64_t id, std::string_view passwordHash,
                 std::string_view keptCode) {
    auto& db = store.db();
    return changedOne(db.executeUpdate("update users set password_hash = ? where id = ?",
                                       {passwordHash, id})) &&
           db.executeUpdate("delete from access_codes where user_id = ? and code_hash != ?",
                            {id, keptCode.empty() ? "" : secrets::lookupHash(keptCode)});
}

// Push id and device type are written together in one statement.
bool setPush(Store& store, std::int64_t id, std::string_view pushId, int deviceType) {
    return changedOne(store.db().executeUpdate(
        "update users set push_id = ?, device_type = ? where id = ?", {pushId, deviceType, id}));
}

// Unlike a nickname, an empty push id is accepted; only unprintable text or text over the limit is
// refused.
std::optional<std::string> pushIdRefusal(std::string_view pushId) {
    const auto length = printableLength(pushId);
    if (!length || !protocol::fits(pushId, protocol::limits::kPushId)) {
        return "push id not printable or " + overLimit(protocol::limits::kPushId);
    }
    return std::nullopt;
}

// The steps run in this order: check the picture, store the new file, point the row at it, then
// remove the old file. If the row update fails, the new file is removed and the old icon stays in
// place. The stored file's name is returned, or nullopt on any failure.
std::optional<std::string> replaceAvatar(Store& store, const User& user, std::string_view bytes) {
    const auto picture = checkPicture(bytes);
    if (!picture) {
        return std::nullopt;
    }
    auto stored = storeFile(store, "avatars", "user" + std::to_string(user.id), picture->extension,
                            bytes, user.id);
    if (!stored) {
        return std::nullopt;
    }
    if (!setIcon(store, user.id, *stored)) {
        removeStoredFile(store, *stored);
        return std::nullopt;
    }
    // Once no row names it; should its record stay, the next start takes the file.
    removeStoredFile(store, user.icon);
    return stored;
}

// With no free hash slot, busy is set and no hash is computed. If the client leaves before the
// hash runs, the hash is dropped and busy stays false, which lets callers tell the two cases
// apart.
PasswordHash hashPassword(const Request& request, std::string_view password) {
    const auto slot = request.reserveHash();
    if (!slot) {
        return {.hash = std::nullopt, .busy = true};
    }
    PasswordHash made;
    const auto outcome = request.hash(*slot, [&] {
        made.hash = secrets::hashPassword(password, request.services().passwordHashing);
    });
    if (outcome == HashPool::Outcome::Gone) {
        request.services().log.line("skipped a password hash: its client left");
        made.hash.reset();
    }
    return made;
}

limits::Backoff passwordBackoff(const Services& services) {
    return {"wrong passwords for user", services.bounds.freeFailures, services.bounds.firstWait,
            services.bounds.longestWait};
}

// Both guess limits count within a window of 60 * 60 = 3600 seconds.
limits::Limit accountGuesses(const Services& services) {
    return {"wrong passwords from new addresses for user", services.bounds.accountGuessesPerHour,
            60 * 60};
}

limits::Limit addressGuesses(const Services& services) {
    return {"wrong passwords from", services.bounds.addressGuessesPerHour, 60 * 60};
}

// The result can be Waiting (with a wait), Wrong, or Right, and every early exit takes back
// whatever it had already counted.
PasswordCheck checkPassword(const Request& request, const User& user, std::string_view password) {
    auto& services = request.services();
    const auto backoff = passwordBackoff(services);
    const auto forAccount = accountGuesses(services);
    const auto fromAddress = addressGuesses(services);
    const std::string subject = std::to_string(user.id);
    const std::string& address = request.clientAddress();
    // A slot is reserved before the backoff attempt, so a busy hash pool sends the caller away
    // without spending an attempt.
    const auto slot = request.reserveHash();
    if (!slot) {
        services.log.line("busy: password hashes from " + address + " wait, try later");
        return {PasswordCheck::Waiting, kHashBusyWait, "password hashes busy"};
    }
    const auto attempt = limits::attempt(services, backoff, subject, address);
    // A refused attempt that has a positive wait reports Waiting; one with no wait reports Wrong
    // without being counted.
    if (!attempt.allowed) {
        return attempt.wait > 0 ? PasswordCheck{PasswordCheck::Waiting, attempt.wait,
                                                "waiting after wrong passwords"}
                                : PasswordCheck{PasswordCheck::Wrong, 0, "the try not counted"};
    }
    // Counted as wrong until it proves right, each bound checked and counted at once: the
    // address's guesses across accounts, and the account's guesses from addresses not its own (the
    // owner's own addresses, and a signed-in request, are never held by that one).
    const bool known = request.callerId() == user.id || isKnownAddress(services, user.id, address);
    std::vector<std::int64_t> events;
    const auto takeBackGuesses = [&] {
        for (const std::int64_t event : events) {
            limits::uncount(services, event);
        }
    };
    const auto unchecked = [&] {
        takeBackGuesses();
        limits::release(services, backoff, subject, address);
    };
    // The address limit is taken before the account limit. If either refuses, unchecked() drops
    // the events taken so far and releases the backoff attempt.
    for (const auto& [limit, key] : {std::pair{&fromAddress, std::string_view(address)},
                                     std::pair{&forAccount, std::string_view(subject)}}) {
        if (limit == &forAccount && known) {
            continue;
        }
        const auto taken = limits::take(services, *limit, key);
        if (!taken.event) {
            unchecked();
            return {PasswordCheck::Waiting, taken.wait,
                    limit == &forAccount
                        ? "too many wrong passwords for the account, or not counted"
                        : "too many wrong passwords from the address, or not "
                          "counted"};
        }
        events.push_back(*taken.event);
    }
    bool right = false;
    if (request.hash(*slot, [&] {
            right = secrets::verifyPassword(user.passwordHash, password);
        }) == HashPool::Outcome::Gone) {
        services.log.line("skipped a password hash: its client left");
        unchecked();
        return {.why = "the client left before its hash"};
    }
    // A wrong password keeps the counted guesses and the backoff attempt.
    if (!right) {
        return {};
    }
    // The password may have changed while the hash was checked.
    const auto current = find(services.store, user.id);
    if (!current || current->passwordHash != user.passwordHash) {
        return {.why = "the password changed meanwhile"};
    }
    // Only a right password whose hash is still current clears the guesses, records success with
    // the backoff, and marks the address as known.
    takeBackGuesses();
    limits::succeeded(services, backoff, subject, address);
    rememberAddress(services, user.id, address);
    return {PasswordCheck::Right};
}

// Clears the account's backoff and its count of guesses from unknown addresses, but not the
// per-address limits, which are keyed by address. The clear is skipped if the forget step fails.
bool forgetFailedPasswords(Services& services, std::int64_t userId) {
    const std::string subject = std::to_string(userId);
    return limits::forget(services, passwordBackoff(services), subject) &&
           limits::clear(services, accountGuesses(services), subject);
}

// First prunes every user's entries that reached kKnownAddressLifetime, then inserts the address
// or refreshes its last_at. Failures of either statement are ignored.
void rememberAddress(Services& services, std::int64_t userId, std::string_view address) {
    auto& db = services.store.db();
    const double now = services.now();
    static_cast<void>(db.executeUpdate("delete from sign_in_addresses where last_at <= ?",
                                       {now - kKnownAddressLifetime}));
    static_cast<void>(
        db.executeUpdate("insert into sign_in_addresses(user_id, address, last_at) values(?, ?, ?) "
                         "on conflict(user_id, address) do update set last_at = excluded.last_at",
                         {userId, address, now}));
}

// An address counts as known only if it was seen less than kKnownAddressLifetime ago; an entry
// exactly at the limit is not known and is also the kind rememberAddress prunes.
bool isKnownAddress(Services& services, std::int64_t userId, std::string_view address) {
    auto rows = services.store.db().executeQuery(
        "select 1 from sign_in_addresses where user_id = ? and address = ? and last_at > ?",
        {userId, address, services.now() - kKnownAddressLifetime});
    return rows.next();
}

// Only the lookup hash is stored, and the plain code is returned just this once. The upsert on
// user_id replaces the user's earlier code, and setting used_at to now starts the idle lifetime
// from the moment of issue.
std::optional<std::string> issueAccessCode(Services& services, std::int64_t userId) {
    std::string code = secrets::randomHex(32);
    const auto result = services.store.db().executeUpdate(
        "insert into access_codes(user_id, code_hash, issued_at, used_at) values(?, ?, ?, ?) "
        "on conflict(user_id) do update set code_hash = excluded.code_hash, "
        "issued_at = excluded.issued_at, used_at = excluded.used_at",
        {userId, secrets::lookupHash(code), services.now(), services.now()});
    if (!result.ok) {
        return std::nullopt;
    }
    return code;
}

// An empty code is refused without a query. An unknown code, or one idle for
// kAccessCodeIdleLifetime or longer, gives nullopt, and the idle one's row is deleted.
std::optional<std::int64_t> userForAccessCode(Services& services, std::string_view code) {
    if (code.empty()) {
        return std::nullopt;
    }
    auto& db = services.store.db();
    const std::string hash = secrets::lookupHash(code);
    auto rows =
        db.executeQuery("select user_id, used_at from access_codes where code_hash = ?", {hash});
    if (!rows.next()) {
        return std::nullopt;
    }
    const auto userId = rows.integer("user_id");
    const double usedAt = rows.real("used_at");
    // The result set is closed before the delete or update below runs on the same connection.
    rows.close();
    const double now = services.now();
    if (now - usedAt >= kAccessCodeIdleLifetime) {
        static_cast<void>(db.executeUpdate("delete from access_codes where code_hash = ?", {hash}));
        return std::nullopt;
    }
    // The use is written down at most once an hour, not on every request.
    constexpr double kUseRecordedEvery = 60 * 60;
    // For example, a code last recorded 30 minutes ago is accepted without a write, while one
    // recorded 90 minutes ago (still inside its lifetime) has used_at set to now. The idle time
    // can therefore lag the real last use by up to an hour.
    if (now - usedAt >= kUseRecordedEvery) {
        static_cast<void>(db.executeUpdate(
            "update access_codes set used_at = ? where code_hash = ?", {now, hash}));
    }
    return userId;
}

namespace {

// A read that fails partway gives nullopt rather than a partial list. A null name becomes an empty
// string.
std::optional<std::vector<SkillTag>> readTags(sql::ResultSet rows) {
    std::vector<SkillTag> tags;
    while (rows.next()) {
        tags.push_back({rows.integer("id"), rows.text("name").value_or("")});
    }
    if (rows.failed()) {
        return std::nullopt;
    }
    return tags;
}

}  // namespace

// Tags are ordered by their position, with ties broken by id.
std::optional<std::vector<SkillTag>> allTags(Store& store) {
    return readTags(
        store.db().executeQuery("select id, name from skill_tags order by position, id"));
}

bool tagExists(Store& store, std::int64_t id) {
    auto rows = store.db().executeQuery("select 1 from skill_tags where id = ?", {id});
    return rows.next();
}

// An unknown id and a tag with a null name both give an empty string.
std::string tagName(Store& store, std::int64_t id) {
    auto rows = store.db().executeQuery("select name from skill_tags where id = ?", {id});
    return rows.next() ? rows.text("name").value_or("") : "";
}

// Tags come in the order of the user's own positions, as setTags wrote them.
std::optional<std::vector<SkillTag>> tagsOf(Store& store, std::int64_t userId) {
    return readTags(store.db().executeQuery(
        "select t.id, t.name from user_tags u join skill_tags t on t.id = u.tag_id "
        "where u.user_id = ? order by u.position",
        {userId}));
}

// A failed read gives an empty list, the same as a user with no tags.
std::vector<std::string> tagNames(Store& store, std::int64_t userId) {
    std::vector<std::string> names;
    for (const auto& tag : tagsOf(store, userId).value_or(std::vector<SkillTag>())) {
        names.push_back(tag.name);
    }
    return names;
}

// If the count query yields no row, the list is refused as well. Every id must name an existing
// tag, and repeats are dropped while first-seen order is kept: with five tags, the list 3, 3, 1
// passes the count check (3 ≤ 5) and gives [3, 1].
Checked<std::vector<std::int64_t>> parseTagIds(Store& store, std::string_view isuIds) {
    const auto listed = readIdList(isuIds, "isuIds");
    if (!listed) {
        return listed;
    }
    // Each tag is picked once at most: a longer list is refused before any entry is looked up.
    auto tagCount = store.db().executeQuery("select count(*) as n from skill_tags");
    if (!tagCount.next() || listed->size() > static_cast<std::size_t>(tagCount.integer("n"))) {
        return Reply::fail("more skill tags than there are");
    }
    std::vector<std::int64_t> ids;
    for (const auto id : *listed) {
        if (!tagExists(store, id)) {
            return Reply::fail("no such skill tag");
        }
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Replaces the user's tags, giving each one its index as its position. The function stops at the
// first failing statement and returns false, and rows written before that statement stay.
bool setTags(Store& store, std::int64_t userId, const std::vector<std::int64_t>& tagIds) {
    auto& db = store.db();
    if (!db.executeUpdate("delete from user_tags where user_id = ?", {userId})) {
        return false;
    }
    for (std::size_t i = 0; i < tagIds.size(); ++i) {
        if (!db.executeUpdate("insert into user_tags(user_id, tag_id, position) values(?, ?, ?)",
                              {userId, tagIds[i], i})) {
            return false;
        }
    }
    return true;
}

// uMark and uType come from the QQ openid for QQ accounts and from the phone otherwise. The icon
// is turned into a URL through the request, and the tag names come from tagNames.
protocol::UserRecord record(const Request& request, const User& user) {
    return {
        .userId = std::to_string(user.id),
        .uName = user.name,
        .uIcon = request.fileUrl(user.icon),
        .uSex = user.sex,
        .uMark = user.isQQ() ? user.qqOpenId : user.phone,
        .uType = user.isQQ() ? kQQAccount : kPhoneAccount,
        .userTags = tagNames(request.store(), user.id),
    };
}

}  // namespace devserver::accounts
