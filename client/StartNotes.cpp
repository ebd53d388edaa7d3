/*
 * Builds the start screens' message from process-wide singletons. standing() joins one line for
 * each condition that holds: a moved user folder, an unreadable settings file, a statistics load
 * problem, or an unfinished save. unfinishedSave() words the save notice. tell() stores either the
 * given text or the standing notes in StartMessage.
 */
#include "client/StartNotes.h"

#include "client/stats/GlobalStats.h"
#include "engine/app/Application.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/files/FileSystem.h"

namespace StartNotes {

std::string standing()
{
    std::string notes;
    // Empty lines are dropped and a newline goes only between kept lines, so the result never
    // starts or ends with one. With no conditions it is empty.
    auto add = [&notes](const std::string& line) {
        if (!line.empty()) {
            notes += (notes.empty() ? "" : "\n") + line;
        }
    };
    if (const Application* app = Application::instance()) {
        add(app->getDirectories().userMoved);
    }
    const UserVarSystem* vars = UserVarSystem::instance();
    if (vars && !vars->getUnreadFile().empty()) {
        add(formatString("The settings file %s cannot be read (%s): settings changed now are not kept; it is "
                         "read again at the next start.",
                         vars->getUnreadFile().c_str(), vars->getUnreadReason().c_str()));
    }
    add(GlobalStats::getLoadProblem());
    // Said before a start is tried: none can be until it is finished.
    if (const FileSystem* files = FileSystem::instance(); files && !files->getRecoveryError().empty()) {
        add(unfinishedSave(true));
    }
    return notes;
}

std::string unfinishedSave(bool withSettings)
{
    FileSystem* files = FileSystem::instance();
    if (!files) {
        return std::string();
    }
    std::string text = files->getRecoveryMessage();
    // The settings sentence is added only when asked for and when keepsWriteOf refuses user.cfg.
    // Without a FileSystem the whole notice is an empty string.
    if (withSettings && !files->keepsWriteOf("user.cfg")) {
        text += "\nSettings changed now are not kept.";
    }
    return text;
}

void tell(const std::string& text)
{
    // An empty text falls back to the standing notes, so tell("") restores them.
    setUserVar("StartMessage", text.empty() ? standing() : text);
}

} // namespace StartNotes
