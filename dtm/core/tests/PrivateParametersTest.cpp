// Private parameters: the manager's lookups through its parent, its listeners, and the "Parameters" element
// of the configuration over every VARIANT type the element knows, with bad texts, types it does not know and
// a missing element; the archive form of an entry.
#include <gtest/gtest.h>

#include "common/XmlReader.h"
#include "dtm/core/PrivateParameters.h"
#include "platform/archive/archive.h"
#include "testing/fake_frame/FakeProject.h"

using fdt_test::VariantRecord;

namespace {

VARIANT Value(VARTYPE type, std::uint64_t bits) {
  VARIANT value;
  VariantInit(&value);
  value.vt = type;
  value.ullVal = bits;
  return value;
}

VARIANT Text(const std::u16string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return value;
}

VARIANT Real(float real) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_R4;
  value.fltVal = real;
  return value;
}

// The "Parameters" element a manager writes, as text.
std::u16string Saved(const CDtmPrivateParameterManager& manager, bool* result = nullptr) {
  CXmlReader writer;
  writer.AddDeclaration();
  writer.AddElement(u"DeviceTypeSettings");
  const bool saved = manager.Save(&writer);
  if (result) *result = saved;
  CStdStr<WCHAR> text;
  writer.GetDocument()->GetXmlText(text);
  return text;
}

// Loads `settings` (the content of "DeviceTypeSettings") into the manager.
bool Load(CDtmPrivateParameterManager& manager, const std::string& settings) {
  CXmlReader reader;
  const std::string text = "<DeviceTypeSettings>" + settings + "</DeviceTypeSettings>";
  EXPECT_TRUE(reader.LoadFromMemory(text.data(), static_cast<int>(text.size())));
  reader.GotoRootElement();
  return manager.Load(&reader);
}

class Listener : public IDtmPrivateParameterListener {
 public:
  bool QueryDetach(SHORT* detach) override {
    ++asked;
    *detach = letGo ? 1 : 0;
    return true;
  }
  void OnPrivateParameterChanged(BSTR name, const VARIANT& value) override {
    heard.push_back(std::u16string(name, SysStringLen(name)) + u"=" + VariantRecord(value));
  }
  std::vector<std::u16string> heard;
  bool letGo = true;
  int asked = 0;
};

TEST(PrivateParameters, TheFirstEntryOfANameAnswersAndTheParentStandsBehind) {
  // The listeners outlive the managers, which ask them at their end.
  Listener dtmListener, channelListener;
  CDtmPrivateParameterManager channel;
  VARIANT port = Text(u"USB1");
  channel.Add(u"Port", port, true);
  CDtmPrivateParameterManager dtm;
  dtm.SetParent(&channel);
  VARIANT first = Value(VT_I4, 1), second = Value(VT_I4, 2);
  dtm.Add(u"Twice", first, true);
  dtm.Add(u"Twice", second, true);
  dtm.AddListener(&dtmListener);
  channel.AddListener(&channelListener);

  EXPECT_EQ(VariantRecord(*dtm.FindValue(u"Twice")), u"I4:1");
  VARIANT three = Value(VT_I4, 3);
  ASSERT_TRUE(dtm.SetValue(u"Twice", three));
  EXPECT_EQ(VariantRecord(*dtm.GetEntries()[0]->GetValue()), u"I4:3");
  EXPECT_EQ(VariantRecord(*dtm.GetEntries()[1]->GetValue()), u"I4:2");

  // A name only the parent defines is found and set through the child; both sets of listeners hear it.
  CStdStr<WCHAR> text;
  ASSERT_TRUE(dtm.GetTextValue(u"Port", text));
  EXPECT_EQ(text, u"USB1");
  VARIANT other = Text(u"USB2");
  ASSERT_TRUE(dtm.SetValue(u"Port", other));
  EXPECT_EQ(VariantRecord(*channel.FindValue(u"Port")), u"BSTR:USB2");
  EXPECT_EQ(dtmListener.heard, (std::vector<std::u16string>{u"Twice=I4:3", u"Port=BSTR:USB2"}));
  EXPECT_EQ(channelListener.heard, std::vector<std::u16string>{u"Port=BSTR:USB2"});

  // Names are case-sensitive; an unknown name is set nowhere.
  EXPECT_EQ(dtm.FindValue(u"port"), nullptr);
  EXPECT_FALSE(dtm.SetValue(u"PORT", other));
  EXPECT_FALSE(dtm.GetTextValue(u"Twice", text));
  EXPECT_EQ(text, u"USB1");
  for (VARIANT* v : {&port, &other}) VariantClear(v);
}

TEST(PrivateParameters, TheManagersEndAsksItsListenersInOrderUntilOneHoldsOn) {
  Listener first, second, third;
  second.letGo = false;
  {
    CDtmPrivateParameterManager manager;
    manager.AddListener(&first);
    manager.AddListener(&second);
    manager.AddListener(&third);
  }
  EXPECT_EQ(first.asked, 1);
  EXPECT_EQ(second.asked, 1);
  EXPECT_EQ(third.asked, 0);
}

TEST(PrivateParameters, SavedTextsFollowTheValueTypesAndLoadBackIntoTheSameTypes) {
  struct Case {
    const char16_t* name;
    VARIANT value;
    const char16_t* text;
    const char* stored;  // what is loaded back
    const char16_t* loaded;
  };
  const Case cases[] = {
      {u"I1", Value(VT_I1, 0xF6), u"-10", "-3", u"I1:-3"},
      {u"I2", Value(VT_I2, 0xFFF6), u"-10", "300", u"I2:300"},
      {u"I4", Value(VT_I4, 0xFFFFFFF6), u"-10", "-2147483648", u"I4:-2147483648"},
      {u"Int", Value(VT_INT, 7), u"7", "8", u"INT:8"},
      {u"Bool", Value(VT_BOOL, 0xFFFF), u"-1", "-1", u"BOOL:-1"},
      {u"BoolOne", Value(VT_BOOL, 0), u"0", "1", u"BOOL:1"},
      {u"UI1", Value(VT_UI1, 200), u"200", "255", u"UI1:255"},
      {u"UI2", Value(VT_UI2, 65535), u"65535", "12", u"UI2:12"},
      {u"UI4", Value(VT_UI4, 4294967295u), u"4294967295", "4294967295", u"UI4:4294967295"},
      {u"UInt", Value(VT_UINT, 9), u"9", "10", u"UINT:10"},
      {u"R4", Real(1.5f), u"1.500000", "0.25", u"VT4"},
      {u"Text", Text(u"a&b"), u"a&amp;b", "x &lt; y", u"BSTR:x < y"},
  };
  CDtmPrivateParameterManager manager;
  std::u16string expected = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DeviceTypeSettings>\n\t<Parameters>\n";
  std::string stored;
  for (const Case& c : cases) {
    manager.Add(c.name, c.value, true);
    expected += std::u16string(u"\t\t<") + c.name + u">" + c.text + u"</" + c.name + u">\n";
    const std::string name(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    stored += "<" + name + ">" + c.stored + "</" + name + ">";
  }
  VARIANT transient = Value(VT_I4, 5);
  manager.Add(u"Transient", transient, false);
  expected += u"\t</Parameters>\n</DeviceTypeSettings>\n\n";
  bool saved = false;
  EXPECT_EQ(Saved(manager, &saved), expected);
  EXPECT_TRUE(saved);

  ASSERT_TRUE(Load(manager, "<Parameters>" + stored + "<Transient>9</Transient><Unknown>1</Unknown></Parameters>"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const VARIANT& value = *manager.GetEntries()[i]->GetValue();
    if (value.vt == VT_R4) {
      EXPECT_EQ(value.fltVal, 0.25f);
    } else {
      EXPECT_EQ(VariantRecord(value), cases[i].loaded) << i;
    }
  }
  // Entries not kept in the configuration keep their values.
  EXPECT_EQ(VariantRecord(*manager.FindValue(u"Transient")), u"I4:5");
  for (const Case& c : cases) VariantClear(const_cast<VARIANT*>(&c.value));
}

TEST(PrivateParameters, AValueWithoutTextFormFailsTheSaveAndTheLoadButTheOthersAreWritten) {
  CDtmPrivateParameterManager manager;
  VARIANT before = Value(VT_I4, 1), real = Value(VT_R8, 0), after = Text(u"z");
  real.dblVal = 2.5;
  manager.Add(u"Before", before, true);
  manager.Add(u"Double", real, true);
  manager.Add(u"After", after, true);
  bool saved = true;
  EXPECT_EQ(
      Saved(manager, &saved),
      u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DeviceTypeSettings>\n\t<Parameters>\n\t\t<Before>1</Before>\n"
      u"\t\t<After>z</After>\n\t</Parameters>\n</DeviceTypeSettings>\n\n");
  EXPECT_FALSE(saved);
  EXPECT_FALSE(Load(manager, "<Parameters><Before>4</Before><Double>3.5</Double><After>y</After></Parameters>"));
  EXPECT_EQ(VariantRecord(*manager.FindValue(u"Before")), u"I4:4");
  EXPECT_EQ(manager.FindValue(u"Double")->dblVal, 2.5);
  EXPECT_EQ(VariantRecord(*manager.FindValue(u"After")), u"BSTR:y");
  VariantClear(&after);
}

TEST(PrivateParameters, TextsThatAreNoNumbersOfTheTypeBecomeZeroAndFailTheLoad) {
  struct Case {
    VARIANT value;
    std::vector<const char*> bad;
    const char16_t* zero;
  };
  const Case cases[] = {
      {Value(VT_UI4, 77), {"abc", "", "12x", " 5", "+5", "-", "4294967296", "-2147483649", "0x10", "1.5"}, u"UI4:0"},
      {Value(VT_BOOL, 0xFFFF), {"true", "-1 ", "65536x"}, u"BOOL:0"},
      {Real(2.0f), {"abc", "", "12x", " 5", "-", "0x10", "inf", "nan", "1e99"}, nullptr},
  };
  for (const Case& c : cases) {
    for (const char* text : c.bad) {
      SCOPED_TRACE(text);
      CDtmPrivateParameterManager manager;
      VARIANT good = Value(VT_I2, 1);
      manager.Add(u"Value", c.value, true);
      manager.Add(u"Good", good, true);
      const std::string value(text);
      EXPECT_FALSE(Load(manager, "<Parameters><Value>" + value + "</Value><Good>2</Good></Parameters>"));
      if (c.zero) {
        EXPECT_EQ(VariantRecord(*manager.FindValue(u"Value")), c.zero);
      } else {
        EXPECT_EQ(manager.FindValue(u"Value")->fltVal, 0.0f);
      }
      // The other elements are read all the same.
      EXPECT_EQ(VariantRecord(*manager.FindValue(u"Good")), u"I2:2");
    }
  }
}

TEST(PrivateParameters, AConfigurationWithoutParametersChangesNothing) {
  CDtmPrivateParameterManager manager;
  VARIANT number = Value(VT_I4, 3);
  manager.Add(u"Number", number, true);
  EXPECT_FALSE(Load(manager, "<Other><Number>5</Number></Other>"));
  EXPECT_EQ(VariantRecord(*manager.FindValue(u"Number")), u"I4:3");
  // Names are compared with their letter case.
  EXPECT_TRUE(Load(manager, "<Parameters><number>5</number></Parameters>"));
  EXPECT_EQ(VariantRecord(*manager.FindValue(u"Number")), u"I4:3");
  EXPECT_FALSE(manager.Load(nullptr));
  EXPECT_FALSE(manager.Save(nullptr));
}

TEST(PrivateParameterEntry, TheArchiveImageIsTheNameAFlagAndTheValue) {
  CDtmPrivateParameterEntry entry;
  VARIANT value = Value(VT_I4, 0x01020304);
  entry.Define(u"Ab", value, 1, 0);
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    entry.Serialize(ar);
  }
  file.Seek(0, CFile::begin);
  std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  const std::vector<BYTE> expected = {0xFF, 0xFE, 0xFF, 0x02, 'A', 0, 'b', 0, 1, 0, 0, 0, 3, 0, 4, 3, 2, 1};
  EXPECT_EQ(bytes, expected);

  CDtmPrivateParameterEntry loaded;
  CMemFile source(bytes.data(), bytes.size());
  {
    CArchive ar(&source, CArchive::load);
    loaded.Serialize(ar);
  }
  EXPECT_EQ(loaded.GetName(), u"Ab");
  EXPECT_EQ(VariantRecord(*loaded.GetValue()), u"I4:16909060");

  // Cut anywhere, the image fails through the archive's error and the entry keeps what it had.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    CMemFile partial(bytes.data(), cut);
    CArchive ar(&partial, CArchive::load);
    EXPECT_THROW(loaded.Serialize(ar), CArchiveException) << cut;
    EXPECT_EQ(VariantRecord(*loaded.GetValue()), u"I4:16909060");
  }

  CDtmPrivateParameterEntry copy;
  copy.Assign(entry);
  EXPECT_EQ(copy.GetName(), u"Ab");
  EXPECT_TRUE(copy.IsPersistent());
  EXPECT_NE(copy.GetValue(), entry.GetValue());
  EXPECT_EQ(VariantRecord(*copy.GetValue()), u"I4:16909060");
}

}  // namespace
