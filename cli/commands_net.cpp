#include "cli/cli.h"

int cmdUpload(const std::vector<std::string>&) { return cliFail("upload: not built yet"); }
int cmdCheckVersion(const std::vector<std::string>&) { return cliFail("check-version: not built yet"); }
