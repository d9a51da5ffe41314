#include "editors/tracklist/tests/TrackViewListFixture.h"
