#pragma once
// What every host interface of the project filters shares: times between the filters'
// records and the project's domains, the texts handed out into the components' buffers,
// and the count of host interface objects alive.

#include <cstdint>

#include "project/projectfilter/PFilterInterfaces.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

class MRoot;

namespace filtertime {

// The project's ticks per quarter note.
inline constexpr double kHostTicks = 480.0;

// The domain of a record's format and rate. Frame rates are compared exactly with 24, 25,
// 29.97 and 30; an unknown rate or format leaves the domain as it is (the caller sets it
// to seconds first). The musical domain uses the root's maps.
void makeDomain(int32_t format, double rate, TTimeDomain& domain, MRoot* root);
// The record as a time: its domain from format and rate, its value the record's, in the
// musical domain value * 480 / rate (a rate of 0 or less counts as 480).
TTime fromRecord(const PFilterTime& record, MRoot* root);
// The time into the record: converted into the record's format and rate when the format
// is 0 or more (musical values in the host's 480 ticks), else its own value, rate and
// format. Film domains leave the format as it was.
void toRecord(const TTime& time, PFilterTime& record, MRoot* root);
// The format and rate that stand for a domain; false for the film domains (format unset).
bool formatOf(const TTimeDomain& domain, int32_t& format, double& rate);

} // namespace filtertime

// The text with its zero into a component's buffer of kFilterTextSize bytes, cut to 1023
// characters; null writes the empty text. Nothing for a null buffer.
void copyFilterText(const char* text, char* buffer);

// The host interface objects alive (event cursors): one up when one is made, one down when
// it goes. A run that ends with a count above its start leaked a cursor.
namespace filterInterfaces {
void created();
void destroyed();
int32_t liveCount();
} // namespace filterInterfaces

// Events and tracks a component made or took out and may still place: the run holds them
// (taking over the reference given) until they are placed, and releases the rest when the
// run ends.
class MEvent;
namespace filterFreeObjects {
void adopt(MEvent* event);
// Placed: its container holds it now.
void placed(MEvent* event);
void releaseUnplaced();
int32_t count();
} // namespace filterFreeObjects

} // namespace lumetra
