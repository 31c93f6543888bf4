/*
 * Runs one table row through the harness, then checks the signal, the streams and the exit status
 * in that order.
 */
#include "golden.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

namespace golden {

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

std::string rowName(const ::testing::TestParamInfo<Row>& row) {
    return row.param.name;
}

void expectSame(const std::string& what, const std::string& expected, const std::string& actual) {
    if (expected == actual) return;
    // Stops at the shorter length when one text is a prefix of the other: "ab" against "abc"
    // reports byte 2.
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    ADD_FAILURE() << what << " differs from byte " << at << "\n  expected: \""
                  << harness::visible(expected) << "\""
                  << "\n  actual:   \"" << harness::visible(actual) << "\"";
}

void expectRow(const Row& row) {
    harness::Options options;
    options.env = row.env;
    const harness::Run run = harness::run(row.args, options);
    const std::string line = harness::commandLine(row.args);

    // Fatal, so a run ended by a signal skips the comparisons below, which are non-fatal and can
    // all report together.
    ASSERT_EQ(run.signal, 0) << line << " was ended by signal " << run.signal << "\n  stderr: \""
                             << harness::visible(run.err) << "\"";
    // An empty string is still compared; only nullopt skips this.
    if (row.out) expectSame("stdout of " + line, *row.out, run.out);
    expectSame("stderr of " + line, row.err, run.err);
    EXPECT_EQ(run.status, row.status) << "exit status of " << line;
}

}  // namespace golden
