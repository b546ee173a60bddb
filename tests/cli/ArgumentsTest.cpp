// The tools' command line: both forms of an option's value, what counts as a file name, numbers
// held to their range, and the message and exit status of every mistake.
#include "cli/Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    std::string output = "unset";
    double offset = 0.0;
    std::int64_t count = 0;
    std::pair<std::string, std::string> size;
    int axis = 0;
    bool quiet = false;
    std::vector<std::string> files;

    friend bool operator==(const Parsed&, const Parsed&) = default;
};

// A tool with one option of each kind.
Parsed Parse(std::vector<std::string> words) {
    static const cli::Program program("tool", "usage: tool [options] FILE...\n");
    std::vector<char*> argv{const_cast<char*>("tool")};
    for (std::string& w : words)
        argv.push_back(w.data());
    cli::Arguments args(program, static_cast<int>(argv.size()), argv.data());
    Parsed p;
    while (args.next()) {
        if (args.positional())
            p.files.push_back(args.text());
        else if (args.option("-o", "--output"))
            p.output = args.value();
        else if (args.option("--offset"))
            p.offset = args.number({-2.5, 2.5, 0.5, "an offset in m/s"});
        else if (args.option("--count"))
            p.count = args.whole(0, 4294967295);
        else if (args.option("--size"))
            p.size = args.split('x', "WxH");
        else if (args.option("--axis"))
            p.axis = args.choice("axis", {"none", "km", "latlon"});
        else if (args.flag("-q", "--quiet"))
            p.quiet = true;
        else if (args.flag("-h", "--help"))
            program.help();
        else
            args.unknown();
    }
    return p;
}

// The message as a regular expression that matches it literally.
std::string Literally(const std::string& text) {
    std::string re;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    return re;
}

TEST(Arguments, ValuesAfterAnEqualsSignOrAsTheNextArgument) {
    Parsed output;
    output.output = "a.png";
    Parsed negative;
    negative.offset = -2.5;
    Parsed dashed;
    dashed.files = {"-q", "--output=x", "b"};
    Parsed plain;
    plain.files = {"-", ""};
    Parsed big;
    big.count = 4294967295;
    big.size = {"3", "4x5"};
    big.axis = 2;
    big.quiet = true;
    Parsed empty;
    empty.output = "";
    const struct Case {
        std::vector<std::string> words;
        Parsed expected;
    } cases[] = {
        {{"--output", "a.png"}, output},
        {{"--output=a.png"}, output},
        {{"-o", "a.png"}, output},
        {{"-oa.png"}, output},
        {{"--offset", "-2.5"}, negative}, // a value may start with a dash
        {{"--offset=-2.50"}, negative},
        {{"--", "-q", "--output=x", "b"}, dashed},
        {{"-", ""}, plain},
        {{"--count=4294967295", "--size", "3x4x5", "--axis=latlon", "-q"}, big},
        {{"--output="}, empty},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& w : c.words)
            line += "[" + w + "]";
        EXPECT_TRUE(Parse(c.words) == c.expected) << line;
    }
}

TEST(Arguments, MistakesExitTwoWithTheToolsNameTheReasonAndTheUsage) {
    const auto offset = [](const std::string& text) {
        return "--offset must be an offset in m/s from -2.5 to 2.5, a multiple of 0.5, not \"" +
               text + "\"";
    };
    const auto count = [](const std::string& text) {
        return "--count must be a whole number from 0 to 4294967295, not \"" + text + "\"";
    };
    const struct Case {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"--offset", "0.3"}, offset("0.3")},
        {{"--offset=3"}, offset("3")},
        {{"--offset", "nan"}, offset("nan")},
        {{"--offset", " 1"}, offset(" 1")},
        {{"--offset", ""}, offset("")},
        {{"--count", "1.5"}, count("1.5")},
        {{"--count", "4294967296"}, count("4294967296")},
        {{"--count", "-1"}, count("-1")},
        {{"--count", "12abc"}, count("12abc")},
        {{"a", "--output"}, "--output needs a value"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--frobnicate=1"}, "unknown option --frobnicate"},
        {{"-x"}, "unknown option -x"},
        {{"-qx"}, "unknown option -qx"}, // flags take nothing attached
        {{"--size", "34"}, "--size must look like WxH, not \"34\""},
        {{"--axis", "KM"}, "unknown axis \"KM\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT(Parse(c.words), ::testing::ExitedWithCode(cli::kExitUsage),
                    "tool: " + Literally(c.message) + "\nusage: tool \\[options\\] FILE");
    }
}

TEST(Arguments, HelpAndFailuresEndTheProgramWithTheirStatus) {
    EXPECT_EXIT(Parse({"a", "--help"}), ::testing::ExitedWithCode(cli::kExitOk), "");
    const cli::Program program("tool", "usage: tool\n");
    EXPECT_EXIT(program.fail("m.vyl: cannot read (No such file or directory)"),
                ::testing::ExitedWithCode(cli::kExitFailure),
                "tool: m\\.vyl: cannot read \\(No such file or directory\\)\n");
}

} // namespace
