#include "ui/GeneralInternetDlg.h"

#include <iterator>

#include "app/Options.h"
#include "platform/gui/afx_controls.h"
#include "res/resource.h"
#include "ui/DialogFont.h"
#include "ui/Skin.h"

namespace {

// The list's entries and the connection types they stand for.
struct ConnectionType {
    LPCTSTR name;
    DWORD type;
};
constexpr ConnectionType kTypes[] = {{u"PreConfig", 0}, {u"Direct", 1}, {u"Proxy", 3}};
constexpr int kProxyEntry = 2;

// Line speeds offered, in kilobits per second.
constexpr DWORD kSpeeds[] = {28, 33, 56, 64, 128, 350, 576, 768, 1544, 3072, 45000, 100000, 155000};

// A type the list does not offer shows as preconfigured.
int TypeEntry(DWORD type) {
    for (int entry = 0; entry < static_cast<int>(std::size(kTypes)); ++entry)
        if (kTypes[entry].type == type)
            return entry;
    return 0;
}

CString SpeedText(DWORD kilobits) { return Options.FormatSize(kilobits, TRUE, TRUE); }

} // namespace

CGeneralInternetDlg::CGeneralInternetDlg(CWnd* parent) : CDialog(IDD_GENERAL_INTERNET, parent) {}

BOOL CGeneralInternetDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    m_nConnectionType = TypeEntry(Options.Internet.dwConnectionType);
    m_nRetries = static_cast<int>(Options.Downloads.MaxRetries);
    m_strSpeed = m_strSpeedShown = SpeedText(Options.Connection.dwOSpeed);
    m_strProxyServer = Options.Internet.strProxyServer;
    m_strProxyByPass = Options.Internet.strProxyByPass;
    m_strProxyUserName = Options.Internet.strProxyUserName;
    m_strProxyPassword = Options.Internet.strProxyPassword;

    for (const ConnectionType& type : kTypes)
        SendDlgItemMessage(IDC_INTERNET_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type.name));
    for (DWORD speed : kSpeeds) {
        CString text = SpeedText(speed);
        SendDlgItemMessage(IDC_INTERNET_SPEED, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    }
    SetInterfaceFonts(*this);
    UpdateData(FALSE);
    return TRUE;
}

void CGeneralInternetDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_INTERNET_TYPE, m_nConnectionType);
    DDX_Text(dx, IDC_INTERNET_RETRY, m_nRetries);
    DDV_MinMaxInt(dx, m_nRetries, 1, 10);
    DDX_CBString(dx, IDC_INTERNET_SPEED, m_strSpeed);
    // A speed that reads as nothing would leave the uploads and the torrent
    // limits without a line to share.
    if (dx->m_bSaveAndValidate && m_strSpeed != m_strSpeedShown &&
        Options.ParseSize(m_strSpeed, TRUE) / 1024 == 0) {
        CString message;
        Skin.LoadString(message, IDS_SPEED_INVALID);
        AfxMessageBox(message, MB_ICONEXCLAMATION);
        dx->Fail();
    }
    DDX_Text(dx, IDC_INTERNET_PROXY_SERVER, m_strProxyServer);
    DDX_Text(dx, IDC_INTERNET_PROXY_BYPASS, m_strProxyByPass);
    DDX_Text(dx, IDC_INTERNET_PROXY_USER, m_strProxyUserName);
    DDX_Text(dx, IDC_INTERNET_PROXY_PASSWORD, m_strProxyPassword);
}

void CGeneralInternetDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    Options.Internet.dwConnectionType = kTypes[m_nConnectionType >= 0 ? m_nConnectionType : 0].type;
    if (m_nConnectionType == kProxyEntry) {
        Options.Internet.strProxyServer = m_strProxyServer;
        Options.Internet.strProxyByPass = m_strProxyByPass;
        Options.Internet.strProxyUserName = m_strProxyUserName;
        Options.Internet.strProxyPassword = m_strProxyPassword;
    } else {
        for (COptionText* text : {&Options.Internet.strProxyServer, &Options.Internet.strProxyByPass,
                                  &Options.Internet.strProxyUserName, &Options.Internet.strProxyPassword})
            *text = CString();
    }
    Options.Downloads.MaxRetries = static_cast<DWORD>(m_nRetries);
    if (m_strSpeed != m_strSpeedShown)
        Options.Connection.dwOSpeed = static_cast<DWORD>(Options.ParseSize(m_strSpeed, TRUE) / 1024);
    Options.Save();
    EndDialog(IDOK);
}
