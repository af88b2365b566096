#include "replay/json.h"
