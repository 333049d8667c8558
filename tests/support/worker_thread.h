// Runs a function on a thread started through the platform layer. The object
// is not auto-deleted; its destructor waits for the thread to end.
#pragma once

#include <functional>
#include <utility>

#include "platform/core/sync.h"
#include "platform/core/thread.h"

namespace testsupport {

class WorkerThread final : public CWinThread {
public:
    explicit WorkerThread(std::function<UINT()> body) : m_body(std::move(body)) {
        m_bAutoDelete = FALSE;
        CreateThread();
    }
    ~WorkerThread() override { WaitForSingleObject(m_hThread, INFINITE); }

    BOOL InitInstance() override { return TRUE; }
    int Run() override { return static_cast<int>(m_body()); }

private:
    std::function<UINT()> m_body;
};

} // namespace testsupport
