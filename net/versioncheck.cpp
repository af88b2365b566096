#include "net/versioncheck.h"
