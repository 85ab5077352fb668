#pragma once
// A path text, or a whole command line, split into drive, directory, file name, extension and arguments.
// Paths use '/' here; texts read from files of the Windows versions may use '\' and a drive ("C:"),
// which are recognised too. The directory is kept with '/' separators and its trailing separator.
#include <vector>

#include "common/StdString.h"

class CPath {
 public:
  CPath() = default;
  // Parses `text` as a path, without arguments.
  explicit CPath(const CStdStr<WCHAR>& text);
  explicit CPath(const WCHAR* text) : CPath(CStdStr<WCHAR>(text)) {}
  CPath& operator=(const WCHAR* text) {
    SetPath(text, false);
    return *this;
  }
  // Parses `text` (null: the empty text), with `withArguments` as a command line.
  void SetPath(const WCHAR* text, bool withArguments) { Parse(CStdStr<WCHAR>(text), withArguments); }
  // GetPath() kept in the object: valid until the next call or the next change of the path.
  const WCHAR* GetPathText() const {
    m_sComposed = GetPath();
    return m_sComposed.c_str();
  }
  // False for an empty file name; otherwise whether the composed path names an existing file or folder.
  bool FileExists() const;
  // Mode 0: the process command line, split into program and arguments; mode 1: the program's own file;
  // any other mode leaves everything empty.
  explicit CPath(int mode);
  virtual ~CPath() = default;

  // The given text unchanged, or location and file name; with `withArguments` the arguments appended.
  CStdStr<WCHAR> GetPath(bool withArguments = false, bool givenText = false) const;
  CStdStr<WCHAR> GetLocation() const { return m_sDrive + m_sDirectory; }
  CStdStr<WCHAR> GetFileName() const { return m_sFileName + GetExtension(); }
  // "." and the extension, or empty.
  CStdStr<WCHAR> GetExtension() const;
  // Empty unless the path came from a command line; leading white space removed.
  CStdStr<WCHAR> GetArguments() const;

  const CStdStr<WCHAR>& GetDrive() const { return m_sDrive; }
  const CStdStr<WCHAR>& GetDirectory() const { return m_sDirectory; }
  const CStdStr<WCHAR>& GetFileTitle() const { return m_sFileName; }
  // The directory is not empty and does not start at the root.
  bool IsRelative() const { return m_bRelative != 0; }

  // For a path without drive whose directory does not start at the root (a bare file name included):
  // `base`, a separator unless it ends with one, then directory, file name and extension (no arguments),
  // made canonical. Empty for any other path and for an empty base.
  CStdStr<WCHAR> MakeAbsolute(const CStdStr<WCHAR>& base) const;

  // The one lexical normaliser of paths: '/' and '\' both separate, repeated separators count once,
  // "." parts go and ".." removes the part before it (at the root it is dropped; at the start of a
  // relative path it stays). The result uses '/' and keeps a drive, a leading separator and a trailing
  // one. The file system is not asked.
  static CStdStr<WCHAR> Canonicalize(const CStdStr<WCHAR>& text);

  // Parses `text`; with `splitArguments` the first (possibly quoted) token is the path and the rest the
  // arguments.
  void Parse(const CStdStr<WCHAR>& text, bool splitArguments);

 private:
  CStdStr<WCHAR> m_sPath;
  CStdStr<WCHAR> m_sDrive;
  CStdStr<WCHAR> m_sDirectory;
  CStdStr<WCHAR> m_sFileName;
  CStdStr<WCHAR> m_sExtension;
  CStdStr<WCHAR> m_sArguments;
  int m_bRelative = 0;
  mutable CStdStr<WCHAR> m_sComposed;
};

// The text with a separator appended unless it is empty or already ends with one.
CStdStr<WCHAR> AppendPathSeparator(const CStdStr<WCHAR>& text);

// Searches a folder, optionally with its subfolders, for files matching a wildcard mask ('*' and '?',
// without regard to letter case; "*.*" matches every name). Hits accumulate over searches; the hits of a
// folder's subfolders come before its own, and entries are taken in name order (ignoring case).
class CFileFinder {
 public:
  CFileFinder() = default;
  virtual ~CFileFinder() = default;

  // Returns the number of paths now held.
  int FindFiles(const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& mask = u"*.*", bool subfolders = false);
  // The path at `index`, or an empty path outside 0..count-1.
  CPath GetFilePath(int index) const;
  int GetFileCount() const { return static_cast<int>(m_Files.size()); }

 private:
  void Search(const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& mask, bool subfolders);

  std::vector<CStdStr<WCHAR>> m_Files;
  int m_bStop = 0;
  CStdStr<WCHAR> m_sCurrentFolder;
};
