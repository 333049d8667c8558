// The main window: a frame of the window class "AfxBrisvane" (what a second
// start looks for), titled from the frame resources, that closes through its
// Exit command and the title bar's OK button, with the menu bar of its
// resources, and opens the file a second start hands over. Its child view and
// the rest of its commands come with the views.
#pragma once

#include "platform/gui/afx_frame.h"

class CMainFrame : public CFrameWnd {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    // The command line of a second start: opens the file it names.
    afx_msg BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);
    afx_msg void OnDestroy();
    // A finished feed-directory answer: imported as a search result.
    afx_msg LRESULT OnImportSearchResult(WPARAM wParam, LPARAM lParam);
    // Saves what changed, then closes the frame; the application's shut-down
    // follows.
    afx_msg void OnExit();
    // No view shows log lines yet: each is taken and dropped.
    afx_msg LRESULT OnLogLine(WPARAM wParam, LPARAM lParam);
    // The fetch pump asks for the feeds whose reload is due to be queued.
    afx_msg LRESULT OnQueueDueFeeds(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
