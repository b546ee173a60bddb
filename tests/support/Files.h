#pragma once
// Files and programs for the tests that run the tools: a file's bytes, a command's status with
// its output kept, a CSV file's rows.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
std::string Slurp(const std::filesystem::path& path);

// Runs a command line through the shell, its output and errors kept in the file log; returns
// its exit status, or -1 when it did not exit.
int RunCommand(const std::string& command, const std::string& log);

// The rows of a CSV file (plain commas, no quoting) after its header line, which must be header
// (a test failure otherwise).
std::vector<std::vector<std::string>> CsvRows(const std::filesystem::path& path,
                                              const std::string& header);

} // namespace testsupport
