#pragma once
// A help sink that records the ids of the help requests (answering 7) and of the topic updates (answering 0).
#include <string>
#include <vector>

#include "fdt/ui/HelpProviders.h"

namespace korvel::testing {

class RecordingHelpSink : public CHelpSinkProvider {
 public:
  int ShowHelp(DWORD id, std::u16string, std::u16string, int, int, int, int, int, int) override {
    shown.push_back(id);
    return 7;
  }
  int ShowHelpTopic(DWORD id, std::u16string, std::u16string, int, int, int, int, int) override {
    topics.push_back(id);
    return 0;
  }
  std::vector<DWORD> shown, topics;
};

}  // namespace korvel::testing
