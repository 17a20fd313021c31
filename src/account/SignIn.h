#pragma once

#include <functional>
#include <string>

#include "platform/core/Json.h"
#include "protocol/Replies.h"

// What the sign-in, QQ sign-in, registration and tag-picker replies share.

// The user-defaults key under which the application delegate keeps the push service's
// registration identifier; the sign-in and registration requests send it as "uJGCommonRegId".
inline constexpr const char* PushRegistrationIdKey = "pushRegistrationId";

// Analytics provider names of a sign-in.
inline constexpr const char* kProviderPhone = "Tornivo";
inline constexpr const char* kProviderQQ = "Tornivo__QQ";

// Stores a reply's user record, whole as the server sent it, as the signed-in user (posting
// "CheckUserLogin": the root becomes the tab bar) and reports the sign-in to usage analytics with
// its uID and the provider. False, with nothing reported, when the record was not stored: a
// record without a user id is no user.
bool signInUser(const core::Json& record, const std::string& provider);
// Stores the record's access code under the user default "accesscode" (none: the stored one
// goes) and writes the defaults out at once, so that the next request already carries it.
void storeAccessCode(const protocol::UserRecord& user);
// The push registration identifier the application delegate keeps, or "".
std::string pushRegistrationId();
// What a successful sign-in does last, once its access code is stored: the application delegate's
// uploadPushDeviceRegisterid, which the app installs at launch (this folder does not include the
// app). Nothing while none is installed.
void setPushRegistrationUpload(std::function<void()> upload);
void uploadPushRegistration();
