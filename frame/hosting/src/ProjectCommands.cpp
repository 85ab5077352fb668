// The project's context menu: what a user can do with the open project itself.
#include <functional>
#include <memory>

#include "frame/hosting/Project.h"
#include "platform/ui/image.h"

namespace {

// The icons of the two commands (the frame's resources, 16 by 16).
constexpr WORD kRenameProjectIcon = 251, kDeleteProjectIcon = 283;

// A command of the project: its label and icon, and what it asks of the framework.
class CProjectCommand final : public CItemCommand {
 public:
  CProjectCommand(const char16_t* label, WORD icon, std::function<bool()> run) : m_Run(std::move(run)) {
    m_sName = label;
    m_hIcon = korvel::ui::LoadSharedIcon(nullptr, icon, 16, 16);
  }
  int Execute() override { return m_Run && m_Run() ? 1 : 0; }

 private:
  std::function<bool()> m_Run;
};

}  // namespace

CItemCommandTree* CProject::GetCommandTree() {
  if (m_pCommands) return m_pCommands.get();
  m_pCommands = std::make_unique<CItemCommandTree>();
  m_pCommands->SetNodeName(u"Functions");
  // Renaming the project changes nothing: the framework only tells whether it has its tools bar.
  m_pCommands->AddChild(new CProjectCommand(u"Rename Project", kRenameProjectIcon,
                                            [this] { return m_pFramework && m_pFramework->HasToolsBar(); }));
  m_pCommands->AddChild(new CProjectCommand(u"Delete", kDeleteProjectIcon,
                                            [this] { return m_pFramework && m_pFramework->DeleteProject(); }));
  return m_pCommands.get();
}
