#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Writes `data` to `path` through a temporary file in the same folder and a rename, so a reader
// sees the old file or the new one, never half of one, and syncs the file and the folder, so the
// new one survives a power cut once this returns true. The file is readable and writable by its
// owner only. Missing parent folders are made. Returns false on any failure (the old file stays).
// The temporary file is "<name>.tmp-<process id>". What writers killed half way leave behind is
// removed: this process's own by the next write of the file, those of processes no longer running
// by the first write into their folder in a run.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Restricts an existing file to its owner (0600). Returns false when that fails.
bool makeOwnerOnly(const std::filesystem::path& path);

}  // namespace core
