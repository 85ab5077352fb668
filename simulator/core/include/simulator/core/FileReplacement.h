#pragma once
// Rewrites a file without ever leaving it half-written: the new content goes to a temporary file in the
// same folder (".<name>.XXXXXX", locked while the store runs), which is synced, given the old file's mode
// and renamed over it. A store that fails or is killed at any point leaves either the old file or the new
// one, whole; the temporary file a killed store leaves behind is removed by the next store of the file.
#include <functional>
#include <string>
#include <string_view>

namespace korvel::simulator {

enum class ReplaceStep { kCreateTemporary, kWrite, kSync, kRename };

// Replaces the content of the existing file `path` (through a symbolic link, the file it names) by
// `content`, after removing the temporary files of earlier stores of it that are no longer locked.
// False, with the file unchanged and no temporary file left, when any step fails or the file does not
// exist. `failAt`, for tests, makes the named step fail as the system would.
bool ReplaceFileContent(const std::string& path, std::string_view content,
                        const std::function<bool(ReplaceStep)>& failAt = {});
// Removes the temporary files of earlier stores of the file `path` that are no longer locked (a store that
// finds nothing to write still clears what killed stores left).
void RemoveStaleTemporaries(const std::string& path);

}  // namespace korvel::simulator
