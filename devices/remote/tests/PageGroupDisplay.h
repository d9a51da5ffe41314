#pragma once
// A surface remote for the tests of page groups: it keeps its display as text, four rows of
// a given width shown on two lines, and counts what the banks write and clear.

#include "devices/remote/PPageGroupRemoteBank.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "ui/controls/UValue.h"

#include <array>
#include <cstdio>
#include <cstdint>
#include <map>
#include <string>

namespace lumetra::test {

// The display model: four rows of `width` characters, two lines, the cells' layout.
class DisplayRemote : public PUniRemote, public PPageGroupDisplay {
public:
    DisplayRemote(const char* name, int32_t width) : PUniRemote(name), width_(width)
    {
        for (std::string& row : rows)
            row.assign(size_t(width), ' ');
    }
    void clearRow(int32_t row) override
    {
        if (row >= 0 && row < 4) {
            rows[size_t(row)].assign(size_t(width_), ' ');
            ++clears[size_t(row)];
        }
    }
    void writeText(const char* text, int32_t row, int32_t column, int32_t length) override
    {
        if (row < 0 || row > 3 || column < 0)
            return;
        ++writes[size_t(row)];
        const std::string source = text ? text : "";
        for (int32_t i = 0; i < length && column + i < width_; ++i)
            rows[size_t(row)][size_t(column + i)] = size_t(i) < source.size() ? source[size_t(i)] : ' ';
    }
    void setRowShown(int32_t line, int32_t row) override
    {
        if ((line == 0 || line == 1) && row >= 0 && row < 4)
            lines[size_t(line)] = row;
    }
    void setCellLayout(const uint8_t* cells) override { layout = cells; }
    void setSavedRow(int32_t row) override { savedRow = row; }
    void setCurrentGroupName(const char* name) override { groupName = name; }
    void showValue(PUniRemoteControlEntry* control, int32_t, UValue* value) override
    {
        CmStr text;
        value->getString(text);
        shown[control->name.text()] = text.text();
    }

    std::array<std::string, 4> rows;
    std::array<int32_t, 2> lines{-1, -1};
    std::array<int32_t, 4> writes{};
    std::array<int32_t, 4> clears{};
    const uint8_t* layout = nullptr;
    int32_t savedRow = 9;
    std::string groupName;
    std::map<std::string, std::string> shown;

private:
    int32_t width_;
};

// Eight dials ("Dial1".., controller 20.. on channel 16), their touches ("DTouch1"..,
// notes 1..) and the display's row-0 cells ("Dsp1Row1"..), all but the cell `missingCell`.
inline void addDialControls(PUniRemoteControlMap* map, int missingCell = 0)
{
    auto name = [](const char* format, int number) {
        char text[32];
        std::snprintf(text, sizeof text, format, number);
        return std::string(text);
    };
    for (int d = 1; d <= 8; ++d) {
        map->addControl(new PUniRemoteControlEntry(name("Dial%d", d).c_str(), 176, 15, uint16_t(19 + d), 127, 1));
        map->addControl(new PUniRemoteControlEntry(name("DTouch%d", d).c_str(), 144, 15, uint16_t(d), 127, 1));
        if (d != missingCell)
            map->addControl(
                new PUniRemoteControlEntry(name("Dsp%dRow1", d).c_str(), 176, 14, uint16_t(39 + d), 127, 1));
    }
}

} // namespace lumetra::test
