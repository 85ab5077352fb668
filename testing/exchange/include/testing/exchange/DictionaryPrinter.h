#pragma once
// Dictionaries as text, one line per visible entry, so exchange tests compare whole dictionaries:
// index, subindex, class, name, object and data type, access, PDO flag, flags, limits, default and value.
#include <string>

class CObjectDictionary;
class CObjectEntry;

namespace korvel::testing {

std::string PrintEntry(const CObjectEntry& entry);
std::string PrintDictionary(CObjectDictionary& dictionary);

}  // namespace korvel::testing
