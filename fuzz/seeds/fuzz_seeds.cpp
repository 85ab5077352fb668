// Writes the seeds that are generated rather than kept as files: the binary formats as this tree's own
// writers produce them, and hostile inputs too large to keep.
// Usage: fuzz_seeds <output folder> <source folder>   (writes <output folder>/<target>/<seed>)
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "fdt_fuzz.h"
#include "platform/com/atl.h"
#include "platform/resources/compiler.h"
#include "platform/resources/resources.h"
#include "platform/storage/storage.h"
#include "platform/text/codec.h"
#include "testing/exchange/LrpWriter.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/flash_image/FlashImage.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace {

std::string g_output;

void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::filesystem::path folder = std::filesystem::path(g_output) / target;
  std::filesystem::create_directories(folder);
  std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
    std::exit(1);
  }
}

std::string AsString(const std::vector<BYTE>& bytes) { return {bytes.begin(), bytes.end()}; }

// Commands as the framework stores them: fresh, with parameters of several types, with an error.
void CommandArchives() {
  using namespace korvel::comm;
  CCommandRoot fresh;
  Write("fuzz_command_archive", "fresh", AsString(fresh.StoreToBytes()));

  CCommandRoot command;
  command.SetCommand(u"Read Object", kLayerProtocolStack, 0x10001);
  command.AddParameter(0, u"Node", kTypeUInt8);
  const BYTE node = 0x2A;
  command.SetParameterData(0, &node, 1);
  command.AddParameter(1, u"Index", kTypeUInt16);
  const BYTE index[2] = {0x64, 0x60};
  command.SetParameterData(1, index, 2);
  command.AddReturnParameter(2, u"Data", kTypeUInt32, false);
  const BYTE value[4] = {1, 2, 3, 4};
  command.SetReturnParameterData(2, value, 4);
  CErrorInfo error;
  error.SetErrorCode(0x1000000C);
  command.SetStatus(false, &error);
  command.GetJournalTime()->m_dStartStamp = 7;
  command.GetJournalTime()->m_dDuration = 8;
  command.GetJournalTime()->m_dRunTime = 9;
  Write("fuzz_command_archive", "filled", AsString(command.StoreToBytes()));

  // The same command as its journal record.
  CXXMLFile document;
  (void)command.WriteJournalXml(document.GetRoot(), &document, false);
  CStdStr<WCHAR> text;
  document.Write(&text);
  Write("fuzz_journal_xml", "written-record", korvel::text::Utf16ToUtf8(text));
}

// A compound file as the storage layer writes it: streams and a storage with a stream inside.
void CompoundFile() {
  const std::string path = g_output + "/.seed.cfb";
  const std::u16string wide = korvel::text::Utf8ToUtf16(path);
  {
    korvel::com::CComPtr<IStorage> root;
    if (StgCreateDocfile(wide.c_str(), STGM_READWRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, &root) != S_OK) {
      std::fprintf(stderr, "fuzz_seeds: cannot create %s\n", path.c_str());
      std::exit(1);
    }
    auto stream = [](IStorage* storage, const char16_t* name, const std::string& content) {
      korvel::com::CComPtr<IStream> s;
      if (storage->CreateStream(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s) != S_OK) std::exit(1);
      ULONG written = 0;
      s->Write(content.data(), static_cast<ULONG>(content.size()), &written);
    };
    stream(root, u"Summary.txt", "Version=1.2.3.4");
    stream(root, u"Large", std::string(5000, 'x'));  // beyond the mini stream
    korvel::com::CComPtr<IStorage> folder;
    if (root->CreateStorage(u"Parameter", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &folder) != S_OK) std::exit(1);
    stream(folder, u"DeviceDescription.xdd", "<xdd/>");
    folder.Release();
    root->Commit(0);
  }
  std::ifstream file(path, std::ios::binary);
  Write("fuzz_compound_file", "written", {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
  std::filesystem::remove(path);
}

// Firmware packages as the test builder writes them: the variants the adjustment is tested with, two
// entries, a description with a byte-order mark.
void FirmwarePackages() {
  using korvel::testing::FirmwarePackageEntry;
  using korvel::testing::FirmwarePackageVariant;
  const std::string path = g_output + "/.seed.bin";
  auto keep = [&](const std::string& name, bool written) {
    if (!written) {
      std::fprintf(stderr, "fuzz_seeds: cannot write the package %s\n", name.c_str());
      std::exit(1);
    }
    std::ifstream file(path, std::ios::binary);
    Write("fuzz_firmware_package", name, {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
    std::filesystem::remove(path);
  };
  keep("reference", korvel::testing::WriteFirmwarePackage(path, FirmwarePackageVariant::Reference));
  keep("wrong-code", korvel::testing::WriteFirmwarePackage(path, FirmwarePackageVariant::WrongCode));
  keep("no-description", korvel::testing::WriteFirmwarePackage(path, FirmwarePackageVariant::WithoutDescription));
  FirmwarePackageEntry marked;
  marked.descriptionByteOrderMark = true;
  marked.docFiles = {"ReadMe_en.txt", "Manual.pdf"};
  marked.variousFiles = {"Notes.txt"};
  FirmwarePackageEntry second;
  second.name = "VantraFirmware10";
  second.baseVersion.reset();
  second.minGuiCompatibilityVersion.reset();
  keep("two-entries", korvel::testing::WriteFirmwarePackage(path, {marked, second}));
}

// Resource tables (what a language pack holds) compiled from the scripts of the resource tests and the
// framework.
void LanguagePacks(const std::string& source) {
  const std::vector<std::string> scripts = {
      "platform/resources/tests/modules/alpha.rc", "platform/resources/tests/modules/alpha_de.rc",
      "platform/resources/tests/modules/beta.rc", "comm/framework/core/resources/framework.rc"};
  for (const std::string& script : scripts) {
    const auto compiled = korvel::resources::CompileScript(source + "/" + script);
    if (!compiled.ok) {
      std::fprintf(stderr, "fuzz_seeds: %s\n", compiled.error.c_str());
      std::exit(1);
    }
    Write("fuzz_language_pack", std::filesystem::path(script).stem().string(),
          AsString(korvel::resources::EncodeTable(compiled.table)));
  }
}

// A document type declaration whose internal subset hides what follows from a reader that stops at its
// first '>', then elements nested far deeper than any document of the system.
void DeepXml() {
  std::string text = "<!DOCTYPE [><!--]>";
  for (int i = 0; i < 80000; ++i) text += "<a>";
  Write("fuzz_xml_parser", "doctype-hides-deep-nesting", text);
  Write("fuzz_xxml_file", "doctype-hides-deep-nesting", text);
  Write("fuzz_xml_win_parser", "doctype-hides-deep-nesting", text);
}

// ZIP archives as the package tools make them: nested folders, and the hostile names and links that must
// never leave the target.
void ZipArchives() {
  struct Entry {
    const char* name;
    const char* content;
    bool link;
  };
  const std::vector<std::pair<const char*, std::vector<Entry>>> archives = {
      {"nested", {{"index.html", "<html/>", false}, {"images/", "", false}, {"images/logo.gif", "GIF89a", false}}},
      {"dot-dot", {{"ok.txt", "x", false}, {"../escaped.txt", "evil", false}}},
      {"absolute", {{"/tmp/escaped.txt", "evil", false}, {"C:\\escaped.txt", "evil", false}}},
      {"link", {{"link", "..", true}, {"link/escaped.txt", "evil", false}}},
  };
  const std::string path = g_output + "/zip.tmp";
  for (const auto& [seed, entries] : archives) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) std::exit(1);
    for (const Entry& entry : entries) {
      zip_fileinfo info{};
      if (entry.link) info.external_fa = static_cast<uLong>(S_IFLNK | 0777) << 16;
      zipOpenNewFileInZip4_64(zip, entry.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0, -MAX_WBITS,
                              DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, entry.link ? (3u << 8) | 20u : 20u, 0, 0);
      zipWriteInFileInZip(zip, entry.content, static_cast<unsigned>(std::string(entry.content).size()));
      zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    std::ifstream file(path, std::ios::binary);
    Write("fuzz_zip_extract", seed, std::string(std::istreambuf_iterator<char>(file), {}));
    unlink(path.c_str());
  }
}

// The FDT samples and golden texts and images of the documents' tests, and the samples of the wrappers' and
// items' tests, each behind the byte that picks its class.
void FdtSeeds(const std::string& source) {
  const auto seedFrom = [&](const char* target, const char* folder, const korvel::fuzz::FdtSeed& entry) {
    const std::filesystem::path path = std::filesystem::path(source) / folder / entry.file;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", path.c_str());
      std::exit(1);
    }
    std::string bytes(1, static_cast<char>(entry.kind));
    bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    Write(target, path.filename().string(), bytes);
  };
  const auto seed = [&](const char* target, const korvel::fuzz::FdtSeed& entry) {
    seedFrom(target, "fdt/documents/tests/data", entry);
  };
  for (const auto& entry : korvel::fuzz::kFdtDocumentSeeds) seed("fuzz_fdt_documents", entry);
  for (const auto& entry : korvel::fuzz::kFdtArchiveSeeds) seed("fuzz_fdt_archive", entry);
  for (const auto& entry : korvel::fuzz::kFdtFunctionsSeeds) seedFrom("fuzz_fdt_functions", "", entry);
  for (const auto& entry : korvel::fuzz::kFdtNetworkSeeds) seedFrom("fuzz_network_items", "", entry);
  // Deep nesting behind each document class that takes elements at any depth.
  std::string deep(1, static_cast<char>(korvel::fuzz::kDtmInformation));
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  Write("fuzz_fdt_documents", "deep-nesting", deep);
}

}  // namespace

// The parameter files: the exchange tests' own files, the reference description, the simulation file, the
// Vantra controller's CANopen files and, when they are there, the third-party device files (read from
// where they are kept, never kept here); lrp files from the tests' writer.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void ExchangeFiles(const std::string& source) {
  const std::filesystem::path root(source);
  // Copies take the suffix ".seed": a seed named like a simulation file ("*.sim") would be found by the
  // simulation file search of the build tree's modules, whose tests expect only their own files.
  const auto copy = [](const char* target, const std::filesystem::path& path) {
    if (std::filesystem::is_regular_file(path)) Write(target, path.filename().string() + ".seed", ReadAll(path));
  };
  for (const auto& entry : std::filesystem::directory_iterator(root / "testing/data/exchange")) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".dcf" || extension == ".eds") copy("fuzz_dcf_file", entry.path());
    if (extension == ".xdc") copy("fuzz_xdc_file", entry.path());
    if (extension == ".xml") copy("fuzz_esi_file", entry.path());
    if (extension == ".xdd" || extension == ".vtc" || extension == ".brcf")
      copy("fuzz_profile_container_file", entry.path());
  }
  // The parameter filter files, golden and hostile.
  for (const auto& entry : std::filesystem::directory_iterator(root / "testing/data/vantra/filters")) {
    if (entry.path().extension() == ".obf") copy("fuzz_parameter_filter_file", entry.path());
  }
  // The exchange module's own fixtures of the shapes other tools write.
  for (const auto& entry : std::filesystem::directory_iterator(root / "dtm/vantra/exchange/tests/data")) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".dcf" || extension == ".eds") copy("fuzz_dcf_file", entry.path());
    if (extension == ".xdc" || extension == ".xdd") copy("fuzz_xdc_file", entry.path());
    if (extension == ".xml") copy("fuzz_esi_file", entry.path());
  }
  copy("fuzz_dcf_file", root / "testing/data/vantra/Vantra.dcf");
  copy("fuzz_xdc_file", root / "testing/data/vantra/Vantra.xdc");
  copy("fuzz_profile_container_file", root / "testing/data/vantra/DeviceDescription.xdd");
  copy("fuzz_profile_container_file", root / "simulator/app/data/Vantra.sim");
  for (const char* candidate : {"../shared/fixtures/external", "../../shared/fixtures/external"}) {
    const std::filesystem::path external = root / candidate;
    if (!std::filesystem::is_directory(external / "canopen")) continue;
    for (const auto& entry : std::filesystem::directory_iterator(external / "canopen")) {
      const std::string extension = entry.path().extension().string();
      copy(extension == ".eds" || extension == ".dcf" ? "fuzz_dcf_file" : "fuzz_xdc_file", entry.path());
    }
    for (const auto& entry : std::filesystem::directory_iterator(external / "ethercat")) {
      if (entry.path().extension() == ".xml") copy("fuzz_esi_file", entry.path());
    }
    break;
  }
  using korvel::testing::LrpFile;
  using korvel::testing::LrpHeader;
  using korvel::testing::LrpRecord;
  const std::vector<LrpRecord> records = {{0x1000, 0, u"Device Type", 7, u"RO", u"0x00020192"},
                                          {0x6060, 0, u"Modes of Operation", 2, u"rww", u"-3"},
                                          {0x2200, 0, u"Motor \u00C4", 9, u"RW", u"Servo"},
                                          {0x2300, 0, u"Octets", 16, u"Const", u"0102"}};
  Write("fuzz_lrp_file", "narrow", LrpFile(LrpHeader(), records, false));
  Write("fuzz_lrp_file", "wide", LrpFile(LrpHeader(), records, true));
  Write("fuzz_lrp_file", "header-only", LrpFile(LrpHeader(), {}, false));
  LrpHeader longTexts;
  longTexts.description = std::u16string(300, u'd');
  Write("fuzz_lrp_file", "escaped-lengths",
        LrpFile(longTexts, {{0x2000, 1, std::u16string(0xFFFF, u'n'), 5, u"rw", u"1"}}, true));
}

// The device DTM's images: the status image the tests hold it to (and the empty one), and a command sent to the
// DTM followed by the executed protocol command its parent returns (halves of equal length).
void DtmSeeds(const std::filesystem::path& source) {
  std::ifstream hex(source / "testing/data/vantra/device_status.hex");
  std::string golden;
  std::string line;
  while (std::getline(hex, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) golden.push_back(static_cast<char>(std::stoul(word, nullptr, 16)));
  }
  Write("fuzz_dtm_status_image", "golden", golden);
  Write("fuzz_dtm_status_image", "empty", std::string("\xFF\xFE\xFF\x00", 4) + std::string(16, '\0'));

  using namespace korvel::comm;
  CCommandRoot get;
  get.SetCommand(u"GetObject", kLayerVirtualDevice, 0x10001);
  get.AddParameter(0, u"objectIndex", kTypeUInt16);
  get.AddParameter(1, u"objectSubIndex", kTypeUInt8);
  get.AddParameter(2, u"nbOfBytesToRead", kTypeUInt32);
  get.AddReturnParameter(0, u"data", kTypeUInt8);
  get.AddReturnParameter(1, u"nbOfBytesRead", kTypeUInt32);
  const BYTE index[2] = {0x00, 0x30};
  const BYTE sub = 0;
  const BYTE count[4] = {2, 0, 0, 0};
  get.SetParameterData(0, index, 2);
  get.SetParameterData(1, &sub, 1);
  get.SetParameterData(2, count, 4);
  CCommandRoot answer;
  answer.SetCommand(u"ReadObject", kLayerProtocolStack, 0x60);
  answer.AddReturnParameter(0, u"answer", kTypeUInt8);
  const BYTE bytes[8] = {0, 0, 0, 0, 0x34, 0x12, 0, 0};
  answer.SetReturnParameterData(0, bytes, 8);
  answer.SetStatus(true, nullptr);
  std::string first = AsString(get.StoreToBytes());
  std::string second = AsString(answer.StoreToBytes());
  const std::size_t length = std::max(first.size(), second.size());
  first.resize(length, '\0');
  second.resize(length, '\0');
  Write("fuzz_dtm_invoke_command", "get-object", first + second);
}

// The images a control receives from the device DTM: a whole dictionary (first byte 1) and one entry of it
// (first byte 0), each after the byte that picks the form of the enumeration the model answers.
void ControlsParameterImages() {
  CParameterDictionary dictionary;
  parameter_fixture::BuildStandard(dictionary, 4);
  Write("fuzz_controls_parameter_images", "dictionary",
        std::string("\x01\x06", 2) + AsString(StoreDictionaryImage(dictionary)));
  for (std::uint16_t index : {parameter_fixture::kVelocityIndex, parameter_fixture::kOptionIndex}) {
    CParameterEntry* entry = dictionary.FindEntry(index, 0);
    if (entry == nullptr) continue;
    Write("fuzz_controls_parameter_images", "entry-" + std::to_string(index),
          std::string("\x00\x84", 2) +
              AsString(korvel::archive::StoreToBytes([&](CArchive& ar) { entry->Serialize(ar); })));
  }
}

// The shipped pages: each layout document, a zero byte, its action document.
void SchemaDocuments(const std::filesystem::path& source) {
  const std::filesystem::path folder = source / "resources/vantracontrols/schema";
  const auto read = [&](const char* name) {
    std::ifstream file(folder / name, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", name);
      std::exit(1);
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  const char* pages[][3] = {
      {"controller-compact", "ControllerMonitorView_compact.ui", "ControllerMonitorView.ac"},
      {"controller-large", "ControllerMonitorView_large.ui", "ControllerMonitorView.ac"},
      {"overview-compact", "Overview_compact.ui", "Overview_compact.ac"},
      {"overview-large", "Overview_large.ui", "Overview_large.ac"},
  };
  for (const auto& page : pages) {
    Write("fuzz_ui_schema_documents", page[0], read(page[1]) + std::string(1, '\0') + read(page[2]));
  }
}

// Code images of every layout as the image writer of the tests makes them, plain and enciphered, and the
// boot loader's answers to a whole session of the client (connection, two writes, the reset program).
void FlashImages() {
  namespace flash = korvel::testing::flash;
  auto asText = [](const flash::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
  std::vector<flash::Section> sections = {
      {u"B_Main", u"", 0x0000, flash::Bytes(40, 1)},
      {u"B_CRC", u"", 0x0028, {0, 0}},
      {u"P_Code", u"", 0x1000, flash::Bytes(300, 2)},
      {u"P_Note", u"NoCRC", 0x2000, {7, 7}},
      {u"P_CRC", u"", 0x112C, {0, 0}},
      {u"S_Calibr_Par", u"", 0x4000, flash::Bytes(10, 3)},
      {u"S_Encryption_Key", u"", 0x400A, flash::Bytes(16, 4)},
      {u"S_Security_Key", u"", 0x401A, flash::Bytes(4, 5)},
      {u"S_CRC", u"", 0x401E, {0, 0}},
      {u"W_Serial_Nr", u"", 0x8000, flash::Bytes(8, 0)},
      {u"W_CRC", u"", 0x8008, {0, 0}},
  };
  flash::FillCrcSections(sections);
  Write("fuzz_flash_image", "layout1-empty", asText(flash::WriteSectionFile(1, 0, 0, {})));
  Write("fuzz_flash_image", "layout2", asText(flash::WriteSectionFile(2, 0x100, 3, sections)));
  Write("fuzz_flash_image", "layout3", asText(flash::WriteSectionFile(3, 0x100, 3, sections)));
  Write("fuzz_flash_image", "layout2-enciphered",
        asText(flash::WriteSectionFile(2, 0, 3, sections, &flash::TestCipher())));
  flash::Image code;
  code.address = 0x100;
  code.blocks = {{0x100, flash::Bytes(64, 0x11)}, {0x200, flash::Bytes(1030, 0xFF)}, {0x300, flash::Bytes(8, 0x22)}};
  flash::Image open = code;
  open.closingBlock = false;
  flash::Image logic;
  logic.code = false;
  logic.address = 0x4000;
  logic.data = flash::Bytes(100, 0x33);
  Write("fuzz_flash_image", "layout4", asText(flash::WriteImageFile({code, logic})));
  Write("fuzz_flash_image", "layout4-open", asText(flash::WriteImageFile({open})));
  Write("fuzz_flash_image", "layout4-enciphered", asText(flash::WriteImageFile({code}, -1, &flash::TestCipher())));
  const flash::Bytes connect = {0x79, 0x79, 0x0b, 0x22, 0x00, 0x01, 0x02, 0x11, 0x21, 0x31, 0x43, 0x63, 0x73, 0x82,
                                0x92, 0x79, 0x79, 0x22, 0x00, 0x00, 0x79, 0x79, 0x01, 0x04, 0x10, 0x79, 0x79, 0x79};
  flash::Bytes session = connect;
  for (int write = 0; write < 15; ++write) session.push_back(0x79);
  flash::Bytes protectedSession = connect;
  protectedSession.back() = 0x1f;
  Write("fuzz_stm32_answers", "go-silent", asText(session));
  session.push_back(0x79);
  Write("fuzz_stm32_answers", "session", asText(session));
  Write("fuzz_stm32_answers", "read-protected", asText(protectedSession));
}

// Configuration summaries in the shape the device DTM publishes them (UTF-16LE, zero-padded to the
// mapping's 16,384 bytes), with the two keys the tooltip target asks for.
void ConfigurationSummaries() {
  const auto mapping = [](const std::string& text) {
    std::string bytes;
    for (const char c : text) {
      bytes.push_back(c);
      bytes.push_back('\0');
    }
    bytes.resize(16384, '\0');
    return bytes;
  };
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><configuration mode=\"update\">";
  Write("fuzz_configuration_summary_tooltip", "set_value",
        mapping(head + "<tooltip id=\"AIF_SET_VALUE\" type=\"AIF\" description=\"Analog input\">"
                       "<line description=\"SUBINDEX_FUNCTION\"><label>Function</label><text>Set value</text></line>"
                       "<line description=\"SUBINDEX_OFFSET\"><label>Offset:</label><text>0.00 V</text></line>"
                       "<line><text>&lt;b&gt;not bold&lt;/b&gt; &amp; more</text></line></tooltip></configuration>"));
  Write(
      "fuzz_configuration_summary_tooltip", "speed_sensor",
      mapping(head + "<tooltip id=\"SPEED\" type=\"tt_speedSensor\" description=\"1\">"
                     "<line description=\"SUBINDEX_ENCODER_PULSE_NUMBER\"><label>Pulses</label><text>2048</text></line>"
                     "<line description=\"SUBINDEX_SENSOR_POLARITY\"><label/><text>normal</text></line>"
                     "</tooltip></configuration>"));
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds <output folder> <source folder>\n");
    return 2;
  }
  g_output = argv[1];
  std::filesystem::create_directories(g_output);
  CommandArchives();
  CompoundFile();
  FirmwarePackages();
  LanguagePacks(argv[2]);
  DeepXml();
  ZipArchives();
  FdtSeeds(argv[2]);
  ExchangeFiles(argv[2]);
  DtmSeeds(argv[2]);
  ControlsParameterImages();
  SchemaDocuments(argv[2]);
  FlashImages();
  ConfigurationSummaries();
  return 0;
}
