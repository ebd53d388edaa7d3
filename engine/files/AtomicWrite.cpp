/*
 * Replaces a file by writing a sibling temporary, forcing it to disk and renaming it over the
 * target, then syncing the folder so the rename itself survives a crash. writeFileAtomically
 * creates "<path>.tmp" and writes the text, commitAtomicWrite finishes that handle or any other
 * caller's, and syncDirectory does the final folder sync.
 */
#include "engine/files/AtomicWrite.h"

#include "engine/core/DebugSystem.h"
#include "engine/files/PathUtil.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int syncDirectory(const std::string& directory)
{
    // O_DIRECTORY makes the open fail for anything but a folder; "" means the working directory.
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return errno;
    }
    // EINVAL counts as success, because some file systems cannot sync folders.
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

bool commitAtomicWrite(std::FILE* handle, const std::string& tempPath, const std::string& path, bool ok)
{
    int error = 0;
    // Keeps the first errno only, so the message names the step that failed first; ok can only go
    // from true to false.
    auto step = [&](bool done) {
        if (!done && error == 0) {
            error = errno;
        }
        ok = ok && done;
    };
    if (ok) {
        step(std::fflush(handle) == 0);
        // "ok &&" keeps fsync from running after a failed flush.
        step(ok && ::fsync(::fileno(handle)) == 0);
    }
    // fclose always runs, even when ok was already false on entry, so the handle is released in
    // every case.
    step(std::fclose(handle) == 0);
    if (ok) {
        step(std::rename(tempPath.c_str(), path.c_str()) == 0);
    }
    if (!ok) {
        if (error != 0) {
            debugPrint(3, "Cannot write %s: %s; the previous file is kept\n", path.c_str(),
                       std::strerror(error));
        } else {
            debugPrint(3, "Cannot write %s; the previous file is kept\n", path.c_str());
        }
        // The rename has not happened, so the target is untouched and only the temporary goes.
        std::remove(tempPath.c_str());
        return false;
    }
    // The new file is in place; only a crash before the folder reaches the
    // disk could bring the old one back.
    std::string directory = getPathDirectory(path);
    // For "/x.cfg" the directory part comes back empty, so the root is synced instead of the
    // working directory; a failed sync is only logged, and the write still succeeds.
    if (const int synced = syncDirectory(directory.empty() && path.starts_with("/") ? "/" : directory)) {
        debugPrint(3, "Cannot sync the folder of %s: %s\n", path.c_str(), std::strerror(synced));
    }
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view contents)
{
    const std::string temp = path + ".tmp";
    std::FILE* handle = std::fopen(temp.c_str(), "wb");
    if (handle == nullptr) {
        debugPrint(3, "Cannot write %s: %s\n", temp.c_str(), std::strerror(errno));
        return false;
    }
    // A short write sets ok false; commitAtomicWrite then still closes the handle and removes the
    // temporary.
    bool ok = std::fwrite(contents.data(), 1, contents.size(), handle) == contents.size();
    if (!ok) {
        debugPrint(3, "Cannot write %s: %s\n", temp.c_str(), std::strerror(errno));
    }
    return commitAtomicWrite(handle, temp, path, ok);
}
