// Accelerator tables from the resources. The window system's
// TranslateAccelerator finds a keyboard message's command here and sends it.
#pragma once

#include <optional>

#include "platform/gui/gui_types.h"
#include "platform/gui/resource_data.h"

// The handle of accelerator table `name` (a MAKEINTRESOURCE id or "#id");
// NULL with ERROR_RESOURCE_NAME_NOT_FOUND when there is none. Resource tables
// live for the whole run, so the handle needs no freeing.
HACCEL LoadAccelerators(HINSTANCE instance, LPCTSTR name);

namespace platform::res {

// The entries behind a handle; empty for a handle that is none.
std::span<const ACCEL> AcceleratorEntries(HACCEL table);

// The command of the first entry that the keyboard message stands for, given
// which of FSHIFT, FCONTROL and FALT are held. A virtual-key entry matches
// WM_KEYDOWN or WM_SYSKEYDOWN of its key with exactly its modifiers; a
// character entry matches WM_CHAR or WM_SYSCHAR of its character (which
// already carries shift and control) when ALT is held as it says.
std::optional<WORD> MatchAccelerator(HACCEL table, const MSG& message, BYTE heldModifiers);

} // namespace platform::res
