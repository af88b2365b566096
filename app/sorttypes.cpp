#include "app/sorttypes.h"
