#include "cli/demo.h"
