#pragma once
// What the communication DTMs' device types and channel collections share: the collection with its COM
// object, and a device type that makes the collection and its one channel (of the DTM's channel class,
// with the DTM's channel data) and defines the private parameter "ActiveLanguage". The DTM's device type
// derives from it and makes its communication model.
#include <memory>

#include "dtm/core/ChannelsImpl.h"
#include "dtm/core/com/ChannelObjects.h"
#include "dtm/core/communication/CommDeviceTypeImpl.h"

namespace korvel::dtm {

template <class CollectionObject>
class CCommChannelsT : public CDtmCommChannelsImpl {
 public:
  bool GetChannelCollection(IFdtChannelCollection** collection) override { return m_Object.Query(collection); }

 private:
  CComFace<CollectionObject, const CDtmChannelsImpl> m_Object{this};
};

// The data of a DTM's one channel: id "0", its tag and description, version "1.0.0.0", one child.
struct CommChannelData {
  const WCHAR* tag;
  const WCHAR* description;
};

template <class Channel, class Channels>
class CCommDeviceTypeT : public CDtmCommDeviceTypeImpl {
 public:
  // The channel collection and the channel, then PostInit.
  explicit CCommDeviceTypeT(const CommChannelData& data) : m_Data(data), m_pOwnChannels(std::make_unique<Channels>()) {
    SetChannels(m_pOwnChannels.get());
    m_pOwnChannels->SetEnvironment(GetSystemTag(), GetContainer());
    CreateConfigurationFunction();
    AddChannel(NewChannel());
    CCommDeviceTypeT::PostInit();
  }
  ~CCommDeviceTypeT() override {
    // The channels use the model: they go first.
    m_pFunctionsRoot.reset();
    m_pOwnChannels.reset();
    m_pModel.reset();
  }

  // The generic private parameters with "ActiveLanguage" (empty text, not kept).
  bool PostInit() override {
    if (!CDtmDeviceTypeImpl::PostInit()) return false;
    AddActiveLanguageParameter();
    return true;
  }
  // The owner sets "Timeout" as a device parameter (and with the flag passes it to its children).
  bool OnChannelTimeoutChanged(std::uint32_t /*handle*/, std::uint32_t timeout, bool flag) override {
    return SetOwnerTimeout(timeout, flag);
  }
  bool CreateChannel(CFdtChannelImpl** channel) override {
    if (channel == nullptr) return false;
    Channel* created = NewChannel();
    created->SetSystemTag(GetSystemTag());
    created->SetContainer(GetContainer());
    *channel = created;
    return true;
  }
  // The first channel; null without.
  Channel* GetOwnChannel() const {
    if (GetChannels() == nullptr || GetChannels()->GetChannels().empty()) return nullptr;
    return static_cast<Channel*>(GetChannels()->GetChannels().front().get());
  }

 protected:
  // Replaces the model by `model`; the channels get the device type.
  bool InstallCommunicationModel(std::unique_ptr<CDtmCommCommunicationModel> model) {
    ReleaseCommunication();
    SetCommunicationModel(std::move(model));
    if (GetChannels() != nullptr) GetChannels()->SetDeviceType(this);
    return true;
  }

 private:
  Channel* NewChannel() const {
    auto* channel = new Channel();
    channel->SetChannelData(u"0", m_Data.tag, m_Data.description, u"1.0.0.0", 1, 0);
    return channel;
  }

  CommChannelData m_Data;
  std::unique_ptr<Channels> m_pOwnChannels;
};

}  // namespace korvel::dtm
