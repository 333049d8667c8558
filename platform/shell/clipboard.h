// The clipboard, within the process: formats with the data blocks the
// program hands over (LocalAlloc blocks, which the clipboard then owns and
// frees when it is emptied or the format is set again), registered format
// names, and the text exchanged with the desktop's clipboard through a
// DesktopClipboard that the display back-end installs. One thread at a time
// has it open; the calls that read or change it need it open, except
// IsClipboardFormatAvailable and CountClipboardFormats.
#pragma once

#include <optional>
#include <string>

#include "platform/gui/gui_types.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

// FALSE with ERROR_ACCESS_DENIED while another thread has it open; opening it
// again on the same thread succeeds.
BOOL OpenClipboard(HWND owner);
// FALSE with ERROR_CLIPBOARD_NOT_OPEN unless this thread has it open.
BOOL CloseClipboard();
BOOL EmptyClipboard();
// NULL with ERROR_INVALID_PARAMETER for no data (formats rendered later are
// not supported) or format 0. Returns the data, now the clipboard's.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's own block, valid until the format is set again or the
// clipboard emptied; NULL when the format is not there.
HANDLE GetClipboardData(UINT format);
// Formats from 0xC000 up, one per name (compared without case); 0 with
// ERROR_INVALID_PARAMETER for an empty name.
UINT RegisterClipboardFormat(LPCTSTR name);
// The name of a registered format, cut to fit with its null; the count of
// characters copied, 0 for other formats.
int GetClipboardFormatName(UINT format, LPTSTR name, int maxCount);
// The formats in the order they were set: 0 gives the first, a format the
// one after it; 0 at the end, with the last error 0.
UINT EnumClipboardFormats(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();

namespace platform::shell {

// The desktop's clipboard, for text. When the clipboard is opened and the
// desktop holds a text other than the one last exchanged, that text replaces
// every format (so does asking what is there while it is closed); when it is
// closed after CF_UNICODETEXT was set, the text goes to the desktop.
class DesktopClipboard {
public:
    virtual ~DesktopClipboard() = default;
    virtual std::optional<std::u16string> ReadText() = 0;
    virtual void WriteText(const std::u16string& text) = 0;
};

// NULL: the clipboard stays within the process.
void SetDesktopClipboard(DesktopClipboard* desktop);

} // namespace platform::shell
