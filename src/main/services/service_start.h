#pragma once
// The outcome of starting a service that listens on a port: started, failed (with the
// reason, which the caller logs and shows), or not available in this build.

#include <QString>

namespace vx {

struct ServiceStart {
    enum class Status { Started, Failed, NotAvailable };
    Status status = Status::NotAvailable;
    QString error;  // why it failed

    static ServiceStart started() { return {Status::Started, {}}; }
    static ServiceStart failed(QString why) { return {Status::Failed, std::move(why)}; }
    static ServiceStart notAvailable() { return {Status::NotAvailable, {}}; }
    bool ok() const { return status == Status::Started; }
    bool isFailure() const { return status == Status::Failed; }
};

}  // namespace vx
