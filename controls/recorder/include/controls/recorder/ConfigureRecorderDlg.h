#pragma once
// The recorder's "Settings" dialog: up to four recorded variables with their curves' vertical scale, the
// sampling, the acquisition mode and, for a single-trigger recording, the trigger. Everything is edited on
// copies of the view's dictionary and recorder description; the chart window takes the edited entries
// after OK. The display settings of the curves go straight to the live chart's series on OK.
// Every number is typed into a numeric edit that knows its value's kind, unit and allowed range; Help asks
// the device DTM for the recorder's topic. User-interface thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/recorder/RecorderResources.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/support_ui/GuiParameter.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/support_ui/ZubExtEdit.h"

class CChartCtrl;
class CDataRecorderControlImpl;
class CParameterDictionary;
class CParameterEntry;
class CRecorderChannel;
class CTriggerGroup;

class CConfigureRecorderDlg : public CExtStandaloneResizableDialogHelpProvider {
 public:
  static constexpr int kChannelRows = 4;
  static constexpr int kContinuous = 0;
  static constexpr int kSingleTrigger = 1;

  // What the dialog shows and, after OK, what the user chose: the mode and the names of the trigger
  // group, the trigger and its mode.
  struct Settings {
    int mode = kContinuous;
    std::u16string group;
    std::u16string trigger;
    std::u16string triggerMode;
  };
  // A curve's vertical scale as the dialog edits it (one per line series of the live chart).
  struct ChannelDisplay {
    bool autoScale = true;
    double minimum = 0;
    double maximum = 0;
    std::u16string unit;
    int decimals = 0;
  };

  // The help topic of the data recorder.
  static constexpr DWORD kHelpId = 0x70026800;

  // `control` delivers the help (may be null: Help then does nothing).
  CConfigureRecorderDlg(CWnd* parent, CDataRecorderControlImpl* control, CChartCtrl* liveChart);
  ~CConfigureRecorderDlg() override;

  void SetSettings(const Settings& settings) { m_settings = settings; }
  const Settings& GetSettings() const { return m_settings; }
  // The dictionary copy (the caller holds the view's data lock).
  bool SetDictionary(const CParameterDictionary& live);
  // The recorder copy, linked to the dictionary copy; false when it cannot be linked (the dialog is then
  // not to be shown).
  bool SetRecorder(const CDataRecorder& live);
  CDataRecorder* GetRecorder() const { return m_pRecorder.get(); }
  const std::vector<ChannelDisplay>& GetChannelDisplays() const { return m_displays; }

  // The entries the settings write to the controller, in the order the recorded data are read: the
  // buffer's maximum samples, sampling period and preceding share, each channel's selector and every
  // trigger condition's parameter, mode and limit values.
  std::vector<CParameterEntry*> CollectConfigurationEntries() const;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* message) override;

 protected:
  void OnChannelActive(UINT id);
  void OnChannelVariable(UINT id);
  void OnAutoScale(UINT id);
  void OnScaleEdit(UINT id);
  void OnTypeChanged() { SelectGroup(); }
  void OnTriggerChanged() { SelectTriggerItem(); }
  void OnModeChanged() { SelectModeItem(); }
  void OnTotalTime();
  void OnSamplingTime();
  void OnTriggerValue(UINT id);
  void OnPercent(UINT id);
  void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  void OnAcquisitionMode();
  void OnHelpButton() { SendCommandHelp(); }
  DECLARE_MESSAGE_MAP()

 private:
  CRecorderChannel* Channel(int row) const;
  // The entry the row's combo names, null without one.
  CParameterEntry* ChosenEntry(int row) const;
  void FillChannelRows();
  void ShowRow(int row, bool show);
  void EnableRow(int row, bool active);
  void SetChannelText(int row, bool active);
  void SetChannelScale(int row, CParameterEntry& entry);
  void EnableScale(int row);
  // Activates or deactivates the row's channel (force: the combo's variable replaces the channel's).
  void ApplyChannel(int row, bool force);
  bool CheckChannelOrder(int row);
  void EnableSampling();
  int ActiveChannels() const;
  void ShowSamplingEntries();
  // A time of the buffer (its total time or the time to the trigger) in edit `id`, in the sampling
  // period's unit.
  void ShowTime(int id, bool (CRecorderBuffer::*get)(double&, std::u16string&) const);
  void ShowTotalTime() { ShowTime(IDC_SETTINGS_TOTAL_TIME, &CRecorderBuffer::GetTotalTime); }
  void ShowTimeDelay() { ShowTime(IDC_SETTINGS_TIME_DELAY, &CRecorderBuffer::GetTimeDelay); }
  void UpdateSliderFromModel();
  void FillTriggerGroups(bool keepSelection);
  void SelectInitialTrigger();
  void SelectGroup();
  void SelectTriggerItem();
  void SelectModeItem();
  void HideTriggerValues();
  void EnableTriggerControls(bool enable);
  bool SingleTriggerChosen() const;
  void ApplyDisplaySettings();

  // The numeric edit of control `id`, null for any other control.
  CZubExtEdit* NumberEdit(int id);
  const CZubExtEdit* NumberEdit(int id) const;
  // The edit's number when it is one within the edit's range.
  bool EditValue(int id, double& value) const;
  // A floating value; the range is set only when the model gives one (minimum not above maximum).
  void SetEditValue(int id, double value, int decimals, const std::u16string& unit = {}, double minimum = 1,
                    double maximum = 0);
  void Show(int id, bool show);
  void Enable(int id, bool enable);

  CDataRecorderControlImpl* m_pControl;
  CChartCtrl* m_pLiveChart;
  Settings m_settings;
  bool m_bInitialising = true;
  std::unique_ptr<CParameterDictionary> m_pDictionary;
  std::unique_ptr<CDataRecorder> m_pRecorder;
  CTriggerGroup* m_pGroup = nullptr;
  std::vector<ChannelDisplay> m_displays;
  // The entries each row's combo offers, in the combo's order.
  std::array<std::vector<CParameterEntry*>, kChannelRows> m_choices;
  // The numeric edits, in the order of kNumberEdits.
  std::array<CZubExtEdit, 16> m_edits;
  // The sampling period (edit 270) and the buffer's maximum samples (edit 239).
  CGuiParameterEdit m_samplingItem;
  CGuiParameterEdit m_samplesItem;
  // The trigger mode's first two attributes in the Max. and Min. Value edits (no entry: hidden).
  std::array<CGuiParameterEdit, 2> m_values;
};
