// Runs a program of the host (a test partner) and collects what it prints.
#pragma once

#include <string>

namespace testsupport {

struct ToolResult {
    int exitCode = -1;
    std::string output; // standard output only
};

// Runs a shell command line; standard error passes through to the test's own.
ToolResult RunTool(const std::string& commandLine);

// Quotes a text for the shell as one word.
std::string ShellQuote(const std::string& text);

} // namespace testsupport
