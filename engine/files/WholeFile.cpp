/*
 * Reads a whole file into a string or a byte vector through one template. The file is opened
 * without blocking, fstat checks that it is a regular file within kMaxWholeFileBytes, and reads
 * then run to end of file, growing the buffer as needed. A missing path returns Missing silently.
 * Every other failure sets the reason, logs it at level 2, closes the descriptor and returns
 * Failed. The two public overloads differ only in buffer type, and they copy the reason out when a
 * pointer is given.
 */
#include "engine/files/WholeFile.h"

#include "engine/core/DebugSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns a non-regular file mode into the text of the reason; any mode not matched gets the generic
// wording.
const char* describeType(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "it is a directory";
    }
    if (S_ISFIFO(mode)) {
        return "it is a pipe";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device";
    }
    return "it is not a regular file";
}

template <class Buffer> WholeFileResult readInto(const std::string& path, Buffer& out, std::string& why)
{
    // Clearing first means every outcome but Read leaves the buffer empty, including Missing.
    out.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR also counts as missing: a path through a non-directory, such as a/b where a is a
        // file, names no file.
        if (errno == ENOENT || errno == ENOTDIR) {
            return WholeFileResult::Missing;
        }
        why = std::strerror(errno);
        debugPrint(2, "Cannot read %s: %s\n", path.c_str(), why.c_str());
        return WholeFileResult::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        debugPrint(2, "Cannot read %s: %s\n", path.c_str(), why.c_str());
        ::close(fd);
        return WholeFileResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        why = describeType(st.st_mode);
        debugPrint(2, "Cannot read %s: %s\n", path.c_str(), why.c_str());
        ::close(fd);
        return WholeFileResult::Failed;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxWholeFileBytes) {
        // With the limit at 256 << 20, the shift gives 256, so the text reads "larger than 256
        // MB".
        why = "larger than " + std::to_string(kMaxWholeFileBytes >> 20) + " MB";
        debugPrint(2, "Cannot read %s: %s\n", path.c_str(), why.c_str());
        ::close(fd);
        return WholeFileResult::Failed;
    }
    // The size is a hint: a file that grows or shrinks meanwhile is read to
    // its end, within the limit.
    out.resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    for (;;) {
        // A full buffer grows by 64 KiB so the next read can find data past the fstat size. A file
        // whose fstat size is 0 starts this way at once. Once the buffer is full at the limit, it
        // is refused instead.
        if (have == out.size()) {
            if (out.size() >= kMaxWholeFileBytes) {
                why = "larger than " + std::to_string(kMaxWholeFileBytes >> 20) + " MB";
                debugPrint(2, "Cannot read %s: %s\n", path.c_str(), why.c_str());
                ::close(fd);
                out.clear();
                return WholeFileResult::Failed;
            }
            out.resize(out.size() + 65536);
        }
        ssize_t n = ::read(fd, &out[have], out.size() - have);
        // An interrupted read is retried at the same offset.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            why = std::strerror(errno);
            debugPrint(2, "Cannot read %s: %s\n", path.c_str(), why.c_str());
            ::close(fd);
            out.clear();
            return WholeFileResult::Failed;
        }
        if (n == 0) {
            break;
        }
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    // Trims the buffer to the bytes actually read, dropping unused growth.
    out.resize(have);
    return WholeFileResult::Read;
}

} // namespace

WholeFileResult readWholeFile(const std::string& path, std::string& out, std::string* reason)
{
    std::string why;
    const WholeFileResult result = readInto(path, out, why);
    if (reason) {
        *reason = why;
    }
    return result;
}

WholeFileResult readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string* reason)
{
    std::string why;
    const WholeFileResult result = readInto(path, out, why);
    if (reason) {
        *reason = why;
    }
    return result;
}
