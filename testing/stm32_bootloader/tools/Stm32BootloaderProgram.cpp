// The boot loader peer as a program serving a serial device: it opens a pseudo-terminal, makes the path
// named on its command line a link to the terminal side (made under a temporary name and renamed, so
// the link appears complete) and answers there until it is terminated. The terminal is 8N1: a
// pseudo-terminal refuses even parity, so clients run with 8 data bits and no parity.
//
//   stm32_bootloader_program <link> [--id <hex product id>] [--flash-size <bytes>] [--protected]
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/clock.h"
#include "testing/stm32_bootloader/Stm32Bootloader.h"

namespace stm32 = korvel::testing::stm32;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <link> [--id <hex>] [--flash-size <bytes>] [--protected]\n", argv[0]);
    return 2;
  }
  const std::string link = argv[1];
  stm32::Stm32Config config;
  bool readoutProtected = false;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--id" && i + 1 < argc) {
      config.productId = static_cast<std::uint16_t>(std::strtoul(argv[++i], nullptr, 16));
    } else if (option == "--flash-size" && i + 1 < argc) {
      config.flashSize = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    } else if (option == "--protected") {
      readoutProtected = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pseudo-terminal");
    return 1;
  }
  const char* terminal = ptsname(master);
  // The terminal side stays open here too, so that the master does not hang up between two clients.
  const int held = open(terminal, O_RDWR | O_NOCTTY);
  if (held < 0) {
    std::perror("terminal");
    return 1;
  }
  termios mode{};
  tcgetattr(held, &mode);
  cfmakeraw(&mode);
  tcsetattr(held, TCSANOW, &mode);
  const std::string temporary = link + ".new";
  unlink(temporary.c_str());
  if (symlink(terminal, temporary.c_str()) != 0 || rename(temporary.c_str(), link.c_str()) != 0) {
    std::perror("link");
    return 1;
  }

  stm32::Stm32Bootloader peer(config);
  peer.SetReadoutProtection(readoutProtected);
  korvel::system::Clock& clock = korvel::system::Clock::Real();
  std::uint8_t buffer[512];
  for (;;) {
    const int ready = clock.PollUntil(master, POLLIN, korvel::system::Clock::kNever);
    if (ready < 0) break;
    if ((ready & POLLIN) == 0) continue;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) continue;
    peer.Receive(buffer, static_cast<std::size_t>(got));
    std::size_t out = 0;
    while ((out = peer.Take(buffer, sizeof buffer)) > 0) {
      std::size_t sent = 0;
      while (sent < out) {
        const ssize_t n = write(master, buffer + sent, out - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    }
  }
  unlink(link.c_str());
  return 0;
}
