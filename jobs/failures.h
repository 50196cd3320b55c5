// The failure texts live in jobs/texts/failures.h; this name stays for the
// code that includes it by its old place.
#pragma once

#include "jobs/texts/failures.h"
