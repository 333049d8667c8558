/*
 * Keeps one clipboard for the whole process behind a mutex: an ordered list of formats with their
 * blocks, a table of registered names and an optional link to the desktop's text. Opening stores
 * the calling thread's id and takes in new desktop text; closing sends out text that was set
 * meanwhile and resets the id. The mutex is held for one call at a time, while the open state
 * lasts between calls, so the two are checked separately. The desktop object is called with the
 * mutex held and must not call back into these functions, as the mutex is not recursive.
 */
#include "platform/shell/clipboard.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/localmem.h"

namespace {

constexpr UINT kFirstRegisteredFormat = 0xC000;

struct Entry {
    UINT format = 0;
    HANDLE data = nullptr;
};

struct Clipboard {
    std::mutex lock;
    std::thread::id openBy;     // the default id: not open
    std::vector<Entry> entries; // in the order set
    std::vector<CString> names; // registered format names, format kFirstRegisteredFormat + index
    platform::shell::DesktopClipboard* desktop = nullptr;
    // Stops the program's own text from coming back as news. After "ab" and a private format are
    // set and the clipboard closed, the next open reads "ab", finds it equal and leaves both
    // entries alone.
    std::optional<std::u16string> lastExchanged; // the text last read from or written to the desktop
    bool textChanged = false;                    // CF_UNICODETEXT set while open

    // What is on the clipboard when the program ends is freed with it.
    ~Clipboard() { Clear(); }

    bool OpenHere() const { return openBy == std::this_thread::get_id(); }

    void Clear() {
        for (Entry& entry : entries)
            LocalFree(entry.data);
        entries.clear();
    }

    void Set(UINT format, HANDLE data) {
        auto it =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.format == format; });
        // A replaced format keeps its place in the enumeration order. Setting the same block again
        // must not free it, since the entry would then point to freed memory.
        if (it == entries.end()) {
            entries.push_back({format, data});
        } else if (it->data != data) {
            LocalFree(it->data);
            it->data = data;
        }
    }

    const Entry* Find(UINT format) const {
        auto it =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.format == format; });
        // Points into the vector, so it is good only until the entries next change.
        return it == entries.end() ? nullptr : &*it;
    }

    // A text the desktop holds that was not exchanged yet replaces everything.
    void TakeDesktopText() {
        if (!desktop)
            return;
        std::optional<std::u16string> text = desktop->ReadText();
        if (!text || text == lastExchanged)
            return;
        // The block is allocated before anything is dropped: if that fails, the old entries and
        // lastExchanged stay, and the next call tries again. The extra character is the null; "ab"
        // takes 3 characters.
        auto* block = static_cast<TCHAR*>(LocalAlloc(LMEM_FIXED, (text->size() + 1) * sizeof(TCHAR)));
        if (!block)
            return;
        std::memcpy(block, text->c_str(), (text->size() + 1) * sizeof(TCHAR));
        Clear();
        entries.push_back({CF_UNICODETEXT, block});
        lastExchanged = std::move(text);
    }

    void GiveDesktopText() {
        // There may be no text even after one was set, when the clipboard was emptied again before
        // closing; the desktop then keeps what it has.
        const Entry* text = Find(CF_UNICODETEXT);
        if (!desktop || !text)
            return;
        // Reads up to the first null, so a CF_UNICODETEXT block has to be null-terminated.
        lastExchanged = std::u16string(static_cast<const TCHAR*>(text->data));
        desktop->WriteText(*lastExchanged);
    }
};

Clipboard& TheClipboard() {
    static Clipboard clipboard;
    return clipboard;
}

// Holds the lock for a call that needs the clipboard open on this thread.
class OpenedClipboard {
public:
    // The members are initialised in the order they are declared: the reference first, then the
    // guard that locks through it. The check of the opening thread therefore runs under the lock.
    OpenedClipboard() : m_clipboard(TheClipboard()), m_guard(m_clipboard.lock) {
        if (!m_clipboard.OpenHere())
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    }
    explicit operator bool() const { return m_clipboard.OpenHere(); }
    Clipboard* operator->() { return &m_clipboard; }

private:
    Clipboard& m_clipboard;
    std::lock_guard<std::mutex> m_guard;
};

} // namespace

BOOL OpenClipboard(HWND /*owner*/) {
    Clipboard& clipboard = TheClipboard();
    std::lock_guard guard(clipboard.lock);
    if (clipboard.openBy != std::thread::id() && !clipboard.OpenHere()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Opens are not counted: one CloseClipboard ends it, however often this thread opened it.
    clipboard.openBy = std::this_thread::get_id();
    clipboard.textChanged = false;
    clipboard.TakeDesktopText();
    return TRUE;
}

BOOL CloseClipboard() {
    OpenedClipboard clipboard;
    if (!clipboard)
        return FALSE;
    if (clipboard->textChanged)
        clipboard->GiveDesktopText();
    clipboard->openBy = std::thread::id();
    return TRUE;
}

BOOL EmptyClipboard() {
    OpenedClipboard clipboard;
    if (!clipboard)
        return FALSE;
    clipboard->Clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    OpenedClipboard clipboard;
    if (!clipboard)
        return nullptr;
    // Format 0 cannot be stored because EnumClipboardFormats uses it for both the start and the
    // end. On this failure the block stays the caller's.
    if (!data || format == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    clipboard->Set(format, data);
    if (format == CF_UNICODETEXT)
        clipboard->textChanged = true;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    OpenedClipboard clipboard;
    if (!clipboard)
        return nullptr;
    const Entry* entry = clipboard->Find(format);
    return entry ? entry->data : nullptr;
}

UINT RegisterClipboardFormat(LPCTSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Clipboard& clipboard = TheClipboard();
    std::lock_guard guard(clipboard.lock);
    auto it = std::find_if(clipboard.names.begin(), clipboard.names.end(),
                           [&](const CString& known) { return known.CompareNoCase(name) == 0; });
    // A format number is the name's index, so names are only appended. The third name registered
    // gets 0xC002, and a later spelling in other case gets the same number.
    if (it == clipboard.names.end())
        it = clipboard.names.insert(it, CString(name));
    return kFirstRegisteredFormat + static_cast<UINT>(it - clipboard.names.begin());
}

int GetClipboardFormatName(UINT format, LPTSTR name, int maxCount) {
    if (!name || maxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    name[0] = 0;
    Clipboard& clipboard = TheClipboard();
    std::lock_guard guard(clipboard.lock);
    // The lower bound is tested first, as the unsigned subtraction would wrap for smaller formats.
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= clipboard.names.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const CString& known = clipboard.names[format - kFirstRegisteredFormat];
    // One place is kept for the null: a five-letter name with maxCount 4 gives three letters and
    // returns 3.
    int count = std::min(known.GetLength(), maxCount - 1);
    std::copy_n(known.GetString(), count, name);
    name[count] = 0;
    return count;
}

UINT EnumClipboardFormats(UINT format) {
    OpenedClipboard clipboard;
    if (!clipboard)
        return 0;
    // Lets a caller tell the end of the list from a clipboard that is not open, as both return 0.
    SetLastError(ERROR_SUCCESS);
    const auto& entries = clipboard->entries;
    auto it = entries.begin();
    if (format != 0) {
        it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.format == format; });
        if (it != entries.end())
            ++it;
    }
    return it == entries.end() ? 0 : it->format;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Clipboard& clipboard = TheClipboard();
    std::lock_guard guard(clipboard.lock);
    // Desktop text is taken only while no thread has the clipboard open, since taking it frees
    // blocks whose handles that thread may still be using.
    if (clipboard.openBy == std::thread::id())
        clipboard.TakeDesktopText();
    return clipboard.Find(format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
    Clipboard& clipboard = TheClipboard();
    std::lock_guard guard(clipboard.lock);
    if (clipboard.openBy == std::thread::id())
        clipboard.TakeDesktopText();
    return static_cast<int>(clipboard.entries.size());
}

namespace platform::shell {

void SetDesktopClipboard(DesktopClipboard* desktop) {
    Clipboard& clipboard = TheClipboard();
    std::lock_guard guard(clipboard.lock);
    clipboard.desktop = desktop;
    // With nothing remembered, whatever text the new desktop object holds is taken in next time.
    clipboard.lastExchanged.reset();
}

} // namespace platform::shell
