/*
 * Reads and writes single values, each through a key object that opens the section's key and
 * closes it on every way out. Reads check the stored type and size before they accept a value, so
 * one of another kind counts as missing. The three setters share one helper, which creates the
 * section's key when needed.
 */
#include "app/Registry.h"

#include "platform/registry/registry.h"

namespace {

CString SectionPath(LPCTSTR section) {
    CString path;
    path.Format(u"Software\\Corvessa\\Brisvane\\%s", section);
    return path;
}

// Opens the section's key, for reading or (creating it) for writing, and
// closes it again when the scope ends.
class SectionKey {
public:
    // Writing creates missing keys along the path; reading creates nothing, so a section never
    // saved simply fails to open.
    SectionKey(LPCTSTR section, bool write) {
        LONG status = write ? RegCreateKeyEx(HKEY_CURRENT_USER, SectionPath(section), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &m_key, nullptr)
                            : RegOpenKeyEx(HKEY_CURRENT_USER, SectionPath(section), 0, KEY_READ, &m_key);
        // Null is the one sign of failure that both the destructor and the bool test rely on.
        if (status != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~SectionKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would close the same handle a second time.
    SectionKey(const SectionKey&) = delete;
    SectionKey& operator=(const SectionKey&) = delete;

    explicit operator bool() const { return m_key != nullptr; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The size is in bytes. FALSE means that either the key could not be opened or the value could not
// be written.
BOOL SetValue(LPCTSTR section, LPCTSTR key, DWORD type, const BYTE* data, DWORD size) {
    SectionKey sectionKey(section, true);
    return sectionKey && RegSetValueEx(sectionKey.get(), key, 0, type, data, size) == ERROR_SUCCESS;
}

} // namespace

DWORD CRegistry::GetDword(LPCTSTR section, LPCTSTR key, DWORD defaultValue) {
    SectionKey sectionKey(section, false);
    if (!sectionKey)
        return defaultValue;
    DWORD type = 0, value = 0, size = sizeof value;
    // The size goes in as the room available and comes back as the bytes stored. A longer value
    // makes the query fail, a shorter one fails the size test.
    if (RegQueryValueEx(sectionKey.get(), key, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return defaultValue;
    return value;
}

CString CRegistry::GetString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue) {
    CString text(defaultValue);
    SectionKey sectionKey(section, false);
    if (!sectionKey)
        return text;
    DWORD type = 0, size = 0;
    // This first query fetches only the type and size. A single byte cannot hold even the
    // terminating null.
    if (RegQueryValueEx(sectionKey.get(), key, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ || size <= 1)
        return text;
    // Rounded up so that an odd size still fits: 7 bytes get 4 units.
    std::u16string buffer((size + 1) / 2, u'\0');
    // The value may change between the two queries, so type and size are tested again. One that
    // has grown no longer fits, and the default is returned.
    if (RegQueryValueEx(sectionKey.get(), key, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                        &size) != ERROR_SUCCESS ||
        type != REG_SZ || size <= 1)
        return text;
    // The last unit is the terminating null; an embedded one ends the text too.
    buffer.resize(size / 2 - 1);
    if (size_t end = buffer.find(u'\0'); end != std::u16string::npos)
        buffer.resize(end);
    return CString(std::move(buffer));
}

BOOL CRegistry::GetBinary(LPCTSTR section, LPCTSTR key, std::vector<BYTE>& data) {
    SectionKey sectionKey(section, false);
    if (!sectionKey)
        return FALSE;
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(sectionKey.get(), key, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY)
        return FALSE;
    // Sized from the first query; the resize after the second one trims the data if the value has
    // shrunk meanwhile.
    data.resize(size);
    if (RegQueryValueEx(sectionKey.get(), key, nullptr, &type, data.data(), &size) != ERROR_SUCCESS ||
        type != REG_BINARY)
        return FALSE;
    data.resize(size);
    return TRUE;
}

BOOL CRegistry::SetDword(LPCTSTR section, LPCTSTR key, DWORD value) {
    return SetValue(section, key, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The stored size includes the terminating null: "abc" takes 8 bytes. An empty text takes 2, which
// GetString accepts as a stored empty text and does not replace by the default.
BOOL CRegistry::SetString(LPCTSTR section, LPCTSTR key, LPCTSTR value) {
    CString text(value);
    return SetValue(section, key, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                    static_cast<DWORD>((text.GetLength() + 1) * sizeof(TCHAR)));
}

BOOL CRegistry::SetBinary(LPCTSTR section, LPCTSTR key, const BYTE* data, DWORD size) {
    return SetValue(section, key, REG_BINARY, data, size);
}
