#pragma once
// Fixtures of the control tests: a shown window without a server that draws on a white
// bitmap in test-font mode, whose pixels the tests probe, and a value owner that records
// what reaches it.

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"
#include "ui/windows/tests/ViewTestSupport.h"

namespace lumetra::testing {

// Test-font mode and a standard scheme as the current one.
class ControlTest : public TestFontEnvironment {
protected:
    void SetUp() override
    {
        TestFontEnvironment::SetUp();
        auto* scheme = new UScheme();
        resetScheme(scheme);
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
    }
    void TearDown() override
    {
        UScheme::resetSchemes();
        TestFontEnvironment::TearDown();
    }
};

class PixelWindow : public TestWindow {
public:
    explicit PixelWindow(int width = 200, int height = 100) : TestWindow(URect(0, 0, width, height)), canvas(width, height)
    {
        setScreenDevice(canvas.device);
    }
    Canvas canvas;
};

// Records the value changes and edit brackets of the values it owns as "change N",
// "begin" and "end", and the messages it is sent by name.
class ValueOwner : public CmObject {
public:
    std::vector<std::string> heard;
    bool handleMessage(FMessage* message) override
    {
        if (message && message->is("TD Mouse Down"))
            heard.push_back("TD Mouse Down " + std::to_string(message->getInt("Tag")));
        return true;
    }
};

// A value that journals its change calls and brackets.
class JournalValue : public UIntValue {
public:
    JournalValue(int32_t min, int32_t max, std::vector<std::string>* journal) : UIntValue(min, max), journal_(journal) {}
    void changeValue(int32_t value) override
    {
        journal_->push_back("change " + std::to_string(value));
        UIntValue::changeValue(value);
    }
    void beginEdit() override
    {
        journal_->push_back("begin");
        UIntValue::beginEdit();
    }
    void endEdit() override
    {
        journal_->push_back("end");
        UIntValue::endEdit();
    }

private:
    std::vector<std::string>* journal_;
};

} // namespace lumetra::testing
