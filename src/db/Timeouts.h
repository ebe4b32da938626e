#pragma once

// How long Velmoor waits on a database server before it reports a failure.
namespace Timeouts {

// Logging in; the open gives up after this even when the driver would wait on.
inline constexpr int kLoginSeconds = 10;
// One statement or query, and the connection's other requests.
inline constexpr int kQuerySeconds = 30;

int LoginSeconds();
int QuerySeconds();

// Tests shorten the waits; the program itself never calls this.
void SetForTests(int loginSeconds, int querySeconds);

} // namespace Timeouts
