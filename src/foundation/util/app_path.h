#pragma once
// The folder the console's files live in (the data root), with a trailing "/".

#include "foundation/app/data_root.h"

#include <QString>

namespace vx {

inline QString getAppPath() {
    return dataRoot() + u'/';
}

}  // namespace vx
