#pragma once

// The map pages read coordinates with the same reader as the place index and the entry.
#include "util/Coordinates.h"
