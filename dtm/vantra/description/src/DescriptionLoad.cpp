#include "dtm/vantra/description/DescriptionLoad.h"

#include <fstream>
#include <iterator>
#include <thread>

#include "common/StreamText.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"

namespace korvel::description {

namespace {

using korvel::text::Format;

// The reason for the user and its kind for the caller.
struct Refusal {
  std::u16string* error;
  DescriptionRefusal* kind;
  void operator()(DescriptionRefusal why, std::u16string text) const {
    if (error != nullptr) *error = std::move(text);
    if (kind != nullptr) *kind = why;
  }
};

// The first parameter whose default or actual value does not hold what the description states, as the
// reason the load is refused; empty when every value fits.
std::u16string UnfitValue(CParameterDictionary& dictionary) {
  const auto describe = [](const CParameterEntry& entry, const char16_t* which, const CParameterValue& value) {
    // A text too long to be shown whole (a hostile file's thousand-digit number) is shown by its start.
    constexpr std::size_t kShown = 40;
    std::u16string text = value.GetValueText();
    if (text.size() > kShown) text = text.substr(0, kShown) + u"...";
    // A value converted from another keeps no text of its own to show.
    const std::u16string quoted = text.empty() ? std::u16string() : u" \"" + text + u"\"";
    return Format(u"The %s value%s of parameter %s (0x%.4X/%u) does not fit its data type.", which, quoted.c_str(),
                  entry.GetUniqueId().c_str(), entry.GetIndex(), static_cast<unsigned>(entry.GetSubIndex()));
  };
  for (const auto& top : dictionary.GetEntryList()) {
    const auto check = [&](const CParameterEntryBase& base) -> std::u16string {
      const auto* entry = base.AsParameterEntry();
      if (entry == nullptr || entry->GetDataType() == nullptr) return {};
      if (!entry->DefaultValueFits()) return describe(*entry, u"default", entry->DefaultValue());
      if (!entry->ActualValueFits()) return describe(*entry, u"actual", entry->ActualValue());
      return {};
    };
    std::u16string reason = check(*top);
    if (const auto* structured = top->AsStructuredEntry()) {
      for (const auto& member : structured->GetMembers()) {
        if (reason.empty()) reason = check(*member);
      }
    }
    if (!reason.empty()) return reason;
  }
  return {};
}

}  // namespace

std::unique_ptr<CDeviceDescription> LoadDeviceDescriptionBytes(const std::string& bytes,
                                                               const DescriptionLoadOptions& options,
                                                               std::u16string* error, DescriptionRefusal* refusal) {
  const Refusal Fail{error, refusal};
  if (refusal != nullptr) *refusal = DescriptionRefusal::kNone;
  const std::size_t start = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  const char* text = bytes.c_str() + start;
  CEddFile reader;
  if (!reader.LoadFromMemory(text, static_cast<int>(bytes.size() - start))) {
    Fail(DescriptionRefusal::kNotXml, u"The device description is no well-formed XML document.");
    return nullptr;
  }
  if (options.checkSecurityCode &&
      !reader.CheckProfileSecurityCode(korvel::text::Utf8ToUtf16(std::string_view(text, bytes.size() - start)))) {
    Fail(DescriptionRefusal::kSecurityCode, u"The security code of the device description does not match its content.");
    return nullptr;
  }
  auto description = std::make_unique<CDeviceDescription>();
  CDeviceIdentity* identity = &description->identity;
  CDeviceManager* manager = &description->manager;
  CDeviceHardware* hardware = &description->hardware;
  CApplicationProcess* process = &description->process;
  if (!reader.ReadDeviceDescriptionProfile(options.language, options.progress, identity, manager, hardware, process)) {
    Fail(DescriptionRefusal::kNoProfile, u"The device description has no profile.");
    return nullptr;
  }
  // Every section is read, and the sections are linked, even after one failed; the loading thread lets
  // others run between the sections of a long load.
  const char16_t* missing = nullptr;
  const auto read = [&](const char16_t* section, bool ok) {
    if (!ok && missing == nullptr) missing = section;
  };
  std::this_thread::yield();
  read(u"DeviceIdentity", reader.ReadDeviceIdentity(identity));
  std::this_thread::yield();
  read(u"DeviceManager", reader.ReadDeviceManager(manager));
  std::this_thread::yield();
  read(u"DeviceHardware", reader.ReadDeviceHardware(hardware));
  std::this_thread::yield();
  read(u"ApplicationProcess", reader.ReadApplicationProcess(process));
  description->linked = reader.LinkParts(identity, manager, hardware, process);
  if (missing != nullptr) {
    Fail(DescriptionRefusal::kSection, Format(u"The device description has no readable %s section.", missing));
    return nullptr;
  }
  if (const std::u16string reason = UnfitValue(*process->GetDictionary()); !reason.empty()) {
    Fail(DescriptionRefusal::kValueDoesNotFit, reason);
    return nullptr;
  }
  return description;
}

std::unique_ptr<CDeviceDescription> LoadDeviceDescription(const std::string& path,
                                                          const DescriptionLoadOptions& options, std::u16string* error,
                                                          DescriptionRefusal* refusal) {
  std::ifstream stream(path, std::ios::binary);
  std::string bytes;
  if (stream) bytes = korvel::common::ReadRemaining(stream);
  if (!stream && !stream.eof()) {
    Refusal{error, refusal}(DescriptionRefusal::kUnreadable, Format(u"The device description %s cannot be read.",
                                                                    korvel::text::Utf8ToUtf16(path).c_str()));
    return nullptr;
  }
  return LoadDeviceDescriptionBytes(bytes, options, error, refusal);
}

}  // namespace korvel::description
