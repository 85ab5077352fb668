#pragma once
// The catalogs of the virtual device kinds for their tests: the readers of a catalog and of the listing
// written down apart from the code, and the end-to-end road of the kinds: a kind opened on a device through the virtual
// command set manager, as the device user interface opens it, over serial V2 on the pseudo-terminal of a
// SerialV2Terminal whose peer the test's controller serves; the catalog the handle lists, read into
// `catalog_`, and commands built from it as a caller builds them. The fixture's SetUp installs the
// device gateways and calls OpenKind (under ASSERT_NO_FATAL_FAILURE).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "common/XXMLFile.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/support/text/WideText.h"

namespace korvel::testing {

// The child elements of `parent`, in document order.
inline std::vector<CXXMLFile::CElement*> Elements(CXXMLFile::CElement* parent) {
  std::vector<CXXMLFile::CElement*> elements;
  for (CXXMLFile::CElementPart* part : *parent) {
    if (part->m_nKind == 0) elements.push_back(static_cast<CXXMLFile::CElement*>(part));
  }
  return elements;
}

// The first element named `name`, depth first in document order.
inline CXXMLFile::CElement* Find(CXXMLFile::CElement* parent, const std::string& name,
                                 const std::string& nameAttribute = "") {
  for (CXXMLFile::CElement* child : Elements(parent)) {
    if (Narrow(child->m_sText) == name &&
        (nameAttribute.empty() || Narrow(child->m_Attributes[u"Name"]) == nameAttribute))
      return child;
    if (CXXMLFile::CElement* found = Find(child, name, nameAttribute)) return found;
  }
  return nullptr;
}

// Appends a command set (or subset) of a catalog to `listing`: its name, then its commands' ids and names;
// an element that is neither lists as "?".
inline void ListSet(CXXMLFile::CElement* set, std::ostringstream& listing) {
  const std::string kind = Narrow(set->m_sText);
  listing << (kind == "CommandSubSet" ? "subset "
              : kind == "CommandSet"  ? "set "
                                      : "? ")
          << Narrow(set->m_Attributes[u"Name"]) << "\n";
  for (CXXMLFile::CElement* child : Elements(set)) {
    if (Narrow(child->m_sText) == "Command") {
      listing << "0x" << std::hex << std::stoul(Narrow(child->m_Attributes[u"CommandId"])) << std::dec << " "
              << Narrow(child->m_Attributes[u"Name"]) << "\n";
    } else {
      ListSet(child, listing);
    }
  }
}

// The catalog of the group naming `kind` in the listing file `path` written down apart from the code
// ("group A, B" lines start the groups; "#" lines are comments).
inline std::string ExpectedListing(const std::string& path, const std::string& kind) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good());
  std::string line, text;
  bool inGroup = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("group ", 0) == 0) {
      std::istringstream kinds(line.substr(6));
      std::string each;
      inGroup = false;
      while (std::getline(kinds, each, ',')) {
        each.erase(0, each.find_first_not_of(' '));
        inGroup = inGroup || each == kind;
      }
    } else if (inGroup) {
      text += line + "\n";
    }
  }
  return text;
}

template <class Base = ::testing::Test>
class KindOnTerminal : public Base {
 protected:
  static constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";

  // Starts the terminal's peer answering with `answer`, opens `kind` on `device` over serial V2 on the
  // terminal into `handle_` and reads the handle's catalog of the virtual device layer into `catalog_`.
  void OpenKind(const char16_t* kind, const char16_t* device, V2StreamPeer::Responder answer) {
    ASSERT_TRUE(terminal_.Start(std::move(answer)));
    CErrorInfo error;
    ASSERT_TRUE(manager_.InitVirtualDevice(kind, device, u"", u"", &error)) << std::hex << error.GetErrorCode();
    auto stacks = std::make_unique<CProtocolStackManager>();
    ASSERT_TRUE(stacks->InitProtocolStack(kV2, nullptr));
    ASSERT_TRUE(manager_.AddProtocolStackManager(kind, device, stacks.release()));
    handle_ = manager_.OpenDevice(kind, device, kV2, u"RS232", terminal_.Path(), &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
    CStdStr<WCHAR> catalog;
    ASSERT_TRUE(manager_.GetCommands(handle_, static_cast<std::int32_t>(korvel::comm::kLayerVirtualDevice), &catalog));
    ASSERT_TRUE(catalog_.Parse(catalog));
  }
  void TearDown() override {
    manager_.CloseAllDevices(nullptr);
    terminal_.Stop();
  }

  // The command as a caller builds it from the handle's catalog: name, layer, id and parameters; with
  // `layered`, its layer is checked to be the virtual device's.
  std::unique_ptr<CCommand_VCS> FromCatalog(const std::string& name, bool layered = false) {
    CXXMLFile::CElement* element = Find(catalog_.GetRoot(), "Command", name);
    EXPECT_NE(element, nullptr) << name;
    auto command = std::make_unique<CCommand_VCS>();
    if (element == nullptr) return command;
    // The reader answers false for an entry without parameters (there is no parameter element to read),
    // having taken its name, layer and id all the same; an entry with parameters must read whole.
    const bool read = command->ReadJournalXml(element, &catalog_);
    if (!Elements(element).empty()) {
      EXPECT_TRUE(read) << name;
    }
    EXPECT_EQ(Narrow(command->GetName()), name);
    if (layered) {
      EXPECT_EQ(command->GetLayerCode(), korvel::comm::kLayerVirtualDevice);
    }
    EXPECT_EQ(command->GetCommandIdText(), element->m_Attributes[u"CommandId"]);
    return command;
  }
  bool Run(CCommandRoot& command) { return manager_.ExecuteCommand(&command, handle_, 0); }

  SerialV2Terminal terminal_;
  V2StreamPeer& peer_ = terminal_.Peer();
  CVirtualCommandSet_Manager manager_{korvel::comm::OwnerKeyOf(this)};
  DWORD handle_ = 0;
  CXXMLFile catalog_;
};

}  // namespace korvel::testing
