#include "app/keyfile.h"
