#pragma once
// Where the main window writes its operation-log records (action tag and content, such as
// "Login" and "User:%s login."). The operation-log glue of the window implements it; the
// context starts with a writer that only records the entry in the debug log.

#include <QString>

namespace vx {

class OperationLogWriter {
public:
    virtual ~OperationLogWriter() = default;
    virtual void addOperationLog(const QString& action, const QString& content) = 0;
};

}  // namespace vx
