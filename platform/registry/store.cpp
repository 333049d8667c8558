#include "platform/registry/store.h"

#include <cstdlib>
#include <unordered_map>

#include "platform/core/environment.h"
#include "platform/registry/clock.h"
#include "platform/registry/store_file.h"

namespace platform::registry {
namespace {

struct OpenKey {
    std::shared_ptr<Key> key;
    unsigned generation = 0; // of the device root it was opened under
    bool changed = false;
};

struct State {
    std::mutex lock;
    unsigned generation = 0; // of the device root whose store is loaded; 0 before the first call
    std::filesystem::path file;
    Tree tree;
    Key* clock = nullptr;
    bool dirty = false;
    bool unsynced = false; // written, but not yet known to have reached storage
    std::unordered_map<std::uintptr_t, OpenKey> handles;
    std::uintptr_t nextHandle = 0x1000;
};

// "<root>.registry" beside the device root folder.
std::filesystem::path StoreFileFor(std::filesystem::path root) {
    if (!root.has_filename())
        root = root.parent_path();
    root += ".registry";
    return root;
}

// Closing a changed key replaces the file atomically; a flush, a switch of the
// device root and the exit also wait until it has reached storage. So a
// settings save of many keys costs one sync, not one per key.
bool WriteState(State& state, bool durable = true) {
    if (!state.dirty && !(durable && state.unsynced))
        return true;
    if (!WriteStoreFile(state.file, FormatStore(state.tree), durable))
        return false;
    state.dirty = false;
    state.unsynced = !durable;
    return true;
}

// Never destroyed: registry calls stay valid during static destruction. The
// pending changes are written at exit.
State& TheState() {
    static State* state = [] {
        auto* s = new State;
        std::atexit([] {
            State& s = TheState();
            std::lock_guard guard(s.lock);
            WriteState(s);
        });
        return s;
    }();
    return *state;
}

void LoadState(State& state) {
    auto text = ReadStoreFile(state.file);
    state.tree = text ? ParseStore(*text) : Tree();
    state.dirty = false;
    state.unsynced = false;
    Key* key = state.tree.hives[kLocalMachine].get();
    for (std::u16string_view path = kClockKeyPath; key;) {
        size_t slash = path.find(u'\\');
        key = key->GetOrAddChild(path.substr(0, slash), nullptr).get();
        if (slash == std::u16string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    state.clock = key;
}

std::uintptr_t HandleValue(HKEY handle) { return reinterpret_cast<std::uintptr_t>(handle); }

int PredefinedHive(HKEY handle) {
    if (handle == HKEY_CLASSES_ROOT)
        return kClassesRoot;
    if (handle == HKEY_CURRENT_USER)
        return kCurrentUser;
    if (handle == HKEY_LOCAL_MACHINE)
        return kLocalMachine;
    return -1;
}

} // namespace

Session::Session() : m_lock(TheState().lock) {
    State& state = TheState();
    unsigned generation = DeviceRootGeneration();
    if (generation == state.generation)
        return;
    if (state.generation != 0)
        WriteState(state);
    state.file = StoreFileFor(DeviceRootDir());
    state.generation = generation;
    LoadState(state);
}

std::shared_ptr<Key> Session::Resolve(HKEY handle, LONG* error) {
    State& state = TheState();
    int hive = PredefinedHive(handle);
    if (hive >= 0)
        return state.tree.hives[hive];
    auto it = state.handles.find(HandleValue(handle));
    if (it == state.handles.end() || it->second.generation != state.generation) {
        *error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (it->second.key->deleted) {
        *error = ERROR_KEY_DELETED;
        return nullptr;
    }
    return it->second.key;
}

HKEY Session::Open(std::shared_ptr<Key> key, bool changed) {
    State& state = TheState();
    std::uintptr_t value = state.nextHandle;
    state.nextHandle += 4;
    state.handles.emplace(value, OpenKey{std::move(key), state.generation, changed});
    if (changed)
        state.dirty = true;
    return reinterpret_cast<HKEY>(value);
}

LONG Session::Close(HKEY handle) {
    State& state = TheState();
    if (PredefinedHive(handle) >= 0)
        return ERROR_SUCCESS;
    auto it = state.handles.find(HandleValue(handle));
    if (it == state.handles.end())
        return ERROR_INVALID_HANDLE;
    bool changed = it->second.changed && it->second.generation == state.generation;
    state.handles.erase(it);
    // A failed write stays pending for the next flush and the exit; the
    // handle is closed all the same.
    if (changed)
        WriteState(state, false);
    return ERROR_SUCCESS;
}

void Session::Changed(HKEY handle) {
    State& state = TheState();
    state.dirty = true;
    if (PredefinedHive(handle) >= 0)
        WriteState(state);
    else if (auto it = state.handles.find(HandleValue(handle)); it != state.handles.end())
        it->second.changed = true;
}

LONG Session::Flush() { return WriteState(TheState()) ? ERROR_SUCCESS : ERROR_WRITE_FAULT; }

void Session::BeforeRead(Key& key) {
    if (&key != TheState().clock)
        return;
    DWORD offset = static_cast<DWORD>(HostGmtOffsetMinutes());
    std::vector<BYTE> data(4);
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<BYTE>(offset >> (8 * i));
    key.SetValue(kGmtOffsetName, REG_DWORD, std::move(data));
}

} // namespace platform::registry
