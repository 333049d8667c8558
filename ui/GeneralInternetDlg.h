// "General Internet Settings": the connection type (preconfigured, direct or
// through a proxy), the connection retries (1 to 10), the line speed and the
// proxy's server, bypass list, user name and password. OK stores them in the
// settings and saves them; the proxy texts only for a proxy connection, else
// they are emptied. The password is shown masked, and the settings keep it
// encrypted in the registry.
#pragma once

#include "platform/gui/afx_dialog.h"

class CGeneralInternetDlg : public CDialog {
public:
    explicit CGeneralInternetDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nConnectionType = 0; // the list's entry: PreConfig, Direct, Proxy
    int m_nRetries = 0;
    CString m_strSpeed;
    CString m_strProxyServer;
    CString m_strProxyByPass;
    CString m_strProxyUserName;
    CString m_strProxyPassword;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    // The speed as the dialog showed it: given back unchanged, it keeps the
    // stored speed, which the text may show rounded.
    CString m_strSpeedShown;
};
