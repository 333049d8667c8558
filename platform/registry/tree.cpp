/*
 * Keeps the registry in memory as a tree of keys held by shared pointers, where children and
 * values are matched by folded name. Children sit in a map sorted by that name, values in a vector
 * searched from the front. A change to a key's own children or values stamps that key's last
 * write, not its ancestors'. Nothing here takes a lock, so callers must keep concurrent use apart.
 */
#include "platform/registry/tree.h"

#include <algorithm>
#include <chrono>

#include "platform/core/chars.h"
#include "platform/core/filetime.h"

namespace platform::registry {
namespace {

// Walks the whole subtree, because a shared pointer held elsewhere keeps a cut key alive and this
// flag is what tells its holder.
void MarkDeleted(Key& key) {
    key.deleted = true;
    for (auto& [folded, child] : key.children)
        MarkDeleted(*child);
}

} // namespace

const char* const kHiveNames[kHiveCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

std::u16string FoldName(std::u16string_view name) {
    std::u16string folded(name);
    for (auto& c : folded)
        c = ToLowerUnit(c);
    return folded;
}

FILETIME NowFileTime() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return FileTimeFromUnixNanos(ns);
}

std::shared_ptr<Key> Key::FindChild(std::u16string_view childName) const {
    auto it = children.find(FoldName(childName));
    return it == children.end() ? nullptr : it->second;
}

std::shared_ptr<Key> Key::GetOrAddChild(std::u16string_view childName, bool* created) {
    // An existing entry is left untouched: after "General", asking for "GENERAL" gives the same
    // key, still named "General". A new entry starts as a null pointer and is filled at once.
    auto [it, inserted] = children.try_emplace(FoldName(childName));
    if (inserted) {
        it->second = std::make_shared<Key>();
        it->second->name = childName;
        it->second->lastWrite = NowFileTime();
        lastWrite = it->second->lastWrite;
    }
    if (created)
        *created = inserted;
    return it->second;
}

bool Key::RemoveChild(std::u16string_view childName) {
    auto it = children.find(FoldName(childName));
    if (it == children.end())
        return false;
    // Marking comes before the erase, which ends the iterator and may free the child.
    MarkDeleted(*it->second);
    children.erase(it);
    lastWrite = NowFileTime();
    return true;
}

std::vector<Value>::iterator Key::ValueAt(std::u16string_view valueName) {
    std::u16string folded = FoldName(valueName);
    return std::find_if(values.begin(), values.end(), [&](const Value& v) { return v.folded == folded; });
}

Value* Key::FindValue(std::u16string_view valueName) {
    auto it = ValueAt(valueName);
    return it == values.end() ? nullptr : &*it;
}

void Key::SetValue(std::u16string_view valueName, DWORD type, std::vector<BYTE> data) {
    Value* value = FindValue(valueName);
    if (!value) {
        // A new value goes to the end; setting an existing one keeps its place and first spelling.
        values.push_back(Value{std::u16string(valueName), FoldName(valueName), type, {}});
        value = &values.back();
    }
    value->type = type;
    value->data = std::move(data);
    lastWrite = NowFileTime();
}

bool Key::RemoveValue(std::u16string_view valueName) {
    auto it = ValueAt(valueName);
    if (it == values.end())
        return false;
    values.erase(it);
    lastWrite = NowFileTime();
    return true;
}

Tree::Tree() {
    for (int i = 0; i < kHiveCount; ++i) {
        hives[i] = std::make_shared<Key>();
        hives[i]->lastWrite = NowFileTime();
    }
}

} // namespace platform::registry
