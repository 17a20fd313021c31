#pragma once

#include <filesystem>

namespace core {

// Where the app keeps its files. The home is, in order: what setHome() was given (the host's
// --home), $TORNIVO_HOME, $XDG_DATA_HOME/tornivo, ~/.local/share/tornivo. Inside it, as on the
// phone: Documents/, Library/Caches/, Library/Preferences/. The folders are made when asked for.
class Paths {
  public:
    static std::filesystem::path home();
    static void setHome(const std::filesystem::path& home);

    static std::filesystem::path documents();
    static std::filesystem::path caches();
    static std::filesystem::path preferences();

    // The read-only resources shipped with the program: $TORNIVO_RESOURCES, else the folder
    // "resources" beside the program or one level above it.
    static std::filesystem::path resources();
    static void setResources(const std::filesystem::path& resources);
};

}  // namespace core
