#pragma once
// The one way to load a device description: the file (or its bytes) is parsed, the sections are read in
// the order the reader fixes (device identity, device manager, device hardware, application process) and
// linked to one another, and the caller gets the model or the reason why there is none. Whoever loads a
// description (the device DTM, the simulator, the controls, the export code, the benchmarks) goes through
// here rather than composing the reader's steps itself.
#include <memory>
#include <string>

#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/DeviceIdentity.h"
#include "dtm/vantra/description/DeviceManager.h"

class IProgressWindow;

// A loaded description: its four sections, owned together.
class CDeviceDescription {
 public:
  CDeviceIdentity identity;
  CDeviceManager manager;
  CDeviceHardware hardware;
  CApplicationProcess process;
  // Whether every reference between the sections resolved. A description whose references do not all
  // resolve is still usable; the objects that refer keep empty links.
  bool linked = false;
};

namespace korvel::description {

struct DescriptionLoadOptions {
  // The language every label set selects.
  std::u16string language = u"en";
  // Told of the load's progress (messages posted, never sent); null for none.
  IProgressWindow* progress = nullptr;
  // Whether the profile header's security code must match the body (the configuration manager asks for
  // it on descriptions from firmware packages).
  bool checkSecurityCode = false;
};

// Why a load gave no model. The device DTM tells the user of a failed security code check alone, with
// texts of its own; the other kinds share one report.
enum class DescriptionRefusal {
  kNone,            // loaded
  kUnreadable,      // the file cannot be read
  kNotXml,          // no well-formed XML document
  kSecurityCode,    // the security code does not match the content
  kNoProfile,       // no profile
  kSection,         // a section cannot be read
  kValueDoesNotFit  // a parameter's default or actual value does not fit its data type
};

// Loads the description in the file at `path` (UTF-8 name). Null, with `error` set to a text for the user
// when given, when the file cannot be read, is no well-formed XML, fails its security code check, has no
// profile or lacks one of the four sections, or when a parameter's default or actual value does not fit
// its data type (a text that is no number, a number out of the type's range): a description is never taken
// with values it does not state. `refusal`, when given, gets the kind of the refusal (kNone on success).
std::unique_ptr<CDeviceDescription> LoadDeviceDescription(const std::string& path,
                                                          const DescriptionLoadOptions& options,
                                                          std::u16string* error = nullptr,
                                                          DescriptionRefusal* refusal = nullptr);
// The same from the file's bytes (UTF-8, a leading byte-order mark allowed; the text ends at a zero byte).
std::unique_ptr<CDeviceDescription> LoadDeviceDescriptionBytes(const std::string& bytes,
                                                               const DescriptionLoadOptions& options,
                                                               std::u16string* error = nullptr,
                                                               DescriptionRefusal* refusal = nullptr);

}  // namespace korvel::description
