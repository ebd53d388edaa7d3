/*
 * Reads the "UISystem" database entry into the settings that lay out the interface, and uses one
 * of them, the list of game menus, to take those menus away for an editor's view and bring them
 * back. loadSettings fills every field in one pass: paired numbers go through readPair, and the
 * key font name becomes a path under Fonts with an fnt extension. hideMenusForEditor and
 * showMenusAfterEditor share m_editorShown and m_helpButtonsUnderEditor. The first records which
 * help buttons it hid, so the second shows only those again and then empties the record.
 * panelsTakePresses reads the same flag.
 */
#include "ui/UISystem.h"

#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/files/PathUtil.h"
#include "ui/ClientView.h"
#include "ui/menus/UIMenu.h"

namespace {

// Two numbers, written as one quoted text or as two values; 0 for what is
// missing.
Vec2 readPair(const Database& db, const DatabaseEntry* entry, const char* key)
{
    // Joining the items with spaces makes one quoted item "3 4" and two items 3, 4 reach parseVec2
    // as the same text, "3 4 ".
    std::vector<std::string> items = db.getStringList(entry, key);
    std::string text;
    for (const std::string& item : items) {
        text += item;
        text += ' ';
    }
    return parseVec2(text);
}

} // namespace

void UISystem::loadSettings()
{
    const Database* db = Database::instance();
    const DatabaseEntry* entry = db ? db->findEntry("UISystem") : nullptr;
    // Without a database or the entry, every setting keeps what it held before, which on the first
    // load is the struct's defaults.
    if (!entry) {
        return;
    }
    UISettings& s = m_settings;
    s.centerTextPosition = readPair(*db, entry, "CenterTextPosition");
    s.relationChangeTextPosition = readPair(*db, entry, "RelationChangeTextPosition");
    // An empty list falls back to the plain position, so the entry needs to give this one only
    // where it differs.
    s.relationChangeTextPositionOverWindow =
        db->getStringList(entry, "RelationChangeTextPositionOverWindow").empty()
            ? s.relationChangeTextPosition
            : readPair(*db, entry, "RelationChangeTextPositionOverWindow");
    s.eventsTextPosition = readPair(*db, entry, "EventsTextPosition");
    s.eventsTextWidth = db->getFloat(entry, "EventsTextWidth");
    s.fullUseSlotsOffset = readPair(*db, entry, "FullUseSlotsOffset");
    s.helpTopicBasePosition = readPair(*db, entry, "HelpTopicBasePosition");
    s.helpTopicButtonOffset = db->getFloat(entry, "HelpTopicButtonOffset");
    s.helpTopicButtonSize = db->getFloat(entry, "HelpTopicButtonSize");
    s.miniMapMaskPosition = readPair(*db, entry, "MiniMapMaskPosition");
    s.miniMapMaskSize = readPair(*db, entry, "MiniMapMaskSize");
    s.minRelationForColoring = db->getFloat(entry, "MinRelationForColoring");
    s.maxRelationForColoring = db->getFloat(entry, "MaxRelationForColoring");
    s.worldMapKeyPosition = readPair(*db, entry, "WorldMapKeyPosition");
    s.worldMapKeyLineSpace = db->getFloat(entry, "WorldMapKeyLineSpace");
    s.worldMapKeyMarkerSize = db->getFloat(entry, "WorldMapKeyMarkerSize");
    s.worldMapKeyTextOffset = db->getFloat(entry, "WorldMapKeyTextOffset");
    s.worldMapKeyFontName = db->getString(entry, "WorldMapKeyFontName");
    // An empty name stays empty rather than becoming a bare directory. A given name gains the
    // Fonts directory, and the fnt extension only when it has none.
    if (!s.worldMapKeyFontName.empty()) {
        s.worldMapKeyFontName = FileSystem::addDirectoryPrefix("Fonts", s.worldMapKeyFontName);
        addExtensionIfMissing(s.worldMapKeyFontName, "fnt");
    }
    s.scrollbarUp = db->getString(entry, "ScrollbarUp");
    s.scrollbarDown = db->getString(entry, "ScrollbarDown");
    s.scrollbarLeft = db->getString(entry, "ScrollbarLeft");
    s.scrollbarRight = db->getString(entry, "ScrollbarRight");
    s.scrollbarBar = db->getString(entry, "ScrollbarBar");
    s.scrollbarBackground = db->getString(entry, "ScrollbarBackground");
    s.scrollbarBarHoriz = db->getString(entry, "ScrollbarBarHoriz");
    s.scrollbarBackgroundHoriz = db->getString(entry, "ScrollbarBackgroundHoriz");
    s.defaultHoverColor = parseColor(db->getString(entry, "DefaultHoverColor"));
    s.minBusyFrames = db->getInt(entry, "MinBusyFrames");
    // Names the menus that showGameMenus shows and hideMenusForEditor hides.
    s.gameMenu = db->getStringList(entry, "GameMenu");
    s.mouseFirstRepeatTime = db->getFloat(entry, "MouseFirstRepeatTime");
    s.mouseOtherRepeatTime = db->getFloat(entry, "MouseOtherRepeatTime");
    s.relationsCenter = readPair(*db, entry, "RelationsCenter");
    s.relationsRadius = db->getFloat(entry, "RelationsRadius");
    s.sideStackStart = readPair(*db, entry, "SideStackStart");
    s.sideStackSpace = readPair(*db, entry, "SideStackSpace");
    s.spaceBetweenTextLines = db->getFloat(entry, "SpaceBetweenTextLines");
    s.relationPicturePos = readPair(*db, entry, "RelationPicturePos");
    s.relationNamePos = readPair(*db, entry, "RelationNamePos");
}

void UISystem::showGameMenus()
{
    // The guard holds back a reload asked by a menu's show commands until the loop is done, so
    // m_menus is not replaced while these names are looked up.
    CallGuard guard(*this);
    for (const std::string& name : m_settings.gameMenu) {
        // Menus already visible are left alone, so their show runs once. The visible flag marks
        // the menu as shown by itself rather than through the stack.
        if (UIMenu* menu = findMenu(name); menu && !menu->isVisible()) {
            menu->show();
            menu->setVisibleFlag(true);
        }
    }
}

void UISystem::hideMenusForEditor()
{
    // Set before the early return, so panelsTakePresses refuses presses even when no game runs.
    m_editorShown = true;
    if (!m_view || !m_view->isGameRunning()) {
        return;
    }
    for (const std::string& name : m_settings.gameMenu) {
        if (UIMenu* menu = findMenu(name); menu && menu->isVisible()) {
            hideMenu(menu);
        }
    }
    // Only buttons visible now are recorded, so a button that was already hidden stays hidden when
    // the editor is left.
    for (const SafePtr<UIMenu>& entry : m_helpButtons) {
        if (UIMenu* menu = entry.get(); menu && menu->isVisible()) {
            hideMenu(menu);
            m_helpButtonsUnderEditor.push_back(entry);
        }
    }
}

void UISystem::showMenusAfterEditor()
{
    m_editorShown = false;
    if (m_view && m_view->isGameRunning()) {
        showGameMenus();
        for (const SafePtr<UIMenu>& entry : m_helpButtonsUnderEditor) {
            if (UIMenu* menu = entry.get(); menu && !menu->isVisible()) {
                menu->show();
                menu->setVisibleFlag(true);
            }
        }
        // The record is emptied after use, so the next editor visit starts from nothing. The
        // layout then puts the shown buttons in their row places.
        m_helpButtonsUnderEditor.clear();
        layoutHelpTopicButtons();
    } else {
        // Without a game, the recorded buttons are dropped and the start screen comes back
        // instead.
        m_helpButtonsUnderEditor.clear();
        showMenu("Main");
    }
}

bool UISystem::panelsTakePresses() const
{
    // Presses go past the panels while an editor is shown or the drawWorldMap user variable is
    // nonzero.
    return !m_editorShown && getUserVarInt("drawWorldMap") == 0;
}
