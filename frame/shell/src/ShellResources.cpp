/*
 * Fetches icons, strings and command tips from the program's resources, with an empty icon when
 * loading or converting one fails.
 */
#include "frame/shell/ShellResources.h"

#include <QPixmap>

#include "platform/resources/resources.h"
#include "platform/ui/image.h"

QIcon ResourceIcon(WORD id, int size) {
  const HICON handle = korvel::ui::LoadSharedIcon(nullptr, id, size, size);
  if (handle == nullptr) return {};
  const QImage image = korvel::ui::IconImage(handle);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

std::u16string ResourceString(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

std::u16string CommandTip(UINT id) {
  const std::u16string prompt = ResourceString(id);
  const std::size_t lineBreak = prompt.find(u'\n');
  // The tip follows the first line break: "Open a project\nOpen" gives "Open", and a prompt
  // without a break is returned whole.
  return lineBreak == std::u16string::npos ? prompt : prompt.substr(lineBreak + 1);
}
