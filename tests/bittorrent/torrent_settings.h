// Sets the settings of torrent texts for one test and puts them back after.
#pragma once

#include "app/Options.h"

class TorrentTextSettings {
public:
    TorrentTextSettings(DWORD codePage, DWORD preferUtf8Keys)
        : m_codePage(Options.Torrent.TCP), m_preferUtf8Keys(Options.Torrent.TEK) {
        Options.Torrent.TCP = codePage;
        Options.Torrent.TEK = preferUtf8Keys;
    }
    ~TorrentTextSettings() {
        Options.Torrent.TCP = m_codePage;
        Options.Torrent.TEK = m_preferUtf8Keys;
    }
    TorrentTextSettings(const TorrentTextSettings&) = delete;
    TorrentTextSettings& operator=(const TorrentTextSettings&) = delete;

private:
    DWORD m_codePage;
    DWORD m_preferUtf8Keys;
};
