// Shared by the feed reader's fuzz targets: a device of its own with the
// settings' folders, and any bytes read as a feed document.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/XMLElement.h"
#include "platform/core/environment.h"
#include "platform/fs/folder.h"
#include "rss/FeedFormat.h"

// A fresh device in a temporary folder named after the target, with the
// folders that the settings' set-up makes, and the settings loaded.
inline void StartFeedDevice(const char* target) {
    std::string folder = std::string("/tmp/brisvane-fuzz-") + target + "-XXXXXX";
    if (!mkdtemp(folder.data()))
        std::abort();
    platform::SetDeviceRootDir(folder);
    for (LPCTSTR path : {u"\\Brisvane", u"\\Brisvane\\Data", u"\\Brisvane\\Data\\Rss", u"\\Program Files",
                         u"\\Program Files\\Brisvane"})
        CreateDirectory(path, nullptr);
    Options.Load();
}

// The bytes as a document of a known feed format; NULL for any other.
inline std::unique_ptr<CXMLElement> ParseFeedBytes(const std::uint8_t* data, size_t size, int& format) {
    if (size > CXMLElement::MaxFileSize)
        return nullptr;
    std::unique_ptr<CXMLElement> root(CXMLElement::FromBytes(data, static_cast<DWORD>(size)));
    CString text;
    if (!root || !DetectFeedFormat(root.get(), format, text))
        return nullptr;
    return root;
}
