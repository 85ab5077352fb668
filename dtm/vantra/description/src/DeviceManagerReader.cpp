// Readers of the device manager section: EtherCAT slave information, diagnosis, device and communication
// errors, data recorders and user levels. The inputs and outputs and the recorder contents have readers
// of their own.
#include <cstdint>
#include <memory>
#include <utility>

#include "ReaderHelpers.h"
#include "dtm/vantra/description/DeviceManager.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterReference.h"

using namespace korvel::description::detail;

bool CEddFile::ReadDeviceManager(CDeviceManager* manager) {
  if (manager == nullptr) return false;
  BeginSection(korvel::description::kTextReadingManager);
  manager->Reset();
  CursorGuard guard(*this);
  if (!GotoChild(u"DeviceManager")) return false;

  CEsiDevice esi;
  ReadEsiDevice(esi);
  if (manager->GetEsiDevice() != nullptr) manager->GetEsiDevice()->Assign(esi);
  // The lists that the manager emptied above are read in place (into a scratch object where it has none).
  CDeviceDiagnosis diagnosis;
  ReadDeviceDiagnosis(manager->GetDiagnosis() != nullptr ? *manager->GetDiagnosis() : diagnosis);
  CDeviceErrors errors;
  ReadDeviceErrors(manager->GetDeviceErrors() != nullptr ? *manager->GetDeviceErrors() : errors);
  CCommErrors commErrors;
  ReadCommunicationErrors(manager->GetCommErrors() != nullptr ? *manager->GetCommErrors() : commErrors);
  CInputsOutputsList inputsOutputs;
  ReadInputsOutputsList(inputsOutputs);
  if (manager->GetInputsOutputsList() != nullptr) manager->GetInputsOutputsList()->Swap(inputsOutputs);
  CDataRecorderList recorders;
  ReadDataRecorderList(recorders);
  if (manager->GetDataRecorders() != nullptr) manager->GetDataRecorders()->Swap(recorders);
  CUserLevels levels;
  bool result = ReadUserLevels(levels);
  if (manager->GetUserLevels() != nullptr) {
    levels.Assign(*manager->GetUserLevels());
  } else {
    result = false;
  }
  return result;
}

bool CEddFile::ReadEsiDevice(CEsiDevice& esi) {
  CursorGuard guard(*this);
  if (!GotoChild(u"ethercatSlaveInformation") || !GotoChild(u"esiDevice")) return true;
  bool result = true;
  {
    CursorGuard inner(*this);
    if (GotoChild(u"Type")) {
      std::u16string text;
      if (!ReadAttributeText(*this, u"ProductCode", text)) {
        result = false;
      } else {
        esi.SetProductCode(static_cast<std::uint32_t>(Integer(text)));
        if (ReadAttributeText(*this, u"RevisionNo", text)) {
          esi.SetRevisionNumber(static_cast<std::uint32_t>(Integer(text)));
        } else {
          result = false;
        }
      }
    }
  }
  for (int i = 0; i < CountChildren(u"Fmmu"); ++i) {
    CStdStr<WCHAR> text;
    if (!ReadElementText(u"Fmmu", i, text)) text.clear();
    esi.SetFmmu(text);
  }
  for (int i = 0; i < CountChildren(u"Sm"); ++i) {
    CStdStr<WCHAR> name;
    if (!ReadElementText(u"Sm", i, name)) name.clear();
    CursorGuard inner(*this);
    if (!GotoChild(u"Sm", i)) continue;
    const auto attribute = [&](const char16_t* attributeName) {
      std::u16string text;
      return ReadAttributeText(*this, attributeName, text) ? Integer(text) : 0;
    };
    esi.SetSyncManager(name, static_cast<std::uint16_t>(attribute(u"StartAddress")),
                       static_cast<std::uint16_t>(attribute(u"DefaultSize")),
                       static_cast<std::uint8_t>(attribute(u"ControlByte")),
                       static_cast<std::uint8_t>(attribute(u"Enable")));
  }
  return result;
}

bool CEddFile::ReadDeviceDiagnosis(CDeviceDiagnosis& diagnosis) {
  diagnosis.Clear();
  CursorGuard guard(*this);
  if (!GotoChild(u"deviceDiagnosis")) return true;
  CEddDeviceDiagnosisHistory::Solutions solutions;
  bool result = ReadDeviceErrorSolutions(solutions);
  ForEachChild(*this, u"deviceDiagnosisHistory", [&] {
    auto history = std::make_unique<CEddDeviceDiagnosisHistory>();
    CParameterReference maximum;
    CParameterReference newest;
    CParameterReference last;
    CParameterReference first;
    std::u16string uniqueId;
    const bool ok =
        ReadAttributeText(*this, u"uniqueID", uniqueId) && ReadParameterReference(maximum, u"paramMaximumMessages") &&
        ReadParameterReference(newest, u"paramNewestMessage") && ReadParameterReference(last, u"paramLastMessage") &&
        ReadParameterReference(first, u"paramFirstMessageBuffer") &&
        history->Set(uniqueId, maximum, newest, last, first) && history->SetSolutions(&solutions) &&
        diagnosis.AdoptHistory(std::move(history));
    if (!ok) result = false;
  });
  return result;
}

bool CEddFile::ReadDeviceErrorSolutions(std::vector<std::unique_ptr<CEddDeviceErrorSolution>>& holder) {
  bool result = true;
  ForEachChild(*this, u"deviceErrorSolution", [&] {
    CEddDeviceErrorSolution solution;
    std::u16string type;
    bool wizard = false;
    bool ok = ReadChildAttribute(*this, u"wizard", u"type", type, &wizard) || !wizard;
    ok = ok && ReadEnumEntryReferences(solution);
    if (ok) {
      if (type == u"diagnostic") {
        solution.SetKind(CEddDeviceErrorSolution::kDiagnostic);
      } else if (type == u"tuning") {
        solution.SetKind(CEddDeviceErrorSolution::kTuning);
      } else {
        ok = false;
      }
    }
    if (ok) {
      holder.emplace_back(solution.Clone());
    } else {
      result = false;
    }
  });
  return result;
}

bool CEddFile::ReadEnumEntryReferences(CEddDeviceErrorSolution& solution) {
  bool any = false;
  bool result = true;
  ForEachChild(*this, u"enumEntryIDRef", [&] {
    any = true;
    std::u16string id;
    if (ReadAttributeText(*this, u"uniqueIDRef", id)) {
      solution.AddEnumEntryId(id);
    } else {
      result = false;
    }
  });
  return any && result;
}

bool CEddFile::ReadDeviceErrors(CDeviceErrors& errors) {
  errors.Clear();
  CursorGuard guard(*this);
  if (!GotoChild(u"deviceErrors")) return true;
  bool result = true;
  ForEachChild(*this, u"deviceErrorBitfield", [&] {
    CEddDeviceErrorBitfield bitfield;
    CParameterReference errorRegister;
    CParameterReference warningMask;
    const bool ok = ReadParameterReference(errorRegister, u"errorRegister") &&
                    ReadParameterReference(warningMask, u"warningMask") && ReadDeviceErrorList(bitfield);
    if (ok) {
      bitfield.Set(errorRegister, warningMask);
      errors.AddBitfield(bitfield);
    } else {
      result = false;
    }
  });
  return result;
}

bool CEddFile::ReadDeviceErrorList(CEddDeviceErrorBitfield& bitfield) {
  if (!HasChild(u"deviceError")) return false;
  bool result = true;
  ForEachChild(*this, u"deviceError", [&] {
    CEddDeviceError error;
    std::u16string bit;
    CLabels labels;
    if (ReadAttributeText(*this, u"bit", bit) && ReadLabels(labels)) {
      error.Set(Integer(bit), labels);
      ReadErrorWizards(error);
      if (!bitfield.AddError(error)) result = false;
    } else {
      result = false;
    }
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadErrorWizards(CEddDeviceError& error) {
  if (!HasChild(u"wizard")) return false;
  bool result = true;
  ForEachChild(*this, u"wizard", [&] {
    std::u16string type;
    if (!ReadAttributeText(*this, u"type", type) || !error.AddSolution(type)) result = false;
  });
  return result;
}

bool CEddFile::ReadCommunicationErrors(CCommErrors& errors) {
  errors.Clear();
  CursorGuard guard(*this);
  if (!GotoChild(u"communicationErrors")) return false;
  bool result = true;
  ForEachChild(*this, u"communicationError", [&] {
    std::u16string uniqueId;
    CLabels labels;
    std::u16string code;
    CParameterCommError entry;
    if (ReadAttributeText(*this, u"uniqueID", uniqueId) && ReadLabels(labels) &&
        ReadChildText(*this, u"errorCode", code) && entry.Init(uniqueId, Integer(code), labels)) {
      errors.AddCommError(entry);
    } else {
      result = false;
    }
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadDataRecorderList(CDataRecorderList& recorders) {
  recorders.Clear();
  CursorGuard guard(*this);
  GotoChild(u"dataRecorderList");  // else the recorders stand directly in the device manager
  bool result = true;
  ForEachChild(*this, u"dataRecorder", [&] {
    auto recorder = std::make_unique<CDataRecorder>();
    if (ReadDataRecorder(*recorder)) {
      recorders.AdoptRecorder(std::move(recorder));
    } else {
      result = false;
    }
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadUserLevels(CUserLevels& levels) {
  levels.Clear();
  CursorGuard guard(*this);
  if (!GotoChild(u"userLevelList") && !GotoChild(u"userLevels")) return false;
  bool result = true;
  ForEachChild(*this, u"userLevel", [&] {
    CUserLevel level;
    if (ReadAttributeText(*this, u"uniqueID", level.uniqueId) && ReadLabels(level.labels) &&
        ReadChildText(*this, u"role", level.role)) {
      // The password is a digest, stored as the description gives it.
      ReadChildText(*this, u"password", level.password);
      levels.AddLevel(level);
    } else {
      result = false;
    }
    PostProgressStep();
  });
  return result;
}
