#pragma once
// The backup service over the backup library: packages, restore and data sync.

#include "main/services/backup_service.h"

namespace vx {

struct MainServices;

// Sets services.backup to the package backup when it is still empty.
void addPackageBackup(MainServices& services);

}  // namespace vx
