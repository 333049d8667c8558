// The search of a feed directory: the keyword, with the first result and
// the number of results, goes into the web-service template ("RSS.
// strWebService"), and the directory's OPML answer is fetched as a download
// that is imported into a "Search Result" group of the root.
#pragma once

#include "platform/gui/afx_dialog.h"

class CSearchOnLinDlg : public CDialog {
public:
    CSearchOnLinDlg();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Keeps the template as "RSS.strWebService".
    void OnOK() override;

    // The query for a keyword field "keyword", or "keyword;first;count": the
    // first result (1 when not above 0) and the number of results (1 to
    // 200, 100 beyond), 1 and 100 unless both are given. The keyword is
    // percent-encoded, so that it cannot change the query's structure. FALSE
    // when there is no keyword.
    static BOOL MakeQuery(const CString& webService, const CString& field, CString& query);

    CString m_sInfo;
    CString m_sKeyword;
    CString m_sTemplate;
    CString m_sQuery;

protected:
    // Adds the query of the saved template as a download and ends the
    // dialog; nothing happens without a keyword.
    afx_msg void OnSearch();
    DECLARE_MESSAGE_MAP()
};
