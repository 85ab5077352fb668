#pragma once
// The wizard's pages that give the inputs and outputs their functions: a frame around one I/O function grid
// each (digital pins, analog inputs, analog outputs), filled from the wizard's working inputs/outputs model.
// A page takes part only when the model lists an element of its kind; on Next it registers the objects its
// grid edits, even when nothing changed. The grid is filled when the page is first shown and again only
// after Back.
#include <cstdint>
#include <utility>
#include <vector>

#include "dtm/vantra/startup/StartupWizardPage.h"
#include "dtm/vantra/views/host/IoFunctionGrids.h"

namespace korvel::dtm_vantra {

class CStartupWizardIoListPage : public CStartupWizardPage {
 public:
  CStartupWizardIoListPage(UINT dialog, BYTE helpTopic, std::vector<std::pair<std::uint16_t, std::uint8_t>> registered,
                           bool embedded);
  bool Applies(CWnd* hostWindow, CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, int key) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  virtual CIoFunctionGridWnd& Grid() = 0;

 protected:
  BYTE HelpTopic() const override { return m_nHelpTopic; }
  // Whether the model has an element of the page's kind.
  virtual bool HasElements() const = 0;
  // The grid filled from the model; false when it cannot be.
  virtual bool FillGrid() = 0;
  // The grid filled when a refill is pending, its help going to the host's sink.
  void InitializeGrid();
  // The grid's reports: the page has nothing to add (mapped, so no dialog handling takes them).
  LRESULT OnGridReport(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

  CInputsOutputs* m_pInputsOutputs = nullptr;

 private:
  BYTE m_nHelpTopic;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> m_Registered;
};

class CStartupWizardDigitalInOutList : public CStartupWizardIoListPage {
 public:
  explicit CStartupWizardDigitalInOutList(bool embedded = false);
  CDigitalInOutGridWnd& Grid() override { return m_Grid; }

 protected:
  bool HasElements() const override;
  bool FillGrid() override;

 private:
  CDigitalInOutGridWnd m_Grid;
};

class CStartupWizardAnalogInList : public CStartupWizardIoListPage {
 public:
  explicit CStartupWizardAnalogInList(bool embedded = false);
  CAnalogInGridWnd& Grid() override { return m_Grid; }

 protected:
  bool HasElements() const override;
  bool FillGrid() override;

 private:
  CAnalogInGridWnd m_Grid;
};

class CStartupWizardAnalogOutList : public CStartupWizardIoListPage {
 public:
  explicit CStartupWizardAnalogOutList(bool embedded = false);
  CAnalogOutGridWnd& Grid() override { return m_Grid; }

 protected:
  bool HasElements() const override;
  bool FillGrid() override;

 private:
  CAnalogOutGridWnd m_Grid;
};

}  // namespace korvel::dtm_vantra
