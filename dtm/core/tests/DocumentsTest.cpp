// The documents a DTM serves, compared with their texts (attribute order included): the functions document,
// the DTM parameters document and its reading side, a channel's parameter and supported protocols
// documents; the functions it runs and the report of a finished function, which comes after the call
// returned; the control classes of its user-interface functions; help requests passed to the frame; and the
// topology answers it reads, malformed ones included.
#include "CoreTestSupport.h"
#include "dtm/core/ChannelsImpl.h"
#include "dtm/core/DtmParameters.h"

using core_tests::Bstr;
using core_tests::CoreDtmTest;
using korvel::com::CComPtr;

namespace {

// Starts one tab deep because it is pasted between the root's start tag and DtmDevice in the
// expected text.
const char16_t kDeviceTypeElement[] =
    u"\t<fdt:DtmDeviceType readAccess=\"1\" writeAccess=\"0\">\n"
    u"\t\t<fdt:VersionInformation readAccess=\"1\" writeAccess=\"0\" name=\"Test Core\" vendor=\"Korvel\" "
    u"version=\"1.0\" descriptor=\"Core test device\"/>\n"
    u"\t\t<fdt:SupportedLanguages>\n"
    u"\t\t\t<fdt:LanguageId languageId=\"1033\"/>\n"
    u"\t\t</fdt:SupportedLanguages>\n"
    u"\t\t<fdt:BusCategories>\n"
    u"\t\t\t<fdt:BusCategory busCategory=\"3f6d2b18-9c4e-4e07-a51b-62d80e9347c6\" busCategoryName=\"KORVEL SERIAL "
    u"V2\"/>\n"
    u"\t\t</fdt:BusCategories>\n"
    u"\t\t<fdt:DeviceIcon path=\"\" ressourceId=\"106\"/>\n"
    u"\t</fdt:DtmDeviceType>\n";

class Documents : public CoreDtmTest {};

// State 5 is enough, since the functions come with the device type and need neither Config nor a
// communication. The ids 7 and 8 in this text are the ones the other tests put into their function
// calls.
TEST_F(Documents, TheFunctionsDocumentListsTheGroupsThatHaveFunctions) {
  Drive(5);
  Bstr document;
  Bstr phase(u"<FDT><OperationPhase/></FDT>");
  ASSERT_EQ(Dtm()->GetFunctions(phase, &document), S_OK);
  EXPECT_EQ(document.Text(),
            u"<FDT xmlns=\"x-schema:DTMFunctionsSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
            u"xmlns:appId=\"x-schema:FDTApplicationIdSchema.xml\">\n"
            u"\t<Functions label=\"Functions\" fdt:name=\"functions\" help=\"\">\n"
            u"\t\t<Status toggle=\"0\" checked=\"0\" enabled=\"1\" hidden=\"0\" separator=\"0\"/>\n"
            u"\t\t<StandardFunction fdt:name=\"configuration\" help=\"\" printableStandardFunction=\"0\" "
            u"resizableStandardFunction=\"0\" functionId=\"7\">\n"
            u"\t\t\t<Status toggle=\"0\" checked=\"0\" enabled=\"1\" hidden=\"0\" separator=\"0\"/>\n"
            u"\t\t\t<Icon path=\"\"/>\n"
            u"\t\t\t<appId:ApplicationId applicationId=\"fdtConfiguration\"/>\n"
            u"\t\t</StandardFunction>\n"
            u"\t\t<StandardFunction fdt:name=\"monitor\" help=\"Watch\" printableStandardFunction=\"0\" "
            u"resizableStandardFunction=\"0\" functionId=\"8\">\n"
            u"\t\t\t<Status toggle=\"0\" checked=\"0\" enabled=\"1\" hidden=\"0\" separator=\"0\"/>\n"
            u"\t\t\t<Icon path=\"\"/>\n"
            u"\t\t\t<appId:ApplicationId applicationId=\"fdtObserve\"/>\n"
            u"\t\t</StandardFunction>\n"
            u"\t</Functions>\n"
            u"</FDT>\n\n");
  // The operation state is not read.
  Bstr again;
  // A second Bstr takes this answer so that the first text stays available for the comparison.
  ASSERT_EQ(Dtm()->GetFunctions(nullptr, &again), S_OK);
  EXPECT_EQ(again.Text(), document.Text());
  // The answer to a missing result pointer differs by method: E_POINTER here and from
  // InvokeFunctionRequest, but E_FAIL from GetParameters, GetActiveXGuid and ExitApplication.
  EXPECT_EQ(Dtm()->GetFunctions(nullptr, nullptr), E_POINTER);
}

// Works on a bare device type, with no DTM and no frame. An empty root group still writes itself
// and its status and counts as success, while a null root is answered with false.
TEST(FunctionsDocument, ADeviceTypeWithoutFunctionsWritesOnlyTheRootAndItsStatus) {
  CDtmDeviceTypeImpl deviceType;
  Bstr document;
  ASSERT_TRUE(deviceType.GetFunctions(u"", &document));
  EXPECT_EQ(document.Text(),
            u"<FDT xmlns=\"x-schema:DTMFunctionsSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
            u"xmlns:appId=\"x-schema:FDTApplicationIdSchema.xml\">\n"
            u"\t<Functions label=\"Functions\" fdt:name=\"functions\" help=\"\">\n"
            u"\t\t<Status toggle=\"0\" checked=\"0\" enabled=\"1\" hidden=\"0\" separator=\"0\"/>\n"
            u"\t</Functions>\n"
            u"</FDT>\n\n");
  EXPECT_FALSE(WriteFunctionsDocument(nullptr, &document));
}

// The tree is the root "functions", in it the group "tools", and in that a function also named
// "tools" with id 3. Because group and function share the name, the returned pointer shows which
// of the two a lookup has found.
TEST(FunctionsDocument, LookupsByNameCaseOnlyForFunctionsAndByGroupAndInvokeIdExactly) {
  CDtmFunctionsImpl root;
  root.SetTexts(u"functions", u"Functions", u"");
  auto* tools = new CDtmFunctionsImpl();
  tools->SetTexts(u"tools", u"Tools", u"");
  auto* leaf = new CDtmStandardFunctionImpl();
  leaf->SetDefinition({.name = u"tools", .applicationId = 4, .help = u""});
  leaf->SetFunctionId(3);
  leaf->SetInvokeId(u"Run-1");
  tools->Add(leaf);
  root.Add(tools);
  EXPECT_EQ(root.FindByName(u"Tools"), leaf);  // a group never answers for itself
  EXPECT_EQ(root.FindGroupByName(u"tools"), tools);
  // Group names are compared exactly: "tools" finds the group and "Tools" finds nothing, although
  // FindByName above accepted "Tools" for the function.
  EXPECT_EQ(root.FindGroupByName(u"Tools"), nullptr);
  // The search for a group starts with the root itself, not with its children.
  EXPECT_EQ(root.FindGroupByName(u"functions"), &root);
  EXPECT_EQ(root.FindByInvokeId(u"Run-1"), leaf);
  EXPECT_EQ(root.FindByInvokeId(u"run-1"), nullptr);
  EXPECT_EQ(root.FindById(3), leaf);
  // Groups are not counted: root, tools and the function are three nodes, but one function.
  EXPECT_EQ(root.CountFunctions(), 1);
  EXPECT_FALSE(root.ExitApplicationByInvokeId(u"Nobody"));
  // Four calls: a decimal id, the same id in hexadecimal, a text cut off before its end, and an
  // empty one. Only the first is to find the function.
  for (const char16_t* call : {u"<FDT><FDTFunctionCall func:functionId=\"3\"/></FDT>",
                               u"<FDT><FDTFunctionCall func:functionId=\"0x3\"/></FDT>",
                               u"<FDT><FDTFunctionCall func:functionId=\"3\"", u""}) {
    SCOPED_TRACE(std::string(call, call + std::char_traits<char16_t>::length(call)));
    // Works out the expectation from the text itself. The first call is not empty, has no "0x" and
    // ends in ">", so the function is expected; the second fails on "0x", the third ends in a
    // quote, the fourth is empty. The emptiness check has to stay first, because back() must not
    // be called on an empty string.
    const bool valid =
        call[0] != 0 && std::u16string(call).find(u"0x") == std::u16string::npos && std::u16string(call).back() == u'>';
    EXPECT_EQ(FindByFunctionCall(&root, call), valid ? leaf : nullptr);
  }
  EXPECT_EQ(FindByFunctionCall(&root, nullptr), nullptr);
}

// Runs function 7 under a manual clock, so the test decides when the report of its end may go out.
// That makes the order checkable: first the call returns, then the frame hears
// OnApplicationClosed.
TEST_F(Documents, TheFinishedFunctionIsReportedFromItsOwnThreadAfterTheCallReturned) {
  korvel::system::ManualClock clock;
  core_test::CoreScript().clock = &clock;
  TearDown();
  SetUp();
  // SetUp has just reset the script, so the clock is set once more before Drive uses it.
  core_test::CoreScript().clock = &clock;
  Drive(6);
  // Drops what the frame heard during Drive, so that the checks below see the calls of this
  // invocation alone.
  project_.ClearCalls();
  VARIANT_BOOL ok = VARIANT_FALSE;
  Bstr invokeId(u"Invoke-7");
  Bstr call(u"<FDT><FDTFunctionCall func:functionId=\"7\"/></FDT>");
  ASSERT_EQ(Dtm()->InvokeFunctionRequest(invokeId, call, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  // The report waits on its clock: nothing has reached the frame when the call is back.
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_TRUE(project_.Calls(u"OnApplicationClosed").empty());
  // Moving the clock by 10 is enough to let the waiting report go. It arrives from another thread,
  // so the test waits for the call before it compares the list.
  clock.Advance(10);
  ASSERT_TRUE(project_.AwaitCall(u"OnApplicationClosed"));
  // The whole list is compared, so a second report for the same invoke id would fail here too.
  EXPECT_EQ(project_.Calls(u"OnApplicationClosed"), std::vector<std::u16string>{u"OnApplicationClosed Invoke-7"});
  EXPECT_EQ(core_test::CoreScript().log.back(), u"Function.InvokeFunction Invoke-7");
  // The function's invoke id is spent.
  EXPECT_EQ(DeviceType()->GetFunctionsRoot()->FindByInvokeId(u"Invoke-7"), nullptr);

  // A function the DTM has not, a call that is no function call, a function its device type refuses.
  Bstr unknown(u"<FDT><FDTFunctionCall func:functionId=\"70\"/></FDT>");
  Bstr broken(u"<FDT><FDTFunctionCall func:functionId=\"7\"");
  // Both refusals come back as S_OK with VARIANT_FALSE. The first call had left ok true, so the
  // false seen for the unknown id was written by this call.
  for (BSTR text : {static_cast<BSTR>(unknown), static_cast<BSTR>(broken)}) {
    ASSERT_EQ(Dtm()->InvokeFunctionRequest(invokeId, text, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
  }
  // From here on the device type declines to prepare a function, so even the known id 7 with a
  // well-formed call is refused, again with S_OK and VARIANT_FALSE.
  core_test::CoreScript().prepareFunction = false;
  ASSERT_EQ(Dtm()->InvokeFunctionRequest(invokeId, call, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(Dtm()->InvokeFunctionRequest(invokeId, call, nullptr), E_POINTER);
}

// StartApplication ties the invoke id to function 7, and ExitApplication finds the function again
// by that id. The first exit uses the id up, so the second, with the same id, still returns S_OK
// but answers false.
TEST_F(Documents, AnApplicationStartsForItsFunctionAndExitsByItsInvokeId) {
  Drive(6);
  auto application = As<IDtmApplication>();
  VARIANT_BOOL ok = VARIANT_FALSE;
  Bstr invokeId(u"App-1"), title(u"Window"), call(u"<FDT><FDTFunctionCall func:functionId=\"7\"/></FDT>");
  ASSERT_EQ(application->StartApplication(invokeId, call, title, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(application->ExitApplication(invokeId, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(application->ExitApplication(invokeId, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(application->ExitApplication(invokeId, nullptr), E_FAIL);
  const auto& log = core_test::CoreScript().log;
  // The log is searched rather than compared as a whole, because Drive and the other calls may
  // write entries of their own.
  EXPECT_NE(std::find(log.begin(), log.end(), u"Function.StartApplication App-1 Window"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), u"Function.ExitApplication 1"), log.end());
}

// The monitor function, id 8, has a control class; the configuration function, id 7, has none and
// gives an empty text with S_OK. A caller therefore has to look at the text and not only at the
// result code. The ProgId is empty even for the function that has a class.
TEST_F(Documents, TheControlClassOfAUserInterfaceFunctionIsHandedOutEvenEmpty) {
  Drive(5);
  auto information = As<IDtmActiveXInformation>();
  Bstr monitor(u"<FDT><FDTFunctionCall func:functionId=\"8\"/></FDT>");
  Bstr configuration(u"<FDT><FDTFunctionCall func:functionId=\"7\"/></FDT>");
  // One Bstr for each answer, since each is passed as an out parameter once.
  Bstr guid, none, progId;
  ASSERT_EQ(information->GetActiveXGuid(monitor, &guid), S_OK);
  EXPECT_EQ(guid.Text(), core_test::kMonitorControl);
  ASSERT_EQ(information->GetActiveXGuid(configuration, &none), S_OK);
  EXPECT_EQ(none.Text(), u"");
  ASSERT_EQ(information->GetActiveXProgId(monitor, &progId), S_OK);
  EXPECT_EQ(progId.Text(), u"");
  EXPECT_EQ(information->GetActiveXGuid(monitor, nullptr), E_FAIL);
}

TEST_F(Documents, TheDtmParametersDocumentNamesTheDeviceTypeAndTheChannelReferences) {
  // Set after SetUp, which resets the script, and before Drive makes the device type with its
  // channels. Two channels give the references "0" and "1" in the document below.
  core_test::CoreScript().channels = 2;
  Drive(5);
  Bstr document;
  ASSERT_EQ(As<IDtmParameter>()->GetParameters(nullptr, &document), S_OK);
  EXPECT_EQ(document.Text(),
            std::u16string(u"<FDT xmlns=\"x-schema:DtmParametersImplchema.xml\" "
                           u"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" fdt:storageState=\"persistent\" "
                           u"fdt:dataSetState=\"default\">\n") +
                kDeviceTypeElement +
                u"\t<DtmDevice fdt:tag=\"Test Core\">\n"
                u"\t\t<fdt:ChannelReferences>\n"
                u"\t\t\t<fdt:ChannelReference idref=\"0\"/>\n"
                u"\t\t\t<fdt:ChannelReference idref=\"1\"/>\n"
                u"\t\t</fdt:ChannelReferences>\n"
                u"\t</DtmDevice>\n"
                u"</FDT>\n\n");
  EXPECT_EQ(As<IDtmParameter>()->GetParameters(nullptr, nullptr), E_FAIL);

  // The reading side takes it back.
  CDtmParameters read;
  // This asks the DTM for its document anew instead of parsing the text above, so the request, the
  // writing and the reading are covered together.
  ASSERT_TRUE(read.ReadFromDtm(Dtm()));
  EXPECT_EQ(read.GetTag(), u"Test Core");
  EXPECT_EQ(read.GetDeviceType()->GetName(), u"Test Core");
  ASSERT_EQ(read.GetChannelReferences()->GetReferences().size(), 2u);
  // The references keep the order of the document: the second entry is the channel with id "1".
  EXPECT_EQ(read.GetChannelReferences()->GetReferences()[1]->GetIdRef(), u"1");
}

TEST(DtmParametersDocument, WithoutDeviceTypeNothingIsWrittenAndWithoutChannelsDtmDeviceStaysEmpty) {
  CDtmParametersImpl parameters;
  // An invented pointer value that is compared but not dereferenced. A WriteXml that fails must
  // leave the out parameter alone, neither clearing nor replacing it.
  BSTR untouched = reinterpret_cast<BSTR>(0x1);
  EXPECT_FALSE(parameters.WriteXml(&untouched));
  EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x1));
  CDtmDeviceType deviceType;
  // The last argument, the channels, is null: DtmDevice then closes itself and has no
  // ChannelReferences element at all, not an empty one.
  parameters.Set(u"Device", &deviceType, nullptr);
  parameters.m_nStorageState = CDtmParametersImpl::kTransient;
  // 7 is outside the data set states 0 to 3 that the reading side knows. The attribute is still
  // written, with an empty value, and the document counts as a success.
  parameters.m_nDataSetState = 7;
  Bstr document;
  ASSERT_TRUE(parameters.WriteXml(&document));
  EXPECT_EQ(document.Text(),
            u"<FDT xmlns=\"x-schema:DtmParametersImplchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
            u"fdt:storageState=\"transient\" fdt:dataSetState=\"\">\n"
            u"\t<fdt:DtmDeviceType readAccess=\"1\" writeAccess=\"0\">\n"
            u"\t\t<fdt:VersionInformation readAccess=\"1\" writeAccess=\"0\" name=\"Device\"/>\n"
            u"\t\t<fdt:SupportedLanguages>\n"
            u"\t\t\t<fdt:LanguageId languageId=\"1033\"/>\n"
            u"\t\t</fdt:SupportedLanguages>\n"
            u"\t\t<fdt:BusCategories/>\n"
            u"\t</fdt:DtmDeviceType>\n"
            u"\t<DtmDevice fdt:tag=\"Device\"/>\n"
            u"</FDT>\n\n");
}

// Reads small documents with chosen state texts and compares the numbers they become. The fdt
// prefix is used without a namespace declaration, which the parser accepts.
TEST(DtmParametersDocument, TheStatesAreReadWithoutRegardToCase) {
  struct Case {
    const char16_t* storage;
    const char16_t* dataSet;
    LONG storageState;
    LONG dataSetState;
  };
  // The fallbacks differ: a storage text that is not "persistent", be it empty or "other", reads
  // as 1, the same as transient, while an unknown data set text reads as 0, the same as default.
  // So {"other", "unknown"} gives 1 and 0.
  const Case cases[] = {
      {u"persistent", u"default", 0, 0},      {u"PERSISTENT", u"AllDataLoaded", 0, 3},
      {u"transient", u"validModified", 1, 1}, {u"", u"INVALIDMODIFIED", 1, 2},
      {u"other", u"unknown", 1, 0},
  };
  for (const Case& c : cases) {
    CDtmParameters read;
    const std::u16string text = std::u16string(u"<FDT fdt:storageState=\"") + c.storage + u"\" fdt:dataSetState=\"" +
                                c.dataSet + u"\"><DtmDevice fdt:tag=\"Tag\"/></FDT>";
    ASSERT_TRUE(ParseXmlFromText(text.c_str(), &read));
    EXPECT_EQ(read.GetStorageState(), c.storageState);
    EXPECT_EQ(read.GetDataSetState(), c.dataSetState);
    EXPECT_EQ(read.GetTag(), u"Tag");
  }
  // A missing attribute is not an empty one: without storageState the value stays 0, whereas the
  // empty text above gave 1. The tag likewise falls back to "Device" when there is no DtmDevice
  // element.
  CDtmParameters absent;
  ASSERT_TRUE(ParseXmlFromText(u"<FDT/>", &absent));
  EXPECT_EQ(absent.GetStorageState(), 0);
  EXPECT_EQ(absent.GetTag(), u"Device");
}

// Takes the channel of a DTM in state 5 and asks it, through two interfaces, for its parameters
// and its protocols. The parameters are given for one protocol, named by its bus category.
TEST_F(Documents, TheChannelsParameterAndProtocolDocumentsAndTheirRefusedChange) {
  Drive(5);
  CComPtr<IFdtChannel> channel;
  ASSERT_TRUE(Channel()->QueryChannelInterface(&channel));
  Bstr protocol(kBusCategorySerialV2), other(u"other"), parameters, none;
  ASSERT_EQ(channel->GetChannelParameters(nullptr, protocol, &parameters), S_OK);
  EXPECT_EQ(parameters.Text(),
            u"<FDT xmlns=\"x-schema:FDTKorvelChannelParameterSchema.xml\" "
            u"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\n"
            u"\t<FDTChannelType>\n"
            u"\t\t<fdt:VersionInformation name=\"CH0\" vendor=\"Korvel\" version=\"1.0.0.0\" descriptor=\"Test "
            u"channel\"/>\n"
            u"\t</FDTChannelType>\n"
            u"\t<FDTChannel fdt:id=\"0\" fdt:tag=\"CH0\" description=\"Test channel\" internal=\"False\" "
            u"maxNbOfChilds=\"1\"/>\n"
            u"</FDT>\n\n");
  // A protocol the channel does not have fails the call itself, unlike the refused change below,
  // which returns S_OK with a false answer.
  EXPECT_EQ(channel->GetChannelParameters(nullptr, other, &none), E_FAIL);
  EXPECT_EQ(channel->GetChannelParameters(nullptr, protocol, nullptr), E_FAIL);
  // Starts as true, so that the false checked below must come from the call. Even the channel's
  // own unchanged document is refused as a change.
  VARIANT_BOOL answer = VARIANT_TRUE;
  ASSERT_EQ(channel->SetChannelParameters(nullptr, protocol, parameters, &answer), S_OK);
  EXPECT_EQ(answer, VARIANT_FALSE);
  EXPECT_EQ(channel->SetChannelParameters(nullptr, protocol, parameters, nullptr), E_FAIL);

  CComPtr<IFdtCommunication> communication;
  // The communication interface comes from the channel by QueryInterface; the two are faces of the
  // same channel.
  ASSERT_EQ(channel->QueryInterface(IID_IFdtCommunication, reinterpret_cast<void**>(&communication)), S_OK);
  Bstr protocols;
  ASSERT_EQ(communication->GetSupportedProtocols(&protocols), S_OK);
  EXPECT_EQ(protocols.Text(),
            u"<FDT xmlns=\"x-schema:DTMProtocolsSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\n"
            u"\t<fdt:BusCategories>\n"
            u"\t\t<fdt:BusCategory busCategory=\"3f6d2b18-9c4e-4e07-a51b-62d80e9347c6\" "
            u"busCategoryName=\"KORVEL SERIAL V2\"/>\n"
            u"\t</fdt:BusCategories>\n"
            u"</FDT>\n\n");
  // A protocol without bus category writes no document.
  Channel()->AddProtocol(new CFdtChannelProtocolImpl(nullptr, new CFdtChannelParametersImpl()), false);
  // The protocol added just before spoils the whole answer, although the first protocol still has
  // its bus category. The document is written completely or not at all.
  EXPECT_EQ(communication->GetSupportedProtocols(&none), E_FAIL);
  for (int unused = 1; unused <= 4; ++unused)
    EXPECT_EQ(communication->UnusedCommunication6(nullptr, nullptr), E_NOTIMPL);
}

TEST(FdtChannel, AChannelWithoutProtocolsHasNoPathAndAnEmptyReference) {
  CFdtChannelImpl channel;
  channel.SetSystemTag(u"Tag");
  // A preset text, to show that a failed GetChannelPath leaves its argument as it was.
  CStdStr<WCHAR> path = u"unchanged";
  EXPECT_FALSE(channel.GetChannelPath(path));
  EXPECT_EQ(path, u"unchanged");
  XML_PARSER document;
  document.Clear();
  // The reference is written as a child of the current element, so the document needs a parent
  // element first.
  document.InsertChildElement(u"Refs");
  // Writing succeeds without a protocol too: the element appears with an empty idref. Only a null
  // document, checked below, is answered with false.
  ASSERT_TRUE(channel.WriteChannelReference(&document));
  CStdStr<WCHAR> text;
  document.GetXmlText(text);
  EXPECT_EQ(text, u"<Refs>\n\t<fdt:ChannelReference idref=\"\"/>\n</Refs>\n\n");
  EXPECT_FALSE(channel.WriteChannelReference(nullptr));
  // The index of a load is not looked at: the parameters are read where the reader stands.
  EXPECT_TRUE(channel.Load(nullptr, 5) == false);
}

// --- help ---------------------------------------------------------------------------------------------------

TEST_F(Documents, HelpRequestsCarryTheDeviceTypesTextsAndTheInternalMark) {
  Drive(5);
  // The id 0x1234 shows up as 4660 in the record, and the two empty texts are replaced by the
  // device type's name and descriptor. Of the numbers, 1 2 and 3 4 appear with the internal mark
  // between them, here 0; the final 5 and 6 are not in the record.
  ASSERT_EQ(DeviceType()->ShowHelp(0x1234, u"", u"", 1, 2, 3, 4, 5, 6), 1);
  // Texts that are not empty pass unchanged, as "Own" and "Text" do here.
  ASSERT_EQ(DeviceType()->ShowHelpTopic(7, u"Own", u"Text", 1, 2, 3, 4, 5), 1);
  core_tests::Variant internal = core_tests::Variant::Text(u"Internal");
  // Setting the private parameter Identifier to "Internal" turns the mark on: the third record
  // reads 0 0 1 0 0, with the 1 in the middle.
  ASSERT_TRUE(DeviceType()->SetPrivateParameter(u"Identifier", internal.Get()));
  ASSERT_EQ(DeviceType()->ShowHelp(1, u"a", u"b", 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(project_.Calls(u"ShowHelp"),
            (std::vector<std::u16string>{u"ShowHelp 4660 [Test Core] [Core test device] 1 2 0 3 4",
                                         u"ShowHelpTopic 7 [Own] [Text] 1 2 0 3 4", u"ShowHelp 1 [a] [b] 0 0 1 0 0"}));
  // The help interface is withheld from the project, and a new DTM is then made so that it meets
  // the frame in that condition from its Environment on. The request is then answered with 0
  // instead of 1.
  project_.Withhold(IID_IHelp);
  TearDown();
  SetUp();
  Drive(5);
  EXPECT_EQ(DeviceType()->ShowHelp(1, u"", u"", 0, 0, 0, 0, 0, 0), 0);
}

// Sets private parameters through the COM interface and follows what the frame hears of them. The
// unknown name fails and is not reported, so one single call for Rate is expected.
TEST_F(Documents, APrivateParameterChangeIsReportedToTheFrameUnlessItHasNoEntry) {
  Drive(5);
  project_.ClearCalls();
  auto parameters = As<IPrivateDtmParameter>();
  Bstr rate(u"Rate"), unknown(u"Unknown"), channelName(u"Name");
  core_tests::Variant value = core_tests::Variant::I4(250);
  ASSERT_EQ(parameters->SetPrivateParameter(rate, value.Get()), S_OK);
  EXPECT_EQ(parameters->SetPrivateParameter(unknown, value.Get()), E_FAIL);
  EXPECT_EQ(project_.Calls(u"OnPrivateParameterChanged"),
            std::vector<std::u16string>{u"OnPrivateParameterChanged Dtm1 Rate I4:250"});
  core_tests::Variant read;
  ASSERT_EQ(parameters->GetPrivateParameter(rate, &read), S_OK);
  EXPECT_EQ(read.Record(), u"I4:250");
  // A value the parameter cannot keep (a bare VT_VARIANT, which no copy takes) is refused and still reported,
  // the old value kept.
  project_.ClearCalls();
  // A plain VARIANT without an owner, because it holds nothing that would need freeing. VT_VARIANT
  // has the number 12, which is why the record below reads VT12.
  VARIANT refused;
  VariantInit(&refused);
  refused.vt = VT_VARIANT;
  EXPECT_EQ(parameters->SetPrivateParameter(rate, refused), E_FAIL);
  EXPECT_EQ(project_.Calls(u"OnPrivateParameterChanged"),
            std::vector<std::u16string>{u"OnPrivateParameterChanged Dtm1 Rate VT12"});
  // The variable still holds an I4, which owns no memory, so handing it over again as an out
  // parameter loses nothing.
  ASSERT_EQ(parameters->GetPrivateParameter(rate, &read), S_OK);
  EXPECT_EQ(read.Record(), u"I4:250");
  EXPECT_EQ(parameters->GetPrivateParameter(unknown, &read), E_FAIL);
  EXPECT_EQ(parameters->GetPrivateParameter(rate, nullptr), E_FAIL);
}

// --- the topology's answers ------------------------------------------------------------------------------------

TEST_F(Documents, TopologyAnswersWithoutTheirListOrMalformedGoTheirFalsePaths) {
  // State 4 is enough here: the environment has attached the container wrapper, and no device type
  // is needed to ask the topology.
  Drive(4);
  CFdtContainerWrapper* container = Impl()->GetContainer();
  std::u16string deep;
  // Twenty thousand opened elements and none closed: 60000 characters that are both malformed and
  // very deep. Reading them has to end in a plain false and must not exhaust the stack.
  for (int i = 0; i < 20000; ++i) deep += u"<a>";
  const std::u16string answers[] = {u"<FDT/>", u"<FDT><DtmParentList>",      u"", u"not xml",
                                    deep,      u"<FDT><DtmChildList/></FDT>"};
  for (const auto& answer : answers) {
    project_.SetParentAnswer(u"Dtm1", answer);
    // An empty child list is a wrong answer to the question for the parent, but it would be a
    // proper one to the question for the children. For that one text the child question therefore
    // gets the bare root instead.
    project_.SetChildAnswer(u"Dtm1", u"Dtm1/0", answer == u"<FDT><DtmChildList/></FDT>" ? u"<FDT/>" : answer);
    CStdStr<WCHAR> parent = u"kept";
    std::vector<CStdStr<WCHAR>> children{u"kept"};
    EXPECT_FALSE(container->GetParentTag(u"Dtm1", parent));
    EXPECT_EQ(parent, u"kept");
    // Only the result is checked. Unlike the parent text above, the list of children is not
    // promised to stay as it was.
    EXPECT_FALSE(container->GetChildTags(u"Dtm1", u"Dtm1/0", children));
  }
  // A topology that answers in a circle has no root.
  project_.SetParentAnswer(
      u"Dtm1", u"<FDT><DtmParentList><DtmPrimaryParentSystemTag systemTag=\"Dtm1\"/></DtmParentList></FDT>");
  // Dtm1 is named as its own parent here. The check passes if the suspension is refused or if the
  // frame was not asked for a DTM; it fails only if a root was fetched and the suspension
  // succeeded. The walk up the tree must also come to an end for the test to finish.
  EXPECT_FALSE(Impl()->Suspend(false, true) && project_.Calls(u"GetDtmForSystemTag").size() > 0);
  // Now the frame's call itself fails, where before it succeeded with an unusable text. The result
  // is false in the same way.
  project_.Fail(u"GetParentNodes");
  CStdStr<WCHAR> parent;
  EXPECT_FALSE(container->GetParentTag(u"Dtm1", parent));
}

TEST_F(Documents, AnotherDtmsObjectAskedForAgainAndAgainKeepsItsReferences) {
  // The caller releases its reference and gives the frame's back with ReleaseDtm: a DTM that asks for its
  // parent at every private parameter change must not wear the parent's references away.
  Drive(4);
  CFdtContainerWrapper* container = Impl()->GetContainer();
  // Reads the DTM's reference count without changing it. Release returns the count that is left,
  // so an AddRef and Release pair tells the current number, which includes the reference the probe
  // holds. Afterwards both the probe's reference and the frame's are given back, so the next
  // measurement starts from the same place.
  auto references = [container] {
    korvel::com::CComPtr<IDtm> probe;
    if (!container->GetDtm(u"Dtm1", &probe)) return ULONG{0};
    probe.p->AddRef();
    const ULONG count = probe.p->Release();
    probe.Release();
    container->ReleaseDtm(u"Dtm1");
    return count;
  };
  const ULONG before = references();
  // 0 stands for a failed GetDtm in the lambda above. Without this check two failed lookups would
  // compare as equal at the end.
  ASSERT_GT(before, 0u);
  // Five rounds make a small loss visible: if each round gave back one reference too many, the
  // count at the end would be five lower.
  for (int i = 0; i < 5; ++i) {
    korvel::com::CComPtr<IDtm> dtm;
    ASSERT_TRUE(container->GetDtm(u"Dtm1", &dtm));
    // The caller's own reference goes first, then the frame is told; the two are separate and both
    // are needed.
    dtm.Release();
    EXPECT_TRUE(container->ReleaseDtm(u"Dtm1"));
  }
  EXPECT_EQ(references(), before);
}

TEST_F(Documents, ReleasingAnotherDtmsObjectCountsOnlyWhenTheFrameSaysSo) {
  Drive(4);
  CFdtContainerWrapper* container = Impl()->GetContainer();
  korvel::com::CComPtr<IDtm> self;
  ASSERT_TRUE(container->GetDtm(u"Dtm1", &self));
  self.Release();
  // The lookup has worked, but the frame now answers false to the release, and the wrapper has to
  // pass that on rather than report success.
  project_.SetReleaseAnswer(u"Dtm1", false);
  EXPECT_FALSE(container->ReleaseDtm(u"Dtm1"));
  korvel::com::CComPtr<IDtm> nobody;  // an out pointer must be empty
  EXPECT_FALSE(container->GetDtm(u"Nobody", &nobody));
  EXPECT_FALSE(container->GetDtm(u"Dtm1", nullptr));
  project_.Withhold(IID_IFdtTopology);
  // A second wrapper, attached after the topology is withheld. Attaching still succeeds, and a
  // call that needs the topology, such as GetDtm, is answered with false later.
  CFdtContainerWrapper other;
  ASSERT_TRUE(other.Attach(project_.GetContainer()));
  korvel::com::CComPtr<IDtm> unreached;
  EXPECT_FALSE(other.GetDtm(u"Dtm1", &unreached));
  CStdStr<WCHAR> value;
  // An option the frame does not have gives false. Once it is set, the text comes back as stored,
  // with its %s not filled in.
  EXPECT_FALSE(other.GetStringOption(u"Language", u"LanguageFolderFormat", value));
  project_.SetStringOption(u"Language", u"LanguageFolderFormat", u"lang/%s");
  ASSERT_TRUE(other.GetStringOption(u"Language", u"LanguageFolderFormat", value));
  EXPECT_EQ(value, u"lang/%s");
  // The frame of the suite offers no channel or container events.
  EXPECT_FALSE(other.NotifyPrivateContainerEvent(u"Dtm1/0", u"<FDT/>"));
  EXPECT_FALSE(
      other.NotifyChannelPrivateParameterChanged(u"Dtm1", u"Dtm1/0", u"Name", core_tests::Variant::I4(1).Get()));
  EXPECT_FALSE(other.Attach(nullptr));
}

}  // namespace
