// The settings the option dialogs write, kept when a test starts and given
// back when it ends, on a fresh device (and so a fresh registry).
#pragma once

#include <vector>

#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "platform/display/test_driver.h"
#include "platform/gui/gdi.h"
#include "tests/support/temp_device.h"
#include "ui/CoolInterface.h"

#include <gtest/gtest.h>

namespace uitest {

class KeptSettings {
public:
    KeptSettings() {
        for (DWORD* n : Numbers())
            m_numbers.push_back(*n);
        for (COptionText* t : Texts())
            m_texts.push_back(t->Get());
    }
    ~KeptSettings() {
        size_t i = 0;
        for (DWORD* n : Numbers())
            *n = m_numbers[i++];
        i = 0;
        for (COptionText* t : Texts())
            *t = m_texts[i++];
    }
    KeptSettings(const KeptSettings&) = delete;
    KeptSettings& operator=(const KeptSettings&) = delete;

private:
    static std::vector<DWORD*> Numbers() {
        auto& o = Options;
        return {&o.General.bGridLine,    &o.General.bDebug,           &o.General.bGenerateLog,
                &o.General.bKeepAlive,   &o.General.bFExplore,        &o.General.bHomeView,
                &o.General.bBytes,       &o.General.dwUnit,           &o.Connection.dwOSpeed,
                &o.Downloads.MaxRetries, &o.Internet.dwConnectionType};
    }
    static std::vector<COptionText*> Texts() {
        auto& o = Options;
        return {&o.General.strUserAgent,    &o.General.Storage,           &o.Internet.strProxyServer,
                &o.Internet.strProxyByPass, &o.Internet.strProxyUserName, &o.Internet.strProxyPassword,
                &o.RSS.strCachePath,        &o.RSS.strImageCachePath,     &o.Downloads.Download,
                &o.Downloads.Temp,          &o.Downloads.Torrent};
    }
    std::vector<DWORD> m_numbers;
    std::vector<CString> m_texts;
};

// A test of an option dialog: a fresh device, the headless screen, the
// interface fonts at its dots per inch as the program makes them, and the
// settings given back afterwards.
class OptionDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        HDC screen = GetDC(nullptr);
        theApp.m_nLogPixelsX = GetDeviceCaps(screen, LOGPIXELSX);
        theApp.m_nLogPixelsY = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        CoolInterface.BuildFonts();
    }
    void TearDown() override {
        theApp.m_nLogPixelsX = theApp.m_nLogPixelsY = 96;
        CoolInterface.BuildFonts();
    }

    testsupport::TempDevice device;
    KeptSettings kept;
    platform::display::TestDriver driver;
};

} // namespace uitest
