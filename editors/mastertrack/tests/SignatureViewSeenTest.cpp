// The signature row as a window shows it in test-font mode, against a map the test paints
// from the geometry: each signature's marker and text alone at its column, the selected
// one framed in the selection colour.
#include "editors/mastertrack/PSignatureView.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GSelection.h"
#include "mixer/ui/tests/WindowContent.h"
#include "model/MListNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "transport/TGTransport.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The window is 200 by 20, just the size of the row, so the row fills the content and its columns
// are also the picture's.
const URect kWindowFrame(40, 40, 240, 60);
const URect kRowFrame(0, 0, 200, 20);

// One signature as it should appear: the pixel column of its tick position, its text, and whether
// the selection frame goes round it.
struct Mark {
    int32_t x;
    const char* text;
    bool selected;
};

// Paints the expected row from plain numbers. It takes nothing from PSignatureView but the font
// constant, so a mistake in the row's geometry cannot show up in both pictures and cancel out.
class SignatureRule : public UView {
public:
    SignatureRule(const URect& frame, std::vector<Mark> marks) : UView(frame, nullptr), marks_(std::move(marks)) {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(1));
        port.fillRect(kRowFrame);
        UFont font = controlScheme(*this).getFont(PSignatureView::kFont);
        font.setColor(UColor(0));
        port.setFont(font);
        const int32_t h = kRowFrame.getHeight();
        for (const Mark& mark : marks_) {
            // The pen is set again for each mark because a selected one leaves its own colour
            // behind. For column 80 the marker runs from (80, 0) down to (80, 10) and right to
            // (85, 10), with the text at (87, 15).
            port.setPen(UPen(0));
            port.moveTo(UPoint(mark.x, 0));
            port.lineTo(UPoint(mark.x, h / 2));
            port.lineTo(UPoint(mark.x + 5, h / 2));
            port.drawText(mark.text, UPoint(mark.x + 7, h / 2 + 5));
            if (mark.selected) {
                port.setPen(UPen(UColor(12)));
                // For column 80 the frame goes from 70 to 110 across and from 1 to 19 down.
                port.frameRect(URect(mark.x - 10, 1, mark.x + 30, h - 1));
            }
        }
    }

private:
    std::vector<Mark> marks_;
};

class SignatureViewSeen : public WindowTest {};

TEST_F(SignatureViewSeen, TheRowShowsMarkersTextsAndTheSelectedFrame)
{
    ASSERT_TRUE(raster::testFontMode());
    TGTransport::resetForTesting();
    auto* node = new MListNode("root");
    auto* root = new MRoot(nullptr, "song");
    root->setNode(node);
    node->release();
    node->setRoot(root);
    {
        // The block ends the write access before the scale and the row read the signature track.
        MSignatureTrackAccessor writer(root->getSignatureTrack()->getSignatureNode(), MAccessor::kWrite);
        writer.insert(new MTimeSignatureEvent(1920, 3, 4));
        // A 3/4 bar is 1440 ticks, so the 6/8 starts one bar after the 3/4, at 3360. At 24 ticks a
        // pixel that is column 140.
        writer.insert(new MTimeSignatureEvent(1920 + 1440, 6, 8));
    }
    auto* scale = new PTimeScale();
    scale->setBarsBeatsLinear(root->getTempoMap(), root->getSignatureMap());
    scale->setResolution(24.0); // a 4/4 bar is 80 pixels
    UDocWindow* seen = open<UDocWindow>(kWindowFrame, "signatures");
    auto* row = new PSignatureView(kRowFrame, root);
    row->setTimeScale(scale);
    row->setBackgroundBrush(UBrush(1));
    seen->addChild(row);
    // Three in all: the 4/4 a new root starts with and the two inserted. Index 1 is therefore the
    // 3/4, the one the rule draws as selected.
    std::vector<MTimeSignatureEvent*> events = row->signatures();
    ASSERT_EQ(events.size(), 3u);
    row->getSelection()->add(events[1]);
    UDocWindow* rule = open<UDocWindow>(kWindowFrame, "rule");
    rule->addChild(new SignatureRule(kRowFrame, {{0, "4/4", false}, {80, "3/4", true}, {140, "6/8", false}}));
    seen->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap shown = windowContent(host, seen);
    const raster::PixelMap expected = windowContent(host, rule);
    // One pixel on the marker is checked by itself, since two empty pictures would also agree with
    // each other.
    EXPECT_EQ(shown.color(80, 5).packed(), UColor::getNamedRGB(0)) << "the marker of the 3/4";
    expectGolden(shown, expected, "signature-row-rule", 0);

    // Both windows are closed, and the closing is run through, before the scale and the root that
    // the row draws from are released.
    seen->close();
    rule->close();
    run();
    scale->release();
    root->getNode()->setRoot(nullptr);
    root->release();
    MModelServices::resetForTesting();
}

}} // namespace
} // namespace lumetra::testing
