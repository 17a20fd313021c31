/*
 * A program named P1 resolves to Documents/MACROCODE/P1.txt.
 */
#include "machining/ProgramFiles.h"

#include <string>

#include "platform/core/Paths.h"

std::filesystem::path programFolder() {
    return core::Paths::documents() / kProgramFolderName;
}

std::filesystem::path programPath(std::string_view programName) {
    return programFolder() / (std::string(programName) + ".txt");
}
