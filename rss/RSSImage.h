// The channel image of a feed site: where the picture is, where it links to,
// its size as the feed writes it, and its title.
#pragma once

#include "platform/core/cstring.h"

class CArchive;

class CRSSImage {
public:
    CRSSImage() = default;
    virtual ~CRSSImage() = default;
    CRSSImage(const CRSSImage&) = delete;
    CRSSImage& operator=(const CRSSImage&) = delete;

    void SetURL(const CString& text) { m_sURL = text; }
    void SetLink(const CString& text) { m_sLink = text; }
    void SetHeight(const CString& text) { m_sHeight = text; }
    void SetWidth(const CString& text) { m_sWidth = text; }
    void SetTitle(const CString& text) { m_sTitle = text; }
    CString GetURL() const { return m_sURL; }
    CString GetLink() const { return m_sLink; }
    CString GetHeight() const { return m_sHeight; }
    CString GetWidth() const { return m_sWidth; }
    CString GetTitle() const { return m_sTitle; }

    // Link, URL, width and height in the feed state file (not the title).
    void Serialize(CArchive& ar);

private:
    CString m_sURL;
    CString m_sLink;
    CString m_sHeight;
    CString m_sWidth;
    CString m_sTitle;
};
