#pragma once
// What the surfaces' remotes share about texts and tags.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lumetra::surface {

// 7-bit printable: whatever a user typed reaches a surface as something it can show.
inline char printable(char c)
{
    const auto low = static_cast<unsigned char>(c) & 0x7F;
    return low >= 0x20 && low < 0x7F ? char(low) : ' ';
}

// A four-character code as a big-endian 32-bit number ('EQG0').
constexpr int32_t fourCharCode(const char (&text)[5])
{
    return int32_t((uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
                   (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3])));
}

// Writes `length` characters of `text` into a display row from `column` on, as printable
// characters and spaces after the text's end, cut at the row's end. False (nothing written)
// outside the rows.
template <size_t RowSize, size_t Count>
bool writeRowText(std::array<std::array<char, RowSize>, Count>& rows, const char* text, int32_t row, int32_t column,
                  int32_t length)
{
    // Each row keeps a closing 0 after its characters.
    constexpr auto width = int32_t(RowSize) - 1;
    if (row < 0 || row >= int32_t(Count) || column < 0 || column >= width)
        return false;
    length = std::min(length, width - column);
    if (length <= 0)
        return false;
    const char* source = text ? text : "";
    bool ended = false;
    for (int32_t i = 0; i < length; ++i) {
        if (!ended && source[i] == 0)
            ended = true;
        rows[size_t(row)][size_t(column + i)] = ended ? ' ' : printable(source[i]);
    }
    return true;
}

// Which of `rows` rows each of the surface's two display lines shows: true when the line now
// shows another row.
inline bool showRow(int16_t& line0, int16_t& line1, int32_t line, int32_t row, int32_t rows)
{
    if (row < 0 || row >= rows || (line != 0 && line != 1))
        return false;
    int16_t& shown = line == 0 ? line0 : line1;
    if (shown == row)
        return false;
    shown = int16_t(row);
    return true;
}

inline std::string numbered(const char* format, int32_t number)
{
    char text[64];
    std::snprintf(text, sizeof text, format, int(number));
    return text;
}

} // namespace lumetra::surface
