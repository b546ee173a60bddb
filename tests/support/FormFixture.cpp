/*
 * Builds the form under test with its dialogs, message boxes, sound player and process exit
 * replaced by hooks that record or answer at once. SetUp installs the box handlers and then calls
 * MakeForm, which a test may call again for a fresh form.
 */
#include "tests/support/FormFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <filesystem>

namespace testsupport {

void RecordingPlayer::open(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    log_->push_back("open " + name);
    if (lastPath_) *lastPath_ = path;
    // Logged before the throw, so a failed open still appears among the cues.
    if (missing_.count(name)) throw platform::MediaDeviceError("missing " + name);
}

void FormFixture::SetUp() {
    previousBox =
        platform::SetMessageBoxHandler([this](const QString& t) { messages.push_back(t); });
    previousException =
        platform::SetExceptionBoxHandler([this](const QString& t) { exceptions.push_back(t); });
    MakeForm();
}

void FormFixture::TearDown() {
    // The form goes first, while the handlers that write into this fixture are still installed.
    form.reset();
    platform::SetMessageBoxHandler(previousBox);
    platform::SetExceptionBoxHandler(previousException);
}

void FormFixture::MakeForm(std::set<std::string> missingSounds) {
    form.reset();
    cues.clear();
    form = std::make_unique<TForm1>(
        std::make_unique<RecordingPlayer>(&cues, std::move(missingSounds), &lastSoundPath));
    form->OnDrawMap = [this] { ++draws; };
    form->ExecuteOpenDialog = [](OpenDialogState&) {};
    form->ExecutePrintDialog = [](QPrinter&) { return false; };
    form->TerminateProcess = [](int status) {
        throw std::runtime_error("exit " + std::to_string(status));
    };
}

std::string FormFixture::WriteMap(const mapfile::MapBuilder& b, const std::string& name) {
    const std::string path = dir.file(name);
    // A failed write marks the test failed but does not stop it.
    EXPECT_TRUE(b.write(path));
    return path;
}

void FormFixture::OpenThroughDialog(const std::string& path) {
    // Captured by value, as the hook stays installed after this call returns.
    form->ExecuteOpenDialog = [path](OpenDialogState& s) {
        s.fileName = QFile::decodeName(path.c_str());
    };
    form->Open1Click();
}

} // namespace testsupport
