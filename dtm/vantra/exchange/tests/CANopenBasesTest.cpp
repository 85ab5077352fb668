// What the CANopen files and processes share: the class chains and kind tests of every parameter file,
// the CANopen processes refusing files and devices of the wrong kind, the report opened by every process
// kind, the file, tool and commissioning information with and without the running flag, the summary
// messages by text mode, and the object error reports of the files.
#include <gtest/gtest.h>

#include "ExchangeFileTestSupport.h"
#include "dtm/vantra/exchange/BrafParameterFile.h"
#include "dtm/vantra/exchange/BrcfParameterFile.h"
#include "dtm/vantra/exchange/CANopenParameterProcesses.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/EsiParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/LrpParameterFile.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/ParameterDictionaryParameterFile.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "testing/exchange/FakeCommunicationModel.h"

using namespace korvel::testing;

namespace {

// Checks the class chains, preconditions and results shared by the CANopen parameter files and the
// export, import and conversion processes, one step at a time and without running a transfer.
// Small subclasses give the processes a fixed format answer, and the fixture links a fake
// controller model, a wrapper and a Lirak device, plus a report that asks a manager view for its
// text mode. The tests hand files, devices and reports to the processes, first with something left
// out and then complete. Outcomes are read from return values, filled records, report texts and
// process messages. Processes start without a report or device, so each test must set what the
// step under test needs.
class Export : public CCANopenParameterExport {
 public:
  int GetFileFormat(CStdStr<WCHAR>&, CStdStr<WCHAR>&) override { return 1; }
};
class Import : public CCANopenParameterImport {
 public:
  int GetFileFormat(CStdStr<WCHAR>&, CStdStr<WCHAR>&) override { return 1; }
};
class Conversion : public CCANopenParameterConversion {
 public:
  int GetFileFormats(CStdStr<WCHAR>&, CStdStr<WCHAR>&, CStdStr<WCHAR>&, CStdStr<WCHAR>&) override { return 1; }
};
// A process of the XML parameter files, which open their report through the shared helper.
class PlainExport : public CParameterExport {
 public:
  // Accepts and drops the device: the report test passes the device straight to OpenProcessReport,
  // so nothing has to be stored here.
  int SetParameterDevice(CParameterDevice*) override { return 1; }
  int GetFileFormat(CStdStr<WCHAR>&, CStdStr<WCHAR>&) override { return 1; }
};

// A wrapper whose device layer gives a node id wider than a byte.
class WideNodeWrapper : public CExportImportCommunicationWrapper {
 public:
  bool GetNodeId(std::uint16_t& nodeId) override {
    // The high byte 0x01 is there to be lost: reduced to one byte, 0x0103 becomes 3.
    nodeId = 0x0103;
    return true;
  }
};

class ManagerView : public IParameterExportImportManagerView {
 public:
  int GetTextMode() const override { return mode; }
  CStdStr<WCHAR> GetLabel() const override { return u"en"; }
  // Changed by the summary test before each row, so one manager view can serve several text modes.
  int mode = 0;
};

class CANopenBases : public ::testing::Test {
 protected:
  // Links model, wrapper and device, and gives the report its manager. The device is deliberately
  // not given the report here, so a test can tell whether OpenReport handed it over. Node id 5
  // comes back in the report's device text and in the commissioning record.
  CANopenBases() {
    model.Controller().nodeId = 5;
    wrapper.SetCommunicationModel(&model);
    device.SetCommunicationWrapper(&wrapper);
    report.SetManager(&manager);
  }

  // Declared before the wrapper and the device that reach it by pointer, so it is destroyed after
  // them.
  FakeCommunicationModel model;
  CExportImportCommunicationWrapper wrapper;
  CLirakParameterDevice device;
  CParameterExportImportReportHandling report;
  ManagerView manager;
};

}  // namespace

// Walks one table of file kinds through the text chain, description, ending and ASCII flag, then
// checks the default answers of the CANopen base and the chains of the three processes.
TEST_F(CANopenBases, EveryFileKnowsItsKindFormatAndEnding) {
  struct Row {
    std::unique_ptr<CParameterFile> file;
    // Most derived class first, with a hyphen on both sides of each name so that a whole name can
    // be searched for.
    const char* chain;
    const char* description;
    // Empty where the kind has no ending of its own, as for the CANopen base and the parameter
    // dictionary.
    const char* ending;
    bool ascii;
  };
  Row rows[] = {
      {std::make_unique<CCANopenParameterFile>(), "-CCANopenParameterFile-CParameterFile-", "", "", false},
      {std::make_unique<CDcfParameterFile>(), "-CDcfParameterFile-CCANopenParameterFile-CParameterFile-",
       "Device Configuration File", "dcf", true},
      {std::make_unique<CXdcParameterFile>(), "-CXdcParameterFile-CCANopenParameterFile-CParameterFile-",
       "CANopen Device Configuration", "xdc", true},
      {std::make_unique<CEsiParameterFile>(), "-CEsiParameterFile-CCANopenParameterFile-CParameterFile-",
       "EtherCAT Slave Information", "xml", true},
      {std::make_unique<CLrpParameterFile>(), "-CLrpParameterFile-CCANopenParameterFile-CParameterFile-",
       "Lirak Parameter File", "lrp", false},
      {std::make_unique<CVtcParameterFile>(), "-CVtcParameterFile-CParameterFile-", "Vantra Device Configuration",
       "vtc", true},
      {std::make_unique<CBrcfParameterFile>(), "-CBrcfParameterFile-CParameterFile-",
       "BRONTAL Controller Configuration", "brcf", true},
      {std::make_unique<CBrafParameterFile>(), "-CBrafParameterFile-CParameterFile-", "BRONTAL Axis Configuration",
       "braf", true},
      {std::make_unique<CParameterDictionaryParameterFile>(), "-CParameterDictionaryParameterFile-CParameterFile-",
       "BRONTAL ParameterDictionary", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chain);
    EXPECT_EQ(Narrow(row.file->GetClassText()), row.chain);
    EXPECT_EQ(Narrow(row.file->GetDescription()), row.description);
    EXPECT_EQ(Narrow(row.file->GetFileEnding()), row.ending);
    EXPECT_EQ(row.file->IsAscii(), row.ascii);
    // Derives the expected answer from the row's chain, hyphens included, so a new row needs no
    // extra column. The base class row counts as CANopen too, because a class is a kind of itself.
    const bool canopen = std::string(row.chain).find("-CCANopenParameterFile-") != std::string::npos;
    EXPECT_EQ(IsKindOfClassText(row.file->GetClassText(), u"CCANopenParameterFile"), canopen);
    EXPECT_TRUE(IsKindOfClassText(row.file->GetClassText(), u"CParameterFile"));
    // CParameter is the beginning of CParameterFile, so a plain substring search would wrongly
    // find it. The kind test has to match whole names.
    EXPECT_FALSE(IsKindOfClassText(row.file->GetClassText(), u"CParameter"));
  }
  // The base answers the read and write operations with 0, comments with 1, and has no nodes.
  CCANopenParameterFile base;
  CComments comments;
  CDeviceInfo info;
  CObjectDictionary dictionary;
  EXPECT_EQ(base.ReadComments(nullptr, &comments, nullptr), 1);
  EXPECT_EQ(base.ReadDeviceInfo(nullptr, &info, nullptr), 0);
  EXPECT_EQ(base.WriteObjectDictionary(nullptr, &dictionary, nullptr), 0);
  // Starts at 7 so that the 0 checked below proves the call wrote the count instead of leaving the
  // variable alone.
  std::int32_t nodes = 7;
  EXPECT_EQ(base.GetNodeCount(&nodes), 1);
  EXPECT_EQ(nodes, 0);
  // The processes' chains.
  Export exporter;
  Import importer;
  Conversion conversion;
  EXPECT_EQ(Narrow(exporter.GetClassText()), "-CCANopenParameterExport-CParameterExport-CParameterProcessBase-");
  EXPECT_EQ(Narrow(importer.GetClassText()), "-CCANopenParameterImport-CParameterImport-CParameterProcessBase-");
  EXPECT_EQ(Narrow(conversion.GetClassText()),
            "-CCANopenParameterConversion-CParameterConversion-CParameterProcessBase-");
}

// Offers each process a wrong kind, a null and a right kind, and checks that a refusal answers 0
// and leaves an accepted file in place.
TEST_F(CANopenBases, ProcessesTakeOnlyCANopenFilesAndDevices) {
  Export exporter;
  // The accepted file is allocated on the heap and not deleted in this test, while the refused VTC
  // file lives on the stack and stays with the test.
  auto* dcf = new CDcfParameterFile;
  ASSERT_EQ(exporter.SetParameterFile(dcf), 1);
  EXPECT_EQ(exporter.GetParameterFile(), dcf);
  CVtcParameterFile vtc;
  // A VTC file derives directly from CParameterFile, so its chain lacks the CANopen class and the
  // process turns it down.
  EXPECT_EQ(exporter.SetParameterFile(&vtc), 0);
  EXPECT_EQ(exporter.GetParameterFile(), dcf);
  EXPECT_EQ(exporter.SetParameterFile(nullptr), 0);
  CVantraParameterDevice vantra;
  Import importer;
  Conversion conversion;
  for (CParameterProcessBase* process :
       std::initializer_list<CParameterProcessBase*>{&exporter, &importer, &conversion}) {
    SCOPED_TRACE(Narrow(process->GetClassText()));
    // Finds the concrete object by its address so that each class's own SetParameterDevice is
    // called, although the loop holds base pointers.
    const auto set = [&](CParameterDevice* d) {
      if (process == &exporter) return exporter.SetParameterDevice(d);
      if (process == &importer) return importer.SetParameterDevice(d);
      return conversion.SetParameterDevice(d);
    };
    EXPECT_EQ(set(&vantra), 0);
    EXPECT_EQ(set(nullptr), 0);
    EXPECT_EQ(set(&device), 1);
  }
  EXPECT_EQ(exporter.GetParameterDevice(), &device);
  // Without a device the import restores nothing.
  Import bare;
  EXPECT_EQ(bare.RestoreDefaultParameters(false), 0);
}

// Opens the report through each process kind in turn on the same report object. Because files and
// device keep the report from an earlier step, they are detached before a later step is checked.
TEST_F(CANopenBases, EveryProcessKindOpensItsReport) {
  CDcfParameterFile source;
  CXdcParameterFile target;
  // Tells whether the device currently reports to this report: it makes the device report an error
  // and looks for one more record in the first network. A report with no network yet counts as 0
  // records.
  const auto deviceHasReport = [&] {
    const std::size_t before = report.GetNetworks().empty() ? 0 : report.GetNetworks()[0]->objectErrors.size();
    CObjectEntry entry;
    device.ReportObjectError(&entry, 1, 5);
    const bool has = !report.GetNetworks().empty() && report.GetNetworks()[0]->objectErrors.size() > before;
    // Removes the probe's record so that the next probe starts clean. The report's texts are
    // therefore checked before the probe is called.
    report.Reset();
    return has;
  };
  // CANopen export and import: the path and the device's text; the device and the file report.
  Export exporter;
  exporter.SetReportHandling(&report);
  exporter.SetPath(u"/data/axis.dcf");
  // Report and path are set but the device is missing; the second refusal below has the device but
  // no file. Opening succeeds once both are there.
  EXPECT_EQ(exporter.OpenReport(&source), 0);
  exporter.SetParameterDevice(&device);
  EXPECT_EQ(exporter.OpenReport(nullptr), 0);
  ASSERT_EQ(exporter.OpenReport(&source), 1);
  EXPECT_EQ(Narrow(report.GetFileText()), "/data/axis.dcf");
  // The CANopen processes show the name together with the node id, 5 from the fixture, whereas the
  // helper for the XML files further down is asked for the name alone.
  EXPECT_EQ(Narrow(report.GetDeviceText()), "VANTRA [Node 5]");
  EXPECT_EQ(Narrow(report.GetTitle()), "Parameter Export Report");
  EXPECT_EQ(source.GetReportHandling(), &report);
  // The fixture gave the device no report, so a record arriving here proves that OpenReport passed
  // it on.
  EXPECT_TRUE(deviceHasReport());
  Import importer;
  importer.SetReportHandling(&report);
  importer.SetPath(u"/data/axis.xdc");
  importer.SetParameterDevice(&device);
  ASSERT_EQ(importer.OpenReport(&target), 1);
  EXPECT_EQ(Narrow(report.GetTitle()), "Parameter Import Report");
  EXPECT_EQ(target.GetReportHandling(), &report);
  // A conversion: the source path; both files report, the device does not get the report.
  CParameterExportImportReportHandling other;
  // The export and import left the device attached to the first report. Without moving it to
  // another one, the later check that a conversion does not attach it could not hold.
  device.SetReportHandling(&other);
  Conversion conversion;
  conversion.SetReportHandling(&report);
  conversion.SetPaths(u"/data/in.dcf", u"/data/out.xdc");
  conversion.SetParameterDevice(&device);
  // Both files still point to the report from the steps above; clearing them makes the checks
  // after the conversion show what its OpenReport did.
  source.SetReportHandling(nullptr);
  target.SetReportHandling(nullptr);
  // A conversion needs both files: with the target missing, the answer is 0.
  EXPECT_EQ(conversion.OpenReport(&source, nullptr), 0);
  ASSERT_EQ(conversion.OpenReport(&source, &target), 1);
  EXPECT_EQ(Narrow(report.GetFileText()), "/data/in.dcf");
  EXPECT_EQ(Narrow(report.GetTitle()), "Parameter Conversion Report");
  EXPECT_EQ(source.GetReportHandling(), &report);
  EXPECT_EQ(target.GetReportHandling(), &report);
  EXPECT_FALSE(deviceHasReport());
  // The processes of the XML parameter files: the parameter dictionary process names no file, the others
  // name their path; all show the device's name.
  CVtcParameterFile vtc;
  PlainExport plain;
  plain.SetReportHandling(&report);
  ASSERT_EQ(korvel::exchange::OpenProcessReport(plain, &device, {&vtc}, u"Parameter Dictionary",
                                                korvel::exchange::ReportDeviceText::DeviceName, true),
            1);
  EXPECT_EQ(Narrow(report.GetFileText() + u" / " + report.GetDeviceText()), "Parameter Dictionary / VANTRA");
  EXPECT_EQ(vtc.GetReportHandling(), &report);
  // The device was still attached to the other report, so this shows that the helper moved it
  // back.
  EXPECT_TRUE(deviceHasReport());
  PlainExport unreported;
  // Device and file are valid here; the process has no report handling, and that alone gives 0.
  EXPECT_EQ(korvel::exchange::OpenProcessReport(unreported, &device, {&vtc}, u"x",
                                                korvel::exchange::ReportDeviceText::DeviceName, true),
            0);
}

// Fills the three information records from a factory and a device, and repeats each fill with a
// cleared running flag to show that preset values survive.
TEST_F(CANopenBases, FileToolAndCommissioningInformation) {
  CParameterExportImportFactory factory;
  factory.SetDescription(u"Exported parameters");
  factory.SetCreatedBy(u"Commissioning engineer");
  Export exporter;
  exporter.SetParameterDevice(&device);
  CFileInfo info;
  // The file information takes its texts from the factory, so without one the fill answers 0.
  EXPECT_EQ(exporter.FillFileInfo(nullptr, u"/data/axis.dcf", &info, nullptr), 0);
  exporter.SetFactory(&factory);
  struct Case {
    const char16_t* path;
    const char* name;
  };
  // Both kinds of path separator are accepted: the name is what follows the last one. The bare
  // word "axis", with neither a separator nor an ending, gives an empty name.
  for (const Case c :
       {Case{u"C:\\data\\axis.dcf", "axis.dcf"}, Case{u"/data/axis.xdc", "axis.xdc"}, Case{u"axis", ""}}) {
    SCOPED_TRACE(c.name);
    CFileInfo filled;
    // Zeroed so that the time check below means something: if the fill left it alone, the
    // difference would be the whole current time, far above 120.
    filled.CreationTime = 0;
    ASSERT_EQ(exporter.FillFileInfo(nullptr, c.path, &filled, nullptr), 1);
    EXPECT_EQ(Narrow(filled.FileName), c.name);
    // The factory has a single person text, and it goes into both the creator and the modifier.
    EXPECT_EQ(Narrow(filled.Description + u"/" + filled.CreatedBy + u"/" + filled.ModifiedBy),
              "Exported parameters/Commissioning engineer/Commissioning engineer");
    EXPECT_LT(korvel::exchange::CurrentTime() - filled.CreationTime, 120);
  }
  // A factory without texts is still a factory: the fill answers 1 and leaves the three texts
  // empty.
  CParameterExportImportFactory silent;
  exporter.SetFactory(&silent);
  CFileInfo empty;
  ASSERT_EQ(exporter.FillFileInfo(nullptr, u"/a/b.dcf", &empty, nullptr), 1);
  EXPECT_EQ(Narrow(empty.Description + empty.CreatedBy + empty.ModifiedBy), "");
  // A cleared flag means the run was stopped, while the null pointer passed in the calls above
  // counts as still running.
  RunningFlag stopped{FALSE};
  CFileInfo kept;
  kept.FileName = u"kept";
  // A stopped fill also answers 1, so a caller cannot tell from the result whether the record was
  // filled.
  ASSERT_EQ(exporter.FillFileInfo(nullptr, u"/a/b.dcf", &kept, &stopped), 1);
  EXPECT_EQ(Narrow(kept.FileName), "kept");
  CToolInfos tool;
  tool.ToolVersion = u"kept";
  // Here the flag comes first and the record second, unlike the other two fills, where the record
  // precedes or follows the flag among more arguments.
  EXPECT_EQ(exporter.FillToolInfos(&stopped, &tool), 1);
  EXPECT_EQ(Narrow(tool.ToolVersion), "kept");

  // Commissioning from the device checks: node id, device name, transfer rate, network number and name.
  CDeviceCommissioning commissioning;
  // Set to non-zero values so that the zeros expected below prove that the fill resets these two
  // fields.
  commissioning.CANopenManager = 1;
  commissioning.LSS_SerialNumber = 9;
  ASSERT_EQ(exporter.FillDeviceCommissioning(nullptr, nullptr, &commissioning), 1);
  EXPECT_EQ(commissioning.NodeID, 5);
  EXPECT_EQ(Narrow(commissioning.NodeName), "VANTRA");
  EXPECT_EQ(commissioning.Baudrate, 1000000u);
  EXPECT_EQ(commissioning.NetNumber, 0u);
  EXPECT_EQ(Narrow(commissioning.NetworkName), "Network 0");
  EXPECT_EQ(commissioning.CANopenManager, 0);
  EXPECT_EQ(commissioning.LSS_SerialNumber, 0u);
  // A cleared running flag leaves every field as it was.
  CDeviceCommissioning untouched;
  // Differs from the 5 the device would give, so a fill that ignored the flag would be noticed.
  untouched.NodeID = 77;
  untouched.CANopenManager = 1;
  untouched.LSS_SerialNumber = 9;
  ASSERT_EQ(exporter.FillDeviceCommissioning(nullptr, &stopped, &untouched), 1);
  EXPECT_EQ(untouched.NodeID, 77);
  EXPECT_EQ(untouched.CANopenManager, 1);
  EXPECT_EQ(untouched.LSS_SerialNumber, 9u);
  // Without a device the checks answer 0 and the record keeps its values; a wide node id gives its low byte.
  Conversion conversion;
  std::uint8_t node = 42;
  EXPECT_EQ(conversion.GetNodeId(node), 0);
  EXPECT_EQ(node, 42);
  CDeviceCommissioning defaults;
  // Without a device the fill still answers 1 and the node id stays at its default 0, so success
  // does not mean that device data was found.
  ASSERT_EQ(conversion.FillDeviceCommissioning(nullptr, nullptr, &defaults), 1);
  EXPECT_EQ(defaults.NodeID, 0);
  WideNodeWrapper wide;
  wide.SetCommunicationModel(&model);
  CLirakParameterDevice wideDevice;
  wideDevice.SetCommunicationWrapper(&wide);
  conversion.SetParameterDevice(&wideDevice);
  ASSERT_EQ(conversion.GetNodeId(node), 1);
  EXPECT_EQ(node, 3);
}

// Runs every combination of direction, text mode and result through AddSummaryMessage and reads
// back the stored text and its error mark.
TEST_F(CANopenBases, SummaryMessagesFollowTheTextMode) {
  struct Case {
    bool exporting;
    int mode;
    int result;
    // Null marks a text mode for which no message is expected.
    const char* message;
    bool error;
  };
  const Case cases[] = {
      {true, 0, 1, "Parameters exported", false},
      {true, 0, 0, "Failed exporting parameters", true},
      {true, 1, 1, "Parameters Uploaded", false},
      {true, 1, 0, "Failed Uploading Parameters", true},
      {false, 0, 1, "Parameters imported", false},
      {false, 0, 0, "Failed importing parameters", true},
      {false, 1, 1, "Parameters Downloaded", false},
      {false, 1, 0, "Failed Downloading Parameters", true},
      {true, 2, 1, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.exporting) + std::to_string(c.mode) + std::to_string(c.result));
    manager.mode = c.mode;
    // New processes for each row keep the messages of earlier rows out of the id list.
    Export exporter;
    Import importer;
    // The two classes are unrelated siblings, so the conditional needs one side cast to their
    // common base; the other side then converts, and the result refers to the original object
    // instead of a copy.
    CParameterProcessBase& process = c.exporting ? static_cast<CParameterProcessBase&>(exporter) : importer;
    process.SetReportHandling(&report);
    const int added = c.exporting ? exporter.AddSummaryMessage(c.result) : importer.AddSummaryMessage(c.result);
    std::vector<std::uint32_t> ids;
    process.GetProcessMessageIds(ids);
    if (c.message == nullptr) {
      // Mode 2 has no wording: the call answers 0 and stores nothing, even though the result
      // passed in was a success.
      EXPECT_EQ(added, 0);
      EXPECT_TRUE(ids.empty());
      continue;
    }
    // Stops the test when the count is wrong, before the first id is read from the list.
    ASSERT_EQ(ids.size(), 1u);
    CStdStr<WCHAR> text;
    bool error = false;
    ASSERT_TRUE(process.GetProcessMessage(ids[0], text, error));
    EXPECT_EQ(Narrow(text), c.message);
    EXPECT_EQ(error, c.error);
  }
  Export unreported;
  EXPECT_EQ(unreported.AddSummaryMessage(1), 0);
}

// Reports the same entry under two kinds and a structured entry once, then compares the stored
// records as formatted lines, which checks their content and order together.
TEST_F(CANopenBases, FilesReportEntryErrorsWithWhatTheirKindCarries) {
  CDcfParameterFile file;
  CObjectEntry entry;
  entry.SetIndex(0x6040);
  entry.SetSubIndex(2);
  entry.SetName(u"Controlword");
  entry.SetDataTypeFromCode(korvel::exchange::kTypeUInt16);
  entry.SetNumberFormat(korvel::exchange::kNumberFormatDecimal);
  entry.SetValueFromText(u"15");
  // No report is attached yet, so this call answers 0 and leaves no record; the null entry below
  // is refused as well. The final list accordingly has three lines from five calls.
  EXPECT_EQ(file.ReportEntryError(&entry, 4, u"reading"), 0);
  file.SetReportHandling(&report);
  EXPECT_EQ(file.ReportEntryError(nullptr, 4, u"reading"), 0);
  // Kind 4 leaves the value out of the record, and kind 3 below carries it: the same entry gives
  // '' here and '15' there.
  EXPECT_EQ(file.ReportEntryError(&entry, 4, u"reading"), 1);
  EXPECT_EQ(file.ReportEntryError(&entry, 3, u"writing"), 1);
  // No subindex is set. A structured entry is recorded for the object as a whole, with subindex
  // 0xFF, kind 4 and error code -1.
  CStructuredObjectEntry structure;
  structure.SetIndex(0x1018);
  structure.SetName(u"Identity");
  EXPECT_EQ(file.ReportStructuredEntryError(&structure, u"structure"), 1);
  std::vector<std::string> lines;
  for (const auto& e : report.GetNetworks()[0]->objectErrors) {
    CStdStr<WCHAR> line;
    // Index and subindex are widened to unsigned to match the hexadecimal format, which pads them
    // to four and two digits: subindex 2 appears as 0x02.
    line.Format(u"%i 0x%.4X/0x%.2X %s '%s' %i %s", e->kind, static_cast<unsigned>(e->index),
                static_cast<unsigned>(e->subIndex), e->parameterName.c_str(), e->value.c_str(), e->errorCode,
                e->errorDescription.c_str());
    lines.push_back(Narrow(line));
  }
  // The report keeps its records by index and subindex, in the order they came within one object.
  EXPECT_EQ(lines, (std::vector<std::string>{"4 0x1018/0xFF Identity '' -1 structure",
                                             "4 0x6040/0x02 Controlword '' 0 reading",
                                             "3 0x6040/0x02 Controlword '15' 0 writing"}));
}
