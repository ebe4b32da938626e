#include "run/RunParams.h"

namespace Global {

// Every caller gets the same record: a function-local static, built on first use.
RunParameters &RunParams() {
    static RunParameters params;
    return params;
}

} // namespace Global
