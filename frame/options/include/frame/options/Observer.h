#pragma once
// The frame-side listener of options (and, later, of the controller manager): one notification without
// arguments. Whoever follows several options finds out what changed by reading them again.
class CObserver {
 public:
  virtual ~CObserver() = default;
  virtual void OnOptionChanged() = 0;
};
