#pragma once
// The base of a DTM's persistence data (the control data of the configuration file, the copy of an older
// structured-storage configuration) and the whole-stream copies they use. The copies work on the COM layer's
// byte streams and on narrow (UTF-8) text streams alike.
//
// A copy takes the source's length from its end position and reads that many bytes from its start. It holds
// no buffer larger than what the source has delivered, and a source that delivers fewer bytes than its
// length, or is longer than 32-bit sizes allow, makes the copy fail without writing anything: a copy is
// never padded with bytes that were not read.
#include <iosfwd>

#include "platform/archive/archive.h"
#include "platform/com/interfaces.h"

class CPersistenceData {
 public:
  virtual ~CPersistenceData() = default;

  // Rewinds the destination's read position, then writes the source's whole content at the destination's
  // write position. False when either is null or the copy fails; an empty source writes nothing (true).
  static bool CopyStream(IStream* source, IStream* destination);
  static bool CopyStream(std::istream* source, std::iostream* destination);
  // Empties the memory file and writes the source's whole content into it. False when either is null or
  // the copy fails (the file is then empty).
  static bool StreamToMemFile(CMemFile* file, IStream* source);
  static bool StreamToMemFile(CMemFile* file, std::istream* source);
  // Rewinds the destination's read position, then writes the file's content from its current position: as
  // many bytes as the file is long. False for a null file or destination, or when the file delivers fewer
  // bytes (for example because it is not positioned at its start); nothing is written then.
  static bool MemFileToStream(CFile* file, IStream* destination);
  static bool MemFileToStream(CFile* file, std::iostream* destination);
};
