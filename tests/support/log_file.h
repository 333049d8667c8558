// The program's log file on the current device, for tests that check what was
// logged.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// The whole file as UTF-16 units, its byte-order mark first when it has one;
// empty when there is no file.
std::u16string LogFile();
// The log file's text so far, after its byte-order mark; empty when there is
// no file.
std::u16string LogText();
// The same as UTF-8, for narrow texts and messages.
std::string LogTextUtf8();
// Whether the log's text so far holds the text.
bool Logged(std::u16string_view text);
// Deletes the log file, so that the next line starts a fresh one.
void ClearLog();

} // namespace testsupport
