/*
 * Builds the scripted surroundings a recorder test runs in. Constructing a TestDevice creates the
 * DTM, hands it the fake project's container, then stores the dictionary and recorder texts in it
 * and makes a control shell. From then on a test steers the DTM through answers and texts keyed by
 * words, and checks what reached it by filtering its log. Word and Address turn an index and
 * subindex into the spellings those keys and log lines use.
 */
#pragma once
// What the recorder's tests share: the test device DTM registered into the test's own registry and made
// inside a CFakeProject, serving the reference description's dictionary and recorder; the control's
// interfaces the DTM reaches; script helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "platform/text/codec.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

namespace recorder_test {

using korvel::com::CComBSTR;
using korvel::com::CComPtr;

// GoogleTest takes ownership of the environment. Being an inline variable, it is registered once,
// even with several test sources including this header.
[[maybe_unused]] inline auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(KORVEL_REGSVR, {FDT_TEST_DTM}));

// A file that cannot be opened yields an empty string, not an error.
inline std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// One character per byte, with no decoding. The unsigned char matters: byte 0xE9 becomes 0x00E9,
// where a signed char would extend to 0xFFE9.
inline std::u16string Chars(const std::string& bytes) {
  std::u16string text;
  for (unsigned char c : bytes) text.push_back(c);
  return text;
}
// The first recorder's image of the stored list (each image after its 32-bit length).
inline std::string RecorderImage() {
  const std::string list = ReadFile(REFERENCE_RECORDER_IMAGES);
  if (list.size() < 4) return {};
  // Little-endian length: bytes 2C 01 00 00 give 300. The top byte is widened to unsigned first,
  // so that shifting it by 24 cannot reach a sign bit.
  const std::uint32_t size = static_cast<unsigned char>(list[0]) | (static_cast<unsigned char>(list[1]) << 8) |
                             (static_cast<unsigned char>(list[2]) << 16) |
                             (static_cast<std::uint32_t>(static_cast<unsigned char>(list[3])) << 24);
  return list.substr(4, size);
}
// The index is written in decimal: u"Value." with 0x2403 gives "Value.9219.0".
inline std::u16string Word(const char16_t* word, WORD index, BYTE subIndex = 0) {
  return word + korvel::text::Utf8ToUtf16(std::to_string(index) + "." + std::to_string(subIndex));
}
// Here the index is four hex digits and the subindex decimal: 0x2403 gives "2403/0". The longest
// result, "FFFF/255", fits the buffer.
inline std::u16string Address(WORD index, BYTE subIndex = 0) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X/%u", static_cast<unsigned>(index), static_cast<unsigned>(subIndex));
  return korvel::text::Utf8ToUtf16(text);
}

// The control's interfaces the DTM and the connections reach, forwarding to the implementation.
class TestControl : public CComObjectRootEx<CComMultiThreadModel>,
                    public IPrivateDtmActiveXControl,
                    public IParameterDictionaryEvents {
 public:
  BEGIN_COM_MAP(TestControl)
  COM_INTERFACE_ENTRY(IPrivateDtmActiveXControl)
  COM_INTERFACE_ENTRY(IParameterDictionaryEvents)
  END_COM_MAP()

  STDMETHOD(Connect)() override { return S_OK; }
  STDMETHOD(Disconnect)() override { return S_OK; }
  // The queries fail without writing their out parameter, so a caller must look at the result
  // first.
  STDMETHOD(IsConnected)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(StartRefresh)() override { return S_OK; }
  STDMETHOD(SetRefreshRate)(ULONG) override { return S_OK; }
  STDMETHOD(GetRefreshRate)(ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(IsRefreshing)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(StopRefresh)() override { return S_OK; }
  STDMETHOD(SetOnline)() override { return S_OK; }
  STDMETHOD(SetOffline)() override { return S_OK; }
  STDMETHOD(IsOnline)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(UpdateParameterDictionary)() override { return E_NOTIMPL; }
  STDMETHOD(UpdateParameterFilters)() override { return E_NOTIMPL; }
  STDMETHOD(ReleaseParameterModel)(IParameterModel*) override { return S_OK; }
};

// The test device DTM in the frame of a CFakeProject, serving the reference description.
struct TestDevice {
  TestDevice() {
    // EXPECT, since ASSERT's return does not compile in a constructor; the null checks below let
    // it run on after a failure.
    EXPECT_EQ(dtm.CoCreateInstance(CLSID_TestDeviceDtm, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    CComPtr<IDtm> frameView;
    if (dtm) dtm->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&frameView));
    VARIANT_BOOL accepted = VARIANT_FALSE;
    if (frameView) frameView->Environment(CComBSTR(std::u16string_view(u"device")), project.GetContainer(), &accepted);
    // The dictionary is given as a path, the recorder below as its bytes.
    Text(u"DictionaryFile", korvel::text::Utf8ToUtf16(REFERENCE_DICTIONARY_IMAGE));
    Text(u"DataRecorder", Chars(RecorderImage()));
    CComObject<TestControl>* made = nullptr;
    EXPECT_EQ(CComObject<TestControl>::CreateInstance(&made), S_OK);
    // CreateInstance hands back an object with no reference; this assignment takes the first.
    shell = made;
  }
  void Answer(const std::u16string& word, LONG value) { fdt_test::SetAnswer(dtm, word, value); }
  void Text(const std::u16string& word, const std::u16string& text) { fdt_test::SetText(dtm, word, text); }
  // Keeps log order and matches at the line's start only, so "Model.WriteValue 5017/0" also finds
  // lines with data after it.
  std::vector<std::u16string> LogOf(const std::u16string& prefix) {
    std::vector<std::u16string> lines;
    for (const std::u16string& line : fdt_test::LogLines(dtm)) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  // Declared first so that it is destroyed last, after the DTM that was given its container is
  // released.
  fdt_test::CFakeProject project;
  CComPtr<IUnknown> dtm;
  CComPtr<CComObject<TestControl>> shell;
};

}  // namespace recorder_test
