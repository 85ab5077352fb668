// The template list: allowed values, value configuration sets, conditional supports and flags, and the
// condition forms they share.
#include <memory>
#include <string>
#include <utility>

#include "ReaderHelpers.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterAllowedValues.h"
#include "dtm/vantra/parameters/ParameterCatalogues.h"
#include "dtm/vantra/parameters/ParameterConditions.h"
#include "dtm/vantra/parameters/ParameterConfigurations.h"

using namespace korvel::description::detail;

// Empties the target and reads the four template lists, each to its end. In contrast to the
// recorder's templates, good entries are adopted at once and stay there even if the result is
// false because of another entry.
bool CEddFile::ReadTemplateList(CParameterTemplates* templates) {
  if (templates == nullptr) return false;
  *templates = CParameterTemplates();
  CursorGuard guard(*this);
  if (!GotoChild(u"templateList")) return false;

  bool allowedResult = true;
  ForEachChild(*this, u"allowedValues", [&] {
    auto allowed = std::make_unique<CParameterAllowedValues>();
    if (ReadAllowedValues(*allowed)) {
      templates->AdoptAllowedValues(std::move(allowed));
    } else {
      allowedResult = false;
    }
    // Posted for bad elements too, so the number of steps follows the number of elements and not
    // the number of good ones.
    PostProgressStep();
  });
  bool supportResult = true;
  ForEachChild(*this, u"conditionalSupport", [&] {
    auto support = std::make_unique<CParameterConditionalSupport>();
    // With false the reader stays where it is, because the loop has already put the cursor on the
    // conditionalSupport element.
    if (ReadConditionalSupport(*support, false)) {
      templates->AdoptConditionalSupport(std::move(support));
    } else {
      supportResult = false;
    }
    PostProgressStep();
  });
  bool setResult = true;
  ForEachChild(*this, u"valueConfigurationSet", [&] {
    auto set = std::make_unique<CParameterConfigurationSet>();
    if (ReadValueConfigurationSet(*set)) {
      templates->AdoptConfigurationSet(std::move(set));
    } else {
      setResult = false;
    }
    PostProgressStep();
  });
  bool flagsResult = true;
  ForEachChild(*this, u"flags", [&] {
    auto flags = std::make_unique<CParameterFlags>();
    if (ReadFlags(*flags)) {
      templates->AdoptFlags(std::move(flags));
    } else {
      flagsResult = false;
    }
    PostProgressStep();
  });
  return allowedResult && supportResult && setResult && flagsResult;
}

namespace {

// Appends the "uniqueIDRef" of every `name` child through `add`; false when one lacks the attribute.
template <class Add>
bool ReadReferenceList(CXmlReader& reader, const char16_t* name, Add&& add) {
  bool result = true;
  ForEachChild(reader, name, [&] {
    std::u16string id;
    if (ReadAttributeText(reader, u"uniqueIDRef", id)) {
      add(id);
    } else {
      result = false;
    }
  });
  return result;
}

}  // namespace

// The two attributes are not checked here; SetFromDescription receives them as read and decides.
// The parts are read before it because their failure ends the method.
bool CEddFile::ReadAllowedValues(CParameterAllowedValues& allowed) {
  allowed.Reset();
  std::u16string id;
  std::u16string member;
  ReadAttributeText(*this, u"uniqueID", id);
  ReadAttributeText(*this, u"varDeclarationIDRef", member);
  if (!ReadAllowedValuesParts(allowed)) return false;

  CParameterConditionalSupport support;
  std::u16string supportReference;
  // A support written in place takes precedence over a reference. The call gives false when the
  // element is missing or cannot be read, and the reference is then tried from the same position,
  // as the guard has restored the cursor.
  const bool hasSupport = ReadConditionalSupport(support, true);
  if (!hasSupport) ReadConditionalSupportIdRef(supportReference);
  return allowed.SetFromDescription(id, member, hasSupport ? &support : nullptr, supportReference);
}

// Reads one kind of part after another and stops after the first kind with an error. Within a kind
// of range or value the walk still goes to the end, so the parts read until then remain in the
// target when false is returned.
bool CEddFile::ReadAllowedValuesParts(CParameterAllowedValues& allowed) {
  bool ok = true;
  ForEachChild(*this, u"range", [&] {
    auto range = std::make_unique<CParameterRange>();
    if (ReadRange(*range)) {
      allowed.AdoptRange(std::move(range));
    } else {
      ok = false;
    }
  });
  if (!ok) return false;
  ForEachChild(*this, u"valueEntry", [&] {
    CParameterValue value;
    // In these readers the second argument is false when the cursor is already on the value's
    // element, as here, and true when the element is still a child to be found, as in ReadRange.
    if (ReadValue(value, false, u"valueEntry")) {
      allowed.AddValue(value);
    } else {
      ok = false;
    }
  });
  if (!ok) return false;
  if (!ReadReferenceList(*this, u"enumEntryIDRef",
                         [&](const std::u16string& ref) { allowed.AddEnumEntryReference(ref); })) {
    return false;
  }
  if (!ReadReferenceList(*this, u"valueConfigurationSetIDRef",
                         [&](const std::u16string& ref) { allowed.AddConfigurationSetReference(ref); })) {
    return false;
  }
  // The two forms exclude each other: single configurations directly below the element are
  // considered only when it has no configuration set.
  if (HasChild(u"valueConfigurationSet")) {
    ForEachChild(*this, u"valueConfigurationSet", [&] {
      CParameterConfigurationSet set;
      if (ReadValueConfigurationSet(set)) {
        allowed.AddConfigurationSet(set);
      } else {
        ok = false;
      }
      PostProgressStep();
    });
  } else if (HasChild(u"valueConfiguration")) {
    // The element itself stands for one set: its own identifier and its configurations.
    CParameterConfigurationSet set;
    // The cursor is still on the outer element, so its uniqueID becomes the name of the set. In
    // this form the id is therefore required, although ReadAllowedValues itself does not test for
    // it.
    if (ReadValueConfigurationSet(set)) {
      allowed.AddConfigurationSet(set);
    } else {
      ok = false;
    }
  }
  if (!ok) return false;
  if (HasChild(u"userLevels")) {
    CursorGuard guard(*this);
    GotoChild(u"userLevels");
    ok = ReadReferenceList(*this, u"userLevelIDRef",
                           [&](const std::u16string& ref) { allowed.AddUserLevelReference(ref); });
  }
  return ok;
}

// Both limits are required. The support is handled as in ReadAllowedValues, with a reference read
// only when no support in place was obtained.
bool CEddFile::ReadRange(CParameterRange& range) {
  range.Reset();
  CParameterValue minimum;
  CParameterValue maximum;
  if (!ReadValue(minimum, true, u"minValue") || !ReadValue(maximum, true, u"maxValue")) return false;
  CParameterConditionalSupport support;
  std::u16string supportReference;
  const bool hasSupport = ReadConditionalSupport(support, true);
  if (!hasSupport) ReadConditionalSupportIdRef(supportReference);
  return range.SetRange(std::move(minimum), std::move(maximum), hasSupport ? &support : nullptr, supportReference);
}

// The name is set only when the id and all the configurations were good. On failure the set can
// already contain configurations, so callers must drop it, as the ones here do. A set without
// configurations is accepted.
bool CEddFile::ReadValueConfigurationSet(CParameterConfigurationSet& set) {
  set = CParameterConfigurationSet();
  std::u16string id;
  bool ok = ReadAttributeText(*this, u"uniqueID", id);
  ForEachChild(*this, u"valueConfiguration", [&] {
    CParameterConfiguration configuration;
    if (ReadValueConfiguration(configuration)) {
      set.AddConfiguration(configuration);
    } else {
      ok = false;
    }
  });
  if (ok) set.SetName(id);
  return ok;
}

// Calls itself for nested configurations, with depth counting the levels. A refusal at the limit
// returns false to the level above, which fails in turn, so one branch that is too deep rejects
// the whole outermost configuration.
bool CEddFile::ReadValueConfiguration(CParameterConfiguration& configuration, int depth) {
  configuration.Reset();
  // Deeper nesting than any description uses is refused before it is walked, so that neither this
  // reader nor the copies and links of the configuration recurse without bound.
  if (depth >= korvel::description::kMaxConfigurationDepth) return false;
  std::u16string id;
  bool ok = ReadAttributeText(*this, u"uniqueID", id);
  ForEachChild(*this, u"condition", [&] {
    CParameterCondition condition;
    if (ReadCondition(condition)) {
      configuration.AddCondition(condition);
    } else {
      ok = false;
    }
  });
  ForEachChild(*this, u"valueConfiguration", [&] {
    CParameterConfiguration nested;
    if (ReadValueConfiguration(nested, depth + 1)) {
      configuration.AddNestedConfiguration(nested);
    } else {
      ok = false;
    }
  });
  // The default configuration is optional, and is read only if everything before it was good. Once
  // the element is present, an error in it fails the configuration.
  if (ok && HasChild(u"defaultValueConfiguration")) {
    CursorGuard guard(*this);
    GotoChild(u"defaultValueConfiguration");
    CParameterDefaultConfiguration defaults;
    if (ReadDefaultValueConfiguration(defaults)) {
      configuration.SetDefaultConfiguration(defaults);
    } else {
      ok = false;
    }
  }
  if (ok) configuration.SetName(id);
  return ok;
}

bool CEddFile::ReadDefaultValueConfiguration(CParameterDefaultConfiguration& configuration) {
  configuration = CParameterDefaultConfiguration();
  std::u16string id;
  bool ok = ReadAttributeText(*this, u"uniqueID", id);
  ForEachChild(*this, u"defaultCondition", [&] {
    CParameterDefaultCondition condition;
    if (ReadDefaultCondition(condition)) {
      configuration.AddDefaultCondition(condition);
    } else {
      ok = false;
    }
  });
  if (ok) configuration.SetName(id);
  return ok;
}

// Takes a parameter reference and one value for it. A valueEntry wins over an enumEntryIDRef, and
// a bad valueEntry fails without trying the other form. With neither, the result is false.
bool CEddFile::ReadDefaultCondition(CParameterDefaultCondition& condition) {
  CParameterReference reference;
  if (!ReadParameterReference(reference, u"")) return false;
  condition.SetReference(reference);
  if (HasChild(u"valueEntry")) {
    CursorGuard guard(*this);
    GotoChild(u"valueEntry");
    CParameterValue value;
    return ReadValue(value, false, u"valueEntry") && condition.SetValue(value);
  }
  std::u16string entry;
  return ReadChildAttribute(*this, u"enumEntryIDRef", u"uniqueIDRef", entry) && condition.SetEnumEntryReference(entry);
}

// Each operator's type is stored again with each of its operands. An operator with two
// enumEntryIDRef and one valueEntry adds three operands of the same type, the enum entries first
// whatever their order in the document. At least one operator is required, but one without
// operands adds nothing and is no error.
bool CEddFile::ReadCondition(CParameterCondition& condition) {
  condition.Reset();
  CParameterReference reference;
  if (!ReadParameterReference(reference, u"") || !HasChild(u"operator")) return false;
  bool ok = true;
  ForEachChild(*this, u"operator", [&] {
    // The loop cannot be left from inside the visitor, so after an error the remaining operators
    // are passed over.
    if (!ok) return;
    std::u16string type;
    if (!ReadAttributeText(*this, u"type", type)) {
      ok = false;
      return;
    }
    ForEachChild(*this, u"enumEntryIDRef", [&] {
      if (!ok) return;
      std::u16string id;
      ok = ReadAttributeText(*this, u"uniqueIDRef", id) && condition.AddEnumEntryReference(type, id);
    });
    ForEachChild(*this, u"valueEntry", [&] {
      if (!ok) return;
      CParameterValue value;
      ok = ReadValue(value, false, u"valueEntry") && condition.AddValueOperand(type, value);
    });
  });
  if (ok) condition.SetReference(reference);
  return ok;
}

// The enter flag tells where the cursor is: true on the parent, false on the element itself. The
// guard restores the position in both cases. The id is required, the communication error reference
// is optional, and both are stored only when all the cases were good.
bool CEddFile::ReadConditionalSupport(CParameterConditionalSupport& support, bool enter) {
  support.Reset();
  CursorGuard guard(*this);
  if (enter && !GotoChild(u"conditionalSupport")) return false;
  std::u16string id;
  std::u16string commError;
  bool ok = ReadAttributeText(*this, u"uniqueID", id);
  ReadAttributeText(*this, u"communicationErrorIDRef", commError);
  ForEachChild(*this, u"supportCase", [&] {
    CParameterConditionalSupportCase supportCase;
    if (ReadSupportCase(supportCase)) {
      support.AddCase(supportCase);
    } else {
      ok = false;
    }
  });
  if (ok) support.SetTexts(id, commError);
  return ok;
}

// A case without conditions is accepted. After a bad condition the rest are still read, but the
// caller drops the case.
bool CEddFile::ReadSupportCase(CParameterConditionalSupportCase& supportCase) {
  bool result = true;
  ForEachChild(*this, u"condition", [&] {
    CParameterCondition condition;
    if (ReadCondition(condition)) {
      supportCase.AddCondition(condition);
    } else {
      result = false;
    }
  });
  return result;
}

// Only the id is required; access, backup and setting are applied when their elements are present.
bool CEddFile::ReadFlags(CParameterFlags& flags) {
  flags = CParameterFlags();
  std::u16string id;
  if (!ReadAttributeText(*this, u"uniqueID", id)) return false;
  if (HasChild(u"Access")) {
    CursorGuard guard(*this);
    GotoChild(u"Access");
    std::u16string readRestrictions;
    std::u16string writeRestrictions;
    ReadAttributeText(*this, u"ReadRestrictions", readRestrictions);
    ReadAttributeText(*this, u"WriteRestrictions", writeRestrictions);
    // The access text is the element's own text, so it must be taken before the guard moves the
    // cursor back. A missing restriction attribute is passed as an empty text.
    flags.SetFromTexts(CurrentText(*this), readRestrictions, writeRestrictions);
  }
  std::u16string text;
  if (ReadChildText(*this, u"Backup", text)) flags.SetBackupFromText(text);
  text.clear();
  if (ReadChildText(*this, u"Setting", text)) flags.SetSettingFromText(text);
  return flags.SetName(id);
}
