#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Limits.h"
#include "devserver/Reply.h"
#include "devserver/Services.h"
#include "platform/core/Json.h"
#include "protocol/Replies.h"

namespace devserver {

class Request;
class Store;

// Users, their passwords, access codes and skill tags.
namespace accounts {

// "uType" of the user record.
constexpr int kPhoneAccount = 1001;
constexpr int kQQAccount = 1003;

// An access code unused this long (seconds) is retired; the app's sign-out tells the server
// nothing.
constexpr double kAccessCodeIdleLifetime = 30 * 24 * 60 * 60;

struct User {
    std::int64_t id = 0;
    std::string phone;     // empty for a QQ account
    std::string qqOpenId;  // empty for a phone account
    std::string passwordHash;
    std::string name;
    int sex = 0;
    std::string icon;  // a stored file or an outside address
    std::string pushId;

    bool isQQ() const { return phone.empty(); }
};

// Why a nickname is refused, or nothing for one that is printable, at least one character and
// within protocol::limits::kNickName.
std::optional<std::string> nickNameRefusal(std::string_view name);
// Why a password is refused, or nothing for one within protocol::limits::kPasswordLeast and
// kPassword.
std::optional<std::string> passwordRefusal(std::string_view password);

std::optional<User> find(Store& store, std::int64_t id);
std::optional<User> findByPhone(Store& store, std::string_view phone);
std::optional<User> findByQQ(Store& store, std::string_view openId);

struct NewUser {
    std::string phone{};
    std::string qqOpenId{};
    std::string passwordHash{};  // from hashPassword; empty for a QQ account
    std::string name{};
    int sex = 0;
    std::string icon{};
    std::string pushId{};
    int deviceType = 0;
};
// The new user's id, or nothing when it cannot be stored (a phone or QQ id already taken).
std::optional<std::int64_t> create(Services& services, const NewUser& user);

bool setName(Store& store, std::int64_t id, std::string_view name);
bool setSex(Store& store, std::int64_t id, int sex);
bool setIcon(Store& store, std::int64_t id, std::string_view icon);
bool setPhone(Store& store, std::int64_t id, std::string_view phone);
// A new password hash (from hashPassword). It retires the user's access code, so that a sign-in
// made with the old password ends, unless that code is `keptCode`: the code of the signed-in
// request that changed the password.
bool setPassword(Store& store, std::int64_t id, std::string_view passwordHash,
                 std::string_view keptCode);
bool setPush(Store& store, std::int64_t id, std::string_view pushId, int deviceType);
// Why a push identifier or device name as the client sends it is refused, or nothing for one that
// is printable and within protocol::limits::kPushId.
std::optional<std::string> pushIdRefusal(std::string_view pushId);

// Stores an uploaded avatar (a PNG or JPEG, see checkPicture) as the user's, removing the one it
// replaces. The stored name, or nothing when the file is no picture or cannot be stored.
std::optional<std::string> replaceAvatar(Store& store, const User& user, std::string_view bytes);

// What a client waiting for a place on the hashing threads is told to wait, in seconds (the
// request is answered at once, Reply::tooManyTries).
constexpr double kHashBusyWait = 10;

struct PasswordHash {
    std::optional<std::string> hash;  // nothing when it could not be made
    bool busy = false;                // no place on the hashing threads: try later
};
// The hash of a password, made on the hashing threads (Request::hash). Never called inside a
// transaction, whose write lock would keep every other write waiting meanwhile.
PasswordHash hashPassword(const Request& request, std::string_view password);

// Wrong passwords are counted per account and client address together (Bounds): guessing from
// one address slows down, while the owner signs in from any other and a success clears the pair.
limits::Backoff passwordBackoff(const Services& services);
// And within the hour for the account from the addresses it has not signed in from, and for the
// address across accounts.
limits::Limit accountGuesses(const Services& services);
limits::Limit addressGuesses(const Services& services);

struct PasswordCheck {
    enum Result { Right, Wrong, Waiting };
    Result result = Wrong;
    double wait = 0;  // Waiting: seconds before this client may try this account again
    const char* why = "wrong password";  // Wrong or Waiting: the refusal's reason
};
// Checks a phone account's password from the request's client: Waiting, without a try, while a
// bound holds it (its pair's failures, the account's guesses from unknown addresses, its
// address's guesses) or no place on the hashing threads is free. The try is counted against each
// bound before the hash is checked, so guesses sent at once cannot pass them, and a try that cannot
// be counted is refused (Wrong); a right password takes its counts back, so successes never count
// as failures, and one whose client left before its hash is not checked nor counted. Right only
// when the password is still the account's after the hash, and then the address is the account's
// own for kKnownAddressLifetime. Never called inside a transaction.
PasswordCheck checkPassword(const Request& request, const User& user, std::string_view password);
// Clears the account's failures from every address, once a new password was set after an SMS
// check.
bool forgetFailedPasswords(Services& services, std::int64_t userId);

// An address the account signed in, registered or set its password from stays its own this long.
constexpr double kKnownAddressLifetime = 30 * 24 * 60 * 60;
void rememberAddress(Services& services, std::int64_t userId, std::string_view address);
bool isKnownAddress(Services& services, std::int64_t userId, std::string_view address);

// Issues a new random access code for the user and retires the previous one. Only its hash is
// kept; the code itself goes to the client once.
std::optional<std::string> issueAccessCode(Services& services, std::int64_t userId);
// The user whose live access code this is. A code unused for kAccessCodeIdleLifetime is retired.
std::optional<std::int64_t> userForAccessCode(Services& services, std::string_view code);

struct SkillTag {
    std::int64_t id = 0;
    std::string name;
};
// Every skill tag, in the list's order; nothing when they cannot be read.
std::optional<std::vector<SkillTag>> allTags(Store& store);
bool tagExists(Store& store, std::int64_t id);
// The tag's name; "" for no such tag.
std::string tagName(Store& store, std::int64_t id);
// The user's skill tags, in the order chosen; nothing when they cannot be read.
std::optional<std::vector<SkillTag>> tagsOf(Store& store, std::int64_t userId);
// Their names.
std::vector<std::string> tagNames(Store& store, std::int64_t userId);
// The ids of an "isuIds" list (readIdList), each an existing skill tag, at least one and no more
// entries than skill tags exist, repeats dropped; refused for anything else.
Checked<std::vector<std::int64_t>> parseTagIds(Store& store, std::string_view isuIds);
bool setTags(Store& store, std::int64_t userId, const std::vector<std::int64_t>& tagIds);

// The user record that the app keeps whole (without the access code of a sign-in).
protocol::UserRecord record(const Request& request, const User& user);

}  // namespace accounts
}  // namespace devserver
