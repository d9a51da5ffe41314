#pragma once
// What the link page's program test and its SDL2 twin share: the link's own clock, the self
// test's one end state, and the page's picture cut from the desktop.
#include "project/app/tests/AppFixture.h"

#include "platform/audio/VirtualAudio.h"
#include "platform/raster/PixelMap.h"
#include "transport/link/ZovSkarn.h"
#include "transport/link/ZovSkarnSetupView.h"
#include "ui/controls/UValue.h"

#include <atomic>
#include <cstdint>

namespace lumetra::testing {

// The page after its self test, without the dialog's device list: a twin's second program
// lists only the studio devices its start-up hooks did not make.
inline constexpr const char* kLinkSelfTestPageGolden = "link-self-test-page";

// The link runs on a clock only the test moves (the self test's answer delay and time-outs
// run on it), and the self test is captured in one end state: three test packets back, the
// fourth sent and not yet carried, both lamps out. So the page's lamps and counts do not
// depend on how many idle passes the host's clock gave.
class LinkClock {
public:
    LinkClock()
    {
        now().store(1000);
        ZovSkarn::setClock(&read);
    }
    ~LinkClock() { ZovSkarn::setClock(nullptr); }
    LinkClock(const LinkClock&) = delete;
    LinkClock& operator=(const LinkClock&) = delete;

    void advance(int32_t ms) { now().fetch_add(ms); }

private:
    static std::atomic<int32_t>& now()
    {
        static std::atomic<int32_t> ms{0};
        return ms;
    }
    static int32_t read() { return now().load(); }
};

// One pass of the self test on the page, the link's output cabled to its input: blocks are
// carried (and the clock moved past the answer delay) until three packets came back, the
// clock is moved until the fourth went out, then the page is left to its idle passes until
// both lamps are out. True once there; nothing moves after that.
inline bool selfTestSettled(ZovSkarnSetupView& page, uint32_t device, LinkClock& clock)
{
    uint32_t sent = 0, received = 0, errors = 0;
    page.getDevice()->getSelfTestCounts(&sent, &received, &errors);
    if (received < 3) {
        audio::VirtualAudio::instance().runCycles(8, {device});
        clock.advance(130);
        return false;
    }
    if (sent < 4) {
        clock.advance(130);
        return false;
    }
    return page.getReceiveLamp()->getIntValue() == 0 && page.getTransmitLamp()->getIntValue() == 0;
}

// The page as the desktop shows it.
inline raster::PixelMap linkPageShot(const raster::PixelMap& desktop, const ZovSkarnSetupView& page)
{
    UPoint corner(0, 0);
    page.localToGlobal(corner);
    return croppedPicture(desktop, corner.x, corner.y, page.getFrame().getWidth(), page.getFrame().getHeight());
}

} // namespace lumetra::testing
