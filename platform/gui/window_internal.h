// Entry points that the files of the window system call on each other.
#pragma once

#include "platform/gui/gui_types.h"

namespace platform::gui {

class ThreadQueue;
struct Window;

// Calls the window's current procedure on this thread; 0 when it is gone.
LRESULT CallWindowOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// WM_PAINT for the first window of the queue (parents before children) that is
// shown and has something to paint. A window whose frame alone needs painting
// gets WM_NCPAINT here and is passed over.
bool FindPaintMessage(ThreadQueue& queue, HWND filter, UINT first, UINT last, MSG* out);

// Destroys every window that the queue's thread created (the thread is ending).
void DestroyWindowsOf(ThreadQueue* queue);

// WM_SIZE (client size) and WM_MOVE (client origin in the parent) as asked.
void SendSizeAndMove(HWND hwnd, bool move, bool size);

// Invalidates a window and, when asked, every shown descendant entirely.
// The lock must be held.
void InvalidateWhole(Window* w, bool erase, bool descendants);

// Makes a top-level window (or the one holding hwnd) the active one, with
// WM_ACTIVATE(how); unless takeFocus is false, the window takes the focus
// when it is not already inside it. Returns the window active before.
HWND ActivateWindow(HWND hwnd, WORD how, bool takeFocus);

// The last pointer position on the screen.
POINT CursorPosition();

// Registers the platform's control classes (BUTTON, EDIT, ...) the first
// time a class is looked up.
void RegisterSystemClasses();

// The stylus is down: its release is not delivered (it ended a gesture).
// FALSE when the stylus is already up.
bool SwallowPointerRelease();

} // namespace platform::gui
