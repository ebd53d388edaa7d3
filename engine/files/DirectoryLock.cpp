/*
 * Holds a folder for one process with an exclusive, non-blocking flock on a lock file in it; the
 * descriptor stays open in m_fd for the object's life, and closing it in the destructor releases
 * the lock. acquire returns false only when another process holds the lock, and true both when the
 * lock is taken and when the folder cannot be locked at all.
 */
#include "engine/files/DirectoryLock.h"

#include "engine/core/StringUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

DirectoryLock::~DirectoryLock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool DirectoryLock::acquire(const std::string& directory, std::string& error)
{
    error.clear();
    const std::string path = directory + "/" + kFileName;
    // O_CREAT makes the file on the first run; O_CLOEXEC keeps child processes from inheriting the
    // descriptor and with it the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = formatString("Cannot open %s: %s", path.c_str(), std::strerror(errno));
        // Not held, since m_fd stays -1, but the run is allowed to go on.
        return true;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        if (reason != EWOULDBLOCK) {
            ::close(fd);
            error = formatString("Cannot lock %s: %s", path.c_str(), std::strerror(reason));
            return true;
        }
        // The holder wrote its process number into the file.
        char text[32] = {};
        // At most 31 bytes are read, so the zeroed buffer stays terminated, and strtol stops at
        // the newline; an empty or unreadable file gives 0, and the process number is then left
        // out.
        const ssize_t got = ::pread(fd, text, sizeof(text) - 1, 0);
        ::close(fd);
        const long holder = got > 0 ? std::strtol(text, nullptr, 10) : 0;
        error =
            formatString("The user folder \"%s\" is in use by another Gloamreach program", directory.c_str());
        if (holder > 0) {
            error += formatString(" (process %ld)", holder);
        }
        error += ". Close that one first, or start this one with --user-dir and another folder.";
        return false;
    }
    // Stored before the number is written, so the lock is held even if writing fails; truncating
    // first removes the previous holder's text.
    m_fd = fd;
    const std::string self = std::to_string(::getpid()) + "\n";
    // The number serves a second program's message only.
    const bool noted = ::ftruncate(fd, 0) == 0 &&
                       ::pwrite(fd, self.data(), self.size(), 0) == static_cast<ssize_t>(self.size());
    (void)noted;
    return true;
}
