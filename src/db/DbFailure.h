#pragma once

#include <QSqlError>
#include <QString>

// A database failure as the rest of the program reports it: a number and a text.
struct DbFailure {
    qint32 number = 0;
    QString description;
};

// The driver's native error number where it gives one (else -1), and the
// driver's own text, with the connection password masked.
DbFailure FailureOf(const QSqlError &error);
