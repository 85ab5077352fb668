// A DTM's channels as the frame and the child DTMs reach them: the collection's items, count and
// enumerator; a kept channel object after its DTM is gone; the children of a channel with the protocol
// chosen from a child's bus categories; the addresses the frame assigns; device parameters and the safe
// state passed to ancestors and children through the frame's topology.
#include "CoreTestSupport.h"
#include "dtm/core/ChannelsImpl.h"

using core_tests::Bstr;
using core_tests::CoreDtmTest;
using core_tests::Variant;
using korvel::com::CComPtr;

namespace {

class Channels : public CoreDtmTest {
 protected:
  CComPtr<IFdtChannelCollection> Collection() {
    CComPtr<IFdtChannelCollection> collection;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and is allowed
    // only in functions that return void.
    EXPECT_EQ(As<IDtmChannel>()->GetChannels(&collection), S_OK);
    return collection;
  }
  static std::u16string PathOf(IFdtChannel* channel) {
    Bstr path;
    if (channel == nullptr || channel->GetChannelPath(&path) != S_OK) return u"<none>";
    return path.Text();
  }
  static std::u16string ItemPath(IFdtChannelCollection* collection, VARIANT& index, HRESULT* hr = nullptr) {
    CComPtr<IFdtChannel> channel;
    const HRESULT result = collection->Item(&index, &channel);
    if (hr) *hr = result;
    return PathOf(channel);
  }
};

// Of the channels Dtm1/0, Dtm1/1 and Dtm1/2 the middle one is hidden, so index 2 has to give
// Dtm1/2: hidden channels take up no number.
TEST_F(Channels, ItemTakesAVt4IndexCountedFromOneWithZeroForTheFirst) {
  core_test::CoreScript().channels = 3;
  Drive(5);
  // Channel() counts from 0, unlike the collection's index, so this hides Dtm1/1.
  Channel(1)->SetVisible(false);
  auto collection = Collection();
  LONG count = 0;
  ASSERT_EQ(collection->Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  struct Case {
    VARTYPE type;
    LONG index;
    HRESULT hr;
    const char16_t* path;
  };
  // Index 3 fails although the DTM has three channels, since two are visible. The VT_I2 and
  // VT_BSTR cases carry a number that would be valid as VT_I4, which shows that the index is not
  // converted.
  const Case cases[] = {
      {VT_I4, 1, S_OK, u"Dtm1/0"},     {VT_I4, 0, S_OK, u"Dtm1/0"},    {VT_I4, 2, S_OK, u"Dtm1/2"},
      {VT_I4, 3, E_FAIL, u"<none>"},   {VT_I4, -1, E_FAIL, u"<none>"}, {VT_I2, 1, E_FAIL, u"<none>"},
      {VT_BSTR, 1, E_FAIL, u"<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    VARIANT index;
    VariantInit(&index);
    index.vt = c.type;
    if (c.type == VT_I2) {
      index.iVal = static_cast<SHORT>(c.index);
    } else if (c.type == VT_I4) {
      index.lVal = c.index;
    } else {
      // Belongs to the VARIANT from here on; VariantClear at the end of the round frees it.
      index.bstrVal = SysAllocString(u"1");
    }
    HRESULT hr = S_OK;
    EXPECT_EQ(ItemPath(collection, index, &hr), c.path);
    EXPECT_EQ(hr, c.hr);
    VariantClear(&index);
  }
  VARIANT one;
  VariantInit(&one);
  one.vt = VT_I4;
  one.lVal = 1;
  EXPECT_EQ(collection->Item(&one, nullptr), E_POINTER);
  // With both pointers null the answer is E_POINTER, so the missing output counts before the
  // missing index, which alone gives E_FAIL as checked below.
  EXPECT_EQ(collection->Item(nullptr, nullptr), E_POINTER);
  CComPtr<IFdtChannel> none;
  EXPECT_EQ(collection->Item(nullptr, &none), E_FAIL);
  EXPECT_EQ(collection->Count(nullptr), E_POINTER);
}

TEST_F(Channels, TheEnumeratorListsTheVisibleChannelsAndIsEmptyWithoutAny) {
  core_test::CoreScript().channels = 2;
  Drive(5);
  auto collection = Collection();
  // Both rounds use the same collection object, so the second one also shows that a collection
  // already handed out follows later changes of visibility.
  for (int visible : {2, 0}) {
    SCOPED_TRACE(visible);
    if (visible == 0) {
      Channel(0)->SetVisible(false);
      Channel(1)->SetVisible(false);
    }
    CComPtr<IUnknown> unknown;
    ASSERT_EQ(collection->_NewEnum(&unknown), S_OK);
    ASSERT_TRUE(unknown);
    CComPtr<IEnumVARIANT> enumerator;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&enumerator)), S_OK);
    VARIANT items[3];
    // Starts at a number that neither round expects, so the check below proves that Next wrote the
    // count, also for 0.
    ULONG fetched = 9;
    // Three are asked for and at most two exist, so both rounds end with S_FALSE. The array needs
    // no initialising, since the elements past the fetched count are not touched.
    EXPECT_EQ(enumerator->Next(3, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, static_cast<ULONG>(visible));
    std::vector<std::u16string> paths;
    for (ULONG i = 0; i < fetched; ++i) {
      EXPECT_EQ(items[i].vt, VT_DISPATCH);
      CComPtr<IFdtChannel> channel;
      // QueryInterface adds a reference of its own, so clearing the item afterwards does not end
      // the channel while its path is being collected.
      items[i].pdispVal->QueryInterface(IID_IFdtChannel, reinterpret_cast<void**>(&channel));
      paths.push_back(PathOf(channel));
      VariantClear(&items[i]);
    }
    if (visible == 2) {
      EXPECT_EQ(paths, (std::vector<std::u16string>{u"Dtm1/0", u"Dtm1/1"}));
    }
  }
  EXPECT_EQ(collection->_NewEnum(nullptr), E_POINTER);
}

TEST_F(Channels, AnEmptyCollectionCountsNoChannelAndHasNoItem) {
  core_test::CoreScript().channels = 0;
  Drive(5);
  auto collection = Collection();
  // A start value other than 0 shows that Count writes the 0 itself.
  LONG count = 7;
  ASSERT_EQ(collection->Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  VARIANT one;
  VariantInit(&one);
  one.vt = VT_I4;
  one.lVal = 1;
  HRESULT hr = S_OK;
  ItemPath(collection, one, &hr);
  EXPECT_EQ(hr, E_FAIL);
  CComPtr<IUnknown> enumerator;
  ASSERT_EQ(collection->_NewEnum(&enumerator), S_OK);
  // No channels still means a real enumerator object, not a null pointer, so a client can loop
  // over it without a special case.
  ASSERT_TRUE(enumerator);
}

// COM references outlive the DTM they came from. Each object must then answer with an error
// instead of reaching into the implementation that has ended.
TEST_F(Channels, ObjectsKeptAfterTheirDtmIsGoneAnswerEFail) {
  Drive(5);
  auto collection = Collection();
  VARIANT one;
  VariantInit(&one);
  one.vt = VT_I4;
  one.lVal = 1;
  CComPtr<IFdtChannel> channel;
  ASSERT_EQ(collection->Item(&one, &channel), S_OK);
  // The test framework calls TearDown again after the test body, so the fixture has to bear a
  // second run.
  TearDown();  // the frame lets go of the DTM: its implementation and channels end
  // Makes sure that the DTM has really ended; otherwise the failures expected below would have
  // another cause.
  ASSERT_EQ(core_test::LastDtm(), nullptr);

  Bstr text;
  EXPECT_EQ(channel->GetChannelPath(&text), E_FAIL);
  EXPECT_EQ(channel->GetChannelParameters(nullptr, nullptr, &text), E_FAIL);
  VARIANT_BOOL answer = VARIANT_TRUE;
  EXPECT_EQ(channel->SetChannelParameters(nullptr, nullptr, nullptr, &answer), E_FAIL);
  CComPtr<IFdtCommunication> communication;
  // QueryInterface goes on working without the DTM, as COM requires the set of interfaces of an
  // object to stay the same for its whole life. Only the calls behind them fail.
  ASSERT_EQ(channel->QueryInterface(IID_IFdtCommunication, reinterpret_cast<void**>(&communication)), S_OK);
  EXPECT_EQ(communication->GetSupportedProtocols(&text), E_FAIL);
  // E_NOTIMPL instead of E_FAIL: this method gives its fixed answer whether or not a DTM is there.
  EXPECT_EQ(communication->UnusedCommunication1(nullptr), E_NOTIMPL);
  CComPtr<IFdtChannelSubTopology> topology;
  ASSERT_EQ(channel->QueryInterface(IID_IFdtChannelSubTopology, reinterpret_cast<void**>(&topology)), S_OK);
  EXPECT_EQ(topology->ValidateAddChild(nullptr, &answer), E_FAIL);
  EXPECT_EQ(topology->OnAddChild(nullptr), E_FAIL);
  CComPtr<IFdtChannelScan> scan;
  ASSERT_EQ(channel->QueryInterface(IID_IFdtChannelScan, reinterpret_cast<void**>(&scan)), S_OK);
  EXPECT_EQ(scan->ScanRequest(nullptr, nullptr, &answer), E_FAIL);
  // The output pointer is checked before anything else, so null gives E_POINTER and a usable
  // pointer E_NOTIMPL.
  EXPECT_EQ(scan->UnusedScan2(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(scan->UnusedScan2(nullptr, &text), E_NOTIMPL);
  CComPtr<IPrivateFdtChannel> questions;
  ASSERT_EQ(channel->QueryInterface(IID_IPrivateFdtChannel, reinterpret_cast<void**>(&questions)), S_OK);
  EXPECT_EQ(questions->IsCommunicationChannel(&answer), E_FAIL);
  CComPtr<IPrivateDtmParameter> parameters;
  ASSERT_EQ(channel->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters)), S_OK);
  Variant value;
  EXPECT_EQ(parameters->GetPrivateParameter(nullptr, &value), E_FAIL);
  LONG count = 0;
  EXPECT_EQ(collection->Count(&count), E_FAIL);
  // The index was valid while the DTM lived, so the failure comes from the DTM's absence and not
  // from the argument.
  EXPECT_EQ(collection->Item(&one, &channel), E_FAIL);
  CComPtr<IUnknown> enumerator;
  EXPECT_EQ(collection->_NewEnum(&enumerator), E_FAIL);
}

TEST_F(Channels, TheChannelObjectAnswersItsInterfacesInTheMapsOrder) {
  Drive(5);
  CComPtr<IFdtChannel> channel;
  ASSERT_TRUE(Channel()->QueryChannelInterface(&channel));
  CComPtr<IUnknown> unknown;
  ASSERT_EQ(channel->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // Compares the bare addresses. IUnknown, and IDispatch below, must come out as the very pointer
  // of IFdtChannel, which pins down the interface that answers for them.
  EXPECT_EQ(static_cast<void*>(unknown.p), static_cast<void*>(channel.p));
  CComPtr<IDispatch> dispatch;
  ASSERT_EQ(channel->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  EXPECT_EQ(static_cast<void*>(dispatch.p), static_cast<void*>(channel.p));
  // Starts as true so that the false expected from IsAttached must have been written by the call.
  VARIANT_BOOL answer = VARIANT_TRUE;
  CComPtr<IPrivateFdtChannel> questions;
  ASSERT_EQ(channel->QueryInterface(IID_IPrivateFdtChannel, reinterpret_cast<void**>(&questions)), S_OK);
  ASSERT_EQ(questions->IsAttached(&answer), S_OK);
  EXPECT_EQ(answer, VARIANT_FALSE);
  ASSERT_EQ(questions->QueryChannelFlag(&answer), S_OK);
  EXPECT_EQ(answer, VARIANT_FALSE);
  // A null output gives E_FAIL here, while the collection's methods answer E_POINTER.
  EXPECT_EQ(questions->IsCommunicationChannel(nullptr), E_FAIL);
  CComPtr<IPrivateCommunication> none;
  EXPECT_EQ(channel->QueryInterface(IID_IPrivateCommunication, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
}

// --- children -----------------------------------------------------------------------------------------------

class ChannelChildren : public CoreDtmTest {
 protected:
  // A scripted device DTM under the channel whose DTM parameters document lists these bus categories.
  CComPtr<IUnknown> AddChild(const std::u16string& tag, const std::vector<std::u16string>& categories) {
    auto child = core_tests::CreateTestObject(CLSID_TestDeviceDtm);
    std::u16string document =
        u"<FDT xmlns=\"x-schema:DtmParametersImplchema.xml\"><fdt:DtmDeviceType><fdt:BusCategories>";
    // Tag and categories go into the document unescaped, so they must not contain quotes,
    // ampersands or angle brackets. An empty list gives an empty BusCategories element.
    for (const auto& category : categories) document += u"<fdt:BusCategory busCategory=\"" + category + u"\"/>";
    document += u"</fdt:BusCategories></fdt:DtmDeviceType><DtmDevice fdt:tag=\"" + tag + u"\"/></FDT>";
    fdt_test::SetText(child, u"Parameters", document);
    // The node is named after the tag because OnAddChild gets nothing but the tag, and the child's
    // DTM has to be found through the project.
    project_.AddNode(tag, u"Dtm1", u"Dtm1/0", child);
    return child;
  }
  // The local channel pointer is released on return; the reference held by the topology pointer
  // keeps the object alive.
  CComPtr<IFdtChannelSubTopology> Topology() {
    CComPtr<IFdtChannel> channel;
    Channel()->QueryChannelInterface(&channel);
    CComPtr<IFdtChannelSubTopology> topology;
    channel->QueryInterface(IID_IFdtChannelSubTopology, reinterpret_cast<void**>(&topology));
    return topology;
  }
  void AddSecondProtocol() {
    auto* category = new CBusCategory();
    category->SetBusCategory(u"second-protocol");
    Channel()->AddProtocol(new CFdtChannelProtocolImpl(category, new CFdtChannelParametersImpl()), false);
  }
};

// Foreign shares no category with the channel, Second shares two and Serial one. The protocol is
// therefore chosen by the second child added and must not change with the third.
TEST_F(ChannelChildren, AChildIsListedOnceAndTheFirstMatchingChildChoosesTheProtocol) {
  Drive(6);
  AddSecondProtocol();
  AddChild(u"Foreign", {u"unknown-protocol"});
  // Both known categories would fit. The one listed first by the child wins, although the channel
  // received that protocol later than its serial one.
  AddChild(u"Second", {u"unknown-protocol", u"second-protocol", kBusCategorySerialV2});
  AddChild(u"Serial", {kBusCategorySerialV2});
  auto topology = Topology();
  VARIANT_BOOL answer = VARIANT_FALSE;
  Bstr foreign(u"Foreign"), second(u"Second"), serial(u"Serial");

  ASSERT_EQ(topology->ValidateAddChild(foreign, &answer), S_OK);
  EXPECT_EQ(answer, VARIANT_TRUE);
  ASSERT_EQ(topology->OnAddChild(foreign), S_OK);
  EXPECT_EQ(Channel()->GetCurrentProtocol(), nullptr);  // no category in common
  ASSERT_EQ(topology->OnAddChild(second), S_OK);
  ASSERT_NE(Channel()->GetCurrentProtocol(), nullptr);
  EXPECT_EQ(Channel()->GetCurrentProtocol()->GetBusCategory()->GetBusCategory(), u"second-protocol");
  // The protocol stays until the last child is gone.
  ASSERT_EQ(topology->OnAddChild(serial), S_OK);
  EXPECT_EQ(Channel()->GetCurrentProtocol()->GetBusCategory()->GetBusCategory(), u"second-protocol");
  // Adding the same tag twice fails, while the validating call succeeds and says no through its
  // answer. The list stays at three children.
  EXPECT_EQ(topology->OnAddChild(serial), E_FAIL);
  ASSERT_EQ(topology->ValidateAddChild(serial, &answer), S_OK);
  EXPECT_EQ(answer, VARIANT_FALSE);
  EXPECT_EQ(Channel()->GetChildren().size(), 3u);
  // The first child is the one added first, even though it did not choose the protocol.
  EXPECT_TRUE(Channel()->IsFirstChild(u"Foreign"));

  for (BSTR tag : {static_cast<BSTR>(foreign), static_cast<BSTR>(second), static_cast<BSTR>(serial)}) {
    ASSERT_EQ(topology->ValidateRemoveChild(tag, &answer), S_OK);
    EXPECT_EQ(answer, VARIANT_TRUE);
    ASSERT_EQ(topology->OnRemoveChild(tag), S_OK);
  }
  EXPECT_EQ(Channel()->GetCurrentProtocol(), nullptr);
  // Removing a tag that is no longer listed mirrors the double add: E_FAIL from the action, S_OK
  // with a false answer from the validation.
  EXPECT_EQ(topology->OnRemoveChild(serial), E_FAIL);
  ASSERT_EQ(topology->ValidateRemoveChild(serial, &answer), S_OK);
  EXPECT_EQ(answer, VARIANT_FALSE);
  // The next first child chooses again.
  ASSERT_EQ(topology->OnAddChild(serial), S_OK);
  // Serial was added before without any effect on the protocol. As the only child it now decides,
  // which shows that removing the last child really cleared the choice.
  EXPECT_EQ(Channel()->GetCurrentProtocol()->GetBusCategory()->GetBusCategory(), kBusCategorySerialV2);
  EXPECT_EQ(project_.OutstandingDtms(), 0);
}

// Covers three ways in which a child's categories stay unknown: a document that does not parse, a
// node without a DTM, and a tag without a node. Adding succeeds each time and the child is listed,
// but no protocol is chosen.
TEST_F(ChannelChildren, AChildWhoseDocumentCannotBeReadChoosesNothing) {
  Drive(6);
  auto broken = AddChild(u"Broken", {kBusCategorySerialV2});
  // Replaces the complete document that AddChild stored with one that breaks off inside a tag.
  fdt_test::SetText(broken, u"Parameters", u"<FDT><fdt:DtmDeviceType><fdt:BusCategories");
  auto unreachable = AddChild(u"Away", {kBusCategorySerialV2});
  // The node stays in the project; only its DTM can no longer be had.
  project_.SetDtm(u"Away", nullptr);
  auto topology = Topology();
  Bstr first(u"Broken"), second(u"Away"), nobody(u"Nobody");
  EXPECT_EQ(topology->OnAddChild(first), S_OK);
  EXPECT_EQ(topology->OnAddChild(second), S_OK);
  EXPECT_EQ(topology->OnAddChild(nobody), S_OK);
  EXPECT_EQ(Channel()->GetCurrentProtocol(), nullptr);
  EXPECT_EQ(Channel()->GetChildren().size(), 3u);
}

TEST_F(ChannelChildren, AddressesAreNameValuePairsOfDecimalNumbersSetOnTheChildren) {
  Drive(6);
  auto child = AddChild(u"Child", {});
  auto other = AddChild(u"Other", {});
  CComPtr<IFdtChannel> channel;
  Channel()->QueryChannelInterface(&channel);
  CComPtr<IFdtChannelSubTopology2> addresses;
  ASSERT_EQ(channel->QueryInterface(IID_IFdtChannelSubTopology2, reinterpret_cast<void**>(&addresses)), S_OK);
  // Builds one Device block for each child. The systemTag values are the tags used in AddChild,
  // which is how an address finds its device.
  auto list = [](const std::u16string& childAddress, const std::u16string& otherAddress) {
    return u"<FDT><Devices><Device fdt:systemTag=\"Child\"><BusAddressList><BusAddress fdt:busAddress=\"" +
           childAddress + u"\"/></BusAddressList></Device><Device fdt:systemTag=\"Other\"><BusAddressList>" +
           u"<BusAddress fdt:busAddress=\"" + otherAddress + u"\"/></BusAddressList></Device></Devices></FDT>";
  };
  struct Case {
    const char16_t* childAddress;
    HRESULT hr;
    std::vector<std::u16string> childSets;
  };
  // A semicolon separates pairs and may be missing after the last. A bad pair fails the call but
  // not the pairs after it: "NodeId=abc;Rate=2;" still sets Rate. 4294967296 is 2^32, one more
  // than the largest unsigned 32-bit number.
  const Case cases[] = {
      {u"NodeId=5;", S_OK, {u"SetPrivateParameter NodeId=5"}},
      {u"NodeId=5;Rate=-7", S_OK, {u"SetPrivateParameter NodeId=5", u"SetPrivateParameter Rate=-7"}},
      {u"NodeId=abc;", E_FAIL, {}},
      {u"NodeId=abc;Rate=2;", E_FAIL, {u"SetPrivateParameter Rate=2"}},
      {u"NodeId=4294967296;", E_FAIL, {}},
      {u"NodeId=;", E_FAIL, {}},
      {u"NodeId;", E_FAIL, {}},
      {u"", S_OK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.childAddress, c.childAddress + std::char_traits<char16_t>::length(c.childAddress)));
    // The same two children serve all cases, so lines left from the previous round would otherwise
    // count for this one.
    fdt_test::ClearLog(child);
    fdt_test::ClearLog(other);
    Bstr document(list(c.childAddress, u"NodeId=9;"));
    Bstr copy;
    EXPECT_EQ(addresses->SetChildrenAddresses(document, &copy), c.hr);
    // The document comes back unchanged, also in the cases where the call fails.
    EXPECT_EQ(copy.Text(), document.Text());
    EXPECT_EQ(fdt_test::LogLines(child), c.childSets);
    // A failing device does not stop the others.
    EXPECT_EQ(fdt_test::LogLines(other), std::vector<std::u16string>{u"SetPrivateParameter NodeId=9"});
  }
  CComPtr<IPrivateDtmParameter> childParameters;
  child->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&childParameters));
  Variant value;
  Bstr name(u"NodeId");
  ASSERT_EQ(childParameters->GetPrivateParameter(name, &value), S_OK);
  // The 5 dates from the second case: every later NodeId was rejected, and a rejected text leaves
  // the stored value alone. The record also shows that the number arrives as VT_I4.
  EXPECT_EQ(value.Record(), u"I4:5");

  Bstr broken(u"<FDT><Devices><Device");
  EXPECT_EQ(addresses->SetChildrenAddresses(broken, nullptr), E_FAIL);
  EXPECT_EQ(addresses->SetChildrenAddresses(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(project_.OutstandingDtms(), 0);
}

// --- device parameters and safe state -------------------------------------------------------------------------

class PassingOn : public CoreDtmTest {
 protected:
  // Top -> Middle -> Dtm1 -> (channel Dtm1/0) -> First, Second.
  void SetUp() override {
    CoreDtmTest::SetUp();
    top_ = core_tests::CreateTestObject(CLSID_TestDeviceDtm);
    middle_ = core_tests::CreateTestObject(CLSID_TestDeviceDtm);
    first_ = core_tests::CreateTestObject(CLSID_TestDeviceDtm);
    second_ = core_tests::CreateTestObject(CLSID_TestDeviceDtm);
    project_.AddNode(u"Top", u"", u"", top_);
    project_.AddNode(u"Middle", u"Top", u"Top/0", middle_);
    // Dtm1 is the DTM under test. The nodes above and below it are scripted objects whose logs
    // show what reached them.
    project_.AddNode(u"Dtm1", u"Middle", u"Middle/0", Dtm());
    project_.AddNode(u"First", u"Dtm1", u"Dtm1/0", first_);
    project_.AddNode(u"Second", u"Dtm1", u"Dtm1/0", second_);
    Drive(6);
  }
  HRESULT SetParameter(bool passOn) {
    Bstr name(u"Speed");
    Variant value = Variant::I4(12);
    // The third argument is fixed at VARIANT_TRUE and the fourth asks for passing on; the logs
    // show them as the last two numbers.
    return As<IDeviceParameter>()->SetDeviceParameter(name, value.Get(), VARIANT_TRUE,
                                                      passOn ? VARIANT_TRUE : VARIANT_FALSE);
  }
  CComPtr<IUnknown> top_, middle_, first_, second_;
};

TEST_F(PassingOn, ADeviceParameterGoesToEveryAncestorAndEveryChildBelowTheChannels) {
  ASSERT_EQ(SetParameter(false), S_OK);
  // Without the request to pass it on, the parameter stays with Dtm1.
  EXPECT_TRUE(fdt_test::LogLines(middle_).empty());
  ASSERT_EQ(SetParameter(true), S_OK);
  // The -1 is VARIANT_TRUE from the third argument. The final 0 tells the receivers not to pass
  // the parameter on themselves, as Dtm1 already walks the whole chain; comparing the complete log
  // also proves that each was called just once.
  const std::vector<std::u16string> up{u"SetDeviceParameter Speed=12 -1 0"};
  EXPECT_EQ(fdt_test::LogLines(middle_), up);
  EXPECT_EQ(fdt_test::LogLines(top_), up);
  EXPECT_EQ(fdt_test::LogLines(first_), up);
  EXPECT_EQ(fdt_test::LogLines(second_), up);
  EXPECT_EQ(project_.OutstandingDtms(), 0);

  Bstr name(u"Speed");
  ASSERT_EQ(As<IDeviceParameter>()->RestoreDeviceParameter(name, VARIANT_TRUE), S_OK);
  // Restoring follows the same paths and likewise reaches the others with the flag for passing on
  // switched off.
  EXPECT_EQ(fdt_test::LogLines(top_).back(), u"RestoreDeviceParameter Speed 0");
  EXPECT_EQ(fdt_test::LogLines(second_).back(), u"RestoreDeviceParameter Speed 0");
}

TEST_F(PassingOn, AFailingOrUnreachableAncestorFailsTheCallButTheWalkGoesOn) {
  // An answer of -1 makes the scripted call fail; 1, used further down, makes it succeed again.
  fdt_test::SetAnswer(middle_, u"SetDeviceParameter", -1);
  EXPECT_EQ(SetParameter(true), E_FAIL);
  // Top lies above the failing Middle and is still told, so the failure is remembered until the
  // walk is done.
  EXPECT_EQ(fdt_test::LogLines(top_).size(), 1u);
  EXPECT_TRUE(fdt_test::LogLines(first_).empty());  // the children are not reached after a failure above

  fdt_test::SetAnswer(middle_, u"SetDeviceParameter", 1);
  project_.SetDtm(u"Middle", nullptr);
  EXPECT_EQ(SetParameter(true), E_FAIL);
  // The count rises from 1 to 2 although Middle's DTM cannot be had: the way up does not depend on
  // Middle itself.
  EXPECT_EQ(fdt_test::LogLines(top_).size(), 2u);
  EXPECT_EQ(project_.OutstandingDtms(), 0);

  // A device type that refuses the parameter ends it before anybody else hears of it.
  core_test::CoreScript().setDeviceParameter = false;
  EXPECT_EQ(SetParameter(true), E_FAIL);
  // Still 2, so the refusal came before the walk upwards began.
  EXPECT_EQ(fdt_test::LogLines(top_).size(), 2u);
}

TEST_F(PassingOn, AChildThatFailsOrCannotBeReachedIsPassedOverForTheDeviceParameter) {
  fdt_test::SetAnswer(first_, u"SetDeviceParameter", -1);
  project_.SetDtm(u"Second", nullptr);
  EXPECT_EQ(SetParameter(true), S_OK);  // the channels' answers do not count
  EXPECT_EQ(fdt_test::LogLines(first_).size(), 1u);
  // Asked directly, the channel does report the failing child; the DTM's own call above dropped
  // that answer.
  EXPECT_FALSE(Channel()->SetChildDeviceParameter(true, u"Speed", Variant::I4(1).Get()));
  fdt_test::SetAnswer(first_, u"SetDeviceParameter", 1);
  // Second is still unreachable, yet the result is true: a child that cannot be reached is passed
  // over, and only one that was called and failed counts.
  EXPECT_TRUE(Channel()->SetChildDeviceParameter(true, u"Speed", Variant::I4(1).Get()));
}

TEST_F(PassingOn, TheSafeStateGoesToTheChildrenWhichPassItToTheirOwn) {
  auto safety = As<ISafetyControl>();
  // The second argument decides on passing on, so with VARIANT_FALSE the children hear nothing.
  ASSERT_EQ(safety->GotoSaveState(VARIANT_TRUE, VARIANT_FALSE), S_OK);
  EXPECT_TRUE(fdt_test::LogLines(first_).empty());
  // The 1 is turned into VARIANT_TRUE before it goes on, hence -1 in the logs. The second flag
  // stays set, unlike with device parameters, so that each child serves its own children.
  ASSERT_EQ(safety->GotoSaveState(1, 1), S_OK);  // any value other than 0 counts
  EXPECT_EQ(fdt_test::LogLines(first_), std::vector<std::u16string>{u"GotoSaveState -1 -1"});
  EXPECT_EQ(fdt_test::LogLines(second_), std::vector<std::u16string>{u"GotoSaveState -1 -1"});
  // The safe state goes downwards only.
  EXPECT_TRUE(fdt_test::LogLines(middle_).empty());
  ASSERT_EQ(safety->RestoreState(VARIANT_TRUE), S_OK);
  EXPECT_EQ(fdt_test::LogLines(second_).back(), u"RestoreState -1");

  fdt_test::SetAnswer(first_, u"GotoSaveState", -1);
  EXPECT_EQ(safety->GotoSaveState(VARIANT_FALSE, VARIANT_TRUE), E_FAIL);
  // First fails and so does the call, but Second is still told. Its line shows the two arguments
  // unchanged, 0 for false and -1 for true.
  EXPECT_EQ(fdt_test::LogLines(second_).back(), u"GotoSaveState 0 -1");
  core_test::CoreScript().gotoSafeState = false;
  // The log has to be emptied here, or the earlier lines would hide that the refusal by the device
  // type kept the call from the children.
  fdt_test::ClearLog(second_);
  EXPECT_EQ(safety->GotoSaveState(VARIANT_FALSE, VARIANT_TRUE), E_FAIL);
  EXPECT_TRUE(fdt_test::LogLines(second_).empty());
  EXPECT_EQ(project_.OutstandingDtms(), 0);
}

}  // namespace
