// The parameter files of the exchange, each format written from the dictionary of the shipped simulation
// file (the vtc file from the simulation file itself, DCF and XDC from the Vantra controller's CANopen
// files) and read back, beside the same bytes written raw through the same file class and the same text
// parsed raw (rapidxml for the XML files, a line split for the DCF files). A large third-party EDS of about
// 940 objects is read against its line split. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Measure.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/archive/DiskFile.h"
#include "platform/text/codec.h"

namespace {

using korvel::bench::Measure;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A folder for the written files, removed at the end of the run.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-exchange-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

struct Format {
  const char* name;
  double writeNs = 0, rawWriteNs = 0, readNs = 0, rawReadNs = 0;
};
Format g_formats[] = {{"vtc"}, {"dcf"}, {"xdc"}};
double g_e35Ns = 0, g_e35SplitNs = 0;

// The simulation file's parameters: the model dictionary, and the object dictionaries of the CANopen
// templates with the same values.
struct Sources {
  std::string simulation = ReadAll(SHIPPED_SIMULATION_FILE);
  std::string dcf = ReadAll(VANTRA_DCF);
  std::string xdc = ReadAll(VANTRA_XDC);
  CParameterDictionary model;
  CObjectDictionary dcfDictionary;
  CObjectDictionary xdcDictionary;

  Sources() {
    CVtcParameterFile vtc;
    CMemFile stream(reinterpret_cast<const BYTE*>(simulation.data()), simulation.size());
    if (!vtc.ReadTemplate(nullptr, &stream, true) || !vtc.GetDictionary(model, true)) std::abort();
    Fill<CDcfParameterFile>(dcf, dcfDictionary);
    Fill<CXdcParameterFile>(xdc, xdcDictionary);
  }

  template <class File>
  void Fill(const std::string& text, CObjectDictionary& dictionary) {
    File file;
    CMemFile stream(reinterpret_cast<const BYTE*>(text.data()), text.size());
    if (!file.ReadFromFile(nullptr, &stream, nullptr) || !file.ReadObjectDictionary(nullptr, &dictionary, nullptr)) {
      std::abort();
    }
    std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
    for (bool more = walker->First(); more; more = walker->Next()) {
      CObjectEntry* entry = walker->Current();
      const CParameterEntry* parameter = model.FindEntry(entry->GetIndex(), entry->GetSubIndex());
      const std::uint8_t* data = nullptr;
      int size = 0;
      if (parameter != nullptr && parameter->GetValueData(data, size) && size > 0 &&
          (entry->GetDataTypeSize() == static_cast<std::uint32_t>(size) ||
           entry->GetDataType() == korvel::exchange::kTypeString)) {
        entry->SetValueData(static_cast<std::uint32_t>(size), data);
      }
    }
  }
};

Sources& TheSources() {
  static Sources sources;
  return sources;
}

CStdStr<WCHAR> Target(const char* name) {
  return CStdStr<WCHAR>(korvel::text::Utf8ToUtf16(Folder() + "/Vantra." + name));
}

// The same storing road without a format: a new file beside the target, the bytes, the rename.
void RawWrite(const std::string& bytes, const char* name) {
  CDiskFile file;
  const std::string target = Folder() + "/raw." + name;
  if (!file.CreateBeside(target)) std::abort();
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  if (!file.CommitOver(target)) std::abort();
}

void WriteVtc(benchmark::State& state) {
  Sources& s = TheSources();
  Measure(state, &g_formats[0].writeNs, [&] {
    CVtcParameterFile file;
    CMemFile stream(reinterpret_cast<const BYTE*>(s.simulation.data()), s.simulation.size());
    CEddFileInfo info;
    if (!file.ReadFromFile(nullptr, &stream, nullptr) || !file.ReadFileHeader(info) || !file.WriteFileHeader(info) ||
        !file.WriteActualValues(s.model, nullptr) || !file.Write(nullptr, Target("vtc"), nullptr)) {
      state.SkipWithError("the vtc file was not written");
    }
  });
}

void WriteDcf(benchmark::State& state) {
  Sources& s = TheSources();
  Measure(state, &g_formats[1].writeNs, [&] {
    CDcfParameterFile file;
    CMemFile stream(reinterpret_cast<const BYTE*>(s.dcf.data()), s.dcf.size());
    CFileInfo info;
    if (!file.ReadFromFile(nullptr, &stream, nullptr) || !file.ReadFileInfo(nullptr, &info, nullptr) ||
        !file.WriteFileInfo(nullptr, &info, nullptr) ||
        !file.WriteObjectDictionary(nullptr, &s.dcfDictionary, nullptr) ||
        !file.Write(nullptr, Target("dcf"), nullptr)) {
      state.SkipWithError("the DCF file was not written");
    }
  });
}

void WriteXdc(benchmark::State& state) {
  Sources& s = TheSources();
  Measure(state, &g_formats[2].writeNs, [&] {
    CXdcParameterFile file;
    CMemFile stream(reinterpret_cast<const BYTE*>(s.xdc.data()), s.xdc.size());
    CFileInfo info;
    if (!file.ReadFromFile(nullptr, &stream, nullptr) || !file.ReadFileInfo(nullptr, &info, nullptr) ||
        !file.WriteFileInfo(nullptr, &info, nullptr) ||
        !file.WriteObjectDictionary(nullptr, &s.xdcDictionary, nullptr) ||
        !file.Write(nullptr, Target("xdc"), nullptr)) {
      state.SkipWithError("the XDC file was not written");
    }
  });
}

void BaselineRawWrite(benchmark::State& state) {
  Format& format = g_formats[state.range(0)];
  const std::string bytes = ReadAll(korvel::text::Utf16ToUtf8(Target(format.name)));
  if (bytes.empty()) state.SkipWithError("the format's file was not written before");
  Measure(state, &format.rawWriteNs, [&] { RawWrite(bytes, format.name); });
}

void ReadVtc(benchmark::State& state) {
  Measure(state, &g_formats[0].readNs, [&] {
    CVtcParameterFile file;
    CParameterDictionary dictionary;
    if (!file.Read(nullptr, Target("vtc"), nullptr) || !file.GetDictionary(dictionary, false)) {
      state.SkipWithError("the vtc file did not read");
    }
    benchmark::DoNotOptimize(dictionary.GetCount());
  });
}

template <class File>
void ReadCANopen(benchmark::State& state, Format& format) {
  Measure(state, &format.readNs, [&] {
    File file;
    CObjectDictionary dictionary;
    if (!file.Read(nullptr, Target(format.name), nullptr) ||
        !file.ReadObjectDictionary(nullptr, &dictionary, nullptr)) {
      state.SkipWithError("the file did not read");
    }
    benchmark::DoNotOptimize(dictionary.GetCount());
  });
}

void ReadDcf(benchmark::State& state) { ReadCANopen<CDcfParameterFile>(state, g_formats[1]); }
void ReadXdc(benchmark::State& state) { ReadCANopen<CXdcParameterFile>(state, g_formats[2]); }

// The raw reading: the file's bytes, parsed by rapidxml or split into lines and keys.
std::size_t SplitLines(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::size_t start = 0;
  std::string section;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
    } else if (const auto equals = line.find('='); equals != std::string::npos) {
      keys[section + "/" + line.substr(0, equals)] = line.substr(equals + 1);
    }
    start = end + 1;
  }
  return keys.size();
}

void BaselineRawRead(benchmark::State& state) {
  Format& format = g_formats[state.range(0)];
  const std::string path = korvel::text::Utf16ToUtf8(Target(format.name));
  const bool xml = state.range(0) != 1;
  Measure(state, &format.rawReadNs, [&] {
    std::string text = ReadAll(path);
    if (xml) {
      text.push_back('\0');
      rapidxml::xml_document<char> document;
      document.parse<0>(text.data());
      benchmark::DoNotOptimize(document.first_node());
    } else {
      benchmark::DoNotOptimize(SplitLines(text));
    }
  });
}

void ReadLargeEds(benchmark::State& state) {
  const std::string path = std::string(EXTERNAL_FIXTURES) + "/canopen/pycanopen_e35.eds";
  if (std::string(EXTERNAL_FIXTURES).empty() || !std::filesystem::exists(path)) {
    state.SkipWithError("the third-party files are not there");
    return;
  }
  Measure(state, &g_e35Ns, [&] {
    CDcfParameterFile file;
    CObjectDictionary dictionary;
    // The file lists one object without a section: the reading stops there, after 106 objects.
    if (!file.Read(nullptr, CStdStr<WCHAR>(korvel::text::Utf8ToUtf16(path)), nullptr)) state.SkipWithError("no load");
    file.ReadObjectDictionary(nullptr, &dictionary, nullptr);
    benchmark::DoNotOptimize(dictionary.GetCount());
  });
}

void BaselineLargeEdsSplit(benchmark::State& state) {
  const std::string path = std::string(EXTERNAL_FIXTURES) + "/canopen/pycanopen_e35.eds";
  Measure(state, &g_e35SplitNs, [&] { benchmark::DoNotOptimize(SplitLines(ReadAll(path))); });
}

}  // namespace

BENCHMARK(WriteVtc)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteDcf)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteXdc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineRawWrite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadVtc)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadDcf)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadXdc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineRawRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadLargeEds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineLargeEdsSplit)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Format& f : g_formats) {
    if (f.writeNs > 0 && f.rawWriteNs > 0) {
      std::printf("%s: write %.1f us, raw write of the same bytes %.1f us, ratio %.2f\n", f.name, f.writeNs / 1000,
                  f.rawWriteNs / 1000, f.writeNs / f.rawWriteNs);
    }
    if (f.readNs > 0 && f.rawReadNs > 0) {
      std::printf("%s: read %.1f us, raw parse %.1f us, ratio %.2f\n", f.name, f.readNs / 1000, f.rawReadNs / 1000,
                  f.readNs / f.rawReadNs);
    }
  }
  if (g_e35Ns > 0 && g_e35SplitNs > 0) {
    std::printf("pycanopen_e35.eds: read %.1f us, line split %.1f us, ratio %.2f\n", g_e35Ns / 1000,
                g_e35SplitNs / 1000, g_e35Ns / g_e35SplitNs);
  }
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
  return 0;
}
