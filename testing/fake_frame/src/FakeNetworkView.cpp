/*
 * Records what network items tell the frame: notifications become text lines in the observer's
 * log, and requests to delete or rename collect the item pointers and succeed without touching the
 * item.
 */
#include "testing/fake_frame/FakeNetworkView.h"

namespace fdt_test {

namespace {
std::u16string TextOf(CNetworkItem* item) { return item ? std::u16string(item->GetText()) : u"<none>"; }
}  // namespace

void CFakeObserver::OnItemRemoved(CNetworkItem*, CNetworkItem* item) { log.push_back(u"Removed " + TextOf(item)); }
void CFakeObserver::OnItemAdded(CNetworkItem*, CNetworkItem* item) { log.push_back(u"Added " + TextOf(item)); }

void CFakeObserver::OnStateChanged(CNetworkItem* item, LONG state) {
  const std::string number = std::to_string(state);
  log.push_back(u"State " + TextOf(item) + u" " + std::u16string(number.begin(), number.end()));
}

void CFakeObserver::OnItemChanged(CNetworkItem* item) { log.push_back(u"Changed " + TextOf(item)); }
void CFakeObserver::OnTextChanged() { log.push_back(u"Text"); }

// With group "A" and name "B" the key is "A/B". A missing number answers false and leaves the
// value alone.
bool CFakeOptions::ReadNumberOption(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name, LONG* value) {
  const auto found = numbers.find(group + u"/" + name);
  if (found == numbers.end() || value == nullptr) return false;
  *value = found->second;
  return true;
}

// Keeps the bare pointer, so it is good for comparing even after the item is gone.
bool CFakeNetworkView::DeleteItem(CNetworkItem* item) {
  deleted.push_back(item);
  return true;
}

bool CFakeNetworkView::RenameItem(CNetworkItem* item) {
  renamed.push_back(item);
  return true;
}

}  // namespace fdt_test
