#pragma once

#include <string>

#include "platform/core/Json.h"

// What the sign-in, QQ sign-in, registration and tag-picker replies share.

// Analytics provider names of a sign-in.
inline constexpr const char* kProviderPhone = "Tornivo";
inline constexpr const char* kProviderQQ = "Tornivo__QQ";

// Stores the reply's user record as the signed-in user (posting "CheckUserLogin": the root
// becomes the tab bar) and reports the sign-in to usage analytics with its uID and the provider.
// False, with nothing reported, when the record was not stored.
bool signInUser(const core::Json& record, const std::string& provider);
// Stores the record's "accessCode" under the user default "accesscode" and writes the defaults
// out at once, so that the next request already carries it.
void storeAccessCode(const core::Json& record);
// The push registration identifier the application delegate keeps, or "".
std::string pushRegistrationId();
// A reply value read as a boolean, as the platform reads one: true, a non-zero number, or a text
// starting with "Y", "y", "T", "t" or a digit 1 to 9 (after blanks and one sign).
bool boolValue(const core::Json& value);
