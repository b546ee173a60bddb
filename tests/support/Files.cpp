/*
 * Reads files and runs shell commands for the tests that drive the tools. CsvRows takes its text
 * through Slurp, so an unreadable file shows up there as a header mismatch and no rows.
 */
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunCommand(const std::string& command, const std::string& log) {
    const int status = std::system((command + " >" + log + " 2>&1").c_str());
    // std::system returns a packed wait status; on Linux an exit status of 3 arrives as 768 and
    // has to be unpacked.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::vector<std::string>> CsvRows(const std::filesystem::path& path,
                                              const std::string& header) {
    std::istringstream in(Slurp(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, header) << path;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream ls(line);
        // Empty fields inside a line are kept, but "a,b," gives two fields.
        for (std::string part; std::getline(ls, part, ',');)
            fields.push_back(part);
        rows.push_back(std::move(fields));
    }
    return rows;
}

} // namespace testsupport
