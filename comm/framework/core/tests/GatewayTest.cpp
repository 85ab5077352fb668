// Gateways: the lock that serialises commands, kept across a sequence of commands, and the settings.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/Gateway.h"

namespace {

using namespace korvel::comm;

// A gateway whose commands follow the pattern of every command implementation: take the lock unless
// this thread kept it, work, set the status, and release the lock unless the command asks to keep it.
class SequenceGateway : public CGateway {
 public:
  SequenceGateway() { SetIdentity(2, u"GatewayTest"); }
  bool ExecuteCommand(CCommandRoot* command, void*, void*, std::int32_t) override {
    CCommandLock lock(*this);
    if (IsLocked()) {
      if (!lock.Take()) return false;
    } else if (!lock.Begin(command)) {
      return false;
    }
    {
      std::lock_guard<std::mutex> guard(mutex);
      order.push_back(command->GetName());
    }
    command->SetStatus(true, nullptr);
    lock.Keep(Get<BOOL>(*command, 0).value_or(0) != 0);
    return true;
  }
  bool CopyLayerParameters(CCommandRoot*) override {
    ++copies;
    return true;
  }

  std::mutex mutex;
  std::vector<std::u16string> order;
  int copies = 0;
};

void Define(CCommandRoot& command, const char16_t* name, bool keepLock, CGateway& gateway) {
  command.SetCommand(name, kLayerProtocolStack, 1);
  command.AddParameter(0, u"KeepLock", kTypeBool);
  const BOOL keep = keepLock ? 1 : 0;
  command.SetParameterData(0, &keep, sizeof keep);
  command.SetGateway(&gateway);
}

TEST(Gateway, LockKeptAcrossCommandsByOneThreadWhileAnotherWaits) {
  SequenceGateway gateway;
  CCommandRoot first, second, other;
  Define(first, u"A1", true, gateway);
  Define(second, u"A2", false, gateway);
  Define(other, u"B", false, gateway);

  EXPECT_EQ(first.Execute(nullptr, nullptr, 0), 1);
  EXPECT_TRUE(first.GetKeepLock());
  EXPECT_EQ(first.GetStatus(), kStatusSuccessful);

  std::mutex mutex;
  std::condition_variable started;
  bool otherStarted = false;
  std::thread thread([&] {
    {
      std::lock_guard<std::mutex> guard(mutex);
      otherStarted = true;
    }
    started.notify_all();
    EXPECT_EQ(other.Execute(nullptr, nullptr, 0), 1);  // waits until the first thread lets go
    EXPECT_FALSE(other.GetKeepLock());
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(started.wait_for(lock, std::chrono::seconds(10), [&] { return otherStarted; }));
  }
  {
    std::lock_guard<std::mutex> guard(gateway.mutex);
    EXPECT_EQ(gateway.order, (std::vector<std::u16string>{u"A1"}));
  }
  EXPECT_EQ(second.Execute(nullptr, nullptr, 0), 1);
  EXPECT_FALSE(second.GetKeepLock());
  thread.join();
  EXPECT_EQ(gateway.order, (std::vector<std::u16string>{u"A1", u"A2", u"B"}));
  EXPECT_EQ(gateway.copies, 2);  // A2 ran under the kept lock without taking it again
}

TEST(Gateway, ExecuteWithoutGatewayDoesNothing) {
  CCommandRoot command;
  command.SetCommand(u"C", kLayerInterface, 1);
  EXPECT_EQ(command.Execute(nullptr, nullptr, 1), 0);
  EXPECT_EQ(command.GetStatus(), kStatusIdle);
}

// The lock primitives themselves: taken twice, given back without a hold.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wthread-safety-analysis"
#endif
TEST(Gateway, LockRules) {
  CGateway gateway;
  CStdStr<WCHAR> name;
  EXPECT_FALSE(gateway.GetLockName(name));
  EXPECT_EQ(name, u"Gateway");
  EXPECT_TRUE(gateway.Lock());
  EXPECT_TRUE(gateway.Lock());
  EXPECT_TRUE(gateway.Unlock());  // one Unlock releases however many Lock calls
  EXPECT_FALSE(gateway.IsLocked());
  EXPECT_FALSE(gateway.Unlock());

  CCommandRoot command;
  EXPECT_FALSE(gateway.ResumeCommand(&command));
  EXPECT_FALSE(gateway.BeginCommand(nullptr));
  EXPECT_TRUE(gateway.BeginCommand(&command));
  EXPECT_TRUE(gateway.ResumeCommand(&command));
  gateway.Unlock();

  CZubCriticalSectionEx* lock = gateway.GetLockObject();
  EXPECT_FALSE(gateway.InitLock());
  EXPECT_EQ(gateway.GetLockObject(), lock);
  gateway.SetLockMode(1);
  EXPECT_EQ(lock->m_bMode, 1);
  EXPECT_TRUE(gateway.DeleteLock());
  EXPECT_FALSE(gateway.Lock());
  EXPECT_FALSE(gateway.DeleteLock());

  gateway.SetIdentity(2, u"GatewayCANopenToI");
  EXPECT_TRUE(gateway.GetLockName(name));
  EXPECT_EQ(name, u"GatewayCANopenToI");
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// A command's hold: Begin takes the lock (at once for a thread that kept it) and copies the layer
// parameters, Resume goes on only under a lock the thread holds, and the hold gives the lock back at its
// end unless the command kept it; ReleaseKept ends a kept lock from outside a command.
TEST(CommandLock, BeginResumeAndKeep) {
  SequenceGateway gateway;
  CCommandRoot command;
  {
    CCommandLock lock(gateway);
    EXPECT_FALSE(lock.Resume(&command)) << "nothing to resume";
  }
  {
    CCommandLock lock(gateway);
    EXPECT_FALSE(lock.Begin(nullptr));
  }
  EXPECT_FALSE(gateway.IsLocked());
  {
    CCommandLock lock(gateway);
    ASSERT_TRUE(lock.Begin(&command));
    EXPECT_TRUE(gateway.IsLocked());
    EXPECT_EQ(gateway.copies, 1);
  }
  EXPECT_FALSE(gateway.IsLocked()) << "given back at the end of the command";
  {
    CCommandLock lock(gateway);
    ASSERT_TRUE(lock.Begin(&command));
    lock.Keep();
    EXPECT_TRUE(lock.IsKept());
  }
  EXPECT_TRUE(gateway.IsLocked()) << "kept for the next command";
  bool otherGotIn = true;
  std::thread([&] {
    CCommandLock lock(gateway);
    otherGotIn = lock.Resume(&command);
  }).join();
  EXPECT_FALSE(otherGotIn) << "another thread resumes no transfer of its own";
  {
    CCommandLock lock(gateway);
    ASSERT_TRUE(lock.Resume(&command));
    EXPECT_EQ(gateway.copies, 3);
    lock.Keep();
    lock.Keep(false);
  }
  EXPECT_FALSE(gateway.IsLocked()) << "the last step gives it back";
  {
    CCommandLock lock(gateway);
    ASSERT_TRUE(lock.Take());
    lock.Keep();
  }
  EXPECT_TRUE(gateway.ReleaseKept());
  EXPECT_FALSE(gateway.ReleaseKept());
  EXPECT_FALSE(gateway.IsLocked());
}

TEST(Gateway, SettingsReportBadParameter) {
  CGateway gateway;
  const DWORD rate = 1000000;
  EXPECT_TRUE(gateway.AddParameter(u"Baudrate", &rate, sizeof rate, kTypeUInt32));
  CErrorInfo error;
  EXPECT_FALSE(gateway.SetParameterData(u"Missing", &rate, sizeof rate, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorBadParameter);
  EXPECT_EQ(error.GetErrorText(), u"Bad Parameter");
  DWORD read = 0;
  EXPECT_FALSE(gateway.GetParameterData(u"Baudrate", &read, sizeof read, nullptr));  // no value yet
  EXPECT_TRUE(gateway.SetParameterData(u"Baudrate", &rate, sizeof rate, &error));
  EXPECT_TRUE(gateway.GetParameterData(u"baudrate", &read, sizeof read, nullptr));
  EXPECT_EQ(read, rate);
  WORD small = 0;
  EXPECT_FALSE(gateway.GetParameterData(u"Baudrate", &small, sizeof small, nullptr));
}

// An error of `code` from a producer of `layer` named `producerName`.
CErrorInfo ProducedError(std::int32_t layer, const char16_t* producerName, std::uint32_t code) {
  CErrorProducer producer;
  producer.Init(layer, producerName);
  CErrorInfo error;
  error.SetError(code, &producer);
  return error;
}

TEST(Command, StatusCarriesACopyOfTheErrorNamedAfterTheCommand) {
  CCommandRoot command;
  command.SetCommand(u"ReadObject", kLayerDevice, 0x10001);
  const CErrorInfo error = ProducedError(3, u"GatewayVantraToSerialV2", 0x0F00FFF5);
  command.SetStatus(false, &error);
  EXPECT_EQ(command.GetStatus(), kStatusFailed);
  EXPECT_TRUE(error.GetProducer()->GetCommandName().empty());
  CErrorInfo out;
  EXPECT_TRUE(command.GetErrorInfo(&out));
  EXPECT_EQ(out.GetErrorCode(), 0x0F00FFF5u);
  EXPECT_EQ(out.GetProducer()->GetCommandName(), u"ReadObject");
  command.ClearStatus();
  EXPECT_TRUE(command.GetErrorInfo(&out));
  EXPECT_EQ(out.GetErrorCode(), 0u);
  EXPECT_FALSE(command.GetErrorInfo(nullptr));
}

// A command run again: after ClearStatus it carries no error object (as a fresh command stores it), and
// each new status carries only its own error.
TEST(Command, StatusSetAgainAfterClearHoldsOnlyTheNewError) {
  CCommandRoot command;
  command.SetCommand(u"ReadData", kLayerInterface, 2);
  const CErrorInfo failure = ProducedError(1, u"GatewayIPCToNamedPipe", 0x0F00FFF5);
  const CErrorInfo none;
  for (int round = 0; round < 2; ++round) {
    command.SetStatus(false, &failure);
    ASSERT_NE(command.GetError(), nullptr);
    EXPECT_EQ(command.GetError()->GetErrorCode(), 0x0F00FFF5u);
    command.ClearStatus();
    EXPECT_EQ(command.GetError(), nullptr);
    EXPECT_EQ(command.GetStatus(), kStatusIdle);
    command.SetStatus(true, &none);
    ASSERT_NE(command.GetError(), nullptr);
    EXPECT_EQ(command.GetError()->GetErrorCode(), 0u);
    EXPECT_EQ(command.GetError()->GetProducer(), nullptr);
    command.ClearStatus();
  }
  command.SetStatus(false, &failure);
  command.SetStatus(false, command.GetError());  // its own error: kept, not lost
  ASSERT_NE(command.GetError(), nullptr);
  EXPECT_EQ(command.GetError()->GetErrorCode(), 0x0F00FFF5u);
}

TEST(Command, DefinitionRedefinesByIndex) {
  CCommandRoot command;
  command.AddParameter(3, u"A", kTypeUInt32);
  command.AddParameter(1, u"B", kTypeUInt8, 4);
  command.AddParameter(3, u"C", kTypeUInt16);
  ASSERT_EQ(command.GetParameterInfo()->GetParameters().size(), 2u);
  EXPECT_EQ(command.GetParameterInfo()->GetParameters().front()->GetName(), u"C");
  EXPECT_EQ(command.GetParameterLength(3), 2u);
  EXPECT_EQ(command.GetParameterLength(1), 4u);
  EXPECT_EQ(command.GetParameterLength(9), 0u);
  command.AddReturnParameter(0, u"Text", kTypeText);
  EXPECT_TRUE(command.SetReturnParameterText(u"abc"));
  EXPECT_EQ(command.GetReturnParameterLength(0), 6u);
  EXPECT_FALSE(command.GetParameterInfo()->FindReturnParameter(0)->IsEditable());
}

}  // namespace
