#pragma once
// The program's one error type: a database, conversion or file error that aborts the current action.
// The application shows it through the Prompter at the event loop; tests catch it.
#include <QString>
#include <exception>
#include <string>

namespace lb {

class DbError : public std::exception {
public:
    explicit DbError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// Shows an error through the program's prompter (error symbol, OK).
void ShowError(const std::exception &e);

} // namespace lb
