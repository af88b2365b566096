#include "xls/catalogueexport.h"
