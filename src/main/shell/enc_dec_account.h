#pragma once
// The account the console uses with network encoders and decoders: [ENCDECUSER] USER and
// PASSWORD of Config/Config.ini. When either is empty, the default account of the security
// settings ([Security] EncDecDefaultUser and EncDecDefaultPassword of Config/Setting.ini)
// is stored in both keys and used.

#include "main/context/main_options.h"

namespace vx {

class EncryptIniFile;

// The stored account; isComplete() when both texts are there.
EncDecAccount loadEncDecAccount(const EncryptIniFile& config);
// Stores the default account in both keys and returns it.
EncDecAccount writeDefaultEncDecAccount(EncryptIniFile& config);
// The stored account, or the default one stored when the stored one is incomplete.
EncDecAccount ensureEncDecAccount(EncryptIniFile& config);

}  // namespace vx
