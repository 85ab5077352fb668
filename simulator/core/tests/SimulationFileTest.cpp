// The simulation file: the shipped file loads with everything its clients read, and the simulated device
// stores and restores its persistent values in the file so that the next start reads them back.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "common/XmlReader.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/text/codec.h"
#include "simulator/core/SimulationFile.h"
#include "testing/support/TempFolder.h"

namespace korvel::simulator {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads in binary mode, so CR and LF arrive as they are on disk and two results can be compared
// byte for byte. A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  return bytes.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// text is in the file before the next statement opens it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A copy of the shipped file (and its picture) in a folder of the test's own.
class SimulationFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = folder.Path() + "/Vantra.sim";
    // The stores in these tests write to the path they were opened on, so they work on a copy.
    // This overload throws when the copy fails, which ends the test before its body runs.
    std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, path);
  }

  // A device opened on the file, as the simulator opens it; the pause after a job request is left out.
  struct Opened {
    // The pause and the problem report are set before opening, so they already apply while the
    // file is loaded. The other members have their initial values by the time this body runs, so
    // what it assigns to them stays.
    explicit Opened(const std::string& file) : store(file) {
      device.SetJobPause(std::chrono::milliseconds(0));
      // The callback keeps a pointer to this object, so an Opened must stay where it was built and
      // must not be copied or moved.
      store.SetProblemReport([this](const std::string& problem) { problems.push_back(problem); });
      loaded = OpenSimulationFile(device, store, u"en", identity, &openProblem);
    }
    // Returns a copy of the entry's actual value in its stored byte order. An empty result stands
    // for no dictionary, no such entry or a read that was refused.
    Bytes Raw(std::uint16_t index, std::uint8_t subIndex) {
      Bytes value;
      device.WithDictionary([&](CParameterDictionary* dictionary) {
        CParameterEntry* entry = dictionary == nullptr ? nullptr : dictionary->FindEntry(index, subIndex);
        if (entry == nullptr) return;
        // GetRawValue fills a buffer of the caller's, so the buffer gets the entry's full width
        // first.
        value.resize(static_cast<std::size_t>(entry->GetSize(korvel::parameters::kUnitBytes)));
        if (!entry->GetRawValue(value.data(), static_cast<int>(value.size()))) value.clear();
      });
      return value;
    }
    // Puts the raw bytes together with the least significant first: E1 10 00 00 gives 0x10E1,
    // which is 4321. There is no sign extension, so a 16-bit -1234 comes back as 64302 and the
    // caller must cast it. A missing entry also gives 0.
    std::uint64_t Number(std::uint16_t index, std::uint8_t subIndex) {
      std::uint64_t number = 0;
      const Bytes raw = Raw(index, subIndex);
      // The test comes before the decrement, so the unsigned index runs from the last byte down to
      // 0 and an empty value skips the loop.
      for (std::size_t i = raw.size(); i-- > 0;) number = (number << 8) | raw[i];
      return number;
    }
    // Writes straight into the dictionary, without a request on the wire. False means the entry is
    // missing or refused the value; callers assert on it so that a test does not go on with the
    // old value.
    bool Set(std::uint16_t index, std::uint8_t subIndex, std::int64_t value) {
      bool taken = false;
      device.WithDictionary([&](CParameterDictionary* dictionary) {
        CParameterEntry* entry = dictionary == nullptr ? nullptr : dictionary->FindEntry(index, subIndex);
        taken = entry != nullptr && entry->SetValue(value);
      });
      return taken;
    }
    // Every entry as a client and the device DTM see it, in the dictionary's order.
    struct EntryImage {
      std::u16string id, label;
      int index = 0, subIndex = 0, type = -1, size = 0, access = 0;
      bool persistent = false;
      // Kept apart from the data, so an entry without a value differs from one whose value has no
      // bytes.
      bool hasDefault = false, hasActual = false;
      Bytes defaultData, actualData;
      // Compares member by member, so a field added to the struct takes part in the image
      // comparisons without further work.
      bool operator==(const EntryImage&) const = default;
    };
    // Copies every entry into plain values that can be compared after the device is gone. Without
    // a dictionary the image is empty, so a test should assert that the file loaded before it
    // relies on one.
    std::vector<EntryImage> Image() {
      std::vector<EntryImage> image;
      device.WithDictionary([&](CParameterDictionary* dictionary) {
        if (dictionary == nullptr) return;
        CParameterEntryIterator entries(*dictionary);
        for (entries.First(); !entries.IsDone(); entries.Next()) {
          const CParameterEntry* entry = entries.Current();
          EntryImage e;
          e.id = entry->GetUniqueId();
          e.label = entry->GetLabels().GetLabel();
          e.index = entry->GetIndex();
          e.subIndex = entry->GetSubIndex();
          entry->GetDataTypeCode(e.type);
          e.size = entry->GetSize(korvel::parameters::kUnitBytes);
          e.access = entry->GetAccess();
          e.persistent = entry->IsPersistent();
          // GetData only lends a pointer and a size; the bytes are copied into the image because
          // the image outlives this walk through the dictionary.
          const std::uint8_t* data = nullptr;
          int size = 0;
          e.hasDefault = entry->DefaultValue().GetData(data, size);
          if (e.hasDefault) e.defaultData.assign(data, data + size);
          e.hasActual = entry->ActualValue().GetData(data, size);
          if (e.hasActual) e.actualData.assign(data, data + size);
          image.push_back(std::move(e));
        }
      });
      return image;
    }
    // Declared before the device and so destroyed after it: the device is given this store at
    // opening and uses it for its jobs.
    CSimulationFile store;
    CSimulatedDevice device;
    SimulatedIdentity identity;
    bool loaded = false;
    std::string openProblem;
    std::vector<std::string> problems;
  };

  korvel::testing::TempFolder folder;
  std::string path;
};

TEST_F(SimulationFileTest, TheShippedFileHoldsEveryObjectItsClientsRead) {
  Opened sim(path);
  ASSERT_TRUE(sim.loaded);
  // One row covers an inclusive range of sub-indices that share a width: {0x2005, 1, 3, 4} asks
  // for three entries of 4 bytes, and {0x3010, 1, 6, 0} for six entries of whatever width.
  struct Object {
    std::uint16_t index;
    std::uint8_t firstSub, lastSub;
    int bytes;  // 0: any width
  };
  // What the simulator sets itself, what the controls read (with their widths), and the rest.
  const Object objects[] = {
      {0x2001, 0, 0, 2},
      {0x2002, 2, 2, 4},
      {0x2003, 1, 1, 4},
      {0x2005, 1, 3, 4},
      {0x3000, 0, 0, 0},
      {0x3001, 0, 0, 0},
      {0x3002, 0, 0, 0},
      {0x3003, 0, 0, 0},
      {0x3004, 0, 0, 0},
      {0x3007, 0, 0, 0},
      {0x3010, 1, 6, 0},
      {0x3011, 1, 1, 0},
      {0x3012, 0, 0, 1},
      {0x3014, 0, 0, 0},
      {0x3020, 2, 3, 0},
      {0x3021, 2, 3, 0},
      {0x3025, 2, 2, 0},
      {0x3026, 2, 2, 0},
      {0x3029, 1, 1, 0},
      {0x3030, 1, 1, 0},
      {0x3032, 2, 2, 0},
      {0x3034, 1, 2, 0},
      {0x4000, 0, 0, 1},
      {0x4010, 1, 2, 1},
      {0x4020, 2, 2, 1},
      {0x4020, 3, 4, 0},
      {0x4110, 1, 2, 0},
      {0x4111, 0, 0, 0},
      {0x4120, 0, 0, 4},
      {0x4121, 0, 0, 4},
      {0x4122, 1, 1, 2},
      {0x4123, 0, 0, 4},
      {0x4124, 0, 0, 2},
      {0x4130, 0, 0, 4},
      {0x4132, 0, 0, 1},
      {0x4133, 3, 3, 0},
      {0x4134, 3, 3, 0},
      {0x4140, 3, 3, 0},
      {0x4141, 3, 3, 0},
      {0x4144, 3, 3, 0},
      {0x5002, 1, 4, 2},
      {0x5017, 0, 0, 0},
      {0x5018, 0, 0, 0},
      {0x5019, 0, 0, 0},
      {0x501C, 0, 0, 0},
      {0x5001, 0, 0, 8},
      {0x2100, 0, 0, 0},
      {0x2101, 0, 0, 0},
      {0x5000, 0, 0, 0},
      {0x5030, 0, 0, 0},
      // The diagnostics' objects.
      {0x3005, 1, 2, 1},
      {0x3006, 0, 0, 4},
      {0x3400, 1, 2, 2},
      {0x3401, 1, 3, 2},
      {0x3402, 1, 1, 2},
      {0x3402, 3, 3, 1},
      {0x4001, 11, 11, 1},
  };
  int persistentChanged = 0;
  sim.device.WithDictionary([&](CParameterDictionary* dictionary) {
    // A failed ASSERT leaves only this lambda, not the test. The count below then stays short, so
    // the check after the call may fail as well.
    ASSERT_NE(dictionary, nullptr);
    for (const Object& object : objects) {
      // The counter is an int, so it cannot wrap at 255, and the failure message prints it as a
      // number, not as a character.
      for (int sub = object.firstSub; sub <= object.lastSub; ++sub) {
        CParameterEntry* entry = dictionary->FindEntry(object.index, static_cast<std::uint8_t>(sub));
        ASSERT_NE(entry, nullptr) << std::hex << object.index << "/" << sub;
        if (object.bytes != 0) {
          EXPECT_EQ(entry->GetSize(korvel::parameters::kUnitBytes), object.bytes) << std::hex << object.index;
        }
      }
    }
    using namespace korvel::parameters;
    // The loop above has already asserted that 0x2100, 0x2101, 0x5000 and 0x5030 exist, so their
    // entries are used here without another check.
    EXPECT_EQ(dictionary->FindEntry(0x2100, 0)->GetAccess(), kAccessWrite);
    EXPECT_EQ(dictionary->FindEntry(0x2101, 0)->GetAccess(), kAccessNoAccess);
    EXPECT_EQ(dictionary->FindEntry(0x5000, 0)->GetAccess(), kAccessRead);
    EXPECT_GT(dictionary->FindEntry(0x5030, 0)->GetSize(kUnitBytes), 600);
    EXPECT_FALSE(dictionary->FindEntry(0x4150, 2)->GetAllowedValuesIds().empty() &&
                 dictionary->FindEntry(0x6073, 0)->GetAllowedValuesIds().empty());
    CParameterEntryIterator entries(*dictionary);
    for (entries.First(); !entries.IsDone(); entries.Next()) {
      CParameterEntry* entry = entries.Current();
      // Counts the writable persistent entries whose actual value differs from the default. If the
      // file held none, restoring the defaults would change nothing in it.
      if (entry != nullptr && entry->IsPersistent() && entry->GetAccess() == kAccessReadWrite &&
          !entry->GetActualValue()->HasEqualData(entry->DefaultValue()))
        ++persistentChanged;
    }
  });
  EXPECT_GE(persistentChanged, 3);
  EXPECT_EQ(sim.Raw(0x5030, 0).size(), 700u);
  // The expected byte follows from its position: 699 * 7 is 4893, 699 / 256 is 2, and the low byte
  // of 4895 is 31. A value cut short or shifted by a byte would miss it.
  EXPECT_EQ(sim.Raw(0x5030, 0)[699], static_cast<std::uint8_t>((699 * 7 + 699 / 256) & 0xFF));
}

// Looks at the XML itself, not at the loaded dictionary, because the rule concerns how a parameter
// is written down: a persistent one has a subIndex element and no minSubIndex or maxSubIndex
// range.
TEST_F(SimulationFileTest, TheShippedFileKeepsItsPersistentParametersSingleSubIndex) {
  CXmlReader reader;
  const std::string text = ReadText(SHIPPED_SIMULATION_FILE);
  ASSERT_TRUE(reader.LoadFromMemory(text.data(), static_cast<int>(text.size())));
  // Each call moves the reader one level down, so the order of the chain is the nesting of the
  // document, and the first element not found ends it.
  ASSERT_TRUE(reader.GotoRootElement() && reader.GotoChild(u"Profile") && reader.GotoChild(u"ProfileBody") &&
              reader.GotoChild(u"ApplicationProcess") && reader.GotoChild(u"parameterList"));
  int persistent = 0;
  for (bool more = reader.GotoChild(u"parameter"); more; more = reader.GotoNextSibling(u"parameter")) {
    CStdStr<WCHAR> flag, id;
    // Read before the filter, because the failure messages below name the parameter by it.
    reader.ReadAttribute(u"uniqueID", id);
    // Case is ignored, so "TRUE" counts as persistent here, as it does when values are stored.
    if (!reader.ReadAttribute(u"persistent", flag) || CompareNoCase(flag, u"true") != 0) continue;
    ++persistent;
    EXPECT_TRUE(reader.HasChild(u"subIndex")) << std::string(id.begin(), id.end());
    EXPECT_FALSE(reader.HasChild(u"minSubIndex") || reader.HasChild(u"maxSubIndex"))
        << std::string(id.begin(), id.end());
  }
  // Without a lower bound the test would also pass if the loop had met no persistent parameter at
  // all.
  EXPECT_GT(persistent, 20);
}

TEST_F(SimulationFileTest, OpeningSetsTheObjectsAControllerSetsItself) {
  Opened sim(path);
  ASSERT_TRUE(sim.loaded);
  EXPECT_TRUE(sim.device.IsThreadRunning());
  EXPECT_EQ(sim.identity.productName, u"Vantra");
  // The picture's path is expected in the simulation file's own folder, converted to UTF-16 like
  // the other texts of the identity.
  EXPECT_EQ(sim.identity.productPicture, korvel::text::Utf8ToUtf16(folder.Path()) + u"/Vantra.png");
  EXPECT_EQ(sim.Number(0x5002, 1), 0x0102u);
  EXPECT_EQ(sim.Number(0x5002, 2), 0x0003u);
  EXPECT_EQ(sim.Number(0x5002, 3), 0x0001u);
  EXPECT_EQ(sim.Number(0x5002, 4), 0x0100u);
  EXPECT_EQ(sim.Number(0x2001, 0), 0x1000u);
  EXPECT_EQ(sim.Number(0x2003, 1), 2u);
  EXPECT_EQ(sim.Number(0x6081, 0), 2000u);  // the actual value, not the default 1000
}

TEST_F(SimulationFileTest, UnreadableFilesLeaveAnEmptyDeviceWithoutThread) {
  const std::string damaged = folder.Path() + "/damaged.sim";
  // The first 5000 bytes are the start of a document whose elements are never closed, so the file
  // exists but cannot be parsed.
  WriteText(damaged, ReadText(path).substr(0, 5000));
  for (const std::string& file : {folder.Path() + "/missing.sim", damaged}) {
    Opened sim(file);
    EXPECT_FALSE(sim.loaded) << file;
    EXPECT_FALSE(sim.device.IsThreadRunning()) << file;
    CParameterEntry* entry = nullptr;
    // The answer is "object does not exist". A device that was never opened answers 0x06010000
    // instead, as SimulatedDeviceTest shows.
    EXPECT_EQ(sim.device.FindEntry(0x1000, 0, entry), 0x06020000u) << file;
  }
}

TEST_F(SimulationFileTest, StoredValuesAreReadBackByTheNextStartAndOthersNever) {
  {
    // The inner block ends the first device before the second one opens the file, so the values
    // can only have travelled through the file.
    Opened sim(path);
    ASSERT_TRUE(sim.loaded);
    ASSERT_TRUE(sim.Set(0x6081, 0, 4321));        // persistent
    ASSERT_TRUE(sim.Set(0x4130, 0, 0xFEDCBA97));  // persistent, more digits than its own text form keeps
    ASSERT_TRUE(sim.Set(0x2000, 0, 0x000F));      // not persistent
    ASSERT_TRUE(sim.Set(0x4310, 2, -1234));       // persistent, negative
    // Sub-index 1 asks for a store. The job is only queued here; FinishJobs returns once it has
    // been carried out, and after that this device runs no more jobs.
    sim.device.QueuePersistenceJob(kStoreRestoreObject, 1);
    sim.device.FinishJobs();
  }
  Opened next(path);
  ASSERT_TRUE(next.loaded);
  EXPECT_EQ(next.Number(0x6081, 0), 4321u);
  EXPECT_EQ(next.Number(0x4130, 0), 0xFEDCBA97u);
  EXPECT_EQ(next.Number(0x2000, 0), 0u);
  // Number returns the bare 16 bits, 0xFB2E; the cast gives them their sign back.
  EXPECT_EQ(static_cast<std::int16_t>(next.Number(0x4310, 2)), -1234);
}

TEST_F(SimulationFileTest, EveryPersistentValueSurvivesAStoreUnchanged) {
  std::map<std::pair<int, int>, Bytes> before;
  {
    Opened sim(path);
    ASSERT_TRUE(sim.loaded);
    // This walk collects only the keys. Raw enters WithDictionary itself, so the values are
    // fetched after the walk has ended and not from inside it.
    sim.device.WithDictionary([&](CParameterDictionary* dictionary) {
      CParameterEntryIterator entries(*dictionary);
      for (entries.First(); !entries.IsDone(); entries.Next())
        if (CParameterEntry* entry = entries.Current(); entry != nullptr && entry->IsPersistent())
          before[{entry->GetIndex(), entry->GetSubIndex()}] = {};
    });
    for (auto& [key, value] : before)
      value = sim.Raw(static_cast<std::uint16_t>(key.first), static_cast<std::uint8_t>(key.second));
    // Stores at once on this thread, without the job queue, and reports whether the store
    // succeeded.
    ASSERT_TRUE(sim.device.SaveParameters());
  }
  Opened next(path);
  for (const auto& [key, value] : before)
    EXPECT_EQ(next.Raw(static_cast<std::uint16_t>(key.first), static_cast<std::uint8_t>(key.second)), value)
        << std::hex << key.first << "/" << key.second;
}

TEST_F(SimulationFileTest, RestoreGivesThePersistentDefaultsBackAndStoresThem) {
  {
    Opened sim(path);
    ASSERT_TRUE(sim.loaded);
    // Moves the value off its default of 0, so the restore has something to undo. 0x6081 needs no
    // such step: the file already gives it 2000 against a default of 1000.
    ASSERT_TRUE(sim.Set(0x4000, 0, 1));
    // Sub-index 2 asks for a restore, and that job stores the result too. The second start below
    // would otherwise still read 2000 from the file.
    sim.device.QueuePersistenceJob(kStoreRestoreObject, 2);
    sim.device.FinishJobs();
    EXPECT_EQ(sim.Number(0x4000, 0), 0u);
    EXPECT_EQ(sim.Number(0x6081, 0), 1000u);
    EXPECT_EQ(sim.Number(0x2003, 2), 0xFFFFFFFFu);
  }
  Opened next(path);
  EXPECT_EQ(next.Number(0x4000, 0), 0u);
  EXPECT_EQ(next.Number(0x6081, 0), 1000u);
  EXPECT_EQ(next.Number(0x2003, 2), 0xFFFFFFFFu);
}

// The store accepts the flag in either case, while the loaded entry counts as persistent only with
// "true" in lower case. The value 1 therefore reaches the file, but a restore passes it by.
TEST_F(SimulationFileTest, PersistentInCapitalsIsStoredButNotRestored) {
  std::string text = ReadText(path);
  const std::string motorType = "uniqueID=\"P_MotorType\" persistent=\"true\"";
  // Checked first, because replace throws when it is given the npos of a failed search.
  ASSERT_NE(text.find(motorType), std::string::npos);
  text.replace(text.find(motorType), motorType.size(), "uniqueID=\"P_MotorType\" persistent=\"TRUE\"");
  WriteText(path, text);
  {
    Opened sim(path);
    ASSERT_TRUE(sim.Set(0x4000, 0, 1));
    ASSERT_TRUE(sim.device.SaveParameters());
    ASSERT_TRUE(sim.device.RestorePersistentDefaults());
    EXPECT_EQ(sim.Number(0x4000, 0), 1u);  // its entry is not persistent
  }
  EXPECT_EQ(Opened(path).Number(0x4000, 0), 1u);
}

TEST_F(SimulationFileTest, TwoStoresInARowAreBothCarriedOut) {
  // Counts what reaches the file; the device's job pause is off, so the jobs follow each other at once.
  struct CountingStore : IParameterStore {
    explicit CountingStore(CSimulationFile& file) : file(file) {}
    bool Update(CParameterDictionary& dictionary) override { return file.Update(dictionary); }
    bool Write() override {
      const bool written = file.Write();
      // Counts only writes that succeeded. The counter is atomic because the device's job thread
      // raises it while the test owns it.
      writes += written ? 1 : 0;
      return written;
    }
    CSimulationFile& file;
    std::atomic<int> writes{0};
  };
  // The file and its counting wrapper come before the device, so both are still there when the
  // device is destroyed. The file is loaded by hand because the device must be given the wrapper
  // as its store.
  CSimulationFile file(path);
  CountingStore counting(file);
  std::unique_ptr<CParameterDictionary> dictionary;
  SimulatedIdentity identity;
  ASSERT_TRUE(file.Load(u"en", dictionary, identity));
  CSimulatedDevice device;
  device.SetJobPause(std::chrono::milliseconds(0));
  ASSERT_TRUE(device.Open(std::move(dictionary), identity.versions, &counting));
  device.QueuePersistenceJob(kStoreRestoreObject, 1);
  // The first job may run before or after this change, but the second runs after it, so the file
  // ends with 777 either way.
  device.WithDictionary([](CParameterDictionary* d) { d->FindEntry(0x6081, 0)->SetValue(777); });
  device.QueuePersistenceJob(kStoreRestoreObject, 1);
  device.FinishJobs();
  // In either order one of the two jobs finds nothing that differs from the file, and it still
  // counts as a successful write.
  EXPECT_EQ(counting.writes, 2);
  EXPECT_EQ(Opened(path).Number(0x6081, 0), 777u);
}

TEST_F(SimulationFileTest, AStoreFailingAtAnyStepLeavesTheOldFileWhole) {
  const std::string original = ReadText(path);
  for (ReplaceStep step :
       {ReplaceStep::kCreateTemporary, ReplaceStep::kWrite, ReplaceStep::kSync, ReplaceStep::kRename}) {
    Opened sim(path);
    // A changed value gives the store something to write, so that it gets as far as the step that
    // is made to fail.
    ASSERT_TRUE(sim.Set(0x6081, 0, 99));
    sim.store.SetReplaceFailure([step](ReplaceStep at) { return at == step; });
    EXPECT_FALSE(sim.device.SaveParameters());
    // Checked in each round, which also means that the next round starts from the unchanged file.
    EXPECT_EQ(ReadText(path), original);
  }
  // The file lost its parameter list, or is gone, after the start: nothing is written.
  Opened sim(path);
  std::string withoutList = original;
  const auto start = withoutList.find("<parameterList>");
  // Only the start tag is renamed, so its end tag no longer matches and the list cannot be found.
  withoutList.replace(start, std::string("<parameterList>").size(), "<parameterLost>");
  WriteText(path, withoutList);
  EXPECT_FALSE(sim.device.SaveParameters());
  EXPECT_EQ(ReadText(path), withoutList);
  // The device still holds all its values, yet a store updates an existing file and does not
  // create a new one.
  std::filesystem::remove(path);
  EXPECT_FALSE(sim.device.SaveParameters());
  EXPECT_FALSE(std::filesystem::exists(path));
}

// `text` with the first `from` behind the first `anchor` replaced by `to`.
std::string ReplacedAfter(std::string text, const std::string& anchor, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(anchor);
  // A missing anchor passes its npos on, so the one check below covers both a missing anchor and a
  // missing text behind it.
  const std::size_t found = at == std::string::npos ? at : text.find(from, at);
  if (found == std::string::npos) {
    // Marks the test as failed but lets it run on with the text unchanged; a fatal assertion
    // cannot be used in a function that returns a value.
    ADD_FAILURE() << "no " << from << " behind " << anchor;
    return text;
  }
  return text.replace(found, from.size(), to);
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text. Turning "\n" into "\r\n" would otherwise find the
  // same line feed again and never end: in "a\nb" the match is at 1 and the next search starts at
  // 3.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// These anchors include the closing quote, so a longer identifier that begins the same way does
// not match.
const std::string kVelocity = "uniqueID=\"P_ProfileVelocity\"";
const std::string kAcceleration = "uniqueID=\"P_ProfileAcceleration\"";

// The shipped file as users keep it: with comments, processing instructions and text mixed with
// elements, with CRLF line ends, with tabs; `lineLead` is what begins the line of the acceleration's
// default value.
struct Variant {
  const char* what;
  std::string text;
  std::string lineLead;
};

std::vector<Variant> HandKeptVariants(const std::string& shipped) {
  const auto commented = [](const std::string& text) {
    return ReplacedAfter(text, "P_RecMaxSamples", ">Recorder samples per channel<",
                         ">Recorder samples<!-- note --> per channel<");
  };
  // Takes its text by value because it edits it in three steps, each working on the result of the
  // one before.
  const auto instructions = [](std::string text) {
    text = ReplacedAfter(text, kAcceleration, "<index>", "<?editor keep?><index>");
    text = ReplacedAfter(text, "uniqueID=\"P_MotorType\"", ">Motor type<", ">Motor<?editor x?> type<");
    return ReplacedAfter(text, "<parameterList>", "<parameter " + kVelocity,
                         "<!-- velocity --><parameter " + kVelocity);
  };
  const auto stray = [](const std::string& text) {
    return ReplacedAfter(text, kVelocity, "<index>", "stray text <index>");
  };
  const auto tabs = [](const std::string& text) {
    return ReplacedAfter(text, kAcceleration, "          <defaultValue>", "\t\t<defaultValue>");
  };
  // Applied last in the combined variant, so the line ends of all the earlier edits are converted
  // too.
  const auto crlf = [](const std::string& text) { return ReplacedAll(text, "\n", "\r\n"); };
  const std::string lead = "\n          ";
  // Each lead has to match its variant's edits, because the expected text is built from it: with
  // CRLF it begins with "\r\n", and with tabs the spaces of the indent give way to two tabs.
  return {
      {"as shipped", shipped, lead},
      {"a comment inside a label", commented(shipped), lead},
      {"processing instructions and comments", instructions(shipped), lead},
      {"stray text before a child", stray(shipped), lead},
      {"CRLF line ends", crlf(shipped), "\r" + lead},
      {"all of it, edited by hand", crlf(tabs(stray(instructions(commented(shipped))))), "\r\n\t\t"},
  };
}

TEST_F(SimulationFileTest, AStoreChangesOnlyTheValuesItStores) {
  for (const Variant& variant : HandKeptVariants(ReadText(path))) {
    SCOPED_TRACE(variant.what);
    // Overwrites what the previous variant's store left, so the variants do not build on each
    // other.
    WriteText(path, variant.text);
    std::vector<Opened::EntryImage> stored;
    {
      Opened sim(path);
      ASSERT_TRUE(sim.loaded);
      // Nothing differs from the file: not a byte moves, and the file loads as the same dictionary.
      const auto loaded = sim.Image();
      // The values were just read from the file, so this store has nothing to change and must
      // leave comments, indents and line ends as they were.
      ASSERT_TRUE(sim.device.SaveParameters());
      EXPECT_EQ(ReadText(path), variant.text);
      EXPECT_EQ(Opened(path).Image(), loaded);

      // A value the file holds in an "actualValue" element, and one it holds only as its default.
      ASSERT_TRUE(sim.Set(0x6081, 0, 4321));
      ASSERT_TRUE(sim.Set(0x6083, 0, 7000));
      // Taken before the store and compared with the next start's image at the end, so it shows
      // that the file gives back the whole dictionary and not just the two changed values.
      stored = sim.Image();
      ASSERT_TRUE(sim.device.SaveParameters());
      EXPECT_TRUE(sim.problems.empty());
    }
    // The expectation is built from the variant's own text, so every byte outside the two edits is
    // compared too. The velocity's 2000 is replaced in place; the acceleration gains a new
    // actualValue element on a line of its own behind its default.
    std::string expected = ReplacedAfter(variant.text, kVelocity, ">2000<", ">4321<");
    expected =
        ReplacedAfter(expected, kAcceleration, "<defaultValue>5000</defaultValue>",
                      "<defaultValue>5000</defaultValue>" + variant.lineLead + "<actualValue>7000</actualValue>");
    EXPECT_EQ(ReadText(path), expected);
    Opened next(path);
    ASSERT_TRUE(next.loaded);
    EXPECT_EQ(next.Image(), stored);
  }
}

TEST_F(SimulationFileTest, AStoreWithNothingToWriteStillRemovesWhatAKilledStoreLeftBehind) {
  // The leftover lies beside the simulation file and carries its name between a leading dot and a
  // further ending.
  const std::string leftover = folder.Path() + "/.Vantra.sim.Kil1ed";
  WriteText(leftover, "<?xml version=\"1.0\"?><ProfileCont");
  Opened sim(path);
  // No value was set before this store, so the cleanup cannot depend on there being something to
  // write.
  ASSERT_TRUE(sim.device.SaveParameters());
  EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(SimulationFileTest, AStoreWhoseResultWouldNotLoadAsTheSameDictionaryIsNotWritten) {
  const std::string original = ReadText(path);
  // Each function spoils the edited text before the store checks it. The first two leave it
  // well-formed, so only a comparison of the dictionaries can tell; the third cuts the document in
  // half.
  const std::pair<const char*, std::function<void(std::string&)>> faults[] = {
      {"a label changed",
       [](std::string& text) { text = ReplacedAfter(text, kVelocity, ">Profile velocity<", ">Lost<"); }},
      {"a parameter moved", [](std::string& text) { text = ReplacedAfter(text, kVelocity, ">0x6081<", ">0x6082<"); }},
      {"no document", [](std::string& text) { text.resize(text.size() / 2); }},
  };
  for (const auto& [what, fault] : faults) {
    SCOPED_TRACE(what);
    Opened sim(path);
    ASSERT_TRUE(sim.Set(0x6081, 0, 4321));
    sim.store.SetEditFault(fault);
    EXPECT_FALSE(sim.device.SaveParameters());
    // Compared inside EXPECT_TRUE, so a failure does not print two whole files.
    EXPECT_TRUE(ReadText(path) == original);
    ASSERT_EQ(sim.problems.size(), 1u);
    EXPECT_NE(sim.problems[0].find(path + ": the store was not written"), std::string::npos) << sim.problems[0];
  }
}

// A file that did not load when the simulator started is never written, whatever the store finds in it
// later; the user is told why it did not load.
TEST_F(SimulationFileTest, AFileThatDidNotLoadIsToldAndNeverStoredOver) {
  const std::string shipped = ReadText(path);
  const std::string missing = folder.Path() + "/missing.sim";
  Opened absent(missing);
  EXPECT_FALSE(absent.loaded);
  EXPECT_EQ(absent.openProblem, "The simulation file \"" + missing +
                                    "\" cannot be opened (No such file or directory): every object answers that it "
                                    "does not exist, and nothing is stored.");

  // Only the start tag loses a letter, so the document is no longer well-formed although the file
  // can be opened.
  const std::string broken = ReplacedAfter(shipped, "<ProfileContainer>", "<Profile>", "<Profil>");
  WriteText(path, broken);
  Opened sim(path);
  EXPECT_FALSE(sim.loaded);
  EXPECT_NE(sim.openProblem.find("is no device description the simulator can read"), std::string::npos)
      << sim.openProblem;
  // The file is mended meanwhile: still not the file this controller plays, so not written.
  WriteText(path, shipped);
  CParameterDictionary played;
  // Refused because of the failed load at the start, although the file on disk could be read by
  // now.
  EXPECT_FALSE(sim.store.Update(played));
  EXPECT_FALSE(sim.store.Write());
  EXPECT_EQ(ReadText(path), shipped);
  // Update and Write both refuse, yet only one problem is reported in all; the reason the file did
  // not load is in openProblem.
  ASSERT_EQ(sim.problems.size(), 1u);
  EXPECT_NE(sim.problems[0].find("did not load"), std::string::npos);
}

TEST_F(SimulationFileTest, AFileWithoutTheObjectsAControllerSetsItselfSaysStoresAreNotCarriedOut) {
  // The file stays a readable description, but the statusword now sits at 0x2F01, so the device
  // does not find the 0x2001 it sets while opening.
  WriteText(path, ReplacedAfter(ReadText(path), "uniqueID=\"P_Statusword\"", "<index>0x2001</index>",
                                "<index>0x2F01</index>"));
  Opened sim(path);
  // False here does not mean that the file was unreadable: opening also counts as failed when the
  // device cannot start its thread, and without the thread no queued job is carried out.
  EXPECT_FALSE(sim.loaded);
  EXPECT_FALSE(sim.device.IsThreadRunning());
  EXPECT_NE(sim.openProblem.find("store and restore are not carried out"), std::string::npos) << sim.openProblem;
}

}  // namespace
}  // namespace korvel::simulator
