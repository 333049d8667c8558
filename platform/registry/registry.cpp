/*
 * Answers the registry calls on a tree of keys held in memory. A call makes a Session, which takes
 * the store's lock and follows the device root, then resolves the handle to a Key, walks or edits
 * the tree from there and fills the caller's buffers while the lock is still held. Changes made
 * through an open handle, and newly created keys, are written to the file when the handle is
 * closed; changes reported for a predefined root are written at once.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/registry/store.h"

using platform::registry::Key;
using platform::registry::Session;
using platform::registry::Value;

namespace {

// Counted in UTF-16 units without the null; a name of exactly 255 still passes.
constexpr size_t kMaxKeyNameLength = 255;

// A null name becomes the empty one, which stands for the key itself in a path and for the default
// value in a value call. The view points into the caller's string and copies nothing.
std::u16string_view NameOf(LPCWSTR name) { return name ? std::u16string_view(name) : std::u16string_view(); }

// The names of a sub-key path; an error for an empty name inside it or one
// longer than the device allows.
std::optional<std::vector<std::u16string_view>> SplitSubKey(LPCWSTR subKey, LONG* error) {
    std::vector<std::u16string_view> names;
    std::u16string_view path = NameOf(subKey);
    // Takes off one separator only: "A\B\" gives A and B, while "\" alone gives no names and so
    // means the key itself.
    if (!path.empty() && path.back() == u'\\')
        path.remove_suffix(1);
    while (!path.empty()) {
        size_t slash = path.find(u'\\');
        std::u16string_view name = path.substr(0, slash);
        // A leading or doubled separator shows up as an empty name: in "A\\B" the rest after A is
        // "\B", which starts with one.
        if (name.empty()) {
            *error = ERROR_BAD_PATHNAME;
            return std::nullopt;
        }
        if (name.size() > kMaxKeyNameLength) {
            *error = ERROR_INVALID_PARAMETER;
            return std::nullopt;
        }
        names.push_back(name);
        path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
        // An empty rest would end the loop as if the path were complete, so "A\\", already cut to
        // "A\" above, has to be refused here.
        if (slash != std::u16string_view::npos && path.empty()) {
            *error = ERROR_BAD_PATHNAME;
            return std::nullopt;
        }
    }
    return names;
}

// Copies data into a caller's buffer by the platform's rules: a null buffer
// asks for the size alone, a short one gets ERROR_MORE_DATA and the size.
LONG AnswerData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    if (type)
        *type = value.type;
    DWORD needed = static_cast<DWORD>(value.data.size());
    if (!size)
        return ERROR_SUCCESS;
    // The room is read before the same variable takes the needed size. With 4 bytes of room for a
    // 10-byte value the size becomes 10, no data are copied and the caller can try again with a
    // larger buffer.
    DWORD room = *size;
    *size = needed;
    if (!data)
        return ERROR_SUCCESS;
    if (room < needed)
        return ERROR_MORE_DATA;
    std::copy(value.data.begin(), value.data.end(), data);
    return ERROR_SUCCESS;
}

// Copies a name with its null into a buffer of capacity characters (counted
// with the null); on success the count becomes the length without it.
LONG AnswerName(std::u16string_view text, LPWSTR name, LPDWORD capacity) {
    if (!name || !capacity)
        return ERROR_INVALID_PARAMETER;
    // The null needs room too: "Run" needs a capacity of 4 and answers 3. When it does not fit,
    // the capacity is left as it was, unlike the size in AnswerData.
    if (*capacity < text.size() + 1)
        return ERROR_MORE_DATA;
    std::copy(text.begin(), text.end(), name);
    name[text.size()] = 0;
    *capacity = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

// Walks down from the key one name at a time, adding missing children if create is set. The result
// is cleared before the first step that can fail, so a later error leaves a null handle.
LONG OpenOrCreate(HKEY key, LPCWSTR subKey, bool create, PHKEY result, LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Session session;
    LONG error = ERROR_SUCCESS;
    auto names = SplitSubKey(subKey, &error);
    if (!names)
        return error;
    std::shared_ptr<Key> at = session.Resolve(key, &error);
    if (!at)
        return error;
    // Nothing exists below a key that was just added, so after the loop this speaks for the last
    // key. With no names it stays false and the caller gets another handle on the key itself.
    bool created = false;
    for (std::u16string_view name : *names) {
        at = create ? at->GetOrAddChild(name, &created) : at->FindChild(name);
        if (!at)
            return ERROR_FILE_NOT_FOUND;
    }
    // A created key is also passed to Open as changed, so closing its handle writes it even if no
    // value was ever set.
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = session.Open(std::move(at), created);
    return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*keyClass*/, DWORD /*options*/,
                    REGSAM /*access*/, LPSECURITY_ATTRIBUTES /*security*/, PHKEY result,
                    LPDWORD disposition) {
    return OpenOrCreate(key, subKey, true, result, disposition);
}

LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM /*access*/, PHKEY result) {
    return OpenOrCreate(key, subKey, false, result, nullptr);
}

// Goes straight to Close without Resolve, so a handle on a deleted key or from an earlier device
// root can still be closed.
LONG RegCloseKey(HKEY key) {
    Session session;
    return session.Close(key);
}

// The key is only checked to be valid; the flush covers the whole store and waits for storage.
LONG RegFlushKey(HKEY key) {
    Session session;
    LONG error = ERROR_SUCCESS;
    if (!session.Resolve(key, &error))
        return error;
    return session.Flush();
}

LONG RegDeleteKey(HKEY key, LPCWSTR subKey) {
    Session session;
    LONG error = ERROR_SUCCESS;
    auto names = SplitSubKey(subKey, &error);
    if (!names)
        return error;
    if (names->empty())
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Key> parent = session.Resolve(key, &error);
    for (size_t i = 0; parent && i + 1 < names->size(); ++i)
        parent = parent->FindChild((*names)[i]);
    // The error is still ERROR_SUCCESS when the handle was good but a name on the way to the
    // parent was missing.
    if (!parent)
        return error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND;
    if (!parent->RemoveChild(names->back()))
        return ERROR_FILE_NOT_FOUND;
    session.Changed(key);
    return ERROR_SUCCESS;
}

// Null data with size 0 stores an empty value. The answer tells that the tree was changed, not
// that the file was written.
LONG RegSetValueEx(HKEY key, LPCWSTR name, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size > 0)
        return ERROR_INVALID_PARAMETER;
    Session session;
    LONG error = ERROR_SUCCESS;
    std::shared_ptr<Key> at = session.Resolve(key, &error);
    if (!at)
        return error;
    at->SetValue(NameOf(name), type, std::vector<BYTE>(data, data + size));
    session.Changed(key);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCWSTR name, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD size) {
    Session session;
    LONG error = ERROR_SUCCESS;
    std::shared_ptr<Key> at = session.Resolve(key, &error);
    if (!at)
        return error;
    // This may set a value on the clock's key, so it has to run before FindValue hands out a
    // pointer into the values.
    session.BeforeRead(*at);
    const Value* value = at->FindValue(NameOf(name));
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    return AnswerData(*value, type, data, size);
}

// A missing name returns before Changed, so it causes no write.
LONG RegDeleteValue(HKEY key, LPCWSTR name) {
    Session session;
    LONG error = ERROR_SUCCESS;
    std::shared_ptr<Key> at = session.Resolve(key, &error);
    if (!at)
        return error;
    if (!at->RemoveValue(NameOf(name)))
        return ERROR_FILE_NOT_FOUND;
    session.Changed(key);
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD /*reserved*/, LPDWORD type,
                  LPBYTE data, LPDWORD size) {
    Session session;
    LONG error = ERROR_SUCCESS;
    std::shared_ptr<Key> at = session.Resolve(key, &error);
    if (!at)
        return error;
    // Must come before the index is checked, as it may add a value to the key.
    session.BeforeRead(*at);
    if (index >= at->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = at->values[index];
    // The name goes out first, so name and nameLength are already filled if the data then turn out
    // not to fit.
    if (LONG nameError = AnswerName(value.name, name, nameLength); nameError != ERROR_SUCCESS)
        return nameError;
    return AnswerData(value, type, data, size);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD /*reserved*/,
                  LPWSTR keyClass, LPDWORD classLength, PFILETIME lastWrite) {
    Session session;
    LONG error = ERROR_SUCCESS;
    std::shared_ptr<Key> at = session.Resolve(key, &error);
    if (!at)
        return error;
    if (index >= at->children.size())
        return ERROR_NO_MORE_ITEMS;
    // The index counts through the children as they are now; deleting a key between two calls
    // shifts those after it.
    const Key& child = *std::next(at->children.begin(), index)->second;
    if (LONG nameError = AnswerName(child.name, name, nameLength); nameError != ERROR_SUCCESS)
        return nameError;
    // Keys carry no class.
    if (keyClass && classLength && *classLength > 0)
        keyClass[0] = 0;
    if (classLength)
        *classLength = 0;
    if (lastWrite)
        *lastWrite = child.lastWrite;
    return ERROR_SUCCESS;
}
