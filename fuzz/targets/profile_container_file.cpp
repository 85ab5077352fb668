// The XML parameter files of the Vantra and Brontal controllers (vtc, brcf, braf and the parameter
// dictionary file): load and reduce, the header, the dictionary read and linked, the values written back
// into the document, the document stored; the vtc file's versions and its full description model.
#include <cstdint>
#include <string>

#include "dtm/vantra/exchange/BrafParameterFile.h"
#include "dtm/vantra/exchange/BrcfParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ParameterDictionaryParameterFile.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "fuzz_util.h"
#include "platform/archive/archive.h"

namespace {

template <class File, class ReadDictionary>
void Exercise(File& file, const std::uint8_t* data, std::size_t size, ReadDictionary read) {
  CParameterExportImportReportHandling report;
  file.SetReportHandling(&report);
  file.SetLabelLanguage(u"en");
  CMemFile input(data, size);
  if (!file.ReadFromFile(nullptr, &input, nullptr)) return;
  CEddFileInfo header;
  if (file.ReadFileHeader(header)) file.WriteFileHeader(header);
  CParameterDictionary dictionary;
  if (read(dictionary)) file.WriteActualValues(dictionary, nullptr);
  CMemFile stored;
  if (!file.WriteToFile(nullptr, &stored, nullptr)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CVtcParameterFile vtc;
  Exercise(vtc, data, size, [&](CParameterDictionary& d) { return vtc.GetDictionary(d, false); });
  std::uint16_t words[4] = {};
  vtc.ReadDeviceVersions(words[0], words[1], words[2], words[3]);
  vtc.ReadDescriptionModel(std::string(korvel::fuzz::Text(data, size)));
  CParameterDictionary model;
  vtc.GetDictionary(model, true);
  CBrcfParameterFile brcf;
  Exercise(brcf, data, size, [&](CParameterDictionary& d) { return brcf.ReadDictionary(d); });
  CParameterFilter filter;
  filter.SetName(u"Fuzz");
  filter.AddVisibleParameter(u"P_Speed", 0x2000, 0);
  CBrafParameterFile braf;
  braf.SetFilter(filter);
  Exercise(braf, data, size, [&](CParameterDictionary& d) { return braf.ReadDictionary(d); });
  CParameterDictionaryParameterFile dictionaryFile;
  dictionaryFile.SetFilter(filter);
  Exercise(dictionaryFile, data, size, [&](CParameterDictionary& d) { return dictionaryFile.ReadDictionary(d); });
  return 0;
}
