#pragma once
// The wizard's pages that give the inputs and outputs their functions: a frame around one I/O function grid
// each (digital pins, analog inputs, analog outputs), filled from the wizard's working inputs/outputs model.
// A page takes part only when the model lists an element of its kind; on Next it registers the objects its
// grid edits, even when nothing changed; a function the user chooses registers at once the objects of their
// own that the changed element's references name. The grid is filled when the page is first shown and again only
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
  // The grid's row reports: the page has nothing to add (mapped, so no dialog handling takes them).
  LRESULT OnGridReport(WPARAM, LPARAM) { return 0; }
  // A function the user chose: the objects the changed element's references name are registered. Where a
  // description keeps an element's function in an object of its own rather than in a member of the shared
  // objects, that object is written with them, or the controller keeps the old function under masks computed
  // from the new one.
  LRESULT OnFunctionReport(WPARAM, LPARAM changed);
  // The entries the references of the element a grid report names (a pin or a parameter reference) point at.
  virtual void CollectChanged(LPARAM changed, std::vector<CParameterEntry*>& entries) = 0;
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
  void CollectChanged(LPARAM changed, std::vector<CParameterEntry*>& entries) override;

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
  void CollectChanged(LPARAM changed, std::vector<CParameterEntry*>& entries) override;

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
  void CollectChanged(LPARAM changed, std::vector<CParameterEntry*>& entries) override;

 private:
  CAnalogOutGridWnd m_Grid;
};

}  // namespace korvel::dtm_vantra
