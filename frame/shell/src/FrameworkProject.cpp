// The framework's part in the project's own commands.
#include <QObject>

#include "frame/hosting/ControllerManager.h"
#include "frame/hosting/Project.h"
#include "frame/options/PersistenceManager.h"
#include "frame/shell/PlandekFramework.h"

bool CPlandekFramework::DeleteProject() {
  if (!m_pPersistenceManager || !m_pProjectManager || !m_pProjectManager->HasProject()) return false;
  // The command is an entry of the project's own menu: the project goes only after its call returned.
  QMetaObject::invokeMethod(
      m_pUiContext.get(),
      [this] {
        if (!m_pPersistenceManager || !m_pProjectManager) return;
        if (m_pControllerManager) m_pControllerManager->ClearOnlineController();
        int answer = 0;
        if (!m_pPersistenceManager->CloseSettings(&answer, true)) return;  // the user stays with the project
        // The settings file stays the one the options and the next save go to; the network is a new one.
        m_pPersistenceManager->LoadOptionsFromSettings(false);
        m_pProjectManager->CreateProject(u"", true);
        if (m_pControllerManager) m_pControllerManager->NotifyObservers();
      },
      Qt::QueuedConnection);
  return true;
}
