#pragma once

#include "windows/framework/profile/keypadkeys.h"

#include <QIcon>
#include <QSize>

// The pictures on the keypad's picture keys: the arrows, and the mass monitors' Last/First,
// minus/point, Stop All and SHIFT faces, drawn as the small icons of the instruments'
// panels.
namespace talvex::windows {

// The size a key shows its picture at.
inline constexpr QSize kKeyPictureSize{32, 32};

// The picture of `picture`; a null icon for KeyPicture::None.
QIcon keyPicture(KeyPicture picture);

} // namespace talvex::windows
