#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <initializer_list>

namespace talvex::platform {

class Tool;

// A window's tool commands by tool ID: the one table its tool handler dispatches on, so that
// adding a command is adding a row, and a tool with no row is known to have none.
class ToolCommands {
public:
    using Handler = std::function<void(Tool& tool)>;

    // Enters `handler` for each of `ids`; a later entry for an ID replaces the earlier one.
    void add(std::initializer_list<const char*> ids, const Handler& handler) {
        for (const char* id : ids)
            m_handlers.insert(QString::fromLatin1(id), handler);
    }
    void add(const QString& id, const Handler& handler) { m_handlers.insert(id, handler); }

    bool contains(const QString& id) const { return m_handlers.contains(id); }
    // The handler of `id`, or null when the tool has no command.
    const Handler* find(const QString& id) const {
        const auto found = m_handlers.constFind(id);
        return found == m_handlers.constEnd() ? nullptr : &found.value();
    }

private:
    QHash<QString, Handler> m_handlers;
};

} // namespace talvex::platform
