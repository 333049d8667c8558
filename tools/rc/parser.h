// Reads the resource statements of a preprocessed script: DIALOG/DIALOGEX,
// MENU/MENUEX, ACCELERATORS, STRINGTABLE, ICON, BITMAP, TOOLBAR and
// VERSIONINFO, in the usual resource-script syntax.
#pragma once

#include <functional>
#include <vector>

#include "tools/rc/constants.h"
#include "tools/rc/script.h"
#include "tools/rc/tokens.h"

namespace rc {

// Finds a file that a statement at `where` names (an icon or bitmap); empty
// when there is none.
using FileFinder = std::function<std::filesystem::path(const std::string& name, const Location& where)>;

// Adds what the tokens define to the script; throws CompileError.
void ParseScript(const std::vector<Token>& tokens, const Constants& constants, const FileFinder& findFile,
                 Script& script);

} // namespace rc
