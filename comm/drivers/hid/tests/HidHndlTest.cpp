/*
 * Runs the HID handles against a fake HID provider, so enumeration, opening, transfers and error
 * reporting are checked without hardware. The fixture installs the provider before a test
 * constructs its handles and plugs in three fake devices. Most tests follow the order a real
 * caller needs: enumerate to get a record, open the record, then exchange 65-byte reports whose
 * first byte is the report id. The fake device is the other end of each transfer: tests queue
 * input on it, make it delay or fail, and look at what was written to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "comm/drivers/hid/HidInputBuffer.h"
#include "comm/drivers/hid/ZubHidHndl.h"
#include "testing/fake_hid/FakeHid.h"

namespace korvel::comm {
namespace {

using namespace korvel::testing;

constexpr WORD kMakerVendor = 0x1234;
constexpr WORD kHidProduct = 0x1C01;

// The members are built in declaration order: the provider first, then the scope that installs it,
// then the devices added to it. Destruction runs backwards, so the scope ends while the provider
// is still held.
class HidHndlTest : public ::testing::Test {
 protected:
  // The controller's path has its ids in lower case and the bridge's in upper case, so both
  // spellings pass through the path comparison.
  HidHndlTest()
      : m_provider(std::make_shared<CFakeHidProvider>()),
        m_scope(m_provider),
        m_controller(m_provider->AddDevice(u"/sys/devices/pci0000:00/usb1/1-2/1-2:1.0#vid_1234&pid_1c01", kMakerVendor,
                                           kHidProduct)),
        m_bridge(m_provider->AddDevice(u"/sys/devices/pci0000:00/usb1/1-3/1-3:1.0#VID_04D8&PID_00DE", 0x04D8, 0x00DE)) {
    // Differs from the bridge only in the last digit of the product id. A search for 00DE that
    // finds one record therefore proves that the product id is compared in full.
    m_provider->AddDevice(u"/sys/devices/pci0000:00/usb1/1-4/1-4:1.0#VID_04D8&PID_00DF", 0x04D8, 0x00DF);
  }

  // Enumerates with a handle of its own and moves the first record out of the list, so the record
  // outlives both. An empty list gives null. EXPECT is used because a fatal ASSERT cannot stand in
  // a function that returns a value.
  std::unique_ptr<CHidDeviceInfo> ControllerRecord() {
    CZubHidHndl::HidDeviceList list;
    CZubHidHndl handle;
    EXPECT_TRUE(handle.EnumerateDevices(list, kMakerVendor, kHidProduct));
    return list.empty() ? nullptr : std::move(list.front());
  }

  std::shared_ptr<CFakeHidProvider> m_provider;
  CScopedHidProvider m_scope;
  std::shared_ptr<CFakeHidDevice> m_controller;
  std::shared_ptr<CFakeHidDevice> m_bridge;
};

TEST_F(HidHndlTest, EnumerationComparesPathsInUpperCase) {
  CZubHidHndl handle;
  CZubHidHndl::HidDeviceList list;
  ASSERT_TRUE(handle.EnumerateDevices(list, kMakerVendor, kHidProduct));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->GetDevicePath(), CStdStr<WCHAR>(u"/SYS/DEVICES/PCI0000:00/USB1/1-2/1-2:1.0#VID_1234&PID_1C01"));
  EXPECT_EQ(GetClassName(list[0].get()), CStdStr<WCHAR>(u"CHidDeviceInfo"));

  list.clear();
  ASSERT_TRUE(handle.EnumerateDevices(list, 0x4D8, 0xDE));  // searched as VID_04D8 and PID_00DE
  ASSERT_EQ(list.size(), 1u);

  // A failing enumeration still returns true and shows itself only as an empty list, so a caller
  // cannot tell it from a device that is not plugged in.
  m_provider->FailEnumeration(true);
  list.clear();
  EXPECT_TRUE(handle.EnumerateDevices(list, 0x4D8, 0xDE));
  EXPECT_TRUE(list.empty());
}

// The kind of record depends on the handle that enumerates: this handle makes CMcpDeviceInfo
// objects, which still pass as CHidDeviceInfo and fit the same list type.
TEST_F(HidHndlTest, TheBridgeHandleListsBridgeRecords) {
  CZubMcpHndl handle;
  CZubHidHndl::HidDeviceList list;
  ASSERT_TRUE(handle.EnumerateDevices(list, 0x04D8, 0x00DE));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(GetClassName(list[0].get()), CStdStr<WCHAR>(u"CMcpDeviceInfo"));
  EXPECT_TRUE(IsKindOf(list[0].get(), u"CHidDeviceInfo"));
  EXPECT_EQ(list[0]->GetDevicePath(), CStdStr<WCHAR>(u"/SYS/DEVICES/PCI0000:00/USB1/1-3/1-3:1.0#VID_04D8&PID_00DE"));
  list.clear();
  // No match is a success with an empty list, unlike the false returned when there is no provider.
  EXPECT_TRUE(handle.EnumerateDevices(list, 0x04D8, 0x1111));
  EXPECT_TRUE(list.empty());
}

TEST_F(HidHndlTest, WithoutHidAccessNothingButTheIdleOperationsWork) {
  // Hides the fixture's provider until the end of the test. It has to come before the handle,
  // which would otherwise find the fake provider.
  CScopedHidProvider none(nullptr);
  CZubHidHndl handle;
  EXPECT_FALSE(handle.IsLibraryAvailable());
  EXPECT_EQ(handle.WaitForIo(1000), WAIT_ABANDONED);  // at once: no I/O event yet
  CZubHidHndl::HidDeviceList list;
  EXPECT_FALSE(handle.EnumerateDevices(list, kMakerVendor, kHidProduct));
  CHidDeviceInfo record;
  // The path belongs to a device that exists, so the open below can fail only for want of HID
  // access.
  record.SetDevicePath(m_controller->Path());
  EXPECT_FALSE(handle.OpenDevice(&record));
  EXPECT_FALSE(handle.IsOpen());
  EXPECT_FALSE(handle.FlushQueue());
  EXPECT_TRUE(handle.Initialize());
  EXPECT_TRUE(handle.QueryHidGuid());
  EXPECT_TRUE(handle.Reset());
}

TEST_F(HidHndlTest, OpenReadsTheReportLengthsAndKeepsTheDeviceToItself) {
  const auto record = ControllerRecord();
  CZubHidHndl first;
  ASSERT_TRUE(first.OpenDevice(record.get()));
  // 65 is the report id byte plus 64 data bytes.
  EXPECT_EQ(first.m_Caps.InputReportByteLength, 65);
  EXPECT_EQ(first.m_Caps.OutputReportByteLength, 65);
  EXPECT_EQ(first.m_Caps.UsagePage, 0xFF00);

  CZubHidHndl second;
  // The first handle still holds the device, so the second open is refused with a sharing
  // violation. The error code is checked before the text, while it is still the last error.
  EXPECT_FALSE(second.OpenDevice(record.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(second.GetLastErrorText(), CStdStr<WCHAR>(u"The device is in use by another program."));
  EXPECT_TRUE(second.CloseDevice());  // its I/O event existed
  // The first close released the event left by the failed open; with nothing left to release, a
  // repeated close returns false.
  EXPECT_FALSE(second.CloseDevice());
  ASSERT_TRUE(first.CloseDevice());
  // A handle whose open failed can be used again after CloseDevice, once the other handle has let
  // go of the device.
  EXPECT_TRUE(second.OpenDevice(record.get()));

  CHidDeviceInfo gone;
  // The ids are the controller's but no device has this path, so the open goes by the whole path
  // and not by the ids.
  gone.SetDevicePath(u"/SYS/NOWHERE#VID_1234&PID_1C01");
  CZubHidHndl third;
  EXPECT_FALSE(third.OpenDevice(&gone));
  EXPECT_FALSE(third.IsOpen());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Opening the device and reading its report lengths are separate steps. When the second fails,
// OpenDevice returns false with the device still held, so a caller must call CloseDevice even
// after a failed open or the device stays in use.
TEST_F(HidHndlTest, UnreadableReportLengthsFailTheOpenButLeaveTheDeviceOpen) {
  m_controller->SetReportLengths(65, 65, false);
  const auto record = ControllerRecord();
  CZubHidHndl handle;
  EXPECT_FALSE(handle.OpenDevice(record.get()));
  EXPECT_TRUE(handle.IsOpen());
  EXPECT_TRUE(m_controller->IsOpen());
  EXPECT_TRUE(handle.CloseDevice());
  EXPECT_FALSE(m_controller->IsOpen());
}

TEST_F(HidHndlTest, WholeReportsTravelBothWays) {
  const auto record = ControllerRecord();
  CZubHidHndl handle;
  ASSERT_TRUE(handle.OpenDevice(record.get()));
  HidReport out(65, 0);
  // Byte 0 stays 0 as the report id; bytes 1 to 64 carry their own index, so a shifted or
  // shortened report would not compare equal.
  for (std::size_t i = 1; i < out.size(); ++i) out[i] = static_cast<BYTE>(i);
  DWORD written = 0;
  ASSERT_TRUE(handle.Write(out.data(), 65, &written));
  EXPECT_EQ(written, 65u);
  EXPECT_EQ(m_controller->Written().back(), out);

  // Only three bytes are queued, yet the read returns 65. The 0xEE filling of the receive buffer
  // shows that the zero found at its end was written by the read.
  m_controller->QueueInput(HidReport{0, 0x90, 0x02});
  HidReport in(65, 0xEE);
  DWORD read = 0;
  ASSERT_TRUE(handle.Read(in.data(), 65, &read));
  EXPECT_EQ(read, 65u);
  EXPECT_EQ(in[1], 0x90);
  EXPECT_EQ(in[64], 0);  // padded by the device to its report length
  ASSERT_TRUE(handle.FlushQueue());
  // One call of FlushQueue reaches the device as one flush, and neither the open nor the transfers
  // before it flushed anything.
  EXPECT_EQ(m_controller->Flushes(), 1);
}

TEST_F(HidHndlTest, ARunningReadCompletesInWaitForIoIntoTheLatestBuffer) {
  const auto record = ControllerRecord();
  CZubHidHndl handle;
  ASSERT_TRUE(handle.OpenDevice(record.get()));

  // The delay makes the read start as pending although its input is already queued.
  m_controller->DelayReads(1);
  m_controller->QueueInput(HidReport{0, 0x42});
  HidReport in(65, 0);
  DWORD read = 0;
  EXPECT_FALSE(handle.Read(in.data(), 65, &read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  // GetIoResult does not wait: until WaitForIo has seen the completion it fails with
  // ERROR_IO_INCOMPLETE.
  EXPECT_FALSE(handle.GetIoResult(&read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
  ASSERT_EQ(handle.WaitForIo(100), WAIT_OBJECT_0);
  ASSERT_TRUE(handle.GetIoResult(&read));
  EXPECT_EQ(read, 65u);
  EXPECT_EQ(in[1], 0x42);

  // A read given up after its time-out never writes into its buffer once a new read started.
  auto abandoned = std::make_unique<HidReport>(65, 0);
  // Nothing is queued now, so this read stays pending and the wait below runs into its time-out.
  EXPECT_FALSE(handle.Read(abandoned->data(), 65, &read));
  EXPECT_EQ(handle.WaitForIo(10), static_cast<DWORD>(WAIT_TIMEOUT));
  HidReport next(65, 0);
  EXPECT_FALSE(handle.Read(next.data(), 65, &read));
  // The old buffer is freed while the new read is pending, so a late write into it would hit freed
  // memory, which a memory checker can report. The 0x43 queued next has to arrive in the new
  // buffer.
  abandoned.reset();
  m_controller->QueueInput(HidReport{0, 0x43});
  ASSERT_EQ(handle.WaitForIo(100), WAIT_OBJECT_0);
  ASSERT_TRUE(handle.GetIoResult(&read));
  EXPECT_EQ(next[1], 0x43);
}

TEST_F(HidHndlTest, FailedTransfersReportTheirErrorAndTheDeviceStaysUsable) {
  const auto record = ControllerRecord();
  CZubHidHndl handle;
  ASSERT_TRUE(handle.OpenDevice(record.get()));
  // Each round makes the nth of three reads and the nth of three writes fail. Exactly one failure
  // of each kind is expected per round, so the fake has to count from the moment the failure is
  // set, not from the open.
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    m_controller->FailReadAt(n);
    m_controller->FailWriteAt(n);
    int failedReads = 0;
    int failedWrites = 0;
    for (int i = 0; i < 3; ++i) {
      HidReport report(65, static_cast<BYTE>(i));
      DWORD moved = 0;
      if (!handle.Write(report.data(), 65, &moved)) {
        ++failedWrites;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
      }
      m_controller->QueueInput(report);
      if (!handle.Read(report.data(), 65, &moved)) {
        ++failedReads;
        // The error text is taken first, because the calls after it may change the last error.
        EXPECT_EQ(handle.GetLastErrorText(), CStdStr<WCHAR>(u"The device does not work."));
        EXPECT_EQ(handle.WaitForIo(0), WAIT_OBJECT_0);  // completed, with its error
        // The wait ends successfully even for a failed read; only GetIoResult tells that the
        // transfer went wrong.
        EXPECT_FALSE(handle.GetIoResult(&moved));
      }
    }
    EXPECT_EQ(failedReads, 1);
    EXPECT_EQ(failedWrites, 1);
    ASSERT_TRUE(handle.FlushQueue());
  }
}

// The provider is process-wide: handles constructed on several threads while another thread replaces it
// each get a whole provider (or none), never a torn one.
TEST_F(HidHndlTest, ProviderChangesAreSafeWhileHandlesAreMade) {
  std::vector<std::thread> makers;
  for (int t = 0; t < 4; ++t) {
    makers.emplace_back([] {
      for (int i = 0; i < 300; ++i) {
        CZubHidHndl handle;
        CZubHidHndl::HidDeviceList list;
        // The provider may lack devices or be replaced at any moment, so the result is ignored;
        // the test is about handles surviving the exchange.
        if (handle.IsLibraryAvailable()) handle.EnumerateDevices(list, kMakerVendor, kHidProduct);
      }
    });
  }
  for (int i = 0; i < 300; ++i) {
    // Lives for one pass and then puts the previous provider back. Even passes install none, odd
    // passes an empty fake one.
    CScopedHidProvider swap(i % 2 == 0 ? nullptr : std::make_shared<CFakeHidProvider>());
  }
  // The threads must be joined before the vector is destroyed, since destroying a joinable thread
  // ends the program.
  for (std::thread& maker : makers) maker.join();
  CZubHidHndl handle;
  EXPECT_TRUE(handle.IsLibraryAvailable());  // every swap was undone
}

TEST_F(HidHndlTest, UnknownErrorCodesShowBothForms) {
  CZubHidHndl handle;
  SetLastError(0xE0000001);
  // Both forms show the same 32 bits: 0xE0000001 is 3758096385 unsigned, and less 4294967296 that
  // is -536870911 signed.
  EXPECT_EQ(handle.GetLastErrorText(), CStdStr<WCHAR>(u"Unknown Error: 0xE0000001 (-536870911)"));
}

// The HID gateway's way of reading a byte stream: whole reports into the input buffer, bytes handed out
// as asked. Over a long stream the buffer never outgrows its 1024 bytes and no byte is lost.
TEST_F(HidHndlTest, ALongStreamOfReportsPassesThroughTheInputBuffer) {
  const auto record = ControllerRecord();
  CZubHidHndl handle;
  ASSERT_TRUE(handle.OpenDevice(record.get()));
  BYTE counter = 0;
  for (int r = 0; r < 1600; ++r) {
    HidReport report(65, 0);
    for (std::size_t i = 1; i < report.size(); ++i) report[i] = counter++;
    m_controller->QueueInput(report);
  }
  CHidInputBuffer buffer;
  BYTE expected = 0;
  std::size_t total = 0;
  // 1600 reports carry 102400 data bytes. Stopping 200 short keeps the last request, at most 113
  // bytes, inside what was queued, so no read is left waiting.
  for (std::size_t step = 0; total < 1600 * 64 - 200; ++step) {
    // Requests run from 1 to 113 bytes and start over, so they end at changing places within the
    // 64-byte reports.
    const std::size_t count = 1 + step % 113;
    while (buffer.Available() < count) {
      HidReport report(handle.m_Caps.InputReportByteLength, 0);
      DWORD read = 0;
      ASSERT_TRUE(handle.Read(report.data(), static_cast<DWORD>(report.size()), &read));
      // The report id is not part of the stream: the copy starts at byte 1 and takes 64 of the 65
      // bytes read.
      buffer.Append(report.data() + 1, read - 1);
    }
    std::vector<BYTE> out(count);
    ASSERT_TRUE(buffer.Take(out.data(), count));
    for (BYTE b : out) ASSERT_EQ(b, expected++);
    total += count;
    // At most 112 bytes are left when a report of 64 is added, so 176 bytes are enough and the
    // capacity has no reason to change.
    ASSERT_EQ(buffer.Capacity(), CHidInputBuffer::kCapacity);
  }
}

}  // namespace
}  // namespace korvel::comm
