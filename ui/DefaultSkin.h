// The skin the program comes with: "QuillaneSkin_Green.xml" and its picture.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/types.h"

// The name of the default skin's file in the skin folder.
inline constexpr const TCHAR* kDefaultSkinFile = u"QuillaneSkin_Green.xml";

// Writes whichever of the default skin's two files the skin folder (ending in
// a backslash) lacks; FALSE when one could not be written.
BOOL InstallDefaultSkin(const CString& strFolder);
