// The program's log file on the current device, for tests that check what was
// logged.
#pragma once

#include <string>

namespace testsupport {

// The log file's text so far, after its byte-order mark; empty when there is
// no file.
std::u16string LogText();
// Deletes the log file, so that the next line starts a fresh one.
void ClearLog();

} // namespace testsupport
