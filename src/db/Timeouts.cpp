/*
 * Keeps the login and query waits, which start at the header's constants and change only through
 * SetForTests.
 */
#include "db/Timeouts.h"

namespace Timeouts {

namespace {
int login = kLoginSeconds;
int query = kQuerySeconds;
} // namespace

int LoginSeconds() {
    return login;
}

int QuerySeconds() {
    return query;
}

void SetForTests(int loginSeconds, int querySeconds) {
    login = loginSeconds;
    query = querySeconds;
}

} // namespace Timeouts
