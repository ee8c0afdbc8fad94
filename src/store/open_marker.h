// The mark of an open local store, for several processes at once: one line for each process that holds the store
// open, its process id. A clean close takes its own line away (and the file with the last one); a process that ends
// without closing leaves its line, which tells the next process to open the store alone that it must be validated.
#pragma once

#include <string>

namespace orlamo::store {

// The marker lists a process that has ended (or cannot be read) and none that still runs: the store was not closed
// cleanly and nobody holds it now.
bool LeftOpenByEndedProcess(const std::string& marker);
// Adds `pid` to the marker. The lines of ended processes are dropped when no other process that runs is listed (the
// opener has looked at the store, or there was nothing to look at); otherwise they stay for the one that opens it
// alone. The file is rewritten under an exclusive lock and flushed to disk.
void MarkOpen(const std::string& marker, long pid);
// Takes `pid`'s line away; the file goes with the last line.
void UnmarkOpen(const std::string& marker, long pid);

// A process listed in the marker that runs as a user other than `user`: its engine keeps its locks in that user's
// lock folder, where this process cannot share them, so this process must keep out while it holds the store.
// 0 when there is none.
long HolderOfAnotherUser(const std::string& marker, unsigned user);

// The process runs (or exists under another user).
bool ProcessAlive(long pid);

} // namespace orlamo::store
