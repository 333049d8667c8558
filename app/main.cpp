// The Linux entry: "brisvane [file]". The file is handed over as the command
// line the shell association would give: one path in double quotes.
#include <cstdlib>
#include <string>

#include "app/BrisvaneApp.h"
#include "app/ExitSignals.h"
#include "platform/core/process.h"
#include "platform/core/thread.h"
#include "platform/core/utf8.h"
#include "platform/registry/registry.h"

namespace {

CString CommandLineOf(int argc, char** argv) {
    if (argc < 2)
        return CString();
    CString text = platform::FromUtf8(argv[1]);
    for (int i = 2; i < argc; ++i)
        text += CString(u" ") + platform::FromUtf8(argv[i]);
    if (text.GetLength() > 0 && text[0] != u'"')
        text = CString(u"\"") + text + u"\"";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    platform::SetCommandLine(CommandLineOf(argc, argv));
    int result;
    {
        CExitSignals signals;
        result = BrisvaneWinMain(nullptr, nullptr, GetCommandLine(), SW_SHOW);
    }
    // A thread that would not stop must never see the global objects go: the
    // settings are on file, so the process leaves without destroying them.
    if (platform::JoinAllThreads(0) > 0) {
        RegFlushKey(HKEY_CURRENT_USER);
        std::_Exit(result);
    }
    return result;
}
