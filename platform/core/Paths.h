#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace core {

// Where the app keeps its files. The home is, in order: what setHome() was given (the host's
// --home), $TORNIVO_HOME, $XDG_DATA_HOME/tornivo, ~/.local/share/tornivo. Without any of them it
// is "tornivo-<uid>" in the temporary directory, made private (0700) and used only while it stays
// so: its files choose the server and hold the access code. Inside the home, as on the phone:
// Documents/, Library/Caches/, Library/Preferences/. The folders are made when asked for.
class Paths {
  public:
    // Throws std::runtime_error (homeProblem()'s text) when there is no private home.
    static std::filesystem::path home();
    static void setHome(const std::filesystem::path& home);
    // Why there is no home the app may use, or nothing: a folder in the temporary directory that is
    // not a folder, that another user owns or that others may enter. Checked at start.
    static std::optional<std::string> homeProblem();

    static std::filesystem::path documents();
    static std::filesystem::path caches();
    static std::filesystem::path preferences();

    // The read-only resources shipped with the program: $TORNIVO_RESOURCES, else the folder
    // "resources" beside the program or one level above it (a build tree), never one in the
    // current folder.
    static std::filesystem::path resources();
    static void setResources(const std::filesystem::path& resources);
};

}  // namespace core
