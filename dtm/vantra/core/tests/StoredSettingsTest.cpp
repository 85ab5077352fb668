// The device type's part of the stored data set: the persistent private parameters, then the configuration
// manager's parameter filters, written into the settings element and read back in the same order.
#include "common/XmlReader.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

namespace vantra_core_tests {
namespace {

const char kController[] = "5002/01=2:0102\n";

// The configuration manager's filters as a double: writes its two elements, reads the filter list back.
class FilterSettings : public CDeviceConfiguration {
 public:
  // Kept outside the double because SetDeviceConfiguration takes ownership of the FilterSettings;
  // the test can still set the failures and read the results through its own State.
  struct State {
    bool writeFails = false;
    bool readFails = false;
    std::u16string filters = u"Motor;Encoder";
    std::u16string readBack;
    int reads = 0;
  };
  explicit FilterSettings(State* state) : m_pState(state) {}
  // A failing write returns before it touches the document, so a missing ParameterFilters element
  // is the visible sign of it.
  bool SaveParameterFilters(CXmlReader* writer) override {
    if (m_pState->writeFails) return false;
    return writer->AddElementWithText(u"ParameterFilters", m_pState->filters) &&
           writer->AddElementWithText(u"SelectedParameterFilter", u"Encoder");
  }
  // The attempt is counted before anything can fail, so reads tells whether the manager was asked
  // at all, while readBack is filled only by a successful read.
  bool LoadParameterFilters(CXmlReader* reader) override {
    ++m_pState->reads;
    CStdStr<WCHAR> text;
    if (m_pState->readFails || !reader->ReadElementText(u"ParameterFilters", 0, text)) return false;
    m_pState->readBack = text;
    return true;
  }
  CParameterDictionary* GetParameterDictionary() override { return nullptr; }
  CInputsOutputs* GetInputsOutputs() override { return nullptr; }
  bool Adjust(const CFirmwareInfo&, CProgressDlg*) override { return true; }

 private:
  State* m_pState;
};

class StoredSettings : public CoreRig {
 protected:
  // The VARIANT owns the string from SysAllocStringLen, and VariantClear frees it after the call.
  void SetName(const std::u16string& name) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    EXPECT_TRUE(Device().SetPrivateParameter(u"Name", value));
    VariantClear(&value);
  }
  // Gives an empty string when the read fails or the value is no BSTR. The text is copied out
  // before VariantClear frees it.
  std::u16string Name() {
    VARIANT value;
    VariantInit(&value);
    std::u16string name;
    if (Device().GetPrivateParameter(u"Name", &value) && value.vt == VT_BSTR) name = value.bstrVal;
    VariantClear(&value);
    return name;
  }
};

TEST_F(StoredSettings, PrivateParametersThenTheConfigurationManagersFiltersRoundTrip) {
  Start(kController, false);
  if (HasFatalFailure()) return;
  // The third row expects the load to fail although readFails is false: the failed save left no
  // ParameterFilters element to read.
  const struct {
    const char* what;
    bool withSettings;
    bool writeFails;
    bool readFails;
    bool saved;
    bool loaded;
  } cases[] = {
      {"no configuration manager", false, false, false, true, true},
      {"filters written and read", true, false, false, true, true},
      {"the manager cannot write", true, true, false, false, false},
      {"the manager cannot read", true, false, true, true, false},
  };
  for (const auto& variant : cases) {
    SCOPED_TRACE(variant.what);
    FilterSettings::State state;
    state.writeFails = variant.writeFails;
    state.readFails = variant.readFails;
    // Each pass replaces the previous configuration, whose State ended with its own pass.
    Device().SetDeviceConfiguration(variant.withSettings ? std::make_unique<FilterSettings>(&state) : nullptr);
    SetName(u"Axis 3");
    CXmlReader writer;
    ASSERT_TRUE(writer.AddDeclaration());
    ASSERT_TRUE(writer.AddElement(u"DeviceTypeSettings"));
    EXPECT_EQ(Device().SavePrivateParameters(&writer), variant.saved);
    CXmlReader reader(writer.GetDocument());
    ASSERT_TRUE(reader.GotoRootElement());
    EXPECT_TRUE(reader.HasChild(u"Parameters"));
    // Parameters is in the document even when the save as a whole reports failure; only the
    // manager's part is missing then.
    EXPECT_EQ(reader.HasChild(u"ParameterFilters"), variant.withSettings && !variant.writeFails);
    // Overwrites the name between saving and loading, so that "Axis 3" below can come only from
    // the document.
    SetName(u"Changed");
    EXPECT_EQ(Device().LoadPrivateParameters(&reader), variant.loaded);
    // The private parameters come first: read even when the manager fails afterwards.
    EXPECT_EQ(Name(), u"Axis 3");
    EXPECT_EQ(state.reads, variant.withSettings ? 1 : 0);
    if (variant.withSettings && variant.saved && variant.loaded) {
      EXPECT_EQ(state.readBack, u"Motor;Encoder");
    }
  }
  // The last FilterSettings still points to a State that ended with the loop, so the device drops
  // it before it is asked to save and load again.
  Device().SetDeviceConfiguration(nullptr);
  // A null element: nothing to write; nothing to read.
  EXPECT_TRUE(Device().SavePrivateParameters(nullptr));
  EXPECT_FALSE(Device().LoadPrivateParameters(nullptr));
}

}  // namespace
}  // namespace vantra_core_tests
