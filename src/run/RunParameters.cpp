/*
 * Keeps the process-wide run record as a function-local static, built on first call.
 */
#include "run/RunParameters.h"

namespace Global {

RunParameters &RunParams() {
    static RunParameters params;
    return params;
}

} // namespace Global
