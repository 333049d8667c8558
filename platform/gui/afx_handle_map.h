// The class library's maps from handles to wrapper objects: permanent ones,
// registered by the objects that own their handle, and temporary ones made
// for handles nobody wraps, which the thread frees when its messages run dry.
// Internal to the user-interface layer.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/gui/message_queue.h"
#include "platform/gui/window.h"

namespace platform::afx {

template <class Handle, class Object> class HandleMap {
public:
    void Add(Handle h, Object* o) {
        std::lock_guard guard(m_lock);
        m_permanent[h] = o;
    }
    void Remove(Handle h, Object* o) {
        std::lock_guard guard(m_lock);
        auto it = m_permanent.find(h);
        if (it != m_permanent.end() && it->second == o)
            m_permanent.erase(it);
    }
    Object* Permanent(Handle h) const {
        std::lock_guard guard(m_lock);
        auto it = m_permanent.find(h);
        return it == m_permanent.end() ? nullptr : it->second;
    }
    // The permanent wrapper, or a temporary one made by make(h), which must
    // set the handle without registering it.
    template <class Make> Object* FromHandle(Handle h, Make make) {
        if (!h)
            return nullptr;
        if (Object* o = Permanent(h))
            return o;
        auto& temps = Temporaries();
        auto it = temps.find(h);
        if (it == temps.end())
            it = temps.emplace(h, make(h)).first;
        return it->second.get();
    }
    // Frees the temporaries outside any message handler; release(o) takes the
    // handle away first so that nothing is deleted but the wrapper.
    template <class Release> void FreeTemporaries(Release release) {
        if (gui::DispatchDepth() > 0)
            return;
        auto& temps = Temporaries();
        for (auto& [h, o] : temps)
            release(*o);
        temps.clear();
    }

private:
    std::unordered_map<Handle, std::unique_ptr<Object>>& Temporaries() {
        thread_local std::unordered_map<Handle, std::unique_ptr<Object>> temps;
        return temps;
    }
    mutable std::mutex m_lock;
    std::unordered_map<Handle, Object*> m_permanent;
};

} // namespace platform::afx
