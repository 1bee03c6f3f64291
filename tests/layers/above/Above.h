// A header of a layer above the seeded one.
#pragma once
