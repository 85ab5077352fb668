#pragma once
// File-system helpers for the program's temporary and unpacking folders.
#include <string>

#include "platform/text/wintypes.h"

// Deletes `folder` with everything in it, read-only files included. A symbolic link inside it is removed
// as a link; what it points to is never touched. Stops with false at the first entry that cannot be
// deleted (what was deleted before stays deleted); false also when `folder` is itself a link.
bool DeleteFolderRecursive(const WCHAR* folder);
// Gives the owner write permission on `path`; false when the file does not exist.
bool MakeFileWritable(const std::u16string& path);
