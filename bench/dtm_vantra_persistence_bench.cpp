// The device DTM's data set in the project: a save of a configured instance (IPersistStreamInit::Save) plus
// its load into a second instance (IPersistStreamInit::Load), beside a raw parse and print of the same
// document with the XML layer in the same run. The ratio printed at the end is the cost of the DTM's reading
// and writing rules over the bare document.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/XmlParser.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/documents/DtmInformation.h"
#include "platform/com/atl.h"
#include "testing/fake_frame/FakeProject.h"

namespace {

using korvel::com::CComPtr;

double g_DtmSeconds = 0;
double g_RawSeconds = 0;
std::string g_Document;

double SecondsPerIteration(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
}

// A new instance in the project, its environment given; with `configure` also its device type and a name.
CComPtr<IDtm> Instance(fdt_test::CFakeProject& project, const char16_t* tag, bool configure) {
  CComPtr<IDtm> dtm;
  if (FAILED(CoCreateInstance(CLSID_DtmVantraDtm, nullptr, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IDtm),
                              reinterpret_cast<void**>(&dtm)))) {
    return dtm;
  }
  project.AddNode(tag, u"", u"", dtm);
  CComPtr<IPersistStreamInit> persist;
  dtm->QueryInterface(KORVEL_IID_OF(IPersistStreamInit), reinterpret_cast<void**>(&persist));
  if (configure) persist->InitNew();
  VARIANT_BOOL ok = VARIANT_FALSE;
  BSTR text = SysAllocString(tag);
  dtm->Environment(text, project.GetContainer(), &ok);
  SysFreeString(text);
  if (!configure) return dtm;
  CComPtr<IDtmInformation> information;
  dtm->QueryInterface(KORVEL_IID_OF(IDtmInformation), reinterpret_cast<void**>(&information));
  BSTR document = nullptr;
  information->GetInformation(&document);
  CDtmInformation parsed;
  ParseXmlFromText(document, &parsed);
  SysFreeString(document);
  BSTR init = nullptr;
  parsed.GetDeviceTypes().front()->GetInitXml(&init);
  dtm->InitNew(init, &ok);
  SysFreeString(init);
  CComPtr<IPrivateDtmParameter> parameters;
  dtm->QueryInterface(KORVEL_IID_OF(IPrivateDtmParameter), reinterpret_cast<void**>(&parameters));
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"Axis 7 left");
  BSTR nameKey = SysAllocString(u"Name");
  parameters->SetPrivateParameter(nameKey, name);
  SysFreeString(nameKey);
  VariantClear(&name);
  return ok == VARIANT_TRUE ? dtm : CComPtr<IDtm>();
}

std::string ReadAll(IStream* stream) {
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  std::string text;
  char block[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(block, sizeof block, &read)) && read > 0) text.append(block, read);
  return text;
}

void BM_DtmSaveAndLoad(benchmark::State& state) {
  fdt_test::CFakeProject project;
  CComPtr<IDtm> first = Instance(project, u"Dtm1", true);
  CComPtr<IDtm> second = first ? Instance(project, u"Dtm2", false) : CComPtr<IDtm>();
  if (!second) {
    state.SkipWithError("DtmVantra is not registered in the build registry");
    return;
  }
  CComPtr<IPersistStreamInit> save;
  first->QueryInterface(KORVEL_IID_OF(IPersistStreamInit), reinterpret_cast<void**>(&save));
  CComPtr<IPersistStreamInit> load;
  second->QueryInterface(KORVEL_IID_OF(IPersistStreamInit), reinterpret_cast<void**>(&load));
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    LARGE_INTEGER origin{};
    if (save->Save(stream, TRUE) != S_OK || stream->Seek(origin, STREAM_SEEK_SET, nullptr) != S_OK ||
        load->Load(stream) != S_OK) {
      state.SkipWithError("save or load failed");
      break;
    }
    if (g_Document.empty()) g_Document = ReadAll(stream);
  }
  g_DtmSeconds = SecondsPerIteration(state, start);
  project.SetDtm(u"Dtm1", nullptr);
  project.SetDtm(u"Dtm2", nullptr);
}
BENCHMARK(BM_DtmSaveAndLoad)->Unit(benchmark::kMicrosecond);

void BM_RawParseAndPrint(benchmark::State& state) {
  if (g_Document.empty()) {
    state.SkipWithError("no saved document");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    XML_PARSER document;
    CStdStr<WCHAR> text;
    if (!document.ParseText(CStdStr<char>(g_Document)) || !document.GetXmlText(text)) {
      state.SkipWithError("the document does not parse");
      break;
    }
    benchmark::DoNotOptimize(text);
  }
  g_RawSeconds = SecondsPerIteration(state, start);
}
BENCHMARK(BM_RawParseAndPrint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The build tree's registry holds the built module's registration.
  setenv("KORVEL_REGISTRY_DIR", BUILD_REGISTRY, 1);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_DtmSeconds > 0 && g_RawSeconds > 0) {
    std::printf("save plus load of the device DTM: %.1f us, raw parse and print of its document: %.1f us, ratio %.2f\n",
                g_DtmSeconds * 1e6, g_RawSeconds * 1e6, g_DtmSeconds / g_RawSeconds);
  }
  CoUninitialize();
  return 0;
}
