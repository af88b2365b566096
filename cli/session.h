#pragma once

#include <string>

#include "catalogue/session.h"

// The working folder as the desktop program reads it at start
// (catalogue/session.h), except that nothing is created: the tool only reads.
// A Settings.ini too large to read is told on stderr.
struct CliSession : Session {
    CliSession();
};

bool isFolderPath(const std::string& path);
