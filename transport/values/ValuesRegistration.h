#pragma once
// The registration table of the time value fields.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& transportValuesRegistrationTable();
void registerTransportValues();

// The "TTimeValue" start-up hook's work: files "Show Timecode Subframes" on the "Transport"
// page, stored in section "TTimeValue" and bound to bit 0 of gTimeValueFlags; nothing
// without a preference manager. Never stops the start.
bool startTimeValues();

} // namespace lumetra
