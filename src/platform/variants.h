#pragma once

#include <QVariant>

namespace talvex::platform {

// True when the variant holds one of the integer types (any width, signed or not, chars
// included); booleans and floating-point values are not whole numbers here.
bool isWholeNumber(const QVariant& value);

} // namespace talvex::platform
