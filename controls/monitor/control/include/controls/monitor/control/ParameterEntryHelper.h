#pragma once
// Writes a value the user typed into a line edit of the monitor into the controller: the raw bytes of the
// widget's edited entry go into the connected parameter's entry, which the device DTM's parameter model then
// writes to the device. The copy is by the size of the entry's simple type; strings and domains are not
// written (the user is told for the types a line edit can hold). A write-only entry's value is zero-filled
// after every attempt, so the monitor never shows it; a failed write puts the entry's previous value back,
// so the monitor shows what the device holds.
//
// Window thread, under the control's lock the view holds.
class CParameterEntry;
class CViewConnectedParameter;

class CParameterEntryHelper {
 public:
  virtual ~CParameterEntryHelper() = default;
  // 1 when the value reached the device, 0 otherwise.
  int Write(CParameterEntry* edited, CViewConnectedParameter* connected);
  CParameterEntry* GetEditedEntry() const { return m_pEdited; }

 private:
  int CopyBytes(CParameterEntry& edited, CViewConnectedParameter& connected, int size);
  CParameterEntry* m_pEdited = nullptr;
};
