// Feeds arbitrary bytes to the remote-control service's SOAP request reader, as a caller's
// request body: a call it decodes is answered (the answer written as the service writes it).
// Any crash, address fault, stack overflow or signed integer overflow ends the run.

#include "remote/soap_codec.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx::remote;
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::variant<SoapCall, SoapFault> decoded = decodeRequest(body);
    if (const SoapCall* call = std::get_if<SoapCall>(&decoded)) {
        encodeResponse(*call->spec, SoapValue::ofInt(1), call->args);
        encodeRequest(*call->spec, call->args);
    } else {
        encodeFault(std::get<SoapFault>(decoded));
    }
    return 0;
}
