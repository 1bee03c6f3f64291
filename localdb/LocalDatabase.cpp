#include "LocalDatabase.h"

TdmDB *dmDB = nullptr;
