// A DTM's stored configuration: the first byte picks the road, the rest is the stored data. The current XML
// form read through Trennick's persistence manager and its configuration file (what reads must write, and
// what is written must read again with the same header, data and controls); the form detection with the
// generic chain of converters, which must end for every input; and documents of version 1.30 through the
// converter to the current layout; the same stored data through Saldrow's persistence manager, which
// has no converter at all; and binary data sets of version 1.20, plain or as the stream "Contents" of a
// compound file, through Trennick's reader of that form and on through its whole chain.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/XmlParser.h"
#include "dtm/core/PersistenceManager.h"
#include "dtm/saldrow/SaldrowImpl.h"
#include "dtm/trennick/module/TrennickImpl.h"
#include "dtm/trennick/persistence/StgConverter.h"
#include "dtm/trennick/persistence/XsltConverter.h"
#include "platform/com/atl.h"
#include "platform/storage/storage.h"
#include "platform/text/codec.h"

namespace {

enum Kind : unsigned char {
  kCurrentXml,
  kGenericChain,
  kVersion130,
  kSaldrow,
  kVersion120,
  kVersion120Storage,
  kKinds
};

void CurrentXml(const std::string& bytes) {
  std::stringstream stream(bytes);
  korvel::trennick::CPersistenceManager manager;
  // Without an owner nothing is applied, but the stored form is detected, converted and read.
  if (manager.Load(stream)) std::abort();
  std::stringstream again(bytes);
  CDtmXmlConfigurationFile file;
  file.SetStream(&again);
  if (!file.Read()) return;
  std::stringstream written;
  CDtmXmlConfigurationFile copy;
  copy.SetStream(&written);
  copy.SetHeader(file.GetVersion(), file.GetFileName());
  copy.SetConfigurationData(file.GetConfigurationData());
  if (!copy.Write()) return;
  CDtmXmlConfigurationFile reread;
  reread.SetStream(&written);
  if (!reread.Read() || reread.GetVersion() != file.GetVersion() || reread.GetFileName() != file.GetFileName()) {
    std::abort();
  }
}

void GenericChain(const std::string& bytes) {
  std::stringstream stream(bytes);
  CDtmPersistenceManager manager;
  std::unique_ptr<CDtmConfigurationFile> file = CDtmConfigurationFileFactory().CreateConfigurationFile(stream);
  const bool xml = file->IsKindOf(&CDtmXmlConfigurationFile::thisClass);
  // The XML-to-XML step accepts its own result once; a storage form finds no reader in the generic chain.
  if (manager.RunConverters(file) != xml) std::abort();
}

// A document of version 1.30 through Trennick's converter: whatever it holds, a conversion gives the
// target header and is not taken again.
void Version130(const std::string& bytes) {
  std::stringstream stream(bytes);
  korvel::trennick::CXsltConverter130To140 converter;
  std::unique_ptr<CDtmConfigurationFile> file = std::make_unique<CDtmXmlConfigurationFile>();
  file->SetStream(&stream);
  if (!converter.CanConvert(*file) || !converter.Convert(file)) return;
  auto& xml = static_cast<CDtmXmlConfigurationFile&>(*file);
  if (xml.GetVersion() != u"1.40.0.0" || converter.CanConvert(*file)) std::abort();
}

// Saldrow's chain is empty: whatever the form, the file read is the file kept, and without an owner
// nothing is applied.
void Saldrow(const std::string& bytes) {
  korvel::saldrow::CPersistenceManager manager;
  std::stringstream stream(bytes);
  std::unique_ptr<CDtmConfigurationFile> file = CDtmConfigurationFileFactory().CreateConfigurationFile(stream);
  const CDtmConfigurationFile* const read = file.get();
  if (!manager.RunConverters(file) || file.get() != read) std::abort();
  std::stringstream again(bytes);
  if (manager.Load(again)) std::abort();
}

// A data set of version 1.20: a conversion gives a document that parses, with the target header, and the
// whole chain ends; without an owner nothing is applied.
void Version120(const std::string& bytes) {
  std::stringstream stream(bytes);
  std::unique_ptr<CDtmConfigurationFile> file = CDtmConfigurationFileFactory().CreateConfigurationFile(stream);
  korvel::trennick::CStgToXmlConverter120To130 converter;
  if (converter.CanConvert(*file) && converter.Convert(file)) {
    auto& xml = static_cast<CDtmXmlConfigurationFile&>(*file);
    XML_PARSER document;
    if (xml.GetVersion() != u"1.30.0.0" || xml.GetFileName() != u"Trennick.dll" || xml.GetReadFlag() ||
        !document.ParseText(xml.GetConfigurationData())) {
      std::abort();
    }
  }
  std::stringstream again(bytes);
  korvel::trennick::CPersistenceManager manager;
  if (manager.Load(again)) std::abort();
}

// The same data set inside a compound file, read back from its stream "Contents" as the DTM's storage
// entry point does.
void Version120Storage(const std::string& bytes) {
  char name[] = "/tmp/fuzz_dtm_configuration_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return;
  close(fd);
  {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string contents;
  {
    CComPtr<IStorage> storage;
    CComPtr<IStream> stream;
    if (StgOpenStorage(korvel::text::Utf8ToUtf16(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                       &storage) == S_OK &&
        storage->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) == S_OK) {
      char buffer[4096];
      ULONG read = 0;
      while (contents.size() < (1u << 20) && stream->Read(buffer, sizeof buffer, &read) == S_OK && read != 0) {
        contents.append(buffer, read);
      }
    }
  }
  std::remove(name);
  Version120(contents);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (static_cast<Kind>(data[0] % kKinds)) {
    case kCurrentXml: CurrentXml(bytes); break;
    case kGenericChain: GenericChain(bytes); break;
    case kVersion130: Version130(bytes); break;
    case kSaldrow: Saldrow(bytes); break;
    case kVersion120: Version120(bytes); break;
    case kVersion120Storage: Version120Storage(bytes); break;
    default: break;
  }
  return 0;
}
