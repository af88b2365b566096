#include "app/textutil.h"
