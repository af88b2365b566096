#include "replay/replayfile.h"
