#pragma once

// How long Velmoor waits on a database server before it reports a failure.
namespace Timeouts {

// Logging in; the window gives up after this even when the driver would wait on.
inline constexpr int kLoginSeconds = 10;
// The driver's own login timeout is this much longer, so that against a
// server that stays silent the window's deadline always comes first and the
// operator always reads the same reason; the driver then ends the thread
// left behind by itself.
inline constexpr int kDriverLoginMarginSeconds = 1;
// One statement or query, and the connection's other requests.
inline constexpr int kQuerySeconds = 30;

int LoginSeconds();
int QuerySeconds();

// Tests shorten the waits; the program itself never calls this.
void SetForTests(int loginSeconds, int querySeconds);

} // namespace Timeouts
