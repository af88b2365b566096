#include "cli/cli.h"

int cmdRow(const std::vector<std::string>&) { return cliFail("row: not built yet"); }
int cmdScan(const std::vector<std::string>&) { return cliFail("scan: not built yet"); }
int cmdJson(const std::vector<std::string>&) { return cliFail("json: not built yet"); }
int cmdInspect(const std::vector<std::string>&) { return cliFail("inspect: not built yet"); }
int cmdDemo(const std::vector<std::string>&) { return cliFail("demo: not built yet"); }
