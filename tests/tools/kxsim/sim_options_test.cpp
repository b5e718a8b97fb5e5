/*
 * Tests the simulator's command-line parser through its outcome, the options it fills and its
 * error text. Parse passes the arguments without a program name, and the environment's password as
 * a plain argument, so no test touches the real environment. Some tests parse twice into the same
 * options to show that a later command line replaces what an earlier one set.
 */
#include "sim_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kxsim::ParseOutcome;
using kxsim::SimOptions;

// A null env stands for a password that is not set in the environment.
ParseOutcome Parse(const std::vector<std::string>& args, SimOptions* o, std::string* error,
                   const char* env = nullptr) {
    return kxsim::ParseSimOptions(args, env, o, error);
}

TEST(SimOptions, DefaultsAreTheDemoCamera) {
    SimOptions o;
    std::string error;
    // Asserted, because the fields below mean something only after a successful parse.
    ASSERT_EQ(Parse({}, &o, &error), ParseOutcome::kRun);
    EXPECT_EQ(o.address, "127.0.0.1");
    EXPECT_FALSE(o.any_address);
    EXPECT_EQ(o.http_port, 8080);
    EXPECT_EQ(o.tcp_port, 8131);
    EXPECT_EQ(o.user, "admin");
    EXPECT_EQ(o.password, "");
    EXPECT_EQ(o.interval_seconds, 0);
    EXPECT_EQ(o.first_id, 1);
}

TEST(SimOptions, EveryOptionIsTaken) {
    SimOptions o;
    std::string error;
    // Each value differs from its default, so an option that was parsed but not stored would show.
    ASSERT_EQ(
        Parse({"--address", "127.0.0.9", "--http-port", "18080", "--tcp-port", "18131", "--user",
               "op", "--password", "s3cret", "--interval", "5", "--first-id", "100"},
              &o, &error),
        ParseOutcome::kRun)
        << error;
    EXPECT_EQ(o.address, "127.0.0.9");
    EXPECT_EQ(o.http_port, 18080);
    EXPECT_EQ(o.tcp_port, 18131);
    EXPECT_EQ(o.user, "op");
    EXPECT_EQ(o.password, "s3cret");
    EXPECT_EQ(o.interval_seconds, 5);
    EXPECT_EQ(o.first_id, 100);
}

// "auto" starts the search at the default address; the last --address wins.
TEST(SimOptions, AutoAddressStartsAtTheDefault) {
    SimOptions o;
    std::string error;
    // The port after "auto" shows that the word is taken as the value of --address and parsing
    // goes on behind it.
    ASSERT_EQ(Parse({"--address", "auto", "--tcp-port", "18131"}, &o, &error), ParseOutcome::kRun);
    EXPECT_TRUE(o.any_address);
    EXPECT_EQ(o.address, "127.0.0.1");
    EXPECT_EQ(o.tcp_port, 18131);
    // The options still hold any_address from the parse above, so the explicit address has to
    // clear it.
    ASSERT_EQ(Parse({"--address", "auto", "--address", "127.0.0.9"}, &o, &error),
              ParseOutcome::kRun);
    EXPECT_FALSE(o.any_address);
    EXPECT_EQ(o.address, "127.0.0.9");
}

TEST(SimOptions, PasswordFromTheEnvironmentUnlessGiven) {
    SimOptions o;
    std::string error;
    ASSERT_EQ(Parse({}, &o, &error, "from-env"), ParseOutcome::kRun);
    EXPECT_EQ(o.password, "from-env");
    // The environment value is passed again, so this shows precedence and not just a missing
    // variable.
    ASSERT_EQ(Parse({"--password", "given"}, &o, &error, "from-env"), ParseOutcome::kRun);
    EXPECT_EQ(o.password, "given");
}

TEST(SimOptions, HelpWins) {
    SimOptions o;
    std::string error;
    EXPECT_EQ(Parse({"--help"}, &o, &error), ParseOutcome::kHelp);
    // Help is also found behind a valid option, and in its short form.
    EXPECT_EQ(Parse({"--tcp-port", "9000", "-h"}, &o, &error), ParseOutcome::kHelp);
    EXPECT_NE(kxsim::SimUsage("kxsim").find("--interval"), std::string::npos);
}

TEST(SimOptions, BadCommandLinesAreRefusedAndLeaveTheOptionsAlone) {
    // Numeric cases sit just outside a limit or are not whole numbers: 65536 is one above the
    // largest port, and 86401 one above the 24 * 3600 = 86400 seconds of a day. Two equal ports
    // are refused although each is valid alone. The last three are an unknown option, an option
    // without its value and a stray word.
    const std::vector<std::vector<std::string>> cases = {
        {"--address", "192.168.1.10"},  // never anything but loopback
        {"--address", "localhost"},
        {"--address", "127.0.0"},
        {"--address", "AUTO"},
        {"--http-port", "0"},
        {"--http-port", "65536"},
        {"--tcp-port", "-1"},
        {"--tcp-port", "81x"},
        {"--tcp-port", ""},
        {"--http-port", "9000", "--tcp-port", "9000"},
        {"--interval", "86401"},
        {"--interval", "1.5"},
        {"--first-id", "0"},
        {"--user", ""},
        {"--user", "a:b"},  // the login text is "user:password"
        {"--port", "1"},
        {"--http-port"},
        {"extra"},
    };
    for (const auto& args : cases) {
        SimOptions o;
        // This differs from the default "admin", so both a stored argument and a reset to the
        // defaults would be noticed.
        o.user = "unchanged";
        std::string error;
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        // Names the failing command line in the test output, since all cases share the same
        // checks.
        SCOPED_TRACE(joined);
        EXPECT_EQ(Parse(args, &o, &error), ParseOutcome::kError);
        // A refusal must come with a message for the user.
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(o.user, "unchanged");
    }
}

}  // namespace
