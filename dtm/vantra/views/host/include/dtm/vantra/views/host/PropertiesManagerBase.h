#pragma once
// The host of the device DTM's configuration pages: the window that shows them (the properties view or the
// startup wizard sheet) derives from this class beside its window class, and a page reaches it by asking
// its ancestor windows for this class. The host keeps the working model every page edits (copies of the
// device's parameter dictionary, identity and inputs/outputs), the entries the pages changed, and the
// controller in a safe state while it is open: both input function masks (0x4122/2, 0x4131/0) saved and
// written 0, the controlword cleared. Only the registered entries and the masks computed from the new
// configuration reach the controller, when the user commits.
//
// What only a wizard does (paging, step numbers, snapshots, the program-start options) answers here as a
// host without pages does; the sheet overrides it. Every operation that needs the owner, its parameter
// connections or an entry of the working dictionary answers false (or does nothing) without it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/description/DeviceIdentity.h"
#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/ui/wnd.h"

class CDtmVantraDeviceTypeImpl;
class CFont;
class CHelpSinkProvider;
class CParameterEntry;

class CPropertiesManagerBase {
 public:
  // The objects of the masks and of the controller's state.
  static constexpr std::uint16_t kControlwordIndex = 0x2000;
  static constexpr std::uint16_t kStatuswordIndex = 0x2001;
  static constexpr std::uint16_t kEnabledBit = 0x0200;
  static constexpr std::uint16_t kDigitalMaskIndex = 0x4122;
  static constexpr std::uint8_t kDigitalMaskSubIndex = 2;
  static constexpr std::uint16_t kAnalogMaskIndex = 0x4131;
  static constexpr std::uint16_t kModeIndex = 0x4020;
  static constexpr std::uint16_t kAnalogFunctionsIndex = 0x4130;

  CPropertiesManagerBase();
  virtual ~CPropertiesManagerBase();
  CPropertiesManagerBase(const CPropertiesManagerBase&) = delete;
  CPropertiesManagerBase& operator=(const CPropertiesManagerBase&) = delete;

  // --- what a host attaches to --------------------------------------------------------------------------
  // The device type (not owned), then deep copies of its configuration manager's dictionary, identity and
  // inputs/outputs (the working copies, their references resolved against the working dictionary), taken
  // while no reload runs; then ReadDeviceParameters (false), and the reference copy of the inputs/outputs
  // over a copy of the dictionary as read.
  // False without device type, configuration manager, entries or inputs/outputs (the owner is kept all the
  // same).
  bool AttachModel(CDtmVantraDeviceTypeImpl* owner);
  void SetOwner(CDtmVantraDeviceTypeImpl* owner) { m_pOwner = owner; }
  CDtmVantraDeviceTypeImpl* GetOwner() const { return m_pOwner; }
  CParameterDictionary& GetDictionary() { return m_Dictionary; }
  CInputsOutputs& GetInputsOutputs() { return m_InputsOutputs; }
  CInputsOutputs& GetReferenceInputsOutputs() { return m_ReferenceInputsOutputs; }
  // Whether the host is the properties view: a page embedded there is not in the wizard.
  virtual bool IsPropertiesView() const { return false; }

  // --- paging, title and result (a host without pages: nothing) -----------------------------------------
  virtual int GetStepNumber() { return 0; }
  virtual CFont* GetTitleFont() { return nullptr; }
  virtual void NextFrom(CWnd* /*page*/, bool /*addToHistory*/) {}
  // The pages left in the history.
  virtual int Back() { return 0; }
  virtual void SetResultCode(int /*code*/) {}
  virtual void SetWizardButtons(int /*flags*/) {}
  virtual void PressButton(int /*button*/) {}
  virtual bool IsRemoteControlled() { return true; }
  virtual void SetTitleText(const std::u16string& /*text*/) {}
  virtual std::u16string GetTitleText() { return std::u16string(); }
  virtual void ApplyTitle() {}
  // Where the host draws a page's title: the rectangle starts there.
  virtual CPoint GetTitleOrigin() const { return CPoint(90, 10); }
  // The text measured with the title font in a device context of the host's window: from the origin, the
  // text's extent plus 10 in both directions. False without rectangle.
  bool GetTitleRect(const std::u16string& text, CRect* rectangle);
  virtual CDeviceIdentity* GetDeviceIdentity() { return &m_Identity; }

  // --- the working model --------------------------------------------------------------------------------
  // Reads every readable entry of the working dictionary from the controller (the first failure reported,
  // the others still read), then the units anew. Nothing once read unless `force`; a failed read leaves the
  // dictionary to be read again, with the description's values in the entries not read.
  bool ReadDeviceParameters(bool force, std::uint32_t* errorCode, CParameterEntry** failed);
  // The entries the pages changed, in the order registered: none twice, never null.
  virtual bool RegisterEntry(CParameterEntry* entry);
  virtual bool UnregisterEntry(CParameterEntry* entry);
  const std::vector<CParameterEntry*>& GetRegisteredEntries() const { return m_RegisteredEntries; }
  // Every registered entry brought into its range and written in the order of index, then subindex; the
  // first failure's error code and entry reported. False (0) without owner, parameter connections or
  // registered entry. The list stays.
  virtual int WriteRegisteredEntries(std::uint32_t* errorCode, CParameterEntry** failed);
  // Sets 0x4020/1 of the working dictionary to 0 and writes it (its result not acted on).
  virtual bool ResetObject4020Sub1();
  // The snapshot of the working dictionary a wizard takes on entering a page and restores on Back.
  virtual int TakeSnapshot() { return 1; }
  virtual int RestoreSnapshot() { return 1; }

  // --- the controller's safe state ----------------------------------------------------------------------
  // Once per host, with an owner: the masks saved, both written 0, the controlword written 0. Neither the
  // masks' nor the controlword's write stops it; a failed one goes to the debug trace.
  void DisableInputsOutputs();
  // The working dictionary's 0x4122/2 and 0x4131/0 (low 16 bits) as the values to restore.
  void SaveInputOutputMasks();
  // Each existing mask entry set to the computed mask (`restore`) or 0 and written. True only when both
  // entries exist and both writes succeeded; with owner and parameter connections the masks count as
  // zeroed exactly when not `restore`.
  bool WriteInputOutputMasks(bool restore);
  // The two masks from the configured input functions of the working inputs/outputs; false, the masks as
  // they were, when no input has a function.
  bool ComputeInputOutputMasks();
  bool AreInputsOutputsDisabled() const { return m_bMasksZeroed; }
  // The masks as saved when the host opened and as computed: a host puts the saved values into the
  // computed ones before it restores them on a close without commit.
  std::uint16_t GetSavedDigitalMask() const { return m_wSavedDigitalMask; }
  std::uint16_t GetSavedAnalogMask() const { return m_wSavedAnalogMask; }
  std::uint16_t GetDigitalMask() const { return m_wDigitalMask; }
  std::uint16_t GetAnalogMask() const { return m_wAnalogMask; }
  void SetMasks(std::uint16_t digital, std::uint16_t analog) {
    m_wDigitalMask = digital;
    m_wAnalogMask = analog;
  }
  // The statusword's enabled bit (a failed read counts as 0).
  virtual bool IsControllerEnabled();

  // --- checks with the user -----------------------------------------------------------------------------
  // Asks the device whether the present digital inputs, with the reference copy's or the working copy's
  // configuration, would enable the controller; while they would, warns with the input named and asks
  // again, until they would not or the user cancels. The last answer.
  bool CheckDigitalInputStates(bool useReference);
  // True while the controller is connected and answers its statusword; else an error message (not
  // connected; no communication, with the recovery steps when `reportLoss`, after which every later check
  // fails without a message).
  bool CheckCommunication(bool reportLoss);

  // --- options and services of the device type ----------------------------------------------------------
  virtual bool GetShowStartupWizard() { return false; }
  virtual bool GetShowRegulationTuning() { return false; }
  virtual int SetShowStartupWizard(bool /*on*/) { return 1; }
  virtual int SetShowRegulationTuning(bool /*on*/) { return 1; }
  virtual int ShowWiringOverview(CParameterDictionary* /*dictionary*/, CInputsOutputs* /*inputsOutputs*/) { return 1; }
  // The owner's configuration summary handed to the frame's controls; 0 without owner.
  virtual int ShowControlInFrame();
  // The controller stores its parameters permanently; 0 without owner.
  virtual int StoreParameters();
  // The entry's label, ": " and its value with unit, then the device's text of the error code (in
  // parentheses after anything before it). Empty without owner.
  virtual void FormatWriteError(std::u16string* text, std::uint32_t errorCode, CParameterEntry* entry);
  // A new GUID as "XXXXXXXX-XXXX-xxxx-XXXX-XXXXXXXXXXXX"; empty for an all-zero GUID.
  virtual std::u16string CreateGuidText();
  // Where the pages' controls send their context help.
  virtual CHelpSinkProvider* GetHelpSink() { return m_pHelpSink; }
  void SetHelpSink(CHelpSinkProvider* sink) { m_pHelpSink = sink; }

 protected:
  std::vector<CParameterEntry*> m_RegisteredEntries;

 private:
  // The entry of the working dictionary set to `value` and written; false without it, and when the write
  // fails (traced).
  bool WriteMask(std::uint16_t index, std::uint8_t subIndex, std::uint16_t value, bool* found);

  CDtmVantraDeviceTypeImpl* m_pOwner = nullptr;
  CParameterDictionary m_Dictionary;
  CInputsOutputs m_InputsOutputs;
  // What the reference copy of the inputs/outputs reads: the working dictionary as it was once read.
  CParameterDictionary m_ReferenceDictionary;
  CInputsOutputs m_ReferenceInputsOutputs;
  CDeviceIdentity m_Identity;
  CHelpSinkProvider* m_pHelpSink = nullptr;
  std::uint16_t m_wDigitalMask = 0;
  std::uint16_t m_wAnalogMask = 0;
  std::uint16_t m_wSavedDigitalMask = 0;
  std::uint16_t m_wSavedAnalogMask = 0;
  bool m_bMasksZeroed = false;
  bool m_bDisabledOnce = false;
  bool m_bNeedsRead = true;
  bool m_bLossReported = false;
};
