#include "cli/Arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cli {

namespace {

// Bounds as a person writes them: 1000000, not 1e+06.
std::string Figure(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// The whole text as a finite number; a sign is allowed, blanks are not.
bool ParseReal(const std::string& text, double& v) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(v);
}

bool InRange(double v, const Range& r) {
    if (v < r.lo || v > r.hi) return false;
    if (r.step == 0.0) return true;
    const double steps = v / r.step;
    return steps == std::round(steps);
}

} // namespace

Program::Program(std::string name, std::string usage)
    : name_(std::move(name)), usage_(std::move(usage)) {}

void Program::warn(const std::string& message) const {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), message.c_str());
}

void Program::fail(const std::string& message) const {
    warn(message);
    std::exit(kExitFailure);
}

void Program::usageError(const std::string& message) const {
    warn(message);
    std::fputs(usage_.c_str(), stderr);
    std::exit(kExitUsage);
}

void Program::help() const {
    std::fputs(usage_.c_str(), stdout);
    std::exit(kExitOk);
}

Arguments::Arguments(const Program& program, int argc, char** argv)
    : program_(program), argc_(argc), argv_(argv) {}

bool Arguments::next() {
    if (next_ >= argc_) return false;
    arg_ = argv_[next_++];
    inline_.reset();
    name_ = arg_;
    if (!onlyPositional_ && arg_ == "--") {
        onlyPositional_ = true;
        return next();
    }
    positional_ = onlyPositional_ || arg_.size() < 2 || arg_[0] != '-';
    if (!positional_ && arg_.rfind("--", 0) == 0) {
        const auto eq = arg_.find('=');
        if (eq != std::string::npos) {
            inline_ = arg_.substr(eq + 1);
            name_ = arg_.substr(0, eq);
        }
    }
    return true;
}

bool Arguments::matches(std::string_view name, std::string_view alias) {
    return !positional_ && (name_ == name || (!alias.empty() && name_ == alias));
}

bool Arguments::option(std::string_view name, std::string_view alias) {
    if (matches(name, alias)) return true;
    // A short option may carry its value: "-j4", "-oOUT.png".
    for (std::string_view n : {name, alias})
        if (!positional_ && n.size() == 2 && n[1] != '-' && arg_.size() > 2 &&
            arg_.compare(0, 2, n) == 0) {
            name_ = std::string(n);
            inline_ = arg_.substr(2);
            return true;
        }
    return false;
}

bool Arguments::flag(std::string_view name, std::string_view alias) {
    if (!matches(name, alias)) return false;
    if (inline_) fail(name_ + " takes no value");
    return true;
}

std::string Arguments::value() {
    if (inline_) return *inline_;
    if (next_ >= argc_) fail(name_ + " needs a value");
    return argv_[next_++];
}

double Arguments::number(const Range& range) {
    return number(value(), range);
}

std::int64_t Arguments::whole(std::int64_t lo, std::int64_t hi) {
    return static_cast<std::int64_t>(
        number({static_cast<double>(lo), static_cast<double>(hi), 1.0}));
}

double Arguments::number(const std::string& text, const Range& range) const {
    double v = 0.0;
    if (ParseReal(text, v) && InRange(v, range)) return v;
    const std::string noun = range.noun          ? range.noun
                             : range.step == 1.0 ? "a whole number"
                                                 : "a number";
    std::string message =
        name_ + " must be " + noun + " from " + Figure(range.lo) + " to " + Figure(range.hi);
    if (range.step != 0.0 && range.step != 1.0) message += ", a multiple of " + Figure(range.step);
    fail(message + ", not \"" + text + "\"");
}

int Arguments::choice(const char* what, std::initializer_list<std::string_view> names) {
    const std::string v = value();
    int i = 0;
    for (std::string_view name : names) {
        if (v == name) return i;
        ++i;
    }
    fail(std::string("unknown ") + what + " \"" + v + "\"");
}

std::pair<std::string, std::string> Arguments::split(char sep, const char* form) {
    const std::string v = value();
    const auto at = v.find(sep);
    if (at == std::string::npos) fail(name_ + " must look like " + form + ", not \"" + v + "\"");
    return {v.substr(0, at), v.substr(at + 1)};
}

void Arguments::unknown() const {
    if (positional_) fail("unexpected argument \"" + arg_ + "\"");
    fail("unknown option " + name_);
}

} // namespace cli
