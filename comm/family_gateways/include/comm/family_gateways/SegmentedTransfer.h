#pragma once
// The segment loops of the family bases' object transfers. A family gives its rules (segment size, how
// a user's abort is handled, what an abort reports) and its two device steps: one segment and the abort
// command. The toggle alternates 0, 1, 0, ... from the first segment; the step puts it on the wire in the
// family's own way, as it puts the last-segment flag.
#include <algorithm>

#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "comm/framework/core/ErrorCodes.h"

namespace korvel::comm::device_steps {

enum class AbortOutcome { kEnd, kTryAgain, kGoOn };

// The user's abort between segments: the abort command is sent, and `rules` say what a refusal means.
template <class Close>
AbortOutcome OnUserAbort(const SegmentRules& rules, Close& close, int* refused, bool unstartedWrite) {
  if (close()) return AbortOutcome::kEnd;
  if (rules.abortTries <= 1) return AbortOutcome::kGoOn;
  if (unstartedWrite && rules.unstartedWriteEndsOnARefusedAbort) return AbortOutcome::kEnd;
  return ++*refused >= rules.abortTries ? AbortOutcome::kEnd : AbortOutcome::kTryAgain;
}

}  // namespace korvel::comm::device_steps

template <class Step, class Close>
bool CGatewayVCStoDCS::ReadSegments(const korvel::comm::SegmentRules& rules, Step&& step, Close&& close, BYTE* buffer,
                                    DWORD count, DWORD* moved, CErrorInfo* error) const {
  using korvel::comm::device_steps::AbortOutcome;
  DWORD total = 0;
  BYTE toggle = 0;
  bool last = false;
  bool result = true;
  bool aborted = false;
  int refused = 0;
  while (!last && count > 0) {
    if (IsAbortSet()) {
      const AbortOutcome outcome = korvel::comm::device_steps::OnUserAbort(rules, close, &refused, false);
      if (outcome == AbortOutcome::kEnd) {
        aborted = true;
        result = Fail(error, korvel::comm::kErrorAbortedByUser);
        break;
      }
      if (outcome == AbortOutcome::kTryAgain) continue;
    }
    DWORD stored = 0;
    if (!step(toggle, buffer + total, count, &stored, &last, error)) {
      result = false;
      break;
    }
    if (stored == 0 && !last) {
      // Nothing moved and nothing ended: the transfer would never progress.
      close();
      result = Fail(error, korvel::comm::kErrorInternal);
      break;
    }
    // Only the bytes stored in the caller's buffer count, whatever length the segment announced.
    total += stored;
    count -= stored;
    toggle ^= 1;
  }
  // Stopped before the device's last segment (the caller's count or the object's length reached): close
  // the transfer, so the device gateway gives its locks back.
  if (result && !last) close();
  if (moved != nullptr) *moved = aborted && !rules.countsBytesOnAbort ? 0 : total;
  return result;
}

template <class Step, class Close>
bool CGatewayVCStoDCS::WriteSegments(const korvel::comm::SegmentRules& rules, Step&& step, Close&& close,
                                     const BYTE* data, DWORD count, DWORD* moved, CErrorInfo* error) const {
  using korvel::comm::device_steps::AbortOutcome;
  DWORD total = 0;
  BYTE toggle = 0;
  DWORD segment = std::min(count, rules.segmentSize);
  bool result = true;
  bool aborted = false;
  int refused = 0;
  while (total < count) {
    if (IsAbortSet()) {
      const AbortOutcome outcome = korvel::comm::device_steps::OnUserAbort(rules, close, &refused, total == 0);
      if (outcome == AbortOutcome::kEnd) {
        aborted = true;
        result = Fail(error, korvel::comm::kErrorAbortedByUser);
        break;
      }
      if (outcome == AbortOutcome::kTryAgain) continue;
    }
    // The segment that carries the rest is marked last.
    const bool last = segment >= count - total;
    DWORD taken = 0;
    if (!step(toggle, last, data + total, segment, &taken, error)) {
      result = false;
      break;
    }
    if (taken == 0 || taken > segment) {
      // A device that takes nothing, or claims more than it was sent, would move the data position
      // nowhere or past the caller's data.
      close();
      result = Fail(error, korvel::comm::kErrorInternal);
      break;
    }
    total += taken;
    toggle ^= 1;
    // A device that took less gets no more than that afterwards.
    segment = std::min({count - total, taken, rules.segmentSize});
  }
  if (moved != nullptr) *moved = aborted && !rules.countsBytesOnAbort ? 0 : total;
  return result;
}
