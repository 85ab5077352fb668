/*
 * Treats plain vectors as sets, with union, intersection and a membership test, and lets a value
 * add its text or number to such a list. Order is kept and lookups are linear, so combining two
 * lists costs about the product of their lengths. The list operations return true in every case,
 * while the value's methods return false and leave the list alone when the conversion fails.
 */
#include "dtm/vantra/parameters/ValueLists.h"

#include <algorithm>

#include "dtm/vantra/parameters/ParameterValue.h"

namespace {

// Building in a copy lets `result` be the same object as `a` or `b`. Duplicates within `a` stay,
// those in `b` collapse: {1, 1, 2} and {2, 3, 3} give {1, 1, 2, 3}.
template <class T>
void Unite(const std::vector<T>& a, const std::vector<T>& b, std::vector<T>& result) {
  std::vector<T> work = a;
  for (const T& element : b) {
    if (std::find(work.begin(), work.end(), element) == work.end()) work.push_back(element);
  }
  result = std::move(work);
}

template <class T>
void Intersect(const std::vector<T>& a, const std::vector<T>& b, std::vector<T>& result) {
  std::vector<T> work = a;
  // Order and repetitions come from `a`: {3, 1, 3} with {3} gives {3, 3}.
  std::erase_if(work, [&](const T& element) { return std::find(b.begin(), b.end(), element) == b.end(); });
  result = std::move(work);
}

// Compares with ==, so doubles that differ in the last bit are separate entries.
template <class T>
void AppendUnique(std::vector<T>& list, const T& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

bool UniteTextLists(const TextList& a, const TextList& b, TextList& result) {
  Unite(a, b, result);
  return true;
}
bool UniteRealLists(const RealList& a, const RealList& b, RealList& result) {
  Unite(a, b, result);
  return true;
}
bool UniteInt64Lists(const Int64List& a, const Int64List& b, Int64List& result) {
  Unite(a, b, result);
  return true;
}
bool UniteUInt64Lists(const UInt64List& a, const UInt64List& b, UInt64List& result) {
  Unite(a, b, result);
  return true;
}
bool IntersectTextLists(const TextList& a, const TextList& b, TextList& result) {
  Intersect(a, b, result);
  return true;
}
bool IntersectRealLists(const RealList& a, const RealList& b, RealList& result) {
  Intersect(a, b, result);
  return true;
}
bool IntersectInt64Lists(const Int64List& a, const Int64List& b, Int64List& result) {
  Intersect(a, b, result);
  return true;
}
bool IntersectUInt64Lists(const UInt64List& a, const UInt64List& b, UInt64List& result) {
  Intersect(a, b, result);
  return true;
}

bool TextListContains(const TextList& list, const std::u16string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

bool CParameterValue::AddTextToList(std::vector<std::u16string>& list, int decimals, int format, double m,
                                    double o) const {
  std::u16string text;
  if (!FormatText(format, decimals, text, m, o)) return false;
  // Uniqueness is judged on the formatted text, so different values that format alike share one
  // entry.
  AppendUnique(list, text);
  return true;
}

bool CParameterValue::AddDoubleToList(double m, double o, std::vector<double>& list) const {
  double number = 0;
  if (!GetScaledDouble(m, o, number)) return false;
  AppendUnique(list, number);
  // True means that the number could be had, not that the list grew.
  return true;
}

bool CParameterValue::AddInt64ToList(double m, double o, std::vector<std::int64_t>& list) const {
  std::int64_t number = 0;
  if (!GetScaledInt64(m, o, number)) return false;
  AppendUnique(list, number);
  return true;
}

bool CParameterValue::AddUInt64ToList(double m, double o, std::vector<std::uint64_t>& list) const {
  std::uint64_t number = 0;
  if (!GetScaledUInt64(m, o, number)) return false;
  AppendUnique(list, number);
  return true;
}
