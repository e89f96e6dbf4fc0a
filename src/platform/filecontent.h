#pragma once
// Reading a file's content, and changing it at once, so that a reader sees the old content or the
// new one and never a mix, while the file stays the file it was: a symbolic link to it stays a
// link, and the file keeps its permissions (and its owner where the system allows).
#include <string>

namespace platform {

// The file that `path` names: symbolic links followed to the end (a relative target is
// taken from the link's folder; a target that does not exist yet is still the target).
// `path` itself when it is no link. Throws IOError "<path>: too many levels of symbolic
// links" for a loop.
std::string linkTarget(const std::string& path);

// Whether the file exists and may not be written: no write permission for anyone, or none
// for this process (POSIX); the read-only attribute (Windows).
bool isReadOnly(const std::string& path);

// The whole content of a file. A file that another process is putting in place at this
// moment may not open for a short while on Windows; that is waited for (about 2 s).
// Throws IOError "<path>: <reason>".
std::string readFileContent(const std::string& path);

// Replaces the content of the file that `path` names (linkTarget), creating it when
// missing: the text goes to a temporary file in that file's folder, which takes the file's
// mode and owner (POSIX) or attributes (Windows; access rules there are the folder's, as
// for any new file in it) and is then renamed over it. A read-only file is refused before
// anything is written. On failure the file is as it was and no temporary file is left;
// throws IOError "<file>: <reason>", naming the file that `path` names.
void replaceFileContent(const std::string& path, const std::string& content);

// Removes the temporary files that replaceFileContent leaves beside the file that `path`
// names when the process writing them dies before the rename. Only for a caller that holds
// the lock every writer of that file takes, so that no temporary file still being written
// is removed. Files that cannot be removed stay; nothing is thrown.
void removeLeftoverTempFiles(const std::string& path);

}  // namespace platform
