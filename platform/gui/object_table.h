// A table from handle values to shared objects. Values grow and are never
// reused, so a stale handle reaches nothing. Internal to the user-interface
// layer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform::gui {

template <class T> class ObjectTable {
public:
    explicit ObjectTable(std::uintptr_t first) : m_next(first) {}

    void* Add(std::shared_ptr<T> object) {
        std::lock_guard guard(m_lock);
        std::uintptr_t value = m_next;
        m_next += 4;
        m_objects.emplace(value, std::move(object));
        return reinterpret_cast<void*>(value);
    }

    std::shared_ptr<T> Find(const void* handle) const {
        std::lock_guard guard(m_lock);
        auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == m_objects.end() ? nullptr : it->second;
    }

    // Removes the object unless keep(object) holds; FALSE when nothing went.
    template <class Keep> bool Remove(const void* handle, Keep keep) {
        std::lock_guard guard(m_lock);
        auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == m_objects.end() || keep(*it->second))
            return false;
        m_objects.erase(it);
        return true;
    }

    template <class Pred> size_t CountIf(Pred pred) const {
        std::lock_guard guard(m_lock);
        return static_cast<size_t>(std::count_if(m_objects.begin(), m_objects.end(),
                                                 [&](const auto& e) { return pred(*e.second); }));
    }

private:
    mutable std::mutex m_lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<T>> m_objects;
    std::uintptr_t m_next;
};

} // namespace platform::gui
