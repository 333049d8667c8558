// The resource compiler: a script in, its tables out as C++ source.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/rc/script.h"

namespace rc {

struct Options {
    std::vector<std::filesystem::path> includeDirs; // for #include <...> and files not beside the script
    std::vector<std::filesystem::path>
        constantHeaders; // the platform headers of the style words (constants.h)
};

// Reads and checks the script; throws CompileError.
Script CompileScript(const std::filesystem::path& script, const Options& options);

// The C++ source of the script's tables, which register themselves at
// start-up (platform/gui/resources.h). `source` names the script in a comment.
std::string GenerateCpp(const Script& script, const std::string& source);

// A make-style dependency line: the output depends on every input.
std::string GenerateDepfile(const Script& script, const std::filesystem::path& output);

} // namespace rc
