/*
 * Opens a save set on the file system when constructed. commit() ends the set, and the destructor
 * abandons it when commit() never ran. m_open ensures only one of the two reaches the file system.
 */
#include "engine/files/SaveSet.h"

#include "engine/files/FileSystem.h"

SaveSet::SaveSet()
{
    if (FileSystem* files = FileSystem::instance()) {
        files->beginSaveSet();
        m_open = true;
    }
}

SaveSet::~SaveSet()
{
    if (m_open) {
        if (FileSystem* files = FileSystem::instance()) {
            files->abandonSaveSet();
        }
    }
}

bool SaveSet::commit()
{
    FileSystem* files = m_open ? FileSystem::instance() : nullptr;
    // This is cleared before committing, so a failed commit is not followed by an abandon in the
    // destructor.
    m_open = false;
    if (!files) {
        m_error = "there is no file system";
        return false;
    }
    const bool made = files->commitSaveSet();
    m_error = made ? std::string() : files->getSaveSetError();
    // landed and blocked can only be true after a failed commit; a success clears both.
    m_landed = !made && files->saveSetLanded();
    m_blocked = !made && files->saveSetBlocked();
    if (!made && m_error.empty()) {
        m_error = "the save was stopped";
    }
    return made;
}
