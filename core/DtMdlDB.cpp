/*
 * Defines the global TdmDB pointer, which starts as null.
 */
#include "DtMdlDB.h"

TdmDB *dmDB = nullptr;
