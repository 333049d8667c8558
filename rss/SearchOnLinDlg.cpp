/*
 * Turns a typed keyword into a feed directory query and hands it to Downloads. OnSearch builds the
 * query with MakeQuery and closes the dialog, while OnOK closes it after storing the edited
 * template, without searching.
 */
#include "rss/SearchOnLinDlg.h"

#include "app/Options.h"
#include "app/TextUtils.h"
#include "downloads/Downloads.h"
#include "platform/core/scan.h"
#include "platform/gui/afx_controls.h"
#include "res/resource.h"
#include "rss/FeedMessages.h"
#include "ui/Skin.h"

BEGIN_MESSAGE_MAP(CSearchOnLinDlg, CDialog)
ON_BN_CLICKED(IDC_SEARCH_GO, &CSearchOnLinDlg::OnSearch)
END_MESSAGE_MAP()

CSearchOnLinDlg::CSearchOnLinDlg() : CDialog(IDD_SEARCH_ONLINE) {}

BOOL CSearchOnLinDlg::OnInitDialog() {
    // Both texts must be set before the base call, which moves the members into the controls.
    Skin.LoadString(m_sInfo, IDS_RSS_SEARCH_INFO);
    m_sTemplate = Options.RSS.strWebService;
    return CDialog::OnInitDialog();
}

void CSearchOnLinDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_SEARCH_INFO, m_sInfo);
    DDX_Text(dx, IDC_SEARCH_KEYWORD, m_sKeyword);
    DDX_Text(dx, IDC_SEARCH_TEMPLATE, m_sTemplate);
}

BOOL CSearchOnLinDlg::MakeQuery(const CString& webService, const CString& field, CString& query) {
    query.Empty();
    CString keyword = field;
    int first = 1;
    int count = 100;
    if (int separator = field.Find(u';'); separator >= 0) {
        keyword = field.Left(separator);
        const CString rest = field.Mid(separator + 1);
        // "linux;11;50" asks for 50 results from the 11th. "linux;11" and "linux;;50" keep 1 and
        // 100, because a second separator must follow at least one character.
        if (int second = rest.Find(u';'); second > 0) {
            // Text that is not a number leaves the default in place.
            _stscanf(rest, u"%d", &first);
            _stscanf(rest.Mid(second + 1), u"%d", &count);
            if (first < 1)
                first = 1;
            if (count > 200)
                count = 100;
            if (count < 1)
                count = 1;
        }
    }
    if (keyword.IsEmpty())
        return FALSE;
    // The template has to take a string and two integers, in this order.
    query.Format(webService, UrlEncode(keyword).GetString(), first, count);
    return TRUE;
}

void CSearchOnLinDlg::OnSearch() {
    UpdateData(TRUE);
    if (!MakeQuery(Options.RSS.strWebService, m_sKeyword, m_sQuery))
        return;
    {
        CWaitCursor wait;
        Downloads.AddFeedUrl(m_sQuery);
    }
    EndDialog(IDOK);
}

void CSearchOnLinDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    Options.RSS.strWebService = m_sTemplate;
    EndDialog(IDOK);
}
