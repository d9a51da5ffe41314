// Groups and the group view's sharing of space: docking, undocking, the splitter bars,
// resizing, the context menu and the stored state of the groups.
#include "ui/controls/UGroupView.h"

#include <algorithm>
#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UGroupBorder.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UpdateDeferral.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kBarColour = UColor::kGreen; // named colour 15

// Passing !horizontal gives the size across the axis, which is how the cross-size code uses this
// helper.
int32_t extent(const URect& r, bool horizontal) { return horizontal ? r.getWidth() : r.getHeight(); }

// A rectangle read back from a stored record: usable when it has a size that a screen can
// show and, for a window's frame, when it meets the desktop.
bool isPlausibleRect(const URect& r, bool onDesktop)
{
    if (r.isEmpty())
        return false;
    // Taken in 64 bits because stored edges can be any int32 values: left -2000000000 and right
    // 2000000000 give a width of 4000000000, which would overflow an int32 and could slip past the
    // limit below.
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    if (w > 100000 || h > 100000)
        return false;
    if (!onDesktop)
        return true;
    URect desktop = UDesktop::getDesktopRect();
    // When no desktop rectangle is known there is nothing to test against, so the stored rectangle
    // is accepted.
    if (desktop.isEmpty())
        return true;
    URect common;
    return URect::intersection(desktop, r, common) && !common.isEmpty();
}

// A rectangle as a sub-record of its four edges.
void storeRect(FAttributes& attributes, const char* name, const URect& r)
{
    auto* record = new FAttributes();
    record->setInt("left", r.left);
    record->setInt("top", r.top);
    record->setInt("right", r.right);
    record->setInt("bottom", r.bottom);
    attributes.setAttributes(name, record, true);
}

bool readRect(const FAttributes& attributes, const char* name, URect& out)
{
    const FAttributes* record = attributes.getAttributes(name);
    // Edges are read into a local first, so a record with a missing edge returns false and leaves
    // the caller's rectangle as it was.
    URect r;
    if (!record || !record->getInt32("left", r.left) || !record->getInt32("top", r.top) ||
        !record->getInt32("right", r.right) || !record->getInt32("bottom", r.bottom))
        return false;
    out = r;
    return true;
}

} // namespace

// --- UViewFactory ----------------------------------------------------------------------------

UViewFactory::UViewFactory(UDescriptionClient* client, int32_t ownership)
    : clients_(new UDescriptionClientList(client, ownership != 0))
{
}

UViewFactory::~UViewFactory()
{
    if (clients_)
        clients_->release();
}

UView* UViewFactory::createView(const char*, CmObject*) { return nullptr; }

// --- UGroup ----------------------------------------------------------------------------------

UGroup::UGroup(const char* name, UViewFactory* factory, int32_t flags)
    : name_(name ? name : ""), title_(name ? name : ""), factory_(factory), visible_(new UValue()), flags_(flags)
{
    if (factory_)
        factory_->retain();
}

UGroup::~UGroup()
{
    // The group's pointer is cleared and the window told to forget the group before the close is
    // requested, so that neither side can reach the other through a dying object.
    if (UFloatingGroup* window = floating_) {
        floating_ = nullptr;
        window->forgetGroup();
        window->requestClose();
    }
    if (factory_) {
        // The factory is retained and may outlive this group, so its uncounted back pointer must
        // go. It is cleared only while it still names this group, because the factory may have
        // been given another one since.
        if (factory_->getGroupEntry() == this)
            factory_->setGroupEntry(nullptr);
        factory_->release();
    }
    // Releasing drops only this group's reference. Someone else may keep the value alive, so it is
    // detached from its owner first and cannot report to a view that has gone.
    visible_->setOwner(nullptr, 0);
    visible_->release();
}

UValue* UGroup::Client::getValue(const char* name)
{
    return name && std::strcmp(name, "visible") == 0 ? group_.visible_ : nullptr;
}

UView* UGroup::getContent() const
{
    if (border_)
        return border_->getContent();
    if (floating_)
        return floating_->getFirstChild();
    return nullptr;
}

// Nothing is opened here. The change reaches the owning view's update(), which finds the group by
// this value and docks or floats it; a group without an owning view stays as it is.
void UGroup::show() { visible_->changeValue(1); }
void UGroup::hide() { visible_->changeValue(0); }

// While the group has no border, the size comes from the last docked rectangle. undockGroup()
// depends on this: it asks for the size after clearing border_ to learn how much space came free.
int32_t UGroup::getSize(bool horizontal) const
{
    return extent(border_ ? border_->getFrame() : lastRect_, horizontal);
}

int32_t UGroup::getCrossSize(bool horizontal) const { return getSize(!horizontal); }

int32_t UGroup::getGrowable(bool horizontal) const
{
    if (isFixedSize())
        return 0;
    // A size already past its limit gives 0 rather than a negative amount: with a largest width of
    // 300, a group 340 wide can grow by 0, not -40. distribute() and resizeGroupBy() take the
    // result as room to hand out.
    return int32_t(std::max<int64_t>(0, int64_t(getLargest(horizontal)) - getSize(horizontal)));
}

int32_t UGroup::getShrinkable(bool horizontal) const
{
    if (isFixedSize())
        return 0;
    return int32_t(std::max<int64_t>(0, int64_t(getSize(horizontal)) - getSmallest(horizontal)));
}

bool UGroup::saveAttributes(FAttributes& attributes)
{
    // Taken from the border or window that really exists, not from the visible value.
    attributes.setInt("visible", isShown() ? 1 : 0);
    attributes.setInt("state", placement_);
    storeRect(attributes, "LastRect", lastRect_);
    storeRect(attributes, "LastFloatingRect", lastFloatingRect_);
    return true;
}

// --- UGroupView: the groups ------------------------------------------------------------------

UGroupView::~UGroupView()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // The array is emptied before any group is released, so a call that comes back into this view
    // meanwhile finds no groups instead of half-destroyed ones. Each value loses its owner first,
    // since the release below need not be the group's last.
    std::vector<UGroup*> groups;
    groups.swap(groups_);
    for (UGroup* group : groups) {
        group->visible_->setOwner(nullptr, 0);
        group->release();
    }
}

UGroup* UGroupView::getGroup(int32_t index) const
{
    return index >= 0 && index < countGroups() ? groups_[size_t(index)] : nullptr;
}

// The array never holds null, so a null group gives -1 like an unknown one. Several callers pass
// an unchecked pointer and rely on that.
int32_t UGroupView::indexOf(const UGroup* group) const
{
    const auto it = std::find(groups_.begin(), groups_.end(), group);
    return it == groups_.end() ? -1 : int32_t(it - groups_.begin());
}

UGroup* UGroupView::findGroup(const char* name) const
{
    if (!name)
        return nullptr;
    for (UGroup* group : groups_)
        if (std::strcmp(group->getName().text(), name) == 0)
            return group;
    return nullptr;
}

UGroup* UGroupView::findGroupOf(const CmObject* object) const
{
    // Needed because a hidden group has null border_ and floating_, so a null object would match
    // the first hidden group.
    if (!object)
        return nullptr;
    for (UGroup* group : groups_)
        if (group->visible_ == object || group->border_ == object || group->floating_ == object)
            return group;
    return nullptr;
}

UGroup* UGroupView::addGroup(const char* name, UViewFactory* factory, bool show)
{
    if (!name || !*name || !factory)
        return nullptr;
    auto* group = new UGroup(name, factory, UGroup::kDefaultFlags);
    // The group must be in the array and the view must own its value before show(), because
    // update() looks the sender up in groups_. If the factory then makes no content, the group is
    // still returned, only hidden.
    groups_.push_back(group);
    group->visible_->setOwner(this, 0);
    if (show)
        group->show();
    return group;
}

bool UGroupView::canAcceptGroup(UGroup*, UGroupView*, const UPoint&) { return true; }
bool UGroupView::canReleaseGroup(UGroup*, UGroupView*, const UPoint&) { return true; }

void UGroupView::insertGroup(UGroup* group, UGroupView*, const UPoint& where)
{
    if (!group)
        return;
    // The index is clamped so that the insert position below stays valid. No group is passed as
    // the moving one, as this group is not in the array yet.
    const int32_t index = std::clamp(indexForPoint(where, nullptr), 0, countGroups());
    groups_.insert(groups_.begin() + index, group);
    group->visible_->setOwner(this, 0);
    group->show();
}

// Only the array entry goes: the group is not released, and its visible value still names this
// view as owner until somebody changes that.
void UGroupView::removeGroup(UGroup* group)
{
    const int32_t index = indexOf(group);
    if (index >= 0)
        groups_.erase(groups_.begin() + index);
}

// The one place where a visible value turns into a border or a window. It compares the value with
// what is on screen and returns when they agree, so a repeated notice, or one caused by the
// corrections below, does no harm.
void UGroupView::update(CmObject* sender, int32_t hint)
{
    UGroup* group = nullptr;
    for (UGroup* g : groups_)
        if (g->visible_ == sender)
            group = g;
    if (!group || hint == 2)
        return;
    if (group->visible_->getValue() != 0) {
        if (group->isShown())
            return;
        const bool shown = group->placement_ == UGroup::kFloats
                               ? group->floatAt(group->lastFloatingRect_.topLeft(), this)
                               : dockGroup(group);
        // No border or window came up, so the value goes back to 0 to match the screen.
        if (!shown)
            group->visible_->setValue(0);
        return;
    }
    if (!group->isShown())
        return;
    // A group that may not be hidden stays open, and its value is put back to 1 so that controls
    // bound to it do not show it as hidden.
    if (!group->hasFlag(UGroup::kMayHide)) {
        group->visible_->setValue(1);
        return;
    }
    // Undocking takes effect at once, while a floating window is only asked to close; floating_ is
    // not cleared here.
    if (group->border_)
        undockGroup(group);
    else if (group->floating_)
        group->floating_->requestClose();
}

// --- UGroupView: space -----------------------------------------------------------------------

int32_t UGroupView::dockedCount() const
{
    int32_t count = 0;
    for (const UGroup* group : groups_)
        count += group->isDocked() ? 1 : 0;
    return count;
}

bool UGroupView::hasDockedAfter(int32_t index) const
{
    for (int32_t i = index + 1; i < countGroups(); ++i)
        if (groups_[size_t(i)]->isDocked())
            return true;
    return false;
}

// Moves only the far edge and does not check the size limits. The neighbours stay where they were,
// so the groups may overlap or leave gaps until relayout() runs, and whoever changes sizes must
// call it afterwards. Does nothing for a group that is not docked.
void UGroupView::setGroupSize(UGroup* group, int32_t size)
{
    if (!group->border_)
        return;
    URect f = group->border_->getFrame();
    if (isHorizontal())
        f.right = f.left + size;
    else
        f.bottom = f.top + size;
    group->border_->setFrame(f, false);
}

void UGroupView::setGroupCrossSize(UGroup* group, int32_t size)
{
    if (!group->border_)
        return;
    URect f = group->border_->getFrame();
    if (isHorizontal())
        f.bottom = f.top + size;
    else
        f.right = f.left + size;
    group->border_->setFrame(f, false);
}

// Places the docked groups from 0 in array order and keeps their sizes. With bars 8 wide, groups
// of 100 and 50 land at 0 to 100 and 108 to 158, and the gap between them is where getBarRect()
// puts the bar. It does not check that they fit the view.
void UGroupView::relayout()
{
    const bool horizontal = isHorizontal();
    int32_t x = 0, y = 0;
    const int32_t bar = getBarWidth();
    for (UGroup* group : groups_) {
        if (!group->border_)
            continue;
        const URect& f = group->border_->getFrame();
        const int32_t w = f.getWidth(), h = f.getHeight();
        const URect place(x, y, x + w, y + h);
        if (place != f)
            group->border_->setFrame(place, false);
        if (horizontal)
            x += w + bar;
        else
            y += h + bar;
    }
    // Without bars the borders still move: what they leave behind is drawn again too.
    invalidateAll();
}

bool UGroupView::takeSpace(int32_t& amount, UGroup* except, bool after)
{
    std::vector<UGroup*> candidates;
    auto consider = [&](UGroup* g) {
        if (g->isDocked() && !g->isFixedSize() && g != except)
            candidates.push_back(g);
    };
    // A group that is not in this view counts as none, so every docked, resizable group becomes a
    // candidate.
    const int32_t at = except ? indexOf(except) : -1;
    if (!except || at < 0) {
        for (UGroup* g : groups_)
            consider(g);
    } else if (after) {
        for (int32_t i = at + 1; i < countGroups(); ++i)
            consider(groups_[size_t(i)]);
    } else {
        // Walks backwards so that the nearest group comes first. The order matters in
        // distribute(), where the first candidates get the last few pixels.
        for (int32_t i = at - 1; i >= 0; --i)
            consider(groups_[size_t(i)]);
    }
    return distribute(candidates, amount, false);
}

bool UGroupView::giveSpace(int32_t& amount, UGroup* except)
{
    std::vector<UGroup*> candidates;
    for (UGroup* g : groups_)
        if (g->isDocked() && !g->isFixedSize() && g != except)
            candidates.push_back(g);
    return distribute(candidates, amount, true);
}

// Example: 100 to share among groups with room for 10, 50 and 100. The first round's share is 33,
// so they take 10, 33 and 33 and leave 24; the second round's share is 12 for the two with room
// left, and the result is 10, 45 and 45. What nobody has room for stays in amount. An amount of 0
// or less changes nothing and returns false.
bool UGroupView::distribute(const std::vector<UGroup*>& candidates, int32_t& amount, bool grow)
{
    if (candidates.empty())
        return false;
    const bool horizontal = isHorizontal();
    int32_t UGroup::*const pending = grow ? &UGroup::pendingGrow_ : &UGroup::pendingShrink_;
    auto room = [&](const UGroup* g) { return grow ? g->getGrowable(horizontal) : g->getShrinkable(horizontal); };
    for (UGroup* g : candidates)
        g->*pending = 0;
    // Rounds of equal shares among those with room left; a share below 1 hands out the rest.
    int32_t remaining = amount;
    while (remaining > 0) {
        int32_t count = 0;
        for (UGroup* g : candidates)
            count += g->*pending < room(g) ? 1 : 0;
        if (count == 0)
            break;
        // With 2 left for 3 groups the division gives 0, so the share becomes the whole 2 and the
        // first group with room takes what it can. The share is therefore at least 1, each round
        // hands something out, and the loop ends.
        const int32_t share = remaining / count ? remaining / count : remaining;
        for (UGroup* g : candidates) {
            const int32_t part = std::min({room(g) - g->*pending, share, remaining});
            if (part <= 0)
                continue;
            g->*pending += part;
            remaining -= part;
        }
    }
    // Sizes change only after the last round. room() is measured from the current frames, so
    // resizing between rounds would count the pending part twice.
    if (remaining < amount)
        for (UGroup* g : candidates)
            setGroupSize(g, g->getSize(horizontal) + (grow ? g->*pending : -(g->*pending)));
    for (UGroup* g : candidates)
        g->*pending = 0;
    if (remaining >= amount)
        return false;
    amount = remaining;
    return true;
}

void UGroupView::redrawNow()
{
    if (UWindow* window = getWindow(); window && window->isInWindow() && !window->isUpdateDeferred())
        window->handleUpdateEvent();
}

bool UGroupView::dockGroup(UGroup* group)
{
    // Also the path for a group whose placement is floating: it opens in its window instead, so a
    // caller that really wants it docked must set placement_ to kDocks first.
    if (!group)
        return false;
    if (group->placement_ == UGroup::kFloats)
        return group->floatAt(group->lastFloatingRect_.topLeft(), this);
    if (group->border_)
        return true;
    const bool horizontal = isHorizontal();
    const int32_t bar = getBarWidth();
    {
        // The deferral lives only in this block. redrawNow() comes after it, because it does
        // nothing while the window's updates are still deferred.
        UpdateDeferral deferral(*this);
        // The bars between the docked groups are part of what they use, so that a newly
        // docked group asks for exactly what makes them all fit.
        int32_t used = 0, docked = 0;
        for (const UGroup* g : groups_)
            if (g->isDocked()) {
                used += g->getSize(horizontal);
                ++docked;
            }
        if (docked >= 2)
            used += (docked - 1) * bar;
        // This group has no border yet and is not counted. In a view 400 wide with two groups of
        // 150 and bars of 8, used is 308 and free is 92.
        const int32_t free = extent(getBounds(), horizontal) - used;

        if (!group->factory_)
            return false;
        UView* content = group->factory_->createView(group->name_.text(), this);
        if (!content)
            return false;
        // The remembered size has to be on the content before the border is made around it. A
        // fixed-size group keeps the size its factory chose.
        if (!group->isFixedSize() && group->hasFlag(UGroup::kRemembersSize) && !group->lastRect_.isEmpty())
            content->setFrame(URect(0, 0, group->lastRect_.getWidth(), group->lastRect_.getHeight()), false);
        auto* border = new UGroupBorder(content, UGroupBorder::kDockedStyle);
        border->setName(group->title_.text());
        border->setFrame(URect(0, 0, border->getFrame().getWidth(), border->getFrame().getHeight()), false);
        if (!addChild(border)) {
            border->release();
            return false;
        }
        // Set only once the view has accepted the border, so a failure above leaves the group
        // hidden. From here on getSize() reads the new border, which the space sums below need.
        group->border_ = border;

        // Along the axis the group may be no larger than the view; across it, it fills the view. A
        // vertical view without kVerticalFit leaves the border's own size alone.
        if (!group->isFixedSize()) {
            URect f = border->getFrame();
            if (horizontal) {
                f.right = f.left + std::min(f.getWidth(), getWidth());
                f.bottom = f.top + getHeight();
            } else if (style_ & kVerticalFit) {
                f.bottom = f.top + std::min(f.getHeight(), getHeight());
                f.right = f.left + getWidth();
            }
            border->setFrame(f, false);
        }

        const int32_t newBar = docked >= 1 ? bar : 0;
        const int32_t room = free - newBar;
        // Continuing the example, a group wanting 120 also needs a bar, so room is 92 - 8 = 84 and
        // needed is 36. When needed is 0 or less, the group takes all the room up to its largest
        // size: the first one in an empty view fills it.
        const int32_t needed = group->getSize(horizontal) - room;
        if (needed <= 0 && !group->isFixedSize()) {
            setGroupSize(group, std::min(room, group->getLargest(horizontal)));
        } else if (needed > 0) {
            // Half is asked from each side, and what one side cannot give is asked from the other.
            // For 36 needed by a group at the end, the groups before it give 18, nothing follows
            // it, and the next pass takes the other 18 from those before it. A pass that finds
            // nothing ends the loop.
            int32_t a = needed / 2, b = needed - a;
            bool found = true;
            while (found && a + b > 0) {
                found = false;
                if (a > 0) {
                    int32_t rest = a;
                    found = takeSpace(rest, group, false) || found;
                    b += rest;
                    a = 0;
                }
                if (b > 0) {
                    int32_t rest = b;
                    found = takeSpace(rest, group, true) || found;
                    a += rest;
                    b = 0;
                }
            }
            const int32_t left = a + b;
            // What the neighbours could not give comes off the group itself, but only in full: at
            // size 120 with a smallest size of 100, a lack of 15 makes it 105, while a lack of 30
            // leaves it at 120.
            if (left > 0 && !group->isFixedSize() &&
                group->getSize(horizontal) - left >= group->getSmallest(horizontal))
                setGroupSize(group, group->getSize(horizontal) - left);
        }
        relayout();
    }
    redrawNow();
    return true;
}

void UGroupView::undockGroup(UGroup* group)
{
    if (!group || !group->border_)
        return;
    {
        UpdateDeferral deferral(*this);
        UGroupBorder* border = group->border_;
        // The order counts: the frame is kept while the border is still known, since getSize()
        // below falls back on it, and border_ is cleared before giveSpace() so that the group no
        // longer counts as docked.
        group->lastRect_ = border->getFrame();
        group->border_ = nullptr;
        border->invalidateFrame();
        if (removeChild(border))
            border->release();
        // The bar beside the group goes too: a group 120 wide with a bar of 8 frees 128 for the
        // others.
        int32_t amount = group->getSize(isHorizontal()) + getBarWidth();
        giveSpace(amount, group);
        relayout();
    }
    redrawNow();
}

void UGroupView::onResized(const URect& oldBounds)
{
    if (flags_ & kNoChildResize)
        return;
    const bool horizontal = isHorizontal();
    const int32_t change = extent(getBounds(), horizontal) - extent(oldBounds, horizontal);
    if (change > 0) {
        int32_t amount = change;
        // Whatever no group can take within its limits is left over as empty space at the end; the
        // remaining amount is not used.
        giveSpace(amount, nullptr);
    } else if (change < 0) {
        int32_t amount = -change;
        takeSpace(amount, nullptr, true);
    }
    // Every docked group follows the view across the axis, fixed-size ones included; their fixed
    // size holds only along the axis.
    if (extent(getBounds(), !horizontal) != extent(oldBounds, !horizontal))
        for (UGroup* group : groups_)
            setGroupCrossSize(group, extent(getBounds(), !horizontal));
    relayout();
}

void UGroupView::setChildFrame(UView* child, const URect& frame, bool invalidate)
{
    UGroup* group = nullptr;
    for (UGroup* g : groups_)
        if (g->border_ && g->border_ == child)
            group = g;
    if (!group) {
        UView::setChildFrame(child, frame, invalidate);
        return;
    }
    // For a docked border only the change of size along the axis counts; the position and the
    // cross size asked for are ignored, since relayout() decides the places.
    const int32_t change = extent(frame, isHorizontal()) - group->getSize(isHorizontal());
    if (change == 0)
        return;
    int32_t delta = change;
    // The first call only tries the change and returns in delta what is possible. It is carried
    // out only when the whole change fits; a partial one leaves everything as it was.
    if (resizeGroupBy(group, delta, false) && delta == change)
        resizeGroupBy(group, delta, true);
}

void UGroupView::clearPending()
{
    for (UGroup* g : groups_)
        g->pendingGrow_ = g->pendingShrink_ = 0;
}

void UGroupView::applyPending()
{
    const bool horizontal = isHorizontal();
    for (UGroup* g : groups_) {
        if (g->pendingGrow_)
            setGroupSize(g, g->getSize(horizontal) + g->pendingGrow_);
        else if (g->pendingShrink_)
            setGroupSize(g, g->getSize(horizontal) - g->pendingShrink_);
    }
    clearPending();
    relayout();
}

// Only groups after this one make up for the change, so those before it stay put and the total
// stays the same. The nearest gives all it can before the next is asked: for a delta of 50, with
// 30 and 40 to spare, they give 30 and 20. With only the 30, delta comes back as 30. The last
// docked group has nobody to trade with and gets false.
bool UGroupView::resizeGroupBy(UGroup* group, int32_t& delta, bool commit)
{
    const int32_t index = indexOf(group);
    if (!group || index < 0 || !group->isDocked() || group->isFixedSize() || delta == 0)
        return false;
    const bool horizontal = isHorizontal();
    clearPending();
    const bool grows = delta > 0;
    // Negated in 64 bits because the smallest int32 has no positive counterpart. The result is no
    // larger than the shrinkable room, so it fits an int32 again.
    int32_t want = grows ? std::min(delta, group->getGrowable(horizontal))
                         : std::min(-int64_t(delta), int64_t(group->getShrinkable(horizontal)));
    int32_t remaining = want, found = 0;
    for (int32_t i = index + 1; i < countGroups() && remaining >= 1; ++i) {
        UGroup* g = groups_[size_t(i)];
        if (!g->isDocked())
            continue;
        const int32_t part = std::min(remaining, grows ? g->getShrinkable(horizontal) : g->getGrowable(horizontal));
        if (part <= 0)
            continue;
        (grows ? g->pendingShrink_ : g->pendingGrow_) = part;
        remaining -= part;
        found += part;
    }
    if (found <= 0) {
        clearPending();
        return false;
    }
    delta = grows ? found : -found;
    (grows ? group->pendingGrow_ : group->pendingShrink_) = found;
    if (commit)
        applyPending();
    else
        clearPending();
    return true;
}

bool UGroupView::getBarRect(const UGroup* group, URect& out) const
{
    const int32_t bar = getBarWidth();
    const int32_t index = indexOf(group);
    // The index test must come before group->border_ is read: a null group has index -1 and stops
    // there. The last docked group has no bar.
    if (bar == 0 || index < 0 || !group->border_ || !hasDockedAfter(index))
        return false;
    const URect& f = group->border_->getFrame();
    out = isHorizontal() ? URect(f.right, 0, f.right + bar, getHeight()) : URect(0, f.bottom, getWidth(), f.bottom + bar);
    return true;
}

UGroup* UGroupView::findBarAt(const UPoint& where) const
{
    URect bar;
    for (UGroup* group : groups_)
        if (getBarRect(group, bar) && bar.pointInside(where))
            return group;
    return nullptr;
}

// --- UGroupView: drawing, the mouse, messages --------------------------------------------------

void UGroupView::draw(const URect& area)
{
    if (getBarWidth() != 0) {
        UDrawPort port(this);
        port.setBrushColor(kBarColour);
        URect bar;
        for (UGroup* group : groups_)
            if (getBarRect(group, bar) && bar.overlaps(area)) {
                URect common;
                if (URect::intersection(bar, area, common) && !common.isEmpty())
                    port.fillRect(bar);
            }
    }
    UView::draw(area);
}

bool UGroupView::forwardMouseMove(UView& view, const UPoint& where)
{
    std::vector<UView*> children;
    // The list is walked from its end, where the front-most child is. A child that does not want
    // the move lets the next one under the point have it.
    view.getChildren(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        UView* child = *it;
        if (!child->isShown() || (child->getFlags() & kDisabled) || !child->getFrame().pointInside(where))
            continue;
        // Converted in a copy, so that the next child again starts from this view's coordinates.
        UPoint local = where;
        child->parentToLocal(local);
        if (child->onMouseMove(local))
            return true;
    }
    return false;
}

bool UGroupView::onMouseMove(const UPoint& where)
{
    if (forwardMouseMove(*this, where))
        return true;
    if (findBarAt(where))
        setCursor(UCursor::getThemeCursor(isHorizontal() ? kHorizontalBarCursor : kVerticalBarCursor));
    else
        setCursor(nullptr);
    return true;
}

bool UGroupView::onMouseEnter(const UPoint&) { return getBarWidth() != 0; }

bool UGroupView::onMouseLeave(const UPoint&) { return true; }

bool UGroupView::onMouseDown(const UPoint& where)
{
    if (UView::onMouseDown(where))
        return true;
    UController* controller = UController::getController();
    if (!controller || controller->getClickButton() != 1)
        return false;
    for (UGroup* group : groups_) {
        if (!group->border_ || !group->border_->getFrame().pointInside(where))
            continue;
        // A press inside a border is settled here: if that group cannot be dragged, or no drag
        // follows, the bars are not tried.
        if (!group->hasFlag(UGroup::kMayDrag) || !controller->waitForDrag())
            return false;
        UPoint click = where;
        group->border_->parentToFrame(click);
        dragGroup(group, click);
        // The drag may have reordered the groups or taken this one out of the array, so the loop
        // must not go on.
        return true;
    }
    if (UGroup* group = findBarAt(where)) {
        // A press on a bar counts as handled even when no drag follows.
        if (controller->waitForDrag())
            dragSplitter(group, where);
        return true;
    }
    return false;
}

bool UGroupView::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UContextMenu::kContextMenuMessage)) {
        auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu"));
        if (!menu)
            return false;
        for (int32_t i = 0; i < countGroups(); ++i) {
            UGroup* group = groups_[size_t(i)];
            if (!group->hasFlag(UGroup::kMayHide))
                continue;
            // The item carries the group's index in the array, not its position in the menu: if
            // group 0 may not be hidden, group 1 becomes the first item but keeps 1. The menu
            // command below looks the group up by that number, and getGroup() returns null when it
            // is out of range.
            if (UMenuItem* item = menu->appendItem(group->title_.text(), i, this))
                item->setChecked(group->isShown());
        }
        bool nested = false;
        for (UView* up = getParent(); up && !nested; up = up->getParent())
            nested = up->isA("UGroupView");
        setMessageAnswer(message, nested ? 2 : 1);
        return true;
    }
    if (message->isID(UController::kMenuCommandMessage)) {
        UGroup* group = getGroup(message->getInt("Tag"));
        if (!group)
            return false;
        if (group->isShown())
            group->hide();
        else
            group->show();
        return true;
    }
    if (message->is("HideGroup")) {
        UGroup* group = dynamic_cast<UGroup*>(message->getObject("Group"));
        // The message may name a group of another view. Such a group is dropped, and the object
        // under "View" is tried instead.
        if (indexOf(group) < 0)
            group = nullptr;
        if (!group)
            group = findGroupOf(message->getObject("View"));
        if (!group) {
            setMessageAnswer(message, -1);
            return true;
        }
        group->hide();
        return false;
    }
    if (message->is("FloatingToContainer")) {
        UGroup* group = dynamic_cast<UGroup*>(message->getObject("Group"));
        if (!group || indexOf(group) < 0)
            return false;
        if (UFloatingGroup* window = group->floating_) {
            // The group leaves the window first, so that the window's end no longer hides it.
            group->lastFloatingRect_ = window->getFrame();
            group->floating_ = nullptr;
            window->forgetGroup();
            window->close();
        }
        // Must come before dockGroup(), which would otherwise open the group in a floating window
        // again.
        group->placement_ = UGroup::kDocks;
        if (dockGroup(group)) {
            // The group is already on screen or has already failed to dock, so the value is only
            // brought into line with that.
            group->visible_->setValue(1);
            if (auto* point = dynamic_cast<UPoint*>(message->getObject("Point")))
                moveGroupToPoint(group, *point);
        } else {
            group->visible_->setValue(0);
        }
        return false;
    }
    return false;
}

// --- UGroupView: stored state ------------------------------------------------------------------

bool UGroupView::saveAttributes(FAttributes& attributes)
{
    for (UGroup* group : groups_) {
        auto* record = new FAttributes();
        record->setString("Name", group->name_, true);
        group->saveAttributes(*record);
        attributes.appendAttributes("Groups", record);
    }
    return true;
}

bool UGroupView::loadAttributes(FAttributes& attributes)
{
    // A group named twice takes the first record.
    std::vector<UGroup*> seen;
    // The limit keeps a damaged record list from holding up loading for long.
    for (int32_t records = 0; records < 10000; ++records) {
        FAttributes* record = attributes.getNextAttributes("Groups");
        if (!record)
            break;
        CmStr name;
        UGroup* group = record->getString("Name", name) ? findGroup(name.text()) : nullptr;
        if (!group || std::find(seen.begin(), seen.end(), group) != seen.end()) {
            // The record's reference has to be given back on this path as well as at the end of
            // the loop.
            record->release();
            continue;
        }
        seen.push_back(group);
        // A group to hide goes first, so that the stored rectangles outlast its undocking; a
        // group to show takes them before it docks.
        int64_t visible = -1;
        record->getInt64("visible", visible);
        if (visible == 0 && group->isShown())
            group->hide();
        int64_t state = 0;
        // Any other number is ignored and the placement kept. For a group that is shown and stays
        // shown, the new placement takes effect only the next time it is opened.
        if (record->getInt64("state", state) && (state == UGroup::kDocks || state == UGroup::kFloats))
            group->placement_ = int32_t(state);
        URect rect;
        // A docked rectangle is in this view's coordinates, so it is not compared with the
        // desktop; a floating one is a window frame and must meet it, or the window could open out
        // of reach.
        if (readRect(*record, "LastRect", rect) && isPlausibleRect(rect, false))
            group->lastRect_ = rect;
        if (readRect(*record, "LastFloatingRect", rect) && isPlausibleRect(rect, true))
            group->lastFloatingRect_ = rect;
        if (visible == 1 && !group->isShown())
            group->show();
        record->release();
    }
    return true;
}

// --- Registration ------------------------------------------------------------------------------

void registerGroupClasses()
{
    registerClass<UViewFactory>(FShared::classRecord(), &createDefaultInstance<UViewFactory>);
    // The parent record is CmObject, as in the class's own declaration, although the C++ base is
    // FShared. The two must be kept the same.
    registerClass<UGroup>(CmObject::classRecord(), &createDefaultInstance<UGroup>);
    registerClass<UGroupView>(UView::classRecord(), &createDefaultInstance<UGroupView>);
    registerClass<UGroupBorder>(UView::classRecord(), &createDefaultInstance<UGroupBorder>);
    registerClass<UFloatingGroup>(UPanel::classRecord(), &createDefaultInstance<UFloatingGroup>);
}

} // namespace lumetra
