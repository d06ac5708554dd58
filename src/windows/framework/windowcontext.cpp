#include "windows/framework/windowcontext.h"

#include <QWidget>

namespace talvex::windows {

WindowContext::Busy::Busy(WindowContext& window) : m_window(&window), m_alive(&window.widget()) {
    window.handlerEntered();
}

WindowContext::Busy::~Busy() {
    // A window destroyed under the handler (the program ended) has nobody left to tell.
    if (m_alive)
        m_window->handlerLeft();
}

} // namespace talvex::windows
