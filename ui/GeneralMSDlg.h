// "General Basic Setting": the grid, debug, log-file, keep-alive, File Explorer
// and home-view switches, the rate unit and the user agent. OK stores them in
// the settings and saves them; Cancel changes nothing.
#pragma once

#include "platform/gui/afx_dialog.h"

class CGeneralMSDlg : public CDialog {
public:
    explicit CGeneralMSDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    BOOL m_bGridLine = FALSE;
    BOOL m_bDebug = FALSE;
    BOOL m_bGenerateLog = FALSE;
    BOOL m_bKeepAlive = FALSE;
    BOOL m_bFExplore = FALSE;
    BOOL m_bHomeView = FALSE;
    int m_nUnit = 0;
    CString m_strUserAgent;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
