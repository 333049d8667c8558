// A folder of the host's for what a test or its partners write (a web
// server's files, its configuration), removed with the object.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TempFolder {
public:
    // A fresh folder in the system's temporary folder, its name beginning
    // with the prefix.
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Writes the file anew with the content, creating its folders.
void WriteHostFile(const std::filesystem::path& file, const std::string& content);

} // namespace testsupport
