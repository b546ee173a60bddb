#pragma once
// The command line of the tools, read one way for all of them: options as "--opt value" or
// "--opt=value", "--" before arguments that start with a dash, numbers checked against their
// range, and one style of message, "PROGRAM: what is wrong", followed by the usage. Standard
// C++ only.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace cli {

// Exit statuses every tool uses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // the work could not be done (a file, a map)
inline constexpr int kExitUsage = 2;   // a bad command line

// A tool's name and usage, and its messages.
class Program {
public:
    Program(std::string name, std::string usage);

    const std::string& name() const { return name_; }
    // "NAME: message" on standard error, after what standard output holds so far.
    void warn(const std::string& message) const;
    // warn, then exit with kExitFailure.
    [[noreturn]] void fail(const std::string& message) const;
    // warn and the usage, then exit with kExitUsage.
    [[noreturn]] void usageError(const std::string& message) const;
    // The usage on standard output, then exit with kExitOk.
    [[noreturn]] void help() const;

private:
    std::string name_;
    std::string usage_;
};

// A number's admissible values: lo to hi, and if step is not 0, multiples of step. noun names
// the value in messages ("a number", or "a whole number" for a step of 1, unless given).
struct Range {
    double lo;
    double hi;
    double step = 0.0;
    const char* noun = nullptr;
};

// Walks the arguments: next() steps on, then either positional() holds, or one of the option
// tests (option(), flag()) matches, or unknown() ends the program.
class Arguments {
public:
    Arguments(const Program& program, int argc, char** argv);

    // Steps to the next argument; false when there is none.
    bool next();
    // An argument that is no option: a file name, "-", or anything after "--".
    bool positional() const { return positional_; }
    // The argument as given.
    const std::string& text() const { return arg_; }

    // The current argument is the option name (or alias), which takes a value; a short one
    // ("-o") may have it attached ("-oOUT.png").
    bool option(std::string_view name, std::string_view alias = {});
    // The current argument is the flag name (or alias); a value given to it is a usage error.
    bool flag(std::string_view name, std::string_view alias = {});

    // The current option's value: after its "=", or the next argument.
    std::string value();
    // The value as a number within range.
    double number(const Range& range);
    // The value as a whole number from lo to hi.
    std::int64_t whole(std::int64_t lo, std::int64_t hi);
    // text (part of the value) as a number within range; messages name the current option.
    double number(const std::string& text, const Range& range) const;
    // The value's index among names; what names the value in the message for any other.
    int choice(const char* what, std::initializer_list<std::string_view> names);
    // The value split at its first sep: "--size must look like WxH" where it has none.
    std::pair<std::string, std::string> split(char sep, const char* form);

    // Ends the program with a usage error for the current argument.
    [[noreturn]] void unknown() const;
    // Ends the program with a usage error.
    [[noreturn]] void fail(const std::string& message) const { program_.usageError(message); }

private:
    bool matches(std::string_view name, std::string_view alias);

    const Program& program_;
    int argc_;
    char** argv_;
    int next_ = 1;
    bool onlyPositional_ = false;
    bool positional_ = false;
    std::string arg_;
    std::string name_;                  // the option's name, without an "=value"
    std::optional<std::string> inline_; // the value given after "="
};

} // namespace cli
