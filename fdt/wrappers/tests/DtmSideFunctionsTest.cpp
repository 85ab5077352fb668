// The DTM's side of its functions: the standard function's element (read back by the frame's reader), the
// reader of a function call, and the report of a function's end from a thread of its own.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "WrappersTestSupport.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/DtmSideFunctions.h"
#include "platform/text/codec.h"

using namespace fdt_test;

namespace {

// Writes the functions document as a DTM's function list does: "Functions" with its status and members.
std::u16string FunctionsText(const std::vector<const CDtmStandardFunctionImpl*>& members) {
  BSTR text = nullptr;
  // The text comes back as a BSTR that this function then owns. The callback fills in the root's
  // content and gives up with false at the first element that cannot be written.
  const bool written = korvel::fdt::WriteDocument(&text,
                                                  {{u"xmlns", u"x-schema:DTMFunctionsSchema.xml"},
                                                   {u"xmlns:fdt", korvel::fdt::kSchemaDataTypes},
                                                   {u"xmlns:appId", korvel::fdt::kSchemaApplicationId}},
                                                  [&](XML_PARSER& document) {
                                                    document.AddChildElement(u"Functions");
                                                    document.SetAttribute(u"label", u"Functions");
                                                    document.SetAttribute(u"fdt:name", u"Functions");
                                                    document.SetAttribute(u"help", u"");
                                                    // The list's own status comes first, before the
                                                    // functions, and a default CStatus is enough for it.
                                                    if (!CStatus().WriteXml(&document)) return false;
                                                    for (const auto* member : members) {
                                                      if (!member->WriteXml(&document)) return false;
                                                    }
                                                    korvel::fdt::ReturnToParent(document);
                                                    return true;
                                                  });
  // This is EXPECT and not ASSERT because the fatal gtest macros return without a value, which a
  // function returning a string cannot do.
  EXPECT_TRUE(written);
  // The length is taken from the BSTR itself. SysStringLen gives 0 for a null BSTR, so a write
  // that left text null yields an empty string and the caller's comparison fails instead of the
  // test crashing.
  std::u16string result(text, SysStringLen(text));
  SysFreeString(text);
  return result;
}

TEST(DtmStandardFunction, WritesItsElementAndTheFramesReaderTakesItBack) {
  CDtmStandardFunctionImpl function;
  // The 5 is what the element shows as "fdtDiagnosis", and the frame's reader has to turn that
  // word back into 5 further down.
  function.SetDefinition({u"Configuration", 5, u"Channel settings"});
  // The id is set in hexadecimal but written in decimal: 0x2000000 is 2 * 16^6 = 33554432.
  function.SetFunctionId(0x2000000);
  function.SetPrintable(1);
  function.SetResizable(1);
  function.GetIcon().m_sResourceId = u"11002";
  function.Disable();
  const std::u16string text = FunctionsText({&function});
  // Tabs, line breaks and attribute order are part of the expected text, so a change of layout in
  // the writer fails here too. Searching with find leaves the surrounding "Functions" element and
  // its own status out of the comparison.
  EXPECT_NE(text.find(u"<StandardFunction fdt:name=\"Configuration\" help=\"Channel settings\" "
                      u"printableStandardFunction=\"1\" resizableStandardFunction=\"1\" functionId=\"33554432\">\n"
                      u"\t\t\t<Status toggle=\"0\" checked=\"0\" enabled=\"0\" hidden=\"0\" separator=\"0\"/>\n"
                      u"\t\t\t<Icon path=\"\" ressourceId=\"11002\"/>\n"
                      u"\t\t\t<appId:ApplicationId applicationId=\"fdtDiagnosis\"/>\n"
                      u"\t\t</StandardFunction>"),
            std::u16string::npos)
      << korvel::text::Utf16ToUtf8(text);

  auto document = std::make_unique<CDtmFunctions>();
  // ParseText takes a non-const pointer, hence the cast. The text is not used again after this
  // call.
  ASSERT_TRUE(document->ParseText(const_cast<WCHAR*>(text.c_str())));
  // The cast gives null both when the id is not found and when the entry is another kind of
  // function, so the ASSERT below covers both before read is used. The pointer is only borrowed
  // and must not be used once document is gone.
  auto* read = dynamic_cast<CDtmStandardFunction*>(document->FindByFunctionId(0x2000000));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetDisplayText(), u"Configuration");
  EXPECT_EQ(read->GetHelp(), u"Channel settings");
  EXPECT_EQ(read->IsPrintable(), 1);
  EXPECT_EQ(read->IsResizable(), 1);
  EXPECT_EQ(read->GetApplicationId()->m_nValue, 5);  // the value as the DTM wrote it
  EXPECT_EQ(read->GetStatus()->m_nEnabled, 0);
  EXPECT_EQ(read->GetIcon()->m_sResourceId, u"11002");

  // An empty name is still written; a list without members writes no "Functions".
  CDtmStandardFunctionImpl unnamed;
  EXPECT_NE(FunctionsText({&unnamed}).find(u"<StandardFunction fdt:name=\"\" help=\"\""), std::u16string::npos);
  // A null document is refused with false and must not be dereferenced.
  EXPECT_FALSE(unnamed.WriteXml(nullptr));
}

TEST(DtmStandardFunction, DefinitionFlagsAndLookups) {
  CDtmStandardFunctionImpl function;
  function.SetDefinition({u"Configuration", 4, u""});
  function.FillSupportedValues();
  // The second call must not append to the first: the list stays 0 to 4, five values and not ten.
  function.FillSupportedValues();
  EXPECT_EQ(function.GetSupportedValues(), (std::vector<LONG>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(function.IsSupported(4));
  EXPECT_FALSE(function.IsSupported(5));
  EXPECT_TRUE(function.Hide());
  EXPECT_EQ(function.GetStatus().m_nHidden, 1);
  EXPECT_TRUE(function.Show());
  EXPECT_EQ(function.GetStatus().m_nHidden, 0);
  // The id starts at 1 because 0 is expected: only a real write by GetFunctionId can make the
  // later check pass. The kind starts at 0 for the same reason, with 1 expected.
  LONG kind = 0, id = 1;
  EXPECT_TRUE(function.GetKind(&kind));
  EXPECT_EQ(kind, 1);
  EXPECT_FALSE(function.GetKind(nullptr));
  EXPECT_TRUE(function.GetFunctionId(&id));
  EXPECT_EQ(id, 0);
  EXPECT_FALSE(function.GetFunctionId(nullptr));
  // Names are matched without regard to case but as a whole, so one extra character finds nothing.
  // Invoke ids, checked below, must match in case as well.
  EXPECT_EQ(function.FindByName(u"CONFIGURATION"), &function);
  EXPECT_EQ(function.FindByName(u"Configuration2"), nullptr);
  function.SetInvokeId(u"AB");
  EXPECT_EQ(function.FindByInvokeId(u"AB"), &function);
  EXPECT_EQ(function.FindByInvokeId(u"ab"), nullptr);
  // This function has been given no function handling and no DTM, and Invoke has to answer false
  // even though the invoke id is the stored one.
  EXPECT_FALSE(function.Invoke(u"AB", u""));
  // Besides clearing the name and the supported values, Reset brings the status back to enabled.
  function.Reset();
  EXPECT_TRUE(function.GetSupportedValues().empty());
  EXPECT_EQ(function.GetName(), u"");
  EXPECT_EQ(function.GetStatus().m_nEnabled, 1);
}

TEST(DtmFunctionCall, TheFunctionIdIsADecimalNumberAndNothingElse) {
  // The id of a refused text stays 0 and serves only the comparison with 12 at the end of the
  // loop. The accepted texts include the largest LONG, 2147483647; 99999999999 does not fit in 32
  // bits and must be refused, not wrapped or cut off. Leading blanks, trailing letters and a lone
  // minus sign are refused as well.
  struct Case {
    const char16_t* attribute;
    bool found;
    LONG id;
  } cases[] = {
      {u"func:functionId=\"12\"", true, 12},
      {u"func:functionId=\"-5\"", true, -5},
      {u"func:functionId=\"2147483647\"", true, 2147483647},
      {u"func:functionId=\"0x10\"", false, 0},
      {u"func:functionId=\" 12\"", false, 0},
      {u"func:functionId=\"abc\"", false, 0},
      {u"func:functionId=\"12abc\"", false, 0},
      {u"func:functionId=\"99999999999\"", false, 0},
      {u"func:functionId=\"\"", false, 0},
      {u"func:functionId=\"-\"", false, 0},
      {u"fdt:nodeId=\"n\"", false, 0},
  };
  for (const Case& c : cases) {
    // The prefixes func and fdt are not declared in this short text, and parsing has to succeed
    // all the same.
    const std::u16string text = u"<FDT><FDTFunctionCall " + std::u16string(c.attribute) + u"/></FDT>";
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(text));
    auto call = std::make_unique<CDtmFunctionCallImpl>();
    ASSERT_TRUE(ParseXmlFromText(text.c_str(), call.get()));
    // The 77 marks an untouched output: when no id can be read, GetFunctionId must leave the
    // caller's variable as it was.
    LONG id = 77;
    EXPECT_EQ(call->GetFunctionId(&id), c.found);
    EXPECT_EQ(id, c.found ? c.id : 77);
    // The same standard function is found by that id alone.
    CDtmStandardFunctionImpl function;
    function.SetFunctionId(12);
    // Both sides are true for "12" alone. With "-5" the id is read but the lookup for -5 finds
    // nothing, so both sides are false; for a refused text the lookup is skipped.
    EXPECT_EQ(c.found && function.FindByFunctionId(id) != nullptr, c.id == 12);
  }
  auto call = std::make_unique<CDtmFunctionCallImpl>();
  ASSERT_TRUE(
      ParseXmlFromText(u"<FDT><FDTFunctionCall fdt:nodeId=\"n\" func:functionId=\"3\" ops:operationPhase=\"runtime\">"
                       u"<appId:ApplicationId applicationId=\"fdtForce\"/></FDTFunctionCall></FDT>",
                       call.get()));
  EXPECT_EQ(call->GetNodeId(), u"n");
  EXPECT_EQ(call->GetOperationPhase(), u"runtime");
  ASSERT_NE(call->GetApplicationId(), nullptr);
  // The application id is a child element of the call, not an attribute, and "fdtForce" is read as
  // 6.
  EXPECT_EQ(call->GetApplicationId()->m_nValue, 6);
  EXPECT_FALSE(call->GetFunctionId(nullptr));
}

// The frame's event interface, as the DTM's container gives it: counts the reports of closed applications.
class EventsSink : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                   public IDispatchImpl<IDtmEvents> {
 public:
  BEGIN_COM_MAP(EventsSink)
  COM_INTERFACE_ENTRY(IDtmEvents)
  END_COM_MAP()

  std::mutex mutex;
  // It is signalled for each recorded report. The mutex above guards both closed and
  // comInitialised, so a reader on another thread must hold it.
  std::condition_variable changed;
  std::vector<std::u16string> closed;
  bool comInitialised = false;

  // It runs on the thread that makes the report, not on the one that runs the test, so everything
  // it records is written under the mutex.
  STDMETHOD(OnApplicationClosed)(BSTR invokeId) override {
    std::lock_guard guard(mutex);
    // The report comes from a thread initialised for the multithreaded apartment.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE means that this thread had already been initialised for the same apartment. S_OK
    // would mean that this very call was the first, and a failure that the thread belongs to
    // another kind of apartment.
    comInitialised = hr == S_FALSE;
    // Every successful CoInitializeEx needs its own CoUninitialize, and S_FALSE counts as a
    // success.
    if (SUCCEEDED(hr)) CoUninitialize();
    // The caller owns the BSTR, so its characters are copied and the pointer is not kept.
    closed.emplace_back(invokeId, SysStringLen(invokeId));
    changed.notify_all();
    return S_OK;
  }
  // The remaining events are accepted without being recorded, so closed holds nothing but reports
  // of closed applications.
  STDMETHOD(UnusedEvent1)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(OnErrorMessage)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent3)(BSTR, BSTR, BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent4)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent5)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(OnFunctionsChanged)(BSTR) override { return S_OK; }
  STDMETHOD(OnChannelFunctionsChanged)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent9)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent10)(BSTR) override { return S_OK; }
  STDMETHOD(OnOnlineStateChanged)(BSTR, VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(OnPreparedToRelease)(BSTR) override { return S_OK; }
  STDMETHOD(OnPreparedToReleaseCommunication)(BSTR) override { return S_OK; }
  STDMETHOD(OnInvokedFunctionFinished)(BSTR, VARIANT_BOOL) override { return S_OK; }
  STDMETHOD(OnScanResponse)(BSTR, LONG) override { return S_OK; }
};

class FunctionHost : public IDtmFunctionHost {
 public:
  // A plain pointer without a reference of its own: whoever sets it must keep the sink alive for
  // as long as the host is in use.
  IDtmEvents* events = nullptr;
  IDtmEvents* GetFrameEvents() override {
    // The caller receives a reference that it has to release, as is usual for a COM getter. With
    // no events set it receives null.
    if (events) events->AddRef();
    return events;
  }
};

TEST(SynchronousFunctionEnd, TheReportArrivesFromItsOwnThreadAfterTheCallReturned) {
  korvel::com::CComObject<EventsSink>* sink = nullptr;
  ASSERT_EQ(korvel::com::CComObject<EventsSink>::CreateInstance(&sink), S_OK);
  // This reference keeps the sink alive, while the plain sink pointer is used to read what was
  // recorded.
  korvel::com::CComPtr<IDtmEvents> events(sink);
  FunctionHost host;
  host.events = events;

  // Time on this clock moves when the test advances it, so the delay does not depend on how fast
  // the machine is. The clock, the host and the sink are declared before function and are
  // therefore destroyed after it.
  korvel::system::ManualClock clock;
  CDtmStandardFunctionImpl function;
  function.SetFunctionHandling(new CSynchronousFunctionHandling(clock));
  function.SetDtm(&host);
  EXPECT_FALSE(function.GetFunctionHandling()->Invoke(u""));  // no thread for an empty invoke id
  EXPECT_EQ(clock.Waiters(), 0u);

  ASSERT_TRUE(function.GetFunctionHandling()->Invoke(u"1234ABCD-0000-0000-0000-000000000001"));
  // The thread waits its 10 ms: nothing is reported before.
  ASSERT_TRUE(clock.AwaitWaiters(1));
  {
    // The thread is known to be waiting by now, so an empty list shows that the report is held
    // back by the clock and not merely by a thread that has not started yet.
    std::lock_guard guard(sink->mutex);
    EXPECT_TRUE(sink->closed.empty());
  }
  clock.Advance(10);
  std::unique_lock lock(sink->mutex);
  // The predicate covers a report that came before this line as well as a spurious wake-up. The 20
  // seconds are real time and only bound a failing run.
  ASSERT_TRUE(sink->changed.wait_for(lock, std::chrono::seconds(20), [&] { return !sink->closed.empty(); }));
  EXPECT_EQ(sink->closed, std::vector<std::u16string>{u"1234ABCD-0000-0000-0000-000000000001"});
  EXPECT_TRUE(sink->comInitialised);
  // OnApplicationClosed takes this same mutex, and std::mutex is not recursive, so a report made
  // on this thread with the lock still held would block.
  lock.unlock();

  EXPECT_TRUE(SendApplicationClosed(&host, u"X"));
  host.events = nullptr;
  EXPECT_FALSE(SendApplicationClosed(&host, u"X"));  // no frame yet
  EXPECT_FALSE(SendApplicationClosed(nullptr, u"X"));
}

}  // namespace
