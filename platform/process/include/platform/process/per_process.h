#pragma once
// State that exists once per process, whichever module asks for it.
//
// Every module of the system (the program and each in-process server it loads) builds in its own copy
// of the static libraries (the utility library, the system services, the window layer), as separate
// DLLs would. A static of such a library therefore exists once per module. That is right for what a
// module keeps for itself, and wrong for what the system keeps once per process or per machine. This
// shared library, loaded once per process, holds the second kind.
//
// Once per process (here):
// - the state behind named kernel objects: the in-process tables of named mutexes and semaphores, the
//   locks that serialise work on one piece of hardware or one driver library for the whole process;
// - the message-box presenter: a box asked for by any module is shown by what the program installed;
// - the clock that the product's waits and settles take by default (a test's, else the real one).
// Once per module (kept in the module, never here):
// - the module's own state (its current-module record, handle maps, settings it caches);
// - its string and dialog resources;
// - its own statics, as a DLL's statics are its own.
// The objects themselves (lock files, shared memory) are per user and shared by processes; what lives
// here is only each process's view of them. Named events and file mappings keep no such view: every
// module maps the same shared memory by name.
//
// Nothing here is unloaded: objects made through this interface live until the process ends.
#include <cstddef>
#include <mutex>
#include <string_view>

#include "platform_process_export.h"

namespace korvel::system {
class Clock;
}

namespace korvel::process {

// --- process-wide objects ------------------------------------------------------------------------------

// The object of this name, made by `make` on the first call in the process and the same pointer for
// every later call from any module. The name says what the object is (and its layout's version, so a
// changed type gets a new name); every caller must mean the same type by it.
PLATFORM_PROCESS_API void* ProcessObject(std::string_view name, void* (*make)());

template <class T>
T& ProcessObject(std::string_view name) {
  return *static_cast<T*>(ProcessObject(name, []() -> void* { return new T(); }));
}

// A mutex shared by every module of the process under this name (locks that stand for one resource of
// the process, such as the enumeration of one vendor's boards).
PLATFORM_PROCESS_API std::mutex& ProcessMutex(std::string_view name);

// --- the message-box presenter -----------------------------------------------------------------------

// A message box as plain data, so that it can pass from one module to another.
struct MessageBoxButtonData {
  int id;                   // the answer the button stands for
  const char16_t* caption;  // with its '&' mnemonic; zero-terminated
};

struct MessageBoxData {
  int kind;  // the message kind of the asking module (0 error ... 5 question)
  const char16_t* caption;
  const char16_t* text;
  unsigned style;                       // buttons in bits 0-3, icon in bits 4-7
  const MessageBoxButtonData* buttons;  // in display order; the first is the default button
  std::size_t buttonCount;
};

// Shows the box modally and returns the id of the button pressed, -1 when no box can be shown.
using PresentMessageFn = int (*)(void* context, const MessageBoxData& box);

struct MessagePresenterSlot {
  PresentMessageFn present = nullptr;  // null: no presenter (messages go to stderr)
  void* context = nullptr;
  explicit operator bool() const { return present != nullptr; }
};

// Installs the process's presenter (an empty slot removes it) and returns the one it replaces.
PLATFORM_PROCESS_API MessagePresenterSlot SetMessagePresenter(MessagePresenterSlot presenter);
// Installs `presenter` only when none is installed; true when it was installed.
PLATFORM_PROCESS_API bool InstallMessagePresenterIfNone(MessagePresenterSlot presenter);
PLATFORM_PROCESS_API MessagePresenterSlot GetMessagePresenter();

// --- the process clock ----------------------------------------------------------------------------------

// The clock that objects of any module take by default when they are made (korvel::system::Clock::Process()
// reads it): the real clock unless one was set. Shipped code never sets it. A test sets it before it creates
// the objects that read it (a program in-process, a DTM created by class) and puts the previous one back
// after they are gone; objects keep the clock they took when they were made.
// Sets the clock (not owned; null: the real clock again) and returns the one it replaces (null: the real).
PLATFORM_PROCESS_API korvel::system::Clock* SetProcessClock(korvel::system::Clock* clock);
// The clock set, null when none is.
PLATFORM_PROCESS_API korvel::system::Clock* GetProcessClock();

// --- a thread that waits for another ---------------------------------------------------------------

// A thread that blocks until another one has ended (a worker's Stop) calls ServeWhileWaiting between its
// looks, so that what the worker asks of it meanwhile (a message box, the wait cursor) is still answered.
// The user-interface layer installs the service; without one, ServeWhileWaiting does nothing.
using ServeWhileWaitingFn = void (*)(void* context);

struct WaitingServiceSlot {
  ServeWhileWaitingFn serve = nullptr;
  void* context = nullptr;
  explicit operator bool() const { return serve != nullptr; }
};

// Installs the service (an empty slot removes it) and returns the one it replaces.
PLATFORM_PROCESS_API WaitingServiceSlot SetWaitingService(WaitingServiceSlot service);
PLATFORM_PROCESS_API void ServeWhileWaiting();

}  // namespace korvel::process
