// Whole files in and out: a target replaced whole or not at all, the permissions new files get,
// and every failure naming the file and the system's reason.
#include "fileio/Files.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using testsupport::Slurp;

namespace fs = std::filesystem;
using testsupport::TempDir;

std::vector<std::string> Entries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, AtomicWritesReplaceTheTargetWholeAndLeaveNothingElse) {
    TempDir dir;
    const std::string target = dir.file("out.bin");
    std::string big(200000, '\0'); // more than one read, with zero bytes in it
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 256);
    fileio::Error error;
    ASSERT_TRUE(fileio::WriteFileAtomically(target, "first", error)) << error.message();
    ASSERT_TRUE(fileio::WriteFileAtomically(target, big, error)) << error.message();
    EXPECT_EQ(Slurp(target), big);
    const auto read = fileio::ReadFile(target, error);
    ASSERT_TRUE(read) << error.message();
    EXPECT_EQ(*read, big);

    // A writer that needs a name of its own writes beside the target, which keeps its old
    // bytes until the new file is complete.
    ASSERT_TRUE(fileio::WriteAtomically(
        target,
        [&](const std::string& temp, std::string&) {
            EXPECT_EQ(fs::path(temp).parent_path(), dir.path());
            EXPECT_EQ(Slurp(target), big);
            std::ofstream(temp, std::ios::binary) << "third";
            return true;
        },
        error))
        << error.message();
    EXPECT_EQ(Slurp(target), "third");

    // A file made in pieces is their concatenation, and appears only once all are written.
    ASSERT_TRUE(fileio::WriteInPiecesAtomically(
        target,
        [&](const fileio::Append& append) {
            append("fou");
            EXPECT_EQ(Slurp(target), "third");
            append("");
            append(std::string_view(big).substr(0, 70000));
            append("th");
        },
        error))
        << error.message();
    EXPECT_EQ(Slurp(target), "fou" + big.substr(0, 70000) + "th");

    ASSERT_TRUE(fileio::WriteFile(target, "in place", error)) << error.message();
    EXPECT_EQ(Slurp(target), "in place");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"out.bin"});
}

TEST(Files, NewFilesGetTheUsualPermissionsLessTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const mode_t previous = umask(mask);
        fileio::Error error;
        EXPECT_TRUE(fileio::WriteFileAtomically(dir.file("bytes"), "x", error));
        EXPECT_TRUE(fileio::WriteAtomically(
            dir.file("writer"),
            [](const std::string& temp, std::string&) {
                std::ofstream(temp) << "x";
                return true;
            },
            error));
        EXPECT_TRUE(fileio::WriteInPiecesAtomically(
            dir.file("pieces"), [](const fileio::Append& append) { append("x"); }, error));
        EXPECT_TRUE(fileio::WriteFile(dir.file("plain"), "x", error));
        umask(previous);
        for (const char* name : {"bytes", "writer", "pieces", "plain"}) {
            struct stat st {};
            ASSERT_EQ(stat(dir.file(name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name;
        }
    }
}

TEST(Files, FailuresNameTheFileAndTheReasonAndKeepThePreviousFile) {
    TempDir dir;
    std::ofstream(dir.file("keep.txt")) << "keep";
    std::ofstream(dir.file("plain")) << "a file, not a folder";
    fs::create_directories(dir.path() / "taken" / "x");
    const std::string d = dir.path().string();
    using Call = std::function<bool(fileio::Error&)>;
    const struct Case {
        const char* what;
        Call call;
        std::string message;
    } cases[] = {
        {"folder missing",
         [&](fileio::Error& e) { return fileio::WriteFileAtomically(d + "/no/out", "x", e); },
         d + "/no/out: cannot create a file in its folder (No such file or directory)"},
        {"folder is a file",
         [&](fileio::Error& e) { return fileio::WriteFileAtomically(d + "/plain/out", "x", e); },
         d + "/plain/out: cannot create a file in its folder (Not a directory)"},
        {"target is a folder",
         [&](fileio::Error& e) { return fileio::WriteFileAtomically(d + "/taken", "x", e); },
         d + "/taken: cannot replace it (Is a directory)"},
        {"the writer fails",
         [&](fileio::Error& e) {
             return fileio::WriteAtomically(
                 d + "/keep.txt",
                 [](const std::string& temp, std::string& why) {
                     std::ofstream(temp) << "half";
                     why = "cannot encode the picture";
                     return false;
                 },
                 e);
         },
         d + "/keep.txt: cannot encode the picture"},
        {"a piece cannot be written",
         [&](fileio::Error& e) {
             // Files are held below 4 bytes: the write past that fails with EFBIG.
             rlimit previous{};
             getrlimit(RLIMIT_FSIZE, &previous);
             rlimit small = previous;
             small.rlim_cur = 4;
             const auto handler = std::signal(SIGXFSZ, SIG_IGN);
             setrlimit(RLIMIT_FSIZE, &small);
             const bool ok = fileio::WriteInPiecesAtomically(
                 d + "/keep.txt",
                 [](const fileio::Append& append) {
                     for (const char* piece : {"ab", "cdef", "gh"})
                         append(piece);
                 },
                 e);
             setrlimit(RLIMIT_FSIZE, &previous);
             std::signal(SIGXFSZ, handler);
             return ok;
         },
         d + "/keep.txt: cannot write (File too large)"},
        {"in place, folder missing",
         [&](fileio::Error& e) { return fileio::WriteFile(d + "/no/out", "x", e); },
         d + "/no/out: cannot write (No such file or directory)"},
        {"read, missing",
         [&](fileio::Error& e) { return fileio::ReadFile(d + "/none", e).has_value(); },
         d + "/none: cannot read (No such file or directory)"},
        {"read, a folder",
         [&](fileio::Error& e) { return fileio::ReadFile(d + "/taken", e).has_value(); },
         d + "/taken: cannot read (Is a directory)"},
        {"folder under a file",
         [&](fileio::Error& e) { return fileio::CreateFolderOf(d + "/plain/sub/f", e); },
         d + "/plain/sub/f: cannot create its folder " + d + "/plain/sub (Not a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fileio::Error error;
        EXPECT_FALSE(c.call(error));
        EXPECT_EQ(error.message(), c.message);
    }
    EXPECT_EQ(Slurp(dir.file("keep.txt")), "keep");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"keep.txt", "plain", "taken"}));
}

TEST(Files, CreateFolderOfMakesEveryMissingFolder) {
    TempDir dir;
    fileio::Error error;
    ASSERT_TRUE(fileio::CreateFolderOf(dir.file("a/b/c/file.txt"), error)) << error.message();
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
    EXPECT_FALSE(fs::exists(dir.path() / "a" / "b" / "c" / "file.txt"));
    EXPECT_TRUE(fileio::CreateFolderOf(dir.file("a/b/c/other.txt"), error)); // there already
    EXPECT_TRUE(fileio::CreateFolderOf("file-in-the-working-folder.txt", error));
}

} // namespace

namespace {

// One room for many files: each read gives exactly that file, larger or smaller than the last,
// and a failure gives the system's reason and no bytes of the file before.
TEST(Files, ReadBufferGivesEachFileWholeInTheSameRoom) {
    TempDir dir;
    const std::string big(200'000, 'b');
    const std::string small = "small\r\n";
    fileio::Error error;
    ASSERT_TRUE(fileio::WriteFile(dir.file("big"), big, error)) << error.message();
    ASSERT_TRUE(fileio::WriteFile(dir.file("small"), small, error)) << error.message();
    ASSERT_TRUE(fileio::WriteFile(dir.file("empty"), "", error)) << error.message();
    fileio::ReadBuffer buffer;
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"small", small}, {"big", big}, {"small", small}, {"empty", ""}, {"big", big}}) {
        ASSERT_TRUE(buffer.read(dir.file(name), error)) << error.message();
        EXPECT_TRUE(buffer.view() == bytes) << name;
        EXPECT_EQ(buffer.fileSize(), static_cast<std::int64_t>(bytes.size())) << name;
    }
    EXPECT_FALSE(buffer.read(dir.file("missing"), error));
    EXPECT_EQ(error.reason, "No such file or directory");
    EXPECT_EQ(error.path, dir.file("missing"));
    EXPECT_TRUE(buffer.view().empty());
    EXPECT_EQ(buffer.fileSize(), 0);
    EXPECT_FALSE(buffer.read(dir.path().string(), error));
    EXPECT_EQ(error.reason, "Is a directory");
}

} // namespace
