// The application's own icon lists at 16, 32 and 48 pixels, from which the
// owner-drawn views draw their icons by fixed index (the 48-pixel list stays
// empty). Index order: refresh, plus box, minus box, down arrow, torrent
// mark, disc, globe, web page, empty window, computer, folder search, folder,
// open folder, left arrow, magnifier, right arrow, stacked windows,
// networked computer, picture, two networked computers, no entry, money,
// document, globe with arrow, table with pen, warning, up and down arrows.
#pragma once

#include "platform/gui/imagelist.h"

class CShellIcons {
public:
    CShellIcons() = default;
    virtual ~CShellIcons() = default;
    CShellIcons(const CShellIcons&) = delete;
    CShellIcons& operator=(const CShellIcons&) = delete;

    // Builds the three lists anew and fills the 16- and 32-pixel ones from
    // the icon strips, pure green being transparent.
    void Load();

    CImageList m_i16;
    CImageList m_i32;
    CImageList m_i48;
};

extern CShellIcons ShellIcons;
