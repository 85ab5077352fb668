// A second monitor's process for the update thread's tests, selected by argv[1]:
//   hold <mutex> <ready event>  locks the mutex, then sets the event (which the test made) and waits to be
//                               killed, holding it;
//   set <event>                 sets the event (which the test made) and ends: 0, or 1 when it is missing.
#include <unistd.h>

#include <string_view>

#include "platform/system/sync.h"

using korvel::system::NamedEvent;
using korvel::system::NamedMutex;
using korvel::system::Status;

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "hold" && argc == 4) {
    static NamedMutex mutex;
    NamedEvent ready;
    if (mutex.Open(argv[2]) != Status::Ok || mutex.Lock() != Status::Ok) return 2;
    if (ready.Open(argv[3]) != Status::Ok || ready.Set() != Status::Ok) return 3;
    for (;;) ::pause();
  }
  if (mode == "set" && argc == 3) {
    NamedEvent event;
    return event.Open(argv[2]) == Status::Ok && event.Set() == Status::Ok ? 0 : 1;
  }
  return 64;
}
