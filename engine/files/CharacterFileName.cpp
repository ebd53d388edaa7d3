/*
 * Derives a character's file names in the user directory from a name, refusing names that do not
 * pass FileSystem::isValidUserName after the directory part and extension are stripped.
 */
#include "engine/files/CharacterFileName.h"

#include "engine/files/FileSystem.h"
#include "engine/files/PathUtil.h"

namespace CharacterFileName {

std::string bareName(std::string_view name)
{
    std::string bare(name);
    stripDirectory(bare);
    int dot = findExtension(bare);
    // A negative index means no extension; for example, "chars/Aldric.chr" leaves "Aldric".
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
    // For example, make("Aldric", ".chr") gives "chars/Aldric.chr".
    out = "chars/" + bare + std::string(extension);
    return true;
}

std::string onDisk(std::string_view name)
{
    FileSystem* files = FileSystem::instance();
    // Without a FileSystem the name comes back as given.
    return files ? files->spelledOnDisk(std::string(name)) : std::string(name);
}

} // namespace CharacterFileName
