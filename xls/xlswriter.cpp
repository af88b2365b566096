#include "xls/xlswriter.h"
