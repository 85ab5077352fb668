#pragma once
// What a block of a monitor page shows: its labels, its values bound to controller objects, and its status
// lines. A value binding ties a text to one or more controller objects (index and subindex) that the
// monitor's update thread reads; it keeps the text last shown, registers its objects with the thread again
// on request and reports whether the shown text changed, which decides when a block is repainted.
//
// All of it is built, read and freed in the user-interface thread; the update thread's operations take its
// objects' mutex themselves.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/types.h"

class CControllerMonitorUpdateThread;
class CParameterEntry;

// The icon of a status line.
enum class EDiagramStatus { None = 0, Enabled = 1, Disabled = 2, Warning = 3 };
// The icon beside a value.
enum class EDiagramValue { Standard = 0, Upright = 1, Downright = 2 };

// The image texts of the action documents, compared without case; any other text is the first value.
EDiagramStatus DiagramStatusFromText(std::u16string_view text);
EDiagramValue DiagramValueFromText(std::u16string_view text);

// The entry's current value as shown on the pages: its text, one blank and its unit, without trailing
// white space ("42", "25 rpm"); false when the value does not format.
bool FormatValueWithUnit(CParameterEntry& entry, std::u16string& shown);

// The windows that show one binding: shared by the binding and each of its objects.
using DiagramWindows = std::set<HWND>;

// One controller object of a binding.
class CDiagramObject {
 public:
  CDiagramObject(bool write, bool active, std::u16string defaultText, const DiagramWindows& windows,
                 CControllerMonitorUpdateThread* thread);

  bool IsWrite() const { return m_bWrite; }
  bool IsActive() const { return m_bActive; }
  bool HasValue() const { return m_bHasValue; }
  const std::u16string& GetKey() const { return m_key; }
  CControllerMonitorUpdateThread* GetUpdateThread() const { return m_pThread; }

  // Registers the object with the thread under the binding's windows and keeps the key.
  void Register(const std::u16string& index, const std::u16string& subIndex);
  // The value with its unit ("value unit", no trailing blank) once one was read, else the text last shown.
  const std::u16string& GetDisplayText();
  // Registers the key again with the current windows, then formats again: whether the text changed.
  bool Refresh();
  // Formats again without registering (a first value is taken through Refresh and reported as no change).
  bool HasChanged();
  // Drops every window of the binding from the key.
  void Unregister();
  // The thread's entry of the key (null without thread, key or entry).
  CParameterEntry* GetEntry() const;

 private:
  bool m_bWrite;
  bool m_bActive;
  CControllerMonitorUpdateThread* m_pThread;
  std::u16string m_key;
  std::u16string m_displayText;
  bool m_bHasValue = false;
  const DiagramWindows& m_windows;
};

// A value binding: owns its objects and the window set.
class CDiagramValue {
 public:
  explicit CDiagramValue(std::u16string defaultText = {}, EDiagramValue image = EDiagramValue::Standard);
  // Unregisters every object first.
  ~CDiagramValue();
  CDiagramValue(const CDiagramValue&) = delete;
  CDiagramValue& operator=(const CDiagramValue&) = delete;

  // A disabled object is not added (answers false); one with a thread and both texts is registered.
  bool AddObject(bool active, const std::u16string& index, const std::u16string& subIndex,
                 const std::u16string& defaultText, bool write, bool disabled, CControllerMonitorUpdateThread* thread);

  // The first object marked active, null without one.
  CDiagramObject* GetActiveObject() const;
  std::u16string GetDisplayText() const;
  // Refresh on each object in order, true at the first change (and for a binding without objects).
  bool Refresh();
  bool IsWritable() const;
  CParameterEntry* GetParameterEntry() const;
  std::u16string GetActiveObjectKey() const;
  std::u16string GetAlignment() const { return m_alignment; }
  void SetAlignment(std::u16string alignment) { m_alignment = std::move(alignment); }
  // The window enters the set (the line edits that show this binding).
  void AddWindow(HWND window) { m_windows.insert(window); }
  // Takes the window out of the set and drops it from every object's key.
  void RemoveWindow(HWND window);
  const DiagramWindows& GetWindows() const { return m_windows; }

  const std::u16string& GetDefaultText() const { return m_defaultText; }
  EDiagramValue GetImage() const { return m_image; }
  const std::vector<std::unique_ptr<CDiagramObject>>& GetObjects() const { return m_objects; }

  bool HasPadding() const { return paddingLeft != 0 || paddingTop != 0 || paddingRight != 0 || paddingBottom != 0; }
  int paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;

  // Equal default texts, images and object counts, and pairwise equal write and active flags and keys.
  bool operator==(const CDiagramValue& other) const;

 private:
  std::u16string m_defaultText;
  EDiagramValue m_image;
  // Referenced by every object, so it is made before them and goes after them.
  DiagramWindows m_windows;
  std::vector<std::unique_ptr<CDiagramObject>> m_objects;
  std::u16string m_alignment;
};

// One label of a block: stacked under each other (vertical) or side by side (horizontal).
class CDiagramLabel {
 public:
  static constexpr int kHorizontal = 0;
  static constexpr int kVertical = 1;
  CDiagramLabel(int direction, std::u16string text) : m_direction(direction), m_text(std::move(text)) {}

  int GetDirection() const { return m_direction; }
  // The bound object's value without its unit once it formats (kept as the label's text), else the text.
  const std::u16string& GetText();
  const std::u16string& GetOwnText() const { return m_text; }
  CDiagramValue* GetBinding() const { return m_pBinding.get(); }
  void SetBinding(std::unique_ptr<CDiagramValue> binding) { m_pBinding = std::move(binding); }

  // Where the body last drew the label.
  int x = 0, y = 0;

  // `newer` is the label just read: with equal directions and texts, equal unless it has a binding that
  // this one lacks or that differs.
  bool SameAs(const CDiagramLabel& newer) const;

 private:
  int m_direction;
  std::u16string m_text;
  std::unique_ptr<CDiagramValue> m_pBinding;
};

// One status line of a block.
struct CDiagramStatus {
  std::u16string text;
  EDiagramStatus image = EDiagramStatus::None;
  // Set when built; a block with status lines repaints them on every tick.
  bool redraw = true;
  int paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;

  bool HasPadding() const { return paddingLeft != 0 || paddingTop != 0 || paddingRight != 0 || paddingBottom != 0; }
  bool SameAs(const CDiagramStatus& other) const { return text == other.text && image == other.image; }
};
