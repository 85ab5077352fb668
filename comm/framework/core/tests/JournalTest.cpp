// The command journal: ids, transactions, the event tree, rendering and delivery to listeners.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "comm/framework/core/CommandBstr.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/Gateway.h"
#include "comm/framework/core/JournalManager.h"
#include "comm/framework/core/JournalManagerWrapper.h"

namespace {

using namespace korvel::comm;

// The IDispatch part of the fakes below: nothing is called through it.
template <class Interface>
class FakeDispatch : public Interface {
 public:
  // The fakes are locals or members of the tests, so Release only counts down and never destroys
  // the object. The count starts at 1 for the test's own hold: 2 means that one other holder
  // exists, and 1 at the end means that it has let go.
  STDMETHOD_(ULONG, AddRef)() override { return ++references; }
  STDMETHOD_(ULONG, Release)() override { return --references; }
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  std::atomic<ULONG> references{1};
};

// A listener that collects what the delivery thread hands it; the first call may be held back until
// the test lets it go, so that further texts arrive while a delivery runs.
class Listener : public FakeDispatch<IJournalEvents> {
 public:
  // Refuses any query, so the journal has to work through the IJournalEvents pointer it was
  // handed.
  STDMETHOD(QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  // Raises `entered` before it waits, so a test can tell that a delivery is in progress while no
  // text has been stored yet. The wait gives up the mutex, which lets WaitEntered and Release_ run
  // meanwhile.
  STDMETHOD(CommandDone)(LONG journal, BSTR text) override {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    // With holdFirst set, the first call finds `texts` empty and blocks until Release_; later
    // calls pass because a text is already there. The wait has no time limit, so a test that sets
    // holdFirst must also call Release_.
    changed.wait(lock, [&] { return !holdFirst || !texts.empty() || released; });
    // Copies the text by the length stored in the BSTR, because the string belongs to the caller
    // and the test reads it after the call has returned.
    texts.emplace_back(text, SysStringLen(text));
    // Stored under the same lock as the text, so a thread that WaitFor has told of n texts also
    // finds n journal numbers.
    journals.push_back(journal);
    changed.notify_all();
    return S_OK;
  }
  // Gives up with false after ten seconds, so a lost delivery fails the test instead of hanging
  // it. It asks for at least `count` texts and does not notice extra ones.
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return texts.size() >= count; });
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; });
  }
  // The trailing underscore keeps this apart from the reference counting Release. `released` stays
  // set, so the order of this call and the held delivery does not matter.
  void Release_() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }

  // Guards the fields below once deliveries can run; holdFirst is set before the journal is
  // started.
  std::mutex mutex;
  std::condition_variable changed;
  bool holdFirst = false;
  bool released = false;
  bool entered = false;
  std::vector<std::u16string> texts;
  std::vector<LONG> journals;
};

// The journal record of a command without parameters, times and error.
std::u16string Expected(const char16_t* name, const char16_t* layer, const std::u16string& id,
                        const char16_t* close = u"/>") {
  // Status is Idle and the times are zero because the commands compared with this text are
  // recorded without being executed. With the default `close` the record is a complete element; a
  // caller that passes ">" must append the children and the end tag itself.
  return std::u16string(u"<Command CommandDuration=\"00.000.000\" CommandId=\"") + id +
         u"\" ErrorCode=\"0\" JournalRunTime=\"00:00:00.000\" Layer=\"" + layer + u"\" Name=\"" + name +
         u"\" Status=\"Idle\"" + close;
}

// Decimal digits have the same values in char and char16_t, so widening them one by one is enough:
// 12 becomes u"12".
std::u16string IdText(int id) {
  const std::string digits = std::to_string(id);
  return std::u16string(digits.begin(), digits.end());
}

class JournalFixture : public ::testing::Test {
 protected:
  // The journal takes a plain function pointer with no context argument, so the callback cannot
  // reach a fixture object. That is why it is static and collects into static vectors.
  static void Callback(std::int32_t journal, const WCHAR* text) {
    received.emplace_back(text);
    receivedJournals.push_back(journal);
  }
  // The static vectors outlive the fixture of a single test; without clearing them, the size
  // checks would also count texts from earlier tests.
  void SetUp() override {
    received.clear();
    receivedJournals.clear();
  }
  // The command is gone when this returns, while its text is delivered only when the transaction
  // stops, so the tests rely on the manager keeping what it needs. `layer` is used twice: as the
  // command's own layer and as the layer it is recorded under.
  int Record(std::int32_t transaction, const char16_t* name, std::uint32_t layer, std::uint32_t id = 1) {
    CCommandRoot command;
    command.SetCommand(name, layer, id);
    return manager.RecordCommand(&command, transaction, layer);
  }

  CJournalManager manager;
  static inline std::vector<std::u16string> received;
  static inline std::vector<std::int32_t> receivedJournals;
};

TEST_F(JournalFixture, IdsAreTheSmallestFreeNumber) {
  EXPECT_EQ(manager.StartCallbackJournal(5, &Callback), 1);
  EXPECT_EQ(manager.StartFileJournal(5, u"journal.xml"), 2);
  // Ids 1 and 2 are in use here. Stopping 1 frees it, a second stop finds nothing and answers 0,
  // and the next start gets 1 again rather than 3.
  EXPECT_EQ(manager.StopJournal(1), 1);
  EXPECT_EQ(manager.StopJournal(1), 0);
  EXPECT_EQ(manager.StartEventJournal(5, nullptr), 1);
  EXPECT_EQ(manager.HasNoJournals(), 0);
}

TEST_F(JournalFixture, TransactionsNeedAMatchingJournal) {
  const std::int32_t journal = manager.StartCallbackJournal(5, &Callback);
  // A transaction must name both the value the journal was started with and its id: 6 fails
  // against 5, and so does the id after the only one in use.
  EXPECT_EQ(manager.StartTransaction(6, journal), 0);
  EXPECT_EQ(manager.StartTransaction(5, journal + 1), 0);
  const std::int32_t transaction = manager.StartTransaction(5, journal);
  EXPECT_EQ(transaction, 1);
  EXPECT_EQ(manager.StopJournal(journal), 0);  // still delivered to
  EXPECT_EQ(Record(transaction + 1, u"I", kLayerInterface), 0);
  EXPECT_EQ(manager.StopTransaction(transaction), 1);
  EXPECT_TRUE(received.empty());  // nothing was recorded, so nothing is delivered
  EXPECT_EQ(manager.StopTransaction(transaction), 0);
  EXPECT_EQ(manager.StopJournal(journal), 1);
}

// A command of a higher layer takes the waiting records of the layer below as its children: PS
// takes I1 and I2, D takes PS, and V takes D. PS0 and D2 find nothing to take and vanish from the
// text, although recording them still answers 1.
TEST_F(JournalFixture, TreeOfOneRequest) {
  const std::int32_t journal = manager.StartCallbackJournal(5, &Callback);
  const std::int32_t transaction = manager.StartTransaction(5, journal);
  EXPECT_EQ(Record(transaction, u"PS0", kLayerProtocolStack), 1);  // no interface command before it: dropped
  EXPECT_EQ(Record(transaction, u"I1", kLayerInterface), 1);
  EXPECT_EQ(Record(transaction, u"I2", kLayerInterface), 1);
  EXPECT_EQ(Record(transaction, u"PS", kLayerProtocolStack), 1);
  EXPECT_EQ(Record(transaction, u"D", kLayerDevice), 1);
  EXPECT_EQ(Record(transaction, u"D2", kLayerDevice), 1);  // no protocol command since the last one: dropped
  EXPECT_EQ(Record(transaction, u"V", kLayerVirtualDevice), 1);
  EXPECT_EQ(manager.StopTransaction(transaction), 1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(receivedJournals[0], journal);
  // Each level is indented by one more space. The end tag after the two interface records starts a
  // new line, while the end tags after a single child follow directly.
  EXPECT_EQ(received[0], Expected(u"V", u"Application Layer", u"1", u">") + u"\n " +
                             Expected(u"D", u"Device Layer", u"1", u">") + u"\n  " +
                             Expected(u"PS", u"Protocol Layer", u"1", u">") + u"\n   " +
                             Expected(u"I1", u"Interface Layer", u"1") + u"\n   " +
                             Expected(u"I2", u"Interface Layer", u"1") + u"\n  </Command></Command></Command>");
}

TEST_F(JournalFixture, VirtualDeviceCommandAdoptsInterfaceCommandsDirectly) {
  const std::int32_t journal = manager.StartCallbackJournal(5, &Callback);
  const std::int32_t transaction = manager.StartTransaction(5, journal);
  Record(transaction, u"I", kLayerInterface);
  Record(transaction, u"V", kLayerVirtualDevice);
  manager.StopTransaction(transaction);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], Expected(u"V", u"Application Layer", u"1", u">") + u"\n " +
                             Expected(u"I", u"Interface Layer", u"1") + u"</Command>");
}

TEST_F(JournalFixture, SingleInterfaceCommandAndNullCommand) {
  const std::int32_t journal = manager.StartCallbackJournal(5, &Callback);
  const std::int32_t transaction = manager.StartTransaction(5, journal);
  // The null command is refused with 0 and leaves no trace: the text delivered below holds just
  // the one real command.
  EXPECT_EQ(manager.RecordCommand_Interface(transaction, nullptr), 0);
  Record(transaction, u"I", kLayerInterface, 7);
  manager.StopTransaction(transaction);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], Expected(u"I", u"Interface Layer", u"7"));
}

TEST_F(JournalFixture, ExecutedCommandIsTimedAndRecorded) {
  CGateway gateway;  // the base runs nothing and answers true
  const std::int32_t journal = manager.StartCallbackJournal(5, &Callback);
  const std::int32_t transaction = manager.StartTransaction(5, journal);
  CCommandRoot command;
  command.SetCommand(u"I", kLayerInterface, 1);
  command.SetGateway(&gateway);
  command.SetJournalManager(&manager);
  EXPECT_EQ(command.Execute(nullptr, nullptr, transaction), 1);
  // The run is recorded even without the timer; only its start stamp stays 0.
  EXPECT_EQ(command.GetJournalTime()->m_dStartStamp, 0u);  // the journal timer is not running
  EXPECT_EQ(manager.StartJournalTimer(), 1);
  // Switching journaling off affects the record but not the timing, as the stamp below is set by
  // the second run.
  command.SetJournaling(false);
  EXPECT_EQ(command.Execute(nullptr, nullptr, transaction), 1);  // kept out of the record
  EXPECT_NE(command.GetJournalTime()->m_dStartStamp, 0u);
  manager.StopTransaction(transaction);
  EXPECT_EQ(received.size(), 1u);
}

TEST(JournalTime, DurationSurvivesAWrapOfTheStamp) {
  CJournalManager manager;
  manager.StartJournalTimer();
  CJournalTime record;
  ASSERT_EQ(manager.StartCommandTime(&record), 1);
  // Puts the start 1000 ticks ahead of the clock, so the 32-bit difference has to wrap. If 10
  // ticks pass until the stop, the duration is 10 - 1000 modulo 2^32, which is 4294966306 and so
  // above the bound of 0xFFFFFFFF - 1000.
  record.m_dStartStamp = JournalClockMicroseconds() + 1000;  // as if the clock had wrapped since
  ASSERT_EQ(manager.StopCommandTime(&record), 1);
  EXPECT_GE(record.m_dDuration, 0xFFFFFFFFu - 1000u);
  const std::uint32_t firstRunTime = record.m_dRunTime;
  manager.StartJournalTimer();  // keeps the first start
  manager.StartCommandTime(&record);
  EXPECT_GE(record.m_dRunTime, firstRunTime);
  EXPECT_EQ(manager.StopJournalTimer(), 1);
  EXPECT_EQ(manager.StartCommandTime(&record), 0);
  EXPECT_EQ(manager.StartCommandTime(nullptr), 0);
}

TEST(EventJournal, EveryTransactionReachesTheListenerInOrder) {
  Listener listener;
  listener.holdFirst = true;
  {
    // The inner block destroys the manager before the reference count is checked at the end.
    CJournalManager manager;
    const std::int32_t journal = manager.StartEventJournal(3, &listener);
    EXPECT_EQ(listener.references.load(), 2u);
    constexpr int kTransactions = 20;
    for (int i = 0; i < kTransactions; ++i) {
      const std::int32_t transaction = manager.StartTransaction(3, journal);
      CCommandRoot command;
      // The loop number becomes the command id, which makes the texts distinguishable and lets the
      // check below prove their order.
      command.SetCommand(u"I", kLayerInterface, static_cast<std::uint32_t>(i));
      manager.RecordCommand_Interface(transaction, &command);
      // Must return without waiting for the listener: the first delivery is held until Release_,
      // which comes only after this loop, so a blocking stop would never get there.
      manager.StopTransaction(transaction);
      // The later texts arrive while the first delivery is still running.
      if (i == 0) {
        ASSERT_TRUE(listener.WaitEntered());
      }
    }
    listener.Release_();
    ASSERT_TRUE(listener.WaitFor(kTransactions));
    for (int i = 0; i < kTransactions; ++i) {
      EXPECT_EQ(listener.texts[i], Expected(u"I", u"Interface Layer", IdText(i)));
      EXPECT_EQ(listener.journals[i], journal);
    }
  }
  EXPECT_EQ(listener.references.load(), 1u);  // released with the journal
}

TEST(EventJournal, StoppingTheJournalDeliversWhatIsQueued) {
  Listener listener;
  // Declared after the listener and therefore destroyed first, so the listener still exists when
  // the journal drops its reference.
  CJournalManager manager;
  const std::int32_t journal = manager.StartEventJournal(3, &listener);
  for (int i = 0; i < 5; ++i) {
    const std::int32_t transaction = manager.StartTransaction(3, journal);
    CCommandRoot command;
    command.SetCommand(u"I", kLayerInterface, 1);
    manager.RecordCommand_Interface(transaction, &command);
    manager.StopTransaction(transaction);
  }
  EXPECT_EQ(manager.StopJournal(journal), 1);
  // Read without WaitFor on purpose: StopJournal has to finish the queued deliveries before it
  // returns, or this count could fall short of 5.
  EXPECT_EQ(listener.texts.size(), 5u);
}

TEST(EventJournal, WithoutListenerNothingIsDelivered) {
  CEventJournalHandling handling;
  EXPECT_EQ(handling.Deliver(1, u"text"), 0);
}

// A channel's journal on the far side of the wrapper.
class RemoteJournal : public FakeDispatch<IJournal> {
 public:
  // A separate object with its own reference count. Its QueryInterface goes to the owner, so both
  // interfaces can be reached from either pointer.
  class Transactions : public FakeDispatch<IJournalTransaction> {
   public:
    explicit Transactions(RemoteJournal& owner) : owner_(owner) {}
    STDMETHOD(QueryInterface)(REFIID iid, void** object) override { return owner_.QueryInterface(iid, object); }
    // Turns journal 1 into handle 101, the one handle StopTransaction accepts, so the test sees
    // whether the wrapper passes both numbers through unchanged.
    STDMETHOD(StartTransaction)(LONG journal, LONG* handle) override {
      *handle = journal + 100;
      return S_OK;
    }
    STDMETHOD(StopTransaction)(LONG handle) override { return handle == 101 ? S_OK : E_FAIL; }
    // Fixed values whose sum, 33, comes back from GetCommandDuration. The wrapper reaches it only
    // by handing the remote's own start and run time back to it.
    STDMETHOD(GetJournalTime)(ULONG* start, ULONG* runTime) override {
      *start = 11;
      *runTime = 22;
      return S_OK;
    }
    STDMETHOD(GetCommandDuration)(ULONG start, ULONG runTime, ULONG* duration) override {
      *duration = start + runTime;
      return S_OK;
    }
    // The calls for the other layers fail, so a command sent to one of them must come back from
    // the wrapper as 0.
    STDMETHOD(CommandDone_VCS)(LONG, BSTR) override { return E_FAIL; }
    STDMETHOD(CommandDone_DCS)(LONG, BSTR) override { return E_FAIL; }
    STDMETHOD(CommandDone_ProtocolStack)(LONG, BSTR) override { return E_FAIL; }
    // Unpacks the archive into a command that the test can compare with the one sent; an archive
    // that does not load is reported as a failure.
    STDMETHOD(CommandDone_Interface)(LONG handle, BSTR archive) override {
      lastHandle = handle;
      return LoadCommandFromBstr(archive, lastCommand) ? S_OK : E_FAIL;
    }
    LONG lastHandle = 0;
    CCommandRoot lastCommand;

   private:
    RemoteJournal& owner_;
  };

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IJournal)) {
      *object = static_cast<IJournal*>(this);
    } else if (IsEqualIID(iid, IID_IJournalTransaction) && withTransactions) {
      *object = static_cast<IJournalTransaction*>(&transactions);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // Counts on the object behind the returned pointer, which for the transactions part is not
    // this one. The cast from void* works because a COM interface begins with the methods of
    // IUnknown.
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
  }
  // Ignores the listener and hands out 4, the one id StopJournal accepts.
  STDMETHOD(StartJournal)(IJournalEvents*, LONG* handle) override {
    *handle = 4;
    return S_OK;
  }
  STDMETHOD(StopJournal)(LONG handle) override { return handle == 4 ? S_OK : E_FAIL; }

  // When false, the query for IJournalTransaction fails as if the remote side did not offer it.
  bool withTransactions = true;
  Transactions transactions{*this};
};

TEST(JournalManagerWrapper, ForwardsToTheRemoteJournal) {
  RemoteJournal remote;
  CJournalManagerWrapper wrapper;
  ASSERT_EQ(wrapper.Attach(static_cast<IJournal*>(&remote)), 1);
  EXPECT_EQ(wrapper.StartEventJournal(9, nullptr), 4);
  EXPECT_EQ(wrapper.StopJournal(4), 1);
  EXPECT_EQ(wrapper.StopJournal(5), 0);
  // File and callback journals are refused with 0; of the three kinds, just the event journal is
  // passed on to the remote side.
  EXPECT_EQ(wrapper.StartFileJournal(9, u"f"), 0);
  EXPECT_EQ(wrapper.StartCallbackJournal(9, nullptr), 0);
  EXPECT_EQ(wrapper.StartTransaction(9, 1), 101);
  EXPECT_EQ(wrapper.StopTransaction(101), 1);
  CJournalTime record;
  EXPECT_EQ(wrapper.StartCommandTime(&record), 1);
  EXPECT_EQ(wrapper.StopCommandTime(&record), 1);
  EXPECT_EQ(record.m_dDuration, 33u);

  CCommandRoot command;
  command.SetCommand(u"Write", kLayerInterface, 0x20001);
  command.AddParameter(0, u"Data", kTypeOctets);
  const BYTE data[3] = {1, 2, 3};
  command.SetParameterData(0, data, 3);
  EXPECT_EQ(wrapper.RecordCommand(&command, 101, kLayerInterface), 1);
  EXPECT_EQ(remote.transactions.lastHandle, 101);
  // Comparing the archives covers the parameter and its three data bytes as well as the name and
  // id.
  EXPECT_EQ(remote.transactions.lastCommand.StoreToBytes(), command.StoreToBytes());
  EXPECT_EQ(wrapper.RecordCommand(&command, 101, kLayerDevice), 0);
}

// An Attach that gets only one of the two interfaces must fail, leave the wrapper answering 0, and
// give back the reference it took. The inner block ends the wrapper first, so a count of 1 means
// that nothing is still held.
TEST(JournalManagerWrapper, NeedsBothInterfaces) {
  RemoteJournal remote;
  remote.withTransactions = false;
  {
    CJournalManagerWrapper wrapper;
    EXPECT_EQ(wrapper.Attach(static_cast<IJournal*>(&remote)), 0);
    EXPECT_EQ(wrapper.StartTransaction(1, 1), 0);
  }
  EXPECT_EQ(remote.references.load(), 1u);
}

}  // namespace
