/*
 * Turns 16 by 16 text drawings into cursor records and stores them as resource files. For each
 * number, writeStore() has design() translate the drawing into data and mask bits, then
 * writeRecord() flattens the result through record() and puts it on disk. A drawing's place in
 * kArt is its cursor number, and its resource is that number plus 1000, so reordering the table
 * changes which cursor each resource holds. The table is constant and the functions share no other
 * state. The first file that cannot be written ends the run.
 */
#include "ui/windows/UCursorArt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace lumetra::cursorart {

namespace {

// '#' black, '.' white, ' ' transparent; the hot spot is given as (h, v).
struct Art {
    // Horizontal comes first here, the reverse of what raster::Point and the record take, so
    // design() swaps the two. The pencil's {1, 14} is column 1 of row 14, its lower left tip.
    int16_t h, v;
    // Rows run top to bottom. A row shorter than 16 characters just leaves the rest transparent,
    // but all 16 strings must be present: a missing one would be a null pointer, which design()
    // reads through.
    const char* rows[16];
};

// clang-format off
const Art kArt[kCount] = {
    {1, 1, {// arrow
        "..              ", ".#.             ", ".##.            ", ".###.           ",
        ".####.          ", ".#####.         ", ".######.        ", ".#######.       ",
        ".########.      ", ".#####.....     ", ".##.##.         ", ".#. .##.        ",
        "..  .##.        ", "     .##.       ", "     .##.       ", "      ..        "}},
    {7, 7, {// thin-cross
        "       .        ", "       #        ", "       #        ", "       #        ",
        "       #        ", "       #        ", "       #        ", ".######.######. ",
        "       #        ", "       #        ", "       #        ", "       #        ",
        "       #        ", "       #        ", "       .        ", "                "}},
    {4, 8, {// beam
        " ### ###        ", "    #           ", "    #           ", "    #           ",
        "    #           ", "    #           ", "    #           ", "    #           ",
        "   ###          ", "    #           ", "    #           ", "    #           ",
        "    #           ", "    #           ", " ### ###        ", "                "}},
    {7, 7, {// cross
        "      ...       ", "      .#.       ", "      .#.       ", "      .#.       ",
        "      .#.       ", "      .#.       ", ".......#....... ", ".#############. ",
        ".......#....... ", "      .#.       ", "      .#.       ", "      .#.       ",
        "      .#.       ", "      .#.       ", "      ...       ", "                "}},
    {5, 0, {// pointhand
        "    ..          ", "   .##.         ", "   .##.         ", "   .##.         ",
        "   .##....      ", "   .##.##.. .   ", " ...##.##.##.#. ", ".##.##.##.##.##.",
        ".##.########.##.", " .############. ", "  .###########. ", "  .##########.  ",
        "   .#########.  ", "    .#######.   ", "    .#######.   ", "    .........   "}},
    {7, 7, {// movehand
        "       .        ", "      .#.       ", "     .###.      ", "    .#####.     ",
        "   .  .#.  .    ", "  .#. .#. .#.   ", " .###..#..###.  ", ".#############. ",
        " .###..#..###.  ", "  .#. .#. .#.   ", "   .  .#.  .    ", "    .#####.     ",
        "     .###.      ", "      .#.       ", "       .        ", "                "}},
    {7, 7, {// size-horizontal
        "                ", "                ", "                ", "                ",
        "   .       .    ", "  .#.     .#.   ", " .##.......##.  ", ".#############. ",
        " .##.......##.  ", "  .#.     .#.   ", "   .       .    ", "                ",
        "                ", "                ", "                ", "                "}},
    {7, 7, {// size-vertical
        "       .        ", "      .#.       ", "     .###.      ", "    .#####.     ",
        "      .#.       ", "      .#.       ", "      .#.       ", "      .#.       ",
        "      .#.       ", "      .#.       ", "      .#.       ", "    .#####.     ",
        "     .###.      ", "      .#.       ", "       .        ", "                "}},
    {7, 7, {// split-horizontal
        "     .#.#.      ", "     .#.#.      ", "     .#.#.      ", "     .#.#.      ",
        "   . .#.#. .    ", "  .#..#.#..#.   ", " .##..#.#..##.  ", ".############## ",
        " .##..#.#..##.  ", "  .#..#.#..#.   ", "   . .#.#. .    ", "     .#.#.      ",
        "     .#.#.      ", "     .#.#.      ", "     .#.#.      ", "                "}},
    {7, 7, {// split-vertical
        "       .        ", "      .#.       ", "     .###.      ", "    .#####.     ",
        "      .#.       ", "................", "################", "................",
        "################", "................", "      .#.       ", "    .#####.     ",
        "     .###.      ", "      .#.       ", "       .        ", "                "}},
    {7, 7, {// wait
        "  ###########   ", "  #.........#   ", "   #.......#    ", "   #.#####.#    ",
        "    #.###.#     ", "     #.#.#      ", "      #.#       ", "      #.#       ",
        "     #...#      ", "    #..#..#     ", "   #...#...#    ", "   #..###..#    ",
        "  #.#######.#   ", "  ###########   ", "                ", "                "}},
    {1, 14, {// pencil
        "           ...  ", "          .###. ", "         .#.###.", "        .#.#.##.",
        "       .#.#.#.. ", "      .#.#.#.   ", "     .#.#.#.    ", "    .#.#.#.     ",
        "   .#.#.#.      ", "  .###.#.       ", " .#..##.        ", " .#...#.        ",
        ".#....#.        ", ".##.##.         ", ".###.           ", ".....           "}},
    {3, 12, {// erasor
        "                ", "        ......  ", "       .#####.  ", "      .#....#.  ",
        "     .#....##.  ", "    .#....#.#.  ", "   .#....#..#.  ", "  .######...#.  ",
        "  .#....#..#.   ", "  .#....#.#.    ", "  .#....##.     ", "  .######.      ",
        "  ........      ", "                ", "                ", "                "}},
    {6, 6, {// scissor
        " ..          .. ", " .#.        .#. ", "  .#.      .#.  ", "   .#.    .#.   ",
        "    .#.  .#.    ", "     .#..#.     ", "      .##.      ", "      .##.      ",
        "    ..#..#..    ", "   .##.  .##.   ", "  .#..#..#..#.  ", "  .#..#..#..#.  ",
        "  .#..#..#..#.  ", "   .##.  .##.   ", "    ..    ..    ", "                "}},
    {2, 14, {// brush
        "             .. ", "            .##.", "           .###.", "          .###. ",
        "         .###.  ", "        .###.   ", "       .###.    ", "      .###.     ",
        "     .....      ", "   ..####.      ", "  .######.      ", "  .#####.       ",
        " .#####.        ", " .####.         ", ".###..          ", "....            "}},
    {6, 6, {// magnifier
        "    .....       ", "  ..#####..     ", " .##.....##.    ", " .#.......#.    ",
        ".#.........#.   ", ".#.........#.   ", ".#.........#.   ", ".#.........#.   ",
        " .#.......#.    ", " .##.....###.   ", "  ..#####.###.  ", "    .....  .###.", "            .##.",
        "             .. ", "                ", "                "}},
    {13, 13, {// paint
        "     ..         ", "    .##.        ", "    .#.#.       ", "    .#..#.      ",
        "   .##...#.     ", "  .#.#....#.    ", " .#..#.....#.   ", ".#...#......#.  ",
        ".#..###.....#.  ", " .#..#.....#.#. ", "  .#......#..#. ", "   .#....#...#. ",
        "    .#..#....#. ", "     .##.....#. ", "      ..     .  ", "                "}},
    {7, 7, {// mute
        "      .         ", "     .#.        ", "    .##.        ", "   .#.#.        ",
        "....#..#.   .  .", ".###...#.  .#..#", ".#.....#.   .##.", ".#.....#.   .##.",
        ".#.....#.  .#..#", ".###...#.   .  .", "....#..#.       ", "   .#.#.        ",
        "    .##.        ", "     .#.        ", "      .         ", "                "}},
    {7, 7, {// speaker
        "      .         ", "     .#.    .   ", "    .##.   .#.  ", "   .#.#.  . .#. ",
        "....#..#..#. .#.", ".###...#. .#..#.", ".#.....#. .#..#.", ".#.....#. .#..#.",
        ".#.....#. .#..#.", ".###...#. .#..#.", "....#..#..#. .#.", "   .#.#.  . .#. ",
        "    .##.   .#.  ", "     .#.    .   ", "      .         ", "                "}},
};
// clang-format on

} // namespace

ui::Cursor design(int32_t number)
{
    // Numbers outside the table fall back to entry 0, so -1 and 19 both give the arrow and the
    // index stays in range.
    const Art& art = kArt[number >= 0 && number < kCount ? number : 0];
    ui::Cursor c;
    for (size_t r = 0; r < 16; ++r) {
        const char* row = art.rows[r];
        // The test for the terminating zero ends a short row early; the limit of 16 keeps the
        // shift below within the 16-bit row.
        for (size_t x = 0; x < 16 && row[x]; ++x) {
            // The leftmost column is the highest bit: x = 0 gives 0x8000 and x = 15 gives 0x0001.
            const uint16_t bit = uint16_t(0x8000u >> x);
            if (row[x] == '#')
                c.data[r] |= bit;
            // Black needs both bits, white only the mask bit, and transparent neither. The arrow's
            // second row ".#." therefore becomes data 0x4000 and mask 0xE000.
            if (row[x] == '#' || row[x] == '.')
                c.mask[r] |= bit;
        }
    }
    c.hotSpot = raster::Point{art.v, art.h};
    return c;
}

// The string serves as a byte buffer and normally contains zero bytes, so its length must be taken
// from size(), never by looking for a terminator. The length is fixed: 32 bytes of data, 32 of
// mask and 4 of hot spot.
std::string record(const ui::Cursor& cursor)
{
    std::string bytes;
    bytes.reserve(68);
    // Splitting by shifts puts the high byte first whatever the machine's own byte order, so
    // 0x4000 is stored as 40 00.
    auto put16 = [&](uint16_t x) {
        bytes.push_back(char(x >> 8));
        bytes.push_back(char(x & 0xFF));
    };
    for (uint16_t row : cursor.data)
        put16(row);
    for (uint16_t row : cursor.mask)
        put16(row);
    // The casts keep the bit pattern of the signed coordinates. The order, vertical then
    // horizontal, is part of the record's format.
    put16(uint16_t(cursor.hotSpot.v));
    put16(uint16_t(cursor.hotSpot.h));
    return bytes;
}

// The bytes go to a temporary file that takes the final name only once it has been written and
// closed, so a failed write leaves an earlier cursor file as it was. `error` is set only when the
// result is false.
bool writeRecord(const std::string& store, int32_t resource, const ui::Cursor& cursor, std::string& error)
{
    // With an error code passed in, the file system calls report failure through it instead of
    // throwing, which lets the function answer false with a reason.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(store) / "CURS";
    std::filesystem::create_directories(folder, ec);
    // The code is tested rather than the call's result, because create_directories() also returns
    // false when the folder already exists, which is no failure here.
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return false;
    }
    const std::filesystem::path file = folder / (std::to_string(resource) + ".curs");
    // The temporary file sits beside the final one, for example 1000.curs.tmp, so the rename stays
    // within one folder and needs no copy between file systems.
    const std::filesystem::path temporary = file.string() + ".tmp";
    const std::string bytes = record(cursor);
    FILE* out = std::fopen(temporary.c_str(), "wb");
    // A failed open leaves `out` null and skips the write, so both cases end up as not written.
    const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Saved at once, because the fclose() that follows may change errno.
    const int reason = errno;
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here. A
    // failed close therefore counts as a failed write.
    const bool closed = out && std::fclose(out) == 0;
    if (!written || !closed) {
        // The saved reason serves a failed open, and a failed write whose close succeeded. When
        // the close itself failed, errno is read again for its reason.
        error = temporary.string() + ": " + std::strerror(out ? (closed ? reason : errno) : reason);
        // The message is already composed, so whatever this call puts in `ec` is ignored; after a
        // failed open there may be no file to remove.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        error = file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Files written before a failure stay in place, so a false result can leave the store partly
// renewed.
bool writeStore(const std::string& store, std::string& error)
{
    for (int32_t n = 0; n < kCount; ++n)
        if (!writeRecord(store, 1000 + n, design(n), error))
            return false;
    return true;
}

} // namespace lumetra::cursorart
