#include "net/md5.h"
