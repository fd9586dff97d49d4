#pragma once

// The old place of this header, kept for the readers that still include it from here.
#include "core/import/tables/value_parsers.h"
