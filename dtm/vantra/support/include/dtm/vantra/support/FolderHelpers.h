#pragma once
// File-system helpers for the program's temporary and unpacking folders.
#include <string>

#include "platform/text/wintypes.h"

// Deletes `folder` with everything in it, read-only files included. A symbolic link inside it is removed
// as a link; what it points to is never touched. Stops with false at the first entry that cannot be
// deleted (what was deleted before stays deleted); false also when `folder` is itself a link.
bool DeleteFolderRecursive(const WCHAR* folder);
// The same for the folder `name` inside the open folder `parentFd`, so that no part of the path above it
// is looked up again: false when `name` is a link, no folder, or cannot be emptied and removed.
bool DeleteFolderRecursiveAt(int parentFd, const std::string& name);
// Gives the owner write permission on `path`; false when the file does not exist.
bool MakeFileWritable(const std::u16string& path);
