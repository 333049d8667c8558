// The clipboard's text exchanged with the desktop's through the SDL2
// display, on a virtual X server with xclip as the desktop's other program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "desktop.h"
#include "platform/core/localmem.h"
#include "platform/core/utf8.h"
#include "platform/display/display.h"
#include "platform/gui/screen.h"
#include "platform/shell/clipboard.h"
#include "tests/support/run_tool.h"

namespace {

// Runs a command line of the desktop on a thread of its own while this
// thread's messages go on (the SDL2 display answers the desktop's requests
// for its text from the message loop).
testsupport::ToolResult RunBeside(const std::string& commandLine) {
    testsupport::ToolResult result;
    std::atomic<bool> done{false};
    std::thread tool([&] {
        result = testsupport::RunTool(commandLine);
        done = true;
    });
    testdisplay::PumpUntil([&] { return done.load(); });
    tool.join();
    return result;
}

std::string DesktopText() { return RunBeside("xclip -selection clipboard -o 2>/dev/null").output; }

// The clipboard's text as the program reads it.
std::u16string ProgramText() {
    std::u16string text = u"(none)";
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
            text = static_cast<const TCHAR*>(data);
        CloseClipboard();
    }
    return text;
}

} // namespace

TEST(DesktopClipboard, TextGoesBothWaysBetweenTheProgramAndTheDesktop) {
    testsupport::XvfbServer* server = testdisplay::SharedXvfb();
    if (!server)
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
    ASSERT_EQ(testsupport::RunTool("command -v xclip >/dev/null").exitCode, 0) << "xclip is not installed";
    unsetenv("BRISVANE_DISPLAY");
    auto display = platform::display::CreateDefaultDisplay(480, 640);
    ASSERT_TRUE(display);
    ASSERT_STREQ(display->Name(), "sdl2");
    auto& screen = platform::gui::Screen::Get();
    screen.SetDisplay(std::move(display));

    // A text the program sets reaches the desktop when the clipboard closes.
    const std::u16string ours = u"Gr\u00fc\u00dfe \u2713 from the program";
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    auto* block = static_cast<TCHAR*>(LocalAlloc(LMEM_FIXED, (ours.size() + 1) * sizeof(TCHAR)));
    std::memcpy(block, ours.c_str(), (ours.size() + 1) * sizeof(TCHAR));
    ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, block));
    EXPECT_NE(DesktopText(), platform::Utf16ToUtf8(ours)); // not before
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(DesktopText(), platform::Utf16ToUtf8(ours));
    EXPECT_EQ(ProgramText(), ours); // and the program's own stays

    // A text another program puts on the desktop's clipboard is the
    // program's next time it looks, replacing what it had.
    const std::string theirs = "Copied on the desktop \xe2\x86\x92 here";
    ASSERT_EQ(RunBeside("printf %s " + testsupport::ShellQuote(theirs) +
                        " | xclip -selection clipboard -i >/dev/null 2>&1")
                  .exitCode,
              0);
    std::u16string seen;
    EXPECT_TRUE(testdisplay::PumpUntil([&] {
        return (seen = ProgramText()) == platform::Utf8ToUtf16(theirs);
    })) << platform::Utf16ToUtf8(seen);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));

    // The text stays on the clipboard when the program ends (and is freed then).
    screen.SetDisplay(platform::display::CreateHeadlessDisplay());
}
