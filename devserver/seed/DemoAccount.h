#pragma once

namespace devserver::demo {

// The seeded account a person signs in with (README "Demo account").
inline constexpr const char* kPhone = "13912345678";
inline constexpr const char* kPassword = "tornivo123";
inline constexpr const char* kName = "老车工";

}  // namespace devserver::demo
