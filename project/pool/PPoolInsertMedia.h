#pragma once
// Placing pool media in the project: the "Insert into Project at Cursor", "at Origin" and
// "at Timecode Position" commands build an "Edit"/"Insert" action with a transfer list of
// the objects and their times, which the project window's editor performs like a paste.

#include <cstdint>
#include <vector>

namespace lumetra {

class CmObject;
class GAction;
class PPool;

// One day in seconds: an origin before the project start wraps into the next day.
constexpr double kSecondsPerDay = 86400.0;

// The time "at Origin" places an object with this origin (negative: none) in a project
// that starts at the start time.
double originInsertTime(double origin, double projectStart);

// 1 available or done, -1 cancelled by the user, 0 not possible here (no project, no
// project window, nothing to insert).
int32_t insertMediaIntoProject(PPool* pool, GAction* action, const std::vector<CmObject*>& objects, bool query);

} // namespace lumetra
