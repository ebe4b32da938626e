#pragma once

#include "sql/RunParameters.h"

namespace Global {
// The one record of the process, zeroed at start-up.
RunParameters &RunParams();
} // namespace Global
