#pragma once
// The codec's answers: one handler per message type, each reading and changing the state.

#include "codec_state.h"

#include <QJsonObject>
#include <functional>
#include <map>

namespace vx::codecemu {

// Fills the answer's data ("Param" or "Params") for a request; returns false when the
// message type is unknown (answered with code 1001).
using MessageHandler =
    std::function<void(CodecState&, const QJsonObject& request, QJsonObject& reply)>;

const std::map<int, MessageHandler>& messageHandlers();

// The complete answer object for a request (faults not applied).
QJsonObject answerRequest(CodecState& state, const QJsonObject& request);

}  // namespace vx::codecemu
