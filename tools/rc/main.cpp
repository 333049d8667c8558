// rc: compiles a resource script into C++ tables.
//   rc SCRIPT -o OUTPUT.cpp [-d DEPFILE] [-I DIR]... [--constants HEADER]...
// Errors go to standard error as "file:line: error: message"; the exit code
// is then 1 and no output is written.
#include <fstream>
#include <iostream>

#include "tools/rc/compile.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path partial = path;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    return !error;
}

int Usage() {
    std::cerr << "usage: rc SCRIPT -o OUTPUT.cpp [-d DEPFILE] [-I DIR]... [--constants HEADER]...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path script, output, depfile;
    rc::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "-o" && hasValue)
            output = argv[++i];
        else if (arg == "-d" && hasValue)
            depfile = argv[++i];
        else if (arg == "-I" && hasValue)
            options.includeDirs.emplace_back(argv[++i]);
        else if (arg == "--constants" && hasValue)
            options.constantHeaders.emplace_back(argv[++i]);
        else if (script.empty() && !arg.empty() && arg[0] != '-')
            script = arg;
        else
            return Usage();
    }
    if (script.empty() || output.empty())
        return Usage();
    try {
        rc::Script compiled = rc::CompileScript(script, options);
        if (!WriteFile(output, rc::GenerateCpp(compiled, script.filename().string())) ||
            (!depfile.empty() && !WriteFile(depfile, rc::GenerateDepfile(compiled, output)))) {
            std::cerr << "rc: cannot write " << output.string() << "\n";
            return 1;
        }
    } catch (const rc::CompileError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
