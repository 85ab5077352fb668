#pragma once
// OLE compound files (firmware packages, configuration storages of older versions) behind IStorage and
// IStream.
//
// A compound file is read whole into memory when it is opened; changes stay in memory until the root
// storage is committed (or, opened without STGM_TRANSACTED, released), when the whole file is written
// to a temporary name beside it and renamed over it. Sub-storages and streams see their file's changes
// at once. Elements enumerate in the order Windows gives: shorter names first, then by name compared
// without case. A file that is not a compound file, or is truncated or damaged, fails to open with an
// STG_E_* code and is never half read.
#include "platform/com/interfaces.h"

// Opens the compound file `path` (STGM_READ or STGM_READWRITE, optionally STGM_TRANSACTED; share flags
// are accepted and not enforced). STG_E_FILENOTFOUND when missing, STG_E_INVALIDHEADER for a file that is
// no compound file, STG_E_DOCFILECORRUPT for a damaged one, STG_E_ACCESSDENIED when it cannot be read.
HRESULT StgOpenStorage(const WCHAR* path, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                       IStorage** storage);
// Creates a new, empty compound file, written when committed or released. With STGM_CREATE an existing
// file is replaced; else STG_E_FILEALREADYEXISTS.
HRESULT StgCreateDocfile(const WCHAR* path, DWORD mode, DWORD reserved, IStorage** storage);
// S_OK for a compound file, S_FALSE for another file, STG_E_FILENOTFOUND when missing.
HRESULT StgIsStorageFile(const WCHAR* path);
