#include "platform/core/Paths.h"

#include <cstdlib>
#include <mutex>

namespace core {

namespace fs = std::filesystem;

namespace {

std::mutex mutex;
fs::path homeOverride;
fs::path resourcesOverride;

fs::path defaultHome() {
    if (const char* home = std::getenv("TORNIVO_HOME"); home && *home) {
        return home;
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        return fs::path(data) / "tornivo";
    }
    if (const char* user = std::getenv("HOME"); user && *user) {
        return fs::path(user) / ".local" / "share" / "tornivo";
    }
    return fs::temp_directory_path() / "tornivo";
}

fs::path made(const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

}  // namespace

fs::path Paths::home() {
    std::lock_guard lock(mutex);
    return made(homeOverride.empty() ? defaultHome() : homeOverride);
}

void Paths::setHome(const fs::path& home) {
    std::lock_guard lock(mutex);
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
    if (const char* env = std::getenv("TORNIVO_RESOURCES"); env && *env) {
        return env;
    }
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = program.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::is_directory(dir / "resources", ec)) {
                return dir / "resources";
            }
            if (dir == dir.parent_path() || dir == program.parent_path().parent_path()) {
                break;
            }
        }
    }
    return fs::current_path(ec) / "resources";
}

void Paths::setResources(const fs::path& resources) {
    std::lock_guard lock(mutex);
    resourcesOverride = resources;
}

}  // namespace core
