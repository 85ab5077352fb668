// Vantra Plandek: its arguments are the command line of the application object.
#include <string>

#include "frame/shell/PlandekApp.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"

int main(int argc, char** argv) {
  korvel::ui::InitApplication(argc, argv);
  std::u16string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (!commandLine.empty()) commandLine += u' ';
    commandLine += korvel::text::Utf8ToUtf16(argv[i]);
  }
  CVantraPlandekApp app;
  app.SetCommandLine(commandLine);
  if (app.InitInstance()) app.Run();
  return app.ExitInstance();
}
