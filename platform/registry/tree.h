// The registry's keys and values in memory.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace platform::registry {

struct Value {
    std::u16string name;
    std::u16string folded;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Names of keys and values compare without case; the case they were created
// with is kept.
std::u16string FoldName(std::u16string_view name);

struct Key {
    std::u16string name;
    std::map<std::u16string, std::shared_ptr<Key>> children; // by folded name
    std::vector<Value> values;                               // in the order first set
    FILETIME lastWrite;
    bool deleted = false; // cut from the tree; open handles see ERROR_KEY_DELETED

    std::shared_ptr<Key> FindChild(std::u16string_view childName) const;
    // The child of that name, created when missing (created tells which).
    std::shared_ptr<Key> GetOrAddChild(std::u16string_view childName, bool* created);
    // Cuts the child and everything below it from the tree; false when absent.
    bool RemoveChild(std::u16string_view childName);

    Value* FindValue(std::u16string_view valueName);
    std::vector<Value>::iterator ValueAt(std::u16string_view valueName);
    void SetValue(std::u16string_view valueName, DWORD type, std::vector<BYTE> data);
    bool RemoveValue(std::u16string_view valueName);
};

enum Hive { kClassesRoot, kCurrentUser, kLocalMachine, kHiveCount };

// The names the store file gives the roots ("HKEY_CURRENT_USER", ...).
extern const char* const kHiveNames[kHiveCount];

struct Tree {
    std::shared_ptr<Key> hives[kHiveCount];
    Tree();
};

// The current time as a key's last write.
FILETIME NowFileTime();

} // namespace platform::registry
