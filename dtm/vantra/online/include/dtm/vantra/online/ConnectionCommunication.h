#pragma once
// The device access of the online parameters, and what the manager needs of its owner and of the
// application adjustment. The DTM core supplies the real ones; every operation of the bases fails.
#include <cstdint>
#include <string>

class CParameterConnectionCommunicationWrapperBase {
 public:
  virtual ~CParameterConnectionCommunicationWrapperBase() = default;
  // The controller's four version words.
  virtual bool GetFirmwareVersion(std::uint16_t&, std::uint16_t&, std::uint16_t&, std::uint16_t&) { return false; }
  // The DTM's online state.
  virtual bool IsOnline() { return false; }
  // One read of the controller's first version word: true when the controller answered.
  virtual bool ProbeDevice() { return false; }
  virtual bool GoOffline() { return false; }
  virtual bool GoOnline() { return false; }
  virtual bool ReadObject(std::uint16_t /*index*/, std::uint8_t /*subIndex*/, std::uint8_t* /*buffer*/,
                          std::uint32_t /*size*/, std::uint32_t& /*sizeRead*/, std::uint32_t* /*errorCode*/) {
    return false;
  }
  virtual bool WriteObject(std::uint16_t /*index*/, std::uint8_t /*subIndex*/, const std::uint8_t* /*data*/,
                           std::uint32_t /*size*/, std::uint32_t& /*sizeWritten*/, std::uint32_t* /*errorCode*/) {
    return false;
  }
  virtual bool GetErrorText(std::uint32_t /*errorCode*/, std::u16string& /*text*/) { return false; }
};

// The device type implementation as the manager sees it.
class CParameterConnectionOwner {
 public:
  virtual ~CParameterConnectionOwner() = default;
  virtual bool IsOnline() = 0;
};

// The DTM's application adjustment as the manager sees it.
class CParameterAdjustmentLink {
 public:
  virtual ~CParameterAdjustmentLink() = default;
  // The version watch switch: offers are declined while it is off.
  virtual void SetVersionWatch(bool on) = 0;
  // True when the words were taken as a new firmware version and an adjustment was started for them.
  virtual bool OfferFirmwareVersion(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3, std::uint16_t w4) = 0;
  // Runs a pending adjustment again when none runs.
  virtual bool RetryAdjustment(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3, std::uint16_t w4) = 0;
};
