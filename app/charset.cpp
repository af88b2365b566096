#include "app/charset.h"
