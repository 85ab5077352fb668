// The XML parameter files of the Vantra and Brontal controllers (vtc, brcf, braf and the parameter
// dictionary file): load and reduce, the document stored and loaded again to the same bytes, the header,
// the dictionary read and linked, the values written back into the document, the document stored; the
// vtc file's versions and its full description model.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/exchange/BrafParameterFile.h"
#include "dtm/vantra/exchange/BrcfParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ParameterDictionaryParameterFile.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "fuzz_util.h"
#include "platform/archive/archive.h"

namespace {

std::string Store(CProfileContainerParameterFile& file) {
  CMemFile stored;
  if (!file.WriteToFile(nullptr, &stored, nullptr)) __builtin_trap();
  const std::vector<BYTE> bytes = stored.Detach();
  return {bytes.begin(), bytes.end()};
}

bool Load(CProfileContainerParameterFile& file, const std::uint8_t* data, std::size_t size) {
  CMemFile input(data, size);
  return file.ReadFromFile(nullptr, &input, nullptr) != 0;
}

// `make` gives a new file of the kind, `read` its dictionary; the last file loaded stays in `file`.
template <class Make, class ReadDictionary>
void Exercise(Make make, const std::uint8_t* data, std::size_t size, ReadDictionary read) {
  CParameterExportImportReportHandling report;
  auto file = make();
  file->SetReportHandling(&report);
  file->SetLabelLanguage(u"en");
  if (!Load(*file, data, size)) return;
  // What was loaded is stored whole: it loads again, to the same bytes.
  const std::string loaded = Store(*file);
  auto again = make();
  if (!Load(*again, reinterpret_cast<const std::uint8_t*>(loaded.data()), loaded.size()) || Store(*again) != loaded) {
    __builtin_trap();
  }
  CEddFileInfo header;
  if (file->ReadFileHeader(header)) file->WriteFileHeader(header);
  CParameterDictionary dictionary;
  if (read(*file, dictionary)) file->WriteActualValues(dictionary, nullptr);
  (void)Store(*file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CVtcParameterFile vtc;
  Exercise([] { return std::make_unique<CVtcParameterFile>(); }, data, size,
           [](CVtcParameterFile& file, CParameterDictionary& d) { return file.GetDictionary(d, false); });
  if (vtc.ReadFromFile(nullptr, std::make_unique<CMemFile>(data, size).get(), nullptr)) {
    std::uint16_t words[4] = {};
    vtc.ReadDeviceVersions(words[0], words[1], words[2], words[3]);
  }
  vtc.ReadDescriptionModel(std::string(korvel::fuzz::Text(data, size)));
  CParameterDictionary model;
  vtc.GetDictionary(model, true);
  const auto readFlags = [](CFlagsParameterFile& file, CParameterDictionary& d) { return file.ReadDictionary(d); };
  Exercise([] { return std::make_unique<CBrcfParameterFile>(); }, data, size, readFlags);
  CParameterFilter filter;
  filter.SetName(u"Fuzz");
  filter.AddVisibleParameter(u"P_Speed", 0x2000, 0);
  const auto filtered = [&filter](auto file) {
    file->SetFilter(filter);
    return file;
  };
  Exercise([&] { return filtered(std::make_unique<CBrafParameterFile>()); }, data, size, readFlags);
  Exercise([&] { return filtered(std::make_unique<CParameterDictionaryParameterFile>()); }, data, size, readFlags);
  return 0;
}
