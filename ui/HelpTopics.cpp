#include "ui/UISystem.h"

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/core/TextReader.h"
#include "engine/data/Database.h"
#include "ui/ClientView.h"
#include "ui/menus/UIMenu.h"

#include <algorithm>
#include <string_view>

namespace {

std::string buttonName(const std::string& topic)
{
    return topic + "Button";
}

} // namespace

void UISystem::loadHelpTopics()
{
    m_helpTopics.clear();
    m_helpNextTopics.clear();
    m_startHelpTopic.clear();
    const Database* db = Database::instance();
    const DatabaseEntry* entry = db ? db->findEntry("HelpTopics") : nullptr;
    if (!entry) {
        debugPrint(3, "HelpTopics database entry not found!\n");
        return;
    }
    m_helpTopics = db->getStringList(entry, "HelpTopic");
    m_startHelpTopic = db->getString(entry, "StartHelpTopic");
    m_helpNextTopics.assign(m_helpTopics.size(), std::string());
    for (size_t i = 0; i < m_helpTopics.size(); ++i) {
        m_helpNextTopics[i] = db->getString(entry, "NextHelpTopic" + m_helpTopics[i]);
    }
}

int UISystem::findHelpTopic(std::string_view name) const
{
    for (size_t i = 0; i < m_helpTopics.size(); ++i) {
        if (equalsNoCase(m_helpTopics[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string UISystem::getNextHelpTopic(int index) const
{
    if (index < 0 || index >= getHelpTopicCount()) {
        return std::string();
    }
    return m_helpNextTopics[static_cast<size_t>(index)];
}

UIMenu* UISystem::findHelpButton(int index) const
{
    if (index < 0 || index >= getHelpTopicCount()) {
        return nullptr;
    }
    const std::string name = buttonName(m_helpTopics[static_cast<size_t>(index)]);
    for (const SafePtr<UIMenu>& entry : m_helpButtons) {
        if (entry.get() && entry->getName() == name) {
            return entry.get();
        }
    }
    return nullptr;
}

bool UISystem::hasHelpTopicButton(int index) const
{
    return findHelpButton(index) != nullptr;
}

bool UISystem::reshowHelpTopicButton(int index)
{
    if (index < 0 || index >= getHelpTopicCount()) {
        return false;
    }
    std::string name = buttonName(m_helpTopics[static_cast<size_t>(index)]);
    for (const SafePtr<UIMenu>& entry : m_helpButtons) {
        UIMenu* menu = entry.get();
        if (!menu || menu->getName() != name) {
            continue;
        }
        if (!menu->isActive()) {
            menu->show();
            menu->setVisibleFlag(true);
            return true;
        }
    }
    return false;
}

std::vector<int> UISystem::getShownHelpTopics() const
{
    // The row as the player has it, whatever covers it now (the world map
    // leaves its buttons shown but inactive, the editors and a game's end
    // hide them meanwhile), an empty place as -1.
    std::vector<int> shown;
    for (const SafePtr<UIMenu>& placed : m_helpRow) {
        int topic = -1;
        for (int i = 0; placed.get() && i < getHelpTopicCount() && topic < 0; ++i) {
            if (placed->getName() == buttonName(m_helpTopics[static_cast<size_t>(i)])) {
                topic = i;
            }
        }
        shown.push_back(topic);
    }
    return shown;
}

void UISystem::addHelpTopicButton(int index, bool withSound)
{
    if (index < 0 || index >= getHelpTopicCount()) {
        return;
    }
    if (UIMenu* menu = findHelpButton(index)) {
        // Standing in the row already: nothing to say again.
        if (reshowHelpTopicButton(index) || !inHelpRow(menu)) {
            placeHelpButton(menu);
        }
        return;
    }
    UIMenu* placed = makeHelpButton(index);
    if (!placed->isVisible()) {
        placed->show();
        placed->setVisibleFlag(true);
    }
    addHelpTopicButtonMenu(placed);
    if (m_view && withSound) {
        m_view->playInterfaceSound(m_newTopicSound);
    }
}

UIMenu* UISystem::makeHelpButton(int index)
{
    CallGuard guard(*this);
    const std::string& topic = m_helpTopics[static_cast<size_t>(index)];
    auto menu = std::make_unique<UIMenu>();
    menu->setName(buttonName(topic));
    // The row stood over the world map, which is drawn in the game's place.
    menu->setHiddenByWorldMap(true);
    float side = m_settings.helpTopicButtonSize;
    // Its box reaches the next button's: a press between two is the row's.
    menu->setSize({std::max(side, m_settings.helpTopicButtonOffset), side});
    // The button is read like any menu file's widget, so it takes the same
    // keywords and conditions. Its image is its own: the quest marks belong
    // over the people who give quests.
    std::string block =
        formatString("{\n size %g %g\n texture Textures/Icons/helpTopic.tga\n"
                     " highlightText \"Help topic - $$HelpTitle%s$$\\n^c008Left click to read\"\n"
                     " canClick 1\n blinkCondition AlwaysTrue\n"
                     " addCommand \"set HelpTopic %s\"\n addCommand \"pushMenu helpTopic\"\n}\n",
                     side, side, topic.c_str(), topic.c_str());
    auto widget = std::make_unique<UIWidget>();
    widget->setMenu(menu.get());
    TextReader reader(block, menu->getName());
    widget->parseBlock(reader);
    UIWidget* added = menu->addWidget(std::move(widget));
    added->setMenu(menu.get());
    added->finishSetup();
    return addMenu(std::move(menu));
}

void UISystem::putBackHelpRow(const std::vector<int>& places)
{
    CallGuard guard(*this);
    // The row stands as it was saved, place for place; the buttons of a
    // game before go.
    std::vector<SafePtr<UIMenu>> row;
    for (int topic : places) {
        UIMenu* menu = nullptr;
        if (topic >= 0 && topic < getHelpTopicCount()) {
            menu = findHelpButton(topic);
            menu = menu ? menu : makeHelpButton(topic);
        }
        const bool twice = std::any_of(
            row.begin(), row.end(), [menu](const SafePtr<UIMenu>& placed) { return placed.get() == menu; });
        row.emplace_back(twice ? nullptr : menu);
    }
    for (const SafePtr<UIMenu>& entry : m_helpButtons) {
        UIMenu* menu = entry.get();
        const bool kept = std::any_of(row.begin(), row.end(),
                                      [menu](const SafePtr<UIMenu>& placed) { return placed.get() == menu; });
        if (menu && !kept && (menu->isVisible() || menu->isOnStack())) {
            hideMenu(menu);
        }
    }
    m_helpRow = std::move(row);
    for (const SafePtr<UIMenu>& placed : m_helpRow) {
        if (UIMenu* menu = placed.get()) {
            if (std::none_of(m_helpButtons.begin(), m_helpButtons.end(),
                             [menu](const SafePtr<UIMenu>& entry) { return entry.get() == menu; })) {
                m_helpButtons.emplace_back(menu);
            }
            if (!menu->isVisible()) {
                menu->show();
                menu->setVisibleFlag(true);
            }
        }
    }
    layoutHelpTopicButtons();
}

void UISystem::addHelpTopicButtonMenu(UIMenu* menu)
{
    m_helpButtons.emplace_back(menu);
    placeHelpButton(menu);
}

bool UISystem::inHelpRow(const UIMenu* menu) const
{
    return std::any_of(m_helpRow.begin(), m_helpRow.end(),
                       [menu](const SafePtr<UIMenu>& placed) { return placed.get() == menu; });
}

void UISystem::placeHelpButton(UIMenu* menu)
{
    // Every "?" keeps the place it was given until its topic is read: a row
    // centred anew moved each one by half a place, and a click aimed at one
    // met another or the ground. The next topic offered takes the first
    // empty place.
    if (menu && !inHelpRow(menu)) {
        auto empty = std::find_if(m_helpRow.begin(), m_helpRow.end(),
                                  [](const SafePtr<UIMenu>& placed) { return !placed.get(); });
        if (empty != m_helpRow.end()) {
            *empty = menu;
        } else {
            m_helpRow.emplace_back(menu);
        }
    }
    layoutHelpTopicButtons();
}

void UISystem::emptyHelpPlace(const UIMenu* menu)
{
    // A read topic leaves its place empty, and the row keeps it: a press
    // there is the row's, the first and the last place's too.
    for (SafePtr<UIMenu>& placed : m_helpRow) {
        if (placed.get() == menu) {
            placed = nullptr;
        }
    }
}

Vec2 UISystem::helpPlace(size_t place) const
{
    // The row runs from its first place to the right margin the hover boxes
    // keep too (at the very edge its last "?" was cut off a screenshot, and
    // by a window's frame) and goes on in the lines below, each place an
    // offset from the last.
    const UISettings& s = m_settings;
    const float step = std::max(1.0f, s.helpTopicButtonOffset);
    const float room = kRowRight - s.helpTopicBasePosition.x - std::max(s.helpTopicButtonSize, step);
    const size_t perLine = room < 0.0f ? 1u : static_cast<size_t>(room / step) + 1u;
    return {s.helpTopicBasePosition.x + static_cast<float>(place % perLine) * step,
            s.helpTopicBasePosition.y + static_cast<float>(place / perLine) * step};
}

bool UISystem::helpRowUnder(int x, int y) const
{
    // The row's places, an empty one among them too, while the game's view
    // shows (a game's end hides the row with the rest).
    if (m_helpRow.empty() || !m_view || !m_view->isGameRunning() ||
        std::none_of(m_helpRow.begin(), m_helpRow.end(),
                     [](const SafePtr<UIMenu>& placed) { return !placed.get() || placed->isActive(); })) {
        return false;
    }
    const UISettings& s = m_settings;
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    for (size_t place = 0; place < m_helpRow.size(); ++place) {
        const Vec2 at = helpPlace(place);
        if (px >= at.x && px <= at.x + s.helpTopicButtonOffset && py >= at.y &&
            py <= at.y + s.helpTopicButtonOffset) {
            return true;
        }
    }
    return false;
}

void UISystem::layoutHelpTopicButtons()
{
    // The row starts at a fixed corner clear of the play field instead of
    // being centred on it, where it lay over the people the player clicks.
    for (size_t place = 0; place < m_helpRow.size(); ++place) {
        if (UIMenu* menu = m_helpRow[place].get()) {
            menu->setPosition(helpPlace(place));
        }
    }
}

void UISystem::drawHelpMenu(float seconds)
{
    UIMenu* help = m_helpMenu.get();
    if (!help) {
        return;
    }
    CallGuard guard(*this);
    if (!help->isVisible()) {
        help->show();
        help->setVisibleFlag(true);
    }
    help->update(seconds);
    help->draw();
    help->hide();
    help->setVisibleFlag(false);
}

void UISystem::registerHelpTopicCommands()
{
    CommandSystem* commands = CommandSystem::instance();
    if (!commands) {
        return;
    }
    // Only the two that mark every topic may be typed by the player; the
    // others are the menus' own.
    auto add = [commands](const char* name, const char* types, const char* argNames, const char* help,
                          CommandHandler handler) {
        const std::string_view typed = name;
        const bool internalOnly = typed != "readAllHelpTopics" && typed != "resetAllHelpTopics";
        commands->registerCommand(std::move(handler), name, help, argNames, types, internalOnly, 0);
    };
    add("addHelpTopic", "s", "helpTopicName", "Adds a help topic so the player can read it",
        [this](const CommandArgs& a) {
            if (m_view && m_view->hasLocalPlayer()) {
                m_view->showHelpTopic(a[0]);
            }
        });
    add("readHelpTopic", "", "", "Marks that the player has read the current help topic",
        [this](const CommandArgs&) {
            int index = findHelpTopic(getUserVarString("HelpTopic"));
            if (m_view && m_view->hasLocalPlayer()) {
                m_view->setHelpTopicRead(index);
            }
        });
    add("hideHelpTopicButton", "", "", "Hides the help topic button for the current help topic",
        [this](const CommandArgs&) {
            UIMenu* menu = findMenu(buttonName(getUserVarString("HelpTopic")));
            if (menu && menu->isVisible()) {
                hideMenu(menu);
                emptyHelpPlace(menu);
            }
        });
    add("readAllHelpTopics", "", "", "Marks that the player has read all of the help topics",
        [this](const CommandArgs&) {
            if (m_view && m_view->hasLocalPlayer()) {
                m_view->setAllHelpTopicsRead();
            }
            for (const SafePtr<UIMenu>& entry : m_helpButtons) {
                if (UIMenu* menu = entry.get(); menu && menu->isVisible()) {
                    hideMenu(menu);
                    emptyHelpPlace(menu);
                }
            }
        });
    add("resetAllHelpTopics", "", "", "Marks that the player has not read any of the help topics",
        [this](const CommandArgs&) {
            if (m_view && m_view->hasLocalPlayer()) {
                m_view->resetHelpTopics();
            }
        });
    add("repositionHelpTopics", "", "", "Reposition all of the help topics",
        [this](const CommandArgs&) { layoutHelpTopicButtons(); });
    add("uiBusy", "", "", "Tells the ui that the system is busy",
        [this](const CommandArgs&) { setCursor(7, false); });
}
