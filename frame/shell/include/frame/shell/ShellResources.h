#pragma once
// Pictures and texts of the frame's own resources as the bars and windows use them.
#include <QIcon>
#include <string>

#include "platform/text/wintypes.h"

// The icon resource `id` of the current module at `size` pixels (both sides); a null icon when missing.
QIcon ResourceIcon(WORD id, int size = 16);
// The string resource `id`; empty when missing.
std::u16string ResourceString(UINT id);
// The part after the line break of a command's prompt string ("Connect Controller\nConnect" gives
// "Connect"), the whole string without line break, empty without string.
std::u16string CommandTip(UINT id);
