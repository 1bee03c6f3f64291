// A file that includes a header of the layer above its own, so that the check is seen to fail.
#pragma once
#include "Above.h"
