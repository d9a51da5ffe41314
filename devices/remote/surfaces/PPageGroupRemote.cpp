#include "devices/remote/surfaces/PPageGroupRemote.h"

#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/surfaces/SurfaceText.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "ui/windows/UApplication.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {


namespace {

// The goodbye's second line, 40 characters.
constexpr const char* kGoodbyeLine = "    (c) 2027 The Lumetra developers     ";

} // namespace

PPageGroupRemote::PPageGroupRemote(const char* name) : PUniRemote(name)
{
    for (auto& row : rows_) {
        row.fill(' ');
        // The terminator sits behind the 55 characters, so getRow can hand out the row as a C
        // string.
        row[kRowWidth] = 0;
    }
    cellLayout_ = kUniformCellLayout;
    markSentUnknown();
}

void PPageGroupRemote::applicationLine(CmStr& out)
{
    UApplication* application = UApplication::getApplication();
    char text[128];
    // Text beyond 127 characters is cut here, and showConnectionText later cuts the line to the
    // row's width.
    std::snprintf(text, sizeof text, "%s - %s", application ? application->getAppName() : "Lumetra",
                  application ? application->getVersion() : "");
    out = text;
}

void PPageGroupRemote::clearRow(int32_t row) { writeText(" ", row, 0, kRowWidth); }

void PPageGroupRemote::writeText(const char* text, int32_t row, int32_t column, int32_t length)
{
    // Writing to a row that neither line shows needs no flush; the text stays in the row until
    // setRowShown brings it up.
    if (surface::writeRowText(rows_, text, row, column, length) && (row == line0Row_ || row == line1Row_))
        changed_ = true;
}

void PPageGroupRemote::setRowShown(int32_t line, int32_t row)
{
    if (surface::showRow(line0Row_, line1Row_, line, row, kRowCount))
        changed_ = true;
}

void PPageGroupRemote::setCellLayout(const uint8_t* layout) { cellLayout_ = layout ? layout : kUniformCellLayout; }

void PPageGroupRemote::markSentUnknown()
{
    // Rows hold 7-bit characters, so 0xFF equals none of them and the next flush sends both lines
    // over their full width.
    sentCopy_.fill(0xFF);
    changed_ = true;
}

void PPageGroupRemote::flushDisplay()
{
    if (!changed_)
        return;
    for (int32_t line = 0; line < 2; ++line) {
        const char* row = rows_[size_t(getLineRow(line))].data();
        uint8_t* sent = sentCopy_.data() + line * kRowWidth;
        // The span runs from the first to the last difference: with changes at columns 10 and 20,
        // eleven characters go out from column 10, equal ones between them included.
        int32_t first = 0;
        while (first < kRowWidth && uint8_t(row[first]) == sent[first])
            ++first;
        if (first == kRowWidth)
            continue;
        int32_t last = kRowWidth - 1;
        // Needs no lower bound, because the column at first is known to differ and stops the loop.
        while (uint8_t(row[last]) == sent[last])
            --last;
        sendDisplaySpan(line, first, row + first, last - first + 1);
        std::memcpy(sent + first, row + first, size_t(last - first + 1));
    }
    changed_ = false;
}

PPageGroupBank* PPageGroupRemote::pageGroupBank() const { return dynamic_cast<PPageGroupBank*>(getCurrentBank()); }

void PPageGroupRemote::dialMoved(int32_t dial, int32_t now)
{
    PPageGroupBank* bank = pageGroupBank();
    // A negative savedRow_ means that nothing is saved. Later movements skip this block, otherwise
    // row 0 would be saved over the row to return to.
    if (savedRow_ < 0 && bank && bank->allowsValueRow(dial)) {
        savedRow_ = line0Row_;
        setRowShown(0, 0);
    }
    // Set even when the row stays, so a dial moved after "Switch Display" replaces kNeverRestored
    // and the time-out counts again.
    lastDialTime_ = now;
}

void PPageGroupRemote::restoreRowAfter(int32_t now, int32_t timeoutMs)
{
    if (savedRow_ < 0 || lastDialTime_ == kNeverRestored || now - lastDialTime_ <= timeoutMs)
        return;
    setRowShown(0, savedRow_);
    savedRow_ = -1;
}

bool PPageGroupRemote::switchDisplay()
{
    PPageGroupBank* bank = pageGroupBank();
    if (!bank || !bank->allowsValueRow(-1))
        return false;
    if (savedRow_ < 0) {
        savedRow_ = line0Row_;
        setRowShown(0, 0);
    } else {
        setRowShown(0, savedRow_);
        savedRow_ = -1;
    }
    // A row switched by hand has no time-out: restoreRowAfter returns at once on this value.
    lastDialTime_ = kNeverRestored;
    return true;
}

bool PPageGroupRemote::handleMessage(FMessage* message)
{
    if (message && message->isID(kActionPerform))
        if (auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            action && action->getCategory().compare(getActionCategory()) == 0 &&
            std::strcmp(action->getName().text(), kSwitchDisplayAction) == 0 && switchDisplay()) {
            // Flushed before the answer is set, so the new row goes out with the action itself. A
            // declined switch falls through to the base class.
            flushDisplay();
            setMessageAnswer(message, 1);
            return true;
        }
    return PUniRemote::handleMessage(message);
}

void PPageGroupRemote::showConnectionText(const char* first, const char* second)
{
    writeText(first, 0, 0, kRowWidth);
    writeText(second, 1, 0, kRowWidth);
    setRowShown(0, 0);
    setRowShown(1, 1);
    flushDisplay();
}

bool PPageGroupRemote::activatePorts()
{
    // The greeting needs open ports, hence the base class goes first and a failure sends nothing.
    if (!PUniRemote::activatePorts())
        return false;
    CmStr line;
    applicationLine(line);
    showConnectionText(kPreparingText, line.text());
    return true;
}

bool PPageGroupRemote::deactivatePorts(bool flag)
{
    // The output hands each message to the driver before it returns: the goodbye is on its
    // way when the port closes, and nothing waits on the main thread.
    if (isActive())
        showConnectionText(kTerminatedText, kGoodbyeLine);
    return PUniRemote::deactivatePorts(flag);
}

void PPageGroupRemote::resetBanks()
{
    // After a reset the rows' text may be unchanged while the surface's is not, so the next flush
    // must send everything.
    markSentUnknown();
    PUniRemote::resetBanks();
}

void registerPageGroupRemoteClasses()
{
    registerClass<PPageGroupRemote>(PUniRemote::classRecord(), &createDefaultInstance<PPageGroupRemote>);
}

} // namespace lumetra
