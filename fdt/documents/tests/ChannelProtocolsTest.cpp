// A channel's protocols: the supported protocols document, the protocol a child DTM shares with the channel,
// and each protocol's channel parameter document.
#include <gtest/gtest.h>

#include "FdtTestSupport.h"
#include "fdt/documents/ChannelProtocols.h"
#include "fdt/typelib/PrivateInterfaces.h"

namespace {

using fdt_test::ExpectGolden;
using fdt_test::Written;

CBusCategory* Category(const char16_t* protocolId, const char16_t* name) {
  auto category = std::make_unique<CBusCategory>();
  category->SetBusCategory(protocolId);
  category->SetBusCategoryName(name);
  return category.release();
}

constexpr char16_t kProfibus[] = u"a2f0e4c0-6d1b-4c77-9e35-0f1d2c3b4a59";

// A channel that carries the serial protocol V2 (with its parameters) and then PROFIBUS DP (without).
std::unique_ptr<CFdtChannelProtocolsImpl> Channel() {
  auto protocols = std::make_unique<CFdtChannelProtocolsImpl>();
  CBusCategory* serial = Category(kBusCategorySerialV2, kBusCategoryNameSerialV2);
  serial->SetPhysicalLayers({{u"pl-usb", u"USB"}});
  protocols->Add(new CFdtChannelProtocolImpl(serial, new CFdtChannelParametersImpl));
  protocols->Add(new CFdtChannelProtocolImpl(Category(kProfibus, u"PROFIBUS DP"), nullptr));
  return protocols;
}

TEST(ChannelProtocols, SupportedProtocolsDocument) {
  const auto channel = Channel();
  const std::u16string text = Written([&](BSTR* out) { return channel->GetXml(out); });
  ExpectGolden("supported_protocols_channel.xml", text);
  // The frame reads the categories back from "fdt:BusCategories".
  auto parser = std::make_unique<XML_PARSER>();
  ASSERT_TRUE(ParseXmlFromText(text.c_str(), parser.get()));
  parser->GotoRootElement();
  ASSERT_TRUE(parser->GotoChild(u"fdt:BusCategories"));
  CBusCategories read;
  read.ReadXml(parser.get());
  ASSERT_EQ(read.GetCategories().size(), 2u);
  EXPECT_TRUE(read.GetCategories()[1]->HasBusCategory(kProfibus));

  CFdtChannelProtocolsImpl empty;
  ExpectGolden("supported_protocols_empty.xml", Written([&](BSTR* out) { return empty.GetXml(out); }));

  // A protocol without bus category makes the document fail as a whole.
  channel->Add(new CFdtChannelProtocolImpl(nullptr, new CFdtChannelParametersImpl));
  BSTR untouched = reinterpret_cast<BSTR>(0x1);
  EXPECT_FALSE(channel->GetXml(&untouched));
  EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x1));
  EXPECT_FALSE(empty.GetXml(nullptr));
}

TEST(ChannelProtocols, FindsTheProtocolAChildShares) {
  const auto channel = Channel();
  EXPECT_EQ(channel->FindProtocol(kProfibus), channel->GetProtocols()[1].get());
  EXPECT_EQ(channel->FindProtocol(u""), nullptr);
  EXPECT_EQ(channel->FindProtocol(u"other"), nullptr);

  // The child's order decides: PROFIBUS DP before the serial protocol gives PROFIBUS DP.
  std::unique_ptr<CBusCategory> profibus(Category(kProfibus, u"PROFIBUS DP"));
  std::unique_ptr<CBusCategory> serial(Category(kBusCategorySerialV2, u""));
  std::unique_ptr<CBusCategory> unknown(Category(u"unknown", u""));
  CFdtChannelProtocolImpl* common = nullptr;
  std::vector<CBusCategory*> childFirstProfibus = {unknown.get(), profibus.get(), serial.get()};
  ASSERT_TRUE(channel->FindCommonProtocol(&childFirstProfibus, &common));
  EXPECT_EQ(common, channel->GetProtocols()[1].get());
  std::vector<CBusCategory*> childFirstSerial = {serial.get(), profibus.get()};
  ASSERT_TRUE(channel->FindCommonProtocol(&childFirstSerial, &common));
  EXPECT_EQ(common, channel->GetProtocols()[0].get());
  std::vector<CBusCategory*> none = {unknown.get()};
  EXPECT_FALSE(channel->FindCommonProtocol(&none, &common));
  EXPECT_FALSE(channel->FindCommonProtocol(nullptr, &common));

  // A protocol without bus category never matches.
  CFdtChannelProtocolImpl bare(nullptr, nullptr);
  EXPECT_FALSE(bare.MatchesProtocol(kProfibus));
}

TEST(ChannelProtocols, ChannelParameterDocuments) {
  CFdtChannelParametersImpl fresh;
  ExpectGolden("channel_parameters_new.xml", Written([&](BSTR* out) { return fresh.GetText(u"", out); }));
  EXPECT_FALSE(fresh.GetText(u"", nullptr));

  const auto channel = Channel();
  EXPECT_TRUE(channel->ApplySettings(u"0", u"USB", u"USB Protocols", u"1.0.0.0", 1, 0));
  const std::u16string usb = Written([&](BSTR* out) { return channel->GetParameters(u"", kBusCategorySerialV2, out); });
  ExpectGolden("channel_parameters_usb.xml", usb);
  EXPECT_EQ(channel->GetProtocols()[0]->GetParameters()->GetId(), u"0");

  BSTR out = nullptr;
  EXPECT_FALSE(channel->GetParameters(u"", kProfibus, &out));  // no channel parameters
  EXPECT_FALSE(channel->GetParameters(u"", u"unknown", &out));
  EXPECT_EQ(out, nullptr);
  // The parameters refuse every change.
  EXPECT_FALSE(channel->SetParameters(usb, kBusCategorySerialV2));
  EXPECT_FALSE(channel->SetParameters(usb, kProfibus));

  CFdtChannelProtocolImpl bare(Category(kProfibus, u""), nullptr);
  EXPECT_FALSE(bare.ForwardFirst(u"", &out));
  EXPECT_FALSE(bare.ForwardSecond(u""));
  EXPECT_FALSE(bare.ApplySettings(u"0", u"t", u"d", u"v", 1, 0));
}

}  // namespace
