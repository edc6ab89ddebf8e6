#pragma once
// The codec part of a rehearsal: decoder sources to pick from and decoder-card scenes whose
// windows lie on the cards the codec emulator plays (one loopback address per card).

#include <QString>
#include <QStringList>

namespace vx::run {

// Writes Config/DecoderSource.dat with a few sources when it is missing, and two
// decoder-card scenes over the cards into the device folder of the controller id; false
// when a file cannot be written.
bool writeCodecData(const QString& dataRoot, const QString& controllerId, const QStringList& cards);

}  // namespace vx::run
