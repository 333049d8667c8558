// What the network tests share: a fresh device for the log file, every log
// line written (debug lines too, without time stamps), and the sockets started.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <tuple>

#include "app/Options.h"
#include "platform/core/thread.h"
#include "platform/net/winsock.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_device.h"

namespace testnet {

// An address from its dotted text.
inline IN_ADDR Address(const char* dotted) {
    IN_ADDR address;
    address.s_addr = inet_addr(dotted);
    return address;
}

// Waits until the condition holds; false when it never does.
inline bool Eventually(const std::function<bool()>& condition, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Sleep(10);
    }
    return true;
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
        m_saved = {Options.General.bDebug, Options.General.bGenerateLog, Options.General.bShowTimeStamp,
                   Options.Connection.bILIP};
        Options.General.bDebug = TRUE;
        Options.General.bGenerateLog = TRUE;
        Options.General.bShowTimeStamp = FALSE;
    }
    void TearDown() override {
        std::tie(Options.General.bDebug, Options.General.bGenerateLog, Options.General.bShowTimeStamp,
                 Options.Connection.bILIP) = m_saved;
        WSACleanup();
    }

    testsupport::TempDevice m_device;

private:
    std::tuple<DWORD, DWORD, DWORD, DWORD> m_saved;
};

} // namespace testnet
