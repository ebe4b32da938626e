/*
 * Median of a copy of the values, 0 when empty. An even count averages the middle two: {3,1,4,2}
 * gives (2+3)/2, which is 2.5.
 */
#pragma once

#include <QList>

#include <algorithm>

namespace Stats {

inline double Median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace Stats
