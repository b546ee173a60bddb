#pragma once
// A real main window on the off-screen platform, with its modal steps and its sound player
// replaced by recorders, and helpers to write maps and read pixels back.

#include "app/Unit1.h"
#include "mapfile/MapBuilder.h"
#include "platform/MediaPlayer.h"
#include "platform/Platform.h"
#include "tests/support/Images.h"
#include "tests/support/Maps.h"
#include "tests/support/TempDir.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// Records what the form asks of its media player: "open NAME" and "play".
class RecordingPlayer : public platform::MediaPlayer {
public:
    RecordingPlayer(std::vector<std::string>* log, std::set<std::string> missing = {},
                    std::string* lastPath = nullptr)
        : log_(log), missing_(std::move(missing)), lastPath_(lastPath) {}
    void open(const std::string& path) override;
    void play() override { log_->push_back("play"); }

private:
    std::vector<std::string>* log_;
    std::set<std::string> missing_; // names whose open fails
    std::string* lastPath_;
};

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds the form now (tests that need files missing for the player call this late).
    void MakeForm(std::set<std::string> missingSounds = {});
    std::string WriteMap(const mapfile::MapBuilder& b, const std::string& name = "map.vyl");
    // Opens path the way File > Open... does after the dialog returned it.
    void OpenThroughDialog(const std::string& path);
    std::vector<std::string> Cues() const { return cues; }
    void ClearLogs() {
        cues.clear();
        messages.clear();
        draws = 0;
    }

    TempDir dir;
    std::unique_ptr<TForm1> form;
    std::vector<std::string> cues;
    std::vector<QString> messages;
    int draws = 0;
    std::string lastSoundPath;
    platform::MessageBoxFn previousBox;
    platform::ExceptionBoxFn previousException;
    std::vector<QString> exceptions;
};

} // namespace testsupport
