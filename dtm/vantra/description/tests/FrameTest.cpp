// The document frame: the profile, the progress protocol, the step counts and the nesting bound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/description/ProgressWindow.h"

namespace {

using namespace korvel::description;
using vantra_test::PostedMessage;
using vantra_test::RecordingProgress;

// The body sits directly under ProfileContainer here, with no Profile around it. The read gives up
// before it stores the language or posts a message, so a failed call leaves no trace in the
// progress window.
TEST(DescriptionFrame, ProfileIsRequiredAndNothingIsPostedWithoutIt) {
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Parse(reader, "<ProfileContainer><ProfileBody/></ProfileContainer>"));
  RecordingProgress progress;
  EXPECT_FALSE(reader.ReadDeviceDescriptionProfile(u"de", &progress, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(progress.posted.empty());
  // The language "de" was passed in, but it is taken over only once the Profile element has been
  // found.
  EXPECT_EQ(reader.GetLanguage(), u"");
}

// A missing ProfileBody is tolerated: the read answers true and takes the language over. The
// progress messages depend on the body, so none is posted.
TEST(DescriptionFrame, ProfileWithoutBodyIsReadButPostsNothing) {
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Parse(reader, "<ProfileContainer><Profile><ProfileHeader/></Profile></ProfileContainer>"));
  RecordingProgress progress;
  CApplicationProcess process;
  EXPECT_TRUE(reader.ReadDeviceDescriptionProfile(u"de", &progress, nullptr, nullptr, nullptr, &process));
  EXPECT_TRUE(progress.posted.empty());
  EXPECT_EQ(reader.GetLanguage(), u"de");
  // The cursor went down to Profile and stayed there, because there was no body to enter. Section
  // readers search from the cursor, so its position decides what they find.
  EXPECT_EQ(reader.GetDocument()->GetElementName(), u"Profile");
  // The section is looked for under "Profile" and is not found.
  EXPECT_FALSE(reader.ReadApplicationProcess(&process));
  // A null target is answered with false, not dereferenced.
  EXPECT_FALSE(reader.ReadApplicationProcess(nullptr));
}

TEST(DescriptionFrame, ApplicationProcessWithoutListsIsReadEmpty) {
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Open(reader, "<ApplicationProcess><parameterList/></ApplicationProcess>"));
  CApplicationProcess process;
  // One entry is put in beforehand, so that the count of 0 further down proves that the read
  // clears what the process held. The temporary entry dies at the end of this statement, which is
  // fine because the dictionary keeps a copy.
  process.GetDictionary()->AddEntryCopy(std::make_unique<CParameterEntry>().get());
  EXPECT_TRUE(reader.ReadApplicationProcess(&process));
  EXPECT_TRUE(process.GetDataTypes()->GetArrayTypes().empty());
  EXPECT_TRUE(process.GetDataTypes()->GetEnumTypes().empty());
  EXPECT_EQ(process.GetDictionary()->GetCount(), 0);
  EXPECT_TRUE(process.GetGroups()->GetEntryList().empty());
  // The cursor is back on the parent of the section, from where a sibling section can be looked up
  // next.
  EXPECT_EQ(reader.GetDocument()->GetElementName(), u"ProfileBody");
}

TEST(DescriptionFrame, ProgressStartsWithTitleProcessingRangeAndPosition) {
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Parse(reader, "<ProfileContainer><Profile><ProfileBody/></Profile></ProfileContainer>"));
  RecordingProgress progress;
  // All section targets are null and the body is empty, so only the opening messages are posted,
  // and the range has no steps.
  ASSERT_TRUE(reader.ReadDeviceDescriptionProfile(u"en", &progress, nullptr, nullptr, nullptr, nullptr));
  const std::u16string title = u"Loading Device Description ...";
  // The order matters as well as the content: the vectors are compared element by element, and the
  // title comes before the range and the position.
  const std::vector<PostedMessage> expected = {{kProgressTitle, 0, 0, title, u""},
                                               {kProgressProcessing, 0, 0, title, u""},
                                               {kProgressRange, 0, 0, title, u""},
                                               {kProgressPosition, 0, 0, title, u""}};
  EXPECT_EQ(progress.posted, expected);
  EXPECT_EQ(reader.GetDocument()->GetElementName(), u"ProfileBody");
  reader.PostProgressStep();
  reader.PostProgressStep();
  EXPECT_EQ(reader.GetStepCounter(), 2u);
  // A step posts the counter as it stood before the increment: after two steps the counter is 2
  // and the last message carries 1.
  EXPECT_EQ(progress.posted.back().wParam, 1u);
}

// The step counter moves only with a progress window attached. Without one, neither a single step
// nor the start of a section changes it, and both calls must accept the missing window.
TEST(DescriptionFrame, WithoutWindowNoStepIsCounted) {
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Parse(reader, "<ProfileContainer><Profile><ProfileBody/></Profile></ProfileContainer>"));
  ASSERT_TRUE(reader.ReadDeviceDescriptionProfile(u"en", nullptr, nullptr, nullptr, nullptr, nullptr));
  reader.PostProgressStep();
  reader.BeginSection(kTextReadingProcess);
  EXPECT_EQ(reader.GetStepCounter(), 0u);
}

// The process keeps copies of what it is given: changing or destroying the source leaves it intact, and
// giving it its own objects changes nothing.
TEST(DescriptionFrame, ApplicationProcessTakesDeepCopies) {
  CApplicationProcess process;
  {
    // The sources live in an inner scope, so they are destroyed before the process is examined. A
    // process that kept pointers to them would fail the lookups below.
    CParameterDictionary source;
    CParameterEntry entry;
    entry.SetUniqueId(u"P");
    entry.SetIndex(0x2000);
    source.AddEntryCopy(&entry);
    CParameterTemplates templates;
    CParameterFlags flags;
    flags.SetName(u"F");
    templates.AddFlagsCopy(flags);
    EXPECT_TRUE(process.SetParameterDictionary(source));
    EXPECT_TRUE(process.SetTemplates(templates));
    source.DeleteAllEntries();
  }
  ASSERT_NE(process.GetDictionary()->FindEntry(0x2000, 0), nullptr);
  EXPECT_EQ(process.GetDictionary()->FindEntry(0x2000, 0)->GetUniqueId(), u"P");
  EXPECT_NE(process.GetTemplates()->FindFlags(u"F"), nullptr);
  // The process is handed its own dictionary. A setter that cleared its target before copying
  // would lose the entry here, so the count must still be 1 afterwards.
  EXPECT_TRUE(process.SetParameterDictionary(*process.GetDictionary()));
  EXPECT_TRUE(process.SetTemplates(*process.GetTemplates()));
  EXPECT_EQ(process.GetDictionary()->GetCount(), 1);
  EXPECT_EQ(process.GetTemplates()->GetFlags().size(), 1u);
  // Reset empties the dictionary and the templates, but the objects themselves stay available
  // through their getters.
  process.Reset();
  EXPECT_EQ(process.GetDictionary()->GetCount(), 0);
  EXPECT_TRUE(process.GetTemplates()->GetFlags().empty());
}

// The counts look at the named lists only: I/O inside "inputsOutputsList", recorders inside
// "dataRecorderList" and elements of other names do not count.
TEST(DescriptionFrame, StepCountsPerSection) {
  const std::string file =
      "<ProfileContainer><Profile><ProfileBody>"
      "<DeviceManager>"
      "<deviceErrors><deviceErrorBitfield><deviceError/><deviceError/></deviceErrorBitfield>"
      "<deviceErrorBitfield/></deviceErrors>"
      "<communicationErrors><communicationError/><communicationError/></communicationErrors>"
      "<inputsOutputs><digitalInput/><digitalOutput/><analogInput/><analogOutput/><digitalInputOutput/>"
      "<functionalities><functionality/><functionality/></functionalities><functionalities/></inputsOutputs>"
      "<inputsOutputsList><inputsOutputs><digitalInput/></inputsOutputs></inputsOutputsList>"
      "<dataRecorder/><dataRecorderList><dataRecorder/></dataRecorderList>"
      "<userLevelList><userLevel/><userLevel/><other/></userLevelList>"
      "</DeviceManager>"
      "<DeviceHardware><connectors><connector/></connectors><connectorsList><connectors/><connectors/>"
      "</connectorsList><potentiometers><potentiometer/></potentiometers><cables><cable/><cable/></cables>"
      "</DeviceHardware>"
      "<ApplicationProcess><dataTypeList><struct/><array/><enum/><enum/></dataTypeList>"
      "<unitsList><units/></unitsList>"
      "<templateList><flags/><allowedValues/><valueConfigurationSet/><conditionalSupport/></templateList>"
      "<parameterList><parameter/><parameter/><parameter/></parameterList>"
      "<parameterGroupList><parameterGroup/></parameterGroupList></ApplicationProcess>"
      "</ProfileBody></Profile></ProfileContainer>";
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Parse(reader, file));
  // The count methods search for their section below the cursor, so it has to stand on ProfileBody
  // first.
  ASSERT_TRUE(reader.GotoChild(u"Profile") && reader.GotoChild(u"ProfileBody"));
  // errors 2 + 1, communication errors 2, I/O 5 + 2 + 1, recorder 1, user levels 2
  EXPECT_EQ(reader.CountDeviceManagerSteps(), 16);
  // One connector, two connectors elements in the list, one potentiometer and two cables make 6.
  EXPECT_EQ(reader.CountDeviceHardwareSteps(), 6);
  // Four data types, one units element, four templates, three parameters and one group make 13.
  EXPECT_EQ(reader.CountApplicationProcessSteps(), 13);
  // Counting moves through the document but must put the cursor back, because the reading that
  // follows starts from the same place.
  EXPECT_EQ(reader.GetDocument()->GetElementName(), u"ProfileBody");
}

// A document nested deeper than any description fails to parse instead of exhausting the stack; one a
// little less deep than the bound parses.
TEST(DescriptionFrame, NestingBeyondTheBoundFailsCleanly) {
  // Builds a well-formed text with as many closing as opening tags, so the depth alone can make
  // the parse fail.
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  CEddFile reader;
  EXPECT_TRUE(vantra_test::Parse(reader, nested(900)));
  EXPECT_FALSE(vantra_test::Parse(reader, nested(200000)));
  // After the failed parse a profile read answers false.
  EXPECT_FALSE(reader.ReadDeviceDescriptionProfile(u"en", nullptr, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
