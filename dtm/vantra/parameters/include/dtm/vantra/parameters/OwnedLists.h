#pragma once
// Lists of objects the model owns, filled with objects a reader built and handed over.
#include <memory>
#include <utility>
#include <vector>

namespace korvel::parameters {

// Appends `item`, which the list takes over; false (and nothing added) for no item.
template <class T>
bool AdoptInto(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> item) {
  if (item == nullptr) return false;
  list.push_back(std::move(item));
  return true;
}

}  // namespace korvel::parameters
