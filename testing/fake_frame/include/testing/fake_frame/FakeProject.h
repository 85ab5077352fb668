#pragma once
// The frame as a DTM sees it, for the DTM core's tests: one container object with IFdtContainer,
// IDtmEvents, IPrivateDtmEvents2, IFdtTopology over a scripted project tree, IDtmScanEvents,
// IPrivateFdtContainer, IProject, IHelp, IOptionsServer, and IPrivateVersionFilePool with
// IPrivateFirmwareFilePool over one pool of packages as the frame keeps it: a package the DTM registers by
// its four version words is listed among the packages of its hardware version. Every call is
// recorded as a line ("<method> <arguments>"); any interface can be left out and any method made to fail.
// The options server serves text and boolean options and tells its registered clients, once at their
// registration and at every change of their option.
//
// The project tree: nodes by system tag, each under a parent's channel path, each with the DTM object the
// topology hands out (none: the DTM cannot be reached). The parent list of a tag names its node's parent
// ("DtmParentList" with "DtmPrimaryParentSystemTag"); the child list of (tag, channel path) lists the nodes
// under that path; two empty texts list every node. Scripted texts replace any answer.
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/atl.h"

namespace fdt_test {

class CFakeProjectObject;

class CFakeProject {
 public:
  CFakeProject();
  // Lets go of every DTM of the tree (which may hold the container), then of the container.
  ~CFakeProject();
  CFakeProject(const CFakeProject&) = delete;
  CFakeProject& operator=(const CFakeProject&) = delete;

  // The container object (no reference for the caller).
  IFdtContainer* GetContainer() const;

  // Leaves an interface out: QueryInterface answers E_NOINTERFACE for it.
  void Withhold(REFIID iid);
  // Makes every call of the method (by its name, e.g. u"OnPreparedToRelease") answer E_FAIL.
  void Fail(const std::u16string& method);
  void Succeed(const std::u16string& method);

  // A node of the project: its DTM object (a reference is kept; null: not reachable) below the channel
  // path of its parent (empty parent: a node at the top).
  void AddNode(const std::u16string& systemTag, const std::u16string& parentTag, const std::u16string& channelPath,
               IUnknown* dtm);
  void SetDtm(const std::u16string& systemTag, IUnknown* dtm);
  // What the topology's release answers for a tag (VARIANT_TRUE unless set).
  void SetReleaseAnswer(const std::u16string& systemTag, bool released);
  // Texts that replace the topology's answers.
  void SetParentAnswer(const std::u16string& systemTag, const std::u16string& text);
  void SetChildAnswer(const std::u16string& systemTag, const std::u16string& channelPath, const std::u16string& text);
  // The pool's package of four words, as the test registers it (replacing the path of words registered
  // before) or the DTM left it (none: not registered).
  void SetVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                      const std::u16string& path);
  std::optional<std::u16string> VersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                            WORD applicationVersion) const;
  // A package for a hardware version whose other words the test leaves open, after those already in the
  // pool; it is listed with its hardware version's packages and found by no four words.
  void AddFirmwareFile(WORD hardwareVersion, const std::u16string& path);
  // The catalog's answer to a DTM init document (unset: E_FAIL).
  void SetCatalogAnswer(const std::u16string& text);
  void SetStringOption(const std::u16string& group, const std::u16string& name, const std::u16string& value);
  // The text option answers a null text.
  void SetNullStringOption(const std::u16string& group, const std::u16string& name);
  // A boolean option (without telling its clients), and the value the server holds.
  void SetBooleanOption(const std::u16string& group, const std::u16string& name, bool value);
  bool GetBooleanOption(const std::u16string& group, const std::u16string& name) const;
  // Tells the clients registered for the option that it changed.
  void ChangeOption(const std::u16string& group, const std::u16string& name);
  std::size_t OptionsClients() const;

  // Every call so far, in order; with a prefix only those that start with it.
  std::vector<std::u16string> Calls(const std::u16string& prefix = std::u16string()) const;
  void ClearCalls();
  // Waits until a call starting with `prefix` was recorded (a report from another thread); false when none
  // came within the time-out of a hung test.
  bool AwaitCall(const std::u16string& prefix) const;
  // The number of GetDtmForSystemTag answers not yet given back with ReleaseDtmForSystemTag.
  int OutstandingDtms() const;

 private:
  CFakeProjectObject* object_ = nullptr;
};

// The text of a VARIANT as the records write it: "I4:5", "BSTR:text", "UI1:0", "BOOL:-1", ...
std::u16string VariantRecord(const VARIANT& value);

}  // namespace fdt_test
