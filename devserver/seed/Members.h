#pragma once

#include "devserver/seed/DemoAccount.h"

// What the seeds share: the seeded machinists (seed/Accounts.cpp) by their phones, and the units
// the seeded entries' ages are written in.
namespace devserver::seeded {

inline constexpr const char* kLi = "13912345601";     // 数控小李
inline constexpr const char* kWang = "13912345602";   // 螺纹王师傅
inline constexpr const char* kZhang = "13912345603";  // 车间张工
inline constexpr const char* kChen = "13912345604";   // 学徒小陈
inline constexpr const char* kDemo = demo::kPhone;    // 老车工

inline constexpr double kMinute = 60;
inline constexpr double kHour = 60 * kMinute;
inline constexpr double kDay = 24 * kHour;

}  // namespace devserver::seeded
