// The program's private window messages, and the text that WM_LOG_LINE and
// WM_IMPORT_SEARCH_RESULT carry.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"

// wParam the message type, lParam the line (TextParam); the receiver
// takes the line with TakeTextParam.
constexpr UINT WM_LOG_LINE = 0x478;
constexpr UINT WM_SITEVIEW_UPDATE = 0x479;
constexpr UINT WM_CHILDVIEW_COMMAND = 0x47A;
// wParam and lParam as given to CBrisvaneApp::NotifyViews: 0 repaint with
// background erase, 1 refresh the current view (lParam a view that must be
// current, or 0 or -1 for any) and repaint, 2 repaint, 3 open again the feed
// the item view shows.
constexpr UINT WM_VIEW_REFRESH = 0x47B;
// Posted by the feed fetch pump while fetches are pending: the user-interface
// thread, which owns the feed tree, queues the feeds whose reload is due.
constexpr UINT WM_QUEUE_DUE_FEEDS = 0x47C;
// Posted by a finished download of a feed-directory answer: the
// user-interface thread, which owns the feed tree, imports the file. lParam
// the file's path (TextParam).
constexpr UINT WM_IMPORT_SEARCH_RESULT = 0x47D;

// A copy of the text on the heap, for a posted message.
inline LPARAM TextParam(const CString& text) { return reinterpret_cast<LPARAM>(new CString(text)); }
// The text of a posted message; its copy is freed.
inline CString TakeTextParam(LPARAM lParam) {
    CString* copy = reinterpret_cast<CString*>(lParam);
    CString text = std::move(*copy);
    delete copy;
    return text;
}
