// The archive images of the components that travel as bytes: the enumerator list, the communication type
// entry and the bus category against golden byte files, every image cut at every byte, and counts the
// bytes cannot hold.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "FdtTestSupport.h"
#include "fdt/documents/BusCategory.h"
#include "fdt/documents/EnumeratorEntry.h"
#include "fdt/documents/Language.h"
#include "fdt/documents/SystemTagList.h"

namespace {

using korvel::archive::LoadFromBytes;
using korvel::archive::StoreToBytes;

std::vector<BYTE> Golden(const std::string& name) {
  const std::string bytes = fdt_test::DataBytes(name);
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

template <class Body>
bool Load(std::span<const BYTE> bytes, Body&& body, CArchiveException::Cause* cause = nullptr) {
  return LoadFromBytes(bytes, std::forward<Body>(body), cause);
}

void ExpectEntry(const CEnumeratorEntry& entry, const char16_t* first, const char16_t* second, const char16_t* third,
                 const char16_t* fourth) {
  EXPECT_EQ(entry.m_sFirst, first);
  EXPECT_EQ(entry.m_sSecond, second);
  EXPECT_EQ(entry.m_sThird, third);
  EXPECT_EQ(entry.m_sFourth, fourth);
}

CEnumeratorList HeldList() {
  CEnumeratorList list;
  list.push_back(std::make_unique<CEnumeratorEntry>());
  list[0]->m_sFirst = u"held";
  return list;
}

TEST(EnumeratorListArchive, GoldenImages) {
  CEnumeratorList list = HeldList();
  ASSERT_TRUE(Load(Golden("enumerator_list.bin"), [&](CArchive& ar) { SerializeEnumeratorList(ar, &list); }));
  ASSERT_EQ(list.size(), 2u);
  ExpectEntry(*list[0], u"Port", u"USB0", u"Interface", u"USB");
  ExpectEntry(*list[1], u"Baudrate", u"1000000", u"", u"");
  EXPECT_EQ(StoreToBytes([&](CArchive& ar) { SerializeEnumeratorList(ar, &list); }), Golden("enumerator_list.bin"));

  // An empty list is four zero bytes; loading it empties a list that held entries.
  const std::vector<BYTE> empty = Golden("enumerator_empty.bin");
  EXPECT_EQ(empty, (std::vector<BYTE>{0, 0, 0, 0}));
  ASSERT_TRUE(Load(empty, [&](CArchive& ar) { SerializeEnumeratorList(ar, &list); }));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(StoreToBytes([&](CArchive& ar) { SerializeEnumeratorList(ar, &list); }), empty);

  // Without a list nothing is written or read.
  EXPECT_TRUE(StoreToBytes([](CArchive& ar) { SerializeEnumeratorList(ar, nullptr); }).empty());
  ASSERT_TRUE(Load(Golden("enumerator_list.bin"), [](CArchive& ar) { SerializeEnumeratorList(ar, nullptr); }));
  DeleteEnumeratorEntries(nullptr);
}

TEST(CommunicationTypeEntryArchive, GoldenImage) {
  const std::vector<BYTE> golden = Golden("communication_type_entry.bin");
  ASSERT_GE(golden.size(), 2u);
  EXPECT_EQ(golden[golden.size() - 2], 0x01);
  EXPECT_EQ(golden[golden.size() - 1], 0x00);
  CCommunicationTypeEntry entry;
  ASSERT_TRUE(Load(golden, [&](CArchive& ar) { entry.Serialize(ar); }));
  EXPECT_EQ(entry.GetNodeId(), u"n1");
  EXPECT_EQ(entry.GetCommunicationType(), u"required");
  EXPECT_EQ(entry.GetCommunicationTypeValue(), 1);
  EXPECT_EQ(StoreToBytes([&](CArchive& ar) { entry.Serialize(ar); }), golden);

  // The narrow text form is read as well.
  const std::vector<BYTE> narrow = {2, 'n', '1', 8, 'r', 'e', 'q', 'u', 'i', 'r', 'e', 'd', 0x01, 0x00};
  CCommunicationTypeEntry fromNarrow;
  ASSERT_TRUE(Load(narrow, [&](CArchive& ar) { fromNarrow.Serialize(ar); }));
  EXPECT_TRUE(fromNarrow.IsEqual(entry));
}

TEST(BusCategoryArchive, GoldenImage) {
  const std::vector<BYTE> golden = Golden("bus_category.bin");
  CBusCategory category;
  ASSERT_TRUE(Load(golden, [&](CArchive& ar) { category.Serialize(ar); }));
  EXPECT_EQ(category.GetNodeId(), u"bc1");
  EXPECT_EQ(category.GetBusCategory(), u"3f6d2b18-9c4e-4e07-a51b-62d80e9347c6");
  EXPECT_EQ(category.GetBusCategoryName(), u"KORVEL SERIAL V2");
  ASSERT_EQ(category.GetCommunicationTypes().size(), 2u);
  EXPECT_EQ(category.GetCommunicationTypes()[0]->GetCommunicationTypeValue(), 0);
  EXPECT_EQ(category.GetCommunicationTypes()[1]->GetCommunicationType(), u"Required");
  EXPECT_EQ(category.GetCommunicationTypes()[1]->GetCommunicationTypeValue(), 1);
  ASSERT_EQ(category.GetPhysicalLayers().size(), 1u);
  EXPECT_EQ(category.GetPhysicalLayers()[0]->GetName(), u"USB");
  // The identifications never travel in the archive.
  ASSERT_NE(category.GetDeviceIdentifications(), nullptr);
  EXPECT_TRUE(category.GetDeviceIdentifications()->GetIdentifications().empty());
  EXPECT_EQ(StoreToBytes([&](CArchive& ar) { category.Serialize(ar); }), golden);

  // Loading appends entries and layers.
  ASSERT_TRUE(Load(golden, [&](CArchive& ar) { category.Serialize(ar); }));
  EXPECT_EQ(category.GetCommunicationTypes().size(), 4u);
  EXPECT_EQ(category.GetPhysicalLayers().size(), 2u);

  // Empty lists: the texts and one count 0 per list.
  CBusCategory empty;
  const std::vector<BYTE> bytes = StoreToBytes([&](CArchive& ar) { empty.Serialize(ar); });
  const std::vector<BYTE> expected = {0xFF, 0xFE, 0xFF, 0, 0xFF, 0xFE, 0xFF, 0, 0xFF, 0xFE,
                                      0xFF, 0,    0,    0, 0,    0,    0,    0, 0,    0};
  EXPECT_EQ(bytes, expected);
}

// Every image cut short anywhere fails with the archive's error and leaves the object as it was.
TEST(ComponentArchives, EveryTruncationFailsCleanly) {
  const std::vector<BYTE> list = Golden("enumerator_list.bin");
  for (std::size_t size = 0; size < list.size(); ++size) {
    CEnumeratorList held = HeldList();
    CArchiveException::Cause cause = CArchiveException::none;
    EXPECT_FALSE(Load(
        std::span(list.data(), size), [&](CArchive& ar) { SerializeEnumeratorList(ar, &held); }, &cause))
        << size;
    EXPECT_EQ(cause, CArchiveException::endOfFile) << size;
    ASSERT_EQ(held.size(), 1u) << size;
    EXPECT_EQ(held[0]->m_sFirst, u"held");
  }
  const std::vector<BYTE> entry = Golden("communication_type_entry.bin");
  for (std::size_t size = 0; size < entry.size(); ++size) {
    CCommunicationTypeEntry loaded;
    loaded.SetCommunicationType(u"kept");
    EXPECT_FALSE(Load(std::span(entry.data(), size), [&](CArchive& ar) { loaded.Serialize(ar); })) << size;
    EXPECT_EQ(loaded.GetCommunicationType(), u"kept") << size;
  }
  const std::vector<BYTE> category = Golden("bus_category.bin");
  for (std::size_t size = 0; size < category.size(); ++size) {
    CBusCategory loaded;
    loaded.SetBusCategoryName(u"kept");
    EXPECT_FALSE(Load(std::span(category.data(), size), [&](CArchive& ar) { loaded.Serialize(ar); })) << size;
    EXPECT_EQ(loaded.GetBusCategoryName(), u"kept") << size;
    EXPECT_TRUE(loaded.GetCommunicationTypes().empty()) << size;
    EXPECT_TRUE(loaded.GetPhysicalLayers().empty()) << size;
  }
}

// Counts that announce more elements than the rest of the image can hold, or negative ones, fail before any
// element is made.
TEST(ComponentArchives, CountsBeyondTheImageAreRefused) {
  const struct {
    LONG count;
    CArchiveException::Cause cause;
  } rows[] = {{0x7FFFFFFF, CArchiveException::endOfFile},
              {3, CArchiveException::endOfFile},
              {-1, CArchiveException::genericException},
              {static_cast<LONG>(0x80000000), CArchiveException::genericException}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    std::vector<BYTE> list = Golden("enumerator_list.bin");
    std::memcpy(list.data(), &row.count, 4);
    CEnumeratorList held = HeldList();
    CArchiveException::Cause cause = CArchiveException::none;
    EXPECT_FALSE(Load(
        list, [&](CArchive& ar) { SerializeEnumeratorList(ar, &held); }, &cause));
    EXPECT_EQ(cause, row.cause);
    EXPECT_EQ(held.size(), 1u);

    // The bus category's first count follows its three texts.
    std::vector<BYTE> category = Golden("bus_category.bin");
    const std::size_t countAt = 4 + 2 * 3 + 4 + 2 * 36 + 4 + 2 * 16;
    LONG stored = 0;
    std::memcpy(&stored, category.data() + countAt, 4);
    ASSERT_EQ(stored, 2);
    std::memcpy(category.data() + countAt, &row.count, 4);
    CBusCategory loaded;
    EXPECT_FALSE(Load(
        category, [&](CArchive& ar) { loaded.Serialize(ar); }, &cause));
    EXPECT_EQ(cause, row.cause);
    EXPECT_TRUE(loaded.GetBusCategory().empty());
  }
}

TEST(ComponentArchives, LanguagesLayersAndReferencesRoundTrip) {
  CEnglishLanguage english;
  english.SetNodeId(u"en");
  const std::vector<BYTE> languageImage = StoreToBytes([&](CArchive& ar) { english.Serialize(ar); });
  // 1033 as a 32-bit integer, then the name "English".
  ASSERT_GE(languageImage.size(), 8u);
  EXPECT_EQ(std::vector<BYTE>(languageImage.begin(), languageImage.begin() + 8),
            (std::vector<BYTE>{0x09, 0x04, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x07}));
  CLanguage language;
  ASSERT_TRUE(Load(languageImage, [&](CArchive& ar) { language.Serialize(ar); }));
  EXPECT_TRUE(language == english);

  CPhysicalLayer layer(u"pl-usb", u"USB");
  CPhysicalLayer loadedLayer;
  ASSERT_TRUE(
      Load(StoreToBytes([&](CArchive& ar) { layer.Serialize(ar); }), [&](CArchive& ar) { loadedLayer.Serialize(ar); }));
  EXPECT_EQ(loadedLayer.GetId(), u"pl-usb");
  EXPECT_EQ(loadedLayer.GetName(), u"USB");

  auto parser = std::make_unique<XML_PARSER>();
  ASSERT_TRUE(ParseXmlFromText(u"<r><fdt:ChannelReference nodeId=\"n\" idref=\"tag/0\"/></r>", parser.get()));
  parser->GotoRootElement();
  parser->GotoChild(u"fdt:ChannelReference");
  CChannelReference reference;
  reference.ReadXml(parser.get());
  CChannelReference loadedReference;
  ASSERT_TRUE(Load(StoreToBytes([&](CArchive& ar) { reference.Serialize(ar); }),
                   [&](CArchive& ar) { loadedReference.Serialize(ar); }));
  EXPECT_EQ(loadedReference.GetNodeId(), u"n");
  EXPECT_EQ(loadedReference.GetIdRef(), u"tag/0");
}

TEST(ComponentArchives, ClassesAreCreatedByName) {
  for (const char* name : {"CBusCategory", "CPhysicalLayer", "CCommunicationTypeEntry", "CLanguage", "CEnglishLanguage",
                           "CChannelReference"}) {
    SCOPED_TRACE(name);
    const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(name);
    ASSERT_NE(runtimeClass, nullptr);
    std::unique_ptr<CObject> object(runtimeClass->CreateObject());
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
  }
  std::unique_ptr<CObject> english(CRuntimeClass::FromName("CEnglishLanguage")->CreateObject());
  EXPECT_EQ(static_cast<CLanguage*>(english.get())->GetLanguageId(), 1033);
  EXPECT_TRUE(english->IsKindOf(KORVEL_RUNTIME_CLASS(CLanguage)));
}

}  // namespace
