#pragma once
// The listener of options inside a module (the frame's own components, a control's options client, and
// later the frame's controller manager): one notification without arguments. Whoever follows several
// options finds out what changed by reading them again.
class CObserver {
 public:
  virtual ~CObserver() = default;
  virtual void OnOptionChanged() = 0;
};
