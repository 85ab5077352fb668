#pragma once
// Dictionaries as text, one line per visible entry, so exchange tests compare whole dictionaries:
// index, subindex, class, name, object and data type, access, PDO flag, flags, limits, default and value.
#include <string>

class CObjectDictionary;
class CObjectEntry;

namespace korvel::testing {

std::string PrintEntry(const CObjectEntry& entry);
std::string PrintDictionary(CObjectDictionary& dictionary);
// Every entry, hidden ones included, with its file access form and number format; a structured entry as a
// line of its own followed by its sub-entries: what a file reader must read and a writer must write.
std::string PrintAllEntries(const CObjectDictionary& dictionary);

}  // namespace korvel::testing
