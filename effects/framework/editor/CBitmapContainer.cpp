/*
 * Loads a run of numbered bitmaps and keeps a counted reference to each loaded one in the slot at
 * its id minus the first id. initialize drops the former set before it loads the new one. Lookups
 * add no reference, so a returned pointer is covered by the container only until the next
 * initialize or its destruction.
 */
#include "effects/framework/editor/CBitmapContainer.h"

#include <exception>
#include <new>

#include "effects/framework/gui/CDrawContext.h"

CBitmapContainer::~CBitmapContainer() { release(); }

void CBitmapContainer::release()
{
    for (CBitmap* b : bitmaps)
        if (b)
            b->forget();
    bitmaps.clear();
    ids.clear();
    count = 0;
}

bool CBitmapContainer::initialize(int first, int n, int background)
{
    release();
    firstId = first;
    backgroundId = background == -1 ? first : background;
    if (n <= 0)
        return false;
    try {
        ids.assign(size_t(n), -1);
        bitmaps.assign(size_t(n), nullptr);
    } catch (const std::exception&) {
        ids.clear();
        bitmaps.clear();
        return false;
    }
    // Set only once both tables have their size: after a failed allocation it stays 0 and
    // getBitmap answers null for every id.
    count = n;
    for (int i = 0; i < n; ++i) {
        // A gap in the range is no fault: only numbers the bundle holds are loaded.
        if (!CBitmap::exists(first + i))
            continue;
        CBitmap* b = new (std::nothrow) CBitmap(first + i);
        if (b && b->isLoaded()) {
            ids[size_t(i)] = first + i;
            bitmaps[size_t(i)] = b;
        } else if (b) {
            b->forget();
        }
    }
    return true;
}

CBitmap* CBitmapContainer::getBitmap(int id) const
{
    // With firstId 100 and count 3, id 102 gives slot 2 and id 103 is out of range.
    const int i = id - firstId;
    if (i < 0 || i >= count || ids[size_t(i)] == -1)
        return nullptr;
    return bitmaps[size_t(i)];
}

int CBitmapContainer::getWidth(int id) const
{
    const CBitmap* b = getBitmap(id);
    return b ? b->getWidth() : 0;
}

int CBitmapContainer::getHeight(int id) const
{
    const CBitmap* b = getBitmap(id);
    return b ? b->getHeight() : 0;
}
