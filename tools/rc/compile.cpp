/*
 * Runs the front half of the resource compiler: constants, preprocessor and parser, in that order,
 * all ending in one Script. The Script also lists the files that were read, from which the
 * dependency line is built.
 */
#include "tools/rc/compile.h"

#include "tools/rc/constants.h"
#include "tools/rc/parser.h"
#include "tools/rc/preprocessor.h"

namespace rc {

Script CompileScript(const std::filesystem::path& script, const Options& options) {
    Constants constants;
    for (const auto& header : options.constantHeaders)
        constants.ReadHeader(header);
    Preprocessor preprocessor(options.includeDirs);
    std::vector<Token> tokens = preprocessor.Run(script);
    Script result;
    ParseScript(
        tokens, constants,
        [&](const std::string& name, const Location& where) {
            return preprocessor.FindFile(name, where.file, true);
        },
        result);
    // The parser has already put the pictures into inputs, so the script files go in front of
    // them.
    result.inputs.insert(result.inputs.begin(), preprocessor.Files().begin(), preprocessor.Files().end());
    result.inputs.insert(result.inputs.end(), options.constantHeaders.begin(), options.constantHeaders.end());
    return result;
}

std::string GenerateDepfile(const Script& script, const std::filesystem::path& output) {
    auto escape = [](const std::filesystem::path& path) {
        std::string out;
        for (char c : std::filesystem::absolute(path).lexically_normal().string()) {
            if (c == ' ' || c == '#')
                out += '\\';
            if (c == '$')
                out += '$';
            out += c;
        }
        return out;
    };
    std::string line = escape(output) + ":";
    for (const auto& input : script.inputs)
        line += " \\\n  " + escape(input);
    return line + "\n";
}

} // namespace rc
