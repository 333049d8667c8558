// The ".torrent" and ".opml" file types under the classes root, pointing at
// the program.
#include "app/BrisvaneApp.h"
#include "platform/fs/module.h"
#include "platform/registry/registry.h"

namespace {

// Creates the key; with a text, also sets its default value to it.
void SetClassesRootValue(LPCTSTR keyPath, LPCTSTR text) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (text)
        RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                      static_cast<DWORD>((CString(text).GetLength() + 1) * sizeof(TCHAR)));
    RegCloseKey(key);
}

// The key's default value when it can be read into MAX_PATH units and is
// not empty.
BOOL GetClassesRootValue(LPCTSTR keyPath, CString& value) {
    value.Empty();
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    TCHAR buffer[MAX_PATH] = {};
    DWORD type = 0, size = sizeof buffer;
    LONG status = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    buffer[MAX_PATH - 1] = 0;
    value = buffer;
    return !value.IsEmpty();
}

struct FileType {
    LPCTSTR extension;   // ".torrent"
    LPCTSTR name;        // "torrentfile"
    LPCTSTR description; // "Torrent File"
};

// Whether the extension is missing, names another type, or opens with
// another program. A command that cannot be read is no reason by itself.
bool NeedsWriting(const FileType& type, const CString& quotedPath, bool& extensionMissing) {
    CString value;
    extensionMissing = !GetClassesRootValue(type.extension, value);
    if (extensionMissing || value != type.name)
        return true;
    CString command;
    return GetClassesRootValue(CString(type.name) + u"\\shell\\Open\\command", command) &&
           command.Find(quotedPath) != 0;
}

void WriteFileType(const FileType& type, const CString& openCommand, const CString& iconText) {
    CString name(type.name);
    SetClassesRootValue(type.extension, type.name);
    SetClassesRootValue(name, type.description);
    SetClassesRootValue(name + u"\\shell", nullptr);
    SetClassesRootValue(name + u"\\shell\\Open", nullptr);
    SetClassesRootValue(name + u"\\shell\\Open\\command", openCommand);
    SetClassesRootValue(name + u"\\DefaultIcon", iconText);
}

} // namespace

BOOL CBrisvaneApp::RegisterShellFileTypes() {
    TCHAR module[MAX_PATH] = {};
    GetModuleFileName(nullptr, module, MAX_PATH);
    CString quotedPath = CString(u"\"") + module + u"\"";
    CString openCommand = quotedPath + u" \"%1\"";
    CString iconText;
    iconText.Format(u"%s,-%u", module, 128u);

    const FileType torrent{u".torrent", u"torrentfile", u"Torrent File"};
    const FileType opml{u".opml", u"opmlfile", u"Channel List File"};
    bool missing = false;
    bool torrentWritten = NeedsWriting(torrent, quotedPath, missing);
    if (torrentWritten)
        WriteFileType(torrent, openCommand, iconText);
    // A missing ".opml" is written only along with the torrent type.
    bool opmlWritten = NeedsWriting(opml, quotedPath, missing) && (!missing || torrentWritten);
    if (opmlWritten)
        WriteFileType(opml, openCommand, iconText);
    return torrentWritten || opmlWritten;
}
