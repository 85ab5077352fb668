// Another DTM's channels: the channel wrappers over the test DTM's channel objects, the protocols a channel
// supports with their channel parameter documents, and the documents' texts.
#include <gtest/gtest.h>

#include "WrappersTestSupport.h"
#include "fdt/documents/ChannelProtocols.h"
#include "fdt/wrappers/ChannelWrappers.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "platform/uitest/harness.h"

using namespace fdt_test;

namespace {

const std::u16string kProtocols =
    u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:BusCategories>"
    u"<fdt:BusCategory busCategory=\"p-one\" busCategoryName=\"One\"/>"
    u"<fdt:BusCategory busCategory=\"p-two\" busCategoryName=\"Two\"/>"
    u"<fdt:BusCategory busCategory=\"p-three\" busCategoryName=\"Three\"/>"
    u"</fdt:BusCategories></FDT>";

std::u16string Parameters(const std::u16string& id, const std::u16string& tag, const std::u16string& internal,
                          const std::u16string& children) {
  return u"<FDT><FDTChannelType><fdt:VersionInformation name=\"" + tag +
         u"\" vendor=\"Korvel\" version=\"1.0\"/></FDTChannelType><FDTChannel fdt:id=\"" + id + u"\" fdt:tag=\"" + tag +
         u"\" description=\"d\" internal=\"" + internal + u"\" maxNbOfChilds=\"" + children + u"\"/></FDT>";
}

// A communication DTM with channels, read into a channel list.
struct Channels {
  Frame frame;
  std::unique_ptr<CDtmWrapper> wrapper;
  CDtmChannels list;
  IDtm* dtm = nullptr;
  bool read = false;

  explicit Channels(const std::function<void(IUnknown*)>& script) {
    wrapper = frame.StartedWrapper(CLSID_TestCommDtm, script);
    dtm = wrapper->GetDtm();
    read = wrapper->ReadChannels(&list);
  }
  ~Channels() {
    list.DeleteAll();
    wrapper.reset();
  }
  CFdtChannelWrapper& Channel(std::size_t index) { return *list.GetChannels().at(index); }
};

TEST(ChannelProtocols, ChannelsAnswerTheirParametersForSomeProtocols) {
  Channels channels([](IUnknown* dtm) {
    SetAnswer(dtm, u"Channels", 1);
    SetText(dtm, u"Channel1.Protocols", kProtocols);
    SetText(dtm, u"Channel1.Parameters.p-one", Parameters(u"USB0", u"USB 0", u"TRUE", u"3"));
    SetText(dtm, u"Channel1.Parameters.p-three", Parameters(u"", u"tagged", u"1", u"0"));
  });
  ASSERT_TRUE(channels.read);
  ASSERT_EQ(channels.list.GetChannels().size(), 1u);
  CFdtChannelProtocols protocols;
  ASSERT_TRUE(protocols.LoadFromChannel(channels.Channel(0).GetCommunication()));
  ASSERT_EQ(protocols.GetBusCategories()->GetCategories().size(), 3u);
  // Two of the three protocols answer, in the order of the categories.
  ASSERT_EQ(protocols.GetProtocols().size(), 2u);
  const CFdtChannelProtocol& first = *protocols.GetProtocols()[0];
  const CFdtChannelProtocol& second = *protocols.GetProtocols()[1];
  EXPECT_EQ(first.GetBusCategory()->GetBusCategory(), u"p-one");
  EXPECT_EQ(second.GetBusCategory()->GetBusCategory(), u"p-three");
  CFdtChannelParameters* parameters = first.GetChannelParameters();
  EXPECT_EQ(parameters->GetChannelPath(), channels.wrapper->GetSystemTag() + u"/1");
  EXPECT_EQ(parameters->GetProtocolId(), u"p-one");
  EXPECT_EQ(parameters->GetId(), u"USB0");
  EXPECT_TRUE(parameters->IsInternal());  // "TRUE" in any case
  EXPECT_EQ(parameters->GetMaxNbOfChilds(), 3u);
  EXPECT_EQ(parameters->GetVersionInformation()->GetName(), u"USB 0");
  EXPECT_EQ(first.GetDisplayName(), u"USB 0");
  EXPECT_FALSE(second.GetChannelParameters()->IsInternal());  // "1" is not "True"
  EXPECT_EQ(second.GetDisplayName(), u"Channel");             // a tag without identifier
  EXPECT_EQ(protocols.GetFirstProtocol(), protocols.GetProtocols()[0].get());
  // Paths compare without regard to case.
  CStdStr<WCHAR> path = parameters->GetChannelPath();
  for (auto& c : path) c = static_cast<WCHAR>(std::toupper(static_cast<int>(c)));
  EXPECT_TRUE(protocols.HasChannelPath(path));
  EXPECT_FALSE(protocols.HasChannelPath(u"other/1"));

  // A second load lists the categories twice, and every protocol is built twice.
  ASSERT_TRUE(protocols.LoadFromChannel(channels.Channel(0).GetCommunication()));
  EXPECT_EQ(protocols.GetBusCategories()->GetCategories().size(), 6u);
  EXPECT_EQ(protocols.GetProtocols().size(), 4u);
  EXPECT_FALSE(protocols.LoadFromChannel(nullptr));
  EXPECT_FALSE(protocols.BuildProtocols(nullptr));
}

TEST(ChannelProtocols, TheParameterDocumentReadsWhatTheChannelWrites) {
  // What the channel writes, read by the frame and written again: the same text.
  CFdtChannelParametersImpl written;
  written.SetData(u"USB0", u"USB 0", u"first channel", u"2.0", 4, 1);
  BSTR text = nullptr;
  ASSERT_TRUE(written.GetText(u"", &text));
  auto read = std::make_unique<CFdtChannelParameters>();
  ASSERT_TRUE(ParseXmlFromText(text, read.get()));
  EXPECT_EQ(read->GetTag(), u"USB 0");
  EXPECT_EQ(read->GetDescription(), u"first channel");
  EXPECT_EQ(read->GetInternalText(), u"True");
  EXPECT_EQ(read->GetMaxNbOfChildsText(), u"4");
  EXPECT_EQ(read->GetVersionInformation()->GetVersion(), u"2.0");
  BSTR again = nullptr;
  ASSERT_TRUE(read->GetXml(u"ignored", &again));
  // The same channel element; the version information as the frame's reader keeps it.
  const std::u16string channel =
      u"<FDTChannel fdt:id=\"USB0\" fdt:tag=\"USB 0\" description=\"first channel\" "
      u"internal=\"True\" maxNbOfChilds=\"4\"/>";
  EXPECT_NE(std::u16string(text, SysStringLen(text)).find(channel), std::u16string::npos);
  EXPECT_NE(std::u16string(again, SysStringLen(again)).find(channel), std::u16string::npos);
  SysFreeString(text);
  SysFreeString(again);
  EXPECT_FALSE(read->SetText(u"<FDT/>"));
  EXPECT_FALSE(read->GetXml(u"", nullptr));

  // Without "FDTChannelType" the version information keeps its defaults; a child count that is no decimal
  // number is refused with the conversion's message and keeps the value.
  auto partial = std::make_unique<CFdtChannelParameters>();
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"not a decimal number");
  ASSERT_TRUE(
      ParseXmlFromText(u"<FDT><FDTChannel fdt:id=\"x\" maxNbOfChilds=\"12\"/>"
                       u"<FDTChannel maxNbOfChilds=\"0x20\"/></FDT>",
                       partial.get()));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(partial->GetMaxNbOfChilds(), 12u);
  EXPECT_EQ(partial->GetVersionInformation()->GetName(), CVersionInformation().GetName());
  EXPECT_EQ(partial->GetDisplayName(), u"");  // an identifier and an empty tag
}

TEST(ChannelWrappers, ChannelsAreWrappedWithTheInterfacesTheyOffer) {
  Channels channels([](IUnknown* dtm) {
    SetAnswer(dtm, u"Channels", 3);
    SetAnswer(dtm, u"Channel2.NoSubTopology", 1);
    SetAnswer(dtm, u"Channel3.NoScan", 1);
    SetAnswer(dtm, u"Channel3.ValidateAddChild", 0);
    SetText(dtm, u"Channel1.Protocols", kProtocols);
    SetText(dtm, u"Channel1.Functions",
            u"<FDT><Functions fdt:name=\"Channel\"><Function label=\"Test\" functionId=\"3\" hasGUI=\"1\"/>"
            u"</Functions></FDT>");
  });
  // A channel without its sub-topology is wrapped all the same.
  ASSERT_EQ(channels.list.GetChannels().size(), 3u);
  CFdtChannelWrapper& first = channels.Channel(0);
  EXPECT_NE(first.GetScan(), nullptr);
  EXPECT_EQ(channels.Channel(1).GetSubTopology(), nullptr);
  EXPECT_EQ(channels.Channel(2).GetScan(), nullptr);
  EXPECT_EQ(first.GetContext().m_pUserContext, &channels.frame.context);

  // Names and parameters through the channel's private parameters.
  CStdStr<WCHAR> name = u"old";
  EXPECT_FALSE(first.GetName(name));
  EXPECT_EQ(name, u"");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = 3;
  ASSERT_TRUE(first.SetPrivateParameter(u"Name", value));
  EXPECT_TRUE(first.GetName(name));
  EXPECT_EQ(name, u"");  // not a text
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(u"USB0");
  ASSERT_TRUE(first.SetPrivateParameter(u"Name", value));
  VariantClear(&value);
  EXPECT_TRUE(first.GetName(name));
  EXPECT_EQ(name, u"USB0");

  // The sub-topology: validation true only for VARIANT_TRUE; without the interface false.
  EXPECT_TRUE(first.ValidateAddChild(u"child"));
  EXPECT_TRUE(first.OnAddChild(u"child"));
  EXPECT_FALSE(channels.Channel(2).ValidateAddChild(u"child"));
  EXPECT_FALSE(channels.Channel(1).ValidateRemoveChild(u"child"));
  EXPECT_FALSE(channels.Channel(1).OnRemoveChild(u"child"));

  // A scan of all addresses of a protocol.
  ClearLog(channels.dtm);
  EXPECT_TRUE(first.ScanRequest(u"INVOKE", u"p-two"));
  EXPECT_EQ(Log(channels.dtm),
            u"Channel1.ScanRequest INVOKE <FDT xmlns=\"x-schema:FDTTopologyScanRequestSchema.xml\" "
            u"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\n\t<ScanMode scanMode=\"allAddresses\" "
            u"busCategory=\"p-two\"/>\n</FDT>\n\n\n");
  EXPECT_FALSE(channels.Channel(2).ScanRequest(u"INVOKE", u"p-two"));

  // The channel's functions, through its function interface and the context's operation phase.
  CDtmFunctions functions;
  ASSERT_TRUE(first.ReadFunctions(&functions));
  ASSERT_EQ(functions.GetMembers().size(), 1u);
  EXPECT_EQ(functions.GetMembers()[0]->GetKind(), kFunctionApplication);
  EXPECT_FALSE(channels.Channel(1).ReadFunctions(&functions));  // no functions text
  EXPECT_TRUE(functions.GetMembers().empty());

  // A copy shares the interfaces and takes the bus categories of the protocols read.
  ASSERT_TRUE(first.GetProtocols()->LoadFromChannel(first.GetCommunication()));
  CFdtChannelWrapper copy;
  copy.Assign(first);
  EXPECT_EQ(copy.GetChannel(), first.GetChannel());
  EXPECT_EQ(copy.GetScan(), first.GetScan());
  EXPECT_EQ(copy.GetProtocols()->GetBusCategories()->GetCategories().size(), 3u);
  EXPECT_TRUE(copy.GetProtocols()->GetProtocols().empty());
  copy.Assign(copy);
  EXPECT_EQ(copy.GetChannel(), first.GetChannel());
}

TEST(ChannelWrappers, AChannelsFunctionsRunThroughItsFunctionAccess) {
  Channels channels([](IUnknown* dtm) {
    SetAnswer(dtm, u"Channels", 1);
    SetText(dtm, u"Channel1.Functions",
            u"<FDT><Functions><Function label=\"Setup\" functionId=\"3\" hasGUI=\"1\"/>"
            u"<Function label=\"Reset\" functionId=\"4\" hasGUI=\"0\"/></Functions></FDT>");
  });
  CDtmFunctions functions;
  ASSERT_TRUE(channels.Channel(0).ReadFunctions(&functions));
  auto* setup = dynamic_cast<CDtmFunctionLeaf*>(functions.FindByFunctionId(3));
  auto* reset = dynamic_cast<CDtmFunctionLeaf*>(functions.FindByFunctionId(4));
  ASSERT_NE(setup, nullptr);
  ASSERT_NE(reset, nullptr);
  ClearLog(channels.dtm);
  CStdStr<WCHAR> application, invoked;
  ASSERT_TRUE(setup->OpenDefault(application));
  ASSERT_TRUE(reset->OpenDefault(invoked));  // the channel reports the function's end, which the wait takes
  EXPECT_TRUE(reset->GetOpenInstances().empty());
  EXPECT_TRUE(setup->CloseInstance(application));
  const std::vector<std::u16string> log = LogLines(channels.dtm);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], u"Channel1.StartApplication 3 Setup " + application);
  EXPECT_EQ(log[1].rfind(u"Channel1.InvokeFunction 4 ", 0), 0u);
  EXPECT_EQ(log[2], u"Channel1.ExitApplication " + application);
  // Refusals answer false and leave nothing open.
  SetAnswer(channels.dtm, u"Channel1.StartApplication", 0);
  SetAnswer(channels.dtm, u"Channel1.InvokeFunction", 0);
  EXPECT_FALSE(setup->OpenDefault(application));
  EXPECT_FALSE(reset->OpenDefault(invoked));
  EXPECT_TRUE(setup->GetOpenInstances().empty());
  EXPECT_TRUE(reset->GetOpenInstances().empty());
}

TEST(ChannelWrappers, ADtmWithoutChannelsGivesAnEmptyList) {
  Channels none([](IUnknown* dtm) { SetAnswer(dtm, u"NoChannels", 1); });
  EXPECT_FALSE(none.read);
  EXPECT_TRUE(none.list.GetChannels().empty());
  EXPECT_FALSE(none.list.ReadFromDtm(none.dtm));
  EXPECT_FALSE(none.list.ReadFromDtm(nullptr));
  // Channels are read only from an initialised DTM.
  Frame frame;
  auto created = frame.NewWrapper(CLSID_TestCommDtm);
  ASSERT_TRUE(created->Create());
  CDtmChannels list;
  EXPECT_FALSE(created->ReadChannels(&list));
}

}  // namespace

namespace {

TEST(ChannelWrappers, TheFramesChannelModel) {
  Channels channels([](IUnknown* dtm) {
    SetAnswer(dtm, u"Channels", 2);
    SetAnswer(dtm, u"Channel2.NoSubTopology2", 1);
    SetText(dtm, u"Channel1.Protocols", kProtocols);
    // The first protocol's document gives no "maxNbOfChilds".
    SetText(dtm, u"Channel1.Parameters.p-one",
            u"<FDT><FDTChannelType><fdt:VersionInformation name=\"n\"/></FDTChannelType>"
            u"<FDTChannel fdt:id=\"USB0\" fdt:tag=\"USB 0\"/></FDT>");
    SetText(dtm, u"Channel1.Parameters.p-two", Parameters(u"USB1", u"USB 1", u"0", u"2"));
  });
  std::vector<CFdtChannelWrapper*> list{nullptr};
  ASSERT_TRUE(channels.list.GetChannels(&list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(channels.list.GetChannel(0), list[0]);
  EXPECT_EQ(channels.list.GetChannel(1), list[1]);
  EXPECT_EQ(channels.list.GetChannel(2), nullptr);
  EXPECT_EQ(channels.list.GetChannel(-1), nullptr);
  EXPECT_FALSE(channels.list.GetChannels(nullptr));

  CFdtChannelWrapper& first = *list[0];
  IFdtCommunication* communication = nullptr;
  ASSERT_TRUE(first.GetCommunication(&communication));
  EXPECT_EQ(communication, first.GetCommunication());
  EXPECT_FALSE(first.GetCommunication(nullptr));

  // The protocols of the channel: three categories, parameters for two; the first without a maximum.
  EXPECT_EQ(first.GetFirstProtocol(), nullptr);
  ASSERT_TRUE(first.ReadProtocols(first.GetProtocols()));
  EXPECT_FALSE(first.ReadProtocols(nullptr));
  ASSERT_EQ(first.GetProtocols()->GetProtocols().size(), 2u);
  CFdtChannelProtocol* protocol = first.GetFirstProtocol();
  ASSERT_NE(protocol, nullptr);
  DWORD maximum = 99;
  ASSERT_TRUE(protocol->GetMaxChildren(&maximum));
  EXPECT_EQ(maximum, 0u);
  ASSERT_TRUE(first.GetProtocols()->GetProtocols()[1]->GetMaxChildren(&maximum));
  EXPECT_EQ(maximum, 2u);
  CStdStr<WCHAR> id;
  ASSERT_TRUE(protocol->GetProtocolId(&id));
  EXPECT_EQ(id, u"p-one");
  EXPECT_FALSE(protocol->GetProtocolId(nullptr));
  EXPECT_FALSE(CFdtChannelProtocol().GetProtocolId(&id));
  ASSERT_TRUE(CFdtChannelProtocol().GetMaxChildren(&maximum));  // parameters never read: no maximum
  EXPECT_EQ(maximum, 0u);
  EXPECT_TRUE(first.HasChannelPath(channels.wrapper->GetSystemTag() + u"/1"));
  EXPECT_FALSE(first.HasChannelPath(channels.wrapper->GetSystemTag() + u"/2"));

  // The second sub-topology: the channel gets the device list and answers it back.
  ClearLog(channels.dtm);
  BSTR list2 = SysAllocString(u"<FDT><DeviceList/></FDT>");
  BSTR answer = nullptr;
  ASSERT_TRUE(first.CallSubTopology2(list2, &answer));
  EXPECT_EQ(std::u16string(answer), u"<FDT><DeviceList/></FDT>");
  SysFreeString(answer);
  EXPECT_EQ(Log(channels.dtm), u"Channel1.SetChildrenAddresses <FDT><DeviceList/></FDT>\n");
  EXPECT_FALSE(list[1]->CallSubTopology2(list2, nullptr));  // without the interface
  SysFreeString(list2);

  first.ResetFunctions();
  EXPECT_EQ(first.GetChannelFunctions(), 0);
  auto clone = first.Clone();
  EXPECT_EQ(clone->GetChannel(), first.GetChannel());
  EXPECT_EQ(clone->GetProtocols()->GetBusCategories()->GetCategories().size(), 3u);

  // A collection of no channels reads as an empty list.
  Channels none([](IUnknown* dtm) { SetAnswer(dtm, u"Channels", 0); });
  EXPECT_TRUE(none.read);
  EXPECT_TRUE(none.list.GetChannels(&list));
  EXPECT_TRUE(list.empty());
}

}  // namespace
