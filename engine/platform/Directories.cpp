/*
 * Works out the data, generated and user directories from the arguments, the executable's
 * location, the build's defaults and the environment, without creating any of them. resolve()
 * settles the base first, because the default user directory lies under it and is chosen by
 * whether the process may write there. When the user directory falls back to the environment's
 * location, userMoved gets a message for the player. It also gets one when the user directory is
 * back under the base while the fallback location still holds saves.
 */
#include "engine/platform/Directories.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

std::string Directories::executableDirectory()
{
    std::error_code ec;
    // On Linux this link names the running executable. If it cannot be read, the current directory
    // is used instead, or an empty string if that fails too.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        return fs::current_path(ec).string();
    }
    return exe.parent_path().string();
}

std::string Directories::builtDataDirectory()
{
#ifdef GLOAM_BUILT_DATA_DIR
    return GLOAM_BUILT_DATA_DIR;
#else
    return std::string();
#endif
}

std::string Directories::builtGeneratedDirectory()
{
#ifdef GLOAM_BUILT_GENERATED_DIR
    return GLOAM_BUILT_GENERATED_DIR;
#else
    return std::string();
#endif
}

std::string Directories::xdgUserDirectory()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
    if (xdg && *xdg == '/') {
        return (fs::path(xdg) / "gloamreach" / "User").string();
    }
    const char* home = std::getenv("HOME");
    fs::path root = home && *home ? fs::path(home) : fs::path();
    if (root.empty()) {
        // Without a home, the temporary directory; a bad TMPDIR must not throw.
        std::error_code ec;
        root = fs::temp_directory_path(ec);
        if (ec || root.empty()) {
            root = "/tmp";
        }
    }
    return (root / ".local" / "share" / "gloamreach" / "User").string();
}

Directories Directories::resolve(const std::string& dataDirArg, const std::string& userDirArg)
{
    Directories d;
    std::error_code ec;
    if (!dataDirArg.empty()) {
        d.base = dataDirArg;
    } else {
        // An installed program sits beside its data; one run from the build
        // tree reads the checkout's data directory.
        d.base = executableDirectory();
        std::string built = builtDataDirectory();
        // The error code turns filesystem failures into false, so an unreadable location just
        // moves on to the built directory.
        if (!fs::is_regular_file(fs::path(d.base) / "Database" / "database.dbl", ec) && !built.empty() &&
            fs::is_directory(built, ec)) {
            d.base = built;
        }
    }
    std::string generated = builtGeneratedDirectory();
    if (!generated.empty() && fs::is_directory(generated, ec)) {
        d.generated = generated;
    }
    // A relative --data-dir is made absolute against the current directory and normalised, so
    // "data/../data" becomes an absolute path ending in "data".
    if (fs::path(d.base).is_relative()) {
        d.base = fs::absolute(d.base, ec).lexically_normal().string();
    }
    // Trailing slashes are removed, but a lone "/" is kept.
    while (d.base.size() > 1 && d.base.back() == '/') {
        d.base.pop_back();
    }
    if (!userDirArg.empty()) {
        d.user = fs::absolute(userDirArg, ec).lexically_normal().string();
    } else {
        fs::path inBase = fs::path(d.base) / "User";
        const bool there = fs::is_directory(inBase, ec);
        // Tests the User directory when it exists; otherwise it tests the base, where User would
        // be made.
        const bool usable = ::access(there ? inBase.c_str() : d.base.c_str(), W_OK) == 0;
        // errno is saved at once, before any later call can change it, for use in the message.
        const int error = errno;
        d.user = usable ? inBase.string() : xdgUserDirectory();
        if (!usable) {
            // Saves seem gone to a player who looks beside the game.
            d.userMoved = "Saved characters and settings are kept in " + d.user +
                          ": the game may not write in " + (there ? inBase.string() : d.base) + " (" +
                          std::strerror(error) + ").";
        } else if (const fs::path other = xdgUserDirectory(); fs::exists(other / "user.cfg", ec) ||
                                                              fs::is_directory(other / "Chars", ec) ||
                                                              fs::is_directory(other / "chars", ec)) {
            // And so do those saved there while this one could not be
            // written.
            d.userMoved = "Saves are kept in " + d.user +
                          " again; those made while it could not be written are in " + other.string() + ".";
        }
    }
    while (d.user.size() > 1 && d.user.back() == '/') {
        d.user.pop_back();
    }
    return d;
}
