#pragma once

#include <QString>

// Plain decimal, a leading "-" for negatives, no blank and no grouping.
inline QString NumberText(qint64 number) {
    return QString::number(number);
}
