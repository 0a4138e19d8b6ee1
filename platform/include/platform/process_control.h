#pragma once
// Outside programs on Linux: finding a live process of a program through /proc, asking it to
// end, and starting a program detached from the caller.
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// The id of a live (not zombie) process whose executable is `program`, 0 when there is none.
pid_t FindProcessOfProgram(const std::string& program);
// Whether `pid` names a live process of `program`.
bool IsProcessOfProgram(pid_t pid, const std::string& program);
// Asks the process to end (SIGTERM); false when it cannot be signalled.
bool AskProcessToEnd(pid_t pid);
// Starts `program` with `arguments` in `folder`, in a session of its own, with stdin and
// stdout on /dev/null, no signal blocked and every signal at its default action (whatever the
// caller blocks or ignores); it is not the caller's child, so it outlives the caller and never
// becomes the caller's zombie. Answers the new process id, 0 when it could not be started.
pid_t StartDetached(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder);

// The folder part of a path ("" when it has none) and its file name part.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);

}  // namespace platform
