#include "comm/drivers/hid/HidProvider.h"

#include <map>
#include <mutex>

namespace korvel::comm {
namespace {

std::mutex g_providerMutex;
bool g_providerSet = false;
std::shared_ptr<IHidProvider> g_provider;

struct ReportBits {
  unsigned long input = 0;
  unsigned long output = 0;
  unsigned long feature = 0;
};

struct Globals {
  unsigned long usagePage = 0;
  unsigned long reportSize = 0;
  unsigned long reportCount = 0;
  unsigned long reportId = 0;
};

USHORT BytesOf(unsigned long bits) {
  const unsigned long bytes = (bits + 7) / 8 + 1;  // + the report id byte
  return static_cast<USHORT>(bytes > 0xFFFF ? 0xFFFF : bytes);
}

}  // namespace

CStdStr<WCHAR> HidPathKey(CStdStr<WCHAR> path) {
  for (WCHAR& c : path) {
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
  }
  return path;
}

std::shared_ptr<IHidProvider> GetHidProvider() {
  std::lock_guard<std::mutex> lock(g_providerMutex);
  if (!g_providerSet) {
    g_provider = CreateHidrawProvider();
    g_providerSet = true;
  }
  return g_provider;
}

std::shared_ptr<IHidProvider> SetHidProvider(std::shared_ptr<IHidProvider> provider) {
  std::lock_guard<std::mutex> lock(g_providerMutex);
  std::shared_ptr<IHidProvider> previous = g_providerSet ? g_provider : nullptr;
  g_provider = std::move(provider);
  g_providerSet = true;
  return previous;
}

bool ParseHidReportDescriptor(const BYTE* descriptor, std::size_t length, HidReportLengths& lengths) {
  lengths = HidReportLengths{};
  if (descriptor == nullptr) return false;
  Globals globals;
  std::vector<Globals> stack;
  std::map<unsigned long, ReportBits> reports;
  unsigned long usage = 0;
  bool topLevelSeen = false;
  std::size_t pos = 0;
  while (pos < length) {
    const BYTE prefix = descriptor[pos++];
    if (prefix == 0xFE) {  // long item: size, tag, data
      if (pos + 2 > length) return false;
      const std::size_t size = descriptor[pos];
      pos += 2;
      if (pos + size > length) return false;
      pos += size;
      continue;
    }
    const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    if (pos + size > length) return false;
    unsigned long value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= static_cast<unsigned long>(descriptor[pos + i]) << (8 * i);
    pos += size;
    const int type = (prefix >> 2) & 0x03;
    const int tag = prefix >> 4;
    if (type == 1) {  // global
      switch (tag) {
        case 0: globals.usagePage = value; break;
        case 7: globals.reportSize = value; break;
        case 8:
          globals.reportId = value;
          lengths.numberedReports = true;
          break;
        case 9: globals.reportCount = value; break;
        case 10: stack.push_back(globals); break;
        case 11:
          if (!stack.empty()) {
            globals = stack.back();
            stack.pop_back();
          }
          break;
        default: break;
      }
    } else if (type == 2) {  // local
      if (tag == 0) usage = value;
    } else if (type == 0) {  // main
      const unsigned long bits = globals.reportSize * globals.reportCount;
      switch (tag) {
        case 8: reports[globals.reportId].input += bits; break;
        case 9: reports[globals.reportId].output += bits; break;
        case 11: reports[globals.reportId].feature += bits; break;
        case 10:
          if (!topLevelSeen) {
            lengths.usagePage = static_cast<USHORT>(globals.usagePage);
            lengths.usage = static_cast<USHORT>(usage & 0xFFFF);
            topLevelSeen = true;
          }
          break;
        default: break;
      }
      usage = 0;  // local items end with each main item
    }
  }
  for (const auto& [id, bits] : reports) {
    if (bits.input > 0 && BytesOf(bits.input) > lengths.inputLength) lengths.inputLength = BytesOf(bits.input);
    if (bits.output > 0 && BytesOf(bits.output) > lengths.outputLength) lengths.outputLength = BytesOf(bits.output);
    if (bits.feature > 0 && BytesOf(bits.feature) > lengths.featureLength) {
      lengths.featureLength = BytesOf(bits.feature);
    }
  }
  return true;
}

}  // namespace korvel::comm
