#pragma once

class QWidget;

namespace talvex::connections {

// The screen font of all text-screen instrument windows: the font dialog, preset from the
// Font row, writes its choice back into that row (strikethrough and underline off) and all
// six font values into every AKSettings row. A cancelled dialog writes its preset values.
// Open windows keep their font; a window opened later gets the new one. Names and sizes
// reach the database as bound values. Database failures throw platform::DbError.
void runScreenFontCommand(QWidget* parent);

} // namespace talvex::connections
