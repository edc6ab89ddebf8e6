#pragma once
// Network namespaces for live tests that must never touch a real network card: the `ip` tool
// to make them, and a guard that moves the calling thread into one.

#include <QString>
#include <QStringList>
#include <optional>

namespace vx::test {

// Runs `ip` with the arguments; the error text when it fails or is not installed.
std::optional<QString> runIpTool(const QStringList& args);

// Moves the calling thread into the namespace at `path` for the object's lifetime.
class ThreadInNamespace {
public:
    explicit ThreadInNamespace(const QString& path);
    ~ThreadInNamespace();
    ThreadInNamespace(const ThreadInNamespace&) = delete;
    ThreadInNamespace& operator=(const ThreadInNamespace&) = delete;
    bool entered() const { return entered_; }

private:
    int home_ = -1;
    bool entered_ = false;
};

}  // namespace vx::test
