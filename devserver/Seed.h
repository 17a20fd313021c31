#pragma once

#include <string>

#include "devserver/Services.h"

namespace devserver {

// Demo data, one area per file under seed/. Each seed runs once per data folder, in the order of
// its `order` and then its name, inside a transaction; it is recorded by name, so a seed added
// later still runs on an older data folder. It returns false when it could not write its data.
using SeedFunction = bool (*)(Services& services);

// Registers a seed before main runs, at namespace scope in its file:
//
//     const SeedRegistration kSkillTags("skill-tags", 10, seedSkillTags);
class SeedRegistration {
  public:
    SeedRegistration(const char* name, int order, SeedFunction seed);
};

// Runs the seeds that have not run on this data folder yet. False and `error` set on a failure.
bool runSeeds(Services& services, std::string& error);

}  // namespace devserver
