#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The program's settings: the server address and the outside services' keys. Read from
// "settings.json" in the app's home (an object of strings); an environment variable overrides a
// key: "server" is TORNIVO_SERVER, "push.appKey" is TORNIVO_PUSH_APPKEY. Values set in code (the
// host's --server) win over both. No key or secret lives in the source.
class Settings {
  public:
    static Settings& shared();

    std::optional<std::string> find(std::string_view key);
    std::string get(std::string_view key, std::string_view fallback = "");
    void set(std::string_view key, std::string_view value);

    // The environment variable that overrides `key`.
    static std::string environmentName(std::string_view key);

  private:
    void loadFile();
    std::mutex mutex_;
    bool loaded_ = false;
    std::map<std::string, std::string, std::less<>> file_;
    std::map<std::string, std::string, std::less<>> overrides_;
};

}  // namespace core
