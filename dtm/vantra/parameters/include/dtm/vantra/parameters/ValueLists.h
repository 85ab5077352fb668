#pragma once
// Lists of allowed texts and numbers, built one value at a time without duplicates, united and
// intersected. Every list keeps its insertion order; the result may be one of the inputs.
#include <cstdint>
#include <string>
#include <vector>

using TextList = std::vector<std::u16string>;
using RealList = std::vector<double>;
using Int64List = std::vector<std::int64_t>;
using UInt64List = std::vector<std::uint64_t>;

// a, followed by each element of b that the list built so far does not hold.
bool UniteTextLists(const TextList& a, const TextList& b, TextList& result);
bool UniteRealLists(const RealList& a, const RealList& b, RealList& result);
bool UniteInt64Lists(const Int64List& a, const Int64List& b, Int64List& result);
bool UniteUInt64Lists(const UInt64List& a, const UInt64List& b, UInt64List& result);
// The elements of a, in a's order, that b holds.
bool IntersectTextLists(const TextList& a, const TextList& b, TextList& result);
bool IntersectRealLists(const RealList& a, const RealList& b, RealList& result);
bool IntersectInt64Lists(const Int64List& a, const Int64List& b, Int64List& result);
bool IntersectUInt64Lists(const UInt64List& a, const UInt64List& b, UInt64List& result);
bool TextListContains(const TextList& list, const std::u16string& text);
