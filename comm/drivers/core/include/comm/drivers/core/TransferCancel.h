#pragma once
// The transfers of one thread, cancelled from another. A caller that must not wait for an exchange one of
// its own threads has in flight (a device closing while its read waits for a controller that has stopped
// answering) cancels that thread: the drivers that can end a wait early (the named pipe) end the thread's
// transfer in flight at once and refuse the thread's next transfers until the cancel is lifted. Other
// threads' transfers, on the same connection too, go on as before, so one user of a shared connection
// never cancels another's exchange.
//
// The marks exist once per process (every module sees the same ones); threads are the kernel's thread ids.
// A thread may be cancelled several times: it is free again once each cancel is lifted.
namespace korvel::comm {

class CTransferCancel {
 public:
  using ThreadId = long;
  static ThreadId CurrentThread();

  // From any thread: marks `thread` cancelled and wakes the transfer it waits in (see Waiting).
  static void Cancel(ThreadId thread);
  // Lifts one cancel of `thread`.
  static void Lift(ThreadId thread);
  // Whether the calling thread is cancelled.
  static bool IsCancelled();

  // The calling thread waits in a transfer for as long as this object lives: a cancel of it meanwhile
  // signals the eventfd `wake` (which the wait watches). The transfer checks IsCancelled after making it,
  // so a cancel that came just before is seen too.
  class Waiting {
   public:
    explicit Waiting(int wake);
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

   private:
    ThreadId m_Thread;
  };
};

}  // namespace korvel::comm
