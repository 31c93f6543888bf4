// The golden tables' shared parts: one row shape and one comparison, for
// every table that runs the velk binary and compares what it wrote whole.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace golden {

using Env = std::map<std::string, std::string>;

/// One run of velk and everything it must print.
struct Row {
    std::string name;                ///< the test case's name
    std::vector<std::string> args;   ///< everything after the program name
    Env env;                         ///< exactly these variables; empty: the harness's minimal one
    std::optional<std::string> out;  ///< nullopt: standard output is not compared
    std::string err;
    int status;
};

/// Names a row by its test case name in gtest's messages.
void PrintTo(const Row& row, std::ostream* os);

/// Fails the current test, naming `what` and the first differing byte, when
/// the texts differ.
void expectSame(const std::string& what, const std::string& expected, const std::string& actual);

/// The row's name as the test case's name.
std::string rowName(const ::testing::TestParamInfo<Row>& row);

/// Runs the row's command line and compares its streams and exit status.
void expectRow(const Row& row);

}  // namespace golden
