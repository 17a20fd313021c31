/*
 * Finds the app's home folder and its resources folder, with the overrides from setHome and
 * setResources kept in file-level state under one mutex. home() takes the override when one is
 * set, else the first folder the environment names, else a per-user folder in the temporary
 * directory that must pass privacyProblem's checks; homeProblem reports that same failure as text
 * instead of throwing. Each folder getter creates its folder on every call and ignores failures.
 * resources() creates nothing and falls back to a folder found from the running program's path.
 */
#include "platform/core/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace core {

namespace fs = std::filesystem;

namespace {

// One lock for both overrides; home() holds it while it reads the environment and makes folders,
// so setHome waits for that to finish.
std::mutex mutex;
// An empty path means no override is set.
fs::path homeOverride;
fs::path resourcesOverride;

// The home the environment names, or nothing.
std::optional<fs::path> namedHome() {
    // Checked in this order; a set but empty variable counts as unset, so an empty TORNIVO_HOME
    // falls through to XDG_DATA_HOME.
    if (const char* home = std::getenv("TORNIVO_HOME"); home && *home) {
        return fs::path(home);
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        return fs::path(data) / "tornivo";
    }
    if (const char* user = std::getenv("HOME"); user && *user) {
        return fs::path(user) / ".local" / "share" / "tornivo";
    }
    return std::nullopt;
}

// This user's folder in the shared temporary directory: a name anyone can predict, so it is taken
// only as a private folder of this user (made so when missing, never through a link).
fs::path temporaryHome() {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    // When the temporary directory cannot be found, /tmp is used; an effective uid of 1000 gives
    // /tmp/tornivo-1000.
    return (ec ? fs::path("/tmp") : temp) / ("tornivo-" + std::to_string(::geteuid()));
}

std::optional<std::string> privacyProblem(const fs::path& folder) {
    // EEXIST is not taken as success: an existing entry still goes through every check below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot make the home " + folder.string() + ": " + std::strerror(errno);
    }
    struct stat info {};
    // lstat rather than stat, so a symbolic link at this name fails the folder test instead of
    // being followed.
    if (::lstat(folder.c_str(), &info) != 0) {
        return "cannot read the home " + folder.string() + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return "the home " + folder.string() + " is not a folder";
    }
    if (info.st_uid != ::geteuid()) {
        return "the home " + folder.string() + " belongs to another user (uid " +
               std::to_string(info.st_uid) + ")";
    }
    // Any group or other bit fails; a folder with mode 0755 is reported as "mode 755".
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(info.st_mode & 0777));
        return "the home " + folder.string() + " is open to others (mode " + mode + ", not 700)";
    }
    return std::nullopt;
}

// The home when nothing names one, or why there is none.
std::optional<std::string> defaultHome(fs::path& home) {
    // A home named by the environment is taken as it is: only the temporary fallback gets the
    // privacy checks.
    if (auto named = namedHome()) {
        home = std::move(*named);
        return std::nullopt;
    }
    home = temporaryHome();
    if (auto problem = privacyProblem(home)) {
        return *problem +
               ". Set TORNIVO_HOME (or HOME) to a folder of your own, or start with --home DIR.";
    }
    return std::nullopt;
}

// A folder that cannot be made is still returned; the failure shows only when something is opened
// in it.
fs::path made(const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

}  // namespace

fs::path Paths::home() {
    std::lock_guard lock(mutex);
    if (!homeOverride.empty()) {
        return made(homeOverride);
    }
    fs::path home;
    if (auto problem = defaultHome(home)) {
        throw std::runtime_error(*problem);
    }
    return made(home);
}

std::optional<std::string> Paths::homeProblem() {
    std::lock_guard lock(mutex);
    if (!homeOverride.empty()) {
        return std::nullopt;
    }
    fs::path home;
    return defaultHome(home);
}

void Paths::setHome(const fs::path& home) {
    std::lock_guard lock(mutex);
    // Made absolute when set, so a later change of the current folder does not move the home; an
    // empty path clears the override.
    homeOverride = home.empty() ? fs::path() : fs::absolute(home);
}

fs::path Paths::documents() {
    return made(home() / "Documents");
}
fs::path Paths::caches() {
    return made(home() / "Library" / "Caches");
}
fs::path Paths::preferences() {
    return made(home() / "Library" / "Preferences");
}

fs::path Paths::resources() {
    {
        std::lock_guard lock(mutex);
        if (!resourcesOverride.empty()) {
            return resourcesOverride;
        }
    }
    // Resolved against the current folder at each call, since nothing is cached.
    if (const char* env = std::getenv("TORNIVO_RESOURCES"); env && *env) {
        return fs::absolute(env);
    }
    // Never the current folder: a Tornivo.db left there would become the user's database.
    std::error_code ec;
    // Linux-only link to the running executable; reading it fails elsewhere.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return "/nonexistent/tornivo/resources";  // absolute, so nothing is found
    }
    const fs::path beside = program.parent_path() / "resources";
    const fs::path above = program.parent_path().parent_path() / "resources";
    // Beside is preferred; above is taken only when beside is not a folder and above is. When
    // neither exists, beside is returned, and a check that fails counts as not a folder.
    return !fs::is_directory(beside, ec) && fs::is_directory(above, ec) ? above : beside;
}

void Paths::setResources(const fs::path& resources) {
    std::lock_guard lock(mutex);
    resourcesOverride = resources;
}

}  // namespace core
