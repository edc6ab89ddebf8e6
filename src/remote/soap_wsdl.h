#pragma once
// The WSDL 1.1 description of the remote-control service, generated from the operation
// table: one request and one response message per operation, the port type `IVeltrixer`, an
// rpc/encoded SOAP binding over HTTP and the service with its address.

#include <QByteArray>
#include <QString>

namespace vx::remote {

// `soapAddress`: where callers send requests ("http://host:port/soap/IVeltrixer").
QByteArray buildWsdl(const QString& soapAddress);

}  // namespace vx::remote
