#pragma once

#include <filesystem>
#include <string_view>

// Where the generated programs live: Documents/MACROCODE/NAME.txt.
inline constexpr std::string_view kProgramFolderName = "MACROCODE";
std::filesystem::path programFolder();
std::filesystem::path programPath(std::string_view programName);
