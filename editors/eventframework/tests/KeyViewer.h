#pragma once
// An event viewer with ten 10-px key lanes (key 9 at the top, or at the bottom with keys
// growing downwards) that lays events out at the time scale's pixels and notes what it
// draws, with the events it shows: a start, a length and a key.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "editors/eventframework/MEventViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "model/MContext.h"
#include "model/tests/TestEvents.h"
#include "ui/draw/UDrawDevice.h"

namespace lumetra::testing {

using test::TestEvent;

// A note-like event: a start, a length and a key.
class KeyEvent : public TestEvent {
public:
    KeyEvent(double start, double length, int32_t key) : TestEvent(start, length), key_(key) {}
    CmObject* clone() const override { return new KeyEvent(*this); }
    int32_t getVertical() const override { return key_; }
    void setVertical(int32_t key) override { key_ = key; }

private:
    int32_t key_;
};

class KeyViewer : public MEventViewer {
public:
    using MEventViewer::MEventViewer;
    static constexpr int32_t kLaneHeight = 10;
    struct Drawn {
        std::string name;
        double start; // the start it was shown at
        int32_t key;
        bool operator==(const Drawn&) const = default;
    };
    bool yToKey(int32_t y, int32_t& key) const override
    {
        const int32_t lane = y < 0 ? -1 : y / kLaneHeight;
        if (lane < 0 || lane > maxKey)
            return false;
        key = hasOption(kValuesGrowDown) ? lane : maxKey - lane;
        return true;
    }
    bool keyToY(int32_t key, int32_t& y) const override
    {
        y = laneOfKey(key) * kLaneHeight;
        return true;
    }
    int32_t getMaxKey() const override { return maxKey; }
    int32_t getBigStep() const override { return bigStep; }
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display) override
    {
        const double start = display && display->start ? *display->start : event->getStart();
        const int32_t key = display && display->key ? *display->key : event->getVertical();
        int32_t x1 = 0, x2 = 0, y = 0;
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, context->localToGlobal(start)), x1);
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, context->localToGlobal(start + event->getLength())), x2);
        keyToY(key, y);
        rect = URect(x1, y, std::max(x2, x1 + 1), y + kLaneHeight);
        return true;
    }
    void drawEvent(MEvent* event, MEditContext*, UDrawDevice& port, const URect& eventRect, const URect&,
                   const URect&, const MEventDisplay* display) override
    {
        drawn.push_back({names[event], display && display->start ? *display->start : event->getStart(),
                         display && display->key ? *display->key : event->getVertical()});
        flagsWhileDrawn.push_back(getViewerFlags());
        if (paint) {
            const auto own = colors.find(event);
            port.setBrush(UBrush(own != colors.end() ? own->second : paintColor));
            port.fillRect(eventRect);
        }
    }
    // Drops show no text beside the mouse.
    bool getDropText(const UPoint&, CmObject*, CmStr&) override { return false; }
    bool moveVertical(int32_t step, const char* description) override
    {
        verticalMoves.push_back(step);
        return realVertical ? MEventViewer::moveVertical(step, description) : true;
    }
    void onEventStepped(MEvent* event) override { stepped.push_back(names[event]); }

    std::map<MEvent*, std::string> names;
    std::vector<Drawn> drawn;
    std::vector<uint32_t> flagsWhileDrawn;
    std::vector<int32_t> verticalMoves;
    std::vector<std::string> stepped;
    int32_t maxKey = 9;
    int32_t bigStep = 10;
    bool paint = false;
    // Vertical moves also move the events.
    bool realVertical = false;
    int32_t paintColor = 0;
    // Events painted in a colour of their own.
    std::map<MEvent*, int32_t> colors;
};

} // namespace lumetra::testing
