#pragma once

#include <QString>

// The run every measurement repeats: all four paths and a size, numbers 1 to N,
// inserted into an empty table or updated over N existing rows.
namespace Workload {

// The base paths a run appends its numbers to.
QString Path(int column);
inline constexpr int kArchiveSize = 650;

// Fills the run parameters.
void Set(bool insert, int numbers);

// Once per mode: an empty table, or one holding the N rows an update run changes.
void Fresh(bool insert, int numbers);

// Before each run: an insert run starts on an empty table again.
void Prepare(bool insert);

// The run's statement texts, one a line, as the command-line clients read them.
void WriteScript(const QString &path);

} // namespace Workload
