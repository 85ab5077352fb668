#include "comm/virtual_search/VirtualDialogService.h"

#include <atomic>

namespace {
// Per module: the dialogs come from the module's own resources.
std::atomic<CVirtualDialogService*> g_service{nullptr};
}  // namespace

CVirtualDialogService* SetVirtualDialogService(CVirtualDialogService* service) { return g_service.exchange(service); }
CVirtualDialogService* GetVirtualDialogService() { return g_service.load(); }
