/*
 * Keeps one hot-bar place in step with a four-int record in the player's hot-key table: kind, two
 * source indices and an entry id. fill builds an item or skill slot from a record, and writeRecord
 * stores the current content back. placeDragged, clear, onGameStart and update call these two, so
 * the table follows every change. The place owns its content and lends it its own rectangle for
 * drawing and tooltips. An index of -1 turns off every record read and write.
 */
#include "ui/widgets/UIUseSlot.h"

#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/core/TextReader.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "game/definitions/DefinitionReader.h"
#include "ui/UIDrawing.h"
#include "ui/UISystem.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UISkillSlot.h"
#include "ui/widgets/WidgetReads.h"

namespace {

// The record's first value: 0 item, 1 skill, 2 nothing; fill also leaves the place empty for any
// other value.
constexpr int kItemKind = 0;
constexpr int kSkillKind = 1;
constexpr int kEmptyKind = 2;

} // namespace

UIUseSlot::UIUseSlot()
{
    m_canClick = true;
    // Clickable, with the same activating button value as a skill slot.
    m_activatingButton = 6;
}

UIUseSlot::~UIUseSlot() = default;

void UIUseSlot::copyFrom(const UIUseSlot& other)
{
    copyBaseFrom(other);
    m_index = other.m_index;
}

bool UIUseSlot::parseParm(const std::string& keyword, TextReader& reader)
{
    if (!equalsNoCase(keyword, "index")) {
        return UIWidget::parseParm(keyword, reader);
    }
    int index = reader.getInt();
    // The player's hot-bar table holds 64 records; anything else would
    // write outside it or grow every saved character.
    if (index < 0 || index > kMaxIndex) {
        // A bad index is reported and stored as -1, which disables this place's record.
        reader.report(1, "use slot index %d out of range", index);
        m_index = -1;
    } else {
        m_index = index;
    }
    return false;
}

// The old content goes first, so an unknown kind or a passive skill leaves the place empty.
// Source, entry id and hot-bar flags are set before update(0), which for a skill already applies
// the hot-bar placement.
void UIUseSlot::fill(const std::array<int, 4>& record, bool check)
{
    m_content.reset();
    std::unique_ptr<UISlotBase> content;
    if (record[0] == kItemKind) {
        content = std::make_unique<UIItemSlot>();
    } else if (record[0] == kSkillKind) {
        content = std::make_unique<UISkillSlot>();
    } else {
        return;
    }
    content->setSource(record[1], record[2]);
    content->setSourceEntryId(record[3]);
    content->setStandalone(false);
    content->setHeldByHotBar(true);
    // A second index of -1 with a known entry is the run-out item state that update leaves behind.
    if (record[0] == kItemKind && record[2] == -1 && record[3] != -1) {
        // The item ran out: show the icon of its entry.
        const Database* database = Database::instance();
        // A missing database or entry leaves the icon unchanged.
        const DatabaseEntry* entry = database ? database->getEntryByIndex(record[3]) : nullptr;
        if (entry) {
            content->setTexture(DefinitionReader(entry).getString("TextureName"));
        }
    }
    content->update(0.0f);
    // A passive skill is never used: the place stays empty, also for a
    // reference that an older character file still holds.
    if (const auto* skill = dynamic_cast<const UISkillSlot*>(content.get()); skill && skill->isPassive()) {
        return;
    }
    // onGameStart passes false so stored references raise no messages on loading; a drop passes
    // true.
    if (check) {
        content->checkAvailable();
    }
    m_content = std::move(content);
}

void UIUseSlot::writeRecord()
{
    ClientView* view = widgetClientView();
    if (!view || !view->hasLocalPlayer() || m_index < 0) {
        return;
    }
    // An empty place writes kind 2 with -1 for the rest.
    std::array<int, 4> record{kEmptyKind, -1, -1, -1};
    if (m_content) {
        m_content->getSource(record[0], record[1], record[2]);
        record[3] = m_content->getSourceEntryId();
    }
    view->setHotkey(m_index, record);
}

void UIUseSlot::clear()
{
    m_content.reset();
    writeRecord();
}

void UIUseSlot::onGameStart()
{
    ClientView* view = widgetClientView();
    if (!view || !view->hasLocalPlayer() || m_index < 0) {
        return;
    }
    const std::array<int, 4> record = view->getHotkey(m_index);
    fill(record, false);
    // A skill record that gave no content, a passive skill, is overwritten with the empty record
    // so it leaves the saved table.
    if (record[0] == kSkillKind && !m_content) {
        writeRecord();
    }
}

bool UIUseSlot::hasRunOut() const
{
    int kind = 0, a = 0, b = 0;
    if (!m_content) {
        return false;
    }
    m_content->getSource(kind, a, b);
    // Only an item whose second index is -1 counts as run out; empty places and skills never do.
    return kind == kItemKind && b == -1;
}

void UIUseSlot::playUseSlotSound() const
{
    if (ClientView* view = widgetClientView()) {
        view->playInterfaceSound(view->getGameSound("SoundNameUseSlot"));
    }
}

void UIUseSlot::activate()
{
    if (m_content) {
        m_content->activate();
    }
}

void UIUseSlot::onClick(int button, bool down, int x, int y)
{
    UIWidget::onClick(button, down, x, y);
    UISystem* ui = UISystem::instance();
    if (!down || !ui) {
        return;
    }
    // Button 1 uses the content; button 0 picks up a filled place when nothing is dragged, or
    // drops the dragged widget here.
    if (button == 1) {
        activate();
        return;
    }
    if (button != 0) {
        return;
    }
    UIWidget* dragged = ui->getDragWidget();
    if (!dragged) {
        if (m_content) {
            ui->setDragWidget(this);
        }
        return;
    }
    placeDragged(dragged);
}

bool UIUseSlot::placeDragged(UIWidget* dragged)
{
    UISystem* ui = UISystem::instance();
    auto* otherPlace = dynamic_cast<UIUseSlot*>(dragged);
    // Takes the content of another place, or any slot widget itself; anything else is refused.
    UISlotBase* source = otherPlace ? otherPlace->getContent() : dynamic_cast<UISlotBase*>(dragged);
    if (!ui || !source) {
        return false;
    }
    // Read the source before the old content goes: it may be this place's own.
    std::array<int, 4> record{};
    // Dragging place 3 onto place 5 reads place 3's record, fills place 5, writes record 5, then
    // clears place 3, writing its empty record.
    source->getSource(record[0], record[1], record[2]);
    record[3] = source->getSourceEntryId();
    fill(record, true);
    ui->setDragWidget(nullptr);
    writeRecord();
    // Without this check a place dropped on itself would clear what it had just refilled.
    if (otherPlace && otherPlace != this) {
        otherPlace->clear();
    }
    playUseSlotSound();
    return true;
}

void UIUseSlot::update(float seconds)
{
    UIWidget::update(seconds);
    if (!m_content) {
        return;
    }
    // Read before refreshing, so a return from run out to present can be noticed.
    bool ranOut = hasRunOut();
    if (!m_content->refreshSource()) {
        // The item ran out: keep its kind and entry until one is back.
        int kind = 0, a = 0, b = 0;
        m_content->getSource(kind, a, b);
        // The first failing frame still finds a source, clears it and rewrites the record; later
        // frames find -1 and skip.
        if (b != -1) {
            m_content->clearSource();
            writeRecord();
        }
        return;
    }
    m_content->update(seconds);
    // An item back after running out rewrites the record with its new source.
    if (ranOut && !hasRunOut()) {
        writeRecord();
    }
}

void UIUseSlot::endDrag()
{
    UISystem* ui = UISystem::instance();
    ClientView* view = ui ? ui->getClientView() : nullptr;
    if (m_content && view) {
        // Letting go over the world uses the content on the entity under the mouse; the drag ends
        // either way.
        m_content->forceUse(view->getEntityUnderMouse());
    }
    if (ui) {
        ui->setDragWidget(nullptr);
    }
}

bool UIUseSlot::acceptsDrop(UIWidget* target)
{
    // The content decides; the drag ends only when it accepts.
    if (!m_content || !m_content->acceptsDrop(target)) {
        return false;
    }
    if (UISystem* ui = UISystem::instance()) {
        ui->setDragWidget(nullptr);
    }
    return true;
}

bool UIUseSlot::getTooltip(UITooltip& out)
{
    UIWidget::getTooltip(out);
    if (!m_content) {
        out.text = "Put skills or items here";
        return true;
    }
    // Run-out content is not asked for its own tooltip.
    if (hasRunOut()) {
        // The place keeps what ran out: it says so, not what its empty item
        // place would (the two ran together on one line).
        out.text = "^c001Ran out of this item^c145\n\nTo remove from slot press delete";
        return true;
    }
    std::string text;
    UITooltip inner;
    // The content describes itself where the place stands.
    m_content->setPosition(getScreenPosition());
    // The content receives the place's size as well, which stays set after the tooltip.
    m_content->setSize(m_size);
    if (m_content->getTooltip(inner)) {
        text += inner.text;
    }
    text += "\n\nTo remove from slot press delete";
    out.text = text;
    return true;
}

void UIUseSlot::draw()
{
    // Nothing draws while the widget is hidden or no drawing exists.
    UIDrawing* drawing = shownDrawing();
    if (!drawing) {
        return;
    }
    Vec2 at = getScreenPosition();
    Color c = ColorSystem::getColor(0);
    const float white[3] = {c.r, c.g, c.b};
    const ResourceHandle* plain = drawing->standardImage(0);
    if (!m_content) {
        // A faint square marks the empty place.
        if (plain) {
            drawing->drawImage(*plain, at.x, at.y, at.x + m_size.x, at.y + m_size.y, 0.25f, white, false,
                               false);
        }
    } else {
        // The content draws through the place's rectangle.
        Vec2 position = m_content->getPosition();
        Vec2 size = m_content->getSize();
        UIWidget* parent = m_content->getParent();
        m_content->setPosition(at);
        m_content->setSize(m_size);
        m_content->setParent(this);
        m_content->draw();
        // The content's own position, size and parent are put back, so lending the rectangle
        // leaves no trace.
        m_content->setPosition(position);
        m_content->setSize(size);
        m_content->setParent(parent);
        // A run-out item is covered by the plain square at 0.5 alpha, twice the 0.25 of the
        // empty-place square.
        if (hasRunOut() && plain) {
            drawing->drawImage(*plain, at.x, at.y, at.x + m_size.x, at.y + m_size.y, 0.5f, white, false,
                               false);
        }
    }
    drawHotKeyHint();
}
