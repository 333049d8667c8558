/*
 * Copies an open file into a temporary twin beside its destination and renames host entries.
 * CopyToTwin runs its steps in a fixed order, content, times, then flush and size check, and each
 * runs only if the one before it succeeded. The twin comes back as a host path, which RenameEntry
 * can then move to a final name. Failures travel through the last error, so it is saved across the
 * cleanup.
 */
#include "platform/fs/copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs/file.h"
#include "platform/fs/host_error.h"

namespace platform::fs {
namespace {

constexpr DWORD kChunk = 1 << 20;

std::shared_ptr<FileObject> CreateTwin(const std::filesystem::path& folder, std::filesystem::path& host) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        ResolvedPath twin;
        twin.name = u".~twin";
        // The process id keeps processes apart and the atomic counter keeps calls within one
        // process apart.
        twin.host = folder / (".~brisvane-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        if (auto file = OpenFile(twin, GENERIC_WRITE, 0, CREATE_NEW)) {
            host = twin.host;
            return file;
        }
        // Only a taken name is worth another try with the next number. After 16 taken names the
        // last error is still ERROR_FILE_EXISTS.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return nullptr;
    }
    return nullptr;
}

BOOL CopyContent(FileObject& source, FileObject& target) {
    std::vector<char> buffer(kChunk);
    // Seek returns an optional, so position 0 counts as success. The copy leaves the source's own
    // position at its end.
    if (!source.Seek(0, FILE_BEGIN))
        return FALSE;
    for (;;) {
        DWORD read = 0, written = 0;
        if (!source.Read(buffer.data(), kChunk, read))
            return FALSE;
        if (read == 0)
            return TRUE;
        if (!target.Write(buffer.data(), read, written))
            return FALSE;
    }
}

// Has to follow the last write to the target, since writing would set a new write time.
BOOL KeepTimes(FileObject& source, FileObject& target) {
    struct stat st;
    if (::fstat(source.fd(), &st) != 0)
        return FailWithErrno();
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::futimens(target.fd(), times) == 0 ? TRUE : FailWithErrno();
}

BOOL SameSize(FileObject& source, FileObject& target) {
    std::optional<std::uint64_t> a = source.Size(), b = target.Size();
    if (!a || !b)
        return FALSE;
    return *a == *b ? TRUE : Fail(ERROR_WRITE_FAULT);
}

} // namespace

std::optional<std::filesystem::path> CopyToTwin(FileObject& source, const std::filesystem::path& folder,
                                                bool flush) {
    std::filesystem::path host;
    auto twin = CreateTwin(folder, host);
    if (!twin)
        return std::nullopt;
    bool ok = CopyContent(source, *twin) && KeepTimes(source, *twin) &&
              (!flush || (twin->Flush() && SameSize(source, *twin)));
    // Closing and unlinking the twin may change the last error, so the cause of the failure is
    // taken first.
    DWORD error = GetLastError();
    twin.reset();
    if (ok)
        return host;
    ::unlink(host.c_str());
    SetLastError(error);
    return std::nullopt;
}

BOOL RenameEntry(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
    if (replace)
        return ::rename(from.c_str(), to.c_str()) == 0 ? TRUE : FailWithErrno();
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    // These two codes mean the no-replace flag is not supported here; other errors are final.
    // EINVAL also comes from moving a folder into itself, which the plain rename refuses too.
    if (errno != EINVAL && errno != ENOSYS)
        return FailWithErrno();
    // The host cannot rename without replacing: every change of names in the
    // process holds the file-system lock, so a check first is enough here.
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as a taken name.
    if (::lstat(to.c_str(), &st) == 0)
        return Fail(ERROR_ALREADY_EXISTS);
    return ::rename(from.c_str(), to.c_str()) == 0 ? TRUE : FailWithErrno();
}

} // namespace platform::fs
