/*
 * Builds the fixtures the wrapper tests run on. A global environment prepares COM and the test
 * server before the first test. Each frame then hands its own members to a new wrapper and can
 * drive it step by step to running, feeding it a stored state from memory.
 */
#include "WrappersTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/text/codec.h"
#include "platform/uitest/harness.h"

namespace fdt_test {

namespace {
class WrappersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_TRUE(RegisterServer(KORVEL_REGSVR, FDT_TEST_DTM));
  }
  void TearDown() override { CoUninitialize(); }
};
// Runs during static initialisation, so the environment is known before the tests start;
// GoogleTest owns and deletes it.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new WrappersEnvironment);
}  // namespace

// A file that cannot be opened fails the expectation and yields an empty text.
std::u16string ReadData(const std::string& name) {
  std::ifstream file(std::string(FDT_WRAPPERS_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_TRUE(file.good() || file.eof()) << name;
  return korvel::text::Utf8ToUtf16(text.str());
}

// The length prefix counts UTF-16 units, not bytes: "stored" gives 6, then 12 bytes without a
// terminator.
korvel::com::CComPtr<IStream> StateStream(const std::u16string& text) {
  korvel::com::CComPtr<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  const DWORD length = static_cast<DWORD>(text.size());
  ULONG written = 0;
  stream->Write(&length, 4, &written);
  stream->Write(text.data(), length * 2, &written);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

// The wrapper gets pointers to the frame's members, so the frame must outlive it.
std::unique_ptr<CDtmWrapper> Frame::NewWrapper(const CLSID& clsid) {
  auto wrapper = std::make_unique<CDtmWrapper>();
  wrapper->SetContainer(&container);
  wrapper->SetUserContext(&context);
  wrapper->SetEventManager(&events);
  wrapper->SetInstanceManager(&instances);
  wrapper->SetView(&view);
  wrapper->SetClsid(clsid);
  wrapper->SetState(kDtmNone);
  return wrapper;
}

// The expectations don't stop at a failure, so later steps still run.
std::unique_ptr<CDtmWrapper> Frame::StartedWrapper(const CLSID& clsid,
                                                   const std::function<void(IUnknown* dtm)>& script) {
  auto wrapper = NewWrapper(clsid);
  EXPECT_TRUE(wrapper->Create());
  if (script) script(wrapper->GetDtm());
  EXPECT_TRUE(wrapper->SetEnvironment());
  EXPECT_TRUE(wrapper->LoadDtmState(wrapper->GetDtm(), StateStream(u"stored")));
  wrapper->SetState(kDtmLoaded);
  EXPECT_TRUE(wrapper->Initialize());
  EXPECT_TRUE(wrapper->Start());
  EXPECT_EQ(wrapper->GetState(), kDtmRunning);
  return wrapper;
}

}  // namespace fdt_test
