#pragma once
// An EtherCAT family gateway with the eleven device commands its base owns in view, in member order: the
// object transfer commands, the abort, the register commands and the state machine commands.
#include <vector>

#include "comm/framework/core/CommandRoot.h"

namespace korvel::testing {

template <class Family>
class VisibleEtherCatFamily : public Family {
 public:
  std::vector<CCommandRoot*> Owned() const {
    return {this->m_pWriteObject.get(), this->m_pInitiateSegmentedWrite.get(), this->m_pSegmentWrite.get(),
            this->m_pReadObject.get(),  this->m_pInitiateSegmentedRead.get(),  this->m_pSegmentRead.get(),
            this->m_pAbort.get(),       this->m_pWriteRegister.get(),          this->m_pReadRegister.get(),
            this->m_pInitEsm.get(),     this->m_pChangeEsmState.get()};
  }
};

}  // namespace korvel::testing
