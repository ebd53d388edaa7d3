#include "engine/files/CharacterFileName.h"

#include "engine/core/StringUtil.h"
#include "engine/files/FileSystem.h"
#include "engine/files/PathUtil.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace CharacterFileName {

std::string bareName(std::string_view name)
{
    std::string bare(name);
    stripDirectory(bare);
    int dot = findExtension(bare);
    if (dot >= 0) {
        bare.resize(static_cast<size_t>(dot));
    }
    return FileSystem::isValidUserName(bare) ? bare : std::string();
}

bool make(std::string_view name, std::string_view extension, std::string& out)
{
    std::string bare = bareName(name);
    if (bare.empty()) {
        out.clear();
        return false;
    }
    out = "chars/" + bare + std::string(extension);
    return true;
}

std::string onDisk(std::string_view name)
{
    const FileSystem* files = FileSystem::instance();
    std::string shown(name);
    if (!files || !FileSystem::isSafeRelativePath(shown)) {
        return shown;
    }
    std::filesystem::path at(files->getUserDirectory());
    std::string out;
    bool found = true;
    size_t start = 0;
    while (start <= shown.size()) {
        size_t end = shown.find('/', start);
        if (end == std::string::npos) {
            end = shown.size();
        }
        std::string part = shown.substr(start, end - start);
        std::error_code ec;
        if (found && !part.empty() && !std::filesystem::exists(at / part, ec)) {
            found = false;
            for (std::filesystem::directory_iterator entry(at, ec), last; !ec && entry != last;
                 entry.increment(ec)) {
                const std::string real = entry->path().filename().string();
                if (equalsNoCase(real, part)) {
                    part = real;
                    found = true;
                    break;
                }
            }
            // A folder that cannot be listed may still be looked into: the
            // game's own spelling of a folder ("Chars") is tried by name.
            std::string other = part;
            other[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(part[0]))
                                             ? std::tolower(static_cast<unsigned char>(part[0]))
                                             : std::toupper(static_cast<unsigned char>(part[0])));
            if (!found && std::filesystem::is_directory(at / other, ec)) {
                part = other;
                found = true;
            }
        }
        at /= part;
        out += part;
        if (end == shown.size()) {
            break;
        }
        out += '/';
        start = end + 1;
    }
    return out;
}

} // namespace CharacterFileName
