#pragma once

#include <string>
#include <vector>

// Commands of vovudar-cli. Each takes the arguments after the command name,
// prints to standard output and returns the exit status; errors are one line
// on standard error and a non-zero status.

int cmdRow(const std::vector<std::string>& args);
int cmdScan(const std::vector<std::string>& args);
int cmdJson(const std::vector<std::string>& args);
int cmdInspect(const std::vector<std::string>& args);
int cmdCard(const std::vector<std::string>& args);
int cmdDemo(const std::vector<std::string>& args);
int cmdExport(const std::vector<std::string>& args);
int cmdUpload(const std::vector<std::string>& args);
int cmdCheckVersion(const std::vector<std::string>& args);

// Prints "error: " and the message on standard error; returns `status`.
int cliFail(const std::string& message, int status = 1);

// For a file named on the command line that gave no row: 1, after saying why
// on standard error, when it cannot be opened as a regular file; otherwise 0
// (a file that opens but holds no replay is not an error).
int unopenedFileStatus(const std::string& path);
