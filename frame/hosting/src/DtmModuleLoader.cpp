#include "frame/hosting/DtmModuleLoader.h"

#include <system_error>
#include <utility>

#include "platform/com/runtime.h"

namespace {

void LoadModules(const std::vector<CLSID>& classes) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
  for (const CLSID& clsid : classes) {
    IClassFactory* factory = nullptr;
    if (SUCCEEDED(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)))) {
      factory->Release();
    }
  }
  CoUninitialize();
}

}  // namespace

CDtmModuleLoader::~CDtmModuleLoader() { Wait(); }

bool CDtmModuleLoader::Begin(std::vector<CLSID> classes) {
  if (m_Thread.joinable()) return false;
  try {
    m_Thread = std::thread([classes = std::move(classes)] { LoadModules(classes); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CDtmModuleLoader::Wait() {
  if (m_Thread.joinable()) m_Thread.join();
}
