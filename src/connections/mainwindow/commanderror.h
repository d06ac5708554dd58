#pragma once

#include <QString>
#include <exception>

namespace talvex::connections {

// A failing step of a main-window command: its number and description reach the one error
// routine of the command handler, which shows them and ends the command.
class CommandError : public std::exception {
public:
    CommandError(int number, QString description)
        : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8()) {}
    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

    // The numbers the error routine tells apart.
    static constexpr int TapiError = 2075;
    static constexpr int DialogCancelled = 32755;
    static constexpr int KeyNotUnique = 35602;

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

} // namespace talvex::connections
