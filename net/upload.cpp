#include "net/upload.h"
