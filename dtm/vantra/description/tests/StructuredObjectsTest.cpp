// A description of 100 structured objects, with sub-index ranges, objects whose sub-index 0 comes late,
// duplicate addresses and references in every direction between members, loads to the dictionary the
// clone-based reader built: the archive image and the resolution of every reference were stored from it
// (testing/data/vantra/structured_objects.*) and must come out the same.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterReference.h"

namespace {

std::string Id(const char* stem, int k) { return std::string(stem) + std::to_string(k); }

std::string Hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string Parameter(const std::string& id, int index, const std::string& subIndex, const std::string& type,
                      const std::string& extra) {
  return "<parameter uniqueID='" + id + "'><index>" + Hex(index) + "</index>" + subIndex + "<label lang='en'>" + id +
         "</label><dataType><type>" + type + "</type></dataType><access>rw</access>" + extra + "</parameter>";
}

std::string Sub(int subIndex) { return "<subIndex>" + std::to_string(subIndex) + "</subIndex>"; }

std::string Condition(const std::string& parameter, int value) {
  return "<condition><paramIDRef uniqueIDRef='" + parameter + "'/><operator type='equal'><valueEntry><value>" +
         std::to_string(value) + "</value></valueEntry></operator></condition>";
}

// Object k at 0x3000 + k: sub-index 0, member a (1) whose range reaches up to member b of the next object,
// members r (2 .. 4) as one range under a condition on member a of the object 37 further on. Every tenth
// object lists its member a before its sub-index 0 (so two plain entries stand at that index), every
// 25th repeats the address of member a under another id (the first one wins), and plain parameters at
// 0x5000 + k refer back into the objects from their range and their conditional support.
std::string Description() {
  std::string parameters;
  for (int k = 0; k < 100; ++k) {
    const int index = 0x3000 + k;
    const std::string zero = Parameter(Id("P_S", k), index, Sub(0), "UNSIGNED8", "<defaultValue>3</defaultValue>");
    const std::string a =
        Parameter(Id("P_S", k) + "_a", index, Sub(1), "UNSIGNED16",
                  "<defaultValue>7</defaultValue><allowedValues><range><minValue><value>0</value></minValue>"
                  "<maxValue><paramIDRef uniqueIDRef='" +
                      Id("P_S", (k + 1) % 100) + "_b'/></maxValue></range></allowedValues>");
    const std::string b =
        Parameter(Id("P_S", k) + "_b", index, Sub(5), "UNSIGNED16", "<defaultValue>900</defaultValue>");
    const std::string range =
        Parameter(Id("P_S", k) + "_r", index, "<minSubIndex>2</minSubIndex><maxSubIndex>4</maxSubIndex>", "INTEGER32",
                  "<defaultValue>-5</defaultValue><conditionalSupport uniqueID='" + Id("CS_", k) + "'><supportCase>" +
                      Condition(Id("P_S", (k + 37) % 100) + "_a", 7) + "</supportCase></conditionalSupport>");
    parameters += k % 10 == 0 ? a + zero : zero + a;
    parameters += range + b;
    if (k % 25 == 0) parameters += Parameter(Id("P_Dup", k), index, Sub(1), "UNSIGNED16", "");
    parameters += Parameter(Id("P_Plain", k), 0x5000 + k, Sub(0), "UNSIGNED32",
                            "<allowedValues><range><minValue><paramIDRef uniqueIDRef='" + Id("P_S", (k * 7) % 100) +
                                "_r_1'/></minValue><maxValue><value>100</value></maxValue></range></allowedValues>"
                                "<conditionalSupport uniqueID='" +
                                Id("CSP_", k) + "'><supportCase>" + Condition(Id("P_S", (k + 3) % 100), 3) +
                                Condition(Id("P_Plain", (k + 99) % 100), 0) + "</supportCase></conditionalSupport>");
  }
  return "<ProfileContainer><Profile><ProfileBody><ApplicationProcess><parameterList>" + parameters +
         "</parameterList></ApplicationProcess></ProfileBody></Profile></ProfileContainer>";
}

std::string Narrow(const std::u16string& wide) { return std::string(wide.begin(), wide.end()); }

std::string Address(const CParameterEntryBase* entry) {
  if (entry == nullptr) return "-";
  std::string text = Narrow(entry->GetUniqueId()) + "@" + std::to_string(entry->GetIndex());
  if (const auto* plain = dynamic_cast<const CParameterEntry*>(entry))
    text += "/" + std::to_string(plain->GetSubIndex());
  return text;
}

// Every entry in list order, members indented, and under each parameter every reference it holds with
// the entry it resolved to.
std::string Resolution(CParameterDictionary& dictionary) {
  std::string out;
  const auto references = [&](CParameterEntry& entry, const std::string& indent) {
    entry.ForEachReference([&](CParameterReference* reference, CParameterDependencies*) {
      if (reference == nullptr || reference->GetUniqueId().empty()) return;
      out += indent + "  " + Narrow(reference->GetUniqueId()) + " -> " + Address(reference->GetEntry()) + "\n";
    });
  };
  for (const auto& entry : dictionary.GetEntryList()) {
    out += Narrow(entry->GetClassName()) + " " + Address(entry.get()) + "\n";
    if (auto* plain = dynamic_cast<CParameterEntry*>(entry.get())) references(*plain, "");
    if (auto* structured = dynamic_cast<CStructuredParameterEntry*>(entry.get())) {
      for (const auto& member : structured->GetMembers()) {
        out += "  " + Address(member.get()) + "\n";
        references(static_cast<CParameterEntry&>(*member), "  ");
      }
    }
  }
  return out;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

TEST(StructuredObjects, LoadToTheDictionaryTheCopyingReaderBuilt) {
  CEddFile reader;
  CApplicationProcess process;
  ASSERT_TRUE(vantra_test::Parse(reader, Description()));
  ASSERT_TRUE(reader.ReadDeviceDescriptionProfile(u"en", nullptr, nullptr, nullptr, nullptr, &process));
  ASSERT_TRUE(reader.ReadApplicationProcess(&process));
  reader.LinkApplicationProcess(&process);
  CParameterDictionary& dictionary = *process.GetDictionary();
  // 90 structured objects; the ten split ones are six plain entries each (two with a duplicate); 100
  // plain parameters.
  ASSERT_EQ(dictionary.GetCount(), 90 + 10 * 6 + 2 + 100);

  const std::string resolution = Resolution(dictionary);
  const std::vector<std::uint8_t> image = StoreDictionaryImage(dictionary);
  EXPECT_EQ(resolution, ReadBytes(STRUCTURED_OBJECTS_RESOLUTION));
  EXPECT_TRUE(std::string(image.begin(), image.end()) == ReadBytes(STRUCTURED_OBJECTS_IMAGE))
      << "the archive image of the loaded dictionary differs from the stored one";
}

}  // namespace
