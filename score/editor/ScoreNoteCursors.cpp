#include "score/editor/ScoreNoteCursors.h"

#include "ui/windows/UCursorArt.h"

namespace lumetra::notecursors {

namespace {

constexpr int kHeadTop = 11, kHeadLeft = 1;
constexpr int kStem = 5;

struct Grid {
    bool ink[16][16] = {};
    void set(int row, int column)
    {
        if (row >= 0 && row < 16 && column >= 0 && column < 16)
            ink[row][column] = true;
    }
};

// A head of four rows, filled or open (its hole two pixels wide).
void head(Grid& g, bool open)
{
    static const char* const rows[4] = {" ### ", "#####", "#####", " ### "};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            if (rows[r][c] == '#' && !(open && (r == 1 || r == 2) && (c == 1 || c == 2 || c == 3)))
                g.set(kHeadTop + r, kHeadLeft + c);
}

// The figure 3, three wide and five high, at the top right.
void three(Grid& g)
{
    static const char* const rows[5] = {"###", "  #", " ##", "  #", "###"};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            if (rows[r][c] == '#')
                g.set(1 + r, 12 + c);
}

} // namespace

ui::Cursor design(int32_t id)
{
    if (id < kFirst || id >= kFirst + kCount)
        id = kFirst + 3 * 2; // the quarter
    const int log2 = (id - kFirst) / 3, kind = (id - kFirst) % 3;
    Grid g;
    head(g, log2 <= 1);
    if (log2 >= 1)
        for (int r = 1; r <= kHeadTop + 1; ++r)
            g.set(r, kStem);
    // One flag for the eighth and one more for each shorter value, two rows apart.
    for (int f = 0; f < log2 - 2; ++f) {
        const int top = 1 + 2 * f;
        g.set(top, kStem + 1);
        g.set(top + 1, kStem + 2);
        g.set(top + 2, kStem + 3);
    }
    if (kind == 2) {
        g.set(kHeadTop + 1, 8);
        g.set(kHeadTop + 2, 8);
        g.set(kHeadTop + 1, 9);
        g.set(kHeadTop + 2, 9);
    }
    if (kind == 1)
        three(g);
    ui::Cursor c;
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 16; ++x) {
            if (!g.ink[r][x])
                continue;
            const auto bit = uint16_t(0x8000u >> x);
            c.data[size_t(r)] |= bit;
            // A white rim of one pixel around the ink keeps it seen on black.
            for (int dr = -1; dr <= 1; ++dr)
                for (int dx = -1; dx <= 1; ++dx)
                    if (r + dr >= 0 && r + dr < 16 && x + dx >= 0 && x + dx < 16)
                        c.mask[size_t(r + dr)] |= uint16_t(0x8000u >> (x + dx));
        }
    c.hotSpot.v = int16_t(kHeadTop + 1);
    c.hotSpot.h = int16_t(kHeadLeft + 2);
    return c;
}

bool writeStore(const std::string& store, std::string& error)
{
    for (int32_t id = kFirst; id < kFirst + kCount; ++id)
        if (!cursorart::writeRecord(store, id, design(id), error))
            return false;
    return true;
}

} // namespace lumetra::notecursors
