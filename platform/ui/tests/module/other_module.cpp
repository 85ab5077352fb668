// A second module with its own copy of the user-interface layer, as an in-process server has: its
// windows must be reachable from the program by handle.
#include "common/MessageDialog.h"
#include "platform/ui/wnd.h"
#include "ui_test_module_export.h"

namespace {

constexpr UINT kPing = WM_APP + 7;

class ModuleWindow : public CWnd {
 public:
  int pings = 0;
  LRESULT OnPing(WPARAM wp, LPARAM) {
    pings += static_cast<int>(wp);
    return pings;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ModuleWindow, CWnd)
ON_MESSAGE(kPing, &ModuleWindow::OnPing)
END_MESSAGE_MAP()

ModuleWindow* g_window = nullptr;

}  // namespace

extern "C" UI_TEST_MODULE_API HWND korvel_ui_test_module_window(HWND parent) {
  if (!g_window || !g_window->m_hWnd) {
    delete g_window;
    g_window = new ModuleWindow;
    CWnd* owner = CWnd::FromHandle(parent);
    if (!g_window->Create(nullptr, u"module", owner ? WS_CHILD : WS_POPUP, CRect(0, 0, 20, 20), owner, 9))
      return nullptr;
  }
  return g_window->m_hWnd;
}

extern "C" UI_TEST_MODULE_API int korvel_ui_test_module_pings() { return g_window ? g_window->pings : -1; }

extern "C" UI_TEST_MODULE_API UINT korvel_ui_test_module_message(const char16_t* name) {
  return RegisterWindowMessage(name);
}

// Asks a question through the module's own copy of the utility library: the box must reach the user
// through the process's presenter, which the program's copy of the layer installed.
extern "C" __attribute__((visibility("default"))) int korvel_ui_test_module_ask(const char16_t* text) {
  return ShowMessageDialog(1, text, {}, {}, {}, u"Module");
}
