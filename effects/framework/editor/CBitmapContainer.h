#pragma once
// A numbered set of an editor's bitmaps, loaded together: resource numbers first .. first +
// count - 1, one of them the window background.

#include <vector>

class CBitmap;

class CBitmapContainer {
public:
    CBitmapContainer() = default;
    ~CBitmapContainer();
    CBitmapContainer(const CBitmapContainer&) = delete;
    CBitmapContainer& operator=(const CBitmapContainer&) = delete;

    // Loads count bitmaps from firstId on; the background is firstId when given as -1. A
    // bitmap that cannot be loaded is marked missing. Answers false when nothing could be kept.
    bool initialize(int firstId, int count, int backgroundId = -1);

    // None for an id outside the range or marked missing.
    CBitmap* getBitmap(int id) const;
    CBitmap* getBackgroundBitmap() const { return getBitmap(backgroundId); }
    int getWidth(int id) const;
    int getHeight(int id) const;
    int getFirstId() const { return firstId; }
    int getCount() const { return count; }

private:
    void release();

    int backgroundId = -1;
    int firstId = 0;
    int count = 0;
    std::vector<int> ids;             // -1 marks a missing entry
    std::vector<CBitmap*> bitmaps;    // counted references
};
