#pragma once

#include <QByteArray>
#include <QString>

namespace pantilo {

// How a run tells other runs, in any process namespace or on any host that shares the folder,
// that its files are still in use: it holds a lock (flock) on a file of its own for as long as
// it lives, and the system ends the lock with its process. A file whose run's lock can be
// taken is a leftover; one whose run's lock is held is left alone; where the file system
// takes no locks, only a leftover older than a day is judged ended.
namespace RunLock {

// "pantilo-<pid>-<token>": what this process's working names and lock files carry; the token
// (8 hexadecimal digits) is drawn once, so that runs of equal process ids in two namespaces
// differ.
QString runTag();

// This process's lock file in the folder, ".<run tag>.lock", made and locked when it is not
// held yet (left unlocked where the file system takes no locks). A folder where it cannot be
// made gets none: the run goes on without.
void holdIn(const QString& folder);
// The lock file of the tool folder open at folder, "<folder>/.pantilo-lock", made and locked;
// its descriptor (closed on exec), -1 when it cannot be made.
int holdToolFolderLock(int folder);
// Gives up the held lock files, removing them.
void releaseAll();

enum class Liveness { Running, Ended, Unknown };
// Whether the run whose lock file is at name in the folder still runs: Ended when its lock
// can be taken, whenMissing when there is no such file, Unknown where locks do not work or the
// file is not ours.
Liveness livenessOf(int folder, const QByteArray& name, Liveness whenMissing);
// Whether the run of the tool folder open at toolFolder still runs, by its lock file.
Liveness toolFolderLiveness(int toolFolder);
// Whether a leftover whose run's liveness is unknown is old enough to go (older than a day).
bool isOlderThanADay(int folder, const QByteArray& name);
// Whether the leftover at name in the folder may go: its run has ended, or (where that cannot
// be told) it is older than a day.
bool mayRemoveLeftover(Liveness liveness, int folder, const QByteArray& name);

} // namespace RunLock

} // namespace pantilo
