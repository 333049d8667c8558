/*
 * Copies general settings from Options into the dialog when it opens and back on OK.
 * DoDataExchange carries values both ways between members and controls, so OnInitDialog fills the
 * members before UpdateData(FALSE) and OnOK reads them after UpdateData(TRUE). The unit and the
 * choice of bits or bytes are two settings but one list entry, joined by UnitIndex and split again
 * in OnOK.
 */
#include "ui/GeneralMSDlg.h"

#include "app/Options.h"
#include "platform/gui/afx_controls.h"
#include "res/resource.h"
#include "ui/DialogFont.h"

namespace {

// By entry: bits or bytes per second, with no prefix, then K, in pairs, as
// "General.dwUnit" counts them.
constexpr LPCTSTR kUnits[] = {u"bits/s", u"bytes/s", u"b/s", u"B/s", u"Kb/s", u"KB/s"};

// In each pair the bytes entry follows the bits entry: unit 2 with bytes set gives 2 * 2 + 1 = 5,
// "KB/s".
int UnitIndex(DWORD unit, DWORD bytes) { return static_cast<int>(2 * unit + (bytes ? 1 : 0)); }

} // namespace

CGeneralMSDlg::CGeneralMSDlg(CWnd* parent) : CDialog(IDD_GENERAL_BASIC, parent) {}

BOOL CGeneralMSDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    m_bGridLine = Options.General.bGridLine != 0;
    m_bDebug = Options.General.bDebug != 0;
    m_bGenerateLog = Options.General.bGenerateLog != 0;
    m_bKeepAlive = Options.General.bKeepAlive != 0;
    m_bFExplore = Options.General.bFExplore != 0;
    m_bHomeView = Options.General.bHomeView != 0;
    m_nUnit = UnitIndex(Options.General.dwUnit, Options.General.bBytes);
    m_strUserAgent = Options.General.strUserAgent;

    // The list needs its entries before UpdateData(FALSE) can select one by m_nUnit.
    for (LPCTSTR unit : kUnits)
        SendDlgItemMessage(IDC_GENERAL_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit));
    SetInterfaceFonts(*this);
    UpdateData(FALSE);
    return TRUE;
}

void CGeneralMSDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_GENERAL_GRID, m_bGridLine);
    DDX_Check(dx, IDC_GENERAL_DEBUG, m_bDebug);
    DDX_Check(dx, IDC_GENERAL_LOGFILE, m_bGenerateLog);
    DDX_Check(dx, IDC_GENERAL_KEEPALIVE, m_bKeepAlive);
    DDX_Check(dx, IDC_GENERAL_FEXPLORE, m_bFExplore);
    DDX_Check(dx, IDC_GENERAL_HOMEVIEW, m_bHomeView);
    DDX_CBIndex(dx, IDC_GENERAL_UNIT, m_nUnit);
    DDX_Text(dx, IDC_GENERAL_USERAGENT, m_strUserAgent);
}

void CGeneralMSDlg::OnOK() {
    // A failed exchange leaves the dialog open and the settings untouched.
    if (!UpdateData(TRUE))
        return;
    Options.General.bGridLine = m_bGridLine ? 1 : 0;
    Options.General.bDebug = m_bDebug ? 1 : 0;
    Options.General.bGenerateLog = m_bGenerateLog ? 1 : 0;
    Options.General.bKeepAlive = m_bKeepAlive ? 1 : 0;
    Options.General.bFExplore = m_bFExplore ? 1 : 0;
    Options.General.bHomeView = m_bHomeView ? 1 : 0;
    // A list left without a choice keeps the unit as it was.
    if (m_nUnit >= 0) {
        // Reverses UnitIndex: entry 5 gives bytes 1 and unit 2.
        Options.General.bBytes = static_cast<DWORD>(m_nUnit % 2);
        Options.General.dwUnit = static_cast<DWORD>(m_nUnit / 2);
    }
    // An empty agent stands for the built-in one.
    Options.General.strUserAgent = m_strUserAgent.IsEmpty() ? CString(u"$") : m_strUserAgent;
    Options.Save();
    EndDialog(IDOK);
}
