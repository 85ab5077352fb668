#include "comm/device_gateways/GatewayDCStoKorvelSerialV2.h"

#include <algorithm>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerManagerBase.h"

using namespace korvel::comm;

CGatewayDCStoKorvelSerialV2::CGatewayDCStoKorvelSerialV2() { CreateProtocolCommands(); }

CGatewayDCStoKorvelSerialV2::~CGatewayDCStoKorvelSerialV2() {
  // The prepared commands go before the base members.
  m_pAbort.reset();
  m_pRequest.reset();
}

bool CGatewayDCStoKorvelSerialV2::AcceptSerialV2Command(CCommandRoot* command, void* target,
                                                        CLayerManagerBase** manager) const {
  if (!AcceptCommand(command, target, manager)) return false;
  return *manager != nullptr || (command->GetCommandId() & 0xFFFF) == 0x16;
}

bool CGatewayDCStoKorvelSerialV2::CreateProtocolCommands() {
  m_pRequest.reset();
  m_pAbort.reset();
  auto request = std::make_unique<CCommand_PS_KorvelSerialV2>();
  auto abort = std::make_unique<CCommand_PS_KorvelSerialV2>();
  if (!request->DefineCommand(kCmdSerialV2Protocol) || !abort->DefineCommand(kCmdSerialV2AbortProtocol)) return false;
  // The abort only ends a transfer the journal already shows.
  abort->SetJournaling(false);
  m_pRequest = std::move(request);
  m_pAbort = std::move(abort);
  return true;
}

bool CGatewayDCStoKorvelSerialV2::CopyLayerParameters(CCommandRoot* command) {
  if (command == nullptr || command->GetLayerParameterStack() == nullptr) return false;
  CLayerParameterStack copy(*command->GetLayerParameterStack());
  // The device layer's own settings stay with the device layer.
  CLayerParameterSet ownSet;
  copy.PopLayerSet(&ownSet, static_cast<std::int32_t>(kLayerDevice));
  for (CCommand_PS_KorvelSerialV2* prepared : {m_pRequest.get(), m_pAbort.get()}) {
    if (prepared != nullptr) prepared->SetLayerParameterStack(copy);
  }
  return true;
}

bool CGatewayDCStoKorvelSerialV2::SendSerialV2Request(CLayerManagerBase* manager, std::uint32_t handle,
                                                      std::int32_t transactionHandle, BYTE opCode,
                                                      const std::vector<BYTE>& data, BYTE keepLock,
                                                      std::vector<BYTE>* answer, CErrorInfo* error) {
  if (m_pRequest == nullptr || manager == nullptr || answer == nullptr) return false;
  if (data.size() > kSerialV2MaxRequestData) {
    answer->clear();
    return RaiseError(error, kErrorBadParameter);
  }
  CCommand_PS_KorvelSerialV2& request = *m_pRequest;
  request.ClearStatus();
  const std::size_t expected = answer->size();
  SetReturnBytes(request, kV2Data, *answer);
  Set(request, kV2OpCode, opCode);
  Set<BYTE>(request, kV2Len, 0);
  SetBytes(request, kV2Data, data);
  Set<WORD>(request, kV2Crc, 0);
  Set(request, kV2KeepLock, keepLock);

  const bool result = manager->ExecuteCommand(&request, handle, transactionHandle);

  const std::span<const BYTE> answered = GetReturnBytes(request, kV2Data);
  std::vector<BYTE> returned(answered.begin(), answered.end());
  if (expected != 0 && returned.size() > expected) returned.resize(expected);
  *answer = std::move(returned);
  if (error != nullptr) {
    if (!request.GetErrorInfo(error)) error->Reset();
  }
  return result;
}

void CGatewayDCStoKorvelSerialV2::ExecuteOnProtocolStack(CLayerManagerBase* manager, std::uint32_t handle,
                                                         std::int32_t transactionHandle) {
  if (m_pAbort == nullptr || manager == nullptr) return;
  m_pAbort->ClearStatus();
  manager->ExecuteCommand(m_pAbort.get(), handle, transactionHandle);
}

void CGatewayDCStoKorvelSerialV2::EndTransfer(CCommandLock& lock, CLayerManagerBase* manager, std::uint32_t handle,
                                              std::int32_t transactionHandle) {
  ExecuteOnProtocolStack(manager, handle, transactionHandle);
  lock.Keep(false);
}

bool CGatewayDCStoKorvelSerialV2::AbortSegmentedTransfer(CCommandRoot*, CLayerManagerBase* manager,
                                                         std::uint32_t handle, std::int32_t transactionHandle) {
  // Another thread's transfer is not cut short: its holder runs the same abort command at its end.
  CCommandLock lock(*this);
  if (!lock.Take()) return false;
  bool result = false;
  if (m_pAbort != nullptr && manager != nullptr) {
    m_pAbort->ClearStatus();
    result = manager->ExecuteCommand(m_pAbort.get(), handle, transactionHandle);
  }
  return result;
}

bool CGatewayDCStoKorvelSerialV2::Request(CLayerManagerBase* manager, std::uint32_t handle,
                                          std::int32_t transactionHandle, BYTE opCode, const std::vector<BYTE>& data,
                                          BYTE keepLock, std::uint32_t minSize, std::uint32_t maxSize,
                                          std::uint32_t fieldsSize, Exchange& exchange, std::uint32_t preset) {
  exchange.answer.assign(preset, 0);
  exchange.error.Reset();
  exchange.answered = false;
  if (!SendSerialV2Request(manager, handle, transactionHandle, opCode, data, keepLock, &exchange.answer,
                           &exchange.error)) {
    exchange.answer.clear();
    return false;
  }
  if (exchange.answer.size() < minSize || exchange.answer.size() > maxSize) {
    exchange.answer.clear();
    return RaiseError(&exchange.error, kErrorSerialV2BadSizeReceived);
  }
  exchange.answered = true;
  if (exchange.answer.size() < fieldsSize) return false;
  const std::uint32_t code = ReadLittleEndian(exchange.answer, 0, 4);
  if (code != 0) {
    exchange.error.SetErrorCode(code);
    return false;
  }
  return true;
}

std::vector<BYTE> CGatewayDCStoKorvelSerialV2::Exchange::Octets(std::size_t offset, std::size_t count,
                                                                bool fixed) const {
  std::vector<BYTE> bytes;
  if (offset < answer.size()) {
    const std::size_t available = std::min(count, answer.size() - offset);
    bytes.assign(answer.begin() + static_cast<std::ptrdiff_t>(offset),
                 answer.begin() + static_cast<std::ptrdiff_t>(offset + available));
  }
  if (fixed) bytes.resize(count, 0);
  return bytes;
}

bool CGatewayDCStoKorvelSerialV2::Run(const Step& step, BYTE keepLock, CLayerManagerBase* manager, std::uint32_t handle,
                                      std::int32_t transactionHandle, Exchange& exchange) {
  if (step.refusal != 0) {
    exchange = Exchange{};
    return RaiseError(&exchange.error, step.refusal);
  }
  return Request(manager, handle, transactionHandle, step.opCode, step.data, keepLock, step.minSize, step.maxSize,
                 step.fieldsSize, exchange, step.preset);
}

bool CGatewayDCStoKorvelSerialV2::PlainRequest(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                               std::int32_t transactionHandle, const Step& step,
                                               const Returns& returns) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  Exchange exchange;
  const bool result = Run(step, 0, manager, handle, transactionHandle, exchange);
  command->SetStatus(result, &exchange.error);
  if (returns) returns(*command, exchange);
  return result;
}

bool CGatewayDCStoKorvelSerialV2::InitiateTransfer(CCommandRoot* command, CLayerManagerBase* manager,
                                                   std::uint32_t handle, std::int32_t transactionHandle,
                                                   const Step& step, const Returns& returns) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  Exchange exchange;
  const bool result = Run(step, 1, manager, handle, transactionHandle, exchange);
  command->SetStatus(result, &exchange.error);
  if (returns) returns(*command, exchange);
  lock.Keep();
  if (!result) EndTransfer(lock, manager, handle, transactionHandle);
  return result;
}

bool CGatewayDCStoKorvelSerialV2::SegmentStep(CCommandRoot* command, CLayerManagerBase* manager, std::uint32_t handle,
                                              std::int32_t transactionHandle, const Step& step,
                                              const Check& toggleMatches, const Check& isLast, const Returns& returns) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  Exchange exchange;
  bool result = Run(step, 1, manager, handle, transactionHandle, exchange);
  // A toggle is judged on an answer that came whole and without device error; an exchange that failed
  // reports its own error.
  if (result && toggleMatches && !toggleMatches(exchange)) result = RaiseError(&exchange.error, kDeviceToggleError);
  command->SetStatus(result, &exchange.error);
  if (returns) returns(*command, exchange);
  lock.Keep();
  if (!result || (isLast && isLast(exchange))) EndTransfer(lock, manager, handle, transactionHandle);
  return result;
}

namespace {

// Failures of the answer side: the request went out, but no answer (or no whole one) came back.
bool NoAnswerCame(std::uint32_t code) {
  return code == kErrorSerialV2Reading || code == kErrorSerialV2Destuffing || code == kErrorSerialV2BadCrc ||
         code == kErrorSerialV2BadSizeReceived || code == kErrorCommandTimeout;
}

}  // namespace

bool CGatewayDCStoKorvelSerialV2::NetworkManagementRequest(CCommandRoot* command, CLayerManagerBase* manager,
                                                           std::uint32_t handle, std::int32_t transaction, BYTE opCode,
                                                           const std::vector<BYTE>& data, std::uint32_t specifier,
                                                           const CommandReader& parameters) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  std::vector<BYTE> answer;
  CErrorInfo error;
  if (!parameters.Ok()) {
    RaiseError(&error, kErrorBadParameter);
    command->SetStatus(false, &error);
    return false;
  }
  bool result = SendSerialV2Request(manager, handle, transaction, opCode, data, 0, &answer, &error);
  const bool reset = specifier == 0x81 || specifier == 0x82;
  // A node that resets goes away before it answers.
  if (!result && reset && NoAnswerCame(error.GetErrorCode())) result = true;
  command->SetStatus(result, result || !reset ? nullptr : &error);
  return result;
}

std::uint32_t korvel::comm::AppendV2Fields(std::vector<BYTE>& data, const std::array<V2Field, 4>& fields,
                                           CommandReader& in) {
  std::uint32_t last = 0;
  for (const V2Field& field : fields) {
    if (field.width == 0) break;
    switch (field.parameter == kV2ZeroField ? 0 : field.width) {
      case 0: last = 0; break;
      case 1: last = in.Get<BYTE>(field.parameter); break;
      case 2: last = in.Get<WORD>(field.parameter); break;
      default: last = in.Get<DWORD>(field.parameter); break;
    }
    AppendLittleEndian(data, last, field.width);
  }
  return last;
}

bool CGatewayDCStoKorvelSerialV2::RunRequestShape(const V2RequestShape& shape, CCommandRoot* command,
                                                  CLayerManagerBase* manager, std::uint32_t handle,
                                                  std::int32_t transaction) {
  CommandReader in(*command);
  Step step(shape.opCode, shape.minSize, shape.maxSize, shape.fieldsSize);
  const std::uint32_t last = AppendV2Fields(step.data, shape.address, in);
  if (shape.unsupportedIf != kV2NoParameter && in.Get<BOOL>(shape.unsupportedIf) != 0) {
    step.refusal = kErrorFunctionNotSupported;
  }
  std::uint32_t frameLength = 8;  // the frame bytes the answer returns
  const std::size_t start = step.data.size();
  switch (shape.value) {
    case V2Value::None: break;
    case V2Value::Expedited: {
      const std::span<const BYTE> value = in.Bytes(shape.valueParameter);
      const std::uint32_t length = shape.lengthParameter == kV2NoParameter ? static_cast<std::uint32_t>(value.size())
                                                                           : in.Get<DWORD>(shape.lengthParameter);
      // One request carries 4 value bytes; a longer object goes in segments, never cut short.
      if (length > 4) step.refusal = kErrorBadParameter;
      AppendExpeditedValue(step.data, value, length);
      break;
    }
    case V2Value::ObjectLength: AppendLittleEndian(step.data, in.Get<DWORD>(shape.valueParameter), 4); break;
    case V2Value::CanFrame: {
      const std::uint32_t length = in.Get<WORD>(shape.lengthParameter);
      const std::span<const BYTE> data = in.Bytes(shape.valueParameter);
      if (length > 8 || length > data.size()) step.refusal = kErrorBadParameter;
      AppendLittleEndian(step.data, length, 2);
      AppendOctets(step.data, step.refusal == 0 ? data : std::span<const BYTE>{}, length > 8 ? 8 : length);
      step.data.resize(start + 2 + 8, 0);
      break;
    }
    case V2Value::CanLength:
      frameLength = in.Get<WORD>(shape.lengthParameter);
      if (frameLength > 8) step.refusal = kErrorBadParameter;
      AppendLittleEndian(step.data, frameLength, 2);
      step.fieldsSize += frameLength;
      break;
    case V2Value::LssFrame: {
      const std::span<const BYTE> data = in.Bytes(shape.valueParameter);
      AppendOctets(step.data, data, std::min<std::size_t>(data.size(), 8));
      step.data.resize(start + 8, 0);
      break;
    }
  }
  if (shape.transfer == V2Transfer::NetworkManagement) {
    return NetworkManagementRequest(command, manager, handle, transaction, shape.opCode, step.data, last, in);
  }
  step.RequireParameters(in);
  const Returns returns = [&shape, frameLength](CCommandRoot& c, const Exchange& x) {
    SetReturnNumber(c, 0, x.DeviceCode());
    std::uint32_t position = 1;
    switch (shape.answer) {
      case V2Answer::Code: break;
      case V2Answer::Value: SetReturnBytes(c, position++, x.Octets(4, 4, true)); break;
      case V2Answer::Length: SetReturnNumber(c, position++, x.Field(4, 4)); break;
      case V2Answer::Frame: SetReturnBytes(c, position++, x.Octets(4, frameLength, false)); break;
    }
    for (BYTE i = 0; i < shape.constantCount; ++i) SetReturnNumber(c, position++, shape.constants[i]);
  };
  if (shape.transfer == V2Transfer::Initiate) {
    return InitiateTransfer(command, manager, handle, transaction, step, returns);
  }
  return PlainRequest(command, manager, handle, transaction, step, returns);
}

namespace {

// The value of one parameter of the given width (0 for a field of width 0).
std::uint32_t ReadV2Field(CommandReader& in, const V2Field& field) {
  switch (field.width) {
    case 0: return 0;
    case 1: return in.Get<BYTE>(field.parameter);
    case 2: return in.Get<WORD>(field.parameter);
    default: return in.Get<DWORD>(field.parameter);
  }
}

// Whether a control byte marks the last segment.
bool IsLastSegment(const V2SegmentControl& control, std::uint32_t byte) {
  return control.last != 0 ? (byte & control.last) != 0 : (byte & control.more) == 0;
}

}  // namespace

bool CGatewayDCStoKorvelSerialV2::RunSegmentShape(const V2SegmentShape& shape, CCommandRoot* command,
                                                  CLayerManagerBase* manager, std::uint32_t handle,
                                                  std::int32_t transaction) {
  const V2SegmentControl layout = shape.control;
  CommandReader in(*command);
  Step step(shape.opCode, shape.minSize, shape.maxSize, shape.fieldsSize);
  // The control byte as given, or built of the toggle and "more segments" truth values.
  std::uint32_t control = 0;
  if (shape.controlByte.width != 0) {
    control = ReadV2Field(in, shape.controlByte);
  } else {
    if ((ReadV2Field(in, shape.toggle) & 0x01) != 0) control |= layout.toggle;
    if (shape.more.width != 0) control |= (ReadV2Field(in, shape.more) & 0x01) != 0 ? layout.more : layout.last;
  }
  std::uint32_t length = control & layout.length;
  if (shape.length.width != 0) {
    length = ReadV2Field(in, shape.length);
    const std::uint32_t most = layout.length != 0 ? layout.length : 0xFF;
    if (length > most) {
      if (shape.refuseLonger)
        step.refusal = kErrorBadParameter;
      else
        length = most;
    }
    if (shape.controlByte.width == 0) control |= length & layout.length;
  }
  if (layout.length == 0 && shape.write) step.data.push_back(static_cast<BYTE>(length));
  step.data.push_back(static_cast<BYTE>(control));
  if (shape.write) {
    const std::span<const BYTE> data = in.Bytes(shape.data);
    if (length > data.size()) step.refusal = kErrorBadParameter;
    if (step.refusal == 0) AppendOctets(step.data, data, length);
  } else {
    const bool absent = shape.optionalSecond && !in.Has(shape.second.parameter);
    step.data.push_back(static_cast<BYTE>(absent ? 0 : ReadV2Field(in, shape.second)));
  }
  step.RequireParameters(in);

  // The answer: the error code, the length byte (flag layout), the control byte, the data.
  const std::size_t controlAt = layout.length != 0 ? 4 : 5;
  const auto answerControl = [controlAt](const Exchange& x) { return x.Field(controlAt, 1); };
  const auto answerLength = [layout, controlAt](const Exchange& x) {
    return layout.length != 0 ? x.Field(controlAt, 1) & layout.length : x.Field(4, 1);
  };
  return SegmentStep(
      command, manager, handle, transaction, step,
      [&](const Exchange& x) { return ((answerControl(x) ^ control) & layout.toggle) == 0; },
      [&](const Exchange& x) { return IsLastSegment(layout, shape.write ? control : answerControl(x)); },
      [&](CCommandRoot& c, const Exchange& x) {
        const std::vector<BYTE> data = x.Octets(controlAt + 1, answerLength(x), false);
        const auto count = static_cast<std::uint32_t>(data.size());
        std::uint32_t position = 0;
        for (const V2SegmentReturn value : shape.returns) {
          switch (value) {
            case V2SegmentReturn::End: return;
            case V2SegmentReturn::ErrorCode: SetReturnNumber(c, position, x.DeviceCode()); break;
            case V2SegmentReturn::SegmentLength: SetReturnNumber(c, position, answerLength(x)); break;
            case V2SegmentReturn::SegmentControl: SetReturnNumber(c, position, answerControl(x)); break;
            case V2SegmentReturn::Count: SetReturnNumber(c, position, count); break;
            case V2SegmentReturn::More:
              SetReturnNumber(c, position,
                              x.answer.size() > controlAt && !IsLastSegment(layout, answerControl(x)) ? 1 : 0);
              break;
            case V2SegmentReturn::ControlWithCount:
              SetReturnNumber(c, position, (answerControl(x) & ~std::uint32_t{layout.length}) | count);
              break;
            case V2SegmentReturn::Data: SetReturnBytes(c, position, data); break;
          }
          ++position;
        }
      });
}
