#include "cli/cli.h"

int cmdExport(const std::vector<std::string>&) { return cliFail("export: not built yet"); }
