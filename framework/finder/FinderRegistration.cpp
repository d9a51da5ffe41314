/*
 * Provides the finder's registration table, which names the framework's table as its prerequisite
 * and lists the four functions that register the finder's classes.
 */
#include "framework/finder/FinderRegistration.h"

#include "framework/FrameworkRegistration.h"
#include "framework/finder/UFileFinder.h"
#include "framework/finder/UFinder.h"
#include "framework/finder/UFinderView.h"
#include "framework/finder/UFinderWindow.h"

namespace lumetra {

RegistrationTable& finderRegistrationTable()
{
    // A local static is built on the first call, and its initializer calls
    // frameworkRegistrationTable(), so neither depends on initialization order across source
    // files.
    static RegistrationTable table("framework_finder", {&frameworkRegistrationTable()},
                                   {
                                       &registerFinderClasses,
                                       &registerFinderViewClass,
                                       &registerFinderWindowClasses,
                                       &registerFileFinderClasses,
                                   });
    return table;
}

void registerFinder() { finderRegistrationTable().run(); }

} // namespace lumetra
